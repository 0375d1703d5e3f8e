// Joysticks through the kernel's joystick interface: opening a device queues one initial
// event per axis and button, which gives the current state without waiting.
#include "joystick.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <linux/joystick.h>
#include <unistd.h>

namespace velmo {

std::optional<JoystickState> ReadJoystick(const QString &device)
{
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    JoystickState state;
    js_event events[64];
    // Bounded: a device that keeps sending never holds the script up for long.
    for (int round = 0; round < 64; ++round) {
        const ssize_t got = ::read(fd, events, sizeof events);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < ssize_t(sizeof(js_event)))
            break;
        for (size_t k = 0; k < size_t(got) / sizeof(js_event); ++k) {
            const js_event &e = events[k];
            const int type = e.type & ~JS_EVENT_INIT;
            if (type == JS_EVENT_AXIS && e.number < 3) {
                const int scaled = int(e.value) + 32768;
                (e.number == 0 ? state.x : e.number == 1 ? state.y : state.z) = qBound(0, scaled, 65535);
            } else if (type == JS_EVENT_BUTTON && e.number < 32) {
                if (e.value)
                    state.buttons |= 1u << e.number;
                else
                    state.buttons &= ~(1u << e.number);
            }
        }
    }
    ::close(fd);
    return state;
}

QString JoystickDevice(int number) { return QStringLiteral("/dev/input/js%1").arg(number - 1); }

int JoystickCount()
{
    int n = 0;
    while (n < 16 && ReadJoystick(JoystickDevice(n + 1)))
        ++n;
    return n;
}

} // namespace velmo
