// Commands "Ausgabe" and "Zeichne": text with its attributes and typewriter position, shapes and
// pictures, drawn into a window's backing image or onto the printer page.
#include "drawing.h"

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
    explicit WindowCanvas(ViewWindow &view) : m_view(&view)
    {
        m_painter.emplace(&view.backing());
        const double dpiX = view.interpreter().desktop().dpiX(), dpiY = view.interpreter().desktop().dpiY();
        target.painter = &*m_painter;
        target.pxPerMmX = dpiX / 25.4;
        target.pxPerMmY = dpiY / 25.4;
        target.widthMm = view.clientWidthMm();
        target.heightMm = view.clientHeightMm();
        target.text = &view.textState();
        target.clear = [this] {
            // Clearing refills the image, which needs the painter closed.
            m_painter.reset();
            m_view->clearOutput();
            m_painter.emplace(&m_view->backing());
            target.painter = &*m_painter;
        };
        target.refresh = [this] { m_view->refresh(); };
    }
    ~WindowCanvas()
    {
        m_painter.reset();
        if (m_view)
            m_view->refresh();
    }
    DrawTarget target;

private:
    QPointer<ViewWindow> m_view;
    std::optional<QPainter> m_painter;
};

QFont fontOf(const DrawTarget &t)
{
    const TextState &s = *t.text;
    QFont f(s.fontName.isEmpty() ? QStringLiteral("Liberation Sans") : s.fontName);
    const double points = s.fontSize > 0 ? s.fontSize : 10;
    f.setPixelSize(std::max(1, int(std::lround(points * 25.4 / 72 * t.pxPerMmY))));
    f.setBold(s.bold);
    f.setItalic(s.italic);
    f.setUnderline(s.underline);
    return f;
}

QStringList linesOf(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.split(u'\n');
}

// Width and height of the text in mm; a trailing line break adds no line.
QSizeF measure(const DrawTarget &t, const QString &text)
{
    const QFontMetricsF fm(fontOf(t), t.painter->device());
    QStringList lines = linesOf(text);
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    double w = 0;
    for (const QString &line : lines)
        w = std::max(w, fm.horizontalAdvance(line));
    return {w / t.pxPerMmX, lines.size() * fm.height() / t.pxPerMmY};
}

void typeText(DrawTarget &t, const QString &text)
{
    if (text.isEmpty())
        return;
    QPainter &p = *t.painter;
    p.setFont(fontOf(t));
    p.setPen(t.text->colour);
    const QFontMetricsF fm(p.font(), p.device());
    const QStringList lines = linesOf(text);
    TextState &s = *t.text;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (!line.isEmpty())
            p.drawText(QPointF(s.x * t.pxPerMmX, s.y * t.pxPerMmY + fm.ascent()), line);
        if (i + 1 < lines.size()) {
            s.x = 0;
            s.y += fm.height() / t.pxPerMmY;
        } else {
            s.x += fm.horizontalAdvance(line) / t.pxPerMmX;
        }
    }
}

void drawRotated(DrawTarget &t, const QString &text, int angle)
{
    QPainter &p = *t.painter;
    p.save();
    p.setFont(fontOf(t));
    p.setPen(t.text->colour);
    const QFontMetricsF fm(p.font(), p.device());
    p.translate(t.text->x * t.pxPerMmX, t.text->y * t.pxPerMmY);
    p.rotate(angle); // clockwise on screen and paper
    double y = fm.ascent();
    for (const QString &line : linesOf(text)) {
        p.drawText(QPointF(0, y), line);
        y += fm.height();
    }
    p.restore();
}

double number(const QString &value)
{
    const double v = Calculate(value);
    return std::isfinite(v) && std::abs(v) < 1e6 ? v : 0;
}

QRectF boxPx(const DrawTarget &t, double x, double y, double w, double h)
{
    return QRectF(x * t.pxPerMmX, y * t.pxPerMmY, w * t.pxPerMmX, h * t.pxPerMmY).normalized();
}

} // namespace

