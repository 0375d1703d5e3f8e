// The VBScript engine: expressions, statements, errors with their positions, and the host.
#include "vbscript_fixture.h"

#include "test_util.h"

#include <gtest/gtest.h>

namespace velmo::vbscript::test {
namespace {

using velmo::test::LocaleGuard;

// The value of one expression as text, or "#number" for an error.
QString value(const QString &expression)
{
    RecordingCallbacks cb;
    Engine engine(cb);
    ScriptError error;
    // The expression becomes the return value of a function T, so addCode only compiles it and has
    // no top-level statement to run; a failure here or in run comes back as '#' and the error
    // number instead of a value.
    if (!engine.addCode(QStringLiteral("Function T()\nT = ") + expression + QStringLiteral("\nEnd Function"), &error))
        return u'#' + QString::number(error.number);
    QString result;
    // run turns T's result into text in the current locale, which is why the German and English
    // tables spell the same values differently.
    if (!engine.run(QStringLiteral("T"), {}, &result, &error))
        return u'#' + QString::number(error.number);
    return result;
}

struct ExprCase {
    const char *expression;
    const char *expected;
};

// Under the German locale booleans print as Wahr and Falsch, decimals use a comma and dates read
// dd.MM.yyyy, as the expected texts below show.
TEST(VbExpressions, GermanLocale)
{
    LocaleGuard locale(QLocale::German);
    const ExprCase cases[] = {
        // precedence
        {"1 + 2 * 3", "7"}, {"2 ^ 3 ^ 2", "64"}, {"-2 ^ 2", "-4"}, {"2 ^ -1", "0,5"},
        {"7 \\ 2", "3"}, {"7 Mod 3", "1"}, {"-7 Mod 3", "-1"}, {"10 / 4", "2,5"},
        {"5 \\ 2 * 2", "1"}, {"10 Mod 4 \\ 2", "0"}, {"\"a\" & 1 + 2", "a3"},
        {"1 + 2 = 3", "Wahr"}, {"Not 1 = 2", "Wahr"}, {"True And False Or True", "Wahr"},
        {"True Xor True", "Falsch"}, {"False Imp False", "Wahr"}, {"True Eqv False", "Falsch"},
        {"5 And 3", "1"}, {"Not 0", "-1"}, {"1 < 2 And 2 < 3", "Wahr"},
        // variants between text and number
        {"\"10\" + 5", "15"}, {"\"10\" & 5", "105"}, {"\"a\" + \"b\"", "ab"},
        {"\"abc\" < \"abd\"", "Wahr"}, {"\"abc\" = \"ABC\"", "Falsch"}, {"5 = \"5\"", "Wahr"},
        {"1.5 + 1", "2,5"}, {"0.1 + 0.2", "0,3"}, {"1E20", "1E+20"}, {"1 / 3", "0,333333333333333"},
        {"&HFF", "255"}, {"&HFFFF", "-1"}, {"&H10000", "65536"}, {"&O17", "15"},
        {"32767 + 1", "32768"}, {"TypeName(32767 + 1)", "Long"},
        {"2147483647 + 1", "2147483648"}, {"TypeName(2147483647 + 1)", "Double"},
        {"Empty + 1", "1"}, {"Empty & \"x\"", "x"}, {"\"a\" & Null", "a"}, {"IsNull(Null + 1)", "Wahr"},
        {"IsNull(Null = 1)", "Wahr"}, {"Null And False", "Falsch"}, {"Null Or True", "Wahr"},
        {"#12/31/2026# + 1", "01.01.2027"}, {"#1/2/2026# - #1/1/2026#", "1"},
        // text
        {"Len(\"Hallo\")", "5"}, {"Left(\"Hallo\", 2)", "Ha"}, {"Right(\"Hallo\", 3)", "llo"},
        {"Left(\"Hi\", 10)", "Hi"}, {"Mid(\"Hallo\", 2, 3)", "all"}, {"Mid(\"Hallo\", 3)", "llo"},
        {"Mid(\"Hallo\", 9)", ""}, {"InStr(\"Hallo Welt\", \"Welt\")", "7"},
        {"InStr(4, \"abcabc\", \"b\")", "5"}, {"InStr(1, \"ABC\", \"b\", 1)", "2"},
        {"InStr(\"abc\", \"x\")", "0"}, {"InStrRev(\"a\\b\\c\", \"\\\")", "4"},
        {"InStrRev(\"abcabc\", \"c\", 5)", "3"},
        {"Replace(\"a-b-c\", \"-\", \"+\")", "a+b+c"}, {"Replace(\"aAa\", \"a\", \"x\", 1, -1, 1)", "xxx"},
        {"Replace(\"abcabc\", \"b\", \"X\", 1, 1)", "aXcabc"}, {"Replace(\"abcabc\", \"b\", \"X\", 3)", "caXc"},
        {"Join(Split(\"a,b,c\", \",\"), \";\")", "a;b;c"}, {"UBound(Split(\"\"))", "-1"},
        {"UBound(Split(\"a b c\"))", "2"}, {"Split(\"a,b,c\", \",\", 2)(1)", "b,c"},
        {"Join(Array(1, \"x\", 2.5))", "1 x 2,5"}, {"UCase(\"abc\") & LCase(\"DEF\")", "ABCdef"},
        {"Trim(\"  x  \") & \"|\"", "x|"}, {"LTrim(\"  x \") & \"|\"", "x |"}, {"RTrim(\" x  \") & \"|\"", " x|"},
        {"Space(3) & \"x\"", "   x"}, {"String(3, \"ab\")", "aaa"}, {"String(2, 65)", "AA"},
        {"StrReverse(\"abc\")", "cba"}, {"StrComp(\"a\", \"B\", 1)", "-1"}, {"StrComp(\"b\", \"a\")", "1"},
        {"Asc(\"A\")", "65"}, {"Chr(65)", "A"}, {"Asc(\"€\")", "128"}, {"Chr(128)", "€"},
        {"AscW(\"€\")", "8364"}, {"ChrW(8364)", "€"}, {"Join(Filter(Array(\"ab\", \"cd\", \"ba\"), \"b\"), \",\")", "ab,ba"},
        // conversion and arithmetic
        {"CInt(2.5)", "2"}, {"CInt(3.5)", "4"}, {"CLng(\"12\")", "12"}, {"CDbl(\"1,5\")", "1,5"},
        {"CDbl(\"1.5\")", "1,5"}, {"CBool(\"Wahr\")", "Wahr"}, {"CBool(0)", "Falsch"}, {"CStr(1.25)", "1,25"},
        {"CByte(200)", "200"}, {"Int(-2.5)", "-3"}, {"Fix(-2.5)", "-2"}, {"Round(2.5)", "2"},
        {"Round(3.5)", "4"}, {"Round(3.14159, 2)", "3,14"}, {"Abs(-3)", "3"}, {"Sgn(-0.5)", "-1"},
        {"Sqr(16)", "4"}, {"Hex(255)", "FF"}, {"Hex(-1)", "FFFF"}, {"Oct(8)", "10"}, {"Exp(0)", "1"},
        {"Round(Atn(1) * 4, 4)", "3,1416"}, {"Rnd() < 1", "Wahr"},
        // tests
        {"IsNumeric(\"1,5\")", "Wahr"}, {"IsNumeric(\"abc\")", "Falsch"}, {"IsNumeric(\"\")", "Falsch"},
        {"IsEmpty(x)", "Wahr"}, {"IsNull(Null)", "Wahr"}, {"IsArray(Array(1))", "Wahr"},
        {"IsObject(Nothing)", "Wahr"}, {"IsDate(\"31.12.2026\")", "Wahr"}, {"IsDate(\"31.13.2026\")", "Falsch"},
        {"TypeName(1)", "Integer"}, {"TypeName(100000)", "Long"}, {"TypeName(1.5)", "Double"},
        {"TypeName(\"x\")", "String"}, {"TypeName(Empty)", "Empty"}, {"TypeName(Null)", "Null"},
        {"TypeName(Nothing)", "Nothing"}, {"TypeName(Array())", "Variant()"}, {"TypeName(True)", "Boolean"},
        {"TypeName(Now)", "Date"}, {"TypeName(CreateObject(\"Scripting.Dictionary\"))", "Dictionary"},
        {"TypeName(CSng(1))", "Single"}, {"TypeName(CByte(1))", "Byte"},
        {"VarType(\"x\")", "8"}, {"VarType(Array())", "8204"}, {"VarType(1.5)", "5"},
        {"UBound(Array(1, 2, 3))", "2"}, {"LBound(Array(1))", "0"}, {"UBound(Array())", "-1"},
        // dates
        {"Year(DateSerial(2026, 12, 31))", "2026"}, {"DateSerial(2026, 13, 1)", "01.01.2027"},
        {"DateSerial(2026, 3, 0)", "28.02.2026"}, {"DateSerial(26, 1, 1)", "01.01.2026"},
        {"Weekday(DateSerial(2026, 12, 13))", "1"}, {"Weekday(DateSerial(2026, 12, 13), vbMonday)", "7"},
        {"DateAdd(\"m\", 1, DateSerial(2026, 1, 31))", "28.02.2026"}, {"DateAdd(\"d\", 1, #12/31/2026#)", "01.01.2027"},
        {"DateAdd(\"yyyy\", -1, #2/29/2024#)", "28.02.2023"}, {"DateAdd(\"ww\", 2, #1/1/2026#)", "15.01.2026"},
        {"DateAdd(\"h\", 25, DateSerial(2026, 1, 1))", "02.01.2026 01:00:00"},
        {"DateAdd(\"n\", -1, DateSerial(2026, 1, 1))", "31.12.2025 23:59:00"},
        {"DateDiff(\"d\", #1/1/2026#, #3/1/2026#)", "59"}, {"DateDiff(\"yyyy\", #12/31/2025#, #1/1/2026#)", "1"},
        {"DateDiff(\"m\", #1/31/2026#, #2/1/2026#)", "1"}, {"DateDiff(\"h\", #1/1/2026 23:59#, #1/2/2026#)", "1"},
        {"DateDiff(\"s\", TimeSerial(10, 0, 0), TimeSerial(10, 1, 30))", "90"},
        {"DatePart(\"q\", #8/15/2026#)", "3"}, {"DatePart(\"y\", #2/1/2026#)", "32"},
        {"TimeSerial(14, 30, 0)", "14:30:00"}, {"Hour(TimeSerial(14, 30, 0))", "14"},
        {"Minute(#1/1/2026 10:45:30#)", "45"}, {"Second(#1/1/2026 10:45:30#)", "30"},
        {"CDate(\"31.12.2026 13:45\")", "31.12.2026 13:45:00"}, {"Month(CDate(\"2026-07-04\"))", "7"},
        {"DateValue(\"31.12.2026 13:45\")", "31.12.2026"}, {"TimeValue(\"31.12.2026 13:45\")", "13:45:00"},
        {"MonthName(3)", "März"}, {"WeekdayName(2)", "Montag"}, {"WeekdayName(1, True, vbMonday)", "Mo."},
        {"FormatDateTime(#12/31/2026 13:45#, vbShortTime)", "13:45"},
        {"FormatNumber(1234.5)", "1.234,50"}, {"FormatNumber(-1234.567, 1)", "-1.234,6"},
        {"FormatNumber(1234.5, 0, , , 0)", "1235"}, {"FormatNumber(0.5, 2, 0)", ",50"},
        {"FormatPercent(0.25)", "25,00%"},
        // constants and the Velmo object
        {"vbCrLf = Chr(13) & Chr(10)", "Wahr"}, {"vbYesNo + vbQuestion", "36"}, {"Len(vbTab)", "1"},
        {"vbTextCompare", "1"}, {"Velmo.Version", "1.2.0"}, {"Version()", "1.2.0"},
    };
    // Each case calls value(), which builds a fresh engine, so no variable or error carries over
    // between expressions; the expression is printed when a case fails.
    for (const ExprCase &c : cases)
        EXPECT_EQ(value(QString::fromUtf8(c.expression)), QString::fromUtf8(c.expected)) << c.expression;
}

TEST(VbExpressions, EnglishLocale)
{
    // The same kinds of values in English: a decimal point, True, month-first dates and a comma as
    // the thousands separator.
    LocaleGuard locale(QLocale::English);
    const ExprCase cases[] = {
        {"1.5 + 1", "2.5"}, {"True", "True"}, {"CDbl(\"1.5\")", "1.5"}, {"1 = 1", "True"},
        {"DateSerial(2026, 12, 31)", "12/31/2026"}, {"IsNumeric(\"1.5\")", "True"},
        {"FormatNumber(1234.5)", "1,234.50"}, {"MonthName(3)", "March"},
    };
    for (const ExprCase &c : cases)
        EXPECT_EQ(value(QString::fromUtf8(c.expression)), QString::fromUtf8(c.expected)) << c.expression;
}

struct ErrorCase {
    const char *source;
    int number;
    int line;
    int column;
};

TEST(VbErrors, NumberLineAndColumn)
{
    LocaleGuard locale(QLocale::German);
    const ErrorCase cases[] = {
        // run-time errors: the line and column of the statement
        {"x = 1 / 0", 11, 1, 1},
        {"Dim a(2)\n  a(3) = 1", 9, 2, 3},
        {"x = \"a\" * 2", 13, 1, 1},
        {"Sub A()\n  A\nEnd Sub\nA", 28, 2, 3},
        {"Set o = CreateObject(\"Word.Application\")", 429, 1, 1},
        {"Set o = GetObject(\"x\")", 429, 1, 1},
        {"Execute \"x = 1\"", 445, 1, 1},
        {"Err.Raise 1000", 1000, 1, 1},
        {"Err.Raise 0", 5, 1, 1},
        {"Option Explicit\ny = 1", 500, 2, 1},
        {"Option Explicit\nDim y\ny = z", 500, 3, 1},
        {"Foo 1", 35, 1, 1},
        {"Dim a(1)\nReDim a(5)", 10, 2, 1},
        {"x = Sqr(-1)", 5, 1, 1},
        {"x = Mid(\"abc\", 0)", 5, 1, 1},
        {"x = CInt(40000)", 6, 1, 1},
        {"x = Null\ny = Len(x) + CStr(x)", 94, 2, 1},
        {"Dim d\nSet d = 5", 424, 2, 1},
        {"x = y.z", 424, 1, 1},
        {"Set d = Nothing\nx = d.Count", 91, 2, 1},
        {"Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add 1, 1\nd.Add 1, 2", 457, 3, 1},
        {"Set d = CreateObject(\"Scripting.Dictionary\")\nd.Remove \"x\"", 32811, 2, 1},
        {"Set d = CreateObject(\"Scripting.Dictionary\")\nd.Fly", 438, 2, 1},
        {"For Each x In 5\nNext", 451, 1, 1},
        {"ReDim a(100000, 100000)", 7, 1, 1},
        {"x = UBound(5)", 13, 1, 1},
        {"Sub S(a)\nEnd Sub\nCall S(1, 2)", 450, 3, 6},
        {"x = Len()", 450, 1, 5},
        {"x = 1\nIf x Then\n  y = 2 / (x - 1)\nEnd If", 11, 3, 3},
        {"Function F(n)\n  F = 10 \\ n\nEnd Function\nx = F(0)", 11, 2, 3},
        // compile errors: the position of the offending token
        {"x = (1 + 2", 1006, 1, 11},
        {"x = \"abc", 1033, 1, 5},
        {"x = 5 +", 1023, 1, 8},
        {"x = 1 @ 2", 1032, 1, 7},
        {"If x Then\n  y = 1\n", 1014, 3, 1},
        {"For i = 1 To\nNext", 1023, 1, 13},
        {"For i = 1 10\nNext", 1013, 1, 11},
        {"Do\nx = 1", 1019, 2, 6},
        {"While x\nx = 1", 1018, 2, 6},
        {"Exit For", 1039, 1, 1},
        {"Function f()\nEnd Sub", 1015, 2, 5},
        {"Sub s()\nExit Function\nEnd Sub", 1039, 2, 1},
        {"Const c = 1\nc = 2", 501, 2, 1},
        {"Const c = x", 1045, 1, 11},
        {"Sub A()\nEnd Sub\nSub A()\nEnd Sub", 1041, 3, 5},
        {"Class Foo\nEnd Class", 1002, 1, 1},
        {"With x\nEnd With", 1002, 1, 1},
        {"Set x = New Foo", 1002, 1, 9},
        {"x = 1 y = 2", 1025, 1, 7},
        {"Select Case x\nCase 1\n", 1014, 3, 1},
        {"Do While x\nLoop Until y", 1025, 2, 6},
        {"x = 12abc", 1025, 1, 7},
        {"On Error GoTo Fehler", 1002, 1, 15},
        {"Dim x(", 1023, 1, 7},
        {"Sub s(\nEnd Sub", 1010, 1, 7},
    };
    for (const ErrorCase &c : cases) {
        RecordingCallbacks cb;
        Engine engine(cb);
        ScriptError error;
        // addCode compiles and then runs the top-level statements, so both run-time and compile
        // errors make it return false.
        EXPECT_FALSE(engine.addCode(QString::fromUtf8(c.source), &error)) << c.source;
        EXPECT_EQ(error.number, c.number) << c.source << " / " << error.description.toStdString();
        EXPECT_EQ(error.line, c.line) << c.source;
        EXPECT_EQ(error.column, c.column) << c.source;
        EXPECT_FALSE(error.description.isEmpty()) << c.source;
        // stopped is reserved for a stop requested through the callbacks; none of these errors may
        // set it.
        EXPECT_FALSE(error.stopped);
    }
}

TEST(VbErrors, GermanDescriptions)
{
    // No LocaleGuard is set here; the mismatch and undefined-variable texts quote the offending
    // value or name, and Err.Raise passes its own description through unchanged.
    const std::pair<const char *, const char *> cases[] = {
        {"x = 1 / 0", "Division durch Null"},
        {"x = \"a\" * 2", "Typen unverträglich: 'a'"},
        {"Dim a(1)\na(2) = 0", "Index außerhalb des gültigen Bereichs"},
        {"Sub A()\nA\nEnd Sub\nA", "Nicht genügend Stapelspeicher"},
        {"Set o = CreateObject(\"Excel.Application\")",
         "Objekterstellung durch ActiveX-Komponente nicht möglich: 'Excel.Application'"},
        {"x = (1", "')' erwartet"},
        {"Class K\nEnd Class", "Syntaxfehler: 'Class' wird nicht unterstützt"},
        {"Err.Raise 513, \"Quelle\", \"Eigener Fehler\"", "Eigener Fehler"},
        {"Option Explicit\nzahl = 1", "Variable ist nicht definiert: 'zahl'"},
    };
    for (const auto &[source, text] : cases) {
        RecordingCallbacks cb;
        Engine engine(cb);
        ScriptError error;
        EXPECT_FALSE(engine.addCode(QString::fromUtf8(source), &error));
        EXPECT_EQ(error.description, QString::fromUtf8(text)) << source;
    }
}

TEST(VbErrors, DeepNestingIsAnErrorNotACrash)
{
    RecordingCallbacks cb;
    Engine engine(cb);
    ScriptError error;
    // 5000 parentheses around one literal must be refused with error 28 at compile time instead of
    // overflowing the parser's stack; the same engine is reused after every refusal.
    EXPECT_FALSE(engine.addCode(QStringLiteral("x = ") + QString(5000, u'(') + u'1' + QString(5000, u')'), &error));
    EXPECT_EQ(error.number, 28);
    EXPECT_FALSE(engine.addCode(QStringLiteral("x = ") + QString(5000, u'-') + u'1', &error));
    EXPECT_EQ(error.number, 28);
    QString ifs;
    for (int i = 0; i < 3000; ++i)
        ifs += QStringLiteral("If 1 Then\n");
    // 3000 open If blocks test statement nesting; the depth limit answers with 28 before the
    // missing End If could be reported.
    EXPECT_FALSE(engine.addCode(ifs, &error));
    EXPECT_EQ(error.number, 28);
    // Long flat chains make deep trees too.
    QString chain = QStringLiteral("x = 1");
    for (int i = 0; i < 20000; ++i)
        chain += QStringLiteral(" + 1");
    EXPECT_FALSE(engine.addCode(chain, &error));
    EXPECT_EQ(error.number, 28);
    QString members = QStringLiteral("x = a");
    for (int i = 0; i < 20000; ++i)
        members += QStringLiteral(".b(1)");
    EXPECT_FALSE(engine.addCode(members, &error));
    EXPECT_EQ(error.number, 28);
    // Recursion through deeply nested expressions runs into the stack budget, not off the stack.
    const QString nested = QString(300, u'(') + QStringLiteral("Tief(n + 1)") + QString(300, u')');
    // 300 levels of parentheses stay within the compile-time limit, so this definition is accepted
    // and the 28 that follows comes from run time.
    ASSERT_TRUE(engine.addCode(QStringLiteral("Function Tief(n)\n  Tief = ") + nested + QStringLiteral("\nEnd Function"), &error))
        << error.description.toStdString();
    // Tief never returns, so the recursion runs until the stack budget ends it with error 28.
    EXPECT_FALSE(engine.addCode(QStringLiteral("y = Tief(1)"), &error));
    EXPECT_EQ(error.number, 28);
}

TEST(VbErrors, RecursionLimitIsCatchable)
{
    RecordingCallbacks cb;
    Engine engine(cb);
    ScriptError error;
    // On Error Resume Next treats the stack limit as an ordinary run-time error: execution
    // continues at the MsgBox, which reads 28 and its German description from Err.
    ASSERT_TRUE(engine.addCode(QStringLiteral(
        "Function Tiefe(n)\n  Tiefe = Tiefe(n + 1)\nEnd Function\n"
        "On Error Resume Next\nx = Tiefe(1)\nMsgBox Err.Number & \" \" & Err.Description"), &error))
        << error.description.toStdString();
    EXPECT_EQ(cb.shown, QStringList{QStringLiteral("28 Nicht genügend Stapelspeicher")});
    // The engine stays usable afterwards.
    ASSERT_TRUE(engine.addCode(QStringLiteral("MsgBox 1 + 1"), &error));
    EXPECT_EQ(cb.shown.last(), QStringLiteral("2"));
}

TEST(VbModule, SyntaxErrorLeavesTheModuleAsItWas)
{
    RecordingCallbacks cb;
    Engine engine(cb);
    ScriptError error;
    // Sets up state the failing chunk must leave alone: a global variable at 1 and a Sub Eins.
    ASSERT_TRUE(engine.addCode(QStringLiteral("Dim zaehler\nzaehler = 1\nSub Eins()\nEnd Sub"), &error));
    EXPECT_FALSE(engine.addCode(QStringLiteral("MsgBox \"vorher\"\nSub Zwei()\nx = (\nEnd Sub"), &error));
    EXPECT_EQ(error.number, 1023);
    EXPECT_EQ(error.line, 3);
    EXPECT_TRUE(cb.shown.isEmpty()); // nothing ran
    // Procedure names are looked up without regard to case: Eins is found as EINS, and Zwei was
    // never added.
    EXPECT_TRUE(engine.hasProcedure(QStringLiteral("EINS")));
    EXPECT_FALSE(engine.hasProcedure(QStringLiteral("Zwei")));
    // executeStatement runs in the same global scope, raising zaehler from 1 to 2, and a function
    // added afterwards reads that value.
    ASSERT_TRUE(engine.executeStatement(QStringLiteral("zaehler = zaehler + 1"), &error));
    QString result;
    ASSERT_TRUE(engine.addCode(QStringLiteral("Function Wert()\nWert = zaehler\nEnd Function"), &error));
    ASSERT_TRUE(engine.run(QStringLiteral("wert"), {}, &result, &error));
    EXPECT_EQ(result, QStringLiteral("2"));
}

TEST(VbModule, RunCallsProceduresByNameWithTextArguments)
{
    LocaleGuard locale(QLocale::German);
    RecordingCallbacks cb;
    Engine engine(cb);
    ScriptError error;
    ASSERT_TRUE(engine.addCode(QStringLiteral(
        "Function Summe(a, b)\n  Summe = CDbl(a) + CDbl(b)\nEnd Function\n"
        "Sub Begruessung()\n  MsgBox \"Hallo\"\nEnd Sub\n"
        "Function Nichts()\nEnd Function"), &error));
    QString result;
    // Arguments arrive as text and the script converts them: under German CDbl reads "1,25" as
    // 1.25, and adding 2 gives 3.25, printed back as "3,25"; the lower-case name still finds
    // Summe.
    ASSERT_TRUE(engine.run(QStringLiteral("summe"), {QStringLiteral("1,25"), QStringLiteral("2")}, &result, &error));
    EXPECT_EQ(result, QStringLiteral("3,25"));
    ASSERT_TRUE(engine.run(QStringLiteral("Begruessung"), {}, &result, &error));
    EXPECT_EQ(cb.shown, QStringList{QStringLiteral("Hallo")});
    // A Function that never assigns its name returns Empty, which comes back as an empty string.
    ASSERT_TRUE(engine.run(QStringLiteral("Nichts"), {}, &result, &error));
    EXPECT_EQ(result, QString());
    // An unknown procedure fails with 35 and too few arguments with 450, the same numbers the
    // script raises for these cases itself.
    EXPECT_FALSE(engine.run(QStringLiteral("Main"), {}, &result, &error));
    EXPECT_EQ(error.number, 35);
    EXPECT_FALSE(engine.run(QStringLiteral("Summe"), {}, &result, &error));
    EXPECT_EQ(error.number, 450);
}

TEST(VbModule, CheckSyntaxRunsNothing)
{
    ScriptError error;
    // checkSyntax is static and needs no callbacks, so nothing in the source can run; a Sub
    // calling itself by name parses fine.
    EXPECT_TRUE(Engine::checkSyntax(QStringLiteral("MsgBox 1\nSub A(x)\nA 1\nEnd Sub"), &error));
    EXPECT_FALSE(Engine::checkSyntax(QStringLiteral("\n\nIf x Then y = 1 Else Else"), &error));
    EXPECT_FALSE(Engine::checkSyntax(QStringLiteral("x = 1\n\n  Next"), &error));
    EXPECT_EQ(error.line, 3);
    EXPECT_EQ(error.column, 3);
}

TEST(VbHost, VarWritesNumbersAndTruthAsTheUserReadsThem)
{
    // Each case runs one statement that writes the host variable Summe, then reads what the host
    // stored. Writing "Summe" is read back as "summe", and "basis" is seeded for Var("Basis"), so
    // names reach the recorded map in lower case. In Var("Summe") = 1 = 1 the first = assigns and
    // the second compares, storing the boolean's text; Null is stored as an empty string, doubled
    // quotes as one quote, and dates in the locale's short form.
    const struct {
        QLocale::Language language;
        const char *statement;
        const char *expected;
    } cases[] = {
        {QLocale::German, "Var(\"Summe\") = 5", "5"},
        {QLocale::German, "Var(\"Summe\") = 1.5", "1,5"},
        {QLocale::English, "Var(\"Summe\") = 1.5", "1.5"},
        {QLocale::German, "Velmo.Var(\"Summe\") = 2 + 3", "5"},
        {QLocale::German, "Var(\"Summe\") = 1 = 1", "Wahr"},
        {QLocale::English, "Var(\"Summe\") = 1 = 1", "True"},
        {QLocale::German, "Var(\"Summe\") = \"Text mit \"\"Anf\"\"\"", "Text mit \"Anf\""},
        {QLocale::German, "Var(\"Summe\") = Null", ""},
        {QLocale::German, "Var \"Summe\", 7", "7"},
        {QLocale::German, "Velmo.Var(\"summe\") = Var(\"Basis\") & \"!\"", "b!"},
        {QLocale::German, "Var(\"Summe\") = DateSerial(2026, 1, 2)", "02.01.2026"},
    };
    for (const auto &c : cases) {
        // The locale is set before the engine runs because the value is turned into text when it
        // is written to the host's map.
        LocaleGuard locale(c.language);
        RecordingCallbacks cb;
        cb.vars.insert(QStringLiteral("basis"), QStringLiteral("b"));
        Engine engine(cb);
        ScriptError error;
        ASSERT_TRUE(engine.executeStatement(QString::fromUtf8(c.statement), &error))
            << c.statement << error.description.toStdString();
        EXPECT_EQ(cb.vars.value(QStringLiteral("summe")), QString::fromUtf8(c.expected)) << c.statement;
    }
}

TEST(VbHost, VelmoMembersReachTheHost)
{
    RecordingCallbacks cb;
    Engine engine(cb);
    ScriptError error;
    // Aufruf and GeheZu, with or without the Velmo prefix, all reach the host's label callback;
    // the recorded labels keep call order and mark the asking function, A for Aufruf and G for
    // GeheZu.
    ASSERT_TRUE(engine.addCode(QStringLiteral(
        "a = Aufruf(\"Unterprogramm\")\n"
        "b = Velmo.GeheZu(\"Ende\")\n"
        "c = GeheZu(\"Fehlt\")\n"
        "MsgBox a & \" \" & b & \" \" & c\n"
        "MsgBox \"[\" & Var(\"gibtsnicht\") & \"]\" & Velmo.Version()"), &error))
        << error.description.toStdString();
    EXPECT_EQ(cb.labels, (QStringList{QStringLiteral("A:Unterprogramm"), QStringLiteral("G:Ende"), QStringLiteral("G:Fehlt")}));
    LocaleGuard locale(QLocale::German);
    EXPECT_EQ(cb.shown.size(), 2);
    // Reading a host variable that does not exist yields an empty string, so the brackets close on
    // nothing.
    EXPECT_EQ(cb.shown.value(1), QStringLiteral("[]1.2.0"));
}

// Host callbacks that refuse every label with an error text, to show how a host failure surfaces
// in the script.
class FailingLabels : public RecordingCallbacks {
public:
    bool callLabel(const QString &label, bool, QString &error) override
    {
        error = QStringLiteral("Sprungmarke '") + label + QStringLiteral("' nicht gefunden");
        return false;
    }
};

TEST(VbHost, AHostErrorBecomesARunTimeError)
{
    FailingLabels cb;
    Engine engine(cb);
    ScriptError error;
    // The first statement runs normally; the failing Aufruf becomes a run-time error whose
    // description is the host's text and whose line is that of the Aufruf.
    EXPECT_FALSE(engine.addCode(QStringLiteral("x = 1\nAufruf \"Nix\""), &error));
    EXPECT_EQ(error.description, QStringLiteral("Sprungmarke 'Nix' nicht gefunden"));
    EXPECT_EQ(error.line, 2);
}

TEST(VbHost, MsgBoxAndInputBox)
{
    RecordingCallbacks cb;
    // The queued MsgBox answer 7 makes r equal vbNo, so the second box appears; input answers are
    // used in order, and the expected Anna/Berlin shows "<default>" yielding the box's default
    // text.
    cb.answers = {7};
    cb.inputs = {QStringLiteral("Anna"), QStringLiteral("<default>")};
    Engine engine(cb);
    ScriptError error;
    ASSERT_TRUE(engine.addCode(QStringLiteral(
        "r = MsgBox(\"Weiter?\", vbYesNo + vbQuestion, \"Frage\")\n"
        "If r = vbNo Then MsgBox \"Nein gewählt\"\n"
        "n = InputBox(\"Name?\", \"Titel\")\n"
        "d = InputBox(\"Ort?\", \"Titel\", \"Berlin\")\n"
        "c = InputBox(\"Noch was?\")\n"
        "MsgBox n & \"/\" & d & \"/\" & IsEmpty(c)"), &error))
        << error.description.toStdString();
    LocaleGuard locale(QLocale::German);
    // Six entries: the two message boxes, the three InputBox prompts and the final MsgBox, so
    // prompts are recorded alongside message texts.
    ASSERT_EQ(cb.shown.size(), 6);
    // 36 is vbYesNo + vbQuestion, the sum the expression table checks.
    EXPECT_EQ(cb.buttons.value(0), 36);
    EXPECT_EQ(cb.titles.value(0), QStringLiteral("Frage"));
    EXPECT_EQ(cb.shown.value(1), QStringLiteral("Nein gewählt"));
    EXPECT_EQ(cb.titles.value(1), QString()); // the embedder picks its own title
    EXPECT_EQ(cb.shown.value(5).section(u'/', 0, 1), QStringLiteral("Anna/Berlin"));
}

TEST(VbHost, EndlessLoopsProcessEventsAndStop)
{
    const char *loops[] = {
        "Do\nLoop",
        "While True\nWend",
        "For i = 1 To 2 Step 0\nNext",
        "Sub R()\nEnd Sub\nDo: R: Loop",
        "On Error Resume Next\nDo\n  x = 1 / 0\nLoop",
    };
    for (const char *source : loops) {
        RecordingCallbacks cb;
        int polls = 0;
        // The stop callback answers false for the first 20 polls and true afterwards, so each loop
        // must poll it repeatedly and can end only through it.
        cb.stop = [&] { return ++polls > 20; };
        Engine engine(cb);
        ScriptError error;
        EXPECT_FALSE(engine.addCode(QString::fromUtf8(source), &error)) << source;
        // A requested stop is reported as stopped with error number 0, apart from any script
        // error; the error-swallowing loop shows On Error Resume Next cannot hide it.
        EXPECT_TRUE(error.stopped) << source;
        EXPECT_EQ(error.number, 0);
        EXPECT_GE(cb.eventsProcessed, 1) << source;
    }
}

TEST(VbStatements, ByRefAndByVal)
{
    RecordingCallbacks cb;
    Engine engine(cb);
    ScriptError error;
    // x goes from 1 to 2 through Erhoehe x; Kopie takes ByVal and Erhoehe (x) passes a
    // parenthesised copy, so both leave 2; Call Erhoehe(x) passes by reference again, giving 3.
    // FeldKopie changes only its copy, g = f copies the array while f(0) is still "alt", and Feld
    // then changes f itself: "3 neu alt".
    ASSERT_TRUE(engine.addCode(QStringLiteral(
        "Sub Erhoehe(n)\n  n = n + 1\nEnd Sub\n"
        "Sub Kopie(ByVal n)\n  n = n + 1\nEnd Sub\n"
        "Sub Feld(a)\n  a(0) = \"neu\"\nEnd Sub\n"
        "Sub FeldKopie(ByVal a)\n  a(0) = \"neu\"\nEnd Sub\n"
        "x = 1\nErhoehe x\nKopie x\nErhoehe (x)\nCall Erhoehe(x)\n"
        "Dim f(1)\nf(0) = \"alt\"\nFeldKopie f\ng = f\nFeld f\n"
        "MsgBox x & \" \" & f(0) & \" \" & g(0)"), &error))
        << error.description.toStdString();
    EXPECT_EQ(cb.shown, QStringList{QStringLiteral("3 neu alt")});
}

TEST(VbStatements, ArraysKeepValueSemantics)
{
    RecordingCallbacks cb;
    Engine engine(cb);
    ScriptError error;
    // Erase on the fixed-size m empties its elements but keeps the bounds, giving 2, 3 and an
    // empty m(2, 3). ReDim Preserve grows p to 4, then cuts it to 1, leaving "a" and an empty
    // element, so Join gives "a-"; q = p copies, so q(0) = "x" leaves p alone. t keeps 9 when
    // Preserve widens its last dimension to 2. Together: "23[]a-x92".
    ASSERT_TRUE(engine.addCode(QStringLiteral(
        "Dim m(2, 3)\nm(2, 3) = \"Ecke\"\nm(1, 0) = 5\n"
        "ReDim p(2)\np(0) = \"a\": p(2) = \"c\"\nReDim Preserve p(4)\np(4) = \"e\"\n"
        "ReDim Preserve p(1)\n"
        "q = p: q(0) = \"x\"\n"
        "ReDim t(1, 1)\nt(1, 1) = 9\nReDim Preserve t(1, 2)\n"
        "Erase m\n"
        "MsgBox UBound(m, 1) & UBound(m, 2) & \"[\" & m(2, 3) & \"]\" & Join(p, \"-\") & q(0) & t(1, 1) & UBound(t, 2)"), &error))
        << error.description.toStdString();
    EXPECT_EQ(cb.shown, QStringList{QStringLiteral("23[]a-x92")});
}

TEST(VbStatements, ObjectsThatHoldEachOtherAreFreedWithTheEngine)
{
    // The sanitizer build's leak check fails this test if the cycles survive the engine.
    RecordingCallbacks cb;
    {
        Engine engine(cb);
        ScriptError error;
        // a holds b, b holds an array holding a, a holds itself, and 200 more dictionaries each
        // hold themselves; a("b")("a")(0) leads back to a, whose two keys give Count 2.
        ASSERT_TRUE(engine.addCode(QStringLiteral(
            "Set a = CreateObject(\"Scripting.Dictionary\")\nSet b = CreateObject(\"Scripting.Dictionary\")\n"
            "a.Add \"b\", b\nb.Add \"a\", Array(a, 1)\na.Add \"selbst\", a\n"
            "For i = 1 To 200\n  Set c = CreateObject(\"Scripting.Dictionary\")\n  c.Add 1, c\nNext\n"
            "MsgBox a(\"b\")(\"a\")(0).Count"), &error))
            << error.description.toStdString();
    }
    // cb outlives the engine, so the shown text is checked after the engine and its objects are
    // gone.
    EXPECT_EQ(cb.shown, QStringList{QStringLiteral("2")});
}

TEST(VbStatements, AppendingReadsTheVariableBeforeTheRightSide)
{
    RecordingCallbacks cb;
    Engine engine(cb);
    ScriptError error;
    // F assigns the global s without declaring it. s = s & F() reads s as "a" before F runs,
    // giving "af"; in s & F() & s the first s is "af", F sets s to "X" and the last s reads "X",
    // giving "affX". Null adds nothing to a join, and 1 & 2 yields the String "12".
    ASSERT_TRUE(engine.addCode(QStringLiteral(
        "Function F()\n  s = \"X\"\n  F = \"f\"\nEnd Function\n"
        "s = \"a\"\ns = s & F()\nt = \"b\"\nt = t & t & Null\nn = 1\nn = n & 2\n"
        "For i = 1 To 3: u = u & i & \",\" & Null: Next\ns = s & F() & s\n"
        "MsgBox s & \" \" & t & \" \" & n & \" \" & u & \" \" & TypeName(n)"), &error))
        << error.description.toStdString();
    EXPECT_EQ(cb.shown, QStringList{QStringLiteral("affX bb 12 1,2,3, String")});
}

TEST(VbStatements, DimInsideALoopKeepsItsArray)
{
    RecordingCallbacks cb;
    Engine engine(cb);
    ScriptError error;
    // Dim a(2) runs on every pass but does not reset the array, so values from earlier passes
    // survive: 0,10,20.
    ASSERT_TRUE(engine.addCode(QStringLiteral(
        "For i = 0 To 2\n  Dim a(2)\n  a(i) = i * 10\nNext\nMsgBox Join(a, \",\")"), &error));
    EXPECT_EQ(cb.shown, QStringList{QStringLiteral("0,10,20")});
}

} // namespace
} // namespace velmo::vbscript::test
