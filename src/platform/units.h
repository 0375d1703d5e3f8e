// Screen and paper units scripts measure in: twips (1440 an inch) and millimetres.
#pragma once

namespace velmo {

inline constexpr double kTwipsPerInch = 1440.0;
// Every millimetre conversion uses this one figure; copies of it once disagreed.
inline constexpr double kTwipsPerMm = 56.692913;
// Twips per pixel of a 96 dpi screen: what "PIXEL" converts with unless told otherwise.
inline constexpr double kTwipsPerPixel96 = 15.0;

// Twips per pixel at a resolution in dots per inch (96 when it is unknown).
inline constexpr double TwipsPerPixelAt(double dpi) { return kTwipsPerInch / (dpi > 0 ? dpi : 96.0); }

} // namespace velmo
