/*
 * UserNumberFormat keeps one cached format per thread. SetUserLocale bumps a shared epoch, and any
 * thread whose stored epoch differs reads the format again.
 */
#include "user_locale.h"

#include <atomic>

namespace velmo {

namespace {

// It starts at 1 while each thread's copy starts at 0, forcing the first read.
std::atomic<unsigned> g_epoch{1};

NumberFormat readFormat()
{
    const QLocale locale;
    const QString dp = locale.decimalPoint();
    const QString gs = locale.groupSeparator();
    NumberFormat f;
    // A separator longer than one character falls back to "." for the decimal point and to no
    // group separator.
    f.decimal = dp.size() == 1 ? dp.at(0) : QChar(u'.');
    f.group = gs.size() == 1 ? gs.at(0) : QChar();
    return f;
}

} // namespace

NumberFormat UserNumberFormat()
{
    thread_local unsigned epoch = 0;
    thread_local NumberFormat cached;
    const unsigned now = g_epoch.load(std::memory_order_acquire);
    if (epoch != now) {
        cached = readFormat();
        epoch = now;
    }
    return cached;
}

void SetUserLocale(const QLocale &locale)
{
    QLocale::setDefault(locale);
    g_epoch.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace velmo
