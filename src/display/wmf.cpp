// A player of the common metafile records: pens, brushes, fonts, lines, shapes, polygons, text
// and device-independent bitmaps. Unknown records are skipped; damaged data ends the picture.
#include "wmf.h"

#include "script/encoding.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtEndian>
#include <cmath>
#include <optional>
#include <variant>
#include <vector>

namespace velmo {

namespace {

// renderWmf and layoutOf compare the first four bytes of the data with this key; on a match, a
// 22-byte header with the frame and the units per inch comes before the standard 18-byte header.
constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
// renderWmf scales both sides by one factor so that the longer side is at most this many pixels;
// for example, 16000 x 4000 becomes 8000 x 2000.
constexpr int kMaxSide = 8000; // pixels; larger pictures are scaled down

// Little-endian reader over one record's parameters; reads past the end give 0.
class Params {
public:
    // Params does not own the bytes: it points into the data given to renderWmf, which must
    // outlive it. The size covers only the parameters after the 6-byte record head, that is words
    // * 2 - 6.
    Params(const uchar *data, qsizetype size) : m_data(data), m_size(size) {}
    // Each reader checks that the whole value fits before it reads. With size 5, s16(4) gives 0
    // because 4 + 2 > 5, while u8(4) still reads the last byte.
    qint16 s16(qsizetype at) const { return at + 2 <= m_size ? qFromLittleEndian<qint16>(m_data + at) : 0; }
    quint16 u16(qsizetype at) const { return at + 2 <= m_size ? qFromLittleEndian<quint16>(m_data + at) : 0; }
    quint32 u32(qsizetype at) const { return at + 4 <= m_size ? qFromLittleEndian<quint32>(m_data + at) : 0; }
    quint8 u8(qsizetype at) const { return at < m_size ? m_data[at] : 0; }
    qsizetype size() const { return m_size; }
    QByteArray bytes(qsizetype at, qsizetype count) const
    {
        // A start outside the parameters gives an empty array. Otherwise the count is clamped to
        // what remains; for example, at 22 with count 100 and size 30, the result is 8 bytes.
        if (at < 0 || at >= m_size)
            return {};
        return QByteArray(reinterpret_cast<const char *>(m_data + at), std::min(count, m_size - at));
    }

private:
    const uchar *m_data;
    qsizetype m_size;
};

// The low byte is red, the next is green and the third is blue; the top byte is ignored. For
// example, 0x00FF8000 gives red 0, green 0x80 and blue 0xFF.
QColor colourRef(quint32 ref) { return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF)); }

// Separate wrapper types let the Object variant tell pens, brushes and fonts apart; std::monostate
// marks a free slot in the object table.
struct Pen {
    QPen pen;
};
struct Brush {
    QBrush brush;
};
struct Font {
    QFont font;
    int height = 0;
    int escapement = 0; // tenths of a degree, counter-clockwise
};
using Object = std::variant<std::monostate, Pen, Brush, Font>;

// The drawing state that SaveDC copies and RestoreDC brings back. It starts with a black pen, a
// white brush, black text and an opaque white background.
struct DcState {
    QPen pen{QColor(Qt::black)};
    QBrush brush{Qt::white};
    Font font;
    QColor textColour = Qt::black;
    QColor backColour = Qt::white;
    bool opaqueBack = true;
    int textAlign = 0;
    Qt::FillRule fill = Qt::OddEvenFill;
    QPointF position;
    QPointF windowOrg;
    QSizeF windowExt;
    bool extGiven = false;
};

