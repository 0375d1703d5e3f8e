// The expression evaluator (a string-rewriting calculator with its own precedence, three-letter
// functions and degree trigonometry), text comparisons, conditions and wildcard matching.
#include "expression.h"

#include "platform/units.h"
#include "script/encoding.h"
#include "script/params.h"
#include "platform/user_locale.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <QVarLengthArray>

#include <bit>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace velmo {

namespace {

// Arguments of SIN, COS, TAN and COT are multiplied by this factor, and results of ASN, ACS and
// ATN are divided by it.
constexpr double kDegree = 0.017453292; // the language's degree factor, not pi/180
// The degree sign is the integer remainder operator: it has a level in kLevels and a case in
// applyOperator.
constexpr char16_t kDegreeSign = u'\u00B0';

// Right sides can nest only through ")" without "(" followed by more groups; legitimate
// expressions stay far below this, it only keeps hostile input off the stack.
constexpr int kMaxDepth = 200;

// Operators from weakest to strongest; the first one found splits the text.
constexpr char16_t kLevels[] = {u'_', u'&', u':', u'<', u'>', u'=', u'+', u'-',
                                u'*', kDegreeSign, u'\\', u'/', u'^', u'!'};
constexpr int kLevelCount = int(std::size(kLevels));

// Declared ahead because isOperatorChar uses it before its definition further down.
int levelOf(char16_t c);

// evalChain uses this to tell a binary "+" or "-" (after an operand) from a sign that belongs to
// the number after an operator.
bool isOperatorChar(QChar c) { return levelOf(c.unicode()) >= 0; }

bool isSign(char16_t op) { return op == u'+' || op == u'-'; }

// ASCII letters are shifted directly, for example 'q' (0x71) becomes 'Q' (0x51); other characters
// go through QChar::toUpper.
QChar upperChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return QChar(u >= 'a' && u <= 'z' ? char16_t(u - 32) : u);
    return c.toUpper();
}

bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Only U+0020 blanks are removed; tabs and other white space stay, unlike parseWhole, which trims
// everything isSpace accepts.
QStringView trimBlanks(QStringView v)
{
    qsizetype from = 0, to = v.size();
    while (from < to && v[from] == u' ')
        ++from;
    while (to > from && v[to - 1] == u' ')
        --to;
    return v.sliced(from, to - from);
}

QStringView leftTrimBlanks(QStringView v)
{
    qsizetype from = 0;
    while (from < v.size() && v[from] == u' ')
        ++from;
    return v.sliced(from);
}

// The last five characters are compared case-insensitively, so "3PIXEL" and "3 Pixel" both
// qualify; texts shorter than five never do.
bool endsWithPixel(QStringView v)
{
    static constexpr char16_t kPixel[] = u"pixel";
    if (v.size() < 5)
        return false;
    const QStringView tail = v.last(5);
    for (int i = 0; i < 5; ++i)
        if (tail[i].toLower().unicode() != kPixel[i])
            return false;
    return true;
}

using Separators = NumberFormat;

// State for one Calculate call: the user's separators, the nesting depth counted by calcFull's
// guard, and the factor finish applies to values written with a "pixel" suffix.
struct Eval {
    Separators seps;
    int depth = 0;
    double twipsPerPixel = kTwipsPerPixel96;
};

// ---- number texts -------------------------------------------------------------------------

double zeroIfOdd(double v) { return std::isfinite(v) && v != 0 ? v : 0.0; }

// s holds [-]digits[.digits][e[sign]digits] with at least one digit; "3." and ".5" allowed.
double fromAscii(std::string &s, bool &ok)
{
    // The point is normalised before from_chars: "3." and "3.e5" lose it ("3", "3e5"), while ".5"
    // and "-.5" get a zero ("0.5", "-0.5").
    const size_t point = s.find('.');
    if (point != std::string::npos) {
        if (point + 1 == s.size() || !std::isdigit(static_cast<unsigned char>(s[point + 1])))
            s.erase(point, 1);
        else if (point == 0 || s[point - 1] == '-')
            s.insert(point, 1, '0');
    }
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // Success needs the whole buffer consumed and a finite value; an out-of-range text such as
    // "1e400" fails and yields 0.
    ok = r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
    return ok ? zeroIfOdd(v) : 0.0;
}

// Exponent digits; false when there are so many that the value is out of range or zero anyway.
bool appendExponent(QStringView t, qsizetype &i, std::string &buf)
{
    // Leading zeros of the exponent are dropped, so "e0007" becomes "e7"; with no significant
    // digit (none, or all zeros) "e0" is written.
    buf += 'e';
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        buf += char(t[i++].unicode());
    qsizetype digits = 0;
    while (i < t.size() && isAsciiDigit(t[i])) {
        if (digits > 0 || t[i] != u'0') {
            if (++digits > 6)
                return false;
            buf += char(t[i].unicode());
        }
        ++i;
    }
    if (digits == 0)
        buf += '0';
    return true;
}

// The whole text as a number in the given separators; group separators only between digits.
bool parseWhole(QStringView text, QChar dec, QChar grp, double &out)
{
    // Any white space is trimmed here, not only blanks.
    qsizetype from = 0, to = text.size();
    while (from < to && text[from].isSpace())
        ++from;
    while (to > from && text[to - 1].isSpace())
        --to;
    const QStringView t = text.sliced(from, to - from);
    std::string buf;
    buf.reserve(size_t(t.size()) + 4);
    qsizetype i = 0;
    // A leading "+" is dropped and a "-" kept.
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        if (t[i] == u'-')
            buf += '-';
        ++i;
    }
    qsizetype digits = 0;
    while (i < t.size()) {
        // A group separator is skipped only with a digit before and after it: with "." as group
        // and "," as decimal, "1.234,5" builds "1234.5", while "1..2" stops at the first "." and
        // then fails the full-length check.
        if (isAsciiDigit(t[i])) {
            buf += char(t[i].unicode());
            ++digits;
        } else if (!grp.isNull() && t[i] == grp && digits > 0 && i + 1 < t.size() && isAsciiDigit(t[i + 1])) {
            // skipped
        } else {
            break;
        }
        ++i;
    }
    if (i < t.size() && t[i] == dec) {
        buf += '.';
        ++i;
        while (i < t.size() && isAsciiDigit(t[i])) {
            buf += char(t[i++].unicode());
            ++digits;
        }
    }
    // Integer and fraction digits count together, so a lone "-" or the decimal separator alone is
    // not a number.
    if (digits == 0)
        return false;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        const qsizetype expStart = i;
        if (!appendExponent(t, i, buf))
            return false;
        // An exponent marker must end in a digit: "1e" (nothing after it) and "1e+" (ends in the
        // sign) both fail.
        if (i == expStart || !isAsciiDigit(t[i - 1]))
            return false;
    }
    // Trailing text such as "12abc" fails here, leaving parseNumber to fall back to parseLeading.
    if (i != t.size())
        return false;
    bool ok = false;
    out = fromAscii(buf, ok);
    return ok;
}

