// Variant conversions, number and date texts, comparison, and the one table of error texts.
#include "languages/vbscript/value.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace velmo::vbscript {

Object::~Object() = default;

// Maps an error number to its German message, and unknown numbers get a generic unknown runtime
// error text. The parser's fail and raise both use it, so every message comes from this one table.
QString errorText(int number)
{
    switch (number) {
    case 5: return QStringLiteral("Ungültiger Prozeduraufruf oder ungültiges Argument");
    case 6: return QStringLiteral("Überlauf");
    case 7: return QStringLiteral("Nicht genügend Speicher");
    case 9: return QStringLiteral("Index außerhalb des gültigen Bereichs");
    case 10: return QStringLiteral("Dieses Datenfeld ist fixiert oder vorübergehend gesperrt");
    case 11: return QStringLiteral("Division durch Null");
    case 13: return QStringLiteral("Typen unverträglich");
    case 14: return QStringLiteral("Nicht genügend Zeichenfolgenspeicher");
    case 28: return QStringLiteral("Nicht genügend Stapelspeicher");
    case 35: return QStringLiteral("Sub oder Function nicht definiert");
    case 91: return QStringLiteral("Objektvariable nicht festgelegt");
    case 92: return QStringLiteral("For-Schleife nicht initialisiert");
    case 94: return QStringLiteral("Unzulässige Verwendung von Null");
    case 424: return QStringLiteral("Objekt erforderlich");
    case 429: return QStringLiteral("Objekterstellung durch ActiveX-Komponente nicht möglich");
    case 438: return QStringLiteral("Objekt unterstützt diese Eigenschaft oder Methode nicht");
    case 445: return QStringLiteral("Objekt unterstützt diese Aktion nicht");
    case 450: return QStringLiteral("Falsche Anzahl an Argumenten oder ungültige Eigenschaftszuweisung");
    case 451: return QStringLiteral("Objekt ist keine Auflistung");
    case 457: return QStringLiteral("Dieser Schlüssel ist bereits einem Element dieser Auflistung zugeordnet");
    case 500: return QStringLiteral("Variable ist nicht definiert");
    case 501: return QStringLiteral("Zuweisung nicht zulässig");
    case 32811: return QStringLiteral("Element nicht gefunden");
    case 1002: return QStringLiteral("Syntaxfehler");
    case 1005: return QStringLiteral("'(' erwartet");
    case 1006: return QStringLiteral("')' erwartet");
    case 1010: return QStringLiteral("Bezeichner erwartet");
    case 1011: return QStringLiteral("'=' erwartet");
    case 1012: return QStringLiteral("'If' erwartet");
    case 1013: return QStringLiteral("'To' erwartet");
    case 1014: return QStringLiteral("'End' erwartet");
    case 1015: return QStringLiteral("'Function' erwartet");
    case 1016: return QStringLiteral("'Sub' erwartet");
    case 1017: return QStringLiteral("'Then' erwartet");
    case 1018: return QStringLiteral("'Wend' erwartet");
    case 1019: return QStringLiteral("'Loop' erwartet");
    case 1020: return QStringLiteral("'Next' erwartet");
    case 1021: return QStringLiteral("'Case' erwartet");
    case 1022: return QStringLiteral("'Select' erwartet");
    case 1023: return QStringLiteral("Ausdruck erwartet");
    case 1024: return QStringLiteral("Anweisung erwartet");
    case 1025: return QStringLiteral("Anweisungsende erwartet");
    case 1026: return QStringLiteral("Ganzzahlige Konstante erwartet");
    case 1027: return QStringLiteral("'While' oder 'Until' erwartet");
    case 1031: return QStringLiteral("Ungültige Zahl");
    case 1032: return QStringLiteral("Ungültiges Zeichen");
    case 1033: return QStringLiteral("Nicht abgeschlossene Zeichenfolgenkonstante");
    case 1039: return QStringLiteral("Ungültige 'Exit'-Anweisung");
    case 1041: return QStringLiteral("Name neu definiert");
    case 1045: return QStringLiteral("Literalkonstante erwartet");
    case 1046: return QStringLiteral("'In' erwartet");
    default: return QStringLiteral("Unbekannter Laufzeitfehler");
    }
}

// Runtime errors made here carry no source position. When a detail is given, it is added after a
// colon in single quotes, for example the offending text in a type mismatch.
void raise(int number, const QString &detail)
{
    VbError e;
    e.number = number;
    e.description = errorText(number);
    if (!detail.isEmpty())
        e.description += QStringLiteral(": '") + detail + u'\'';
    throw e;
}

