// Tests of the expression evaluator, number texts, text comparisons, conditions and patterns,
// under German and English number settings.
#include "interpreter/expression.h"
#include "interpreter/interpreter.h"
#include "test_util.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace velmo {
namespace {

using test::LocaleGuard;

// Expected texts are written with "."; under German the separator is ",".
QString localized(const char *expected, QLocale::Language language)
{
    // The replace touches every ".", so an expected text may use "." only as the decimal
    // separator. Under German "0.5" becomes "0,5", while English keeps it as written.
    QString s = QString::fromUtf8(expected);
    if (language == QLocale::German)
        s.replace(u'.', u',');
    return s;
}

// Every calculation and number-text case runs once per entry here, German first, so each
// expectation is checked with both separators.
constexpr QLocale::Language kLanguages[] = {QLocale::German, QLocale::English};

// Holds one expression and the text NumberToText should give for its value, written with "." so
// localized can adapt it.
struct CalcCase {
    const char *expression; // UTF-8
    const char *expected;
};

// Runs each case through Calculate and then NumberToText, so one case checks the evaluation and
// the writing of the result together. The callers take count from std::size of the same array, so
// it cannot drift from the table.
void expectCalculations(const CalcCase *cases, size_t count)
{
    for (QLocale::Language language : kLanguages) {
        // The guard holds the language for one whole pass and restores the settings when the pass
        // ends, so the next language starts from the same state.
        LocaleGuard guard(language);
        for (size_t i = 0; i < count; ++i) {
            const QString expression = QString::fromUtf8(cases[i].expression);
            // Both sides are turned into std::string so gtest can print them; the streamed message
            // names the expression and the language that failed.
            EXPECT_EQ(NumberToText(Calculate(expression)).toStdString(), localized(cases[i].expected, language).toStdString())
                << cases[i].expression << " under " << QLocale::languageToString(language).toStdString();
        }
    }
}

// Powers group from the left, since "2^3^2" is 8^2 = 64. Division by zero gives 0. A blank after
// "*" changes the reading: "3*-2" is -6 but "3* -2" is -2. A quoted text counts as the codes of
// its upper-cased characters, so "ab" is 65*256+66 = 16706. Comparisons answer -1 for true and 0
// for false.
TEST(Calculate, LanguageExamples)
{
    static const CalcCase cases[] = {
        {"1+2*3", "7"},
        {"(1+2)*3", "9"},
        {"10-2-3", "5"},
        {"2^3^2", "64"},
        {"7°3", "1"},
        {"7\\2", "3"},
        {"7/0", "0"},
        {"3*-2", "-6"},
        {"3* -2", "-2"},
        {"\"A\"", "65"},
        {"\"ab\"", "16706"},
        {"&H1F", "31"},
        {"SIN(30)", "0.499999986491477"},
        {"SIN(90)", "0.999999999999999"},
        {"SQR(16)", "4"},
        {"RGB(255,0,0)", "255"},
        {"LEN(abc)", "3"},
        {"INT(2.5)", "2"},
        {"FIX(-2.7)", "-2"},
        {"FRC(-2.7)", "-3"},
        {"DEC(-2.7)", "-0.7"},
        {"5<=5", "-1"},
        {"5<>5", "0"},
        {"3>=4", "0"},
        {"1:2&2", "2"},
        {"1+1=2", "-1"},
        {"1+2!3", "0"},
        {"100pixel", "26.458333513397"},
        {"1.5", "1.5"},
    };
    expectCalculations(cases, std::size(cases));
}

// "°" is split before "\", so "8°3\2" is 8°(3\2) = 8°1 = 0. Sides of "\" and "°" are rounded half
// to even: "6.5\2" is 6\2 = 3 and "2.5°2" is 2°2 = 0. "-7°3" is -1 and "-7\2" is -3. "12&10" is 8,
// "6_3" is 5 and "12:3" is 15, as bitwise AND, XOR and OR give. Three quoted characters are
// 65*65536+66*256+67 = 4276803, and an empty quote counts as 0.
TEST(Calculate, PrecedenceAndSigns)
{
    static const CalcCase cases[] = {
        {"2-3^2", "11"},  // the right side of "-" becomes "-3", then "^" squares it
        {"-2^2", "4"},
        {"2--3", "5"},
        {"----5*2", "10"},
        {"1-2+3", "2"},
        {"8\\2/2", "8"},      // the backslash is split before "/"
        {"8°3\\2", "0"},
        {"2*&H10", "16"},     // "&H" ignores its left side
        {"&h10+1", "16"},      // "&" is split first; the hex digits end at "+"
        {"1+&H10", "16"},
        {"1<2<3", "-1"},
        {"1=2>3", "0"},
        {"5 < = 5", "-1"},
        {"6_3", "5"},
        {"12:3", "15"},
        {"12&10", "8"},
        {"-1&255", "255"},
        {"7.5\\2", "4"},      // sides rounded half to even: 8 \ 2
        {"6.5\\2", "3"},
        {"2.5°2", "0"},
        {"-7°3", "-1"},
        {"-7\\2", "-3"},
        {"\"a\"=65", "-1"},
        {"-\"A\"", "-65"},
        {"5-\"A\"", "-60"},
        {"\"\"+1", "1"},
        {"\"abcd\"", "4276803"},  // only three characters count
        {"\"€\"", "128"},
        {"\"ä\"", "196"},
        {"\"ab", "16706"},       // a lone quote runs to the end
        {"1pixel+2pixel", "0.599171011498554"},
        {"  -3", "-3"},
        {"(5", "5"},
        {"1e3*2", "2000"},
    };
    expectCalculations(cases, std::size(cases));
}

// SIN(30) near 0.5 and ATN(1) near 45 show the angle functions work in degrees; their small errors
// are kept in the expected texts. INT rounds half to even (3.5 to 4, -2.5 to -2), and NOT(5) is
// -6, the bitwise complement. RGB packs its arguments low byte first: 1 + 2*256 + 3*65536 =
// 197121, and each argument may be an expression. LEN and ASC read their argument as text after
// groups in it are calculated and written back.
TEST(Calculate, FunctionsAndGroups)
{
    // In the last group, DAT gives a whole day number even when a time follows. TIM gives the time
    // as a fraction of a day, so 12:00 is 0.5. SEC gives seconds, so 1:02:03 is 3600+120+3 = 3723,
    // and a date alone gives 0.
    static const CalcCase cases[] = {
        {"SIN(30)*2", "0.999999972982954"},
        {"sin(30)", "0.499999986491477"},
        {"COS(60)", "0.500000027017046"},
        {"TAN(45)", "0.999999953205104"},
        {"COT(45)", "1.0000000467949"},
        {"ATN(1)", "45.0000013405751"},
        {"ASN(0.5)", "30.0000008937167"},
        {"ASN(1)", "90.0000026811502"},
        {"ACS(1)", "0"},
        {"ACS(-1)", "180.0000053623"},
        {"HSN(1)", "1.1752011936438"},
        {"HCS(0)", "1"},
        {"HTN(0)", "0"},
        {"SQ3(27)", "3"},
        {"LOG(1)", "0"},
        {"LGD(1000)", "3"},
        {"EXP(0)", "1"},
        {"SGN(-5)", "-1"},
        {"ABS(-3)+1", "4"},
        {"INT(3.5)", "4"},
        {"INT(-2.5)", "-2"},
        {"NOT(0)", "-1"},
        {"NOT(5)", "-6"},
        {"SQR(SQR(16))", "2"},
        {"2*(3+(4-1))", "12"},
        {"RGB(1,2,3)", "197121"},
        {"RGB((1),(2),(3))", "197121"},
        {"RGB(1+1,2*2,(3))", "197634"},
        {"RGB(1)", "1"},
        {"LEN()", "0"},
        {"LEN(a b)", "3"},
        {"LEN((3))", "2"},     // "3." is written back
        {"LEN((0.5))", "2"},   // ".5" without the leading zero
        {"LEN((0))", "1"},     // zero is written as the separator alone
        {"ASC(abc)", "97"},
        {"ASC(€)", "128"},
        {"XYZ(2)*3", "0"},     // "XYZ2." is not a number
        {"(0.5)*2", "1"},
        {"(-0.5)*2", "-1"},
        {"2*(0)-1", "-1"},
        {"(1e20)/1e20", "1"},
        {"EXP(-50)+1", "1"},     // tiny values are written back as the separator alone
        {"1e-5", "-4"},          // "1e" minus 5

        {"(2)-(3)", "-1"},
        {"DAT(1.3.2004)", "38047"},
        {"DAT(1.3.2004 06:00)", "38047"},
        {"TIM(12:00)", "0.5"},
        {"TIM(1.3.2004 06:00)", "0.25"},
        {"SEC(1:02:03)", "3723"},
        {"SEC(1.3.2004)", "0"},
    };
    expectCalculations(cases, std::size(cases));
}

// Results outside the double range, integer operations beyond 32 bits ("3e9_1") and powers without
// a real result give 0, as do failing functions. A missing right side of "-" or "+" keeps the left
// ("5-" is 5), but a missing side of "*" gives 0. Text after a number is ignored, so "12abc" is
// 12.
TEST(Calculate, FailuresGiveZeroOrKeepTheValueBefore)
{
    static const CalcCase cases[] = {
        {"SQR(-1)", "0"},
        {"(5)+SQR(-1)", "10"},  // a failing function leaves the value evaluated before it
        {"LOG(0)", "0"},
        {"LGD(-1)", "0"},
        {"ASN(2)", "0"},
        {"ACS(-1.5)", "0"},
        {"COT(0)", "0"},
        {"HCT(0)", "0"},
        {"EXP(1000)", "0"},
        {"HSN(1000)", "0"},
        {"NOT(1e20)", "0"},
        {"RGB(1e20,0,0)", "0"},
        {"ASC()", "0"},
        {"DAT(xyz)", "0"},
        {"TIM(25:99)", "0"},
        {"7\\0", "0"},
        {"7°0", "0"},
        {"0/0", "0"},
        {"-2147483648\\-1", "2147483648"},
        {"-2147483648°-1", "0"},
        {"3e9_1", "0"},
        {"1e308*10", "0"},
        {"10^400", "0"},
        {"(0-8)^(1/3)", "0"},
        {"0^-1", "0"},
        {"5*", "0"},
        {"*5", "0"},
        {"-", "0"},
        {"5-", "5"},
        {"5+", "5"},
        {"<5", "-1"},
        {"", "0"},
        {"   ", "0"},
        {"abc", "0"},
        {"12abc", "12"},
        {"inf", "0"},
        {"nan", "0"},
        {"1e400", "0"},
        {")", "0"},
        {")(1+2)", "2"},
        {"2)+(3*4)", "14"},
        {"((1+2)", "3"},
    };
    expectCalculations(cases, std::size(cases));
}

// ReseedRandom starts a fresh sequence. RND(1) must stay in [0, 1) for 200 draws, RND(1000) must
// differ from its first value at least once, and RND(0) gives exactly 0.
TEST(Calculate, RandomStaysBelowItsBound)
{
    ReseedRandom();
    bool different = false;
    const double first = Calculate(QStringLiteral("RND(1000)"));
    for (int i = 0; i < 200; ++i) {
        const double r = Calculate(QStringLiteral("RND(1)"));
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 1);
        // Once a difference has been seen, the || skips the remaining RND(1000) calls.
        different = different || Calculate(QStringLiteral("RND(1000)")) != first;
    }
    EXPECT_TRUE(different);
    EXPECT_EQ(Calculate(QStringLiteral("RND(0)")), 0);
}