// A DIB as stored in a record, made into an image through a bitmap file header.
QImage dibImage(const QByteArray &dib)
{
    // 12 bytes is the smallest header this code accepts; shorter data gives a null image.
    if (dib.size() < 12)
        return {};
    const auto *d = reinterpret_cast<const uchar *>(dib.constData());
    // The first field is the header size: 12 means a core header, and 40 or more means an info
    // header. A size beyond the data is rejected.
    const quint32 headerSize = qFromLittleEndian<quint32>(d);
    if (headerSize < 12 || headerSize > quint32(dib.size()))
        return {};
    quint32 paletteBytes = 0;
    // In an info header the bit count is at 14, the compression at 16 and the colours used at 32.
    // A zero count with 8 or fewer bits means a full palette; for example, 4 bits give 16 entries
    // * 4 = 64 bytes. The count is capped at 256 entries.
    if (headerSize >= 40) {
        const quint16 bits = qFromLittleEndian<quint16>(d + 14);
        const quint32 compression = qFromLittleEndian<quint32>(d + 16);
        quint32 used = qFromLittleEndian<quint32>(d + 32);
        if (used == 0 && bits <= 8)
            used = 1u << bits;
        paletteBytes = std::min<quint32>(used, 256) * 4;
        // With compression 3 and a 40-byte header, three 4-byte masks follow the header before the
        // pixels.
        if (headerSize == 40 && compression == 3)
            paletteBytes += 12; // bit-field masks
    } else {
        // Core headers keep the bit count at 10 and use 3-byte palette entries; for example, 8
        // bits give 256 * 3 = 768 bytes.
        const quint16 bits = qFromLittleEndian<quint16>(d + 10);
        paletteBytes = bits <= 8 ? (1u << bits) * 3 : 0;
    }
    // A 14-byte file header is built in front of the DIB so that QImage's BMP reader can load it.
    // It holds the signature, the total size at 2 and the pixel offset at 10. For example, a
    // 40-byte header with a full 8-bit palette gives 14 + 40 + 1024 = 1078.
    QByteArray file(14, '\0');
    auto *f = reinterpret_cast<uchar *>(file.data());
    f[0] = 'B';
    f[1] = 'M';
    qToLittleEndian<quint32>(quint32(14 + dib.size()), f + 2);
    qToLittleEndian<quint32>(14 + headerSize + paletteBytes, f + 10);
    file += dib;
    return QImage::fromData(file, "BMP");
}

// Plays records one at a time against a DC state and an object table. The painter already carries
// renderWmf's world transform, so every coordinate here is in logical units.
class Player {
public:
    Player(QPainter &painter, const DcState &start) : m_p(painter), m_dc(start) {}