// Picks the smallest type that holds v: 16-bit range gives Integer, 32-bit range gives Long, and
// anything larger gives Double. For example, 40000 becomes Long and 3000000000 becomes Double.
Value Value::integer(std::int64_t v)
{
    Value r;
    if (v >= -32768 && v <= 32767) {
        r.type = VT::Integer;
        r.i = v;
    } else if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
        r.type = VT::Long;
        r.i = v;
    } else {
        r.type = VT::Double;
        r.d = double(v);
    }
    return r;
}

// Like integer, but never Integer: small values are widened to Long, while values past 32 bits
// still become Double.
Value Value::longValue(std::int64_t v)
{
    Value r = integer(v);
    if (r.type == VT::Integer)
        r.type = VT::Long;
    return r;
}

Value Value::dbl(double v)
{
    Value r;
    r.type = VT::Double;
    r.d = v;
    return r;
}

Value Value::date(double v)
{
    Value r;
    r.type = VT::Date;
    r.d = v;
    return r;
}

// True is stored as -1 and False as 0, so numeric conversions of True such as toLong yield -1.
Value Value::boolean(bool v)
{
    Value r;
    r.type = VT::Boolean;
    r.i = v ? -1 : 0;
    return r;
}

Value Value::text(QString v)
{
    Value r;
    r.type = VT::String;
    r.s = std::move(v);
    return r;
}

Value Value::null()
{
    Value r;
    r.type = VT::Null;
    return r;
}

Value Value::object(std::shared_ptr<Object> o)
{
    Value r;
    r.type = VT::Object;
    r.obj = std::move(o);
    return r;
}

// Boolean and Date count as numeric here, while a String never does, even one that reads as a
// number.
bool Value::isNumeric() const
{
    switch (type) {
    case VT::Integer: case VT::Long: case VT::Byte: case VT::Boolean:
    case VT::Single: case VT::Double: case VT::Currency: case VT::Date:
        return true;
    default:
        return false;
    }
}

namespace {

// Reads the default QLocale at each call, so a locale change takes effect for later conversions.
bool germanLocale()
{
    return QLocale().language() == QLocale::German;
}

// Uses the first character of the locale's decimal point, with '.' when the locale gives none.
QChar decimalSign()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.at(0);
}

// Unwraps an object by invoking its member with an empty name and no arguments. Nothing is error
// 91, and a result that is again an object is error 13, so only one level is unwrapped.
Value defaultMember(const Value &v)
{
    if (!v.obj)
        raise(91);
    std::vector<Value> none;
    Value r = v.obj->invoke(QString(), none, nullptr);
    if (r.type == VT::Object)
        raise(13);
    return r;
}

const QDate &epoch()
{
    // Day zero of date serials: serial n is n days after this date. The local static is built
    // once.
    static const QDate d(1899, 12, 30);
    return d;
}

// Banker's rounding, as CInt and CLng round.
double roundEven(double v)
{
    // std::nearbyint follows the current rounding mode. Under the default round-to-nearest, halves
    // go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(v);
}

} // namespace

