// Desktop services the interpreter reads and changes: clipboard, screen, pointer, keys,
// foreign windows, fonts. The null desktop answers like a desktop where every query fails;
// the X11 one lives in platform/x11/ and is chosen by the program's main.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

namespace velmo {

class DesktopControl;

class Desktop {
public:
    virtual ~Desktop() = default;

    virtual bool available() const { return false; }

    virtual QString clipboardText() const { return {}; }
    virtual void setClipboardText(const QString &) {}

    // Screen size in pixels, logical dots per inch, colour depth in bits.
    virtual QSize screenSize() const { return {}; }
    virtual double dpiX() const { return 96.0; }
    virtual double dpiY() const { return 96.0; }
    virtual int colourDepth() const { return 0; }
    // 0x00BBGGRR of a screen pixel, -1 when unknown.
    virtual long pixelColour(QPoint) const { return -1; }

    virtual QPoint pointerPosition() const { return {}; }
    virtual void setPointerPosition(QPoint) {}
    // 1 left + 2 right + 4 middle.
    virtual int mouseButtons() const { return 0; }
    virtual void clickMouse(int /*button*/, bool /*shift*/, bool /*ctrl*/) {}

    // Virtual-key code of the first key held down (0 none); shift bits 1 Shift, 2 Ctrl, 4 Alt.
    virtual int keyDown() const { return 0; }
    virtual int shiftState() const { return 0; }
    // The key has been pressed since the previous query of that key.
    virtual bool keyPressedSinceLastQuery(int /*vk*/) { return false; }

    // Title of the foreground window, up to 100 characters.
    virtual QString foregroundTitle() const { return {}; }
    // Whether a visible, titled top-level window matches the pattern ("*", "?", "#").
    virtual bool windowExists(const QString & /*pattern*/) const { return false; }

    virtual QStringList screenFonts() const { return {}; }

    // Keys and foreign windows, for desktops that can change them; null for the others.
    virtual DesktopControl *control() { return nullptr; }
};

} // namespace velmo