// The leading numeric part with "." as decimal separator; blanks, tabs and line feeds inside
// are skipped. Anything else gives 0.
double parseLeading(QStringView t)
{
    // Blanks, tabs and line feeds are skipped between all parts, so "1 2 3" reads 123 and "- 5"
    // reads -5; reading stops at a second point, so "1.2.3" gives 1.2.
    std::string buf;
    qsizetype i = 0;
    const auto skip = [&] {
        while (i < t.size() && (t[i] == u' ' || t[i] == u'\t' || t[i] == u'\n'))
            ++i;
    };
    skip();
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        if (t[i] == u'-')
            buf += '-';
        ++i;
    }
    qsizetype digits = 0;
    bool point = false;
    for (skip(); i < t.size(); skip()) {
        if (isAsciiDigit(t[i])) {
            buf += char(t[i].unicode());
            ++digits;
        } else if (t[i] == u'.' && !point) {
            buf += '.';
            point = true;
        } else {
            break;
        }
        ++i;
    }
    if (digits == 0)
        return 0;
    // "d" and "D" also mark an exponent, but only when a digit follows (after an optional sign):
    // "2e" and "2e+x" read 2, while "2d3" reads 2000.
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E' || t[i] == u'd' || t[i] == u'D')) {
        qsizetype j = i + 1;
        if (j < t.size() && (t[j] == u'+' || t[j] == u'-'))
            ++j;
        if (j < t.size() && isAsciiDigit(t[j])) {
            ++i;
            // An exponent with more than six significant digits makes the whole text 0, not just
            // the exponent.
            if (!appendExponent(t, i, buf))
                return 0;
        }
    }
    bool ok = false;
    return fromAscii(buf, ok);
}

// Empty text skips the fast path, fails parseWhole and ends as 0 from parseLeading.
double parseNumber(QStringView text, const Separators &seps)
{
    // Whole numbers are by far the most common texts: read them without the general parser.
    if (!text.isEmpty() && text.size() <= 16) {
        // Up to 16 characters of optional "-" and digits cannot overflow qint64: 16 digits stay
        // below its maximum of about 9.2e18. "007" gives 7; a lone "-" goes to the general path.
        qsizetype i = text[0] == u'-' ? 1 : 0;
        if (i < text.size()) {
            qint64 whole = 0;
            for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
                whole = whole * 10 + (text[i].unicode() - u'0');
            if (i == text.size())
                return double(text[0] == u'-' ? -whole : whole);
        }
    }
    double v = 0;
    // Under a comma decimal, a text with "." and no "," is first read with "." as the decimal and
    // no grouping, so "1.5" gives 1.5 instead of the grouped 15.
    if (seps.decimal == u',' && text.contains(u'.') && !text.contains(u',')) {
        if (parseWhole(text, u'.', QChar(), v))
            return v;
    } else if (parseWhole(text, seps.decimal, seps.group, v)) {
        return v;
    }
    return parseLeading(text);
}

// Fixed notation as numbers are written: at most 15 significant digits (a double carries no
// more), then at most 15 decimals, so 12.3 reads "12.3" and not the binary's 12.300000000000001.
struct Fixed15 {
    // Room for the longest fixed text a finite double can produce: up to 309 integer digits, the
    // point and 15 decimals.
    char buf[400];
    const char *intBegin = buf;
    const char *intEnd = buf;
    const char *fracEnd = buf;
    bool negative = false;

    explicit Fixed15(double v)
    {
        if (!std::isfinite(v))
            v = 0;
        char sci[64];
        // Precision 14 in scientific notation gives 15 significant digits, one before the point
        // and 14 after, so digits[16] holds them all.
        const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific, 14);
        const char *p = sci;
        if (*p == '-') {
            negative = true;
            ++p;
        }
        char digits[16];
        int n = 0;
        for (; p < r.ptr && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9')
                digits[n++] = *p;
        int exp = 0;
        if (p < r.ptr) {
            const char *e = p + 1; // to_chars leaves the text unterminated
            // from_chars does not accept a leading "+", so it is skipped; a "-" is left for
            // from_chars to read.
            if (e < r.ptr && *e == '+')
                ++e;
            std::from_chars(e, r.ptr, exp);
        }
        // Decimal digits of the value: int part, then fraction (at most 15 places, rounded).
        std::string intPart;
        std::string frac;
        // With exponent 2 the digits of 1.23456789012345e+02 split into "123" and "456789012345";
        // a negative exponent pads the fraction with -exp-1 zeros, so 1.5e-3 gives "0" and "0015".
        if (exp >= 0) {
            for (int i = 0; i <= exp; ++i)
                intPart += i < n ? digits[i] : '0';
            for (int i = exp + 1; i < n; ++i)
                frac += digits[i];
        } else {
            intPart = "0";
            frac.assign(size_t(-exp - 1), '0');
            frac.append(digits, size_t(n));
        }
        // Only the sixteenth decimal decides the rounding. For 1.23456789012345e-3 the fraction
        // "00123456789012345" has '4' there, so it is cut to "001234567890123"; a '5' or more
        // would add one, carrying through nines and possibly into the integer part.
        if (frac.size() > 15) {
            const bool up = frac[15] >= '5';
            frac.resize(15);
            if (up) {
                int i = 14;
                for (; i >= 0 && frac[size_t(i)] == '9'; --i)
                    frac[size_t(i)] = '0';
                if (i >= 0) {
                    ++frac[size_t(i)];
                } else {
                    int k = int(intPart.size()) - 1;
                    for (; k >= 0 && intPart[size_t(k)] == '9'; --k)
                        intPart[size_t(k)] = '0';
                    if (k >= 0)
                        ++intPart[size_t(k)];
                    else
                        intPart.insert(intPart.begin(), '1');
                }
            }
        }
        while (!frac.empty() && frac.back() == '0')
            frac.pop_back();
        const std::string text = intPart + (frac.empty() ? std::string() : "." + frac);
        const size_t len = std::min(text.size(), sizeof buf);
        std::memcpy(buf, text.data(), len);
        intBegin = buf;
        intEnd = buf + intPart.size();
        fracEnd = buf + len;
        // A tiny negative such as -1e-20 rounds to a zero fraction, and the sign is dropped so the
        // text does not read "-0".
        if (intZero() && fracEnd == intEnd)
            negative = false; // -0
    }
    bool intZero() const { return intEnd - intBegin == 1 && *intBegin == '0'; }
};