// Accepts surrounding whitespace, one sign optionally followed by spaces, then either an &H or &O
// number or decimal digits with an optional exponent. It returns false instead of throwing, and
// out is written only on success.
bool parseNumber(const QString &text, double &out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    qsizetype p = 0;
    const qsizetype n = t.size();
    bool negative = false;
    if (t[p] == u'+' || t[p] == u'-') {
        negative = t[p] == u'-';
        ++p;
        while (p < n && t[p].isSpace())
            ++p;
    }
    if (p + 1 < n && t[p] == u'&' && (t[p + 1] == u'H' || t[p + 1] == u'h' || t[p + 1] == u'O' || t[p + 1] == u'o')) {
        const int base = (t[p + 1] == u'H' || t[p + 1] == u'h') ? 16 : 8;
        bool ok = false;
        // An empty or invalid digit run after &H or &O fails. Values up to 0xFFFF wrap as 16-bit
        // signed and larger ones as 32-bit signed: &HFFFF gives -1, &H10000 gives 65536,
        // &HFFFFFFFF gives -1.
        const qulonglong v = t.mid(p + 2).toULongLong(&ok, base);
        if (!ok || v > 0xFFFFFFFFull)
            return false;
        std::int64_t s = v <= 0xFFFF ? std::int16_t(std::uint16_t(v)) : std::int32_t(std::uint32_t(v));
        out = negative ? -double(s) : double(s);
        return true;
    }
    const QChar dec = decimalSign();
    QByteArray ascii;
    ascii.reserve(n - p + 1);
    bool digits = false, seenPoint = false, seenExp = false;
    // The text is rebuilt as ASCII with '.' as the point. Either the locale sign or '.' is taken
    // as the one decimal point, so under a ',' locale both 1,5 and 1.5 give 1.5. 1.000,5 fails at
    // the second point, and any other character rejects the text.
    for (; p < n; ++p) {
        const QChar c = t[p];
        if (c >= u'0' && c <= u'9') {
            ascii += char(c.unicode());
            digits = true;
        } else if ((c == dec || c == u'.') && !seenPoint && !seenExp) {
            ascii += '.';
            seenPoint = true;
        } else if ((c == u'e' || c == u'E') && digits && !seenExp) {
            ascii += 'e';
            seenExp = true;
            if (p + 1 < n && (t[p + 1] == u'+' || t[p + 1] == u'-'))
                ascii += char(t[++p].unicode());
            if (p + 1 >= n || !t[p + 1].isDigit())
                return false;
        } else {
            return false;
        }
    }
    // Text with no digits at all, such as a lone '.', is not a number.
    if (!digits)
        return false;
    bool ok = false;
    const double v = ascii.toDouble(&ok);
    // A result outside the double range, such as 1e400, is rejected rather than returned as
    // infinity.
    if (!ok || !std::isfinite(v))
        return false;
    out = negative ? -v : v;
    return true;
}

QString numberText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("Unendlich") : QStringLiteral("-Unendlich");
    if (v == std::trunc(v) && std::fabs(v) < 1e15)
        return QString::number(std::int64_t(v));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", v);
    QString s = QString::fromLatin1(buf);
    const QChar dec = decimalSign();
    if (dec != u'.')
        s.replace(u'.', dec);
    return s;
}

// German locales get Wahr and Falsch; every other locale gets True and False.
QString boolText(bool v)
{
    if (germanLocale())
        return v ? QStringLiteral("Wahr") : QStringLiteral("Falsch");
    return v ? QStringLiteral("True") : QStringLiteral("False");
}

// The whole part is the day number from epoch and the fraction is the time of day, taken from its
// absolute value, so -1.25 is day -1 at 06:00. Seconds are rounded and capped at 23:59:59. A pure
// time on day 0 prints only the time, and midnight prints only the date.
QString dateText(double v)
{
    const double days = std::trunc(v);
    const double frac = std::fabs(v - days);
    const QLocale locale;
    QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    // A two-digit year in the locale's short format is widened to four digits.
    if (!dateFormat.contains(QLatin1String("yyyy")))
        dateFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    // The 12-hour clock is used only when the locale's short time format contains AP.
    const QString timeFormat = shortTime.contains(QLatin1String("AP"), Qt::CaseInsensitive)
        ? QStringLiteral("h:mm:ss AP") : QStringLiteral("HH:mm:ss");
    long long secs = std::llround(frac * 86400.0);
    if (secs >= 86400)
        secs = 86399;
    const QTime time = QTime(0, 0).addSecs(int(secs));
    if (days == 0 && secs != 0)
        return locale.toString(time, timeFormat);
    const QDate date = epoch().addDays(qint64(days));
    QString out = locale.toString(date, dateFormat);
    if (secs != 0)
        out += u' ' + locale.toString(time, timeFormat);
    return out;
}

