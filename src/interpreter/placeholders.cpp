// Placeholder expansion: the scan for bracket pairs, the table of system placeholders and the
// format routine applied to a value after "§".
#include "interpreter.h"

#include "expression.h"
#include "platform/disks.h"
#include "platform/shell_association.h"
#include "platform/single_instance.h"
#include "platform/units.h"
#include "script/encoding.h"
#include "script/params.h"
#include "script/paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QVarLengthArray>
#include <QVersionNumber>

#include <climits>
#include <cmath>

namespace velmo {

// Per-interpreter state of placeholders that remember something between expansions.
struct PlaceholderState {
    QStringList listing; // names of the listing started by the last "Dateien" with a pattern
    // Index in listing of the name that the next "Dateien" without a pattern returns. A new
    // pattern resets it to 0.
    qsizetype next = 0;
};

namespace {

// In lookUp, everything after the first of these marks in a placeholder's text is the format.
constexpr QChar kFormatMark = QChar(0x00A7); // "§"

// ---------------------------------------------------------------------------------------------
// Small conversions

// Rounds half to even as the language's whole-number conversions do; false when out of range.
bool toWhole(double value, qint64 &out, qint64 low = INT_MIN, qint64 high = INT_MAX)
{
    // NaN compares false with both bounds, so without this test it would slip past the range check
    // below and reach the integer conversion.
    if (!std::isfinite(value))
        return false;
    // Under the default rounding mode this rounds halves to even: 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(value);
    // The bounds apply to the rounded value. With the default high bound, 2147483647.4 passes
    // because it rounds to INT_MAX, while 2147483647.6 fails.
    if (r < double(low) || r > double(high))
        return false;
    out = qint64(r);
    return true;
}

// True and false as the language writes them: -1 and 0.
QString flagText(bool on)
{
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}


// Decides only from the default locale's language. It picks the German or English words of named
// formats and of "WinNT".
bool isGerman()
{
    return QLocale().language() == QLocale::German;
}

// ---------------------------------------------------------------------------------------------
// The format function behind "§"

// A number as scripts write it: optional sign, digits with one decimal separator (the user's or
// "."), optional exponent.
bool parseNumeric(const QString &text, double &value)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    // With a German locale the separator is ",": "1,5" becomes "1.5", and "1,5.2", which mixes
    // both separators, is refused. With a "." locale only "." is accepted.
    const QString point = QLocale().decimalPoint();
    if (point != u"." && s.contains(point)) {
        if (s.contains(u'.'))
            return false;
        s.replace(point, QStringLiteral("."));
    }
    // Accepts "5.", ".5" and "+1e3". Refuses "1e", grouped digits such as "1.000,5", and blanks
    // inside the number.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!re.match(s).hasMatch())
        return false;
    bool ok = false;
    value = s.toDouble(&ok);
    // "1e400" matches the pattern but overflows to infinity, so it is refused here.
    return ok && std::isfinite(value);
}

// Years of one or two digits pivot at 30: 29 gives 2029 and 30 gives 1930. Three or four digits
// are taken as written, so "099" stays year 99.
int fullYear(int year, qsizetype digits)
{
    if (digits > 2)
        return year;
    return year < 30 ? 2000 + year : 1900 + year;
}

// Whole numbers count days from here, so 1 is the next day and 2 the day after. A time written
// alone is placed on this day.
const QDate kDayZero(1899, 12, 30); // day 0 of numbers read as dates

// A date and/or time as scripts write them: d.m.yyyy, yyyy-mm-dd, m/d/yyyy, each optionally
// followed by h:mm[:ss]; or a time alone (on day zero).
bool parseDateTime(const QString &text, QDateTime &result)
{
    // Groups 1-3 are d.m.y, 4-6 are y-m-d, 7-9 are m/d/y and 10-12 are the time. The time follows
    // the date after blanks or a "T", or starts the text when there is no date.
    static const QRegularExpression re(QStringLiteral(
        "^(?:(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2,4})|(\\d{4})-(\\d{1,2})-(\\d{1,2})|(\\d{1,2})/(\\d{1,2})/(\\d{2,4}))?"
        "(?:(?:^|[ T]+)(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QString s = text.trimmed();
    // Both parts of the pattern are optional, so an empty text would match. It is refused here
    // instead.
    if (s.isEmpty())
        return false;
    const QRegularExpressionMatch m = re.match(s);
    if (!m.hasMatch())
        return false;
    // Without a date part the value is a time of day on day zero.
    QDate date = kDayZero;
    if (m.hasCaptured(1))
        date = QDate(fullYear(m.captured(3).toInt(), m.capturedLength(3)), m.captured(2).toInt(), m.captured(1).toInt());
    else if (m.hasCaptured(4))
        date = QDate(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    else if (m.hasCaptured(7))
        date = QDate(fullYear(m.captured(9).toInt(), m.capturedLength(9)), m.captured(7).toInt(), m.captured(8).toInt());
    QTime time(0, 0);
    if (m.hasCaptured(10))
        time = QTime(m.captured(10).toInt(), m.captured(11).toInt(), m.hasCaptured(12) ? m.captured(12).toInt() : 0);
    // QDate and QTime refuse impossible values, so day 31 in month 2 or hour 25 makes the text
    // "not a date" rather than a wrong date.
    if (!date.isValid() || !time.isValid())
        return false;
    result = QDateTime(date, time);
    return true;
}

// A number read as a date: whole days since day zero, the fraction is the time of day.
bool numberToDateTime(double value, QDateTime &result)
{
    // Negative numbers are allowed down to the same bound, giving days before day zero.
    if (!std::isfinite(value) || std::fabs(value) > 2958465.0) // beyond the year 9999
        return false;
    // floor rather than truncation keeps the fraction positive. -1.25 gives days -2 and a fraction
    // of 0.75, which is 18:00 two days before day zero.
    const double days = std::floor(value);
    // The fraction is rounded to whole milliseconds. 0.5 gives 43200000 ms, which is 12:00.
    const qint64 ms = qint64(std::llround((value - days) * 86400000.0));
    result = QDateTime(kDayZero.addDays(qint64(days)), QTime(0, 0)).addMSecs(ms);
    return result.isValid();
}

QString shortDateFormat()
{
    // Four-digit years, as the desktop's short date shows them.
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    // A short format like "dd.MM.yy" becomes "dd.MM.yyyy". A format that already has "yyyy" is
    // kept.
    if (!f.contains(QStringLiteral("yyyy")))
        f.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return f;
}

// The first non-letter of the short date format, e.g. "." for "dd.MM.yyyy". It replaces every "/"
// in date patterns. "." is used when the format has only letters.
QString dateSeparator()
{
    for (QChar c : shortDateFormat()) {
        if (!c.isLetter())
            return QString(c);
    }
    return QStringLiteral(".");
}

// Removes one trailing dot of abbreviated day and month names, so an abbreviation written as "Mo."
// gives "Mo".
QString withoutDot(QString name)
{
    if (name.endsWith(u'.'))
        name.chop(1);
    return name;
}

// Letters of a run of the same code letter (case-blind) starting at i.
qsizetype runLength(const QString &f, qsizetype i)
{
    const QChar c = f[i].toLower();
    qsizetype n = 1;
    // "dDd" is one run of 3, because case is ignored. Each date code consumes its whole run at
    // once.
    while (i + n < f.size() && f[i + n].toLower() == c)
        ++n;
    return n;
}

// The next code letter after position i, skipping quoted and escaped literals and other signs.
QChar nextCodeLetter(const QString &f, qsizetype i)
{
    // Decides whether an "m" run means minutes: in "mm:ss" the ":" is skipped and "s" is found. An
    // unclosed quote skips to the end and yields no letter.
    while (i < f.size()) {
        const QChar c = f[i];
        if (c == u'"') {
            const qsizetype close = f.indexOf(u'"', i + 1);
            i = close < 0 ? f.size() : close + 1;
        } else if (c == u'\\') {
            i += 2;
        } else if (c.isLetter()) {
            return c.toLower();
        } else {
            ++i;
        }
    }
    return {};
}

// Pads with zeros to at least width digits and never cuts: padded(2024, 2) is "2024" and padded(5,
// 1) is "5".
QString padded(int value, qsizetype width)
{
    return QStringLiteral("%1").arg(value, int(width), 10, QChar(u'0'));
}

bool startsWithCI(const QString &f, qsizetype i, QStringView what)
{
    return QStringView(f).sliced(i).startsWith(what, Qt::CaseInsensitive);
}

// Date and time patterns (d, m, y, h, n, s, w, q, c, ttttt, AM/PM); false when the format holds
// no date or time code at all.
bool formatDateTime(const QDateTime &dt, const QString &f, QString &out)
{
    const QLocale loc;
    const QDate date = dt.date();
    const QTime time = dt.time();
    // The 12-hour choice is made for the whole format before scanning, so an "h" that stands
    // before "AM/PM" already counts 1-12.
    const bool twelve = f.contains(QStringLiteral("AM/PM"), Qt::CaseInsensitive)
                        || f.contains(QStringLiteral("A/P"), Qt::CaseInsensitive)
                        || f.contains(QStringLiteral("AMPM"), Qt::CaseInsensitive);
    const auto longTime = [&] { return time.toString(QStringLiteral("HH:mm:ss")); };
    QString r;
    bool any = false;
    // True while the last code was an hour. Literals between codes don't reset it, so the "mm" in
    // "hh:mm" means minutes, while in "dd.mm" it means the month.
    bool afterHour = false;
    qsizetype i = 0;
    while (i < f.size()) {
        const QChar c = f[i];
        // Quoted text is copied without its quotes. An unclosed quote takes the rest of the format
        // as literal.
        if (c == u'"') {
            const qsizetype close = f.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? f.size() : close;
            r += QStringView(f).sliced(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // A backslash copies the next character as is. A backslash at the very end is dropped.
        if (c == u'\\') {
            if (i + 1 < f.size())
                r += f[i + 1];
            i += 2;
            continue;
        }
        // The first letter's case decides the output's case: "am/pm" gives "am" or "pm". "AMPM"
        // below uses the locale's own texts instead.
        if (startsWithCI(f, i, u"AM/PM")) {
            const QString t = time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            r += f[i].isLower() ? t.toLower() : t;
            i += 5;
            any = true;
            continue;
        }
        if (startsWithCI(f, i, u"A/P")) {
            const QString t = time.hour() < 12 ? QStringLiteral("A") : QStringLiteral("P");
            r += f[i].isLower() ? t.toLower() : t;
            i += 3;
            any = true;
            continue;
        }
        if (startsWithCI(f, i, u"AMPM")) {
            r += time.hour() < 12 ? loc.amText() : loc.pmText();
            i += 4;
            any = true;
            continue;
        }
        // Every code below consumes its whole run of n letters. A non-code letter is copied one
        // character at a time further down.
        const qsizetype n = runLength(f, i);
        bool code = true;
        switch (c.toLower().unicode()) {
        // d and dd give the day number, ddd the short weekday name, dddd the long one, ddddd the
        // short date, and six or more the long date.
        case u'd':
            if (n <= 2)
                r += padded(date.day(), n);
            else if (n == 3)
                r += withoutDot(loc.dayName(date.dayOfWeek(), QLocale::ShortFormat));
            else if (n == 4)
                r += loc.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (n == 5)
                r += loc.toString(date, shortDateFormat());
            else
                r += loc.toString(date, QLocale::LongFormat);
            break;
        case u'w':
            // A single "w" counts the weekday from Sunday as 1: Qt's Sunday 7 gives 7 % 7 + 1 = 1,
            // and Monday gives 2. Longer runs give the ISO week number.
            r += QString::number(n == 1 ? date.dayOfWeek() % 7 + 1 : date.weekNumber());
            break;
        case u'm':
            // Minutes after an hour code or before a seconds code, padded to at most two digits.
            // Otherwise the month: m and mm as a number, mmm as the short name, and four or more
            // as the long name.
            if (afterHour || nextCodeLetter(f, i + n) == u's')
                r += padded(time.minute(), qMin<qsizetype>(n, 2));
            else if (n <= 2)
                r += padded(date.month(), n);
            else if (n == 3)
                r += withoutDot(loc.monthName(date.month(), QLocale::ShortFormat));
            else
                r += loc.monthName(date.month(), QLocale::LongFormat);
            break;
        case u'q':
            // Quarter of the year: months 1-3 give 1, and month 11 gives 10 / 3 + 1 = 4.
            r += QString::number((date.month() - 1) / 3 + 1);
            break;
        case u'y':
            // y alone is the day of the year, yy and yyy the last two year digits, and four or
            // more the full year.
            if (n == 1)
                r += QString::number(date.dayOfYear());
            else if (n <= 3)
                r += padded(date.year() % 100, 2);
            else
                r += padded(date.year(), 4);
            break;
        case u'h': {
            int h = time.hour();
            // In 12-hour mode 0 becomes 12, 13 becomes 1, and 12 stays 12.
            if (twelve && (h = h % 12) == 0)
                h = 12;
            r += padded(h, qMin<qsizetype>(n, 2));
            break;
        }
        case u'n':
            r += padded(time.minute(), qMin<qsizetype>(n, 2));
            break;
        case u's':
            r += padded(time.second(), qMin<qsizetype>(n, 2));
            break;
        case u'c':
            // The general date leaves the time out at exactly midnight, so a plain date shows no
            // "00:00:00".
            r += loc.toString(date, shortDateFormat());
            if (time != QTime(0, 0))
                r += u' ' + longTime();
            break;
        case u't':
            // Only a run of exactly five gives the long time. Another run of t is copied one
            // letter at a time and the rest is scanned again, so "tttttt" gives "t" followed by
            // the time.
            if (n == 5)
                r += longTime();
            else
                code = false;
            break;
        default:
            code = false;
        }
        // Only a code sets afterHour. A literal leaves it as it was.
        if (code) {
            any = true;
            afterHour = c.toLower() == u'h';
            i += n;
            continue;
        }
        // "/" becomes the locale's date separator. Every other non-code character, letters
        // included, is copied as is.
        if (c == u'/')
            r += dateSeparator();
        else
            r += c;
        ++i;
    }
    // A format with no date or time code is not a date format. Returning false lets formatValue
    // try a text pattern next.
    if (!any)
        return false;
    out = r;
    return true;
}

// Digits of a non-negative value with `decimals` places, rounded half away from zero from its
// 15 significant digits (so 2.675 gives 2.68 as the user expects).
void decimalDigits(double a, int decimals, QString &intDigits, QString &fracDigits)
{
    intDigits.clear();
    fracDigits.clear();
    if (a > 0) {
        // Fifteen significant digits in exponent form. 2.675 is stored a little below 2.675, yet
        // this yields "2.67500000000000e+00", so the rounding below sees the 5 that was written.
        const QString e = QString::number(a, 'e', 14);
        const qsizetype ePos = e.indexOf(u'e');
        QString digits = e.left(ePos);
        digits.remove(u'.');
        const int exponent = e.mid(ePos + 1).toInt();
        qsizetype pointPos = exponent + 1; // digits before the decimal point
        // Small values get leading zeros: 0.00123 has exponent -3, so pointPos is -2, two zeros go
        // in front, and all digits are fractional.
        if (pointPos <= 0) {
            digits.prepend(QString(-pointPos, u'0'));
            pointPos = 0;
        } else if (pointPos > digits.size()) {
            digits.append(QString(pointPos - digits.size(), u'0'));
        }
        intDigits = digits.left(pointPos);
        fracDigits = digits.mid(pointPos);
    }
    if (fracDigits.size() > decimals) {
        // Only the first dropped digit decides, which rounds half away from zero. For 2.675 with 2
        // places, "675..." keeps "67" and rounds up.
        const bool up = fracDigits[decimals] >= u'5';
        fracDigits.truncate(decimals);
        if (up) {
            QString all = intDigits + fracDigits;
            qsizetype k = all.size() - 1;
            // The carry runs through the nines. 9.996 with 2 places gives "999", which becomes
            // "000" and then "1000", so the result is "10" and "00".
            while (k >= 0 && all[k] == u'9')
                all[k--] = u'0';
            if (k >= 0)
                all[k] = QChar(all[k].unicode() + 1);
            else
                all.prepend(u'1');
            // After a carry the joined digits are split again, keeping exactly decimals fraction
            // digits. The integer part may have grown by one digit.
            intDigits = all.left(all.size() - decimals);
            fracDigits = all.right(decimals);
        }
    } else {
        // Fewer fraction digits than asked are padded with zeros. For 0 both parts start empty, so
        // the fraction becomes all zeros.
        fracDigits.append(QString(decimals - fracDigits.size(), u'0'));
    }
    // Leading zeros are stripped, so 0.5 leaves the integer part empty. The "0" placeholders of
    // the pattern put zeros back later.
    qsizetype lead = 0;
    while (lead < intDigits.size() && intDigits[lead] == u'0')
        ++lead;
    intDigits.remove(0, lead);
}

// One sign of a number pattern. Literal and Exponent keep their text; Exponent keeps the "E+" or
// "e-" with its sign.
struct NumToken {
    enum Kind { Zero, Hash, Point, Comma, Percent, Exponent, Literal } kind;
    QString text;
    bool isDigit() const { return kind == Zero || kind == Hash; }
};

// Quoted text becomes one Literal, and a backslash makes the next character one Literal.
QList<NumToken> numberTokens(const QString &f)
{
    QList<NumToken> tokens;
    bool seenPoint = false;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == u'"') {
            const qsizetype close = f.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? f.size() : close;
            tokens.append(NumToken{NumToken::Literal, f.mid(i + 1, end - i - 1)});
            i = end;
        } else if (c == u'\\') {
            if (i + 1 < f.size())
                tokens.append(NumToken{NumToken::Literal, QString(f[++i])});
        } else if (c == u'0') {
            tokens.append(NumToken{NumToken::Zero, {}});
        } else if (c == u'#') {
            tokens.append(NumToken{NumToken::Hash, {}});
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
            tokens.append(NumToken{NumToken::Point, {}});
        } else if (c == u',') {
            tokens.append(NumToken{NumToken::Comma, {}});
        } else if (c == u'%') {
            tokens.append(NumToken{NumToken::Percent, {}});
        } else if ((c == u'E' || c == u'e') && i + 1 < f.size() && (f[i + 1] == u'+' || f[i + 1] == u'-')) {
            tokens.append(NumToken{NumToken::Exponent, f.mid(i, 2)});
            ++i;
        } else {
            tokens.append(NumToken{NumToken::Literal, QString(c)});
        }
    }
    return tokens;
}

// One section of a number format applied to a non-negative value. A section without digit
// placeholders is plain text, but only where other sections make it a number format.
bool formatNumberSection(double value, const QString &section, bool textAllowed, QString &out)
{
    const QList<NumToken> tokens = numberTokens(section);
    // point counts only before the exponent, and only the first exponent mark counts. digitCount
    // covers all three parts.
    qsizetype point = -1, exponent = -1, digitCount = 0;
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        if (tokens[k].kind == NumToken::Point && point < 0 && exponent < 0)
            point = k;
        else if (tokens[k].kind == NumToken::Exponent && exponent < 0)
            exponent = k;
        if (tokens[k].isDigit())
            ++digitCount;
    }
    // A section without "0" or "#" prints its literals and percent signs as plain text. This works
    // only when the format has several sections: "0;\"minus\"" gives "minus" for negatives. A lone
    // "abc" is not a number format at all.
    if (digitCount == 0) {
        if (!textAllowed)
            return false;
        QString text;
        for (const NumToken &t : tokens)
            text += t.kind == NumToken::Literal ? t.text : t.kind == NumToken::Percent ? QStringLiteral("%") : QString();
        out = text;
        return true;
    }
    const qsizetype intEnd = point >= 0 ? point : (exponent >= 0 ? exponent : tokens.size());
    const qsizetype fracEnd = exponent >= 0 ? exponent : tokens.size();

    int intPlaces = 0, intZeros = 0, fracMin = 0, fracMax = 0, percents = 0, scaling = 0, expZeros = 0;
    qsizetype lastIntDigit = -1, firstIntDigit = -1;
    for (qsizetype k = 0; k < intEnd; ++k) {
        if (tokens[k].isDigit()) {
            ++intPlaces;
            intZeros += tokens[k].kind == NumToken::Zero;
            if (firstIntDigit < 0)
                firstIntDigit = k;
            lastIntDigit = k;
        }
    }
    bool grouping = false;
    // Commas right of the last integer digit scale the value down by 1000 each: "0,," gives 1 for
    // 1234567. Commas between digits switch on grouping. A comma before the first digit does
    // nothing.
    for (qsizetype k = 0; k < intEnd; ++k) {
        if (tokens[k].kind != NumToken::Comma)
            continue;
        if (k > lastIntDigit && lastIntDigit >= 0)
            ++scaling; // commas right of the digits divide by 1000 each
        else if (k > firstIntDigit && firstIntDigit >= 0)
            grouping = true;
    }
    for (qsizetype k = intEnd + 1; k < fracEnd; ++k) {
        if (tokens[k].isDigit()) {
            ++fracMax;
            fracMin += tokens[k].kind == NumToken::Zero;
        }
    }
    for (const NumToken &t : tokens)
        percents += t.kind == NumToken::Percent;
    if (exponent >= 0) {
        for (qsizetype k = exponent + 1; k < tokens.size(); ++k)
            expZeros += tokens[k].kind == NumToken::Zero;
    }
    // Formats asking for more than 400 decimals, 20 percent signs or 100 scaling commas are
    // refused.
    if (fracMax > 400 || percents > 20 || scaling > 100)
        return false;

    // Each percent sign multiplies by 100: 0.123 with "0.0%" gives 12.3.
    double a = value * std::pow(100.0, percents) / std::pow(1000.0, scaling);
    int exp10 = 0;
    QString intDigits, fracDigits;
    if (exponent >= 0) {
        // The mantissa keeps as many integer digits as the pattern has integer placeholders. 12345
        // with "0.00E+00" gives exponent 4 and 1.2345, while "00.0E+0" gives exponent 3 and
        // 12.345.
        const int lead = qMax(1, intPlaces);
        if (a > 0) {
            exp10 = int(std::floor(std::log10(a))) - (lead - 1);
            a /= std::pow(10.0, exp10);
        }
        decimalDigits(a, fracMax, intDigits, fracDigits);
        // 9.996 with "0.00E+00" rounds to "10.00". The exponent then grows to 1 and 0.9996 is
        // rounded again to "1.00", giving "1.00E+01".
        if (intDigits.size() > lead) { // rounding carried into a new digit
            ++exp10;
            decimalDigits(a / 10.0, fracMax, intDigits, fracDigits);
        }
    } else {
        decimalDigits(a, fracMax, intDigits, fracDigits);
    }
    // A value that overflowed to infinity, e.g. through percent signs, makes the format not apply.
    if (!std::isfinite(a))
        return false;
    // Trailing zeros are cut down to the count of "0" fraction placeholders. "0.##" gives "2.5"
    // for 2.5, and "2" for 2 with no decimal point.
    while (fracDigits.size() > fracMin && fracDigits.endsWith(u'0'))
        fracDigits.chop(1);
    // Zeros are prepended up to the count of "0" integer placeholders: "000" gives "007" for 7,
    // and "0.##" gives "0.5" for 0.5.
    if (intDigits.size() < intZeros)
        intDigits.prepend(QString(intZeros - intDigits.size(), u'0'));

    // The output uses the locale's separators, not the "," and "." written in the pattern.
    const QLocale loc;
    const QString group = loc.groupSeparator();

    // Integer part, right to left: digits fill the placeholders, the leftmost takes the rest.
    QStringList pieces; // reversed
    qsizetype remaining = intDigits.size();
    int emitted = 0;
    // A group separator goes in before every fourth, seventh, ... digit counted from the right, so
    // 1234567 with "#,##0" gives "1,234,567" in an English locale.
    const auto emitDigit = [&] {
        if (grouping && emitted > 0 && emitted % 3 == 0)
            pieces << group;
        pieces << QString(intDigits[--remaining]);
        ++emitted;
    };
    // With no integer placeholders, e.g. "\"$\".00", every integer digit is emitted first. Since
    // pieces are reversed, the digits land right of the literals: 12.5 gives "$12.50".
    if (intPlaces == 0) {
        while (remaining > 0)
            emitDigit();
    }
    int placesLeft = intPlaces;
    // Walking right to left, each placeholder takes one digit. The leftmost takes all digits left
    // over, so "#0" gives "12345" for 12345. A placeholder with no digit left adds nothing, and
    // commas are skipped here because emitDigit places the separators.
    for (qsizetype k = intEnd - 1; k >= 0; --k) {
        const NumToken &t = tokens[k];
        if (t.isDigit()) {
            if (--placesLeft == 0) {
                while (remaining > 0)
                    emitDigit();
            } else if (remaining > 0) {
                emitDigit();
            }
        } else if (t.kind == NumToken::Percent) {
            pieces << QStringLiteral("%");
        } else if (t.kind == NumToken::Literal) {
            pieces << t.text;
        }
    }
    QString r;
    for (qsizetype k = pieces.size() - 1; k >= 0; --k)
        r += pieces[k];

    // The decimal point appears only when fraction digits remain. "0.##" of 3 gives "3".
    if (!fracDigits.isEmpty())
        r += loc.decimalPoint();
    qsizetype next = 0;
    // Fraction digits fill placeholders left to right. Placeholders beyond the remaining digits,
    // i.e. "#" after trimming, add nothing.
    for (qsizetype k = intEnd + 1; k < fracEnd; ++k) {
        const NumToken &t = tokens[k];
        if (t.isDigit()) {
            if (next < fracDigits.size())
                r += fracDigits[next++];
        } else if (t.kind == NumToken::Percent) {
            r += u'%';
        } else if (t.kind == NumToken::Literal) {
            r += t.text;
        }
    }
    if (exponent >= 0) {
        const QString &mark = tokens[exponent].text;
        // The exponent mark keeps its case. "-" is written for any negative exponent, while "+" is
        // written only for "E+": 0.00123 with "0.00E+00" gives "1.23E-03".
        r += mark[0];
        if (exp10 < 0)
            r += u'-';
        else if (mark[1] == u'+')
            r += u'+';
        QString digits = QString::number(std::abs(exp10));
        // Exponent digits are padded to the count of "0" placeholders after the mark and put out
        // whole at the first placeholder. Later placeholders add nothing.
        if (digits.size() < expZeros)
            digits.prepend(QString(expZeros - digits.size(), u'0'));
        bool digitsDone = false;
        for (qsizetype k = exponent + 1; k < tokens.size(); ++k) {
            const NumToken &t = tokens[k];
            if (t.isDigit()) {
                if (!digitsDone)
                    r += digits;
                digitsDone = true;
            } else if (t.kind == NumToken::Literal) {
                r += t.text;
            } else if (t.kind == NumToken::Percent) {
                r += u'%';
            }
        }
    }
    out = r;
    return true;
}

// Sections split at ";" outside quotes: positive; negative; zero.
QStringList formatSections(const QString &f)
{
    // Splitting only at ";" outside quotes lets a quoted literal contain ";".
    QStringList sections;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        // The quote state toggles before the escape test. An escaped quote is consumed with its
        // backslash below and never toggles.
        if (c == u'"')
            quoted = !quoted;
        // The backslash stays with its character, so numberTokens still sees the escape, and an
        // escaped ";" never splits.
        if (c == u'\\' && i + 1 < f.size()) {
            current += c;
            current += f[++i];
            continue;
        }
        if (c == u';' && !quoted) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

// At least one section always exists, since formatSections appends the last one unconditionally.
bool formatNumber(double v, const QString &f, QString &out)
{
    const QStringList sections = formatSections(f);
    QString section = sections[0];
    bool sign = v < 0;
    // A negative value takes a non-empty second section, which supplies its own sign, and zero
    // takes a non-empty third: "0;(0);\"none\"" gives "(5)" for -5 and "none" for 0. An empty
    // second section falls back to the first with a minus sign.
    if (v < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        section = sections[1];
        sign = false;
    } else if (v == 0 && sections.size() >= 3 && !sections[2].isEmpty()) {
        section = sections[2];
    }
    QString r;
    if (!formatNumberSection(std::fabs(v), section, sections.size() > 1, r))
        return false;
    // A minus sign is added only when some digit isn't zero, so -0.001 with "0.00" gives "0.00",
    // not "-0.00".
    bool allZero = true;
    for (QChar c : r) {
        if (c.isDigit() && c != u'0')
            allZero = false;
    }
    out = sign && !allZero ? u'-' + r : r;
    return true;
}

// Millimetres and the like: rounded to two decimals, the user's decimal separator.
QString twoDecimals(double value)
{
    // 12.345 gives "12.35" and 3 gives "3", each with the locale's separator. NaN and infinity
    // give empty text.
    QString out;
    return std::isfinite(value) && formatNumber(value, QStringLiteral("0.##"), out) ? out : QString();
}

// Named formats of the platform's format function.
bool formatNamed(double number, bool numeric, const QDateTime *dt, const QString &f, QString &out)
{
    // Names are matched without regard to case.
    const QString name = f.toLower();
    const bool german = isGerman();
    // The first word for any non-zero number and the second for zero: "Yes/No" gives "No" for 0
    // ("Nein" in German). Non-numeric values don't match these names.
    const auto choice = [&](const char *de, const char *en, const char *deOff, const char *enOff) {
        if (!numeric)
            return false;
        out = QString::fromUtf8(number != 0 ? (german ? de : en) : (german ? deOff : enOff));
        return true;
    };
    if (name == u"general number") {
        if (!numeric)
            return false;
        out = NumberToText(number);
        return true;
    }
    // Locale currency with its own symbol and exactly two decimals. Only numbers qualify.
    if (name == u"currency")
        return numeric && (out = QLocale().toCurrencyString(number, QString(), 2), true);
    if (name == u"fixed")
        return numeric && formatNumber(number, QStringLiteral("0.00"), out);
    if (name == u"standard")
        return numeric && formatNumber(number, QStringLiteral("#,##0.00"), out);
    if (name == u"percent")
        return numeric && formatNumber(number, QStringLiteral("0.00%"), out);
    if (name == u"scientific")
        return numeric && formatNumber(number, QStringLiteral("0.00E+00"), out);
    if (name == u"yes/no")
        return choice("Ja", "Yes", "Nein", "No");
    if (name == u"true/false")
        return choice("Wahr", "True", "Falsch", "False");
    if (name == u"on/off")
        return choice("Ein", "On", "Aus", "Off");
    static const QStringList dateNames = {QStringLiteral("general date"), QStringLiteral("long date"), QStringLiteral("medium date"), QStringLiteral("short date"),
                                          QStringLiteral("long time"), QStringLiteral("medium time"), QStringLiteral("short time")};
    const qsizetype which = dateNames.indexOf(name);
    // A name that isn't in this list returns false, so patterns are tried next. A date name on a
    // value that is no date or time also returns false.
    if (which < 0)
        return false;
    if (!dt)
        return false;
    const QLocale loc;
    // In order these are general date (short date, plus time unless midnight), long date, medium
    // date, short date, long time, medium time (12-hour), and short time (24-hour).
    switch (which) {
    case 0: return formatDateTime(*dt, QStringLiteral("c"), out);
    case 1: out = loc.toString(dt->date(), QLocale::LongFormat); return true;
    case 2: return formatDateTime(*dt, QStringLiteral("dd-mmm-yy"), out);
    case 3: out = loc.toString(dt->date(), shortDateFormat()); return true;
    case 4: out = dt->time().toString(QStringLiteral("HH:mm:ss")); return true;
    case 5: return formatDateTime(*dt, QStringLiteral("hh:mm AM/PM"), out);
    default: out = dt->time().toString(QStringLiteral("HH:mm")); return true;
    }
}

// Text patterns: "<" lower case, ">" upper case, "@" a character or a blank, "&" a character.
bool formatText(const QString &value, const QString &f, QString &out)
{
    // For example "<" gives lower case, ">" upper case, "!" fills from the left, and "@"/"&" are
    // character places.
    QString pattern = f;
    int caseChange = 0;
    // Several leading "<" and ">" may stand together; the last one wins, so "<>" gives upper case.
    while (!pattern.isEmpty() && (pattern[0] == u'<' || pattern[0] == u'>')) {
        caseChange = pattern[0] == u'<' ? -1 : 1;
        pattern.remove(0, 1);
    }
    bool leftToRight = false;
    if (pattern.startsWith(u'!')) {
        leftToRight = true;
        pattern.remove(0, 1);
    }
    // A pattern with neither a case change nor a character place is not a text pattern, and the
    // value is kept.
    if (caseChange == 0 && !pattern.contains(u'@') && !pattern.contains(u'&'))
        return false;
    QString v = caseChange > 0 ? UpperText(value) : caseChange < 0 ? LowerText(value) : value;
    // With only a case change, the rest of the pattern is appended as text: ">kg" turns "5kg" into
    // "5KGkg".
    if (!pattern.contains(u'@') && !pattern.contains(u'&')) {
        out = v + pattern;
        return true;
    }
    qsizetype places = pattern.count(u'@') + pattern.count(u'&');
    QString r;
    // Left to right: "!@@@" with "ab" gives "ab ", since a spare "@" gives a blank and a spare "&"
    // nothing. Characters beyond the places are appended, so "!@@" with "abcd" gives "abcd".
    if (leftToRight) {
        qsizetype next = 0;
        for (QChar c : pattern) {
            if (c == u'@' || c == u'&')
                r += next < v.size() ? QString(v[next++]) : (c == u'@' ? QStringLiteral(" ") : QString());
            else
                r += c;
        }
        r += v.mid(next);
    } else {
        // Right to left is the default: "@@@" with "ab" gives " ab".
        qsizetype next = v.size() - 1;
        QStringList pieces;
        for (qsizetype k = pattern.size() - 1; k >= 0; --k) {
            const QChar c = pattern[k];
            if (c == u'@' || c == u'&') {
                --places;
                // The leftmost place takes everything not yet placed: "@@" with "abcd" puts "d"
                // last and "abc" before it.
                if (places == 0 && next >= 0) {
                    pieces << v.left(next + 1);
                    next = -1;
                } else if (next >= 0) {
                    pieces << QString(v[next--]);
                } else if (c == u'@') {
                    pieces << QStringLiteral(" ");
                }
            } else {
                pieces << QString(c);
            }
        }
        for (qsizetype k = pieces.size() - 1; k >= 0; --k)
            r += pieces[k];
    }
    out = r;
    return true;
}

// The format function: numbers by number patterns, dates and times by date patterns, texts by
// text patterns. False when the format does not apply; the caller then keeps the value.
bool formatValue(const QString &value, const QString &f, QString &out)
{
    // An empty format never applies, so the value stays as it is.
    if (f.isEmpty())
        return false;
    double number = 0;
    const bool numeric = parseNumeric(value, number);
    QDateTime dt;
    // A numeric value is read as a date only by its number, never by parseDateTime. So "45000"
    // with "dd.mm.yyyy" shows a date that many days after day zero.
    const bool dated = numeric ? numberToDateTime(number, dt) : parseDateTime(value, dt);
    // The order matters: named formats first, then number patterns, date patterns and text
    // patterns. A date pattern like "dd.mm.yyyy" has no "0" or "#", so it fails as a number format
    // and reaches the date step.
    if (formatNamed(number, numeric, dated ? &dt : nullptr, f, out))
        return true;
    if (numeric && formatNumber(number, f, out))
        return true;
    if (dated && formatDateTime(dt, f, out))
        return true;
    return formatText(value, f, out);
}

// ---------------------------------------------------------------------------------------------
// The placeholder table

struct Ph {
    Interpreter &ip;
    QString name;     // upper case, up to the first blank
    QString arg;      // after the first blank, trimmed, in its own letter case
    QString argUpper; // the same upper-cased
    bool noDialogs = false;
    int param = 0;                  // the table entry's number (digits of HEX1..HEX8, ...)
    const QString *format = nullptr; // text after "§", when there is one
    bool formatted = false;          // the handler applied the format itself
};

using Handler = QString (*)(Ph &);

struct Entry {
    Handler fn = nullptr;
    int param = 0;
};

// Made on first use and kept by the interpreter, so a "Dateien" listing carries over from one
// expansion to the next.
PlaceholderState &stateOf(Interpreter &ip)
{
    if (!ip.placeholderState)
        ip.placeholderState = std::make_shared<PlaceholderState>();
    return *ip.placeholderState;
}

QString zero(Ph &)
{
    return QStringLiteral("0");
}

// p.name is the whole upper-cased text when there is no blank, otherwise the part before it.
QString ownName(Ph &p)
{
    return p.name;
}

// -- files and disks

QString resolvedArg(Ph &p)
{
    // The argument in its own letter case, resolved by the interpreter.
    return p.ip.resolveFile(p.arg);
}

QString fileName(Ph &p)
{
    return resolvedArg(p);
}

QString fileLongName(Ph &p)
{
    // Linux has no 8.3 names: both forms are the path with the on-disk spelling.
    const QString native = NativePath(resolvedArg(p), p.ip.drives());
    // The mapped path is returned only when something exists there; otherwise the result is empty.
    return !native.isEmpty() && QFileInfo::exists(native) ? native : QString();
}

QFileInfo fileInfoOf(Ph &p)
{
    const QString native = NativePath(resolvedArg(p), p.ip.drives());
    // An empty QFileInfo reports exists() as false, so callers return their "no file" value.
    return native.isEmpty() ? QFileInfo() : QFileInfo(native);
}

QString fileLength(Ph &p)
{
    const QFileInfo info = fileInfoOf(p);
    // Folders and missing files give empty text rather than a size.
    return info.exists() && !info.isDir() ? QString::number(info.size()) : QString();
}

QString fileDate(Ph &p)
{
    const QFileInfo info = fileInfoOf(p);
    if (!info.exists())
        return {};
    // The last change of the file; a missing file gives empty text.
    return QLocale().toString(info.lastModified().date(), shortDateFormat());
}

QString fileTime(Ph &p)
{
    const QFileInfo info = fileInfoOf(p);
    if (!info.exists())
        return {};
    return QLocale().toString(info.lastModified().time(), QLocale::ShortFormat);
}

QString fileExists(Ph &p)
{
    // An empty argument gives "0" without touching the disk.
    return flagText(!p.arg.isEmpty() && PathExists(resolvedArg(p), p.ip.drives()));
}

// CR LF, LF and CR each end a line; a last line without an end counts too.
QString fileLineCount(Ph &p)
{
    const QFileInfo info = fileInfoOf(p);
    if (!info.isFile()) // devices and pipes would never end
        return QStringLiteral("0");
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("0");
    qint64 lines = 0;
    char last = 0;
    // Reading in 64 KiB blocks keeps memory flat for any file size.
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        // End of file (0) and a read error (-1) both stop reading; the lines counted so far are
        // returned.
        if (n <= 0)
            break;
        for (qint64 k = 0; k < n; ++k) {
            const char c = buffer[k];
            // "a\r\nb" counts 1 at "\r", skips the "\n" that follows it, and counts 1 for the
            // unterminated "b", giving 2. "a\n\n" gives 2 and an empty file 0.
            if (c == '\n') {
                if (last != '\r')
                    ++lines;
            } else if (c == '\r') {
                ++lines;
            }
            last = c;
        }
    }
    if (last != 0 && last != '\n' && last != '\r')
        ++lines;
    return QString::number(lines);
}

QString fileEnd(Ph &p)
{
    // Reports the interpreter's FileEnd flag as -1 or 0.
    return flagText(p.ip.FileEnd);
}

// Folder of a drive argument: a letter ("C", "C:", "C:\"), a path, or the current folder.
QString driveFolder(const QString &arg, const DriveMap &drives)
{
    if (arg.isEmpty())
        return QDir::currentPath();
    // A letter with a colon always means the drive root, so "C:\Temp" gives the disk of "C:/" and
    // the rest of the path is ignored.
    if (arg[0].isLetter() && (arg.size() == 1 || arg[1] == u':'))
        return NativePath(QString(arg[0]) + QStringLiteral(":/"), drives);
    return NativePath(arg, drives);
}

DiskInfo diskOf(Ph &p)
{
    return QueryDisk(driveFolder(p.arg, p.ip.drives()));
}

QString diskName(Ph &p)
{
    return diskOf(p).label;
}

QString diskType(Ph &p)
{
    return QString::number(diskOf(p).type);
}

QString diskSize(Ph &p)
{
    return QString::number(diskOf(p).total);
}

QString diskFree(Ph &p)
{
    return QString::number(diskOf(p).available);
}

QString programFor(Ph &p)
{
    if (p.arg.isEmpty())
        return {};
    return ProgramForFile(NativePath(resolvedArg(p), p.ip.drives()));
}

// Files only, as a listing without the folder attribute gives them.
QStringList matchingFiles(const QString &pattern, const DriveMap &drives)
{
    // An empty pattern lists nothing.
    QStringList names;
    if (pattern.isEmpty())
        return names;
    for (const QFileInfo &info : ListEntries(pattern, drives)) {
        if (!info.isDir())
            names << info.fileName();
    }
    return names;
}

QString fileCount(Ph &p)
{
    return QString::number(matchingFiles(p.arg, p.ip.drives()).size());
}

QString files(Ph &p)
{
    // The shared state is created here on first use.
    PlaceholderState &state = stateOf(p.ip);
    // A pattern starts a new listing and returns its first name. Without one the next name
    // follows: three matches give one name each for "[Dateien *.txt]", "[Dateien]", "[Dateien]",
    // and after that empty text until a new pattern is given.
    if (!p.arg.isEmpty()) {
        state.listing = matchingFiles(p.arg, p.ip.drives());
        state.next = 0;
    }
    // An exhausted listing keeps returning empty text; next is not moved past the end.
    if (state.next >= state.listing.size())
        return {};
    return state.listing[state.next++];
}

QString tempFolderText()
{
    // The TEMP environment variable wins over Qt's temp path.
    const QString temp = qEnvironmentVariable("TEMP");
    return temp.isEmpty() ? QDir::tempPath() : temp;
}

QString tempPath(Ph &)
{
    return AddBackslash(tempFolderText());
}

QString tempFile(Ph &p)
{
    QString folder = NativePath(tempFolderText(), p.ip.drives());
    if (folder.isEmpty())
        folder = QDir::tempPath();
    // Created exclusively with owner-only rights; QTemporaryFile uses O_EXCL and 0600.
    QTemporaryFile file(AddBackslash(folder) + QStringLiteral("TMPXXXXXX.tmp"));
    // Kept on disk after this object is destroyed, since the script will use it.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    // QTemporaryFile has replaced the X's with a unique part by now, so the returned name is that
    // of the file just created.
    const QString name = file.fileName();
    file.close();
    // The interpreter records the last name handed out.
    p.ip.TempFileHandedOut = name;
    return name;
}

QString scriptFolder(Ph &p)
{
    QString folder, name;
    SplitPath(p.ip.script.header.FileName, folder, name);
    // A script without a folder of its own uses the program folder: programDir when set, otherwise
    // the application's folder.
    if (folder.isEmpty())
        folder = p.ip.programDir.isEmpty() ? QCoreApplication::applicationDirPath() : p.ip.programDir;
    return AddBackslash(folder);
}

QString currentFolder(Ph &)
{
    return AddBackslash(QDir::currentPath());
}

QString windowsFolder(Ph &)
{
    return WindowsFolder();
}

QString systemFolder(Ph &)
{
    return SystemFolder();
}

QString withoutTrailingSlash(QString path)
{
    // A lone "/" is kept, so the root stays a valid path.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// The shell's special folder numbers mapped to their XDG counterparts.
QString specialFolder(Ph &p)
{
    qint64 n = -1;
    // The argument is computed as an expression. Empty or non-whole arguments and unknown numbers
    // give empty text.
    if (p.arg.isEmpty() || !toWhole(p.ip.Calculate(p.arg), n))
        return {};
    const auto location = [](QStandardPaths::StandardLocation l) {
        return withoutTrailingSlash(QStandardPaths::writableLocation(l));
    };
    const QString data = location(QStandardPaths::GenericDataLocation);
    const QString config = location(QStandardPaths::GenericConfigLocation);
    switch (n) {
    // Both 0 and 16 map to the desktop.
    case 0:
    case 16: return location(QStandardPaths::DesktopLocation);
    case 2: return data + QStringLiteral("/applications");
    case 5: return location(QStandardPaths::DocumentsLocation);
    case 7: return config + QStringLiteral("/autostart");
    case 13: return location(QStandardPaths::MusicLocation);
    case 14: return location(QStandardPaths::MoviesLocation);
    case 20: return data + QStringLiteral("/fonts");
    case 26: return config;
    case 28: return data;
    case 32: return location(QStandardPaths::GenericCacheLocation);
    case 36: return withoutTrailingSlash(WindowsFolder());
    case 37: return withoutTrailingSlash(SystemFolder());
    case 39: return location(QStandardPaths::PicturesLocation);
    case 40: return location(QStandardPaths::HomeLocation);
    default: return {};
    }
}

// -- screen, mouse and keyboard

QString screenWidth(Ph &p)
{
    // An empty screen size gives empty text rather than a division by a missing size.
    const QSize size = p.ip.desktop().screenSize();
    if (size.isEmpty())
        return {};
    // Pixels minus one, converted to millimetres: a width of 1920 at 96 dpi gives 1919 * 25.4 /
    // 96, shown as "507.74".
    return twoDecimals((size.width() - 1) * 25.4 / p.ip.desktop().dpiX());
}

QString screenHeight(Ph &p)
{
    const QSize size = p.ip.desktop().screenSize();
    if (size.isEmpty())
        return {};
    return twoDecimals((size.height() - 1) * 25.4 / p.ip.desktop().dpiY());
}

QString screenColours(Ph &p)
{
    const int depth = p.ip.desktop().colourDepth();
    if (depth <= 0)
        return {};
    if (depth == 1)
        return QStringLiteral("16");
    // A depth of 1 reports 16 colours. Up to 62 bits the count is an exact shift (24 gives
    // 16777216); deeper values go through a double so the shift cannot overflow qint64.
    return depth < 63 ? QString::number(qint64(1) << depth) : NumberToText(std::ldexp(1.0, depth));
}

QString mouseX(Ph &p)
{
    return twoDecimals(p.ip.desktop().pointerPosition().x() * 25.4 / p.ip.desktop().dpiX());
}

QString mouseY(Ph &p)
{
    return twoDecimals(p.ip.desktop().pointerPosition().y() * 25.4 / p.ip.desktop().dpiY());
}

QString mouseButtons(Ph &p)
{
    return QString::number(p.ip.desktop().mouseButtons());
}

QString keyDown(Ph &p)
{
    return QString::number(p.ip.desktop().keyDown());
}

QString shiftState(Ph &p)
{
    return QString::number(p.ip.desktop().shiftState());
}

QString pixelPerMm(Ph &p)
{
    // Pixels per millimetre from the horizontal dpi, converted with the twip constants.
    return NumberToText(p.ip.desktop().dpiX() * kTwipsPerMm / kTwipsPerInch);
}

QString screenColour(Ph &p)
{
    Desktop &desktop = p.ip.desktop();
    QPoint at = desktop.pointerPosition();
    // The argument "x,y" gives millimetres, each computed and rounded to pixels: "10,20" at 96 dpi
    // gives 37.8 and 75.6, rounded to pixel 38,76. Without an argument the pointer position is
    // used; an argument without a comma gives empty text.
    if (!p.arg.isEmpty()) {
        const qsizetype comma = p.arg.indexOf(u',');
        if (comma < 0)
            return {};
        qint64 x = 0, y = 0;
        if (!toWhole(p.ip.Calculate(p.arg.left(comma)) * desktop.dpiX() / 25.4, x)
            || !toWhole(p.ip.Calculate(p.arg.mid(comma + 1)) * desktop.dpiY() / 25.4, y))
            return {};
        at = QPoint(int(x), int(y));
    }
    return QString::number(desktop.pixelColour(at));
}

QString activeWindow(Ph &p)
{
    // The title is cut to 100 characters.
    return p.ip.desktop().foregroundTitle().left(100);
}

QString windowExists(Ph &p)
{
    // Gives "1" or "0".
    return p.ip.desktop().windowExists(p.arg) ? QStringLiteral("1") : QStringLiteral("0");
}

// -- display window and its events

QString viewKey(Ph &p)
{
    // Every value in this group is the last event the interpreter recorded in input.
    return p.ip.input.LastKeyText;
}

QString viewKeyCode(Ph &p)
{
    return QString::number(p.ip.input.LastKeyCode);
}

QString viewShift(Ph &p)
{
    return QString::number(p.ip.input.LastShift);
}

QString viewMouseX(Ph &p)
{
    return NumberToText(p.ip.input.LastMouseX);
}

QString viewMouseY(Ph &p)
{
    return NumberToText(p.ip.input.LastMouseY);
}

QString viewMouseButton(Ph &p)
{
    return QString::number(p.ip.input.LastMouseButton);
}

QString viewElement(Ph &p)
{
    // Window and element values come from the display library when one is attached.
    if (p.ip.display.readPlaceholder) {
        // mid(7) drops "ANZEIGE" but keeps the dot, so "ANZEIGE.X" reaches the library as ".X",
        // like a name written without the prefix.
        const QString name = p.name.startsWith(u"ANZEIGE.") ? p.name.mid(7) : p.name;
        return p.ip.display.readPlaceholder(name, p.argUpper, p.arg);
    }
    // Without a display library only a bare ".ELEMENT" with no argument has a value, the id of the
    // last element. Every other name gives empty text.
    return p.argUpper.isEmpty() && p.name.endsWith(u".ELEMENT") ? p.ip.input.LastElementId : QString();
}

// Printer properties come from the display library's print service.
QString printer(Ph &p)
{
    return p.ip.display.readPlaceholder ? p.ip.display.readPlaceholder(p.name, p.argUpper, p.arg) : QString();
}

QString popupChoice(Ph &p)
{
    return p.ip.input.PopupChoice;
}

// -- text and numbers

QString calculate(Ph &p)
{
    // The argument's value as an expression, as TestCondition gives it, written as the language
    // writes numbers.
    return NumberToText(p.ip.TestCondition(p.arg, 0));
}

// "n,text": the count (computed) and the text; false when there is no comma or no count.
bool countAndText(const Ph &p, qint64 &n, QString &text)
{
    const qsizetype comma = p.arg.indexOf(u',');
    // The count must be a whole number of at least 0. Negative counts make the placeholder empty.
    if (comma < 0 || !toWhole(p.ip.Calculate(p.arg.left(comma)), n, 0))
        return false;
    // The text after the first comma is kept untouched, commas and blanks included: "2+1,a,b"
    // gives count 3 and text "a,b".
    text = p.arg.mid(comma + 1);
    return true;
}

QString leftPart(Ph &p)
{
    qint64 n = 0;
    QString text;
    // A count beyond the length gives the whole text.
    return countAndText(p, n, text) ? text.left(n) : QString();
}

QString rightPart(Ph &p)
{
    qint64 n = 0;
    QString text;
    return countAndText(p, n, text) ? text.right(n) : QString();
}

QString middlePart(Ph &p)
{
    // "start,length,text" or "start,text". The start is 1-based and at least 1.
    const qsizetype first = p.arg.indexOf(u',');
    if (first < 0)
        return {};
    const qsizetype second = p.arg.indexOf(u',', first + 1);
    qint64 start = 0, length = -1;
    // "2,3,Beispiel" gives "eis". "2,Beispiel" has no length (-1), so it gives the rest,
    // "eispiel".
    if (!toWhole(p.ip.Calculate(p.arg.left(first)), start, 1))
        return {};
    // Any second comma is read as ending the length, so the length part must compute to a whole
    // number of at least 0.
    if (second >= 0 && !toWhole(p.ip.Calculate(p.arg.mid(first + 1, second - first - 1)), length, 0))
        return {};
    const QString text = p.arg.mid(second >= 0 ? second + 1 : first + 1);
    // A start past the end gives empty text.
    return start > text.size() ? QString() : text.mid(start - 1, length);
}

QString asciiChar(Ph &p)
{
    qint64 n = 0;
    if (!toWhole(p.ip.Calculate(p.arg), n))
        return {};
    // Only the low 8 bits count: 321 gives the character of byte 65.
    return QString(AnsiChar(static_cast<unsigned char>(n & 255)));
}

// Digits of a 32-bit whole number (negative numbers in two's complement).
QString radixDigits(Ph &p, int base)
{
    qint64 n = 0;
    if (!toWhole(p.ip.Calculate(p.arg), n))
        return {};
    // The value is cut to 32 bits, so -1 gives "FFFFFFFF" in hex.
    const quint32 u = quint32(qint32(n));
    if (base == 2) {
        // Binary without a width gives 16 digits: 5 gives "0000000000000101". Bits above 31 are
        // always 0.
        const int width = p.param > 0 ? p.param : 16;
        QString bits(width, u'0');
        for (int k = 0; k < width; ++k) {
            if (k < 32 && (u >> k) & 1u)
                bits[width - 1 - k] = u'1';
        }
        return bits;
    }
    QString digits = QString::number(u, base).toUpper();
    if (p.param > 0)
        digits = digits.size() < p.param ? QString(p.param - digits.size(), u'0') + digits : digits.right(p.param);
    return digits;
}

QString hexDigits(Ph &p)
{
    return radixDigits(p, 16);
}

QString octDigits(Ph &p)
{
    return radixDigits(p, 8);
}

QString binDigits(Ph &p)
{
    return radixDigits(p, 2);
}

QString pi(Ph &)
{
    return NumberToText(4.0 * std::atan(1.0));
}

QString degreesToRadians(Ph &)
{
    return NumberToText(0.017453292);
}

QString ticks(Ph &)
{
    // The monotonic clock counts from the system's start.
    QElapsedTimer timer;
    timer.start();
    // The monotonic clock's count in milliseconds.
    return QString::number(timer.msecsSinceReference());
}

QString secondsToday(Ph &)
{
    // Seconds since midnight with the milliseconds as a fraction: half a second past noon gives
    // 43200.5.
    return NumberToText(QTime::currentTime().msecsSinceStartOfDay() / 1000.0);
}

QString today(Ph &p)
{
    const QDate d = QDate::currentDate();
    // Day, month and year unpadded and joined by dots, whatever the locale.
    const QString plain = QStringLiteral("%1.%2.%3").arg(d.day()).arg(d.month()).arg(d.year());
    if (p.format) {
        const QDateTime dt(d, QTime(0, 0));
        QString out;
        // Marked as formatted even when neither named nor date formats apply, so the plain text is
        // returned and no text pattern is tried on it.
        p.formatted = true;
        if (formatNamed(0, false, &dt, *p.format, out) || formatDateTime(dt, *p.format, out))
            return out;
    }
    return plain;
}

QString now(Ph &p)
{
    const QTime t = QTime::currentTime();
    const QString plain = t.toString(QStringLiteral("HH:mm:ss"));
    if (p.format) {
        // The time is placed on day zero, so date codes in the format show day zero.
        const QDateTime dt(kDayZero, t);
        QString out;
        p.formatted = true;
        if (formatNamed(0, false, &dt, *p.format, out) || formatDateTime(dt, *p.format, out))
            return out;
        return plain;
    }
    return plain;
}

QString answer(Ph &p)
{
    return QString::number(p.ip.state.LastAnswer);
}

QString answerText(Ph &p)
{
    return AnswerText(p.ip.state.LastAnswer);
}

QString clipboard(Ph &p)
{
    return p.ip.desktop().clipboardText();
}

QString fontName(Ph &p)
{
    qint64 n = 0;
    const QStringList fonts = p.ip.desktop().screenFonts();
    // Fonts are numbered from 1 to their count. 0, or a number beyond the count, gives empty text.
    if (!toWhole(p.ip.Calculate(p.arg), n, 1, fonts.size()))
        return {};
    return fonts[n - 1];
}

QString fontCount(Ph &p)
{
    return QString::number(p.ip.desktop().screenFonts().size());
}

// -- program and system

QString commandLine(Ph &p)
{
    return p.ip.script.header.CommandLine;
}

QString commandWord(Ph &p)
{
    qint64 n = 0;
    if (p.arg.isEmpty() || !toWhole(p.ip.Calculate(p.arg), n) || n <= 0)
        return {};
    // Split at single blanks, so two blanks in a row make an empty word.
    const QStringList words = p.ip.script.header.CommandLine.split(u' ');
    // A number past the last word gives the last word: 5 for "a b c" gives "c".
    return words[qMin<qint64>(n, words.size()) - 1];
}

QString inEditor(Ph &p)
{
    return flagText(p.ip.inEditor);
}

QString appVersion(Ph &)
{
    const QVersionNumber v = QVersionNumber::fromString(QCoreApplication::applicationVersion());
    // An unreadable application version gives this fixed text. Otherwise missing parts read as 0,
    // so "2.1" gives "2.1.0".
    if (v.isNull())
        return QStringLiteral("1.2.0");
    return QStringLiteral("%1.%2.%3").arg(v.majorVersion()).arg(v.minorVersion()).arg(v.microVersion());
}

QString alreadyRunning(Ph &) { return OtherInstanceRunning() ? QStringLiteral("-1") : QStringLiteral("0"); }

QString systemVersion(Ph &)
{
    static const QRegularExpression re(QStringLiteral("^(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch m = re.match(QSysInfo::kernelVersion());
    if (!m.hasMatch())
        return {};
    // The first two numbers of the kernel version joined by the locale's decimal point: "6.5.0"
    // gives "6.5", or "6,5" in German.
    return m.captured(1) + QLocale().decimalPoint() + m.captured(2);
}

QString ntFamily(Ph &)
{
    // Always the word for true, in German or English.
    return isGerman() ? QStringLiteral("Wahr") : QStringLiteral("True");
}

QString ddeText(Ph &p)
{
    return p.ip.DdeText;
}

QString ddeName(Ph &p)
{
    return p.ip.DdeName;
}

QString multimediaResult(Ph &p)
{
    return p.ip.MultimediaResult;
}

QString multimediaError(Ph &p)
{
    return p.ip.MultimediaError;
}

// -- dialogs

QString colourChoice(Ph &p)
{
    // No colour dialog in the interpreter core yet: the answer of a cancelled dialog.
    return p.noDialogs ? QString() : p.arg;
}

QString folderChoice(Ph &p)
{
    if (p.noDialogs)
        return {};
    // The argument is "prompt;start folder". Without a ";" all of it is the prompt and the start
    // is empty.
    const qsizetype semicolon = p.arg.indexOf(u';');
    const QString prompt = semicolon < 0 ? p.arg : p.arg.left(semicolon);
    const QString start = semicolon < 0 ? QString() : p.arg.mid(semicolon + 1);
    return p.ip.host().browseForFolder(start, QString(), prompt, p.ip.drives().drives());
}

const QHash<QString, Entry> &placeholderTable()
{
    // Built once, on the first call, as a function-local static.
    static const QHash<QString, Entry> table = [] {
        const std::initializer_list<std::pair<const char16_t *, Entry>> entries = {
            {u"Datei.Name", {fileName}},
            {u"Datei.LangerName", {fileLongName}},
            {u"Datei.KurzerName", {fileLongName}},
            {u"Datei.Länge", {fileLength}},
            {u"Datei.Datum", {fileDate}},
            {u"Datei.Zeit", {fileTime}},
            {u"Datei.Existiert", {fileExists}},
            {u"Datei.ZeilenAnzahl", {fileLineCount}},
            {u"Datei.Ende", {fileEnd}},
            {u"DiskName", {diskName}},
            {u"DiskTyp", {diskType}},
            {u"DiskGröße", {diskSize}},
            {u"DiskFrei", {diskFree}},
            {u"AnzahlDateien", {fileCount}},
            {u"Dateien", {files}},
            {u"ProgrammFür", {programFor}},
            {u"TempPfad", {tempPath}},
            {u"TempDatei", {tempFile}},
            {u"Pfad", {scriptFolder}},
            {u"AKTPFAD", {currentFolder}},
            {u"WinDir", {windowsFolder}},
            {u"WinSysDir", {systemFolder}},
            {u"SpezialVerzeichnis", {specialFolder}},
            {u"Drucker.Name", {printer}},
            {u"Drucker.Treiber", {printer}},
            {u"Drucker.Anschluss", {printer}},
            {u"Drucker.Schrift", {printer}},
            {u"Drucker.Ausrichtung", {printer}},
            {u"Drucker.Kopien", {printer}},
            {u"Drucker.Einzug", {printer}},
            {u"Drucker.Doppelseitig", {printer}},
            {u"Drucker.Zoom", {printer}},
            {u"Drucker.Seite", {printer}},
            {u"Drucker.Breite", {printer}},
            {u"Drucker.Höhe", {printer}},
            {u"Drucker.PixelPerMM", {printer}},
            {u"Drucker.Farben", {printer}},
            {u"Bildschirm.Breite", {screenWidth}},
            {u"Bildschirm.Höhe", {screenHeight}},
            {u"Bildschirm.Farben", {screenColours}},
            {u"Farben", {screenColours}},
            {u"Bildschirm.MausX", {mouseX}},
            {u"Bildschirm.MausY", {mouseY}},
            {u"Bildschirm.MausKnopf", {mouseButtons}},
            {u"Bildschirm.Taste", {keyDown}},
            {u"Bildschirm.UmschaltTaste", {shiftState}},
            {u"Bildschirm.PixelPerMM", {pixelPerMm}},
            {u"PixelPerMM", {pixelPerMm}},
            {u"Bildschirm.Farbe", {screenColour}},
            {u"AktFenster", {activeWindow}},
            {u"FENSTERDA", {windowExists}},
            // No joystick service yet: none connected.
            {u"Joystick.Anzahl", {zero}},
            {u"Joystick.X", {zero}},
            {u"Joystick.Y", {zero}},
            {u"Joystick.Z", {zero}},
            {u"Joystick.Buttons", {zero}},
            // Display names are stored without "Anzeige", as the prefix may be left out.
            {u".Taste", {viewKey}},
            {u".TastenCode", {viewKeyCode}},
            {u".Umschalt", {viewShift}},
            {u".UmschaltTaste", {viewShift}},
            {u".MausX", {viewMouseX}},
            {u".MausY", {viewMouseY}},
            {u".MausKnopf", {viewMouseButton}},
            {u".Farbe", {viewElement}},
            {u".X", {viewElement}},
            {u".Y", {viewElement}},
            {u".Breite", {viewElement}},
            {u".Höhe", {viewElement}},
            {u".Element", {viewElement}},
            {u"PopupMenü", {popupChoice}},
            {u"Rechne", {calculate}},
            {u"Links", {leftPart}},
            {u"Rechts", {rightPart}},
            {u"Mitte", {middlePart}},
            {u"ASCII", {asciiChar}},
            {u"Hex", {hexDigits}},
            {u"Oct", {octDigits}},
            {u"Bin", {binDigits}},
            {u"Pi", {pi}},
            {u"GRADINRAD", {degreesToRadians}},
            {u"Ticks", {ticks}},
            {u"lfdZeit", {secondsToday}},
            {u"Datum", {today}},
            {u"Zeit", {now}},
            {u"Antwort", {answer}},
            {u"AntwortText", {answerText}},
            {u"Clipboard", {clipboard}},
            {u"Schrift", {fontName}},
            {u"AnzahlSchriften", {fontCount}},
            {u"CmdLine", {commandLine}},
            {u"CmdPara", {commandWord}},
            {u"ImEditor", {inEditor}},
            {u"APPVERSION", {appVersion}},
            {u"SchonDa", {alreadyRunning}},
            {u"WinVersion", {systemVersion}},
            {u"WinNT", {ntFamily}},
            {u"DDE", {ddeText}},
            {u"DDENAME", {ddeName}},
            {u"MULTIMEDIA", {multimediaResult}},
            {u"MULTIMEDIAFEHLER", {multimediaError}},
            {u"Farbwahl", {colourChoice}},
            {u"Verzeichniswahl", {folderChoice}},
        };
        QHash<QString, Entry> t;
        // Keys are stored as UpperText gives them, matching the key that lookUp builds with the
        // same function.
        for (const auto &[name, entry] : entries)
            t.insert(UpperText(QString::fromUtf16(name)), entry);
        // HEX1..HEX8, OCT1..OCT8 and BIN1..BIN8 carry their digit as param, the width radixDigits
        // pads or cuts to.
        for (int d = 1; d <= 8; ++d) {
            t.insert(QStringLiteral("HEX%1").arg(d), {hexDigits, d});
            t.insert(QStringLiteral("OCT%1").arg(d), {octDigits, d});
            t.insert(QStringLiteral("BIN%1").arg(d), {binDigits, d});
        }
        return t;
    }();
    return table;
}

// Environment variable: the exact name first, then any spelling.
QString environmentValue(const QString &name)
{
    const QByteArray key = name.toLocal8Bit();
    // The name's exact spelling is tried first.
    if (qEnvironmentVariableIsSet(key.constData()))
        return qEnvironmentVariable(key.constData());
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Then the first name found that matches ignoring case.
    for (const QString &candidate : env.keys()) {
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return env.value(candidate);
    }
    return {};
}

// Placeholders whose value depends only on their text: nothing is shown, read or changed.
bool isPure(Handler fn)
{
    // A prepared expansion may run these and then throw their values away for the full scan. With
    // any other handler, that second run would repeat what it does.
    return fn == calculate || fn == leftPart || fn == rightPart || fn == middlePart || fn == asciiChar
        || fn == hexDigits || fn == octDigits || fn == binDigits || fn == pi || fn == degreesToRadians
        || fn == zero;
}

// What a placeholder is, found from its text alone.
struct Lookup {
    // Leading blanks stay in text, so " Pi" has an empty name.
    QStringView text; // without the format and trailing blanks
    // Everything after the mark; there is no trimming.
    QString format;
    bool hasFormat = false;
    QString key;      // text upper-cased
    QString name;     // key up to the first blank
    const Entry *entry = nullptr;
};

Lookup lookUp(QStringView inner)
{
    Lookup l;
    l.text = inner;
    // "Links 3,abc§>" gives text "Links 3,abc", format ">", key "LINKS 3,ABC" and name "LINKS".
    const qsizetype mark = inner.indexOf(kFormatMark);
    if (mark >= 0) {
        l.text = inner.first(mark);
        l.format = inner.sliced(mark + 1).toString();
        l.hasFormat = true;
    }
    // Trailing blanks before "§" or at the end are dropped.
    while (!l.text.isEmpty() && l.text.back() == u' ')
        l.text.chop(1);
    l.key = UpperText(l.text);
    const qsizetype blank = l.key.indexOf(u' ');
    l.name = blank >= 0 ? l.key.left(blank) : l.key;

    const QHash<QString, Entry> &table = placeholderTable();
    QStringView name = l.name;
    // sliced(7) keeps the dot, matching the table's ".TASTE"-style keys.
    if (name.startsWith(u"ANZEIGE."))
        name = name.sliced(7);
    auto it = table.constFind(name.toString());
    // Any ".ELEMENT.x" that is not in the table falls back to the ".ELEMENT" entry.
    if (it == table.cend() && name.startsWith(u".ELEMENT."))
        it = table.constFind(QStringLiteral(".ELEMENT"));
    if (it != table.cend())
        l.entry = &*it;
    return l;
}

// Value of one placeholder: the text between the brackets. With pureOnly, false (and nothing
// done) for a placeholder that could do more than give a value.
bool resolvePlaceholder(Interpreter &ip, QStringView inner, bool noDialogs, QString &value, bool pureOnly = false)
{
    const Lookup l = lookUp(inner);
    // A refused placeholder leaves value unchanged. Only table entries are checked here;
    // variables, environment and own-name forms pass.
    if (pureOnly && l.entry && !isPure(l.entry->fn))
        return false;

    // Without a blank the name is the whole key and both arguments stay empty.
    Ph p{ip, l.key, {}, {}, noDialogs};
    p.format = l.hasFormat ? &l.format : nullptr;
    const qsizetype blank = l.key.indexOf(u' ');
    if (blank >= 0) {
        p.name = l.name;
        // The argument comes from the text in its own case, and argUpper from the key. Both are
        // trimmed.
        p.arg = TrimBlanks(l.text.sliced(blank + 1).toString());
        p.argUpper = TrimBlanks(l.key.mid(blank + 1));
    }

    if (l.entry) {
        p.param = l.entry->param;
        value = l.entry->fn(p);
    } else if (p.name.startsWith(u"DATEI.") || p.name.startsWith(u"DRUCKER.")) {
        value = ownName(p);
    } else if (p.name.startsWith(u"OLEOBJEKT.")) {
        value.clear(); // no automation objects on this platform
    } else if (l.key.size() >= 2 && l.key.startsWith(u'%') && l.key.endsWith(u'%')) {
        // The name between the percent signs, in its own case. "%%" asks for an empty name.
        value = environmentValue(l.text.sliced(1, l.text.size() - 2).toString());
    } else {
        // A variable is looked up by the whole upper-cased text, blanks included. An unknown one
        // gives empty text.
        value = ip.variables.value(l.key);
    }

    // When the format does not apply, the value is kept as it is.
    if (l.hasFormat && !p.formatted) {
        QString formatted;
        if (formatValue(value, l.format, formatted))
            value = formatted;
    }
    // Without pureOnly the result is always true.
    return true;
}

bool hasBracket(const QString &text)
{
    for (const QChar c : text) {
        if (c == u'[' || c == u']')
            return true;
    }
    return false;
}

// "^M", "^T" and "^E" in any letter case.
void replaceCaretSequences(QString &text)
{
    // "a^mb" becomes "a", CR LF, "b". "^" followed by any other character is kept.
    qsizetype at = text.indexOf(u'^');
    if (at < 0)
        return;
    QString out;
    out.reserve(text.size() + 16);
    qsizetype copied = 0;
    for (; at >= 0 && at + 1 < text.size(); at = text.indexOf(u'^', at + 1)) {
        // "^^M" keeps the first "^", because its next character is no code, and replaces the
        // second pair.
        const char16_t c = text[at + 1].unicode();
        const char *replacement = nullptr;
        if (c == u'M' || c == u'm')
            replacement = "\r\n";
        else if (c == u'T' || c == u't')
            replacement = "\t";
        else if (c == u'E' || c == u'e')
            replacement = "\x1b";
        // Nothing is copied yet: copied still marks the end of the last replaced pair.
        if (!replacement)
            continue;
        out.append(QStringView(text).sliced(copied, at - copied));
        out.append(QLatin1StringView(replacement));
        copied = at + 2;
        ++at;
    }
    // Nothing was replaced, so the text is left as it was without building a copy.
    if (copied == 0)
        return;
    out.append(QStringView(text).sliced(copied));
    text = std::move(out);
}

// Where expansion gives up. A value that holds its own placeholder would never end; every
// endless expansion nests values ever deeper, so the depth bound ends it after a few steps. The
// other two bounds catch finite expansions that grow too large.
constexpr int kMaxNesting = 1000;
// The replacement limit grows by two for each character of the text being expanded.
constexpr qsizetype kMaxReplacementsBase = 200000;
// 64 Mi characters: the bound on the processed part, the pending segments and the next value
// together.
constexpr qsizetype kMaxExpandedChars = qsizetype(64) << 20;

} // namespace

// Scans text once, left to right, copying into out. Each "]" pairs with the nearest earlier
// unpaired "[", and the text between them is replaced by the placeholder's value, so inner
// placeholders resolve before outer ones. A value holding brackets is pushed to be scanned next,
// while a value with a trailing "$" is inserted and left as text. Caret sequences are replaced
// first.
void Interpreter::ExpandPlaceholders(QString &text, bool noDialogs)
{
    // Carets are replaced in the script text only. Values inserted later keep any "^M" they hold.
    replaceCaretSequences(text);

    // Most texts have no complete placeholder at all.
    const qsizetype firstClose = text.indexOf(u']');
    // A "]" with no "[" before it ends expansion anyway, so "a]b[c]" is returned unchanged.
    if (firstClose < 0 || text.lastIndexOf(u'[', firstClose) < 0)
        return;

    // The text is the processed part `out` followed by the pending segments (the top of the stack
    // comes first). A value that must be scanned again is pushed as a segment, so nothing before
    // it is scanned twice. A "]" counts only at positions >= searchFrom.
    struct Segment {
        QString text;
        qsizetype pos;
        int depth; // 0 for the text itself, n + 1 for a value found at depth n
    };
    QVector<Segment> pending;
    // The whole text is the first segment, at depth 0.
    pending.append({text, 0, 0});
    qsizetype pendingChars = text.size();
    QString out;
    out.reserve(text.size());
    // The stack of "[" in out not yet paired. It survives across segments, so a "[" inside a value
    // can pair with a "]" from the text after it.
    QVarLengthArray<qsizetype, 16> opens; // positions of every "[" in out
    // Only moves forward, to the end of the last raw value.
    qsizetype searchFrom = 0;
    qsizetype replacements = 0;
    // pendingChars with out.size() always equals the length of text as it would stand now, which
    // the size bound below checks.
    const qsizetype maxReplacements = kMaxReplacementsBase + 2 * text.size();

    // A raw value's "[" are recorded so a later "]" from the text can close them. Its own "]" are
    // never seen, since it is not scanned.
    const auto appendScanned = [&](QStringView part) {
        for (qsizetype k = part.indexOf(u'['); k >= 0; k = part.indexOf(u'[', k + 1))
            opens.append(out.size() + k);
        out.append(part);
    };
    // The top of the stack is the nearest text, so the segments are copied from the top down to
    // keep their order.
    const auto flushPending = [&] {
        for (qsizetype k = pending.size() - 1; k >= 0; --k)
            out.append(QStringView(pending[k].text).sliced(pending[k].pos));
        pending.clear();
    };

    while (!pending.isEmpty()) {
        // This reference is used only before pending is changed in this pass. removeLast and
        // append below may leave it dangling.
        Segment &seg = pending.last();
        const QChar *data = seg.text.constData();
        const qsizetype n = seg.text.size();
        qsizetype k = seg.pos;
        // Plain characters are skipped in one run and copied at once.
        while (k < n && data[k] != u'[' && data[k] != u']')
            ++k;
        out.append(data + seg.pos, k - seg.pos);
        pendingChars -= k - seg.pos;
        // A segment without a bracket left is copied and dropped; scanning goes on in the segment
        // below.
        if (k == n) {
            pending.removeLast();
            continue;
        }
        const QChar c = data[k];
        const int depth = seg.depth;
        seg.pos = k + 1;
        --pendingChars;
        if (seg.pos == n)
            pending.removeLast(); // keeps the stack flat when values follow each other
        if (c == u'[') {
            opens.append(out.size());
            out.append(c);
            continue;
        }
        if (out.size() < searchFrom) { // inside a value inserted unscanned
            out.append(c);
            continue;
        }
        if (opens.isEmpty()) { // an unmatched "]" ends the expansion
            out.append(c);
            flushPending();
            break;
        }

        // The nearest "[" pairs with this "]": in "[Links [n],abc]", "[n]" resolves first and its
        // value becomes part of the outer placeholder's text.
        const qsizetype open = opens.back();
        opens.pop_back();
        // The inner text is copied before out is cut back to where the "[" stood.
        const QString inner = out.sliced(open + 1);
        // The "$" stays in the text given to resolvePlaceholder; it only decides how the value is
        // inserted.
        const bool raw = !inner.isEmpty() && inner.back() == u'$';
        QString value;
        // Without pureOnly this always gives a value, possibly empty.
        resolvePlaceholder(*this, inner, noDialogs, value);
        out.truncate(open);

        // At a limit the placeholder is put back as written and the rest is copied unscanned, so
        // the text stays whole but partly unexpanded.
        if (++replacements > maxReplacements || depth >= kMaxNesting
            || out.size() + pendingChars + value.size() > kMaxExpandedChars) {
            out.append(u'[' + inner + u']');
            flushPending();
            // The message and the stop request only happen when dialogs are allowed. With
            // noDialogs the script keeps running.
            if (!noDialogs) {
                host().messageBox(QStringLiteral("Zu viele Ersetzungen von Platzhaltern!\r\n"
                                                 "Vermutlich enthält eine Variable ihren eigenen Platzhalter."),
                                  QStringLiteral("Fehler!"), Buttons::Ok, Icon::Error);
                state.StopRequested = true;
            }
            break;
        }
        // A raw value is not scanned for placeholders; moving searchFrom to its end keeps its
        // closing brackets as text.
        if (raw) {
            appendScanned(value);
            searchFrom = out.size();
        } else if (!hasBracket(value)) {
            out.append(value); // scanning it again could find nothing
        } else {
            // If variable A holds "[B]" and B holds "5", then "[A]" pushes "[B]" at depth 1, which
            // resolves next to "5". Text before it is not scanned again.
            pendingChars += value.size();
            pending.append({std::move(value), 0, depth + 1});
        }
    }
    // The unmatched-"]" and limit exits flush the rest into out, so out is always the complete
    // text.
    text = std::move(out);
}

// ---------------------------------------------------------------------------------------------
// Prepared expansion

namespace {

// Above this many characters the full scan takes over, with its limits and its message.
constexpr qsizetype kMaxPlannedChars = qsizetype(1) << 20;

using Step = ExpansionPlan::Step;
using Op = ExpansionPlan::Op;

// A placeholder of the table named by literal text: called directly, without looking it up again.
void setStaticEntry(Step &resolve, const Lookup &l, qsizetype nameEnd)
{
    // nameEnd is the blank after the name within the first piece, or -1 when the placeholder has
    // no argument.
    resolve.entry = l.entry;
    resolve.text = l.name;
    resolve.nameEnd = nameEnd;
}

} // namespace

// Compiles text once into steps for a stack machine. Literal pushes text, Variable pushes a
// variable's value, and Resolve pops count pieces, joins them into a placeholder's inner text and
// pushes its value. Lines with a raw value or a table placeholder outside isPure return early with
// the plan left generic, so ExpandPrepared uses the full scan for them.
ExpansionPlan PlanExpansion(const QString &text)
{
    ExpansionPlan plan;
    // Kept for the plain case and for the full scan that ExpandPrepared may fall back to.
    plan.source = text;
    QString t = text;
    // Carets are replaced once here; literal steps hold the replaced text.
    replaceCaretSequences(t);
    const qsizetype firstClose = t.indexOf(u']');
    if (firstClose < 0 || t.lastIndexOf(u'[', firstClose) < 0) {
        plan.generic = false;
        plan.plain = t == text;
        // plain means the text has neither placeholders nor carets, so ExpandPrepared returns the
        // source as it is.
        if (!plan.plain) {
            Step lit;
            lit.text = t;
            plan.steps.push_back(std::move(lit));
        }
        return plan;
    }

    // One frame per open "[": its steps and the number of pieces they leave.
    struct Frame {
        // Postfix steps. The pieces they leave on the stack are counted in pieces.
        std::vector<Step> steps;
        int pieces = 0;
        // Text gathered since the last step, turned into a Literal by flush.
        QString literal;
        // No placeholder was met inside, so the whole inner text is known now.
        bool onlyLiteral = true;
        bool startsWithLiteral = false; // the first piece is literal text
    };
    // frames[0] is the text itself; each unclosed "[" adds one.
    std::vector<Frame> frames(1);
    // Each non-empty literal becomes one piece. When it is the frame's first piece, the frame is
    // marked as starting with text.
    const auto flush = [](Frame &f) {
        if (f.literal.isEmpty())
            return;
        Step lit;
        lit.text = std::move(f.literal);
        f.literal.clear();
        f.steps.push_back(std::move(lit));
        if (f.pieces++ == 0)
            f.startsWithLiteral = true;
    };
    // Moves the steps and counts their pieces; the caller corrects the count for the Resolve that
    // consumes them.
    const auto append = [](Frame &to, Frame &from) {
        for (Step &s : from.steps)
            to.steps.push_back(std::move(s));
        to.pieces += from.pieces;
    };

    for (qsizetype k = 0; k < t.size(); ++k) {
        const QChar c = t[k];
        // The text before the "[" is flushed first, so pieces stay in text order.
        if (c == u'[') {
            flush(frames.back());
            frames.back().onlyLiteral = false;
            frames.emplace_back();
        } else if (c != u']') {
            frames.back().literal.append(c);
        } else if (frames.size() == 1) {
            frames.back().literal.append(QStringView(t).sliced(k)); // an unmatched "]" ends expansion
            break;
        } else {
            Frame inner = std::move(frames.back());
            frames.pop_back();
            Frame &outer = frames.back();
            flush(outer);
            flush(inner);
            // "[]" gets one empty literal so its Resolve has one piece to pop.
            if (inner.steps.empty()) {
                inner.steps.emplace_back(); // "[]"
                inner.pieces = 1;
            }
            // By default Resolve joins its pieces and goes through resolvePlaceholder at run time;
            // setStaticEntry below lets it call the handler directly.
            Step resolve;
            resolve.op = Op::Resolve;
            resolve.count = inner.pieces;
            const Step &first = inner.steps.front();
            // A fully literal placeholder can be classified now.
            if (inner.onlyLiteral) {
                // A trailing "$" makes the value raw, which only the full scan handles.
                if (first.text.endsWith(u'$'))
                    return plan; // a raw value is scanned for brackets again: generic
                const Lookup l = lookUp(first.text);
                if (l.entry) {
                    // ExpandPrepared may stop partway and rerun the line with the full scan. A
                    // handler that acts would then act twice, so such lines are never prepared.
                    if (!isPure(l.entry->fn))
                        return plan;
                    // With a format, no static entry is set: the Resolve goes through
                    // resolvePlaceholder, which applies the format.
                    if (!l.hasFormat)
                        setStaticEntry(resolve, l, l.key.indexOf(u' '));
                } else if (!l.hasFormat && !l.name.startsWith(u"DATEI.") && !l.name.startsWith(u"DRUCKER.")
                           && !l.name.startsWith(u"OLEOBJEKT.")
                           && !(l.key.size() >= 2 && l.key.startsWith(u'%') && l.key.endsWith(u'%'))) {
                    // A plain variable reference needs no Resolve. Its literal pieces are dropped
                    // and replaced by one Variable step on the upper-cased key.
                    Step ref;
                    ref.op = Op::Variable;
                    ref.var.name = l.key;
                    outer.steps.push_back(std::move(ref));
                    if (outer.pieces++ == 0)
                        outer.startsWithLiteral = false;
                    outer.onlyLiteral = false;
                    continue;
                }
            } else if (inner.startsWithLiteral) {
                // The name ends at the first blank: when that lies in the leading text, the name
                // is known now.
                const qsizetype blank = first.text.indexOf(u' ');
                if (blank > 0 && !first.text.first(blank).contains(kFormatMark)) {
                    // In "[Links [n],abc]" the leading "Links " already fixes the name, so the
                    // handler is known even though the argument is computed.
                    const Lookup l = lookUp(first.text.first(blank));
                    if (l.entry) {
                        if (!isPure(l.entry->fn))
                            return plan;
                        setStaticEntry(resolve, l, blank);
                    }
                }
            }
            // The inner steps come first. The Resolve then consumes their pieces and leaves one,
            // so the outer count gains exactly one.
            append(outer, inner);
            outer.pieces -= inner.pieces;
            outer.steps.push_back(std::move(resolve));
            if (outer.pieces++ == 0)
                outer.startsWithLiteral = false;
            outer.onlyLiteral = false;
        }
    }
    // An unclosed "[" stays as text with whatever was found inside it.
    while (frames.size() > 1) {
        // An unclosed "[" stays as text, and placeholders inside it are still resolved: "[a [Pi]"
        // keeps "[a " and resolves "[Pi]".
        Frame inner = std::move(frames.back());
        frames.pop_back();
        Frame &outer = frames.back();
        // The "[" goes after the outer frame's pending text and before the inner steps, keeping
        // text order.
        outer.literal.append(u'[');
        flush(outer);
        flush(inner);
        append(outer, inner);
        outer.onlyLiteral = false;
    }
    // The final steps may leave several pieces; ExpandPrepared joins them.
    flush(frames.back());
    plan.steps = std::move(frames.back().steps);
    // Cleared only on this full path. The early returns above leave the plan generic.
    plan.generic = false;
    return plan;
}

void Interpreter::ExpandPrepared(const ExpansionPlan &plan, QString &text, bool noDialogs)
{
    // No placeholders and no carets: the source is the result.
    if (plan.plain) {
        text = plan.source;
        return;
    }
    if (!plan.generic) {
        QVarLengthArray<QString, 8> stack;
        qsizetype total = 0;
        // Pops the last count pieces and joins them in stack order. A single piece is moved out
        // without copying.
        const auto take = [&stack](int count) {
            if (count == 1) {
                QString last = std::move(stack.last());
                stack.removeLast();
                return last;
            }
            QString joined;
            qsizetype size = 0;
            for (qsizetype k = stack.size() - count; k < stack.size(); ++k)
                size += stack[k].size();
            joined.reserve(size);
            for (qsizetype k = stack.size() - count; k < stack.size(); ++k)
                joined.append(stack[k]);
            for (int k = 0; k < count; ++k)
                stack.removeLast();
            return joined;
        };
        bool ok = true;
        for (const Step &step : plan.steps) {
            if (step.op == Op::Literal) {
                stack.append(step.text);
                continue;
            }
            QString value;
            if (step.op == Op::Variable) {
                // A missing variable gives empty text, as in the full scan.
                if (const QString *v = variables.find(step.var))
                    value = *v;
            } else if (step.entry) {
                // The argument is what follows the name's blank, built without the name.
                const qsizetype first = stack.size() - step.count;
                // A "§" in any piece, even one computed at run time, means the joined text must be
                // split by lookUp, so the static call is skipped.
                bool format = false;
                qsizetype size = 0;
                for (qsizetype k = first; k < stack.size(); ++k) {
                    format = format || stack[k].contains(kFormatMark);
                    size += stack[k].size();
                }
                qsizetype last = stack.size() - 1;
                // The last non-empty piece decides whether the joined text ends with "$". Empty
                // computed pieces at the end are passed over.
                while (last > first && stack[last].isEmpty())
                    --last;
                if (stack[last].endsWith(u'$')) {
                    ok = false; // a raw placeholder moves the search position: the full scan knows how
                    break;
                }
                if (format) {
                    const QString inner = take(step.count);
                    resolvePlaceholder(*this, inner, noDialogs, value, true);
                } else {
                    // The entry was found in the same table at planning time.
                    const Entry *entry = static_cast<const Entry *>(step.entry);
                    // argUpper stays empty. The pure handlers read only arg and param.
                    Ph p{*this, step.text, {}, {}, noDialogs};
                    // The argument is the rest of the first piece after the name's blank plus all
                    // later pieces, with blanks trimmed at both ends.
                    if (step.nameEnd >= 0) {
                        p.arg.reserve(size - step.nameEnd - 1);
                        p.arg.append(QStringView(stack[first]).sliced(step.nameEnd + 1));
                        for (qsizetype k = first + 1; k < stack.size(); ++k)
                            p.arg.append(stack[k]);
                        qsizetype lead = 0;
                        while (lead < p.arg.size() && p.arg[lead] == u' ')
                            ++lead;
                        p.arg.remove(0, lead);
                        while (!p.arg.isEmpty() && p.arg.back() == u' ')
                            p.arg.chop(1);
                    }
                    // The consumed pieces are dropped only after the argument was built from them.
                    for (int k = 0; k < step.count; ++k)
                        stack.removeLast();
                    p.param = entry->param;
                    value = entry->fn(p);
                }
            } else {
                // A name computed at run time is checked now. Refusal (not pure) or a raw "$" ends
                // the prepared run, so that path produces nothing.
                const QString inner = take(step.count);
                if (inner.endsWith(u'$') || !resolvePlaceholder(*this, inner, noDialogs, value, true)) {
                    ok = false;
                    break;
                }
            }
            // total bounds the sum of all values produced, not the final length.
            total += value.size();
            // Above 1 Mi characters, or when a value holds a bracket that would need scanning
            // again, the full scan takes over with its own limits.
            if (total > kMaxPlannedChars || hasBracket(value)) {
                ok = false;
                break;
            }
            stack.append(std::move(value));
        }
        if (ok) {
            // The pieces left are joined in order. An empty stack gives empty text.
            text = stack.isEmpty() ? QString() : take(int(stack.size()));
            return;
        }
    }
    // The full scan starts again from the source text. The pure steps already run are simply
    // computed again.
    text = plan.source;
    ExpandPlaceholders(text, noDialogs);
}

} // namespace velmo