    // Records store coordinates as y before x, so a point reads s16(2) as x and s16(0) as y.
    void play(quint16 function, const Params &a)
    {
        switch (function) {
        // RestoreDC pops only the last saved state, whatever its parameter says, and does nothing
        // when no state is saved.
        case 0x001E: m_saved.push_back(m_dc); break;                       // SaveDC
        case 0x0127:                                                         // RestoreDC
            if (!m_saved.empty()) {
                m_dc = m_saved.back();
                m_saved.pop_back();
            }
            break;
        case 0x0201: m_dc.backColour = colourRef(a.u32(0)); break;         // SetBkColor
        // Background mode 2 is opaque; any other value is transparent.
        case 0x0102: m_dc.opaqueBack = a.u16(0) == 2; break;               // SetBkMode
        case 0x0209: m_dc.textColour = colourRef(a.u32(0)); break;         // SetTextColor
        case 0x012E: m_dc.textAlign = a.u16(0); break;                     // SetTextAlign
        // Polygon fill mode 2 gives winding; any other value gives odd-even.
        case 0x0106: m_dc.fill = a.u16(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
        case 0x02FA: add(makePen(a)); break;                                 // CreatePenIndirect
        case 0x02FC: add(makeBrush(a)); break;                               // CreateBrushIndirect
        case 0x02FB: add(makeFont(a)); break;                                // CreateFontIndirect
        // These objects cannot be drawn with, but each still takes a slot as an empty brush. This
        // keeps the index of every later object where the file's SelectObject and DeleteObject
        // records expect it.
        case 0x00F7:                                                         // CreatePalette
        case 0x0142:                                                         // DibCreatePatternBrush
        case 0x01F9:                                                         // CreatePatternBrush
        case 0x06FF:                                                         // CreateRegion
            add(Brush{QBrush(Qt::NoBrush)});
            break;
        case 0x012D: select(a.u16(0)); break;                                // SelectObject
        case 0x01F0:                                                         // DeleteObject
            // A deleted slot becomes free, and add fills it again with the next new object.
            if (a.u16(0) < m_objects.size())
                m_objects[a.u16(0)] = std::monostate{};
            break;
        case 0x0214: m_dc.position = QPointF(a.s16(2), a.s16(0)); break;  // MoveTo
        case 0x0213: {                                                       // LineTo
            const QPointF to(a.s16(2), a.s16(0));
            m_p.setPen(m_dc.pen);
            m_p.drawLine(m_dc.position, to);
            m_dc.position = to;
            break;
        }
        case 0x041B: shape(a, [this](const QRectF &r) { m_p.drawRect(r); }); break;    // Rectangle
        case 0x0418: shape(a, [this](const QRectF &r) { m_p.drawEllipse(r); }); break; // Ellipse
        case 0x061C: {                                                                    // RoundRect
            // The parameters are the corner ellipse's height and width, then bottom, right, top
            // and left. The radii are half the ellipse size; a 20 x 10 corner gives radii 10 and
            // 5.
            const qreal h = a.s16(0), w = a.s16(2);
            const QRectF r = QRectF(QPointF(a.s16(10), a.s16(8)), QPointF(a.s16(6), a.s16(4))).normalized();
            prepareFill();
            m_p.drawRoundedRect(r, w / 2, h / 2);
            break;
        }
        case 0x0324:                                                         // Polygon
        case 0x0325: {                                                       // Polyline
            // The x,y pairs follow the count from offset 2. The loop stops at the count or at the
            // end of the parameters, so an overlong count draws only the points that are present.
            const int count = a.s16(0);
            QPolygonF polygon;
            for (int i = 0; i < count && 2 + 4 * i + 4 <= a.size(); ++i)
                polygon << QPointF(a.s16(2 + 4 * i), a.s16(4 + 4 * i));
            if (function == 0x0324) {
                prepareFill();
                m_p.drawPolygon(polygon, m_dc.fill);
            } else {
                m_p.setPen(m_dc.pen);
                m_p.drawPolyline(polygon);
            }
            break;
        }
        case 0x0538: {                                                       // PolyPolygon
            // The layout is the polygon count, then one point count per polygon, then all the
            // points. With 3 polygons the points start at offset 8. Each polygon is closed by
            // repeating its first point, and all of them share one path so the fill rule acts
            // across them.
            const int polygons = a.u16(0);
            qsizetype at = 2 + 2 * polygons;
            QPainterPath path;
            path.setFillRule(m_dc.fill);
            for (int k = 0; k < polygons; ++k) {
                const int count = a.u16(2 + 2 * k);
                QPolygonF polygon;
                for (int i = 0; i < count && at + 4 <= a.size(); ++i, at += 4)
                    polygon << QPointF(a.s16(at), a.s16(at + 2));
                polygon << polygon.value(0);
                path.addPolygon(polygon);
            }
            prepareFill();
            m_p.drawPath(path);
            break;
        }
        case 0x0521: {                                                       // TextOut
            // The string is padded to an even length, and y and x follow it. For a count of 5,
            // after = 2 + 6 = 8, so y is read at 8 and x at 10.
            const int count = a.u16(0);
            const qsizetype after = 2 + ((count + 1) & ~1);
            text(QPointF(a.s16(after + 2), a.s16(after)), a.bytes(2, count));
            break;
        }
        case 0x0A32: {                                                       // ExtTextOut
            const int count = a.u16(4);
            const quint16 options = a.u16(6);
            // When option bits 0x0006 are set, an 8-byte rectangle comes before the string, which
            // then starts at 16 instead of 8.
            const qsizetype at = 8 + ((options & 0x0006) ? 8 : 0);
            text(QPointF(a.s16(2), a.s16(0)), a.bytes(at, count));
            break;
        }
        case 0x0F43: {                                                       // StretchDIB
            // The destination x, y, width and height are read from offsets 20 down to 14, and the
            // source from 12 down to 6. The DIB runs from offset 22 to the end, clamped by bytes.
            const QRectF target(a.s16(20), a.s16(18), a.s16(16), a.s16(14));
            bitmap(target, QRectF(a.s16(12), a.s16(10), a.s16(8), a.s16(6)), a.bytes(22, a.size()));
            break;
        }
        case 0x0B41: {                                                       // DibStretchBlt
            // A record of 20 bytes or less holds no bitmap, so it is skipped.
            if (a.size() <= 20)
                break;
            const QRectF target(a.s16(18), a.s16(16), a.s16(14), a.s16(12));
            bitmap(target, QRectF(a.s16(10), a.s16(8), a.s16(6), a.s16(4)), a.bytes(20, a.size()));
            break;
        }
        case 0x0940: {                                                       // DibBitBlt
            // A record of 16 bytes or less holds no bitmap. Here the source rectangle takes its
            // width and height from the same fields as the target.
            if (a.size() <= 16)
                break;
            const QRectF target(a.s16(14), a.s16(12), a.s16(10), a.s16(8));
            bitmap(target, QRectF(a.s16(6), a.s16(4), a.s16(10), a.s16(8)), a.bytes(16, a.size()));
            break;
        }
        default: break; // mapping, clipping, palettes, escapes: nothing to draw
        }
    }

private:
    // add takes the lowest free slot and appends only when none is free. For example, after slot 1
    // of three is deleted, the next object created goes into slot 1.
    void add(Object object)
    {
        for (auto &slot : m_objects)
            if (std::holds_alternative<std::monostate>(slot)) {
                slot = std::move(object);
                return;
            }
        m_objects.push_back(std::move(object));
    }

    void select(quint16 index)
    {
        if (index >= m_objects.size())
            return;
        const Object &o = m_objects[index];
        if (auto *pen = std::get_if<Pen>(&o))
            m_dc.pen = pen->pen;
        else if (auto *brush = std::get_if<Brush>(&o))
            m_dc.brush = brush->brush;
        else if (auto *font = std::get_if<Font>(&o))
            m_dc.font = *font;
    }

    // The style is at 0, the width at 2 and the colour at 6. A width of 1 or less gives a cosmetic
    // pen, which stays thin however far the transform scales; a negative width is clamped to 0.
    static Object makePen(const Params &a)
    {
        const quint16 style = a.u16(0);
        QPen pen(colourRef(a.u32(6)));
        pen.setWidthF(std::max<qint16>(a.s16(2), 0));
        pen.setCosmetic(a.s16(2) <= 1);
        switch (style & 0x0F) {
        case 1: pen.setStyle(Qt::DashLine); break;
        case 2: pen.setStyle(Qt::DotLine); break;
        case 3: pen.setStyle(Qt::DashDotLine); break;
        case 4: pen.setStyle(Qt::DashDotDotLine); break;
        case 5: pen.setStyle(Qt::NoPen); break;
        default: pen.setStyle(Qt::SolidLine); break;
        }
        return Pen{pen};
    }

    // Style 1 is hollow. Style 2 is hatched, with the hatch index at 6, and an index outside 0..5
    // falls back to solid. Every other style becomes a solid brush of the colour.
    static Object makeBrush(const Params &a)
    {
        const quint16 style = a.u16(0);
        const QColor colour = colourRef(a.u32(2));
        if (style == 1)
            return Brush{QBrush(Qt::NoBrush)};
        if (style == 2) {
            static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                     Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
            const quint16 hatch = a.u16(6);
            return Brush{QBrush(colour, hatch < 6 ? hatches[hatch] : Qt::SolidPattern)};
        }
        return Brush{QBrush(colour)};
    }

    // The height is at 0, the escapement at 4, the weight at 8, and italic, underline and
    // strikeout at bytes 10 to 12. The face name is at most 32 bytes from offset 18, cut at the
    // first NUL. The sign of the height is dropped and 0 means 12 pixels, so -16 gives a 16-pixel
    // font; a weight of 600 or more is bold.
    static Object makeFont(const Params &a)
    {
        Font f;
        f.height = a.s16(0);
        f.escapement = a.s16(4);
        QByteArray face = a.bytes(18, 32);
        if (const qsizetype nul = face.indexOf('\0'); nul >= 0)
            face.truncate(nul);
        f.font = QFont(face.isEmpty() ? QStringLiteral("Liberation Sans") : FromAnsi(face));
        f.font.setPixelSize(std::max(1, std::abs(int(f.height)) > 0 ? std::abs(int(f.height)) : 12));
        f.font.setWeight(a.s16(8) >= 600 ? QFont::Bold : QFont::Normal);
        f.font.setItalic(a.u8(10) != 0);
        f.font.setUnderline(a.u8(11) != 0);
        f.font.setStrikeOut(a.u8(12) != 0);
        return f;
    }

    void prepareFill()
    {
        m_p.setPen(m_dc.pen);
        m_p.setBrush(m_dc.brush);
        // The background mode and colour decide what shows behind patterned brushes and styled
        // lines when a shape is filled.
        m_p.setBackgroundMode(m_dc.opaqueBack ? Qt::OpaqueMode : Qt::TransparentMode);
        m_p.setBackground(m_dc.backColour);
    }

    template <class Draw>
    void shape(const Params &a, Draw draw)
    {
        // The corners are stored as bottom, right, top and left; normalizing keeps the size
        // positive when the corners come reversed.
        const QRectF r = QRectF(QPointF(a.s16(6), a.s16(4)), QPointF(a.s16(2), a.s16(0))).normalized();
        prepareFill();
        draw(r);
    }

    void text(QPointF at, const QByteArray &bytes)
    {
        const QString s = FromAnsi(bytes);
        if (s.isEmpty())
            return;
        m_p.save();
        m_p.setFont(m_dc.font.font);
        m_p.setPen(m_dc.textColour);
        const QFontMetricsF fm(m_dc.font.font);
        m_p.translate(at);
        // The escapement is in tenths of a degree counter-clockwise, while Qt rotates clockwise
        // with y pointing down; so 900 becomes rotate(-90).
        if (m_dc.font.escapement != 0)
            m_p.rotate(-m_dc.font.escapement / 10.0);
        // Alignment bits 0x18 mean baseline and 0x08 alone means bottom; otherwise the point is
        // the top, so the baseline lies one ascent below it. Bits 0x06 centre the text and 0x02
        // alone right-aligns it; a 40-pixel string centred starts at x = -20.
        double x = 0, y = fm.ascent(); // top alignment
        if ((m_dc.textAlign & 0x18) == 0x18)
            y = 0; // baseline
        else if (m_dc.textAlign & 0x08)
            y = -fm.descent(); // bottom
        const double w = fm.horizontalAdvance(s);
        if ((m_dc.textAlign & 0x06) == 0x06)
            x = -w / 2;
        else if (m_dc.textAlign & 0x02)
            x = -w;
        // An opaque background paints the text's box in the background colour before the glyphs
        // are drawn.
        if (m_dc.opaqueBack)
            m_p.fillRect(QRectF(x, y - fm.ascent(), w, fm.height()), m_dc.backColour);
        m_p.drawText(QPointF(x, y), s);
        m_p.restore();
    }

    void bitmap(const QRectF &target, const QRectF &source, const QByteArray &dib)
    {
        const QImage image = dibImage(dib);
        if (image.isNull())
            return;
        QRectF from = source;
        // A source with no positive width or height means the whole decoded image.
        if (from.width() <= 0 || from.height() <= 0)
            from = image.rect();
        m_p.drawImage(target, image, from);
    }

    QPainter &m_p;
    DcState m_dc;
    std::vector<DcState> m_saved;
    std::vector<Object> m_objects;
};

struct Layout {
    qsizetype records = 0; // offset of the first record
    QRectF frame;          // logical units shown
    double unitsPerInch = 0;
};

// No valid standard header gives nullopt. A placeable header gives the bounding box at 6 to 12 and
// the units per inch at 14. The standard header must be of type 1 or 2 and 9 words long.
std::optional<Layout> layoutOf(const QByteArray &data)
{
    const auto *d = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype size = data.size();
    Layout l;
    qsizetype at = 0;
    if (size >= 22 && qFromLittleEndian<quint32>(d) == kPlaceableKey) {
        const qint16 left = qFromLittleEndian<qint16>(d + 6), top = qFromLittleEndian<qint16>(d + 8);
        const qint16 right = qFromLittleEndian<qint16>(d + 10), bottom = qFromLittleEndian<qint16>(d + 12);
        l.frame = QRectF(QPointF(left, top), QPointF(right, bottom));
        l.unitsPerInch = qFromLittleEndian<quint16>(d + 14);
        at = 22;
    }
    if (at + 18 > size)
        return std::nullopt;
    const quint16 type = qFromLittleEndian<quint16>(d + at), headerWords = qFromLittleEndian<quint16>(d + at + 2);
    if ((type != 1 && type != 2) || headerWords != 9)
        return std::nullopt;
    l.records = at + 18;
    // Otherwise the records are scanned. The last window origin seen before the first window
    // extent is used, and that extent ends the scan. A zero side rejects the data, and units per
    // inch 0 marks the frame as pixels.
    if (l.frame.isValid() && l.unitsPerInch > 0)
        return l;
    // Without a placeable header the window extent gives the frame, in pixels.
    QPointF org;
    for (qsizetype r = l.records; r + 6 <= size;) {
        const quint32 words = qFromLittleEndian<quint32>(d + r);
        const quint16 function = qFromLittleEndian<quint16>(d + r + 4);
        // The scan stops at a record under 3 words, at function 0, or at a record that runs past
        // the data.
        if (words < 3 || function == 0 || r + qsizetype(words) * 2 > size)
            break;
        if (function == 0x020B && words >= 5)
            org = QPointF(qFromLittleEndian<qint16>(d + r + 8), qFromLittleEndian<qint16>(d + r + 6));
        if (function == 0x020C && words >= 5) {
            const QSizeF ext(qFromLittleEndian<qint16>(d + r + 8), qFromLittleEndian<qint16>(d + r + 6));
            l.frame = QRectF(org, ext);
            l.unitsPerInch = 0;
            return l.frame.width() != 0 && l.frame.height() != 0 ? std::optional(l) : std::nullopt;
        }
        r += qsizetype(words) * 2;
    }
    return std::nullopt;
}

} // namespace