TextCommandResult runTextCommand(Interpreter &ip, DrawTarget &target, QString text, const QString &options,
                                 const std::function<bool()> &choosePrinter)
{
    (void)ip;
    TextCommandResult result;
    TextState &s = *target.text;
    s.bold = s.underline = s.italic = false;
    if (!target.printer)
        s.colour = Qt::black;
    int angle = 0;
    enum class Align { None, Right, Centre } align = Align::None;
    bool xGiven = false, yGiven = false, paperPosition = false;

    QChar letter;
    QString value;
    int position = 0;
    while (NextOption(options, letter, value, position)) {
        switch (letter.unicode()) {
        case 'X': {
            const double v = number(value);
            s.x = v < 0 ? target.widthMm + v : v;
            xGiven = true;
            break;
        }
        case 'Y': {
            const double v = number(value);
            s.y = v < 0 ? target.heightMm + v : v;
            yGiven = true;
            break;
        }
        case 'C': s.colour = toQColor(ParseColour(value)); break;
        case 'F': s.bold = true; break;
        case 'U': s.underline = true; break;
        case 'K': s.italic = true; break;
        case 'S': {
            const double size = number(value);
            if (size > 0 && size < 2000)
                s.fontSize = size;
            break;
        }
        case 'N':
            if (!value.isEmpty())
                s.fontName = value;
            break;
        case 'L':
            if (target.printer)
                result.newPage = true;
            else if (target.clear)
                target.clear();
            break;
        case 'Z': {
            const QSizeF size = measure(target, text);
            s.x = (target.widthMm - size.width()) / 2;
            s.y = (target.heightMm - size.height()) / 2;
            break;
        }
        case 'B': align = Align::Right; break;
        case 'T': align = Align::Centre; break;
        case 'W': {
            const double v = number(value);
            angle = int(v);
            break;
        }
        case 'R':
            if (angle == 0)
                text += QStringLiteral("\r\n");
            break;
        case 'A':
            if (target.printer && choosePrinter && !choosePrinter()) {
                result.cancelled = true;
                return result;
            }
            break;
        case 'P': paperPosition = target.printer; break;
        case 'E': result.endJob = target.printer; break;
        default: break;
        }
    }
    if (paperPosition) {
        if (xGiven)
            s.x -= target.offsetXMm;
        if (yGiven)
            s.y -= target.offsetYMm;
    }
    if (align != Align::None) {
        const double w = measure(target, text).width();
        const double share = align == Align::Right ? w : w / 2;
        if (xGiven)
            s.x -= share;
        else
            s.x = align == Align::Right ? target.widthMm - w : (target.widthMm - w) / 2;
    }
    if (angle == 0)
        typeText(target, text);
    else
        drawRotated(target, text, angle);
    if (target.refresh)
        target.refresh();
    return result;
}

void ExecAusgabe(Interpreter &ip, Exec &exec)
{
    ViewSystem &views = AttachDisplay(ip);
    QString text = exec.params, options;
    SplitOptions(text, options, true);
    WindowCanvas canvas(*views.CurrentView());
    runTextCommand(ip, canvas.target, text, options);
}

void ExecZeichne(Interpreter &ip, Exec &exec)
{
    ViewSystem &views = AttachDisplay(ip);
    QPointer<ViewWindow> view = views.CurrentView();
    std::optional<WindowCanvas> window;
    window.emplace(*view);
    DrawTarget *target = &window->target;

    bool farEdge = true, picture = false, paperOffsets = false;
    QColor colour = Qt::black;
    bool fill = false;
    double x = 0, y = 0, w = 0, h = 0, partX = 0, partY = 0, partW = 0, partH = 0;
    QString source;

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
        case 'P':
            if (DrawTarget *page = printerPage(ip))
                target = page;
            else
                return; // no printer: nothing to draw on
            break;
        case 'A': paperOffsets = target->printer; break;
        case 'N': farEdge = false; break;
        case 'X':
            x = number(value);
            if (x < 0 && farEdge)
                x += target->widthMm;
            if (paperOffsets)
                x -= target->offsetXMm;
            break;
        case 'Y':
            y = number(value);
            if (y < 0 && farEdge)
                y += target->heightMm;
            if (paperOffsets)
                y -= target->offsetYMm;
            break;
        case 'W':
            w = number(value);
            if (w < 0 && farEdge)
                w = target->widthMm + w - x;
            break;
        case 'H':
            h = number(value);
            if (h < 0 && farEdge)
                h = target->heightMm + h - y;
            break;
        case 'C': colour = toQColor(ParseColour(value)); break;
        case 'F': fill = true; break;
        case 'E': {
            QPainter &p = *target->painter;
            pen(p);
            const QRectF r = boxPx(*target, x, y, w, h);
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
            p.drawLine(QPointF(x * target->pxPerMmX, y * target->pxPerMmY),
                       QPointF((x + w) * target->pxPerMmX, (y + h) * target->pxPerMmY));
            done();
            break;
        }
        case 'Z':
            if (window)
                window->target.clear();
            break;
        case 'B': picture = true; break;
        case 'I': source = value; break;
        case 'J': partX = number(value); break;
        case 'K': partY = number(value); break;
        case 'S': partW = number(value); break;
        case 'T': partH = number(value); break;
        default: break;
        }
    }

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