// "0.###############": 0.5, -0.5, 0, 7. With leadingPoint, ".###############" as written back
// into the text: the separator always, no zero before it (.5, -.5, "." for 0, 3. for 3).
// Texts built while evaluating: short, so they stay on the stack.
class TextBuffer {
public:
    // Texts up to 128 characters stay in the inline storage of m_data; longer ones spill to the
    // heap.
    void append(QStringView v) { m_data.append(v.data(), v.size()); }
    void append(QChar c) { m_data.append(c); }
    // Each Latin-1 byte is widened to one QChar.
    void append(QLatin1StringView v)
    {
        for (const char c : v)
            m_data.append(QChar(uchar(c)));
    }
    TextBuffer &operator+=(QStringView v) { append(v); return *this; }
    TextBuffer &operator+=(QChar c) { append(c); return *this; }
    TextBuffer &operator+=(QLatin1StringView v) { append(v); return *this; }
    qsizetype size() const { return m_data.size(); }
    // Shortening by resize is how replaceGroups drops a group's text before writing its value.
    void truncate(qsizetype n) { m_data.resize(n); }
    void reserve(qsizetype n) { m_data.reserve(n); }
    QStringView view() const { return QStringView(m_data.constData(), m_data.size()); }
    operator QStringView() const { return view(); }

private:
    QVarLengthArray<QChar, 128> m_data;
};

// Out needs only += for QChar and QLatin1StringView; it is used with a TextBuffer.
template <typename Out>
void appendNumber(Out &out, double v, QChar dec, bool leadingPoint)
{
    // The 1e15 bound keeps the qint64 conversion in range. With leadingPoint, 0 gives ".", 3 gives
    // "3." and -2 gives "-2."; without it they give "0", "3" and "-2".
    if (v == std::trunc(v) && std::fabs(v) < 1e15) {
        // Whole numbers need none of the digit work below.
        const qint64 whole = qint64(v);
        if (whole != 0 || !leadingPoint) {
            char digits[24];
            const auto r = std::to_chars(digits, digits + sizeof digits, whole);
            out += QLatin1StringView(digits, r.ptr - digits);
        }
        if (leadingPoint)
            out += dec;
        return;
    }
    const Fixed15 f(v);
    if (f.negative)
        out += u'-';
    // With leadingPoint a zero integer part is left out, so 0.5 becomes ".5" and -0.5 becomes
    // "-.5" (the sign was written above).
    if (!(leadingPoint && f.intZero()))
        out += QLatin1StringView(f.intBegin, f.intEnd - f.intBegin);
    if (leadingPoint || f.fracEnd > f.intEnd)
        out += dec;
    if (f.fracEnd > f.intEnd)
        out += QLatin1StringView(f.intEnd + 1, f.fracEnd - f.intEnd - 1);
}

// The "0.###############" rounding of every result.
double round15(double v)
{
    // Infinities and NaN become 0, and -0 comes back as 0.
    if (!std::isfinite(v))
        return 0;
    // From 8 on a double's spacing exceeds 1e-15: the 15-decimal text reads back as itself.
    if (std::fabs(v) >= 8 || v == std::trunc(v))
        return v == 0 ? 0.0 : v;
    // 0.1 + 0.2, held as 0.30000000000000004, prints as "0.300000000000000" and reads back as 0.3.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 15);
    double back = 0;
    if (std::from_chars(buf, r.ptr, back).ec != std::errc())
        return v;
    return back == 0 ? 0.0 : back;
}

// Whole number with halves to even; false outside the 32-bit range.
bool round32(double v, std::int32_t &out)
{
    // The comparisons also reject NaN, since any comparison with NaN is false.
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return false;
    // Under the default rounding mode nearbyint takes halves to even: 2.5 gives 2 and 3.5 gives 4,
    // and 2147483647.5 rounds to 2147483648, which the next check rejects.
    const double r = std::nearbyint(v);
    if (r < -2147483648.0 || r > 2147483647.0)
        return false;
    out = std::int32_t(r);
    return true;
}

// ---- random numbers -----------------------------------------------------------------------

std::mt19937_64 &generator()
{
    // The flag is set before ReseedRandom runs, because ReseedRandom calls generator() itself;
    // otherwise that nested call would reseed again without end.
    static std::mt19937_64 gen(0);
    static bool seeded = false;
    if (!seeded) {
        seeded = true;
        ReseedRandom();
    }
    return gen;
}

// The top 53 bits of a 64-bit draw scaled by 2^-53 give a value in [0, 1) on a grid of step 2^-53.
double randomUnit() { return double(generator()() >> 11) * 0x1.0p-53; }

// ---- dates and times ----------------------------------------------------------------------

// A date, a time, or a date and a time separated by blanks.
bool parseDateTime(QStringView arg, QDate &date, QTime &time)
{
    // Texts over 64 characters are refused before any parsing.
    const QStringView t = trimBlanks(arg);
    if (t.isEmpty() || t.size() > 64)
        return false;
    const QString text = t.toString();
    date = ParseDate(text);
    time = {};
    // The whole text is tried as a date, then as a time, and only then split at its first blank
    // into a date and a time; the time part keeps the blank, which ParseTime trims away.
    if (date.isValid())
        return true;
    time = ParseTime(text);
    if (time.isValid())
        return true;
    const qsizetype blank = text.indexOf(u' ');
    if (blank < 0)
        return false;
    date = ParseDate(text.left(blank));
    time = ParseTime(text.mid(blank));
    return date.isValid() && time.isValid();
}

// ---- the evaluator ------------------------------------------------------------------------

