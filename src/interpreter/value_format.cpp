// The "§" formatter: numbers, dates and times, the named formats and text formats, as a value
// after "§" in a placeholder is shown.
#include "value_format.h"

#include "expression.h"
#include "script/encoding.h"

#include <QLocale>
#include <QRegularExpression>

#include <climits>
#include <cmath>

namespace velmo {

namespace {

// ---------------------------------------------------------------------------------------------
// The format function behind "§"

// A number as scripts write it: optional sign, digits with one decimal separator (the user's or
// "."), optional exponent.
bool parseNumeric(const QString &text, double &value)
{
    // Trailing and leading blanks are dropped first, so " 3 " counts as a number while an empty or
    // all-blank text never does.
    QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    const QString point = QLocale().decimalPoint();
    // With a decimal point other than ".", a text holding both signs is rejected rather than
    // guessed at; "1,5" becomes "1.5" before the pattern check.
    if (point != u"." && s.contains(point)) {
        if (s.contains(u'.'))
            return false;
        s.replace(point, QStringLiteral("."));
    }
    // Accepts forms such as "5.", ".5", "-2.5e3"; a bare exponent ("e3"), an exponent without
    // digits ("1e") or grouping signs fail here.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!re.match(s).hasMatch())
        return false;
    bool ok = false;
    value = s.toDouble(&ok);
    // Overflowing input such as "1e999" parses to infinity and is turned down, so callers only
    // ever see finite values.
    return ok && std::isfinite(value);
}

// Only one- and two-digit years are widened: 29 gives 2029, 30 gives 1930; a three-digit year such
// as 123 stays year 123.
int fullYear(int year, qsizetype digits)
{
    if (digits > 2)
        return year;
    return year < 30 ? 2000 + year : 1900 + year;
}


// A date and/or time as scripts write them: d.m.yyyy, yyyy-mm-dd, m/d/yyyy, each optionally
// followed by h:mm[:ss]; or a time alone (on day zero).
bool parseDateTime(const QString &text, QDateTime &result)
{
    // Both the date and the time part are optional, so the pattern also matches an empty text,
    // which is ruled out just below; the time needs blanks or "T" before it unless it starts the
    // text.
    static const QRegularExpression re(QStringLiteral(
        "^(?:(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2,4})|(\\d{4})-(\\d{1,2})-(\\d{1,2})|(\\d{1,2})/(\\d{1,2})/(\\d{2,4}))?"
        "(?:(?:^|[ T]+)(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    const QRegularExpressionMatch m = re.match(s);
    if (!m.hasMatch())
        return false;
    // Without a date part the time lands on day zero, matching how numbers below one read as times
    // of day.
    QDate date = dayZero();
    if (m.hasCaptured(1))
        date = QDate(fullYear(m.captured(3).toInt(), m.capturedLength(3)), m.captured(2).toInt(), m.captured(1).toInt());
    else if (m.hasCaptured(4))
        date = QDate(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    else if (m.hasCaptured(7))
        date = QDate(fullYear(m.captured(9).toInt(), m.capturedLength(9)), m.captured(7).toInt(), m.captured(8).toInt());
    QTime time(0, 0);
    if (m.hasCaptured(10))
        time = QTime(m.captured(10).toInt(), m.captured(11).toInt(), m.hasCaptured(12) ? m.captured(12).toInt() : 0);
    // Out-of-range fields give an invalid QDate or QTime, so "31.2.2020" or "25:00" fail instead
    // of rolling over.
    if (!date.isValid() || !time.isValid())
        return false;
    result = QDateTime(date, time);
    return true;
}

// A number read as a date: whole days since day zero, the fraction is the time of day.
bool numberToDateTime(double value, QDateTime &result)
{
    if (!std::isfinite(value) || std::fabs(value) > 2958465.0) // beyond the year 9999
        return false;
    // floor keeps the fraction positive for negative values: -1.25 gives days -2 and fraction
    // 0.75, that is 18:00 on 1899-12-28.
    const double days = std::floor(value);
    // A fraction that rounds up to a whole day (86400000 ms) carries into the next day through
    // addMSecs.
    const qint64 ms = qint64(std::llround((value - days) * 86400000.0));
    result = QDateTime(dayZero().addDays(qint64(days)), QTime(0, 0)).addMSecs(ms);
    return result.isValid();
}

// The first non-letter of the short date format, e.g. "." for "dd.MM.yyyy"; "/" in a date pattern
// is replaced by it.
QString dateSeparator()
{
    for (QChar c : shortDateFormat()) {
        if (!c.isLetter())
            return QString(c);
    }
    return QStringLiteral(".");
}

// Locale short day and month names may end in a dot ("Mo."); it is removed so the pattern decides
// on punctuation.
QString withoutDot(QString name)
{
    if (name.endsWith(u'.'))
        name.chop(1);
    return name;
}

// Letters of a run of the same code letter (case-blind) starting at i.
qsizetype runLength(const QString &f, qsizetype i)
{
    // The caller must pass i < f.size(); "dD" counts as a run of two.
    const QChar c = f[i].toLower();
    qsizetype n = 1;
    while (i + n < f.size() && f[i + n].toLower() == c)
        ++n;
    return n;
}

// The next code letter after position i, skipping quoted and escaped literals and other signs.
QChar nextCodeLetter(const QString &f, qsizetype i)
{
    // Decides whether an "m" run means minutes; an unclosed quote ends the search, and a backslash
    // skips itself and the sign after it.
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

QString padded(int value, qsizetype width)
{
    // Width is a minimum only: padded(5, 2) gives "05", padded(2024, 2) stays "2024".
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
    // The check runs over the whole format, quoted parts included, and switches every "h" run to
    // the 12-hour clock.
    const bool twelve = f.contains(QStringLiteral("AM/PM"), Qt::CaseInsensitive)
                        || f.contains(QStringLiteral("A/P"), Qt::CaseInsensitive)
                        || f.contains(QStringLiteral("AMPM"), Qt::CaseInsensitive);
    const auto longTime = [&] { return time.toString(QStringLiteral("HH:mm:ss")); };
    QString r;
    bool any = false;
    // Set after each "h" code and kept across literals such as ":", so the "m" in "h:mm" reads as
    // minutes; any other code clears it.
    bool afterHour = false;
    qsizetype i = 0;
    while (i < f.size()) {
        const QChar c = f[i];
        // Quoted text is copied without its quotes; an unclosed quote takes the rest of the
        // format.
        if (c == u'"') {
            const qsizetype close = f.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? f.size() : close;
            r += QStringView(f).sliced(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (c == u'\\') {
            if (i + 1 < f.size())
                r += f[i + 1];
            i += 2;
            continue;
        }
        // The longer markers are tried before "A/P"; the case of the first letter picks the output
        // case, "am/pm" giving "am" or "pm".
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
        // Runs count same letters case-blind, so "DD" and "dd" mean the same code.
        const qsizetype n = runLength(f, i);
        bool code = true;
        switch (c.toLower().unicode()) {
        // d and dd give the padded day, ddd and dddd the short and long weekday name, ddddd the
        // short date, six or more the long date.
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
            // A single "w" numbers weekdays from Sunday: Qt's Monday 1 becomes 2 and Sunday 7
            // becomes 1; two or more give the ISO week number.
            r += QString::number(n == 1 ? date.dayOfWeek() % 7 + 1 : date.weekNumber());
            break;
        case u'm':
            // Minutes rather than month when an "h" came just before or an "s" follows, so "mm:ss"
            // shows minutes but "dd.mm.yyyy" the month.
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
            // Quarter from the month: May, 5, gives (4 / 3) + 1 = 2.
            r += QString::number((date.month() - 1) / 3 + 1);
            break;
        case u'y':
            // A single "y" is the day of the year, "yy" and "yyy" the year modulo 100 in two
            // digits, four or more the full year.
            if (n == 1)
                r += QString::number(date.dayOfYear());
            else if (n <= 3)
                r += padded(date.year() % 100, 2);
            else
                r += padded(date.year(), 4);
            break;
        case u'h': {
            int h = time.hour();
            // In 12-hour mode 0 and 12 both show as 12 and 13 as 1.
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
            r += loc.toString(date, shortDateFormat());
            // "c" adds the time only when it is not midnight, so a pure date shows as a date
            // alone.
            if (time != QTime(0, 0))
                r += u' ' + longTime();
            break;
        case u't':
            // Only a run of exactly five is a code; any other run of "t" falls through, and each
            // letter is copied as a literal.
            if (n == 5)
                r += longTime();
            else
                code = false;
            break;
        default:
            code = false;
        }
        if (code) {
            any = true;
            // Whole runs are consumed at once; only code letters set `any`.
            afterHour = c.toLower() == u'h';
            i += n;
            continue;
        }
        // Every other sign, including letters without a code meaning, is copied one at a time.
        if (c == u'/')
            r += dateSeparator();
        else
            r += c;
        ++i;
    }
    // A format without a single code leaves `out` untouched and lets the caller try text patterns.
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
        // The 'e' form with 14 decimals gives 15 significant digits, e.g. 2.675 as
        // "2.67500000000000e+00": digits "267500000000000", exponent 0.
        const QString e = QString::number(a, 'e', 14);
        const qsizetype ePos = e.indexOf(u'e');
        QString digits = e.left(ePos);
        digits.remove(u'.');
        const int exponent = e.mid(ePos + 1).toInt();
        qsizetype pointPos = exponent + 1; // digits before the decimal point
        // Small values get zeros in front: 0.00123 has exponent -3, so two zeros are prepended and
        // the integer part stays empty.
        if (pointPos <= 0) {
            digits.prepend(QString(-pointPos, u'0'));
            pointPos = 0;
        } else if (pointPos > digits.size()) {
            digits.append(QString(pointPos - digits.size(), u'0'));
        }
        intDigits = digits.left(pointPos);
        fracDigits = digits.mid(pointPos);
    }
    // Zero or negative input leaves both parts empty, so the fraction is just padded to `decimals`
    // zeros.
    if (fracDigits.size() > decimals) {
        // Only the first dropped digit decides: for 2.675 and two places it is "5", so "2"+"67"
        // rounds up.
        const bool up = fracDigits[decimals] >= u'5';
        fracDigits.truncate(decimals);
        if (up) {
            QString all = intDigits + fracDigits;
            qsizetype k = all.size() - 1;
            // The carry runs through the integer digits too: 9.996 with two places gives "999",
            // then "000" and a new leading "1", splitting into "10" and "00".
            while (k >= 0 && all[k] == u'9')
                all[k--] = u'0';
            if (k >= 0)
                all[k] = QChar(all[k].unicode() + 1);
            else
                all.prepend(u'1');
            intDigits = all.left(all.size() - decimals);
            fracDigits = all.right(decimals);
        }
    } else {
        fracDigits.append(QString(decimals - fracDigits.size(), u'0'));
    }
    // Leading zeros are removed so the integer part of 0.5 is empty; "0" placeholders add them
    // back where the format asks.
    qsizetype lead = 0;
    while (lead < intDigits.size() && intDigits[lead] == u'0')
        ++lead;
    intDigits.remove(0, lead);
}

struct NumToken {
    // Zero and Hash are the digit placeholders; Literal carries text to copy, Exponent the two
    // signs such as "E+".
    enum Kind { Zero, Hash, Point, Comma, Percent, Exponent, Literal } kind;
    QString text;
    bool isDigit() const { return kind == Zero || kind == Hash; }
};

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
            // Only the first "." is the decimal point; any later one is kept as a literal.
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
    qsizetype point = -1, exponent = -1, digitCount = 0;
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        // A point after the exponent mark does not split integer and fraction places.
        if (tokens[k].kind == NumToken::Point && point < 0 && exponent < 0)
            point = k;
        else if (tokens[k].kind == NumToken::Exponent && exponent < 0)
            exponent = k;
        if (tokens[k].isDigit())
            ++digitCount;
    }
    // Without digit placeholders a section is a number format only when the format has several
    // sections, as in "0;\"minus\""; commas and points are then dropped and only literals and "%"
    // are kept.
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
    // Commas right of the last integer placeholder scale down: "0,," divides by a million; a comma
    // between placeholders turns on grouping; commas before the first placeholder have no effect.
    for (qsizetype k = 0; k < intEnd; ++k) {
        if (tokens[k].kind != NumToken::Comma)
            continue;
        if (k > lastIntDigit && lastIntDigit >= 0)
            ++scaling; // commas right of the digits divide by 1000 each
        else if (k > firstIntDigit && firstIntDigit >= 0)
            grouping = true;
    }
    // fracMax counts every fraction placeholder, fracMin only the "0" ones; trailing zeros beyond
    // fracMin are trimmed below.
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
    if (fracMax > 400 || percents > 20 || scaling > 100)
        return false;

    // Each "%" multiplies by 100, so 0.125 with "0.0%" becomes 12.5 and shows as "12.5%".
    double a = value * std::pow(100.0, percents) / std::pow(1000.0, scaling);
    int exp10 = 0;
    QString intDigits, fracDigits;
    if (exponent >= 0) {
        // The mantissa keeps as many integer digits as the format has integer placeholders: 12345
        // with "0.00E+00" gives exp10 4 and "1.23E+04"; with "00.0E+0" exp10 is 3 and the mantissa
        // 12.3.
        const int lead = qMax(1, intPlaces);
        if (a > 0) {
            exp10 = int(std::floor(std::log10(a))) - (lead - 1);
            a /= std::pow(10.0, exp10);
        }
        decimalDigits(a, fracMax, intDigits, fracDigits);
        // 9.996 with "0.00E+00" first rounds to "10.00"; the exponent grows to 1 and 0.9996 is
        // rounded again, giving "1.00E+01".
        if (intDigits.size() > lead) { // rounding carried into a new digit
            ++exp10;
            decimalDigits(a / 10.0, fracMax, intDigits, fracDigits);
        }
    } else {
        decimalDigits(a, fracMax, intDigits, fracDigits);
    }
    if (!std::isfinite(a))
        return false;
    // With "0.##", 2.50 becomes "2.5" and 3.00 keeps no fraction at all.
    while (fracDigits.size() > fracMin && fracDigits.endsWith(u'0'))
        fracDigits.chop(1);
    // Padding to the count of "0" placeholders: 5 with "000" gives "005".
    if (intDigits.size() < intZeros)
        intDigits.prepend(QString(intZeros - intDigits.size(), u'0'));

    const QLocale loc;
    const QString group = loc.groupSeparator();

    // Integer part, right to left: digits fill the placeholders, the leftmost takes the rest.
    QStringList pieces; // reversed
    qsizetype remaining = intDigits.size();
    int emitted = 0;
    // Pieces are collected right to left; a group separator goes before every third digit counted
    // from the right.
    const auto emitDigit = [&] {
        if (grouping && emitted > 0 && emitted % 3 == 0)
            pieces << group;
        pieces << QString(intDigits[--remaining]);
        ++emitted;
    };
    // With no integer placeholders, as in ".00", all integer digits are placed first and end up
    // right before the decimal point.
    if (intPlaces == 0) {
        while (remaining > 0)
            emitDigit();
    }
    int placesLeft = intPlaces;
    // Placeholders take one digit each from the right, and the leftmost takes all that remain:
    // 12345 with "#0" gives "12345"; commas are not copied, grouping comes from emitDigit.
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

    // The locale's decimal point appears only when fraction digits remain after trimming.
    if (!fracDigits.isEmpty())
        r += loc.decimalPoint();
    qsizetype next = 0;
    // Fraction digits fill placeholders left to right; placeholders beyond the remaining digits
    // print nothing.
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
        // The mark keeps its own case; a minus is always shown for a negative exponent, a plus
        // only for "E+" or "e+".
        r += mark[0];
        if (exp10 < 0)
            r += u'-';
        else if (mark[1] == u'+')
            r += u'+';
        // The exponent is padded to the count of "0" placeholders after the mark and written once,
        // at the first placeholder: exp10 4 with "E+000" gives "E+004".
        QString digits = QString::number(std::abs(exp10));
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
    QStringList sections;
    QString current;
    // Quotes stay in the sections for numberTokens; a backslash pair is copied whole, so an
    // escaped ";" or quote neither splits nor toggles.
    bool quoted = false;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == u'"')
            quoted = !quoted;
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

bool formatNumber(double v, const QString &f, QString &out)
{
    const QStringList sections = formatSections(f);
    QString section = sections[0];
    bool sign = v < 0;
    // A non-empty negative section writes its own sign, so the minus is dropped: -5 with "0;(0)"
    // gives "(5)". An empty section falls back to the first with a minus.
    if (v < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        section = sections[1];
        sign = false;
    } else if (v == 0 && sections.size() >= 3 && !sections[2].isEmpty()) {
        section = sections[2];
    }
    QString r;
    if (!formatNumberSection(std::fabs(v), section, sections.size() > 1, r))
        return false;
    // A negative value whose shown digits are all zero gets no minus: -0.004 with "0.00" gives
    // "0.00".
    bool allZero = true;
    for (QChar c : r) {
        if (c.isDigit() && c != u'0')
            allZero = false;
    }
    out = sign && !allZero ? u'-' + r : r;
    return true;
}

// Named formats of the platform's format function.
bool formatNamed(double number, bool numeric, const QDateTime *dt, const QString &f, QString &out)
{
    // Names match case-blind; each numeric name needs a number and fails otherwise, so the caller
    // goes on to patterns.
    const QString name = f.toLower();
    const bool german = isGermanLocale();
    const auto choice = [&](const char *de, const char *en, const char *deOff, const char *enOff) {
        if (!numeric)
            return false;
        // Zero picks the "off" word and any other number the "on" word; a German default locale
        // picks the German pair.
        out = QString::fromUtf8(number != 0 ? (german ? de : en) : (german ? deOff : enOff));
        return true;
    };
    if (name == u"general number") {
        if (!numeric)
            return false;
        out = NumberToText(number);
        return true;
    }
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
    // The index into this list drives the switch below, so its order must match the cases.
    static const QStringList dateNames = {QStringLiteral("general date"), QStringLiteral("long date"), QStringLiteral("medium date"), QStringLiteral("short date"),
                                          QStringLiteral("long time"), QStringLiteral("medium time"), QStringLiteral("short time")};
    const qsizetype which = dateNames.indexOf(name);
    if (which < 0)
        return false;
    // A date name on a value that is no date fails rather than showing day zero.
    if (!dt)
        return false;
    const QLocale loc;
    switch (which) {
    // General date shows the time only when it is not midnight, through the "c" code.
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
    QString pattern = f;
    int caseChange = 0;
    // A run of "<" and ">" is allowed; the last sign wins, so "<>" makes upper case.
    while (!pattern.isEmpty() && (pattern[0] == u'<' || pattern[0] == u'>')) {
        caseChange = pattern[0] == u'<' ? -1 : 1;
        pattern.remove(0, 1);
    }
    bool leftToRight = false;
    if (pattern.startsWith(u'!')) {
        leftToRight = true;
        pattern.remove(0, 1);
    }
    // Without a case sign and without "@" or "&" the format is not a text pattern.
    if (caseChange == 0 && !pattern.contains(u'@') && !pattern.contains(u'&'))
        return false;
    QString v = caseChange > 0 ? UpperText(value) : caseChange < 0 ? LowerText(value) : value;
    // A case sign alone: the changed value followed by the rest of the pattern, so "abc" with ">"
    // gives "ABC".
    if (!pattern.contains(u'@') && !pattern.contains(u'&')) {
        out = v + pattern;
        return true;
    }
    qsizetype places = pattern.count(u'@') + pattern.count(u'&');
    QString r;
    // With "!" the value fills from the left; a missing character gives a blank for "@" and
    // nothing for "&", and extra characters follow the pattern: "ab" with "!@@@" gives "ab ".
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
        // By default the value fills from the right and the leftmost placeholder takes everything
        // left over: "abcde" with "@@-@@" gives "abc-de", "ab" with "@@@" gives " ab".
        qsizetype next = v.size() - 1;
        QStringList pieces;
        for (qsizetype k = pattern.size() - 1; k >= 0; --k) {
            const QChar c = pattern[k];
            if (c == u'@' || c == u'&') {
                --places;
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

} // namespace

// Day zero of the number-to-date reading: 0 is 30 December 1899, 1 is the day after.
QDate dayZero() { return QDate(1899, 12, 30); }

// Decided by the default QLocale's language only, not its country.
bool isGermanLocale() { return QLocale().language() == QLocale::German; }

QString shortDateFormat()
{
    // Four-digit years, as the desktop's short date shows them.
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    // A two-digit year code is widened everywhere in the format: "dd.MM.yy" becomes "dd.MM.yyyy".
    if (!f.contains(QStringLiteral("yyyy")))
        f.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return f;
}

// Millimetres and the like: rounded to two decimals, the user's decimal separator.
QString twoDecimals(double value)
{
    QString out;
    // Infinite or NaN values give an empty text; otherwise at most two decimals, 1.005 giving
    // "1.01" and 3 giving "3".
    return std::isfinite(value) && formatNumber(value, QStringLiteral("0.##"), out) ? out : QString();
}

bool formatValue(const QString &value, const QString &f, QString &out)
{
    // An empty format never applies, so the value is kept as it is.
    if (f.isEmpty())
        return false;
    double number = 0;
    const bool numeric = parseNumeric(value, number);
    QDateTime dt;
    // A number is also read as a day count, so "45000" with "dd.mm.yyyy" shows a date: the
    // single-section pattern has no digit placeholders, formatNumber fails and the date pattern
    // runs.
    const bool dated = numeric ? numberToDateTime(number, dt) : parseDateTime(value, dt);
    // Order matters: named formats first, then number, date and finally text patterns; the first
    // that applies wins.
    if (formatNamed(number, numeric, dated ? &dt : nullptr, f, out))
        return true;
    if (numeric && formatNumber(number, f, out))
        return true;
    if (dated && formatDateTime(dt, f, out))
        return true;
    // Text patterns get the value as written, numbers included.
    return formatText(value, f, out);
}

bool formatDateTimeValue(const QDateTime &dt, const QString &f, QString &out)
{
    // Number is 0 and marked non-numeric, so only the date and time names can match before the
    // date patterns.
    return formatNamed(0, false, &dt, f, out) || formatDateTime(dt, f, out);
}

} // namespace velmo
