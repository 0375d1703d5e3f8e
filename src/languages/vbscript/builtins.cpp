// The built-in functions and constants of the VBScript engine, and Scripting.Dictionary.
#include "languages/vbscript/builtins.h"

#include "languages/vbscript/vbscript.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace velmo::vbscript {

namespace {

// Numbers every built-in; each value is also the position of that function's row in kTable, so the
// two must list the same names in the same order.
enum Fn {
    FLen, FLeft, FRight, FMid, FInStr, FInStrRev, FReplace, FSplit, FJoin, FUCase, FLCase, FTrim,
    FLTrim, FRTrim, FSpace, FString, FStrReverse, FStrComp, FAsc, FAscW, FChr, FChrW, FFilter,
    FCStr, FCInt, FCLng, FCDbl, FCSng, FCBool, FCByte, FCDate,
    FInt, FFix, FRound, FAbs, FSgn, FSqr, FSin, FCos, FTan, FAtn, FExp, FLog, FRnd, FRandomize,
    FHex, FOct,
    FIsNumeric, FIsEmpty, FIsNull, FIsArray, FIsObject, FIsDate, FTypeName, FVarType,
    FUBound, FLBound, FArray,
    FNow, FDate, FTime, FTimer, FYear, FMonth, FDay, FHour, FMinute, FSecond, FWeekday,
    FWeekdayName, FMonthName, FDateSerial, FTimeSerial, FDateAdd, FDateDiff, FDatePart,
    FDateValue, FTimeValue, FFormatDateTime, FFormatNumber, FFormatPercent,
    FMsgBox, FInputBox, FCreateObject, FGetObject, FEval, FExecute, FExecuteGlobal, FGetRef,
    FCount
};

// One row of the built-in table: the lower-case name that calls use, and how many arguments are
// accepted, from minArgs to maxArgs inclusive.
struct Entry {
    const char *name;
    int minArgs;
    int maxArgs;
};

// An upper bound on argument count that no real call reaches. It gives Array any number of
// arguments, including none.
constexpr int kMany = 1 << 20;

constexpr Entry kTable[] = {
    {"len", 1, 1}, {"left", 2, 2}, {"right", 2, 2}, {"mid", 2, 3}, {"instr", 2, 4},
    {"instrrev", 2, 4}, {"replace", 3, 6}, {"split", 1, 4}, {"join", 1, 2}, {"ucase", 1, 1},
    {"lcase", 1, 1}, {"trim", 1, 1}, {"ltrim", 1, 1}, {"rtrim", 1, 1}, {"space", 1, 1},
    {"string", 2, 2}, {"strreverse", 1, 1}, {"strcomp", 2, 3}, {"asc", 1, 1}, {"ascw", 1, 1},
    {"chr", 1, 1}, {"chrw", 1, 1}, {"filter", 2, 4},
    {"cstr", 1, 1}, {"cint", 1, 1}, {"clng", 1, 1}, {"cdbl", 1, 1}, {"csng", 1, 1},
    {"cbool", 1, 1}, {"cbyte", 1, 1}, {"cdate", 1, 1},
    {"int", 1, 1}, {"fix", 1, 1}, {"round", 1, 2}, {"abs", 1, 1}, {"sgn", 1, 1}, {"sqr", 1, 1},
    {"sin", 1, 1}, {"cos", 1, 1}, {"tan", 1, 1}, {"atn", 1, 1}, {"exp", 1, 1}, {"log", 1, 1},
    {"rnd", 0, 1}, {"randomize", 0, 1}, {"hex", 1, 1}, {"oct", 1, 1},
    {"isnumeric", 1, 1}, {"isempty", 1, 1}, {"isnull", 1, 1}, {"isarray", 1, 1},
    {"isobject", 1, 1}, {"isdate", 1, 1}, {"typename", 1, 1}, {"vartype", 1, 1},
    {"ubound", 1, 2}, {"lbound", 1, 2}, {"array", 0, kMany},
    {"now", 0, 0}, {"date", 0, 0}, {"time", 0, 0}, {"timer", 0, 0}, {"year", 1, 1},
    {"month", 1, 1}, {"day", 1, 1}, {"hour", 1, 1}, {"minute", 1, 1}, {"second", 1, 1},
    {"weekday", 1, 2}, {"weekdayname", 1, 3}, {"monthname", 1, 2}, {"dateserial", 3, 3},
    {"timeserial", 3, 3}, {"dateadd", 3, 3}, {"datediff", 3, 5}, {"datepart", 2, 4},
    {"datevalue", 1, 1}, {"timevalue", 1, 1}, {"formatdatetime", 1, 2},
    {"formatnumber", 1, 5}, {"formatpercent", 1, 5},
    {"msgbox", 1, 5}, {"inputbox", 1, 7}, {"createobject", 1, 2}, {"getobject", 0, 2},
    {"eval", 1, 1}, {"execute", 1, 1}, {"executeglobal", 1, 1}, {"getref", 1, 1},
};
// Fails the build if a name is added to Fn without a table row, or the other way round.
static_assert(sizeof kTable / sizeof kTable[0] == FCount, "one table entry per built-in");

// Maps each lower-case name to its Fn number. The static local is built once, on first use, and
// thread-safe by the language rule, so later lookups only search the hash.
const QHash<QString, int> &index()
{
    static const QHash<QString, int> map = [] {
        QHash<QString, int> m;
        for (int k = 0; k < FCount; ++k)
            m.insert(QString::fromLatin1(kTable[k].name), k);
        return m;
    }();
    return map;
}

// Day 0 of every date serial in this file. A serial is a count of days from this date, with the
// time of day as the fraction.
const QDate &epoch()
{
    static const QDate d(1899, 12, 30);
    return d;
}

// An argument counts as absent when the call passed fewer values, or when a slot was skipped
// inside the list (VT::Missing, as in f(a,,c)).
bool missing(const std::vector<Value> &a, size_t i)
{
    return i >= a.size() || a[i].type == VT::Missing;
}

// Raises error 450 for a required argument that was not given. It never reaches a return.
Value missingArg()
{
    raise(450);
}

// Reads an argument that must be present. An absent one raises error 450 through missingArg.
const Value &arg(const std::vector<Value> &a, size_t i)
{
    if (missing(a, i))
        missingArg();
    return a[i];
}

// Shorthands that read a required argument as text or as an integer, using the usual VBScript
// conversions.
QString text(const std::vector<Value> &a, size_t i) { return toText(arg(a, i)); }
std::int64_t num(const std::vector<Value> &a, size_t i) { return toLong(arg(a, i)); }

// Reads an optional compare argument. Absent means binary (case-sensitive) comparison, 1 means
// text comparison, and 0 means binary again. Any other value raises error 5.
Qt::CaseSensitivity compareMode(const std::vector<Value> &a, size_t i)
{
    if (missing(a, i))
        return Qt::CaseSensitive;
    const std::int64_t m = toLong(a[i]);
    if (m < 0 || m > 1)
        raise(5);
    return m == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

// Builds a one-dimensional, zero-based array from the values. An empty vector gives an array whose
// upper bound is -1, so UBound on it returns -1.
Value makeArray(std::vector<Value> items)
{
    auto a = std::make_shared<ArrayData>();
    a->upper.push_back(std::int32_t(items.size()) - 1);
    a->items = std::move(items);
    Value v;
    v.type = VT::Array;
    v.arr = std::move(a);
    return v;
}

// Chr and Asc work on Windows-1252, as they do on a German desktop.
const char16_t kCp1252[32] = {
    0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
    0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178,
};

// Turns an ANSI code into a character. Codes 0x80 to 0x9F are looked up in kCp1252. Every other
// code is used as the UTF-16 unit itself.
QChar ansiChar(std::int64_t code)
{
    if (code >= 0x80 && code < 0xA0)
        return QChar(kCp1252[code - 0x80]);
    return QChar(char16_t(code));
}

// The reverse of ansiChar. Units below 0x80 and from 0xA0 to 0xFF map to themselves. The rest are
// searched in kCp1252, and a character with no ANSI code gives the code of '?'.
int ansiCode(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u < 0x100))
        return u;
    for (int k = 0; k < 32; ++k)
        if (kCp1252[k] == u)
            return 0x80 + k;
    return '?';
}