double calcFull(QStringView text, Eval &ev);
double evalFrom(QStringView t, int level0, bool pixel, Eval &ev);

// A "pixel" value is multiplied by ev.twipsPerPixel and divided by kTwipsPerMm before the
// 15-decimal rounding.
double finish(double v, bool pixel, const Eval &ev)
{
    if (pixel)
        v = v * ev.twipsPerPixel / kTwipsPerMm;
    return round15(v);
}

// Character literals become " 65" and the like; a lone quote runs to the end.
QString replaceQuotes(QStringView v)
{
    // Up to three characters of a literal, each upper-cased and passed through AnsiCode, are
    // packed base 256: if AnsiCode gives 65 and 66, "ab" becomes 65 * 256 + 66 = 16706. An empty
    // literal writes "0" with no blank.
    QString out;
    out.reserve(v.size() + 8);
    qsizetype i = 0;
    while (i < v.size()) {
        const qsizetype q = v.indexOf(u'"', i);
        if (q < 0) {
            out += v.sliced(i);
            break;
        }
        out += v.sliced(i, q - i);
        qsizetype e = v.indexOf(u'"', q + 1);
        if (e < 0)
            e = v.size();
        const QStringView literal = v.sliced(q + 1, e - q - 1);
        int code = 0;
        for (qsizetype k = 0; k < literal.size() && k < 3; ++k)
            code = code * 256 + AnsiCode(upperChar(literal[k]));
        if (code > 0)
            out += u' ';
        out += QString::number(code);
        i = e + 1;
    }
    return out;
}

enum class Fn {
    None, Rgb, Len, Asc, Dat, Tim, Sec, Sin, Cos, Tan, Cot, Asn, Acs, Atn, Hsn, Hcs, Htn, Hct,
    Sqr, Sq3, Log, Lgd, Exp, Sgn, Dec, Int, Fix, Frc, Not, Rnd, Abs
};

// Callers pass at least three characters; the lookup is case-insensitive, so "sin", "Sin" and
// "SIN" all give Fn::Sin.
Fn functionNamed(QStringView three)
{
    static constexpr struct {
        char16_t name[4];
        Fn fn;
    } kFunctions[] = {
        {u"RGB", Fn::Rgb}, {u"LEN", Fn::Len}, {u"ASC", Fn::Asc}, {u"DAT", Fn::Dat}, {u"TIM", Fn::Tim},
        {u"SEC", Fn::Sec}, {u"SIN", Fn::Sin}, {u"COS", Fn::Cos}, {u"TAN", Fn::Tan}, {u"COT", Fn::Cot},
        {u"ASN", Fn::Asn}, {u"ACS", Fn::Acs}, {u"ATN", Fn::Atn}, {u"HSN", Fn::Hsn}, {u"HCS", Fn::Hcs},
        {u"HTN", Fn::Htn}, {u"HCT", Fn::Hct}, {u"SQR", Fn::Sqr}, {u"SQ3", Fn::Sq3}, {u"LOG", Fn::Log},
        {u"LGD", Fn::Lgd}, {u"EXP", Fn::Exp}, {u"SGN", Fn::Sgn}, {u"DEC", Fn::Dec}, {u"INT", Fn::Int},
        {u"FIX", Fn::Fix}, {u"FRC", Fn::Frc}, {u"NOT", Fn::Not}, {u"RND", Fn::Rnd}, {u"ABS", Fn::Abs},
    };
    const char16_t a = upperChar(three[0]).unicode();
    const char16_t b = upperChar(three[1]).unicode();
    const char16_t c = upperChar(three[2]).unicode();
    for (const auto &f : kFunctions)
        if (f.name[0] == a && f.name[1] == b && f.name[2] == c)
            return f.fn;
    return Fn::None;
}

// Negative x gives draws in (x, 0], x = 0 returns 0 on the first draw, and after 64 rejected draws
// the result is 0.
double randomBelow(double x)
{
    // Rounding to 15 decimals must not lift a draw onto x itself.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const double r = x * randomUnit();
        if (std::fabs(round15(r)) < std::fabs(x) || r == 0)
            return r;
    }
    return 0;
}

