// A millisecond clock cheap enough to read after every script line.
#pragma once

#include <QtGlobal>

namespace velmo {

// Monotonic milliseconds with a few milliseconds' resolution.
qint64 CoarseMilliseconds();

} // namespace velmo