// Splits a serial into a calendar date and a time of day. The fraction keeps its size but loses
// its sign: -1.25 gives days -1 and frac 0.25, so the result is 29.12.1899 at 06:00.
QDateTime toDateTime(double d)
{
    const double days = std::trunc(d);
    const double frac = std::fabs(d - days);
    long long secs = std::llround(frac * 86400.0);
    // Rounding can turn a fraction just under 1 into a whole 86400 seconds. Clamping keeps it on
    // the same day instead of wrapping back to midnight.
    if (secs >= 86400)
        secs = 86399;
    return QDateTime(epoch().addDays(qint64(days)), QTime(0, 0).addSecs(int(secs)));
}

double fromDateTime(const QDate &date, double secondsOfDay)
{
    const double days = double(epoch().daysTo(date));
    const double frac = secondsOfDay / 86400.0;
    return days >= 0 ? days + frac : days - frac;
}

double nowValue()
{
    const QDateTime now = QDateTime::currentDateTime();
    // The integer division drops the milliseconds, so Now is always a whole second.
    return fromDateTime(now.date(), now.time().msecsSinceStartOfDay() / 1000);
}

// Wraps a computed serial as a Date, raising error 5 outside the accepted range. The negated test
// also rejects NaN, which fails every comparison.
Value dateResult(double d)
{
    if (!(d >= -657434.0 && d < 2958466.0))
        raise(5);
    return Value::date(d);
}

// Expands years 0 to 29 to 2000 to 2029, and 30 to 99 to 1930 to 1999. So 29 gives 2029 and 30
// gives 1930. Other values are left as they are.
int twoDigitYear(std::int64_t y)
{
    if (y >= 0 && y < 30)
        return int(y) + 2000;
    if (y >= 30 && y < 100)
        return int(y) + 1900;
    return int(y);
}

// Like DateSerial, months and days outside their usual range roll over into the year and month.
// The result is the day count from the epoch, with no time part.
double dateSerial(std::int64_t y, std::int64_t m, std::int64_t d)
{
    std::int64_t year = twoDigitYear(y);
    std::int64_t month0 = m - 1;
    // Carries whole years out of the zero-based month, flooring for negative months. m=14 gives
    // month0 13, so the year goes up by 1. m=0 gives month0 -1, and -((11+1)/12) takes 1 year off.
    year += month0 >= 0 ? month0 / 12 : -((11 - month0) / 12);
    // Brings the month into 0 to 11 after the carry. So 13 becomes 1 (February), and -1 becomes 11
    // (December of the previous year).
    month0 = ((month0 % 12) + 12) % 12;
    if (year < 100 || year > 9999)
        raise(5);
    const QDate first(int(year), int(month0) + 1, 1);
    // Caps the day offset before QDate::addDays so that huge day arguments cannot produce an
    // unusable date. Day 0 or negative days count back from the first of the month.
    if (d < -3000000 || d > 3000000)
        raise(5);
    return double(epoch().daysTo(first.addDays(d - 1)));
}

// Which interval DateAdd/DateDiff/DatePart mean; -1 for an unknown one.
enum Interval { IYear, IQuarter, IMonth, IDayOfYear, IDay, IWeekday, IWeek, IHour, IMinute, ISecond };

// Reads the interval text of DateAdd, DateDiff and DatePart. Case and surrounding blanks are
// ignored. An unknown interval raises error 5 with the text as given.
Interval interval(const QString &s)
{
    const QString t = s.trimmed().toLower();
    if (t == QLatin1String("yyyy")) return IYear;
    if (t == QLatin1String("q")) return IQuarter;
    if (t == QLatin1String("m")) return IMonth;
    if (t == QLatin1String("y")) return IDayOfYear;
    if (t == QLatin1String("d")) return IDay;
    if (t == QLatin1String("w")) return IWeekday;
    if (t == QLatin1String("ww")) return IWeek;
    if (t == QLatin1String("h")) return IHour;
    if (t == QLatin1String("n")) return IMinute;
    if (t == QLatin1String("s")) return ISecond;
    raise(5, s);
}

// Gives the day of the week from 1 to 7, counted from firstDay (1 = Sunday). The serial is
// floored, so the time of day has no effect.
int weekday(double d, int firstDay)
{
    // 30.12.1899 was a Saturday (7).
    const std::int64_t days = std::int64_t(std::floor(d));
    // Day 0 maps to 7 (Saturday). The double modulo keeps negative day counts in 0 to 6 before the
    // +1.
    const int sundayBased = int(((days + 6) % 7 + 7) % 7) + 1;
    // Rotates the week to start at firstDay. For serial 0 with firstDay 2 (Monday): (7-2+7)%7+1 =
    // 6, so Saturday is the sixth day of that week.
    return (sundayBased - firstDay + 7) % 7 + 1;
}

// Turns a serial into seconds, with the fraction taking the sign of the whole serial. -1.25 gives
// -86400 - 21600 = -108000. DateAdd and DateDiff work on this scale for hours, minutes and
// seconds.
double secondsOf(double d)
{
    const double days = std::trunc(d);
    return std::round(days * 86400.0 + (d >= 0 ? 1 : -1) * std::fabs(d - days) * 86400.0);
}

// Formats with the current locale. The three option arguments are -2 when the caller omitted them,
// 0 for off, and -1 for on where it is checked. Only 0 changes leading zero and grouping, and only
// -1 turns on parentheses.
QString formatNumber(double v, int digits, std::int64_t leadingZero, std::int64_t parens, std::int64_t group)
{
    const QLocale locale;
    QLocale l = locale;
    // Grouping separators stay unless the caller passed exactly 0.
    if (group == 0)
        l.setNumberOptions(QLocale::OmitGroupSeparator);
    const bool negative = v < 0;
    QString s = l.toString(std::fabs(v), 'f', digits);
    // With leadingZero 0, a lone zero before the decimal separator is removed, so "0,50" becomes
    // ",50". "0" on its own, and numbers with more integer digits, keep their zero.
    if (leadingZero == 0 && s.startsWith(u'0') && s.size() > 1 && !s.at(1).isDigit())
        s.remove(0, 1);
    // A sign is added only when the value does not round to zero at this many digits. -0.001 with
    // 2 digits prints "0.00" and not "-0.00".
    if (negative && std::fabs(v) >= 0.5 * std::pow(10.0, -digits))
        s = parens == -1 ? u'(' + s + u')' : u'-' + s;
    return s;
}

// Scripting.Dictionary. m_items keeps the pairs in insertion order for Keys, Items and For Each.
// m_index maps each normalised key (see key()) to that pair's position in m_items, so every change
// to m_items must keep the positions in m_index correct.
class Dictionary final : public Object {
public:
    QString typeName() const override { return QStringLiteral("Dictionary"); }