// A function's value; false for a domain error, which leaves the previous value in place.
// rgbCommas are the argument's own commas (not those of values written back under a comma
// locale), so RGB((1),(2),(3)) keeps three parts.
bool evalFunction(Fn fn, QStringView arg, const qsizetype *rgbCommas, size_t commaCount, Eval &ev, double &out)
{
    double r = 0;
    switch (fn) {
    case Fn::None:
        return false;
    // Each comma-separated part is evaluated and rounded to a 32-bit whole number; parts are not
    // limited to 0..255. Missing parts stay 0 and a fourth part is ignored. RGB(1,2,3) gives 1 +
    // 512 + 196608 = 197121.
    case Fn::Rgb: {
        double parts[3] = {0, 0, 0};
        qsizetype from = 0;
        for (size_t k = 0; k < 3 && from <= arg.size(); ++k) {
            const qsizetype to = k < commaCount ? rgbCommas[k] : arg.size();
            std::int32_t whole = 0;
            if (!round32(calcFull(arg.sliced(from, to - from), ev), whole))
                return false;
            parts[k] = whole;
            if (k >= commaCount)
                break;
            from = to + 1;
        }
        r = parts[0] + 256.0 * parts[1] + 65536.0 * parts[2];
        break;
    }
    // LEN and ASC see the argument text as written after inner groups were replaced, not an
    // evaluated value; LEN counts UTF-16 units.
    case Fn::Len:
        r = double(arg.size());
        break;
    case Fn::Asc:
        if (arg.isEmpty())
            return false;
        r = AnsiCode(arg[0]);
        break;
    case Fn::Dat:
    case Fn::Tim:
    case Fn::Sec: {
        QDate date;
        QTime time;
        if (!parseDateTime(arg, date, time))
            return false;
        // A date alone gives 0 seconds, and a time alone gives a DAT of 0. DAT counts days from
        // the base day in the code, TIM gives the fraction of a day, and SEC gives whole seconds
        // since midnight.
        const double secs = time.isValid() ? time.msecsSinceStartOfDay() / 1000.0 : 0.0;
        if (fn == Fn::Dat)
            r = date.isValid() ? double(QDate(1899, 12, 30).daysTo(date)) : 0.0;
        else if (fn == Fn::Tim)
            r = secs / 86400.0;
        else
            r = std::floor(secs);
        break;
    }
    default: {
        // Every remaining function evaluates its argument as a full expression first.
        const double x = calcFull(arg, ev);
        switch (fn) {
        case Fn::Sin: r = std::sin(x * kDegree); break;
        case Fn::Cos: r = std::cos(x * kDegree); break;
        case Fn::Tan: r = std::tan(x * kDegree); break;
        case Fn::Cot: {
            const double t = std::tan(x * kDegree);
            if (t == 0)
                return false;
            r = 1 / t;
            break;
        }
        case Fn::Asn:
        case Fn::Acs: {
            // |x| above 1 gives NaN here, and that is a domain error.
            const double s = std::sqrt(1 - x * x);
            if (std::isnan(s))
                return false;
            const double y = fn == Fn::Asn ? x : -x;
            // At |x| = 1 the quotient is infinite and the arc tangent a right angle.
            const double a = s == 0 ? std::copysign(std::atan(1.0) * 2, y) : std::atan(y / s);
            // ACS adds a right angle to the arc tangent of -x / s, which is a right angle minus
            // ASN(x), before converting back through kDegree.
            r = (fn == Fn::Asn ? a : a + 2 * std::atan(1.0)) / kDegree;
            break;
        }
        case Fn::Atn: r = std::atan(x) / kDegree; break;
        case Fn::Hsn: r = (std::exp(x) - std::exp(-x)) / 2; break;
        case Fn::Hcs: r = (std::exp(x) + std::exp(-x)) / 2; break;
        case Fn::Htn: r = (std::exp(x) - std::exp(-x)) / (std::exp(x) + std::exp(-x)); break;
        case Fn::Hct: {
            const double d = std::exp(x) - std::exp(-x);
            if (d == 0)
                return false;
            r = (std::exp(x) + std::exp(-x)) / d;
            break;
        }
        case Fn::Sqr: r = std::sqrt(x); break;
        // A negative argument gives NaN from pow with this fractional exponent and so fails at the
        // finiteness check; SQR, LOG and LGD fail the same way outside their domains.
        case Fn::Sq3: r = std::pow(x, 0.3333333333333333); break;
        case Fn::Log: r = x > 0 ? std::log(x) : std::nan(""); break;
        case Fn::Lgd: r = x > 0 ? std::log10(x) : std::nan(""); break;
        case Fn::Exp: r = std::exp(x); break;
        case Fn::Sgn: r = (x > 0) - (x < 0); break;
        // DEC keeps the sign: DEC(-2.25) is -0.25.
        case Fn::Dec: r = (std::fabs(x) - std::floor(std::fabs(x))) * ((x > 0) - (x < 0)); break;
        // For -2.5, INT gives -2 (halves to even), FIX gives -2 (towards zero) and FRC gives -3
        // (floor).
        case Fn::Int: r = std::nearbyint(x); break;
        case Fn::Fix: r = std::trunc(x); break;
        case Fn::Frc: r = std::floor(x); break;
        case Fn::Not: {
            std::int32_t whole = 0;
            if (!round32(x, whole))
                return false;
            // Two's complement NOT: 0 gives -1 and -1 gives 0; the 64-bit step keeps
            // -(-2147483648) from overflowing.
            r = double(-std::int64_t(whole) - 1);
            break;
        }
        case Fn::Rnd: r = randomBelow(x); break;
        case Fn::Abs: r = std::fabs(x); break;
        default: return false;
        }
    }
    }
    // Infinite or NaN results fail, so EXP(1000) leaves the previous value; -0 is stored as 0.
    if (!std::isfinite(r))
        return false;
    out = r == 0 ? 0.0 : r;
    return true;
}

// Innermost groups first, as repeated "first ')' and the nearest '(' before it" would do, in one
// scan: the rewritten text is built in one buffer and open groups are offsets into it.
void replaceGroups(QStringView s, Eval &ev, TextBuffer &out)
{
    struct Open {
        qsizetype start;     // where the group's text begins in out
        size_t commaBase;    // first of its commas in commas (RGB only)
        bool rgb;
    };
    // The output rarely outgrows the input: each group's text, and any function name, is replaced
    // by one number.
    out.reserve(s.size());
    QVarLengthArray<Open, 16> open;
    QVarLengthArray<qsizetype, 16> commas;
    // A failing function writes back the value of the most recently evaluated group in this text,
    // or 0 if none: in "(4)+SQR(-1)" the first group sets 4, SQR(-1) fails and writes "4.", so the
    // result is 8.
    double last = 0; // the value left in place by a failing function
    // A function name must lie inside the enclosing group's text. In "COS((30))" the inner "("
    // opens at the outer group's start, so "COS" before it is not taken as its name, and only the
    // outer group becomes COS.
    const auto parentStart = [&] { return open.isEmpty() ? qsizetype(0) : open.back().start; };

    qsizetype run = 0;
    qsizetype i = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c != u'(' && c != u')' && c != u',')
            continue;
        out += s.sliced(run, i - run);
        run = i + 1;
        if (c == u',') {
            // Commas are stored relative to the RGB group's start because out is truncated and
            // rewritten as inner groups close; commas inside a nested non-RGB group are not
            // recorded.
            if (!open.isEmpty() && open.back().rgb)
                commas.append(out.size() - open.back().start);
            out += u',';
        } else if (c == u'(') {
            const qsizetype here = out.size();
            const bool rgb = here - parentStart() >= 3 && functionNamed(out.view().sliced(here - 3, 3)) == Fn::Rgb;
            open.append({here, size_t(commas.size()), rgb});
        } else if (open.isEmpty()) {
            // ")" without "(": the rest stays as it is.
            run = i;
            break;
        } else {
            const Open g = open.back();
            open.removeLast();
            const QStringView inner = out.view().sliced(g.start);
            // The group is evaluated from out, where its inner groups already stand as numbers.
            const Fn fn = g.start - parentStart() >= 3 ? functionNamed(out.view().sliced(g.start - 3, 3)) : Fn::None;
            qsizetype cut = g.start;
            if (fn == Fn::None) {
                last = calcFull(inner, ev);
            } else {
                double value = 0;
                if (evalFunction(fn, inner, commas.data() + g.commaBase, commas.size() - g.commaBase, ev, value))
                    last = value;
                cut -= 3;
            }
            commas.resize(g.commaBase);
            out.truncate(cut);
            // "2*(3+4)" becomes "2*7.": the group text (and any function name) is cut and its
            // value written with a point.
            appendNumber(out, last, ev.seps.decimal, true);
        }
    }
    out += s.sliced(run);
    if (open.isEmpty())
        return;
    // Groups left open keep their "(".
    TextBuffer rebuilt;
    rebuilt.reserve(out.size() + qsizetype(open.size()));
    qsizetype from = 0;
    for (const Open &g : open) {
        rebuilt += out.view().sliced(from, g.start - from);
        rebuilt += u'(';
        from = g.start;
    }
    rebuilt += out.view().sliced(from);
    out.truncate(0); // copied: moving a QVarLengthArray that holds heap memory leaks in Qt 6.4
    out.append(rebuilt.view());
}

