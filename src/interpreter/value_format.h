// The "§" formatter: how a value looks after "[name§format]". Pure functions of their arguments
// and the user's locale.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace velmo {

inline constexpr QChar kFormatMark = QChar(0x00A7); // "§"

// The value in the format: as a number, a date and time or a text, whichever the format and
// the value allow. False when none applies; the value is then shown as it is.
bool formatValue(const QString &value, const QString &format, QString &out);
// A date and time in a named or a picture format; false when neither applies.
bool formatDateTimeValue(const QDateTime &dt, const QString &format, QString &out);

// The day that day number 0 stands for when numbers are read as dates.
QDate dayZero();
// The user's short date format with four-digit years.
QString shortDateFormat();
// Whether the user's locale is German (month and day names, named formats).
bool isGermanLocale();
// Millimetres and the like: rounded to two decimals, the user's decimal separator; empty for
// numbers that are not finite.
QString twoDecimals(double value);

} // namespace velmo