    // Handles one member access. An empty name is the default member (Item). `assign` is non-null
    // when the access is the target of an assignment, and then it points at the value being
    // assigned.
    Value invoke(const QString &name, std::vector<Value> &args, const Value *assign) override
    {
        const size_t n = args.size();
        // Item assignment adds a missing key or overwrites the value of an existing one. Either
        // way it returns Empty.
        if (name.isEmpty() || name == QLatin1String("item")) {
            if (n != 1)
                raise(450);
            const QString k = key(args[0]);
            auto it = m_index.constFind(k);
            if (assign) {
                if (it == m_index.cend())
                    add(args[0], *assign);
                else
                    m_items[size_t(*it)].second = *assign;
                return Value();
            }
            if (it == m_index.cend()) {
                add(args[0], Value()); // reading a missing key adds it, as the original does
                return Value();
            }
            return m_items[size_t(*it)].second;
        }
        // CompareMode may only be set while the dictionary is empty, because the keys already in
        // m_index were normalised under the old mode. Any value other than 1 means binary
        // comparison.
        if (name == QLatin1String("comparemode")) {
            if (assign) {
                if (!m_items.empty())
                    raise(5);
                m_textCompare = toLong(*assign) == 1;
                return Value();
            }
            return Value::longValue(m_textCompare ? 1 : 0);
        }
        // Renames a key while keeping its position and value. Raises error 32811 if the old key is
        // absent, and error 457 if the new key is already present.
        if (name == QLatin1String("key") && assign) {
            if (n != 1)
                raise(450);
            auto it = m_index.constFind(key(args[0]));
            if (it == m_index.cend())
                raise(32811);
            const QString newKey = key(*assign);
            if (m_index.contains(newKey))
                raise(457);
            const int pos = *it;
            m_index.erase(it);
            // The stored key is the assigned value as given; only the index entry uses its
            // normalised form.
            m_items[size_t(pos)].first = *assign;
            m_index.insert(newKey, pos);
            return Value();
        }
        // Every member from here on is read-only, so an assignment to one of them, or to an
        // unknown member, raises error 438.
        if (assign)
            raise(438, name);
        if (name == QLatin1String("add")) {
            if (n != 2)
                raise(450);
            if (m_index.contains(key(args[0])))
                raise(457);
            add(args[0], args[1]);
            return Value();
        }
        if (name == QLatin1String("exists")) {
            if (n != 1)
                raise(450);
            return Value::boolean(m_index.contains(key(args[0])));
        }
        // Count, Keys, Items and RemoveAll are matched only when called with no arguments. With
        // arguments they fall through to error 438.
        if (name == QLatin1String("count") && n == 0)
            return Value::longValue(std::int64_t(m_items.size()));
        if (name == QLatin1String("keys") && n == 0) {
            std::vector<Value> out;
            for (auto &p : m_items)
                out.push_back(p.first);
            return makeArray(std::move(out));
        }
        if (name == QLatin1String("items") && n == 0) {
            std::vector<Value> out;
            for (auto &p : m_items)
                out.push_back(p.second);
            return makeArray(std::move(out));
        }
        if (name == QLatin1String("remove")) {
            if (n != 1)
                raise(450);
            auto it = m_index.constFind(key(args[0]));
            if (it == m_index.cend())
                raise(32811);
            // Erasing shifts every later pair down one position, so the whole index is rebuilt
            // from m_items afterwards. This costs time linear in the size of the dictionary.
            m_items.erase(m_items.begin() + *it);
            reindex();
            return Value();
        }
        if (name == QLatin1String("removeall") && n == 0) {
            m_items.clear();
            m_index.clear();
            return Value();
        }
        raise(438, name);
    }

    // For Each over a dictionary yields its keys in insertion order.
    bool enumerate(std::vector<Value> &out) override
    {
        for (auto &p : m_items)
            out.push_back(p.first);
        return true;
    }
    void dropContents() override
    {
        const auto items = std::move(m_items); // destroyed after the members are consistent again
        // A moved-from vector is valid but its contents are unspecified. The clear makes it
        // certainly empty before the old items are destroyed.
        m_items.clear();
        m_index.clear();
    }

private:
    // Normalises a key so that equal keys hash alike. A one-letter prefix keeps types apart: "s1"
    // for the text "1" and "n1" for the number 1. Text is lower-cased under text comparison.
    QString key(const Value &v) const
    {
        switch (v.type) {
        case VT::String: return u's' + (m_textCompare ? v.s.toLower() : v.s);
        case VT::Empty: return QStringLiteral("e");
        // Objects are keyed by the address of the object they point to, so two references to the
        // same object are one key.
        case VT::Object: return QStringLiteral("o") + QString::number(quintptr(v.obj.get()));
        case VT::Null: case VT::Array: case VT::Missing: raise(13);
        default: return u'n' + QString::number(toDouble(v), 'g', 17);
        }
    }
    // Appends a pair and records its position. Callers check for a duplicate first where one is
    // not allowed.
    void add(const Value &k, const Value &v)
    {
        m_index.insert(key(k), int(m_items.size()));
        m_items.emplace_back(k, v);
    }
    void reindex()
    {
        m_index.clear();
        for (size_t i = 0; i < m_items.size(); ++i)
            m_index.insert(key(m_items[i].first), int(i));
    }

    // Key and value as the script gave them, in insertion order.
    std::vector<std::pair<Value, Value>> m_items;
    // Normalised key to position in m_items.
    QHash<QString, int> m_index;
    // True after CompareMode was set to 1 (text comparison).
    bool m_textCompare = false;
};

// Gives the first value, or Empty when the vector is empty.
Value nullOr(const std::vector<Value> &a)
{
    return a.empty() ? Value() : a[0];
}

} // namespace

// Looks up a lower-cased name. On success it fills in the allowed argument counts and returns the
// Fn number; on failure it returns -1 and leaves minArgs and maxArgs untouched.
int builtinIndex(const QString &lower, int &minArgs, int &maxArgs)
{
    const auto it = index().constFind(lower);
    if (it == index().cend())
        return -1;
    minArgs = kTable[*it].minArgs;
    maxArgs = kTable[*it].maxArgs;
    return *it;
}

// Gives the lower-case name for a built-in number, or an empty string for a number outside the
// table.
QString builtinName(int i)
{
    return i >= 0 && i < FCount ? QString::fromLatin1(kTable[i].name) : QString();
}

