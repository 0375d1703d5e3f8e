// Text output with attributes and a typewriter position on a window or a printer page: the
// work "Ausgabe" and "Drucke" share.
#include "canvas.h"

#include "colours.h"

#include "interpreter/interpreter.h"
#include "script/params.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace velmo {

namespace {

// Points are turned into pixels by converting to mm (times 25.4 / 72) and then scaling by
// pxPerMmY. For example, 10 pt at 4 px/mm gives about 3.53 mm, which is 14 px. The size is never
// below 1 px, and the defaults are Liberation Sans at 10 pt.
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
    // "\r\n" becomes "\n" first, so a script line break splits once rather than leaving a stray
    // "\r".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.split(u'\n');
}

// Width and height of the text in mm; a trailing line break adds no line.
QSizeF measure(const DrawTarget &t, const QString &text)
{
    // Measuring on the painter's own device keeps the widths equal to what is drawn. For example,
    // "ab\r\n" splits into "ab" and "", and the empty last part is dropped, so the text is one
    // line high.
    const QFontMetricsF fm(fontOf(t), t.painter->device());
    QStringList lines = linesOf(text);
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    double w = 0;
    for (const QString &line : lines)
        w = std::max(w, fm.horizontalAdvance(line));
    return {w / t.pxPerMmX, lines.size() * fm.height() / t.pxPerMmY};
}

// Text is drawn at the typewriter position with its baseline at y plus the ascent. After each line
// break, x goes back to 0 and y moves down one line height. After the last part, x advances by
// that part's width, so the next output goes on from there. Empty parts are not drawn but still
// move the position.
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

// The origin is moved to the position and rotated, and the lines are stacked in that rotated
// frame. save/restore undoes the transform, and the typewriter position is left unchanged.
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

} // namespace

double canvasNumber(const Interpreter &ip, const QString &value)
{
    const double v = ip.Calculate(value);
    // A non-finite result, or one of magnitude 1e6 or more, becomes 0.
    return std::isfinite(v) && std::abs(v) < 1e6 ? v : 0;
}

QRectF boxPx(const DrawTarget &t, double x, double y, double w, double h)
{
    // normalized() turns a negative width or height into a box of positive size.
    return QRectF(x * t.pxPerMmX, y * t.pxPerMmY, w * t.pxPerMmX, h * t.pxPerMmY).normalized();
}

TextCommandResult runTextCommand(Interpreter &ip, DrawTarget &target, QString text, const QString &options,
                                 const std::function<bool()> &choosePrinter)
{
    TextCommandResult result;
    TextState &s = *target.text;
    // Bold, underline and italic are reset on every command. The colour goes back to black only on
    // a window; a printer keeps the last colour.
    s.bold = s.underline = s.italic = false;
    if (!target.printer)
        s.colour = Qt::black;
    int angle = 0;
    enum class Align { None, Right, Centre } align = Align::None;
    bool xGiven = false, yGiven = false, paperPosition = false;

    QChar letter;
    QString value;
    int position = 0;
    // Options are applied in the order written, so a later X, Y or Z overrides an earlier
    // position.
    while (NextOption(options, letter, value, position)) {
        switch (letter.unicode()) {
        case 'X': {
            const double v = canvasNumber(ip, value);
            // A negative X counts from the right edge: X-20 on a width of 210 mm gives x = 190.
            s.x = v < 0 ? target.widthMm + v : v;
            xGiven = true;
            break;
        }
        case 'Y': {
            const double v = canvasNumber(ip, value);
            s.y = v < 0 ? target.heightMm + v : v;
            yGiven = true;
            break;
        }
        case 'C': s.colour = toQColor(ParseColour(value)); break;
        case 'F': s.bold = true; break;
        case 'U': s.underline = true; break;
        case 'K': s.italic = true; break;
        case 'S': {
            const double size = canvasNumber(ip, value);
            if (size > 0 && size < 2000)
                s.fontSize = size;
            break;
        }
        case 'N':
            if (!value.isEmpty())
                s.fontName = value;
            break;
        // On a printer, L asks the caller for a new page; on a window, it clears through the
        // callback if one is set.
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
            const double v = canvasNumber(ip, value);
            angle = int(v);
            break;
        }
        case 'R':
            // R adds a line break only while no angle has been set by an earlier W.
            if (angle == 0)
                text += QStringLiteral("\r\n");
            break;
        case 'A':
            // When the printer choice returns false, the command stops before anything is drawn.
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
    // With P, only the coordinates actually given are shifted by the target's offsets.
    if (paperPosition) {
        if (xGiven)
            s.x -= target.offsetXMm;
        if (yGiven)
            s.y -= target.offsetYMm;
    }
    // With X given, X becomes the right edge (B) or the centre (T) of the text. Without X, the
    // text is aligned to the target width: T with a 40 mm text on 210 mm gives x = 85.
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
    // The refresh callback runs after drawing, so a window shows the new text.
    if (target.refresh)
        target.refresh();
    return result;
}

} // namespace velmo
