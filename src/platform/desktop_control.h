// What the desktop-control commands need beyond the read-only Desktop: sending keys, the
// window list and its changes, the bell. The X11 backend implements it; no X types leak out.
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <functional>

namespace velmo {

// One step of a key sequence: hold or release a modifier, or type one key.
struct KeyEvent {
    enum Kind : unsigned char { Down, Up, Type };
    Kind kind = Type;
    int vk = 0;          // Down/Up: 0x10 Shift, 0x11 Ctrl, 0x12 Alt; Type: a special key, or 0
    char32_t ch = 0;     // Type with vk 0: the character to type
    bool operator==(const KeyEvent &) const = default;
};

using WindowId = unsigned long;

struct WindowInfo {
    WindowId id = 0;
    QString title;
};

class DesktopControl {
public:
    virtual ~DesktopControl() = default;

    // Types the events into the window that has the keyboard focus; false when nothing could
    // be sent. With wait, returns once the receiver had time to take the keys.
    virtual bool sendKeys(const QList<KeyEvent> &events, bool wait) = 0;

    // Visible top-level windows with their titles, front to back.
    virtual QList<WindowInfo> windows() const = 0;
    virtual WindowId foregroundWindow() const = 0;
    // Outer rectangle (frame included) in screen pixels; empty when unknown.
    virtual QRect windowRect(WindowId window) const = 0;
    // Moves and sizes to the outer rectangle; activate also raises and focuses it.
    virtual bool moveResizeWindow(WindowId window, const QRect &outer, bool activate) = 0;
    // Foreground and normal state (neither minimised nor maximised).
    virtual void activateWindow(WindowId window) = 0;
    virtual void closeWindow(WindowId window) = 0;
    virtual void setWindowTitle(WindowId window, const QString &title) = 0;

    // Best effort: gives the first window of the process the show state (2, 3, 4, 5, 6).
    virtual void applyShowState(long long pid, int showState) = 0;

    virtual void beep() = 0;
};

} // namespace velmo
