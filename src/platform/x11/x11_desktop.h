// The desktop of an X server: screen, pointer, keyboard state, clipboard, the window list
// (EWMH when a window manager runs, the root's children otherwise) and key sending by XTest.
#pragma once

#include "platform/desktop.h"
#include "platform/desktop_control.h"

#include <QObject>
#include <functional>
#include <memory>

namespace velmo {

// Compares an upper-cased window title with an upper-cased pattern.
using TitleMatcher = std::function<bool(const QString &title, const QString &pattern)>;

class X11Desktop : public Desktop, public DesktopControl {
public:
    // Connects to the display (empty: $DISPLAY); nullptr when there is no X server.
    static std::unique_ptr<X11Desktop> open(TitleMatcher matcher, const QByteArray &display = {});
    ~X11Desktop() override;

    bool available() const override { return true; }
    DesktopControl *control() override { return this; }

    QString clipboardText() const override;
    void setClipboardText(const QString &text) override;

    QSize screenSize() const override;
    double dpiX() const override;
    double dpiY() const override;
    int colourDepth() const override;
    long pixelColour(QPoint at) const override;

    QPoint pointerPosition() const override;
    void setPointerPosition(QPoint at) override;
    int mouseButtons() const override;
    void clickMouse(int button, bool shift, bool ctrl) override;

    int keyDown() const override;
    int shiftState() const override;
    bool keyPressedSinceLastQuery(int vk) override;

    QString foregroundTitle() const override;
    bool windowExists(const QString &pattern) const override;
    QStringList screenFonts() const override;

    bool sendKeys(const QList<KeyEvent> &events, bool wait) override;
    QList<WindowInfo> windows() const override;
    WindowId foregroundWindow() const override;
    QRect windowRect(WindowId window) const override;
    bool moveResizeWindow(WindowId window, const QRect &outer, bool activate) override;
    void activateWindow(WindowId window) override;
    void closeWindow(WindowId window) override;
    void setWindowTitle(WindowId window, const QString &title) override;
    void applyShowState(long long pid, int showState) override;
    void beep() override;

    // Whether a window manager that speaks EWMH runs.
    bool hasWindowManager() const;
    // Title of a window (_NET_WM_NAME, else WM_NAME).
    QString windowTitle(WindowId window) const;
    long long windowPid(WindowId window) const;

    struct Private;

private:
    // Gives the windows found for pending show states their state; true while some remain.
    bool applyPendingShows();

    explicit X11Desktop(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

} // namespace velmo
