/*
 * Reads the coarse monotonic clock where the platform defines it, falling back to std::chrono's
 * steady clock.
 */
#include "clock.h"

#include <chrono>
#include <ctime>

namespace velmo {

qint64 CoarseMilliseconds()
{
#ifdef CLOCK_MONOTONIC_COARSE
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) == 0)
        return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
#endif
    using namespace std::chrono;
    // Also reached when clock_gettime fails.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace velmo
