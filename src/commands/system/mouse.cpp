// "Mauszeiger": the shape becomes the program's override cursor; position and clicks go to
// the desktop.
#include "mouse.h"

#include "interpreter/expression.h"
#include "script/params.h"
#include "windows.h"

#include <QCursor>
#include <QGuiApplication>
#include <cmath>

namespace velmo {

namespace {

constexpr int kHidden = 13;
// At most this many options after "S" are read.
constexpr int kMaxPositionOptions = 99;

Qt::CursorShape shapeOf(int code)
{
    // Codes 1, 4 and any code not listed here give the normal arrow.
    switch (code) {
    case 2: return Qt::CrossCursor;
    case 3: return Qt::IBeamCursor;
    case 5: return Qt::SizeAllCursor;
    case 6: return Qt::SizeBDiagCursor;
    case 7: return Qt::SizeVerCursor;
    case 8: return Qt::SizeFDiagCursor;
    case 9: return Qt::SizeHorCursor;
    case 10: return Qt::UpArrowCursor;
    case 11: return Qt::WaitCursor;
    case 12: return Qt::ForbiddenCursor;
    case kHidden: return Qt::BlankCursor;
    case 14: return Qt::BusyCursor;
    case 15: return Qt::WhatsThisCursor;
    default: return Qt::ArrowCursor;
    }
}

// The pointer shape a run has put over the application's own.
class PointerOverride {
public:
    // Tracks whether this run has pushed one override cursor, so that reset needs exactly one
    // restore.
    explicit PointerOverride(Interpreter &ip)
    {
        // A stopped run leaves the pointer as it found it.
        QObject::connect(&ip, &Interpreter::runStopped, &ip, [this] { reset(); });
    }

    void reset()
    {
        // Without a GUI application there is no override cursor to restore.
        if (m_overridden && qGuiApp) {
            QGuiApplication::restoreOverrideCursor();
            m_overridden = false;
        }
    }

    // Later shapes replace the pushed cursor instead of pushing another one, so the override stack
    // grows by at most one.
    void set(const QCursor &cursor)
    {
        if (m_overridden) {
            QGuiApplication::changeOverrideCursor(cursor);
        } else {
            QGuiApplication::setOverrideCursor(cursor);
            m_overridden = true;
        }
    }

private:
    bool m_overridden = false;
};

// code: the letter's distance from "A" (13 hides the pointer, 14 and 15 are shapes 13, 14).
void setShape(Interpreter &ip, int code)
{
    if (!qGuiApp)
        return;
    PointerOverride &pointer = ip.extension<PointerOverride>();
    // Code 0, from the letter "A" or any letter before it, gives the application's own pointer
    // back.
    if (code == 0)
        pointer.reset();
    else
        pointer.set(QCursor(shapeOf(code)));
}

int axisPixels(double value, double dpi, int screenSize)
{
    // Values of 1 and more are millimetres, smaller ones a share of the screen.
    if (value >= 1)
        return MillimetresToPixels(value, dpi);
    // For example, 0.5 on a 1920-pixel-wide screen gives 960; negative values also count as
    // shares, and the result is clamped to plus or minus one million pixels.
    const double px = std::nearbyint(value * screenSize);
    return std::isfinite(px) ? int(std::clamp(px, -1e6, 1e6)) : 0;
}

} // namespace

void ClickMouse(Interpreter &ip, int button, int modifiers)
{
    ControlOf(ip);
    // Bit 4 and bit 8 of modifiers are passed on as the two separate flags.
    ip.desktop().clickMouse(button, modifiers & 4, modifiers & 8);
}

void ExecMauszeiger(Interpreter &ip, Exec &exec)
{
    const QString &options = exec.params;
    QChar letter;
    QString value;
    int pos = 0;
    if (!NextOption(options, letter, value, pos))
        return;
    setShape(ip, letter.unicode() >= u'A' ? letter.unicode() - u'A' : 0);
    // A position or a click can only follow as the second option, which must be "S"; any other
    // second option ends the command after the shape is set.
    if (!NextOption(options, letter, value, pos) || letter != u'S')
        return;

    Desktop &desktop = ip.desktop();
    ControlOf(ip);
    const QSize screen = desktop.screenSize();
    // Axes that are not given keep the pointer's current position.
    QPoint at = desktop.pointerPosition();
    int button = 0;
    bool click = false;
    int modifiers = 0;
    for (int read = 0; read < kMaxPositionOptions && NextOption(options, letter, value, pos); ++read) {
        switch (letter.unicode()) {
        case u'X': at.setX(axisPixels(ip.Calculate(value), desktop.dpiX(), screen.width())); break;
        case u'Y': at.setY(axisPixels(ip.Calculate(value), desktop.dpiY(), screen.height())); break;
        case u'T': {
            const double b = std::nearbyint(ip.Calculate(value));
            // Rounded button numbers that are non-finite or too large become 0; any T option means
            // a click.
            button = std::isfinite(b) && std::fabs(b) < 1e6 ? int(b) : 0;
            click = true;
            break;
        }
        // U replaces the modifiers while V adds 8, so only "U" followed by "V" gives both.
        case u'U': modifiers = 4; break;
        case u'V': modifiers += 8; break;
        default: break;
        }
    }
    // The pointer is always moved, even when no X or Y was given, and the click comes after the
    // move.
    desktop.setPointerPosition(at);
    if (click)
        ClickMouse(ip, button, modifiers);
}

} // namespace velmo