// setTwipsPerPixel ignores -1 and keeps 15. After 12, the interpreter's Calculate and the free
// Calculate given 12 must both match the formula on the right.
TEST(Calculate, PixelUsesTheScreenRatio)
{
    ScriptedHost host;
    Interpreter ip(&host);
    ip.setTwipsPerPixel(-1); // ignored
    EXPECT_EQ(ip.services.twipsPerPixel, 15);
    ip.setTwipsPerPixel(12);
    // Compared as texts, so differences beyond the 15 written digits do not fail the test.
    EXPECT_EQ(NumberToText(ip.Calculate(QStringLiteral("100PIXEL"))), NumberToText(100 * 12 / 56.692913));
    EXPECT_EQ(NumberToText(Calculate(QStringLiteral("100PIXEL"), 12)), NumberToText(100 * 12 / 56.692913));
}

struct NumberCase {
    const char *text;
    double expected;
};

// Under German, both "." and "," are read as decimal separators, and a "." before a "," groups
// thousands ("1.000,5" is 1000.5). A second "." ends the number ("1.2.3" is 1.2), and a blank
// after the sign is allowed. Out-of-range exponents, inf and nan give 0 rather than an infinite or
// NaN value.
TEST(ParseNumber, GermanSettings)
{
    LocaleGuard guard(QLocale::German);
    static const NumberCase cases[] = {
        {"1.5", 1.5},   {"1,5", 1.5},     {",5", 0.5},     {"-,5", -0.5},  {"3,", 3},
        {",", 0},       {"-,", 0},        {"1.000,5", 1000.5}, {"1.2.3", 1.2}, {" 7 ", 7},
        {"1e3", 1000},  {"1,5E-1", 0.15}, {"12abc", 12},   {"abc", 0},     {"", 0},
        {"- 65", -65},  {"1e400", 0},     {"1e-400", 0},   {"inf", 0},     {"-nan", 0},
        {"1e99999999999", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseNumber(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// Under English, "," groups thousands, blanks inside a number are dropped ("1 2" is 12), and an
// "e" without digits is ignored ("1e" is 1).
TEST(ParseNumber, EnglishSettings)
{
    LocaleGuard guard(QLocale::English);
    static const NumberCase cases[] = {
        {"1.5", 1.5},    {".5", 0.5},  {"-.5", -0.5}, {"3.", 3},     {".", 0},       {"-.", 0},
        {"1,000.5", 1000.5}, {"+2", 2}, {"2.5e2", 250}, {"1e", 1},    {"1 2", 12},    {"-0", 0},
        {"1.2.3", 1.2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseNumber(QString::fromUtf8(c.text)), c.expected) << c.text;
    // EXPECT_EQ cannot tell -0 from 0, so the sign bit is checked on its own: "-0" must give
    // positive zero.
    EXPECT_FALSE(std::signbit(ParseNumber(QStringLiteral("-0"))));
}

// One reading of dates and times serves DAT/TIM, "Warte" and the copy filter.
TEST(ParseDate, ShortFormsAndTheTwoDigitCentury)
{
    // Both languages must read the same forms: day.month.year, year-month-day and two-digit years,
    // where 29 gives 2029 and 30 gives 1930. Impossible dates, words and empty text give an
    // invalid QDate.
    for (const QLocale::Language language : {QLocale::German, QLocale::English}) {
        LocaleGuard guard(language);
        const std::pair<const char *, QDate> dates[] = {
            {"1.2.2026", QDate(2026, 2, 1)}, {" 01.02.26 ", QDate(2026, 2, 1)}, {"1.2.29", QDate(2029, 2, 1)},
            {"1.2.30", QDate(1930, 2, 1)},   {"2026-2-1", QDate(2026, 2, 1)},   {"31.2.2026", QDate()},
            {"morgen", QDate()},             {"", QDate()},
        };
        for (const auto &[text, date] : dates)
            EXPECT_EQ(ParseDate(QString::fromUtf8(text)), date) << text << " " << language;
        // A time needs hours and minutes; a lone number or an hour of 25 gives an invalid QTime.
        const std::pair<const char *, QTime> times[] = {
            {"9:5", QTime(9, 5)}, {"09:05:07", QTime(9, 5, 7)}, {" 23:59 ", QTime(23, 59)},
            {"25:00", QTime()},   {"12", QTime()},
        };
        for (const auto &[text, time] : times)
            EXPECT_EQ(ParseTime(QString::fromUtf8(text)), time) << text << " " << language;
    }
    // Under English, the month/day/year form is read as well.
    LocaleGuard english(QLocale::English);
    EXPECT_EQ(ParseDate(QStringLiteral("2/1/26")), QDate(2026, 2, 1)); // the system's own short form
}

// At most 15 significant digits are written and trailing zeros dropped: 1/3 gives fifteen 3s after
// "0.", and 10/3 gives fourteen. Results round to 15 decimals, so 6e-16 is written as
// 0.000000000000001 while 4e-16 becomes "0". -0, infinity and NaN also give "0", and 1e20 is
// written out without an exponent.
TEST(NumberToText, FifteenDigitsWithoutTrailingZeros)
{
    struct Case {
        double value;
        const char *expected;
    };
    static const Case cases[] = {
        {0.5, "0.5"},         {-0.5, "-0.5"},         {0, "0"},           {-0.0, "0"},
        {1e20, "100000000000000000000"}, {1e-20, "0"}, {-1e-20, "0"},     {1.0 / 3, "0.333333333333333"},
        {10.0 / 3, "3.33333333333333"}, {0.1 + 0.2, "0.3"}, {123456789.125, "123456789.125"},
        {-2.0000000000000004, "-2"}, {6e-16, "0.000000000000001"}, {4e-16, "0"},
        {std::numeric_limits<double>::infinity(), "0"}, {std::nan(""), "0"},
    };
    for (QLocale::Language language : kLanguages) {
        LocaleGuard guard(language);
        for (const auto &c : cases)
            EXPECT_EQ(NumberToText(c.value), localized(c.expected, language)) << c.expected;
    }
    // The largest double is written in full: 309 digits, with no exponent.
    EXPECT_EQ(NumberToText(1.7976931348623157e308).size(), 309);
}

// Compare ignores case and the blanks around each side, but not a blank inside quotes (" a"
// differs from A). It compares texts, not numbers, so "10<9" holds, and "#" matches the left side
// against a pattern. Text without an operator is false and so is empty text, while "=" alone
// compares two empty sides and is true. "ä=Ä" holds but "ß=SS" does not.
TEST(Compare, OperatorsSidesAndOrder)
{
    struct Case {
        const char *text;
        bool expected;
    };
    static const Case cases[] = {
        {"abc=ABC", true},     {" abc = abc ", true},  {"\"abc\"=ABC", true},  {"\" a\"=A", false},
        {"a<b", true},         {"b<a", false},         {"a<=a", true},         {"b<=a", false},
        {"a<>b", true},        {"a<>A", false},        {"b>a", true},          {"a>=b", false},
        {"b>=b", true},        {"a=b<c", false},       {"B<C=B<C", true},      {"Z<a", false},
        {"a<[", true},         {"é>f", true},          {"ä=Ä", true},          {"ß=SS", false},
        {"10<9", true},        {"abc#a*", true},       {"a1#a#", true},        {"abc#a?c", true},
        {"abc#[a-c]*", true},  {"x#[!a-c]", true},     {"nothing", false},     {"", false},
        {"=", true},           {"#", true},            {"a#", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Compare(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// An empty or blank condition gives the default. A leading quote makes the rest a text comparison
// answered with -1 or 0, and a lone quote gives 0. Anything else is calculated: in " \"a=a" the
// blank comes first, so the quote is a text constant read as the codes of "A=A":
// 65*65536+61*256+65 = 4275521.
TEST(TestCondition, DefaultComparisonOrCalculation)
{
    struct Case {
        const char *text;
        int defaultValue;
        double expected;
    };
    static const Case cases[] = {
        {"", 5, 5},           {"   ", -1, -1},       {"\"HANS=hans", 0, -1}, {"\"a<=b", 0, -1},
        {"\"b<=a", 0, 0},     {"\"", 3, 0},          {"1+1=2", 0, -1},       {"0", 7, 0},
        {"2*3", 0, 6},        {" \"a=a", 0, 4275521},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TestCondition(QString::fromUtf8(c.text), c.defaultValue), c.expected) << c.text;
}

// Unlike Compare, LikeMatch keeps case, so "a" does not match "A". "?" needs exactly one
// character, "#" one digit, and "*" any run including none. A class with "!" is negated, and a "-"
// first or last in a class is literal. A reversed range or an unclosed "[" matches nothing, while
// "[*]" and "[[]" match the character itself.
TEST(LikeMatch, Patterns)
{
    struct Case {
        const char *text;
        const char *pattern;
        bool expected;
    };
    static const Case cases[] = {
        {"", "", true},        {"", "*", true},        {"a", "", false},       {"abc", "a*c", true},
        {"ac", "a*c", true},   {"ab", "a*c", false},   {"abcbc", "*bc", true}, {"a1b", "a#b", true},
        {"axb", "a#b", false}, {"b", "[a-c]", true},   {"d", "[a-c]", false},  {"d", "[!a-c]", true},
        {"b", "[!a-c]", false}, {"-", "[-a]", true},   {"-", "[a-]", true},    {"a", "[]a", true},
        {"a", "[a", false},    {"a", "[z-a]", false},  {"x*y", "x[*]y", true}, {"xzy", "x[*]y", false},
        {"[", "[[]", true},    {"a]", "a]", true},     {"ab", "a?", true},     {"a", "a?", false},
        {"a", "A", false},     {"mississippi", "*iss*pi", true}, {"ab", "**b", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LikeMatch(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.expected)
            << c.text << " like " << c.pattern;
}

// Hostile input has to finish quickly and in one piece; the bound only catches hangs.
TEST(Robustness, DeepLongAndUnbalancedInput)
{
    // Each input is about half a million characters: deep nesting, long operator chains or long
    // runs of one character. Cases whose expected text is nullptr are checked for time only.
    const qsizetype n = 500000;
    struct Case {
        QString text;
        const char *expected; // nullptr: any value
    };
    // Chains are traced in full: 500000 "1+" and a final 1 sum to 500001, and 500000 "1-" leave 1
    // - 500000 = -499999.
    const Case cases[] = {
        {QString(n, u'(') + u'1' + QString(n, u')'), "1"},
        {QStringLiteral("SQR(").repeated(n / 4) + u'1' + QString(n / 4, u')'), "1"},
        {QString(n, u'(') + u'7', "0"},  // only one "(" is dropped
        {QString(n, u')') + u'7', "0"},
        {QStringLiteral("1+").repeated(n) + u'1', "500001"},
        {QStringLiteral("1-").repeated(n) + u'1', "-499999"},
        {QStringLiteral("2^").repeated(n) + u'1', nullptr},
        {QStringLiteral("--").repeated(n) + u'1', nullptr},
        {QStringLiteral(")(1)+").repeated(n / 5), nullptr},
        {QStringLiteral(")+(").repeated(n / 3), nullptr},
        {QStringLiteral("(1)").repeated(n / 3), nullptr},
        {QStringLiteral("RGB(").repeated(n / 4) + QString(n / 4, u')'), nullptr},
        {QString(n, u'"'), "0"},
        {QString(n, u'a'), "0"},
        {QString(n, u'9'), "0"},
        {u'1' + QString(n, u'0') + QStringLiteral("pixel"), "0"},
        {QStringLiteral("&H") + QString(n, u'F'), "0"},
        {QStringLiteral("1e") + QString(n, u'9'), "0"},
        {QStringLiteral("LEN(") + QString(n, u'x') + u')', "500000"},
        {QStringLiteral("DAT(") + QString(n, u'1') + u')', "0"},
    };
    // German settings hold for the whole loop; none of the expected texts here contains a
    // separator.
    LocaleGuard guard(QLocale::German);
    for (const auto &c : cases) {
        QElapsedTimer timer;
        timer.start();
        const QString result = NumberToText(Calculate(c.text));
        if (c.expected) {
            // Only the first 20 characters of the input are printed on failure.
            EXPECT_EQ(result, QString::fromLatin1(c.expected)) << c.text.left(20).toStdString();
        }
        EXPECT_LT(timer.elapsed(), 3000) << c.text.left(20).toStdString();
    }

    QElapsedTimer timer;
    timer.start();
    // Compare over two 500000-character sides, and a pattern with many stars that cannot match,
    // must end with the next call inside the same 3000 ms.
    EXPECT_TRUE(Compare(QString(n, u'a') + u'=' + QString(n, u'A')));
    EXPECT_FALSE(Compare(QString(n, u'a') + u'#' + QStringLiteral("*a*a*a*a*b")));
    // A quote followed by 500000 "<" signs must still answer -1.
    EXPECT_EQ(TestCondition(u'"' + QString(n, u'<'), 0), -1);
    EXPECT_LT(timer.elapsed(), 3000);
}

} // namespace
} // namespace velmo