double applyOperator(char16_t op, double left, QStringView rightRaw, Eval &ev)
{
    // The right side is evaluated through calcFull, with its own quoting, grouping, pixel and
    // depth handling.
    const QStringView right = leftTrimBlanks(rightRaw);
    const auto calc = [&](QStringView v) { return calcFull(v, ev); };
    // Both sides are rounded to 32-bit whole numbers; if either is out of range the result is 0.
    const auto bitwise = [&](auto f) {
        std::int32_t a = 0, b = 0;
        if (!round32(left, a) || !round32(calc(right), b))
            return 0.0;
        return double(f(a, b));
    };
    double r = 0;
    switch (op) {
    case u'_':
        r = bitwise([](std::int32_t a, std::int32_t b) { return a ^ b; });
        break;
    case u'&':
        // "&H1F" splits at "&" with an empty left side (0), and the right side "H1F" reads 31;
        // blanks among the digits are skipped, the first non-hex character ends the number, and
        // the loop stops once r becomes infinite, which yields 0 at the end.
        if (!right.isEmpty() && (right[0] == u'H' || right[0] == u'h')) {
            // "&H1F": the hexadecimal digits after "&H" (read as unsigned); the left side is ignored.
            for (qsizetype i = 1; i < right.size() && std::isfinite(r); ++i) {
                const char16_t c = right[i].unicode();
                int digit;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                else if (c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (c == ' ')
                    continue;
                else
                    break;
                r = r * 16 + digit;
            }
        } else {
            r = bitwise([](std::int32_t a, std::int32_t b) { return a & b; });
        }
        break;
    case u':':
        r = bitwise([](std::int32_t a, std::int32_t b) { return a | b; });
        break;
    // "<" is weaker than ">" and "=", so "3<>4" splits at "<" with ">4" on the right and gives -1;
    // in the same way ">=" splits at ">" with "=..." on the right. True is -1 and false is 0.
    case u'<':
        if (!right.isEmpty() && right[0] == u'>')
            r = left != calc(right.sliced(1)) ? -1 : 0;
        else if (!right.isEmpty() && right[0] == u'=')
            r = left <= calc(right.sliced(1)) ? -1 : 0;
        else
            r = left < calc(right) ? -1 : 0;
        break;
    case u'>':
        if (!right.isEmpty() && right[0] == u'=')
            r = left >= calc(right.sliced(1)) ? -1 : 0;
        else
            r = left > calc(right) ? -1 : 0;
        break;
    case u'=':
        r = left == calc(right) ? -1 : 0;
        break;
    case u'+':
        r = left + calc(right);
        break;
    case u'-': {
        // Subtraction adds the negated right side: "5--2" splits at the first "-", the right side
        // "-2" becomes "--2", calcFull strips the "--", and the result is 7.
        QVarLengthArray<QChar, 64> negated;
        negated.append(u'-');
        negated.append(right.data(), right.size());
        r = left + calc(QStringView(negated.data(), negated.size()));
        break;
    }
    case u'*':
        r = left * calc(right);
        break;
    case kDegreeSign:
        // A divisor of 0 or -1 gives 0, which also keeps -2147483648 % -1 from being evaluated.
        r = bitwise([](std::int32_t a, std::int32_t b) -> std::int64_t { return b == 0 || b == -1 ? 0 : a % b; });
        break;
    case u'\\':
        r = bitwise([](std::int32_t a, std::int32_t b) -> std::int64_t { return b == 0 ? 0 : std::int64_t(a) / b; });
        break;
    case u'/': {
        const double b = calc(right);
        r = b == 0 ? 0 : left / b;
        break;
    }
    case u'^':
        r = std::pow(left, calc(right));
        break;
    case u'!':
        r = left != calc(right) ? -1 : 0;
        break;
    default:
        break;
    }
    // Any infinite or NaN result, such as a negative base to a fractional power, becomes 0.
    return std::isfinite(r) ? r : 0.0;
}

// Splitting at the rightmost operator makes the left side a new evaluation of a prefix, which
// splits at its own rightmost operator of the same level, and so on. That left recursion is
// unrolled here: the prefixes are walked from the outside in (with the trimming, "pixel" and "--"
// handling each evaluation does), then the operators are applied from the inside out.
double evalChain(QStringView t, int level, bool pixel, Eval &ev)
{
    // Signs count as binary only after a character that is not an operator and never at position
    // 0.
    const char16_t op = kLevels[level];
    const bool sign = isSign(op);
    QVarLengthArray<qsizetype, 16> positions;
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t[i].unicode() == op && (!sign || (i > 0 && !isOperatorChar(t[i - 1]))))
            positions.push_back(i);

    struct Frame {
        qsizetype pos;
        qsizetype end;
        bool pixel;
    };
    QVarLengthArray<Frame, 16> frames;
    qsizetype a = 0, b = t.size();
    bool px = pixel;
    size_t idx = positions.size();
    double value = 0;
    // "2*3*4" records the operators at 3 and then at 1, leaving "2" to evaluate at the next level;
    // the frames then give 2 * 3 = 6 and 6 * 4 = 24, each rounded by finish.
    for (;;) {
        while (idx > 0 && positions[idx - 1] >= b)
            --idx;
        const qsizetype p = idx > 0 ? positions[idx - 1] : -1;
        // No operator is left in the prefix, or a sign opens it and so belongs to the number.
        if (p < a || (sign && p == a)) {
            value = evalFrom(t.sliced(a, b - a), level + 1, px, ev);
            break;
        }
        frames.push_back({p, b, px});
        b = p;
        while (a < b && t[a] == u' ')
            ++a;
        // An empty prefix counts as 0, so "*5" gives 0.
        if (a == b) {
            value = 0;
            break;
        }
        // The frame just pushed keeps the previous pixel flag; the flag found here applies to the
        // next frame or to the final operand. In "2pixel+3" the prefix "2" is converted before 3
        // is added.
        px = endsWithPixel(t.sliced(a, b - a));
        if (px)
            b -= 5;
        while (b > a && t[b - 1] == u' ')
            --b;
        if (b - a >= 2 && t[a] == u'-' && t[a + 1] == u'-')
            a += 2;
    }
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        value = finish(applyOperator(op, value, t.sliced(it->pos + 1, it->end - it->pos - 1), ev), it->pixel, ev);
    return value;
}

