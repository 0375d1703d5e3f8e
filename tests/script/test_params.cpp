// The splitting routines: one table of inputs and expected outputs per routine.
#include "script/catalogue.h"
#include "script/params.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

// Googletest uses this overload when a QString appears in a failed expectation and shows it as
// quoted UTF-8 text, so table mismatches stay readable.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace velmo {
namespace {

// Copies a UTF-16 view into a QString of exactly the view's length; the tables store u"" literals
// as views, and every expectation compares through this.
QString q(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// ---------------------------------------------------------------------------------------------
// SplitFirst: text keeps the part before the first separator, rest gets the part after it.

struct SplitCase {
    std::u16string_view text;
    std::u16string_view separator;
    // Passed straight through as the routine's keepBlanks argument.
    bool keepBlanks;
    // What the in-out text argument holds after the call.
    std::u16string_view expectedText;
    // The other output: rest for the split routines and first for the take routines, so one struct
    // serves four tables.
    std::u16string_view expectedOther;
};

// Each row of the table below becomes its own test instance, so one failing row does not hide the
// others.
class SplitFirstTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitFirstTest, SplitsAtFirstSeparator)
{
    const SplitCase &c = GetParam();
    QString text = q(c.text);
    // Seeded with "old" so that rows expecting an empty rest prove the routine overwrites it
    // rather than leaving the argument alone.
    QString rest = QStringLiteral("old");
    SplitFirst(text, rest, q(c.separator), c.keepBlanks);
    EXPECT_EQ(text, q(c.expectedText));
    EXPECT_EQ(rest, q(c.expectedOther));
}

// Rows trace the trimming rule: " a | b " splits into " a " and " b ", which keepBlanks false
// turns into "a" and "b"; "a==b==c" shows a two-character separator matched whole, leaving "b==c"
// intact for a later split.
INSTANTIATE_TEST_SUITE_P(Table, SplitFirstTest, testing::Values(
    SplitCase{u"a|b|c", u"|", false, u"a", u"b|c"},
    SplitCase{u" a | b ", u"|", false, u"a", u"b"},
    SplitCase{u" a | b ", u"|", true, u" a ", u" b "},
    SplitCase{u"abc", u"|", false, u"abc", u""},
    // Without the separator the text stays whole, but is still trimmed.
    SplitCase{u"  abc  ", u"|", false, u"abc", u""},
    SplitCase{u"  abc  ", u"|", true, u"  abc  ", u""},
    SplitCase{u"", u"|", false, u"", u""},
    SplitCase{u"|x", u"|", false, u"", u"x"},
    SplitCase{u"x|", u"|", false, u"x", u""},
    SplitCase{u"a==b==c", u"==", false, u"a", u"b==c"},
    SplitCase{u"Var=Wert", u"=", false, u"Var", u"Wert"},
    // Only blanks are trimmed, never tabs or line breaks.
    SplitCase{u" \ta\t | \r\nb ", u"|", false, u"\ta\t", u"\r\nb"},
    SplitCase{u"    |    ", u"|", false, u"", u""},
    // Separators compare case-sensitively.
    SplitCase{u"ABC", u"b", false, u"ABC", u""},
    // An empty separator is never found.
    SplitCase{u" abc ", u"", false, u"abc", u""},
    SplitCase{u"Größe¶|Wert", u"|", false, u"Größe¶", u"Wert"}));

// ---------------------------------------------------------------------------------------------
// TakeFirst: first gets the part before the first separator, text keeps the rest.

class TakeFirstTest : public testing::TestWithParam<SplitCase> {};

// TakeFirst differs from SplitFirst when no separator is found: text is left untrimmed and only
// first is cleared, so a row like "  abc  " keeps its blanks.
TEST_P(TakeFirstTest, PeelsFirstField)
{
    const SplitCase &c = GetParam();
    QString text = q(c.text);
    // Seeded for the same reason as rest above: an expected empty first must come from the
    // routine.
    QString first = QStringLiteral("old");
    TakeFirst(text, first, q(c.separator), c.keepBlanks);
    EXPECT_EQ(first, q(c.expectedOther));
    EXPECT_EQ(text, q(c.expectedText));
}

// Here expectedText is what text keeps and expectedOther is first.
INSTANTIATE_TEST_SUITE_P(Table, TakeFirstTest, testing::Values(
    SplitCase{u"a|b|c", u"|", false, u"b|c", u"a"},
    SplitCase{u" a | b ", u"|", false, u"b", u"a"},
    SplitCase{u" a | b ", u"|", true, u" b ", u" a "},
    // Without the separator first is empty and text is unchanged.
    SplitCase{u"abc", u"|", false, u"abc", u""},
    SplitCase{u"  abc  ", u"|", false, u"  abc  ", u""},
    SplitCase{u"", u"|", false, u"", u""},
    SplitCase{u"|x", u"|", false, u"x", u""},
    SplitCase{u"x|", u"|", false, u"", u"x"},
    SplitCase{u"Marke|[a]=1|I", u"|", true, u"[a]=1|I", u"Marke"},
    SplitCase{u"Variable=a=b", u"=", true, u"a=b", u"Variable"},
    SplitCase{u"a<>b", u"<>", false, u"b", u"a"},
    SplitCase{u"abc", u"", false, u"abc", u""}));

// ---------------------------------------------------------------------------------------------
// SplitOptions: the options field follows the last "|" that is not inside an option value.

struct OptionsCase {
    std::u16string_view text;
    bool keepBlanks;
    std::u16string_view expectedText;
    std::u16string_view expectedOptions;
};

class SplitOptionsTest : public testing::TestWithParam<OptionsCase> {};

// Options are cut off first in the ParameterString tests, so a "|" inside an apostrophe value such
// as X'1|2' must not be taken as the field break.
TEST_P(SplitOptionsTest, SplitsOffOptions)
{
    const OptionsCase &c = GetParam();
    QString text = q(c.text);
    QString options = QStringLiteral("old");
    SplitOptions(text, options, c.keepBlanks);
    EXPECT_EQ(text, q(c.expectedText));
    EXPECT_EQ(options, q(c.expectedOptions));
}

// Worked case "x|y|Z'a|b'B'c|d'E": the bars inside 'a|b' and 'c|d' belong to values, so the break
// is the bar before Z and text keeps "x|y". The row "a||b" takes only the last bar, leaving "a|"
// as text.
INSTANTIATE_TEST_SUITE_P(Table, SplitOptionsTest, testing::Values(
    OptionsCase{u"a|b|X'1|2'", false, u"a|b", u"X'1|2'"},
    OptionsCase{u"abc", false, u"abc", u""},
    OptionsCase{u"abc", true, u"abc", u""},
    OptionsCase{u"Hinweistext|I1", false, u"Hinweistext", u"I1"},
    OptionsCase{u"abc|", false, u"abc", u""},
    OptionsCase{u"|", false, u"", u""},
    OptionsCase{u"", false, u"", u""},
    // The text is trimmed unless blanks are kept; the options never are.
    OptionsCase{u" text | NF ", false, u"text", u" NF "},
    OptionsCase{u" text | NF ", true, u" text ", u" NF "},
    OptionsCase{u"a||b", false, u"a|", u"b"},
    OptionsCase{u"x|y|Z'a'B'b|c'", false, u"x|y", u"Z'a'B'b|c'"},
    OptionsCase{u"x|y|Z'a|b'B'c|d'E", false, u"x|y", u"Z'a|b'B'c|d'E"},
    // Exactly one "|" is taken even when it stands inside apostrophes.
    OptionsCase{u"a'|b'", false, u"a'", u"b'"},
    // When every later "|" lies inside a value, the scan ends at the first "|" and takes it.
    OptionsCase{u"'a|b|c'", false, u"'a", u"b|c'"},
    // An unpaired apostrophe: scanning from the end the last "|" is outside a value.
    OptionsCase{u"a|X'1|2", false, u"a|X'1", u"2"},
    OptionsCase{u"Bedingung = 1 |[x]|A'1'", false, u"Bedingung = 1 |[x]", u"A'1'"}));

// ---------------------------------------------------------------------------------------------
// SplitResultVariable: name "=" rest, at the first "=", nothing trimmed.

struct ResultVariableCase {
    std::u16string_view text;
    std::u16string_view expectedName;
    std::u16string_view expectedText;
};

class SplitResultVariableTest : public testing::TestWithParam<ResultVariableCase> {};

TEST_P(SplitResultVariableTest, SplitsAtFirstEquals)
{
    const ResultVariableCase &c = GetParam();
    QString text = q(c.text);
    QString name = QStringLiteral("old");
    SplitResultVariable(text, name);
    EXPECT_EQ(name, q(c.expectedName));
    EXPECT_EQ(text, q(c.expectedText));
}

// Without "=" the whole text becomes the name and text is emptied, as "abc" shows; "=abc" gives an
// empty name.
INSTANTIATE_TEST_SUITE_P(Table, SplitResultVariableTest, testing::Values(
    ResultVariableCase{u"Ergebnis=abc=def", u"Ergebnis", u"abc=def"},
    ResultVariableCase{u"abc", u"abc", u""},
    ResultVariableCase{u"=abc", u"", u"abc"},
    ResultVariableCase{u"a=", u"a", u""},
    ResultVariableCase{u" a = b ", u" a ", u" b "},
    ResultVariableCase{u"", u"", u""},
    ResultVariableCase{u"Daten=C'1'E", u"Daten", u"C'1'E"}));

// ---------------------------------------------------------------------------------------------
// SplitFirstOutsideQuotes: like SplitFirst, but separators between double quotes are text.

class SplitFirstOutsideQuotesTest : public testing::TestWithParam<SplitCase> {};

// A separator between double quotes counts as text: in x"a|b"|c the bar inside the quotes is
// passed over, and the split falls on the bar after the closing quote, leaving c as rest.
TEST_P(SplitFirstOutsideQuotesTest, SkipsQuotedSeparators)
{
    const SplitCase &c = GetParam();
    QString text = q(c.text);
    QString rest = QStringLiteral("old");
    SplitFirstOutsideQuotes(text, rest, q(c.separator), c.keepBlanks);
    EXPECT_EQ(text, q(c.expectedText));
    EXPECT_EQ(rest, q(c.expectedOther));
}

// With keepBlanks true, "\"a b\"  c " splits at the first blank after the closing quote, so rest
// keeps the second blank and the trailing one: " c ".
INSTANTIATE_TEST_SUITE_P(Table, SplitFirstOutsideQuotesTest, testing::Values(
    SplitCase{u"\"C:\\Program Files\\x.exe\" /a /b", u" ", false, u"\"C:\\Program Files\\x.exe\"", u"/a /b"},
    SplitCase{u"a b c", u" ", false, u"a", u"b c"},
    // A separator before the first quote is taken as it is.
    SplitCase{u"a \"b c\" d", u" ", false, u"a", u"\"b c\" d"},
    SplitCase{u"\"a|b\"|c", u"|", false, u"\"a|b\"", u"c"},
    SplitCase{u"x\"a|b\"|c", u"|", false, u"x\"a|b\"", u"c"},
    SplitCase{u"\"a\" \"b c\" d", u" ", false, u"\"a\"", u"\"b c\" d"},
    // An unclosed quote hides every later separator.
    SplitCase{u" \"a|b|c ", u"|", false, u"\"a|b|c", u""},
    SplitCase{u"abc", u"|", false, u"abc", u""},
    SplitCase{u"\"a, b\", c", u", ", false, u"\"a, b\"", u"c"},
    SplitCase{u"\"a b\"  c ", u" ", true, u"\"a b\"", u" c "},
    SplitCase{u"|\"x|y\"", u"|", false, u"", u"\"x|y\""}));

// ---------------------------------------------------------------------------------------------
// TakeFirstOutsideQuotes: like TakeFirst for one character, then both parts lose their quotes.

class TakeFirstOutsideQuotesTest : public testing::TestWithParam<SplitCase> {};

// Quotes survive inside a part that is not wholly quoted: "x|\"y|z\"|w" leaves text as
// "\"y|z\"|w", because only a pair enclosing the whole part is removed.
TEST_P(TakeFirstOutsideQuotesTest, PeelsQuotedFirstField)
{
    const SplitCase &c = GetParam();
    QString text = q(c.text);
    QString first = QStringLiteral("old");
    // This routine takes a single QChar separator, so each row holds a one-character separator and
    // front() passes all of it.
    TakeFirstOutsideQuotes(text, first, QChar(c.separator.front()), c.keepBlanks);
    EXPECT_EQ(first, q(c.expectedOther));
    EXPECT_EQ(text, q(c.expectedText));
}

// expectedText is what text keeps and expectedOther is first.
INSTANTIATE_TEST_SUITE_P(Table, TakeFirstOutsideQuotesTest, testing::Values(
    // A quoted path followed by arguments gives the unquoted path and the arguments.
    SplitCase{u"\"C:\\Program Files\\x.exe\" /a \"b c\"", u" ", false, u"/a \"b c\"",
              u"C:\\Program Files\\x.exe"},
    SplitCase{u"prog.exe arg", u" ", false, u"arg", u"prog.exe"},
    // Without a separator outside quotes the whole text, unquoted, stays in text.
    SplitCase{u"\"C:\\Program Files\\x.exe\"", u" ", false, u"C:\\Program Files\\x.exe", u""},
    SplitCase{u"prog.exe", u" ", false, u"prog.exe", u""},
    SplitCase{u"a \"b c\"", u" ", false, u"b c", u"a"},
    SplitCase{u"a  b", u" ", true, u" b", u"a"},
    SplitCase{u"a  b", u" ", false, u"b", u"a"},
    SplitCase{u"\"a\"|\"b\"", u"|", false, u"b", u"a"},
    SplitCase{u"x|\"y|z\"|w", u"|", false, u"\"y|z\"|w", u"x"},
    SplitCase{u"\"x|y\"", u"|", false, u"x|y", u""},
    SplitCase{u"", u" ", false, u"", u""}));

// ---------------------------------------------------------------------------------------------
// Unquote

class UnquoteTest : public testing::TestWithParam<std::pair<std::u16string_view, std::u16string_view>> {};

// Unquote strips a quote only when one stands at both the first and the last position; a text of a
// single quote stays as it is, so the pair needs two characters, and " \"a\" " stays because
// blanks are not trimmed before the check.
TEST_P(UnquoteTest, RemovesOneEnclosingPair)
{
    QString text = q(GetParam().first);
    Unquote(text);
    EXPECT_EQ(text, q(GetParam().second));
}

// "\"\"x\"\"" loses one pair only, giving "\"x\"", and "\"a\"b\"" keeps its inner quote.
INSTANTIATE_TEST_SUITE_P(Table, UnquoteTest, testing::Values(
    std::pair{std::u16string_view(u"\"abc\""), std::u16string_view(u"abc")},
    std::pair{std::u16string_view(u"\"\""), std::u16string_view(u"")},
    std::pair{std::u16string_view(u"\""), std::u16string_view(u"\"")},
    std::pair{std::u16string_view(u""), std::u16string_view(u"")},
    std::pair{std::u16string_view(u"abc"), std::u16string_view(u"abc")},
    std::pair{std::u16string_view(u"\"abc"), std::u16string_view(u"\"abc")},
    std::pair{std::u16string_view(u"abc\""), std::u16string_view(u"abc\"")},
    std::pair{std::u16string_view(u"\"a\"b\""), std::u16string_view(u"a\"b")},
    std::pair{std::u16string_view(u"\"\"x\"\""), std::u16string_view(u"\"x\"")},
    std::pair{std::u16string_view(u" \"a\" "), std::u16string_view(u" \"a\" ")}));

// ---------------------------------------------------------------------------------------------
// NextOption: letters upper-cased, each value belongs to its letter, position counts the
// characters consumed and ends at -1.

struct Option {
    char16_t letter;
    std::u16string_view value;
    // Value of position after this call: just past the letter, or just past the closing apostrophe
    // when a value follows.
    int positionAfter;
};

struct NextOptionCase {
    std::u16string_view options;
    // An empty vector means the very first call must already return false.
    std::vector<Option> expected;
};

class NextOptionTest : public testing::TestWithParam<NextOptionCase> {};

TEST_P(NextOptionTest, WalksLettersAndValues)
{
    const NextOptionCase &c = GetParam();
    const QString options = q(c.options);
    // Position is an in-out cursor: each call reads from it and leaves it past the option it
    // consumed.
    int position = 0;
    QChar letter;
    // Seeded with "old" so that options without a value prove value is cleared on each call.
    QString value = QStringLiteral("old");
    for (const Option &o : c.expected) {
        ASSERT_TRUE(NextOption(options, letter, value, position));
        EXPECT_EQ(letter, QChar(o.letter));
        EXPECT_EQ(value, q(o.value));
        EXPECT_EQ(position, o.positionAfter);
    }
    EXPECT_FALSE(NextOption(options, letter, value, position));
    EXPECT_EQ(position, -1);
    // Once at the end it stays there.
    EXPECT_FALSE(NextOption(options, letter, value, position));
    EXPECT_EQ(position, -1);
}

// Tracing "C'1'E": C is at 0 and its value 1 sits between the apostrophes at 1 and 3, so position
// becomes 4; E has no value and leaves position at 5. "I1" shows a digit read as an option letter,
// and in "ä'ü'ß" the ß stays as it is, since it has no one-character upper case.
INSTANTIATE_TEST_SUITE_P(Table, NextOptionTest, testing::Values(
    NextOptionCase{u"C'1'E", {{u'C', u"1", 4}, {u'E', u"", 5}}},
    NextOptionCase{u"z'5", {{u'Z', u"5", 3}}},
    NextOptionCase{u"", {}},
    NextOptionCase{u"NF", {{u'N', u"", 1}, {u'F', u"", 2}}},
    NextOptionCase{u"nf", {{u'N', u"", 1}, {u'F', u"", 2}}},
    NextOptionCase{u"I1", {{u'I', u"", 1}, {u'1', u"", 2}}},
    NextOptionCase{u"Z'1'", {{u'Z', u"1", 4}}},
    NextOptionCase{u"?'tip'", {{u'?', u"tip", 6}}},
    // A value is never read as letters, and it may hold "|".
    NextOptionCase{u"X'ABC'Y", {{u'X', u"ABC", 6}, {u'Y', u"", 7}}},
    NextOptionCase{u"X'1|2'", {{u'X', u"1|2", 6}}},
    NextOptionCase{u"A''B", {{u'A', u"", 3}, {u'B', u"", 4}}},
    NextOptionCase{u"A'", {{u'A', u"", 2}}},
    NextOptionCase{u"X'ProgMan'T'ProgMan'I'ProgMan'R",
                   {{u'X', u"ProgMan", 10}, {u'T', u"ProgMan", 20}, {u'I', u"ProgMan", 30}, {u'R', u"", 31}}},
    NextOptionCase{u"ä'ü'ß", {{u'Ä', u"ü", 4}, {u'ß', u"", 5}}},
    // The template of code 50 lacks its closing apostrophe; the last value runs to the end.
    NextOptionCase{u"C'm&Checkhäkchen'D'm&Deaktivieren'S'c&Untermenü",
                   {{u'C', u"m&Checkhäkchen", 17}, {u'D', u"m&Deaktivieren", 34}, {u'S', u"c&Untermenü", 47}}}));

// Any start at or past the end, or below zero, returns false at once and sets position to -1.
TEST(NextOption, PositionOutsideTextEnds)
{
    const QString options = QStringLiteral("AB");
    QChar letter;
    QString value;
    int position = 5;
    EXPECT_FALSE(NextOption(options, letter, value, position));
    EXPECT_EQ(position, -1);
    position = 2;
    EXPECT_FALSE(NextOption(options, letter, value, position));
    EXPECT_EQ(position, -1);
    position = -7;
    EXPECT_FALSE(NextOption(options, letter, value, position));
    EXPECT_EQ(position, -1);
}

// Position is a plain index, so a caller may resume anywhere: starting at 4 in "C'1'E" lands
// straight on E.
TEST(NextOption, ContinuesFromGivenPosition)
{
    const QString options = QStringLiteral("C'1'E");
    QChar letter;
    QString value;
    int position = 4;
    ASSERT_TRUE(NextOption(options, letter, value, position));
    EXPECT_EQ(letter, QChar(u'E'));
    EXPECT_TRUE(value.isEmpty());
}

// Checks the option template of every command code from 0 through Cmd::Last with the same walker,
// so a malformed template entry fails here.
TEST(NextOption, WalksEveryCatalogueTemplate)
{
    // Each template entry is a letter with a descriptor: [layout digit] ["-"] kind letter, label.
    for (int code = 0; code <= Cmd::Last; ++code) {
        const QString tmpl = GetCommandInfo(code).OptionTemplate;
        int position = 0;
        QChar letter;
        QString value;
        int entries = 0;
        while (NextOption(tmpl, letter, value, position)) {
            ++entries;
            // Each entry must carry a descriptor; ASSERT ends the test at the first bad code, so
            // value.at(0) below is never read on an empty value.
            ASSERT_FALSE(value.isEmpty()) << "code " << code << " entry " << entries;
            // For "m&Checkhäkchen" there is no prefix and i stays 0 on the kind letter m; a value
            // starting "1-c" would leave i at 2.
            qsizetype i = 0;
            if (value.at(i).isDigit())
                ++i;
            if (i < value.size() && value.at(i) == u'-')
                ++i;
            // A descriptor made only of prefix characters would put i at the end; asserting first
            // keeps value.at(i) in range.
            ASSERT_LT(i, value.size()) << "code " << code;
            EXPECT_TRUE(QStringLiteral("ocmts").contains(value.at(i)))
                << "code " << code << " letter " << letter.toLatin1();
        }
        // Templates and their walks must agree: an empty template yields no entries, and a
        // non-empty one yields at least one.
        EXPECT_EQ(entries > 0, !tmpl.isEmpty()) << "code " << code;
    }
}

// ---------------------------------------------------------------------------------------------
// GetOptionValue

struct OptionValueCase {
    std::u16string_view options;
    char16_t letter;
    bool expectedFound;
    std::u16string_view expectedValue;
};

class GetOptionValueTest : public testing::TestWithParam<OptionValueCase> {};

TEST_P(GetOptionValueTest, FindsFirstMatchingLetter)
{
    const OptionValueCase &c = GetParam();
    // found starts opposite to the expected result, so the check passes only if GetOptionValue
    // writes it.
    bool found = !c.expectedFound;
    EXPECT_EQ(GetOptionValue(q(c.options), QChar(c.letter), &found), q(c.expectedValue));
    EXPECT_EQ(found, c.expectedFound);
    // The overload without found must return the same value, including the empty string for a
    // missing letter.
    EXPECT_EQ(GetOptionValue(q(c.options), QChar(c.letter)), q(c.expectedValue));
}

// Rows fix the lookup rules: letters match case-insensitively ("c'1'e" with C), the first match
// wins ("Z'1'z'2'" gives 1), and a letter present without a value is found with an empty value.
INSTANTIATE_TEST_SUITE_P(Table, GetOptionValueTest, testing::Values(
    OptionValueCase{u"C'1'E", u'C', true, u"1"},
    OptionValueCase{u"C'1'E", u'E', true, u""},
    OptionValueCase{u"C'1'E", u'X', false, u""},
    OptionValueCase{u"c'1'e", u'C', true, u"1"},
    OptionValueCase{u"Z'1'z'2'", u'Z', true, u"1"},
    // Letters inside a value are not options.
    OptionValueCase{u"A'BC'", u'B', false, u""},
    OptionValueCase{u"", u'A', false, u""},
    OptionValueCase{u"I't&ID'", u'I', true, u"t&ID"}));

// ---------------------------------------------------------------------------------------------
// ReplaceAll: every occurrence, case-insensitively, left to right without overlap.

struct ReplaceCase {
    std::u16string_view text;
    std::u16string_view find;
    std::u16string_view replacement;
    std::u16string_view expected;
};

class ReplaceAllTest : public testing::TestWithParam<ReplaceCase> {};

// Matching folds case beyond ASCII: "äÖ" finds both "ÄÖ" and "äö" in "ÄÖÜ äöü".
TEST_P(ReplaceAllTest, ReplacesEveryOccurrence)
{
    const ReplaceCase &c = GetParam();
    QString text = q(c.text);
    ReplaceAll(text, q(c.find), q(c.replacement));
    EXPECT_EQ(text, q(c.expected));
}

// Worked non-overlap cases: "aaa" with "aa" matches at 0, resumes at 2 and finds only "a", giving
// "ba". "aaab" with "aab" fails at 0 and must still find the match starting at 1, giving "aX";
// "abababc" with "ababc" likewise matches at 2.
INSTANTIATE_TEST_SUITE_P(Table, ReplaceAllTest, testing::Values(
    ReplaceCase{u"a¶b¶¶c", u"¶", u"\r\n", u"a\r\nb\r\n\r\nc"},
    ReplaceCase{u"Hallo WELT, welt!", u"Welt", u"Erde", u"Hallo Erde, Erde!"},
    ReplaceCase{u"abc", u"", u"x", u"abc"},
    ReplaceCase{u"", u"", u"x", u""},
    ReplaceCase{u"", u"a", u"x", u""},
    ReplaceCase{u"aaaa", u"aa", u"b", u"bb"},
    ReplaceCase{u"aaa", u"aa", u"b", u"ba"},
    ReplaceCase{u"abc", u"abcd", u"x", u"abc"},
    ReplaceCase{u"ÄÖÜ äöü", u"äÖ", u"x", u"xÜ xü"},
    ReplaceCase{u"abc", u"b", u"", u"ac"},
    // The replacement is not searched again.
    ReplaceCase{u"abc", u"B", u"bb", u"abbc"},
    ReplaceCase{u"xAbAbx", u"ab", u"[ab]", u"x[ab][ab]x"},
    ReplaceCase{u"aaab", u"aab", u"X", u"aX"},
    ReplaceCase{u"abababc", u"ababc", u"X", u"abX"},
    ReplaceCase{u"[Name] und [NAME]", u"[name]", u"Velmo", u"Velmo und Velmo"},
    ReplaceCase{u"nothing here", u"zz", u"y", u"nothing here"}));

TEST(ReplaceAll, FindOrReplacementMayBeTheTextItself)
{
    QString text = QStringLiteral("abc");
    // find is the very object being rewritten; the result shows the search used the text as it was
    // before the call.
    ReplaceAll(text, text, QStringLiteral("x"));
    EXPECT_EQ(text, QStringLiteral("x"));
    text = QStringLiteral("a-a");
    // The replacement is text itself, "a-a", so "a-a" becomes "aa-aa": the inserted copy is the
    // original value, not the partly rewritten one.
    ReplaceAll(text, QStringLiteral("-"), text);
    EXPECT_EQ(text, QStringLiteral("aa-aa"));
}

TEST(ReplaceAll, LinearOnLongTexts)
{
    // A quadratic algorithm takes minutes on these; a linear one milliseconds.
    QString many = QStringLiteral("a¶").repeated(1'000'000);
    // Two million a's against a pattern of 5000 A's and a b: compared case-insensitively, each
    // start matches 5000 characters before failing, so a naive search would make about ten billion
    // comparisons and still find no match.
    QString pathological = QString(2'000'000, u'a');
    const QString longFind = QString(5000, u'A') + u'b';

    // The timer covers only the two calls, not the building of the inputs.
    QElapsedTimer timer;
    timer.start();
    ReplaceAll(many, QStringLiteral("¶"), QStringLiteral("\r\n"));
    ReplaceAll(pathological, longFind, QStringLiteral("x"));
    const qint64 elapsed = timer.elapsed();

    // Each "a¶" pair of two characters becomes three, so one million pairs grow from 2,000,000 to
    // 3,000,000 characters.
    EXPECT_EQ(many.size(), 3'000'000);
    EXPECT_TRUE(many.startsWith(QStringLiteral("a\r\na\r\n")));
    // No match exists, so the length is unchanged.
    EXPECT_EQ(pathological.size(), 2'000'000);
    // The bound is in milliseconds, as QElapsedTimer::elapsed returns.
    EXPECT_LT(elapsed, 3000);
}

// ---------------------------------------------------------------------------------------------
// TrimBlanks: only the blank counts.

class TrimBlanksTest : public testing::TestWithParam<std::pair<std::u16string_view, std::u16string_view>> {};

// Trimming stops at the first non-blank from each end, so " \t \r\n " keeps its inner blank, and
// the no-break space U+00A0 is left on both sides of x.
TEST_P(TrimBlanksTest, TrimsOnlyBlanks)
{
    EXPECT_EQ(TrimBlanks(q(GetParam().first)), q(GetParam().second));
}

INSTANTIATE_TEST_SUITE_P(Table, TrimBlanksTest, testing::Values(
    std::pair{std::u16string_view(u"  a b  "), std::u16string_view(u"a b")},
    std::pair{std::u16string_view(u"\ta\t"), std::u16string_view(u"\ta\t")},
    std::pair{std::u16string_view(u" \t \r\n "), std::u16string_view(u"\t \r\n")},
    std::pair{std::u16string_view(u""), std::u16string_view(u"")},
    std::pair{std::u16string_view(u"    "), std::u16string_view(u"")},
    std::pair{std::u16string_view(u"\u00a0x\u00a0"), std::u16string_view(u"\u00a0x\u00a0")}));

// ---------------------------------------------------------------------------------------------
// The routines together on stored parameter strings, as an executor takes them apart.

TEST(ParameterString, ResultVariableFieldsAndOptions)
{
    QString params = GetCommandInfo(Cmd::Bearbeite).DefaultParams; // "Ergebnis=`Text|L"
    QString options;
    QString name;
    // Options go first, with blanks kept, so SplitResultVariable then sees only "Ergebnis=`Text"
    // and splits at its first "=".
    SplitOptions(params, options, true);
    SplitResultVariable(params, name);
    EXPECT_EQ(name, QStringLiteral("Ergebnis"));
    EXPECT_EQ(params, q(u"`Text"));
    EXPECT_EQ(options, QStringLiteral("L"));

    // The "|" inside T's value lies within apostrophes, so SplitOptions breaks at the bar after
    // C:\a.txt and GetOptionValue returns "such|mich" whole.
    params = QStringLiteral("Datei=C:\\a.txt|Z'3'T'such|mich'");
    SplitOptions(params, options);
    SplitResultVariable(params, name);
    EXPECT_EQ(name, QStringLiteral("Datei"));
    EXPECT_EQ(params, QStringLiteral("C:\\a.txt"));
    EXPECT_EQ(GetOptionValue(options, u'T'), QStringLiteral("such|mich"));
    EXPECT_EQ(GetOptionValue(options, u'Z'), QStringLiteral("3"));
}

TEST(ParameterString, PeelingFieldsOneByOne)
{
    QString params = QStringLiteral("INI-Datei|Abschnitt|Eintrag|Wert|E");
    QString options;
    // Options come off first, so the last field, "Wert", is what remains after three peels instead
    // of "Wert|E".
    SplitOptions(params, options);
    QString field;
    std::vector<QString> fields;
    for (int i = 0; i < 3; ++i) {
        TakeFirst(params, field, QStringLiteral("|"));
        fields.push_back(field);
    }
    EXPECT_EQ(fields, (std::vector<QString>{"INI-Datei", "Abschnitt", "Eintrag"}));
    EXPECT_EQ(params, QStringLiteral("Wert"));
    EXPECT_EQ(options, QStringLiteral("E"));

    QString rest;
    params = QStringLiteral("Quelle|Ziel|A");
    // SplitFirst is the mirror image: params keeps the first field, and rest takes everything
    // after it, options included.
    SplitFirst(params, rest, QStringLiteral("|"));
    EXPECT_EQ(params, QStringLiteral("Quelle"));
    EXPECT_EQ(rest, QStringLiteral("Ziel|A"));
}

TEST(ParameterString, SharedInputIsNotChanged)
{
    // Executors work on copies of a line's parameters; the line itself must stay as it was.
    const QString stored = QStringLiteral(" a | b |X'1'");
    // text = stored shares one buffer under Qt's implicit sharing, so the checks on stored hold
    // only if each routine detaches before writing.
    QString text = stored;
    QString rest;
    SplitFirst(text, rest, QStringLiteral("|"));
    EXPECT_EQ(stored, QStringLiteral(" a | b |X'1'"));
    text = stored;
    TakeFirst(text, rest, QStringLiteral("|"));
    text = stored;
    SplitOptions(text, rest);
    text = stored;
    SplitResultVariable(text, rest);
    text = stored;
    TakeFirstOutsideQuotes(text, rest, u' ');
    // One check after all the calls covers every routine, since each one starts from a fresh copy
    // of stored.
    EXPECT_EQ(stored, QStringLiteral(" a | b |X'1'"));
}

} // namespace
} // namespace velmo
