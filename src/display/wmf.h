// Windows metafiles (".WMF"): a player of the common drawing records, enough for the clip-art
// and chart pictures scripts show; Qt has no reader for them.
#pragma once

#include <QByteArray>
#include <QImage>

namespace velmo {

// True when the data starts like a metafile (placeable header or plain metafile header).
bool looksLikeWmf(const QByteArray &data);
// Plays the metafile into an image at the screen's resolution (dpi); null when the data is
// no metafile or holds nothing to draw.
QImage renderWmf(const QByteArray &data, double dpiX, double dpiY);

} // namespace velmo