// This is the same test renderWmf makes, so any data it accepts has a frame to render.
bool looksLikeWmf(const QByteArray &data) { return layoutOf(data).has_value(); }

QImage renderWmf(const QByteArray &data, double dpiX, double dpiY)
{
    const std::optional<Layout> layout = layoutOf(data);
    if (!layout)
        return {};
    const QRectF frame = layout->frame;
    // With a placeable header, logical units become pixels through the dpi: 2880 units at 1440 per
    // inch on 96 dpi give 192 pixels.
    double w = std::abs(frame.width()), h = std::abs(frame.height());
    if (layout->unitsPerInch > 0) {
        w = w * dpiX / layout->unitsPerInch;
        h = h * dpiY / layout->unitsPerInch;
    }
    // Pictures are only shrunk, never enlarged; the 1.0 in the max keeps the division defined for
    // an empty frame.
    const double shrink = std::min(1.0, kMaxSide / std::max({w, h, 1.0}));
    const int pxW = std::max(1, int(std::lround(w * shrink))), pxH = std::max(1, int(std::lround(h * shrink)));

    QImage image(pxW, pxH, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    DcState dc;
    // Logical units to pixels; a negative extent turns the picture over.
    QTransform toPixels;
    // The frame's left and top map to pixel 0. For example, with frame left 100 and width 200 on
    // 400 pixels, x = 150 becomes (150 - 100) * 2 = 100.
    toPixels.scale(pxW / frame.width(), pxH / frame.height());
    toPixels.translate(-frame.left(), -frame.top());
    painter.setWorldTransform(toPixels);

    Player player(painter, dc);
    const auto *d = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype size = data.size();
    int drawn = 0;
    for (qsizetype r = layout->records; r + 6 <= size;) {
        const quint32 words = qFromLittleEndian<quint32>(d + r);
        const quint16 function = qFromLittleEndian<quint16>(d + r + 4);
        // Comparing against (size - r) / 2 keeps words * 2 from being added to r before the fit is
        // known.
        if (function == 0 || words < 3 || qsizetype(words) > (size - r) / 2)
            break;
        player.play(function, Params(d + r + 6, qsizetype(words) * 2 - 6));
        ++drawn;
        r += qsizetype(words) * 2;
    }
    painter.end();
    // Data with a header but no playable record gives a null image rather than a blank white one.
    return drawn > 0 ? image : QImage();
}

} // namespace velmo
