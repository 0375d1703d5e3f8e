// Commands "Ausgabe" and "Zeichne": text with its attributes and typewriter position, shapes and
// pictures, drawn into a window's backing image or onto the printer page.
#include "drawing.h"

#include "canvas.h"
#include "colours.h"
#include "pictures.h"
#include "printing.h"
#include "view_registry.h"
#include "view_window.h"

#include "interpreter/expression.h"
#include "interpreter/interpreter.h"
#include "script/params.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <cmath>
#include <optional>

namespace velmo {

namespace {

// Drawing into a window: one painter on the backing image while the command runs.
class WindowCanvas {
public:
    // Opens a painter on the view's backing image and fills in the target's scale from the desktop
    // DPI. At 96 dpi that is 96 / 25.4 ≈ 3.78 px per mm. The clear and refresh callbacks capture
    // this, so they stay bound to this one canvas object.
    explicit WindowCanvas(ViewWindow &view) : m_view(&view)
    {
        m_painter.emplace(&view.backing());
        const double dpiX = view.interpreter().desktop().dpiX(), dpiY = view.interpreter().desktop().dpiY();
        target.painter = &*m_painter;
        target.pxPerMmX = dpiX / 25.4;
        target.pxPerMmY = dpiY / 25.4;
        target.widthMm = view.clientWidthMm();
        target.heightMm = view.clientHeightMm();
        // The target points at the view's own typewriter state, so the text position and
        // attributes carry over from one command to the next on that window.
        target.text = &view.textState();
        // After clear, target.painter points at a new painter, so a QPainter reference taken
        // before the call is no longer the active one.
        target.clear = [this] {
            // Clearing refills the image, which needs the painter closed.
            m_painter.reset();
            m_view->clearOutput();
            m_painter.emplace(&m_view->backing());
            target.painter = &*m_painter;
        };
        target.refresh = [this] { m_view->refresh(); };
    }
    // Ends painting first so the backing image is complete, then refreshes only if the window
    // still exists.
    ~WindowCanvas()
    {
        m_painter.reset();
        if (m_view)
            m_view->refresh();
    }
    DrawTarget target;

private:
    // Becomes null if the window is destroyed while a command runs, which the destructor checks.
    QPointer<ViewWindow> m_view;
    std::optional<QPainter> m_painter;
};

} // namespace

// Splits the parameters into text and option letters, then draws into the current view through a
// canvas that lives only for this call; its destructor refreshes the window after runTextCommand
// returns.
void ExecAusgabe(Interpreter &ip, Exec &exec)
{
    ViewSystem &views = AttachDisplay(ip);
    QString text = exec.params, options;
    SplitOptions(text, options, true);
    WindowCanvas canvas(*views.CurrentView());
    runTextCommand(ip, canvas.target, text, options);
}

// Acts on each option as it is read. Position, size, colour and fill only set state, and E, R and
// L draw with the state so far. So "X10 Y10 W20 H5 R" draws a box, while "R X10" draws it at the
// earlier position. A picture is drawn once, after all options.
void ExecZeichne(Interpreter &ip, Exec &exec)
{
    ViewSystem &views = AttachDisplay(ip);
    QPointer<ViewWindow> view = views.CurrentView();
    // The window canvas stays open for the whole command even after P switches the target, so its
    // painter and final refresh remain in place.
    std::optional<WindowCanvas> window;
    window.emplace(*view);
    DrawTarget *target = &window->target;

    bool farEdge = true, picture = false, paperOffsets = false;
    QColor colour = Qt::black;
    bool fill = false;
    double x = 0, y = 0, w = 0, h = 0, partX = 0, partY = 0, partW = 0, partH = 0;
    QString source;

    // Line width is a quarter millimetre in device pixels, at least 1. On a 600 dpi printer that
    // is 23.6 px/mm / 4 ≈ 5.9 px; on a window it is forced to 1 px. The brush fills with the
    // colour only after an F option.
    const auto pen = [&](QPainter &p) {
        QPen line(colour);
        line.setWidthF(std::max(1.0, target->pxPerMmX / 4)); // about a quarter millimetre on paper
        if (!target->printer)
            line.setWidth(1);
        p.setPen(line);
        p.setBrush(fill ? QBrush(colour) : QBrush(Qt::NoBrush));
    };
    const auto done = [&] {
        if (target->refresh)
            target->refresh();
    };

    QChar letter;
    QString value;
    int position = 0;
    while (NextOption(exec.params, letter, value, position)) {
        switch (letter.unicode()) {
        // P redirects every later drawing option to the printer page. X, Y, W or H given before it
        // were measured against the window's size.
        case 'P':
            if (DrawTarget *page = printerPage(ip))
                target = page;
            else
                return; // no printer: nothing to draw on
            break;
        // A takes effect only on a printer target, so it must come after P. X and Y given after it
        // count from the paper edge: with offsetXMm 5, X20 lands 15 mm into the drawing area.
        case 'A': paperOffsets = target->printer; break;
        // Only options after N stop counting negative values from the far edge.
        case 'N': farEdge = false; break;
        case 'X':
            x = canvasNumber(ip, value);
            // A negative X counts from the right edge: with a width of 200 mm, X-30 gives 170.
            if (x < 0 && farEdge)
                x += target->widthMm;
            if (paperOffsets)
                x -= target->offsetXMm;
            break;
        case 'Y':
            y = canvasNumber(ip, value);
            if (y < 0 && farEdge)
                y += target->heightMm;
            if (paperOffsets)
                y -= target->offsetYMm;
            break;
        case 'W':
            w = canvasNumber(ip, value);
            // A negative W reaches to that far short of the right edge, from the x in effect now:
            // width 200, x 20, W-10 gives 170. X must therefore come before W.
            if (w < 0 && farEdge)
                w = target->widthMm + w - x;
            break;
        case 'H':
            h = canvasNumber(ip, value);
            if (h < 0 && farEdge)
                h = target->heightMm + h - y;
            break;
        case 'C': colour = toQColor(ParseColour(value)); break;
        case 'F': fill = true; break;
        case 'E': {
            QPainter &p = *target->painter;
            pen(p);
            const QRectF r = boxPx(*target, x, y, w, h);
            // On a window the box shrinks one pixel at the right and bottom, so the outline stays
            // within w × h pixels.
            p.drawEllipse(target->printer ? r : r.adjusted(0, 0, -1, -1));
            done();
            break;
        }
        case 'R': {
            QPainter &p = *target->painter;
            pen(p);
            const QRectF r = boxPx(*target, x, y, w, h);
            if (target->printer) {
                p.drawRect(r);
            } else {
                // Pixel-exact: the outline covers the box's edge pixels, nothing outside.
                const QRect px = r.toRect();
                // The fill is done with fillRect, and the brush is then cleared so drawRect adds
                // only the outline.
                if (fill)
                    p.fillRect(px, colour);
                p.setBrush(Qt::NoBrush);
                p.drawRect(px.adjusted(0, 0, -1, -1));
            }
            done();
            break;
        }
        case 'L': {
            QPainter &p = *target->painter;
            pen(p);
            // The line runs from (x, y) to (x + w, y + h), so W and H act as offsets and may be
            // negative.
            p.drawLine(QPointF(x * target->pxPerMmX, y * target->pxPerMmY),
                       QPointF((x + w) * target->pxPerMmX, (y + h) * target->pxPerMmY));
            done();
            break;
        }
        // Z clears only the window canvas, even after P has sent drawing to the printer.
        case 'Z':
            if (window)
                window->target.clear();
            break;
        case 'B': picture = true; break;
        case 'I': source = value; break;
        case 'J': partX = canvasNumber(ip, value); break;
        case 'K': partY = canvasNumber(ip, value); break;
        case 'S': partW = canvasNumber(ip, value); break;
        case 'T': partH = canvasNumber(ip, value); break;
        default: break;
        }
    }

    // The picture uses the final x, y, w and h. Zero S or T takes the image's full width or
    // height, and zero W or H takes the part's size. Example: a 378 px wide image at 96 dpi is 100
    // mm wide.
    if (picture && !source.isEmpty() && LoadPictureSource(ip, source)) {
        const QImage image = TempPic(ip).image;
        // Parts of a picture are measured in screen millimetres, as its own size is.
        const double pxX = ip.desktop().dpiX() / 25.4, pxY = ip.desktop().dpiY() / 25.4;
        if (partW == 0)
            partW = image.width() / pxX;
        if (partH == 0)
            partH = image.height() / pxY;
        if (w == 0)
            w = partW;
        if (h == 0)
            h = partH;
        const QRectF part(partX * pxX, partY * pxY, partW * pxX, partH * pxY);
        QPainter &p = *target->painter;
        p.drawImage(QRectF(x * target->pxPerMmX, y * target->pxPerMmY, w * target->pxPerMmX, h * target->pxPerMmY),
                    image, part);
        done();
    }
}

} // namespace velmo
