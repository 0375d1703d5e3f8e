// "Bearbeite": search, replace, separators, positions and parts, each on the source text.
#include "files_test_util.h"

using namespace velmo;
using namespace velmo::test;

TEST(Bearbeite, Table)
{
    struct Case {
        const char *text;
        const char *options;
        const char *result;
    } cases[] = {
        {"a b c", "T' 'U N'2'", "b"},
        {"a b c", "L", "a"},
        {"a b c", "H L", "a b"},
        {"a b c", "R", "b c"},
        {"a b c", "H R", "c"},
        {"a b c", "U N'3'", "c"},
        {"a b c", "U N'4'", ""},
        {"a b c", "U N'1'", "a"},
        {"a;b;;c", "T';'U N'3'", ""},
        {"a;b;;c", "T';'U N'4'", "c"},
        {"abc", "D'x'", "0"},
        {"abc", "D'b'", "2"},
        {"aBc", "D'B'", "2"},
        {"abc", "D'B'E'-'", "a-c"},
        {"abcabc", "D'B'E'xy'", "axycaxyc"},
        {"abcdef", "P'3'L", "abc"},
        {"abcdef", "P'3'R", "cdef"},
        {"abcdef", "H P'2'L", "abcd"},
        {"abcdef", "P'-4'L", ""},
        {"abcdef", "P'99'L", "abcdef"},
        {"abcdef", "P'1+1'L", "ab"},
        // A search text makes L and R do nothing.
        {"a b c", "D'b'L", "3"},
        {"  \"quoted text\"  ", "A", "quoted text"},
        {"x=\"1\"", "T'='R A", "1"},
        {"Pfad\\Name.txt", "T'\\'R", "Name.txt"},
        {"Pfad\\Unter\\Name.txt", "H T'\\'L", "Pfad\\Unter"},
        {"ab|cd", "T'|'L", "ab"},
        // Separators are found whatever their case.
        {"einsXzwei", "T'x'R", "zwei"},
        {"kein", "T';'L", "kein"},
        {"kein", "T';'R", ""},
        // Parts in position mode have no separator: always empty, however many are asked for.
        {"abcdef", "P'2'U N'2'", ""},
        {"abcdef", "P'2'U N'1000000000000'", ""},
        // No option leaves the text.
        {" blanks stay ", "", " blanks stay "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " | " + c.options);
        EXPECT_EQ(EditText(QString::fromUtf8(c.text), QString::fromUtf8(c.options)), QString::fromUtf8(c.result));
    }
}

TEST(Bearbeite, ThroughTheRunLoopWithPipesInTheText)
{
    FileRun r;
    ASSERT_TRUE(r.run({QStringLiteral("22\tQ=x|y|z|"), QStringLiteral("7\tE=[Q]|T'|'H R"),
                       QStringLiteral("7\tF= a b |R")}));
    EXPECT_EQ(r.var("E"), QStringLiteral("z"));
    EXPECT_EQ(r.var("F"), QStringLiteral("a b "));
}
