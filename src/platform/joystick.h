// The joystick placeholders' source: the Linux joystick devices /dev/input/js0, js1, ...
#pragma once

#include <QString>
#include <optional>

namespace velmo {

struct JoystickState {
    // Axes 0, 1 and 2 scaled from the device's -32767..32767 to 0..65535; the middle where the
    // device has no such axis.
    int x = 32767;
    int y = 32767;
    int z = 32767;
    // Bit n set while button n is down.
    quint32 buttons = 0;
};

// The state a joystick device reports on opening (and any events already waiting), without
// blocking; nullopt when it cannot be opened.
std::optional<JoystickState> ReadJoystick(const QString &device);

// Joystick n (1 = /dev/input/js0).
QString JoystickDevice(int number);

// How many joysticks answer, counting js0, js1, ... up to the first that does not.
int JoystickCount();

} // namespace velmo