// Looks up a named constant by its lower-case name and copies its value into `out`. The table is
// built once, on first use; names not in it give false and leave `out` as it was.
bool builtinConstant(const QString &lower, Value &out)
{
    // The text constants are Strings. The numeric ones are stored as Integer values through
    // Value::integer, including those above 32767.
    static const QHash<QString, Value> constants = [] {
        QHash<QString, Value> c;
        auto t = [&](const char *n, const QString &v) { c.insert(QString::fromLatin1(n), Value::text(v)); };
        auto i = [&](const char *n, std::int64_t v) { c.insert(QString::fromLatin1(n), Value::integer(v)); };
        t("vbcrlf", QStringLiteral("\r\n"));
        t("vbnewline", QStringLiteral("\r\n"));
        t("vbcr", QStringLiteral("\r"));
        t("vblf", QStringLiteral("\n"));
        t("vbtab", QStringLiteral("\t"));
        t("vbnullchar", QString(QChar(0)));
        // A null QString. It is a String value just like the others.
        t("vbnullstring", QString());
        t("vbformfeed", QStringLiteral("\f"));
        t("vbverticaltab", QStringLiteral("\v"));
        // The button and icon values are the ones that msgBox flags combine. vbUseDefault (-2) is
        // the same value that formatNumber gets for an omitted option.
        const std::pair<const char *, std::int64_t> numbers[] = {
            {"vbokonly", 0}, {"vbokcancel", 1}, {"vbabortretryignore", 2}, {"vbyesnocancel", 3},
            {"vbyesno", 4}, {"vbretrycancel", 5}, {"vbcritical", 16}, {"vbquestion", 32},
            {"vbexclamation", 48}, {"vbinformation", 64}, {"vbdefaultbutton1", 0},
            {"vbdefaultbutton2", 256}, {"vbdefaultbutton3", 512}, {"vbdefaultbutton4", 768},
            {"vbapplicationmodal", 0}, {"vbsystemmodal", 4096},
            {"vbok", 1}, {"vbcancel", 2}, {"vbabort", 3}, {"vbretry", 4}, {"vbignore", 5},
            {"vbyes", 6}, {"vbno", 7},
            {"vbbinarycompare", 0}, {"vbtextcompare", 1},
            {"vbsunday", 1}, {"vbmonday", 2}, {"vbtuesday", 3}, {"vbwednesday", 4},
            {"vbthursday", 5}, {"vbfriday", 6}, {"vbsaturday", 7}, {"vbusesystemdayofweek", 0},
            {"vbfirstjan1", 1}, {"vbfirstfourdays", 2}, {"vbfirstfullweek", 3},
            {"vbgeneraldate", 0}, {"vblongdate", 1}, {"vbshortdate", 2}, {"vblongtime", 3},
            {"vbshorttime", 4},
            {"vbempty", 0}, {"vbnull", 1}, {"vbinteger", 2}, {"vblong", 3}, {"vbsingle", 4},
            {"vbdouble", 5}, {"vbcurrency", 6}, {"vbdate", 7}, {"vbstring", 8}, {"vbobject", 9},
            {"vberror", 10}, {"vbboolean", 11}, {"vbvariant", 12}, {"vbdataobject", 13},
            {"vbbyte", 17}, {"vbarray", 8192},
            {"vbusedefault", -2}, {"vbtrue", -1}, {"vbfalse", 0},
            {"vbobjecterror", -2147221504LL},
            {"vbblack", 0}, {"vbred", 255}, {"vbgreen", 65280}, {"vbyellow", 65535},
            {"vbblue", 16711680}, {"vbmagenta", 16711935}, {"vbcyan", 16776960}, {"vbwhite", 16777215},
        };
        for (const auto &[n, v] : numbers)
            i(n, v);
        return c;
    }();
    const auto it = constants.constFind(lower);
    if (it == constants.cend())
        return false;
    out = *it;
    return true;
}

