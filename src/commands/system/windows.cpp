// "Setze Fenster": move, size, centre, activate, close or retitle the foreground window or
// one found by its title.
#include "windows.h"

#include "interpreter/expression.h"
#include "platform/units.h"
#include "script/encoding.h"
#include "script/params.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velmo {

namespace {

// Set once the user was told that desktop commands are passed over.
struct NoDesktopNotice {
    // Kept per interpreter through its extension, so each interpreter prints the notice at most
    // once.
    bool told = false;
};

} // namespace

DesktopControl *ControlOf(Interpreter &ip)
{
    DesktopControl *control = ip.services.desktopControl;
    // The notice is printed only when there is no desktop control and the host has no display.
    if (!control && !ip.host().hasDisplay() && !ip.extension<NoDesktopNotice>().told) {
        ip.extension<NoDesktopNotice>().told = true;
        std::fputs("Velmo: keine X-Anzeige; Tasten, Maus und Fenster werden übergangen.\n", stderr);
    }
    return control;
}

int MillimetresToPixels(double mm, double dpi)
{
    // Converts millimetres to twips and then to pixels for the given dpi, rounding to the nearest
    // pixel.
    const double px = std::nearbyint(mm * kTwipsPerMm / TwipsPerPixelAt(dpi));
    // NaN or infinite input yields 0, and the clamp to ±1e6 keeps the conversion to int within
    // range.
    if (!std::isfinite(px))
        return 0;
    return int(std::clamp(px, -1e6, 1e6));
}

QString FindWindowByTitle(Interpreter &ip, const QString &pattern)
{
    DesktopControl *control = ControlOf(ip);
    if (!control)
        return {};
    // Pattern and titles are both put into capitals, so the match ignores case.
    const QString upperPattern = UpperText(pattern);
    for (const WindowInfo &w : control->windows()) {
        // Titles are cut to 300 characters for the match and for the returned value, so
        // ExecSetzeFenster compares against the cut title.
        const QString title = w.title.left(300);
        if (!title.isEmpty() && LikeMatch(UpperText(title), upperPattern))
            return title;
    }
    return {};
}

// Options act in the order written: T changes the target for the options after it, while C and N
// act at once on the current target, so "C" before any "T" closes the foreground window.
void ExecSetzeFenster(Interpreter &ip, Exec &exec)
{
    DesktopControl *control = ControlOf(ip);
    if (!control)
        return;
    Desktop &desktop = ip.desktop();
    const QSize screen = desktop.screenSize();
    WindowId target = control->foregroundWindow();
    int x = 0, y = 0, width = 0, height = 0;
    bool move = false, size = false, centre = false, activate = false;

    const QString &options = exec.params;
    QChar letter;
    QString value;
    int pos = 0;
    while (NextOption(options, letter, value, pos)) {
        switch (letter.unicode()) {
        case u'T': {
            const QString title = FindWindowByTitle(ip, value);
            // No matching window ends the command, though options before T have already taken
            // effect.
            if (title.isEmpty())
                return;
            // The window is looked up again by its exact cut title; target stays 0 if none has it
            // any more, and the later steps then skip it.
            target = 0;
            for (const WindowInfo &w : control->windows()) {
                if (w.title.left(300) == title) {
                    target = w.id;
                    break;
                }
            }
            break;
        }
        case u'X': {
            const double mm = ip.Calculate(value);
            // A negative value counts from the right edge: on a 1920-pixel-wide screen, a value
            // converting to -38 px gives x = 1882.
            x = MillimetresToPixels(mm, desktop.dpiX()) + (mm < 0 ? screen.width() : 0);
            move = true;
            break;
        }
        case u'Y': {
            const double mm = ip.Calculate(value);
            y = MillimetresToPixels(mm, desktop.dpiY()) + (mm < 0 ? screen.height() : 0);
            move = true;
            break;
        }
        case u'W':
            width = MillimetresToPixels(ip.Calculate(value), desktop.dpiX());
            size = true;
            break;
        case u'H':
            height = MillimetresToPixels(ip.Calculate(value), desktop.dpiY());
            size = true;
            break;
        case u'Z':
            centre = true;
            break;
        case u'A':
            activate = true;
            break;
        case u'C':
            if (target)
                control->closeWindow(target);
            break;
        case u'N':
            if (target)
                control->setWindowTitle(target, value);
            break;
        default:
            break;
        }
    }
    if (!target)
        return;

    const QRect current = control->windowRect(target);
    // A null rectangle means the window's position could not be read, so nothing is moved.
    if (current.isNull())
        return;
    QRect wanted = current;
    if (move) {
        // A coordinate of 0 keeps the current one, so a value that converts to 0 px leaves that
        // axis where it was.
        wanted.moveLeft(x != 0 ? x : current.x());
        wanted.moveTop(y != 0 ? y : current.y());
    }
    if (size) {
        // A width or height that is not positive keeps the current size on that axis.
        wanted.setWidth(width > 0 ? width : current.width());
        wanted.setHeight(height > 0 ? height : current.height());
    }
    if (move || size || activate)
        control->moveResizeWindow(target, wanted, activate);
    if (centre) {
        // Centring uses the size after any W or H: an 800×600 window on a 1920×1080 screen goes to
        // (560, 240).
        const QRect centred((screen.width() - wanted.width()) / 2, (screen.height() - wanted.height()) / 2,
                            wanted.width(), wanted.height());
        control->moveResizeWindow(target, centred, false);
    }
    // Activation is repeated after centring so the window ends in front.
    if (activate)
        control->activateWindow(target);
}

} // namespace velmo