// Level of an operator character, or -1.
int levelOf(char16_t c)
{
    // Each level equals the character's index in kLevels, which evalFrom relies on when it reads
    // kLevels[level].
    switch (c) {
    case u'_': return 0;
    case u'&': return 1;
    case u':': return 2;
    case u'<': return 3;
    case u'>': return 4;
    case u'=': return 5;
    case u'+': return 6;
    case u'-': return 7;
    case u'*': return 8;
    case kDegreeSign: return 9;
    case u'\\': return 10;
    case u'/': return 11;
    case u'^': return 12;
    case u'!': return 13;
    default: return -1;
    }
}

double evalFrom(QStringView t, int level0, bool pixel, Eval &ev)
{
    // The weakest operator present splits the text; one scan finds which are present.
    unsigned present = 0;
    bool afterOperator = true; // a sign at the start or after an operator belongs to a number
    for (const QChar ch : t) {
        const int level = levelOf(ch.unicode());
        if (level >= 0 && !(afterOperator && isSign(kLevels[level])))
            present |= 1u << level;
        // A blank resets the flag, so a sign after a blank counts as an operator.
        afterOperator = level >= 0;
    }
    // Levels below level0 were already split by the callers and are masked out.
    present &= ~((1u << level0) - 1);
    // The lowest set bit is the weakest operator present: in "2+3*4" that is "+", so the text
    // splits there.
    if (present)
        return evalChain(t, std::countr_zero(present), pixel, ev);
    // A "(" left from an unclosed group is dropped before the number is read.
    if (t.startsWith(u'('))
        t = t.sliced(1);
    return finish(parseNumber(t, ev.seps), pixel, ev);
}

double calcFull(QStringView text, Eval &ev)
{
    // Past the depth limit the value is 0, and the guard below decrements the depth on every
    // return.
    if (ev.depth >= kMaxDepth)
        return 0;
    struct DepthGuard {
        int &d;
        explicit DepthGuard(int &depth) : d(depth) { ++d; }
        ~DepthGuard() { --d; }
    } guard(ev.depth);

    QStringView v = leftTrimBlanks(text);
    if (v.isEmpty())
        return 0;
    const bool pixel = endsWithPixel(v);
    if (pixel)
        v.chop(5);
    QString work;
    if (v.contains(u'"')) {
        work = replaceQuotes(v);
        v = work;
    }
    TextBuffer grouped;
    // Text with "(" but no ")" skips grouping; its leading "(" is dropped in evalFrom.
    if (v.contains(u')')) {
        replaceGroups(v, ev, grouped);
        v = grouped.view();
    }
    v = trimBlanks(v);
    // A leading "--" cancels out, as produced when subtraction negates a right side that already
    // starts with "-".
    if (v.startsWith(u"--"))
        v = v.sliced(2);
    return evalFrom(v, 0, pixel, ev);
}

// ---- wildcard patterns --------------------------------------------------------------------

struct PatternItem {
    // Star matches any run of characters, Any one character, Digit one ASCII digit, Literal one
    // exact code unit, and List one character inside (or, negated, outside) its ranges.
    enum Kind { Star, Any, Digit, Literal, List } kind;
    char16_t c = 0;
    bool negate = false;
    size_t rangeBegin = 0, rangeEnd = 0; // into the range table, for List
};

bool compilePattern(QStringView p, std::vector<PatternItem> &items, std::vector<std::pair<char16_t, char16_t>> &ranges)
{
    for (qsizetype i = 0; i < p.size(); ++i) {
        const char16_t c = p[i].unicode();
        if (c == u'*') {
            // Consecutive stars collapse into one.
            if (items.empty() || items.back().kind != PatternItem::Star)
                items.push_back({PatternItem::Star});
        } else if (c == u'?') {
            items.push_back({PatternItem::Any});
        } else if (c == u'#') {
            items.push_back({PatternItem::Digit});
        } else if (c == u'[') {
            const qsizetype close = p.indexOf(u']', i + 1);
            if (close < 0)
                return false; // an unclosed list makes the pattern invalid
            QStringView list = p.sliced(i + 1, close - i - 1);
            i = close;
            if (list.isEmpty())
                continue; // "[]" stands for the empty text
            PatternItem item{PatternItem::List};
            // "[!]" is a negated empty list and so matches any single character.
            if (list[0] == u'!') {
                item.negate = true;
                list = list.sliced(1);
            }
            item.rangeBegin = ranges.size();
            for (qsizetype k = 0; k < list.size(); ++k) {
                const char16_t lo = list[k].unicode();
                // "a-z" forms a range; a "-" first or last in the list stands for itself, so
                // "[a-]" holds "a" and "-". A "]" cannot appear inside a list.
                if (k + 2 < list.size() && list[k + 1] == u'-') {
                    const char16_t hi = list[k + 2].unicode();
                    if (hi < lo)
                        return false;
                    ranges.emplace_back(lo, hi);
                    k += 2;
                } else {
                    ranges.emplace_back(lo, lo);
                }
            }
            item.rangeEnd = ranges.size();
            items.push_back(item);
        } else {
            PatternItem item{PatternItem::Literal};
            item.c = c;
            items.push_back(item);
        }
    }
    return true;
}