bool parseDate(const QString &text, double &out)
{
    // Matches an optional date a sep b sep c, with the same separator both times, and an optional
    // time h:mm[:ss] with an optional AM or PM.
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(?:(\\d{1,4})([./-])(\\d{1,2})\\2(\\d{1,4}))?(?:(?:\\s+|T|^)(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*([AaPp][Mm])?)?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    // The regex also matches blank text, so that case is rejected separately.
    if (!m.hasMatch() || text.trimmed().isEmpty())
        return false;
    double days = 0;
    if (m.capturedLength(1) > 0) {
        int a = m.captured(1).toInt(), b = m.captured(3).toInt(), c = m.captured(4).toInt();
        const QString sep = m.captured(2);
        int y, mo, d;
        // A four-digit first field means year-month-day, '/' means month/day/year, and '.' or '-'
        // means day.month.year.
        if (m.capturedLength(1) == 4) { // 2026-12-31
            y = a; mo = b; d = c;
        } else if (sep == QLatin1String("/")) { // 12/31/2026
            mo = a; d = b; y = c;
        } else { // 31.12.2026, 31-12-2026
            d = a; mo = b; y = c;
        }
        // A one- or two-digit year below 30 lands in the 2000s and the rest in the 1900s, so
        // 31.12.29 is 2029 and 31.12.30 is 1930. Three-digit years are kept as written.
        if (m.capturedLength(4) <= 2 && m.capturedLength(1) != 4)
            y += y < 30 ? 2000 : 1900;
        const QDate date(y, mo, d);
        if (!date.isValid())
            return false;
        days = double(epoch().daysTo(date));
    }
    double frac = 0;
    if (m.capturedLength(5) > 0) {
        int h = m.captured(5).toInt();
        const int mi = m.captured(6).toInt(), s = m.captured(7).toInt();
        // With AM or PM the hour must be 1 to 12. 12 AM maps to 0, 12 PM to 12, and 1 PM to 13.
        if (m.capturedLength(8) > 0) {
            if (h < 1 || h > 12)
                return false;
            const bool pm = m.captured(8).at(0).toUpper() == u'P';
            h = h % 12 + (pm ? 12 : 0);
        }
        if (h > 23 || mi > 59 || s > 59)
            return false;
        frac = (h * 3600 + mi * 60 + s) / 86400.0;
    }
    // At least one of the date and the time must be present.
    if (m.capturedLength(1) == 0 && m.capturedLength(5) == 0)
        return false;
    // For negative day numbers the fraction is subtracted, matching how dateText reads the time
    // from the absolute fraction: day -1 at 06:00 is stored as -1.25.
    out = days >= 0 ? days + frac : days - frac;
    return true;
}

// Empty gives 0. Null is error 94. Strings must parse as numbers, or error 13 is raised with up to
// 60 characters of the text. Objects convert through their default member, and arrays and other
// types are error 13.
double toDouble(const Value &v)
{
    switch (v.type) {
    case VT::Empty: return 0;
    case VT::Null: raise(94);
    case VT::Integer: case VT::Long: case VT::Byte: case VT::Boolean: return double(v.i);
    case VT::Single: case VT::Double: case VT::Currency: case VT::Date: return v.d;
    case VT::String: {
        double d;
        if (parseNumber(v.s, d))
            return d;
        raise(13, v.s.left(60));
    }
    case VT::Object: return toDouble(defaultMember(v));
    default: raise(13);
    }
}

// Integer-like types are returned unchanged. Everything else is rounded half to even and must fit
// 32 bits, or error 6: 2.5 gives 2, and 3000000000 fails. The negated range test also rejects NaN.
std::int64_t toLong(const Value &v)
{
    if (v.type == VT::Integer || v.type == VT::Long || v.type == VT::Byte || v.type == VT::Boolean)
        return v.i;
    const double d = roundEven(toDouble(v));
    if (!(d >= -2147483648.0 && d <= 2147483647.0))
        raise(6);
    return std::int64_t(d);
}

// Same as toLong, but limited to the 16-bit range, so 40000 is error 6.
std::int64_t toInteger(const Value &v)
{
    const std::int64_t l = toLong(v);
    if (l < -32768 || l > 32767)
        raise(6);
    return l;
}

// Strings accept true and false in English or German, in any case and with surrounding spaces.
// Other text must parse as a number, which is true when nonzero, so "2" is true and "yes" is error
// 13.
bool toBool(const Value &v)
{
    switch (v.type) {
    case VT::Empty: return false;
    case VT::Null: raise(94);
    case VT::Integer: case VT::Long: case VT::Byte: case VT::Boolean: return v.i != 0;
    case VT::Single: case VT::Double: case VT::Currency: case VT::Date: return v.d != 0;
    case VT::String: {
        const QString t = v.s.trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("wahr"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("falsch"), Qt::CaseInsensitive) == 0)
            return false;
        double d;
        if (parseNumber(t, d))
            return d != 0;
        raise(13, v.s.left(60));
    }
    case VT::Object: return toBool(defaultMember(v));
    default: raise(13);
    }
}

// Empty gives an empty string, while Null is error 94 rather than a text. Booleans use the
// locale's words, and dates use dateText.
QString toText(const Value &v)
{
    switch (v.type) {
    case VT::Empty: return QString();
    case VT::Null: raise(94);
    case VT::Boolean: return boolText(v.i != 0);
    case VT::Integer: case VT::Long: case VT::Byte: return QString::number(v.i);
    case VT::Single: case VT::Double: case VT::Currency: return numberText(v.d);
    case VT::Date: return dateText(v.d);
    case VT::String: return v.s;
    case VT::Object: return toText(defaultMember(v));
    default: raise(13);
    }
}

