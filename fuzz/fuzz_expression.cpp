// Fuzz target for the expression evaluator, text comparisons, conditions and wildcard patterns.
#include "interpreter/expression.h"
#include "platform/user_locale.h"

#include <QLocale>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the number settings, so both separators get exercised. The product
    // reads its separators through SetUserLocale, which also sets Qt's default.
    static const QLocale german(QLocale::German, QLocale::Germany);
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    velmo::SetUserLocale(data[0] & 1 ? german : english);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const double value = velmo::Calculate(text);
    if (!std::isfinite(value))
        std::abort();
    const QString written = velmo::NumberToText(value);
    if (written.contains(QLatin1String("inf")) || written.contains(QLatin1String("nan")))
        std::abort();
    if (!std::isfinite(velmo::ParseNumber(text)))
        std::abort();
    if (!std::isfinite(velmo::TestCondition(text, 0)))
        std::abort();
    velmo::Compare(text);
    const qsizetype cut = text.indexOf(u'\n');
    if (cut >= 0)
        velmo::LikeMatch(text.left(cut), text.mid(cut + 1));
    return 0;
}
