// Colours of display windows: the script's colour notation, the 16-colour palette and the
// system colours, all as 0x00BBGGRR numbers.
#pragma once

#include <QColor>
#include <QString>

namespace velmo {

// "$" + expression: RGB number; "W" + expression: system colour; else palette index 0 to 15.
// Anything out of range or unreadable is black.
quint32 ParseColour(const QString &text);
// System colour by its classic index, taken from the application palette; black for others.
quint32 systemColour(int index);
quint32 paletteColour(int index);

QColor toQColor(quint32 bgr);
quint32 toBgr(const QColor &colour);

} // namespace velmo