// Strings must have a date or time shape: a bare "45000" has neither and gives error 13. Other
// values convert as numbers and must lie inside the date serial range, or error 6.
double toDate(const Value &v)
{
    if (v.type == VT::String) {
        double d;
        if (parseDate(v.s, d))
            return d;
        raise(13, v.s.left(60));
    }
    const double d = toDouble(v);
    if (!(d >= -657434.0 && d < 2958466.0)) // years 100 to 9999
        raise(6);
    return d;
}

// Returns -1, 0 or 1 for a relative to b, or 2 when either side is Null, checked before objects
// are unwrapped. Two strings compare as text, ignoring case under textCompare. Otherwise
// everything compares as numbers, except the string cases below.
int compare(const Value &a0, const Value &b0, bool textCompare)
{
    if (a0.type == VT::Null || b0.type == VT::Null)
        return 2;
    const Value a = a0.type == VT::Object ? defaultMember(a0) : a0;
    const Value b = b0.type == VT::Object ? defaultMember(b0) : b0;
    if (a.type == VT::Array || b.type == VT::Array)
        raise(13);
    const bool as = a.type == VT::String, bs = b.type == VT::String;
    if (as || bs) {
        double x, y;
        if (as && bs) {
            const int c = QString::compare(a.s, b.s, textCompare ? Qt::CaseInsensitive : Qt::CaseSensitive);
            return c < 0 ? -1 : c > 0 ? 1 : 0;
        }
        const Value &str = as ? a : b;
        const Value &other = as ? b : a;
        // A string against Empty: an empty string is equal, and any other string is greater.
        if (other.type == VT::Empty) {
            const int c = str.s.isEmpty() ? 0 : 1;
            return as ? c : -c;
        }
        // A text that reads as a number compares as that number; other text is greater.
        if (!parseNumber(str.s, x))
            return as ? 1 : -1;
        y = toDouble(other);
        const int c = x < y ? -1 : x > y ? 1 : 0;
        // The comparison result is computed as string versus other, then negated when the string
        // was b. For example, compare("10", 9) gives 1 and compare(5, "abc") gives -1.
        return as ? c : -c;
    }
    const double x = toDouble(a), y = toDouble(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// A whole result with an Integer or Long hint becomes the smallest integer type that holds it, but
// a Long hint never drops to Integer. Otherwise the result is a Double. For example, 32768 with an
// Integer hint becomes Long. The 9e18 bound keeps the int64 conversion in range.
Value numberResult(double v, VT hint)
{
    if ((hint == VT::Integer || hint == VT::Long) && v == std::trunc(v) && std::fabs(v) < 9e18) {
        Value r = Value::integer(std::int64_t(v));
        if (hint == VT::Long && r.type == VT::Integer)
            r.type = VT::Long;
        return r;
    }
    return Value::dbl(v);
}

// Arrays and Missing report fixed codes, and every other type reports its VT enumerator value, so
// VT's numbering is what scripts see.
int varType(const Value &v)
{
    if (v.type == VT::Array)
        return 8204;
    if (v.type == VT::Missing)
        return 10;
    return int(v.type);
}

// Object reports the object's own typeName, or Nothing for a null pointer. Missing reports as
// Error.
QString typeName(const Value &v)
{
    switch (v.type) {
    case VT::Empty: return QStringLiteral("Empty");
    case VT::Null: return QStringLiteral("Null");
    case VT::Integer: return QStringLiteral("Integer");
    case VT::Long: return QStringLiteral("Long");
    case VT::Single: return QStringLiteral("Single");
    case VT::Double: return QStringLiteral("Double");
    case VT::Currency: return QStringLiteral("Currency");
    case VT::Date: return QStringLiteral("Date");
    case VT::String: return QStringLiteral("String");
    case VT::Object: return v.obj ? v.obj->typeName() : QStringLiteral("Nothing");
    case VT::Error: case VT::Missing: return QStringLiteral("Error");
    case VT::Boolean: return QStringLiteral("Boolean");
    case VT::Byte: return QStringLiteral("Byte");
    case VT::Array: return QStringLiteral("Variant()");
    }
    return QStringLiteral("Unknown");
}

} // namespace velmo::vbscript