// Runs built-in `fn` on its evaluated arguments. It checks the argument count against kTable
// first, then gives Null early where the first argument is Null. After that, each case converts
// its own arguments and raises VBScript error numbers for values out of range.
Value callBuiltin(BuiltinContext &ctx, int fn, std::vector<Value> &a)
{
    const size_t n = a.size();
    // A wrong argument count raises error 450 with the function's name, before any argument is
    // read.
    if (n < size_t(kTable[fn].minArgs) || n > size_t(kTable[fn].maxArgs))
        raise(450, QString::fromLatin1(kTable[fn].name));
    // Text and number functions give Null for Null.
    switch (fn) {
    // Only the first argument is tested here. Functions whose other arguments may be Null check
    // those in their own case below.
    case FLen: case FLeft: case FRight: case FMid: case FUCase: case FLCase: case FTrim:
    case FLTrim: case FRTrim: case FStrReverse: case FInt: case FFix: case FAbs: case FSgn:
    case FHex: case FOct: case FYear: case FMonth: case FDay: case FHour: case FMinute:
    case FSecond: case FWeekday: case FRound: case FDateValue: case FTimeValue:
        if (!a.empty() && a[0].type == VT::Null)
            return Value::null();
        break;
    default:
        break;
    }
    switch (fn) {
    case FLen:
        return Value::longValue(text(a, 0).size());
    // The length is capped at the text's size, so Left("abc", 5) gives "abc". A negative length
    // raises error 5.
    case FLeft: case FRight: {
        const QString s = text(a, 0);
        const std::int64_t k = num(a, 1);
        if (k < 0)
            raise(5);
        return Value::text(fn == FLeft ? s.left(qsizetype(std::min<std::int64_t>(k, s.size())))
                                       : s.right(qsizetype(std::min<std::int64_t>(k, s.size()))));
    }
    // Mid("Hallo", 2, 3): start 2, and len is min(3, 5-2+1) = 3, so mid(1, 3) gives "all". A start
    // past the end gives "", and an omitted length takes the rest of the text.
    case FMid: {
        const QString s = text(a, 0);
        const std::int64_t start = num(a, 1);
        if (start < 1)
            raise(5);
        if (start > s.size())
            return Value::text(QString());
        std::int64_t len = missing(a, 2) ? s.size() : num(a, 2);
        if (len < 0)
            raise(5);
        // Capping at the characters left from `start` keeps the count within the text.
        len = std::min<std::int64_t>(len, s.size() - start + 1);
        return Value::text(s.mid(qsizetype(start - 1), qsizetype(len)));
    }
    // With three or more arguments the first is the start position, and text and search text move
    // to positions 1 and 2. A compare mode is read only when there are exactly four arguments.
    case FInStr: {
        // InStr([start,] text, search[, compare])
        size_t base = 0;
        std::int64_t start = 1;
        // A Null start raises error 94, while a Null text or search text gives Null.
        if (n >= 3) {
            if (a[0].type == VT::Null)
                raise(94);
            start = num(a, 0);
            base = 1;
        }
        if (start < 1 || start > 2147483647)
            raise(5);
        if (arg(a, base).type == VT::Null || arg(a, base + 1).type == VT::Null)
            return Value::null();
        const QString s = text(a, base), find = text(a, base + 1);
        const Qt::CaseSensitivity cs = n == 4 ? compareMode(a, 3) : Qt::CaseSensitive;
        if (start > s.size())
            return Value::longValue(find.isEmpty() && start == s.size() + 1 ? 0 : 0);
        // An empty search text is found at the start position itself.
        if (find.isEmpty())
            return Value::longValue(start);
        // indexOf gives -1 when nothing is found, so the +1 turns that into 0. InStr(3, "abcabc",
        // "b") searches from index 2, finds index 4 and gives 5.
        return Value::longValue(s.indexOf(find, qsizetype(start - 1), cs) + 1);
    }
    // Start -1, the default, means the end of the text. Start 0 or anything below -1 raises error
    // 5.
    case FInStrRev: {
        if (arg(a, 0).type == VT::Null || arg(a, 1).type == VT::Null)
            return Value::null();
        const QString s = text(a, 0), find = text(a, 1);
        std::int64_t start = missing(a, 2) ? -1 : num(a, 2);
        if (start == 0 || start < -1)
            raise(5);
        if (start == -1)
            start = s.size();
        if (find.isEmpty())
            return Value::longValue(start);
        if (start > s.size())
            return Value::longValue(0);
        // The match must end at or before `start`. InStrRev("abcabc", "bc", 4): from = 4-2 = 2,
        // lastIndexOf finds index 1, giving 2.
        const qsizetype from = qsizetype(start) - find.size();
        if (from < 0)
            return Value::longValue(0);
        return Value::longValue(s.lastIndexOf(find, from, compareMode(a, 3)) + 1);
    }
    // Replace(text, find, with[, start[, count[, compare]]]). Count -1 means every match.
    // Replace("aXbXc", "X", "-", 1, 1) gives "a-bXc".
    case FReplace: {
        if (arg(a, 0).type == VT::Null)
            return Value::null();
        const QString s = text(a, 0), find = text(a, 1), with = text(a, 2);
        const std::int64_t start = missing(a, 3) ? 1 : num(a, 3);
        std::int64_t count = missing(a, 4) ? -1 : num(a, 4);
        if (start < 1 || count < -1)
            raise(5);
        const Qt::CaseSensitivity cs = compareMode(a, 5);
        if (start > s.size())
            return Value::text(QString());
        // The result begins at `start`, as the original's does.
        QString rest = s.mid(qsizetype(start - 1));
        // Nothing to replace. The text from `start` on comes back unchanged.
        if (find.isEmpty() || count == 0)
            return Value::text(rest);
        QString out;
        qsizetype pos = 0;
        // Each pass copies the text before the next match, then the replacement, and continues
        // after the match. A positive count goes down by one per replacement and ends the loop at
        // 0.
        while (count != 0) {
            const qsizetype hit = rest.indexOf(find, pos, cs);
            if (hit < 0)
                break;
            out += QStringView(rest).mid(pos, hit - pos);
            out += with;
            // Raises error 14 as soon as the growing result passes kMaxText, so a large count or
            // long replacement cannot grow it without bound.
            if (out.size() > kMaxText)
                raise(14);
            pos = hit + find.size();
            if (count > 0)
                --count;
        }
        out += QStringView(rest).mid(pos);
        return Value::text(out);
    }
    // Split(text[, delimiter[, limit[, compare]]]). The delimiter defaults to one blank, and limit
    // -1 means no limit.
    case FSplit: {
        const QString s = text(a, 0);
        const QString delim = missing(a, 1) ? QStringLiteral(" ") : text(a, 1);
        const std::int64_t limit = missing(a, 2) ? -1 : num(a, 2);
        if (limit < -1)
            raise(5);
        const Qt::CaseSensitivity cs = compareMode(a, 3);
        std::vector<Value> parts;
        // Empty text or limit 0 gives an empty array with upper bound -1.
        if (s.isEmpty() || limit == 0)
            return makeArray(std::move(parts));
        // With an empty delimiter the whole text is the only element.
        if (delim.isEmpty()) {
            parts.push_back(Value::text(s));
            return makeArray(std::move(parts));
        }
        qsizetype pos = 0;
        for (;;) {
            // When limit-1 parts are made, the last part takes the rest of the text.
            // Split("a,b,c", ",", 2) gives "a" and "b,c".
            if (limit > 0 && std::int64_t(parts.size()) == limit - 1) {
                parts.push_back(Value::text(s.mid(pos)));
                break;
            }
            const qsizetype hit = s.indexOf(delim, pos, cs);
            if (hit < 0) {
                parts.push_back(Value::text(s.mid(pos)));
                break;
            }
            parts.push_back(Value::text(s.mid(pos, hit - pos)));
            pos = hit + delim.size();
        }
        return makeArray(std::move(parts));
    }
    // Join accepts only one-dimensional arrays. Anything else raises error 13.
    case FJoin: {
        const Value &list = arg(a, 0);
        if (list.type != VT::Array || list.arr->upper.size() > 1)
            raise(13);
        const QString delim = missing(a, 1) ? QStringLiteral(" ") : text(a, 1);
        QString out;
        bool first = true;
        for (const Value &v : list.arr->items) {
            if (!first)
                out += delim;
            first = false;
            // Null elements add no text, but the delimiter around them is still written, so Join
            // of a, Null and b with "," gives "a,,b".
            if (v.type != VT::Null)
                out += toText(v);
            if (out.size() > kMaxText)
                raise(14);
        }
        return Value::text(out);
    }
    case FUCase: return Value::text(text(a, 0).toUpper());
    case FLCase: return Value::text(text(a, 0).toLower());
    // Trims blanks only. Tabs and line breaks stay.
    case FTrim: case FLTrim: case FRTrim: {
        QString s = text(a, 0);
        qsizetype b = 0, e = s.size();
        if (fn != FRTrim)
            while (b < e && s[b] == u' ')
                ++b;
        if (fn != FLTrim)
            while (e > b && s[e - 1] == u' ')
                --e;
        return Value::text(s.mid(b, e - b));
    }
    // Space(k) repeats a blank. String(k, c) repeats the first character of a text, or the
    // character with ANSI code c. k must be from 0 to kMaxText: below 0 raises error 5, above
    // raises error 14.
    case FSpace: case FString: {
        const std::int64_t k = num(a, 0);
        if (k < 0 || k > kMaxText)
            raise(k < 0 ? 5 : 14);
        QChar c = u' ';
        if (fn == FString) {
            const Value &ch = arg(a, 1);
            if (ch.type == VT::Null)
                return Value::null();
            if (ch.type == VT::String) {
                if (ch.s.isEmpty())
                    raise(5);
                c = ch.s.at(0);
            } else {
                const std::int64_t code = toLong(ch);
                // The code is folded into 0 to 255 first, so -1 gives the character for 255.
                c = ansiChar(((code % 256) + 256) % 256);
            }
        }
        return Value::text(QString(qsizetype(k), c));
    }
    case FStrReverse: {
        QString s = text(a, 0);
        std::reverse(s.begin(), s.end());
        return Value::text(s);
    }
    case FStrComp: {
        if (arg(a, 0).type == VT::Null || arg(a, 1).type == VT::Null)
            return Value::null();
        const int c = QString::compare(text(a, 0), text(a, 1), compareMode(a, 2));
        return Value::integer(c < 0 ? -1 : c > 0 ? 1 : 0);
    }
    // Asc gives the ANSI code of the first character, and AscW gives its UTF-16 unit read as a
    // signed 16-bit number, so a unit 0xFFFF gives -1. Empty text raises error 5.
    case FAsc: case FAscW: {
        const QString s = text(a, 0);
        if (s.isEmpty())
            raise(5);
        return Value::integer(fn == FAsc ? ansiCode(s.at(0)) : std::int64_t(std::int16_t(s.at(0).unicode())));
    }
    // Chr takes 0 to 255. ChrW takes -32768 to 65535, and a negative code is moved up by 65536, so
    // -1 gives the unit 0xFFFF.
    case FChr: case FChrW: {
        std::int64_t code = num(a, 0);
        if (fn == FChr ? (code < 0 || code > 255) : (code < -32768 || code > 65535))
            raise(5);
        if (code < 0)
            code += 65536;
        return Value::text(QString(fn == FChr ? ansiChar(code) : QChar(char16_t(code))));
    }
    // Keeps the elements whose text contains `find` when include is true, or lacks it when include
    // is false. The result is a new array of Strings.
    case FFilter: {
        const Value &list = arg(a, 0);
        if (list.type != VT::Array || list.arr->upper.size() != 1)
            raise(13);
        const QString find = text(a, 1);
        const bool include = missing(a, 2) ? true : toBool(a[2]);
        const Qt::CaseSensitivity cs = compareMode(a, 3);
        std::vector<Value> out;
        for (const Value &v : list.arr->items) {
            const QString s = toText(v);
            if (s.contains(find, cs) == include)
                out.push_back(Value::text(s));
        }
        return makeArray(std::move(out));
    }
    case FCStr: return Value::text(toText(arg(a, 0)));
    case FCInt: return Value::integer(toInteger(arg(a, 0)));
    case FCLng: return Value::longValue(toLong(arg(a, 0)));
    case FCDbl: return Value::dbl(toDouble(arg(a, 0)));
    // A value beyond the float range raises error 6. Others are rounded through float and marked
    // Single.
    case FCSng: {
        const double d = toDouble(arg(a, 0));
        if (std::fabs(d) > double(std::numeric_limits<float>::max()))
            raise(6);
        Value v = Value::dbl(double(float(d)));
        v.type = VT::Single;
        return v;
    }
    case FCBool: return Value::boolean(toBool(arg(a, 0)));
    // CByte accepts 0 to 255 after the Long conversion. Anything else raises error 6.
    case FCByte: {
        const std::int64_t v = toLong(arg(a, 0));
        if (v < 0 || v > 255)
            raise(6);
        Value r;
        r.type = VT::Byte;
        r.i = v;
        return r;
    }
    case FCDate: return Value::date(toDate(arg(a, 0)));
    // Int floors and Fix truncates: Int(-2.5) = -3, Fix(-2.5) = -2. Whole-number types come back
    // unchanged, and a Date stays a Date.
    case FInt: case FFix: {
        const Value &v = arg(a, 0);
        if (v.type == VT::Integer || v.type == VT::Long || v.type == VT::Byte)
            return v;
        if (v.type == VT::Boolean || v.type == VT::Empty)
            return Value::integer(v.i);
        const double d = toDouble(v);
        const double r = fn == FInt ? std::floor(d) : std::trunc(d);
        return v.type == VT::Date ? Value::date(r) : Value::dbl(r);
    }
    // Round(x[, places]) with places from 0 to 15. Whole-number types come back unchanged.
    case FRound: {
        const Value &v = arg(a, 0);
        const std::int64_t places = missing(a, 1) ? 0 : num(a, 1);
        if (places < 0 || places > 15)
            raise(5);
        if (v.type == VT::Integer || v.type == VT::Long || v.type == VT::Byte)
            return v;
        const double d = toDouble(v);
        const double scale = std::pow(10.0, double(places));
        // nearbyint uses the current rounding mode, which by default rounds halves to even:
        // Round(2.5) = 2 and Round(3.5) = 4.
        double r = std::nearbyint(d * scale) / scale;
        // 2.675 * 100 is 267.49999...: round the scaled value as the decimal text reads
        const double scaled = d * scale;
        // Unless the scaled value is exactly a half, it is rounded again as its six-decimal text
        // reads. 267.49999... reads as 267.500000, and nearbyint(267.5) = 268 gives 2.68.
        if (std::fabs(scaled - std::trunc(scaled)) != 0.5) {
            const double text = std::stod(QString::number(scaled, 'f', 6).toStdString());
            r = std::nearbyint(text) / scale;
        }
        // Boolean and Empty give an Integer; every other type gives a Double.
        if (v.type == VT::Boolean || v.type == VT::Empty)
            return Value::integer(std::int64_t(r));
        return Value::dbl(r);
    }
    // Empty gives Integer 0. Long stays Long, Integer and Boolean give Integer, and the rest are
    // taken as Double.
    case FAbs: {
        const Value &v = arg(a, 0);
        if (v.type == VT::Empty)
            return Value::integer(0);
        if (v.type == VT::Integer || v.type == VT::Long || v.type == VT::Boolean)
            return v.type == VT::Long ? Value::longValue(std::llabs(v.i)) : Value::integer(std::llabs(v.i));
        return Value::dbl(std::fabs(toDouble(v)));
    }
    case FSgn: {
        const double d = toDouble(arg(a, 0));
        return Value::integer(d > 0 ? 1 : d < 0 ? -1 : 0);
    }
    // Sqr of a negative number and Log of zero or less raise error 5. A result that is not finite,
    // such as from a large Exp, raises error 6.
    case FSqr: case FSin: case FCos: case FTan: case FAtn: case FExp: case FLog: {
        if (arg(a, 0).type == VT::Null)
            return Value::null();
        const double d = toDouble(arg(a, 0));
        double r = 0;
        switch (fn) {
        case FSqr: if (d < 0) raise(5); r = std::sqrt(d); break;
        case FSin: r = std::sin(d); break;
        case FCos: r = std::cos(d); break;
        case FTan: r = std::tan(d); break;
        case FAtn: r = std::atan(d); break;
        case FExp: r = std::exp(d); break;
        default: if (d <= 0) raise(5); r = std::log(d); break;
        }
        if (!std::isfinite(r))
            raise(6);
        return Value::dbl(r);
    }
    // ctx.seed holds 24 bits, and each value is seed / 2^24, so it lies in [0, 1). Rnd(0) repeats
    // the last value without stepping.
    case FRnd: {
        // The classic 24-bit generator: the same seed gives the same sequence.
        if (!missing(a, 0)) {
            const double d = toDouble(a[0]);
            if (d == 0) {
                Value v = Value::dbl(double(ctx.lastRandom));
                v.type = VT::Single;
                return v;
            }
            // A negative argument reseeds from the bit pattern of the argument as a float. The
            // same negative number therefore always starts the same sequence.
            if (d < 0) {
                const float f = float(d);
                std::uint32_t bits;
                std::memcpy(&bits, &f, sizeof bits);
                ctx.seed = (bits + (bits >> 24)) & 0xFFFFFF;
            }
        }
        // The step multiplies, adds and keeps only the low 24 bits of the seed.
        ctx.seed = (ctx.seed * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFF;
        ctx.lastRandom = float(ctx.seed) / 16777216.0f;
        Value v = Value::dbl(double(ctx.lastRandom));
        v.type = VT::Single;
        return v;
    }
    // Randomize mixes the high 32 bits of the double's bit pattern into bits 8 to 23 of the seed,
    // keeping its low byte. Without an argument it uses the seconds since midnight.
    case FRandomize: {
        double d;
        if (missing(a, 0))
            d = double(QTime::currentTime().msecsSinceStartOfDay()) / 1000.0;
        else
            d = toDouble(a[0]);
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        const std::uint32_t hi = std::uint32_t(bits >> 32);
        // The two 16-bit halves of the high word are XORed, shifted up one byte and put above the
        // kept low byte. The next line trims the seed back to 24 bits.
        ctx.seed = (ctx.seed & 0xFF) | (((hi & 0xFFFF) ^ (hi >> 16)) << 8);
        ctx.seed &= 0xFFFFFF;
        return Value();
    }
    // Empty gives "0". Negative values are printed as two's complement, in 16 or 32 bits.
    case FHex: case FOct: {
        const Value &v = arg(a, 0);
        if (v.type == VT::Empty)
            return Value::text(QStringLiteral("0"));
        std::int64_t x = toLong(v);
        std::uint64_t u;
        // 16 bits are used when the value is neither Long nor Double and either is Integer or
        // Boolean or is at least -32768; otherwise 32. So Integer -1 gives "FFFF", and Long -1
        // gives "FFFFFFFF".
        if (x < 0)
            u = (v.type == VT::Integer || v.type == VT::Boolean || x >= -32768) && v.type != VT::Long && v.type != VT::Double
                ? std::uint64_t(std::uint16_t(std::int16_t(x))) : std::uint64_t(std::uint32_t(std::int32_t(x)));
        else
            u = std::uint64_t(x);
        return Value::text(QString::number(u, fn == FHex ? 16 : 8).toUpper());
    }
    // A String counts as numeric when parseNumber accepts it. For other types Empty counts, and
    // Date does not, although it holds a number.
    case FIsNumeric: {
        const Value &v = arg(a, 0);
        if (v.type == VT::String) {
            double d;
            return Value::boolean(parseNumber(v.s, d));
        }
        return Value::boolean(v.type == VT::Empty || (v.isNumeric() && v.type != VT::Date));
    }
    case FIsEmpty: return Value::boolean(arg(a, 0).type == VT::Empty);
    case FIsNull: return Value::boolean(arg(a, 0).type == VT::Null);
    case FIsArray: return Value::boolean(arg(a, 0).type == VT::Array);
    case FIsObject: return Value::boolean(arg(a, 0).type == VT::Object);
    case FIsDate: {
        const Value &v = arg(a, 0);
        double d;
        return Value::boolean(v.type == VT::Date || (v.type == VT::String && parseDate(v.s, d)));
    }
    case FTypeName: return Value::text(typeName(arg(a, 0)));
    case FVarType: return Value::integer(varType(arg(a, 0)));
    // The dimension is 1-based and defaults to 1. A dimension out of range raises error 9. Arrays
    // here always start at 0, so LBound is always 0.
    case FUBound: case FLBound: {
        const Value &v = arg(a, 0);
        if (v.type != VT::Array)
            raise(13);
        const std::int64_t dim = missing(a, 1) ? 1 : num(a, 1);
        if (dim < 1 || dim > std::int64_t(v.arr->upper.size()))
            raise(9);
        return Value::longValue(fn == FUBound ? v.arr->upper[size_t(dim - 1)] : 0);
    }
    // Array(a,,b) raises error 450, because a skipped slot cannot become an element.
    case FArray: {
        for (const Value &v : a)
            if (v.type == VT::Missing)
                raise(450);
        return makeArray(a);
    }
    case FNow: return Value::date(nowValue());
    // Floor removes the time of day and keeps today's day count.
    case FDate: return Value::date(std::floor(nowValue()));
    // Only the fraction is kept, so the day count is 0.
    case FTime: {
        const double d = nowValue();
        return Value::date(d - std::floor(d));
    }
    // Seconds since midnight, milliseconds included, stored as Single.
    case FTimer: {
        const QTime t = QTime::currentTime();
        Value v = Value::dbl(double(float(t.msecsSinceStartOfDay() / 1000.0)));
        v.type = VT::Single;
        return v;
    }
    case FYear: case FMonth: case FDay: case FHour: case FMinute: case FSecond: {
        const QDateTime dt = toDateTime(toDate(arg(a, 0)));
        switch (fn) {
        case FYear: return Value::integer(dt.date().year());
        case FMonth: return Value::integer(dt.date().month());
        case FDay: return Value::integer(dt.date().day());
        case FHour: return Value::integer(dt.time().hour());
        case FMinute: return Value::integer(dt.time().minute());
        default: return Value::integer(dt.time().second());
        }
    }
    // An omitted or 0 first day means Sunday. Values outside 0 to 7 raise error 5.
    case FWeekday: {
        const std::int64_t first = missing(a, 1) ? 1 : num(a, 1);
        if (first < 0 || first > 7)
            raise(5);
        return Value::integer(weekday(toDate(arg(a, 0)), first == 0 ? 1 : int(first)));
    }
    // d is the position within a week that starts on `first`.
    case FWeekdayName: {
        const std::int64_t d = num(a, 0);
        const bool abbreviate = !missing(a, 1) && toBool(a[1]);
        std::int64_t first = missing(a, 2) ? 1 : num(a, 2);
        if (first == 0)
            first = 1;
        if (d < 1 || d > 7 || first < 1 || first > 7)
            raise(5);
        // WeekdayName(1, , 2) gives (0+1)%7+1 = 2, which is Monday in Sunday-based counting.
        const int sundayBased = int((d - 1 + first - 1) % 7) + 1; // 1 = Sunday
        // QLocale counts 1 = Monday up to 7 = Sunday, so Sunday (1) becomes 7 and the others move
        // down one.
        const int qtDay = sundayBased == 1 ? 7 : sundayBased - 1;
        return Value::text(QLocale().dayName(qtDay, abbreviate ? QLocale::ShortFormat : QLocale::LongFormat));
    }
    // Month names come from the current locale, in the standalone form. A month outside 1 to 12
    // raises error 5.
    case FMonthName: {
        const std::int64_t m = num(a, 0);
        if (m < 1 || m > 12)
            raise(5);
        const bool abbreviate = !missing(a, 1) && toBool(a[1]);
        return Value::text(QLocale().standaloneMonthName(int(m), abbreviate ? QLocale::ShortFormat : QLocale::LongFormat));
    }
    // Year, month and day roll over as dateSerial allows. The result has no time part.
    case FDateSerial:
        return dateResult(dateSerial(num(a, 0), num(a, 1), num(a, 2)));
    // TimeSerial(25, 0, 0) gives 90000 seconds: 1 day and 3600 s, so 1 + 1/24. A negative total
    // keeps the fraction's sign as toDateTime reads it: -3600 s gives -1 - 82800/86400.
    case FTimeSerial: {
        const std::int64_t h = num(a, 0), m = num(a, 1), s = num(a, 2);
        const double secs = double(h) * 3600 + double(m) * 60 + double(s);
        const double days = std::floor(secs / 86400.0);
        const double rest = secs - days * 86400.0;
        return dateResult(days < 0 ? days - rest / 86400.0 + 0.0 : days + rest / 86400.0);
    }
    // DateAdd(interval, amount, date). The amount is truncated to whole units, and more than 1e8
    // of them raises error 5.
    case FDateAdd: {
        const Interval iv = interval(text(a, 0));
        const double amount = std::trunc(toDouble(arg(a, 1)));
        const double d = toDate(arg(a, 2));
        if (std::fabs(amount) > 1e8)
            raise(5);
        const QDateTime dt = toDateTime(d);
        // The time of day in whole seconds, which the date-based intervals carry over unchanged.
        const double secs = dt.time().msecsSinceStartOfDay() / 1000;
        switch (iv) {
        // Years and quarters are counted as months. QDate::addMonths moves a day that does not
        // exist to the month's last day, so adding 1 month to 31.01.2024 gives 29.02.2024.
        case IYear: case IQuarter: case IMonth: {
            const std::int64_t months = std::int64_t(amount) * (iv == IYear ? 12 : iv == IQuarter ? 3 : 1);
            const QDate nd = dt.date().addMonths(int(months));
            if (!nd.isValid() || nd.year() < 100 || nd.year() > 9999)
                raise(5);
            return dateResult(fromDateTime(nd, secs));
        }
        // "y" and "w" add days just as "d" does.
        case IDayOfYear: case IDay: case IWeekday:
            return dateResult(fromDateTime(dt.date().addDays(qint64(amount)), secs));
        case IWeek:
            return dateResult(fromDateTime(dt.date().addDays(qint64(amount) * 7), secs));
        // Hours, minutes and seconds are added on the secondsOf scale, then turned back into days
        // and a fraction the way TimeSerial does it.
        default: {
            const double unit = iv == IHour ? 3600 : iv == IMinute ? 60 : 1;
            const double total = secondsOf(d) + amount * unit;
            const double days = std::floor(total / 86400.0);
            const double rest = total - days * 86400.0;
            return dateResult(days < 0 ? days - rest / 86400.0 : days + rest / 86400.0);
        }
        }
    }
    // DateDiff(interval, date1, date2[, firstDay]) gives date2 minus date1 in whole units.
    case FDateDiff: {
        const Interval iv = interval(text(a, 0));
        const double d1 = toDate(arg(a, 1)), d2 = toDate(arg(a, 2));
        const std::int64_t first = missing(a, 3) ? 1 : num(a, 3);
        if (first < 0 || first > 7)
            raise(5);
        const QDateTime t1 = toDateTime(d1), t2 = toDateTime(d2);
        switch (iv) {
        // Years, quarters and months count calendar boundaries crossed, not elapsed time:
        // 31.12.2023 to 01.01.2024 is 1 year.
        case IYear: return Value::longValue(t2.date().year() - t1.date().year());
        case IQuarter:
            return Value::longValue((t2.date().year() - t1.date().year()) * 4 +
                                    (t2.date().month() - 1) / 3 - (t1.date().month() - 1) / 3);
        case IMonth:
            return Value::longValue((t2.date().year() - t1.date().year()) * 12 + t2.date().month() - t1.date().month());
        case IDayOfYear: case IDay:
            return Value::longValue(t1.date().daysTo(t2.date()));
        case IWeekday:
            // "w" counts whole weeks of elapsed days, truncated toward zero.
            return Value::longValue(t1.date().daysTo(t2.date()) / 7);
        case IWeek: {
            // Weeks boundaries crossed: count of first-weekdays between the two dates.
            const int f = first == 0 ? 1 : int(first);
            // Moves a date back to the first day of its week, so that the difference between the
            // two week starts is always a multiple of 7.
            auto weekStart = [&](const QDate &d) {
                const int wd = weekday(double(epoch().daysTo(d)), f);
                return d.addDays(-(wd - 1));
            };
            return Value::longValue(weekStart(t1.date()).daysTo(weekStart(t2.date())) / 7);
        }
        // Both times are floored to whole units on the secondsOf scale before they are subtracted.
        // A difference beyond the Long range raises error 6.
        default: {
            const double unit = iv == IHour ? 3600 : iv == IMinute ? 60 : 1;
            const double s1 = std::floor(secondsOf(d1) / unit), s2 = std::floor(secondsOf(d2) / unit);
            const double diff = s2 - s1;
            if (std::fabs(diff) > 2147483647.0)
                raise(6);
            return Value::longValue(std::int64_t(diff));
        }
        }
    }
    // DatePart(interval, date[, firstDay]) gives one part of the date as an Integer.
    case FDatePart: {
        const Interval iv = interval(text(a, 0));
        const double d = toDate(arg(a, 1));
        const std::int64_t first = missing(a, 2) ? 1 : num(a, 2);
        if (first < 0 || first > 7)
            raise(5);
        const QDateTime dt = toDateTime(d);
        switch (iv) {
        case IYear: return Value::integer(dt.date().year());
        case IQuarter: return Value::integer((dt.date().month() - 1) / 3 + 1);
        case IMonth: return Value::integer(dt.date().month());
        case IDayOfYear: return Value::integer(dt.date().dayOfYear());
        case IDay: return Value::integer(dt.date().day());
        case IWeekday: return Value::integer(weekday(d, first == 0 ? 1 : int(first)));
        // Week 1 is the week holding 1 January. The offset is how far into its week 1 January
        // falls, so days before the first week start still count to week 1.
        case IWeek: {
            const QDate jan1(dt.date().year(), 1, 1);
            const int f = first == 0 ? 1 : int(first);
            const int offset = weekday(double(epoch().daysTo(jan1)), f) - 1;
            return Value::integer((dt.date().dayOfYear() - 1 + offset) / 7 + 1);
        }
        case IHour: return Value::integer(dt.time().hour());
        case IMinute: return Value::integer(dt.time().minute());
        default: return Value::integer(dt.time().second());
        }
    }
    // Drops the time of day, keeping the day count.
    case FDateValue: {
        const double d = toDate(arg(a, 0));
        return Value::date(std::trunc(d));
    }
    // Keeps only the time of day. The absolute value undoes the negative fraction of dates before
    // the epoch.
    case FTimeValue: {
        const double d = toDate(arg(a, 0));
        return Value::date(std::fabs(d - std::trunc(d)));
    }
    // Format 0 is the general form from dateText, 1 is the locale's long date, 2 is the date part
    // alone, 3 is HH:mm:ss and 4 is HH:mm. Any other format raises error 5.
    case FFormatDateTime: {
        const Value &v = arg(a, 0);
        if (v.type == VT::Null)
            return Value::null();
        const double d = toDate(v);
        const std::int64_t format = missing(a, 1) ? 0 : num(a, 1);
        const QDateTime dt = toDateTime(d);
        const QLocale locale;
        switch (format) {
        case 0: return Value::text(dateText(d));
        case 1: return Value::text(locale.toString(dt.date(), QLocale::LongFormat));
        // trunc of a small negative serial is -0.0, and this turns it into a plain 0.0 before it
        // reaches dateText.
        case 2: return Value::text(dateText(std::trunc(d) == 0 ? 0.0 : std::trunc(d)));
        case 3: return Value::text(locale.toString(dt.time(), QStringLiteral("HH:mm:ss")));
        case 4: return Value::text(locale.toString(dt.time(), QStringLiteral("HH:mm")));
        default: raise(5);
        }
    }
    // FormatPercent multiplies by 100 and appends '%'. Both take digits after the decimal point,
    // then the leading-zero, parentheses and grouping options.
    case FFormatNumber: case FFormatPercent: {
        const Value &v = arg(a, 0);
        if (v.type == VT::Null)
            return Value::null();
        double d = toDouble(v);
        if (fn == FFormatPercent)
            d *= 100;
        // An omitted digits argument, or -1, means 2 digits. Digits must end up between 0 and 99,
        // or error 5 is raised.
        std::int64_t digits = missing(a, 1) ? -1 : num(a, 1);
        if (digits == -1)
            digits = 2;
        if (digits < 0 || digits > 99)
            raise(5);
        // Omitted options are passed as -2, and formatNumber leaves such options at their
        // defaults.
        QString s = formatNumber(d, int(digits), missing(a, 2) ? -2 : num(a, 2),
                                 missing(a, 3) ? -2 : num(a, 3), missing(a, 4) ? -2 : num(a, 4));
        if (fn == FFormatPercent)
            s += u'%';
        return Value::text(s);
    }
    // Goes through the interpreter's callbacks. The flags are passed on as given, and the answer
    // comes back as an Integer.
    case FMsgBox: {
        const QString prompt = text(a, 0);
        const std::int64_t buttons = missing(a, 1) ? 0 : num(a, 1);
        const QString title = missing(a, 2) ? QString() : text(a, 2);
        return Value::integer(ctx.callbacks.msgBox(prompt, int(buttons), title));
    }
    // Only prompt, title and default text are used. Any further arguments that the table allows
    // are accepted and ignored.
    case FInputBox: {
        const QString prompt = text(a, 0);
        const QString title = missing(a, 1) ? QString() : text(a, 1);
        const QString def = missing(a, 2) ? QString() : text(a, 2);
        QString answer;
        if (!ctx.callbacks.inputBox(prompt, title, def, answer))
            return Value(); // Cancel gives Empty, so IsEmpty tells it from an empty answer
        return Value::text(answer);
    }
    // Only Scripting.Dictionary can be created, with case and surrounding blanks ignored. Any
    // other name raises error 429 with the name.
    case FCreateObject: {
        const QString id = text(a, 0);
        if (id.trimmed().compare(QLatin1String("Scripting.Dictionary"), Qt::CaseInsensitive) == 0) {
            auto dictionary = std::make_shared<Dictionary>();
            // ctx.objects keeps weak references to every dictionary made. Expired ones are swept
            // only when the list reaches sweepAt, and the next threshold is twice the survivors
            // plus 64. With 10 left, that is 84, so sweeps stay rare as the list grows.
            if (ctx.objects.size() >= ctx.sweepAt) {
                std::erase_if(ctx.objects, [](const std::weak_ptr<Object> &o) { return o.expired(); });
                ctx.sweepAt = 2 * ctx.objects.size() + 64;
            }
            ctx.objects.push_back(dictionary);
            return Value::object(std::move(dictionary));
        }
        raise(429, id);
    }
    // GetObject always raises error 429.
    case FGetObject:
        raise(429, missing(a, 0) ? QString() : text(a, 0));
    // These names are known, so calls to them pass the argument check, and then always raise error
    // 445 with the function's name.
    case FEval: case FExecute: case FExecuteGlobal: case FGetRef:
        raise(445, QString::fromLatin1(kTable[fn].name));
    }
    return nullOr({});
}

} // namespace velmo::vbscript