bool itemMatches(const PatternItem &item, QChar ch, const std::vector<std::pair<char16_t, char16_t>> &ranges)
{
    const char16_t c = ch.unicode();
    switch (item.kind) {
    case PatternItem::Any:
        return true;
    case PatternItem::Digit:
        return c >= u'0' && c <= u'9';
    case PatternItem::Literal:
        return c == item.c;
    case PatternItem::List: {
        bool in = false;
        for (size_t k = item.rangeBegin; k < item.rangeEnd && !in; ++k)
            in = c >= ranges[k].first && c <= ranges[k].second;
        return in != item.negate;
    }
    // A star never matches a single character here; LikeMatch handles it.
    case PatternItem::Star:
        break;
    }
    return false;
}

} // namespace

QDate ParseDate(const QString &text)
{
    // Formats are tried in order (the locale's short date, d.M.yyyy, d.M.yy, yyyy-M-d), and the
    // first that yields a valid date wins.
    const QLocale locale;
    const QString t = text.trimmed();
    const QString formats[] = {locale.dateFormat(QLocale::ShortFormat), QStringLiteral("d.M.yyyy"),
                               QStringLiteral("d.M.yy"), QStringLiteral("yyyy-M-d")};
    for (const QString &f : formats) {
        QDate d = locale.toDate(t, f);
        if (!d.isValid())
            continue;
        // Two-digit years run from 1930 to 2029.
        if (!f.contains(QLatin1String("yyyy")) && d.year() < 1930)
            d = d.addYears(100);
        return d;
    }
    return {};
}

QTime ParseTime(const QString &text)
{
    const QLocale locale;
    const QString t = text.trimmed();
    // The fixed 24-hour forms come before the locale's own formats.
    const QString formats[] = {QStringLiteral("H:m:s"), QStringLiteral("H:m"), locale.timeFormat(QLocale::ShortFormat),
                               locale.timeFormat(QLocale::LongFormat)};
    for (const QString &f : formats) {
        const QTime time = locale.toTime(t, f);
        if (time.isValid())
            return time;
    }
    return {};
}

double Calculate(const QString &text, double twipsPerPixel)
{
    // A fresh Eval per call starts the depth at zero and reads the user's separators each time.
    Eval ev;
    ev.seps = UserNumberFormat();
    ev.twipsPerPixel = twipsPerPixel;
    return calcFull(text, ev);
}

bool Compare(const QString &text)
{
    enum class Op { Eq, Lt, Gt, Le, Ge, Ne, Like };
    Op op;
    qsizetype leftEnd, rightStart;
    // The first "=" anywhere decides: "a<b=c" compares "a<b" with "c". Only without any "=" are
    // "<", ">" and "#" considered in that order, and "<>" is recognised only in that case.
    qsizetype pos = text.indexOf(u'=');
    if (pos >= 0) {
        op = Op::Eq;
        leftEnd = pos;
        rightStart = pos + 1;
        if (pos > 0 && (text[pos - 1] == u'<' || text[pos - 1] == u'>')) {
            op = text[pos - 1] == u'<' ? Op::Le : Op::Ge;
            leftEnd = pos - 1;
        }
    } else if ((pos = text.indexOf(u'<')) >= 0) {
        const bool ne = pos + 1 < text.size() && text[pos + 1] == u'>';
        op = ne ? Op::Ne : Op::Lt;
        leftEnd = pos;
        rightStart = pos + (ne ? 2 : 1);
    } else if ((pos = text.indexOf(u'>')) >= 0) {
        op = Op::Gt;
        leftEnd = pos;
        rightStart = pos + 1;
    } else if ((pos = text.indexOf(u'#')) >= 0) {
        op = Op::Like;
        leftEnd = pos;
        rightStart = pos + 1;
    } else {
        return false;
    }
    // Both sides are upper-cased and unquoted, so "abc=ABC" is true; the ordering then compares
    // UTF-16 code units.
    const auto side = [](QStringView v) {
        QString s = UpperText(trimBlanks(v));
        Unquote(s);
        return s;
    };
    const QString left = side(QStringView(text).first(leftEnd));
    const QString right = side(QStringView(text).sliced(rightStart));
    if (op == Op::Like)
        return LikeMatch(left, right);
    const int c = QString::compare(left, right, Qt::CaseSensitive);
    switch (op) {
    case Op::Eq: return c == 0;
    case Op::Lt: return c < 0;
    case Op::Gt: return c > 0;
    case Op::Le: return c <= 0;
    case Op::Ge: return c >= 0;
    case Op::Ne: return c != 0;
    case Op::Like: break;
    }
    return false;
}

double TestCondition(const QString &text, int defaultValue, double twipsPerPixel)
{
    // Only the very first character is checked for a quote, before any blanks; the quoted form
    // gives -1 or 0 like arithmetic comparisons.
    if (trimBlanks(text).isEmpty())
        return defaultValue;
    if (text.at(0) == u'"')
        return Compare(text.mid(1)) ? -1 : 0;
    return Calculate(text, twipsPerPixel);
}

double ParseNumber(const QString &text)
{
    return parseNumber(text, UserNumberFormat());
}

QString NumberToText(double value)
{
    TextBuffer out;
    // Without leadingPoint, 0.30000000000000004 becomes "0.3" in the user's decimal separator, and
    // 0 becomes "0".
    appendNumber(out, round15(value), UserNumberFormat().decimal, false);
    return out.view().toString();
}

bool LikeMatch(const QString &text, const QString &pattern)
{
    std::vector<PatternItem> items;
    std::vector<std::pair<char16_t, char16_t>> ranges;
    if (!compilePattern(pattern, items, ranges))
        return false;
    // Greedy with a return to the last "*": every other item takes exactly one character.
    size_t t = 0, p = 0;
    size_t starItem = SIZE_MAX, starText = 0;
    const size_t n = size_t(text.size()), m = items.size();
    while (t < n) {
        if (p < m && items[p].kind == PatternItem::Star) {
            starItem = p++;
            starText = t;
        } else if (p < m && itemMatches(items[p], text[qsizetype(t)], ranges)) {
            ++p;
            ++t;
        } else if (starItem != SIZE_MAX) {
            p = starItem + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < m && items[p].kind == PatternItem::Star)
        ++p;
    return p == m;
}

void ReseedRandom()
{
    // The counter makes the seeds differ even when the clock returns the same tick twice.
    static std::uint64_t counter = 0;
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    // The tick count is split into its low and high 32 bits for the seed sequence.
    std::seed_seq seq{std::uint32_t(now), std::uint32_t(std::uint64_t(now) >> 32), std::uint32_t(++counter)};
    generator().seed(seq);
}

} // namespace velmo
