// The script's colour notation and the colour tables behind it.
#include "colours.h"

#include "interpreter/expression.h"

#include <QApplication>
#include <QPalette>
#include <cmath>

namespace velmo {

namespace {

// The value of an expression as a colour number; -1 when it is not one.
qint64 colourNumber(const QString &expression)
{
    const double v = std::nearbyint(Calculate(expression));
    if (!std::isfinite(v) || v < 0 || v > 0xFFFFFF)
        return -1;
    return qint64(v);
}

} // namespace

quint32 paletteColour(int index)
{
    static const quint32 palette[16] = {
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
        0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
    };
    return index >= 0 && index < 16 ? palette[index] : palette[0];
}

quint32 systemColour(int index)
{
    // Indexes as the classic system colour table numbers them.
    struct Role {
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    };
    static const Role roles[] = {
        {QPalette::Active, QPalette::Button},          // 0 scroll bar
        {QPalette::Active, QPalette::Dark},            // 1 desktop
        {QPalette::Active, QPalette::Highlight},       // 2 active caption
        {QPalette::Inactive, QPalette::Mid},           // 3 inactive caption
        {QPalette::Active, QPalette::Window},          // 4 menu
        {QPalette::Active, QPalette::Base},            // 5 window
        {QPalette::Active, QPalette::Shadow},          // 6 window frame
        {QPalette::Active, QPalette::WindowText},      // 7 menu text
        {QPalette::Active, QPalette::Text},            // 8 window text
        {QPalette::Active, QPalette::HighlightedText}, // 9 caption text
        {QPalette::Active, QPalette::Button},          // 10 active border
        {QPalette::Inactive, QPalette::Button},        // 11 inactive border
        {QPalette::Active, QPalette::Mid},             // 12 application workspace
        {QPalette::Active, QPalette::Highlight},       // 13 highlight
        {QPalette::Active, QPalette::HighlightedText}, // 14 highlighted text
        {QPalette::Active, QPalette::Button},          // 15 button face
        {QPalette::Active, QPalette::Dark},            // 16 button shadow
        {QPalette::Disabled, QPalette::Text},          // 17 grey text
        {QPalette::Active, QPalette::ButtonText},      // 18 button text
        {QPalette::Inactive, QPalette::WindowText},    // 19 inactive caption text
        {QPalette::Active, QPalette::Light},           // 20 button highlight
        {QPalette::Active, QPalette::Shadow},          // 21 dark 3D shadow
        {QPalette::Active, QPalette::Midlight},        // 22 3D light
        {QPalette::Active, QPalette::ToolTipText},     // 23 tooltip text
        {QPalette::Active, QPalette::ToolTipBase},     // 24 tooltip background
    };
    if (index < 0 || index >= int(std::size(roles)))
        return 0;
    const QPalette palette = QApplication::palette();
    return toBgr(palette.color(roles[index].group, roles[index].role));
}

quint32 ParseColour(const QString &text)
{
    const QString t = text.trimmed();
    if (t.startsWith(u'$')) {
        const qint64 n = colourNumber(t.mid(1));
        return n < 0 ? 0 : quint32(n);
    }
    if (t.startsWith(u'W') || t.startsWith(u'w')) {
        const double v = std::nearbyint(Calculate(t.mid(1)));
        return std::isfinite(v) && v >= 0 && v < 1000 ? systemColour(int(v)) : 0;
    }
    const qint64 n = colourNumber(t);
    return paletteColour(n >= 0 && n < 16 ? int(n) : 0);
}

QColor toQColor(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

quint32 toBgr(const QColor &colour)
{
    return quint32(colour.red()) | quint32(colour.green()) << 8 | quint32(colour.blue()) << 16;
}

} // namespace velmo
