// INI files through the profile functions: lookups, writes that keep foreign files as they
// were, encodings and line ends.
#include "platform/private_profile.h"
#include "test_util.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// Each test gets a fresh temporary folder. path() and content() default to "a.ini" inside it.
class Profile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char *name = "a.ini") const { return dir.filePath(QString::fromUtf8(name)); }
    QByteArray content(const char *name = "a.ini") const { return readFile(path(name)); }
};

} // namespace

TEST_F(Profile, ReadsLikeTheClassicFunctions)
{
    // The file mixes a key before any section, blanks around key and value, a comment line, a line
    // without "=", a quoted value, a lone opening quote, an empty value, a second section whose
    // name differs only in case and blanks, and a 400-character value.
    writeFile(path(), "top=vor jedem Abschnitt\r\n"
                      "[Haupt]\r\n"
                      "  Name  =  Wert mit Blanks  \r\n"
                      "; kommentar=nein\r\n"
                      "ohne Gleichheitszeichen\r\n"
                      "Zitat=\"  in Anführung  \"\r\n"
                      "Halb=\"nur vorn\r\n"
                      "Leer=\r\n"
                      "[ haupt ]\r\n"
                      "name=zweiter Abschnitt\r\n"
                      "Nachtrag=aus dem zweiten\r\n"
                      "[Lang]\r\n"
                      "x=" + QByteArray(400, 'x') + "\r\n");
    struct Case {
        const char *section, *entry, *expected;
    };
    // Section and key names match without regard to case, and blanks around values are dropped.
    // Paired quotes are removed but the blanks inside them stay, while a lone opening quote is
    // kept. "name" comes from the first "[Haupt]" section, but "Nachtrag" is still found in "[
    // haupt ]". Comment lines, lines without "=", and keys above the first section all give the
    // default.
    const Case cases[] = {
        {"HAUPT", "name", "Wert mit Blanks"},
        {"Haupt", "Zitat", "  in Anführung  "},
        {"Haupt", "Halb", "\"nur vorn"},
        {"Haupt", "Leer", ""},
        {"Haupt", "Nachtrag", "aus dem zweiten"},
        {"Haupt", "; kommentar", "Vorgabe"},
        {"Haupt", "ohne Gleichheitszeichen", "Vorgabe"},
        {"Haupt", "top", "Vorgabe"},
        {"Fehlt", "name", "Vorgabe"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetProfileString(path(), c.section, c.entry, "Vorgabe"), QString::fromUtf8(c.expected))
            << c.section << "/" << c.entry;
    // Results are cut to 299 characters: the 400-character value and a 300-character default for a
    // missing file both come back 299 long.
    EXPECT_EQ(GetProfileString(path(), "Lang", "x", ""), QString(299, 'x'));
    EXPECT_EQ(GetProfileString(path("fehlt.ini"), "a", "b", QString(300, 'v')), QString(299, 'v'));
}

TEST_F(Profile, WritesChangeOnlyTheirLine)
{
    // UTF-8 with a mark, LF line ends, a long line, duplicate sections, no final line end.
    const QByteArray longLine = "daten=" + QByteArray(70000, 'd');
    // The file has a byte-order mark, LF line ends, a 70000-character line, a second section named
    // "[SEKTION]" and no final line end. Each write below must keep all of these.
    const QByteArray before = "\xEF\xBB\xBF# fremdes Format\n"
                              "[Sektion]\n"
                              "Wert = alt ; bleibt nicht\n"
                              "zeile ohne gleich\n"
                              + longLine + "\n"
                              "\n"
                              "[andere]\n"
                              "k=v\n"
                              "[SEKTION]\n"
                              "Zweit=2";
    writeFile(path(), before);

    // Only the value part changes. The key's spelling and " = " stay, and the trailing "; bleibt
    // nicht" is dropped with the old value.
    ASSERT_TRUE(WriteProfileString(path(), "sektion", "WERT", "neu"));
    QByteArray expected = before;
    expected.replace("Wert = alt ; bleibt nicht", "Wert = neu");
    EXPECT_EQ(content(), expected);

    ASSERT_TRUE(WriteProfileString(path(), "Sektion", "Hinzu", "Größe"));
    // A new key goes after the last non-blank line of the first matching section, before its blank
    // line, with the file's LF line end and UTF-8.
    expected.replace(longLine + "\n", longLine + "\nHinzu=Größe\n");
    EXPECT_EQ(content(), expected);

    ASSERT_TRUE(WriteProfileString(path(), "Neu", "a", "b"));
    // A new section goes at the end. Since the file had no final line end, one is added before
    // "[Neu]".
    expected += "\n[Neu]\na=b\n";
    EXPECT_EQ(content(), expected);

    // The entry is found and removed in the second section of that name.
    ASSERT_TRUE(DeleteProfileEntry(path(), "sektion", "zweit"));
    expected.replace("[SEKTION]\nZweit=2\n", "[SEKTION]\n");
    EXPECT_EQ(content(), expected);

    ASSERT_TRUE(DeleteProfileSection(path(), "SEKTION"));
    // Deleting a section removes every section of that name, whatever its case, together with its
    // lines and the blank line after it. The comment and the other sections stay. ProfileSections
    // lists the sections left in file order and in their own spelling.
    expected.replace("[Sektion]\nWert = neu\nzeile ohne gleich\n" + longLine + "\nHinzu=Größe\n\n", "");
    expected.replace("[SEKTION]\n", "");
    EXPECT_EQ(content(), expected);
    EXPECT_EQ(ProfileSections(path()), (QStringList{"andere", "Neu"}));
}

TEST_F(Profile, NewFilesAreUtf8WithCrLf)
{
    ASSERT_TRUE(WriteProfileString(path(), "Einstellungen", "Farbe", "Grün"));
    ASSERT_TRUE(WriteProfileString(path(), "Einstellungen", "Größe", "12"));
    // A new file is written as UTF-8 with CRLF line ends and no byte-order mark. The second key is
    // appended to the same section.
    EXPECT_EQ(content(), "[Einstellungen]\r\nFarbe=Grün\r\nGröße=12\r\n");
    // Deleting from a missing file creates nothing.
    EXPECT_TRUE(DeleteProfileSection(path("fehlt.ini"), "x"));
    EXPECT_FALSE(QFileInfo::exists(path("fehlt.ini")));
    // Nor does a write into a missing folder.
    EXPECT_FALSE(WriteProfileString(dir.filePath("fehlt/a.ini"), "s", "e", "w"));
}

TEST_F(Profile, Windows1252FilesStayWindows1252)
{
    // The section name is stored in 1252 bytes with CR-only line ends. Lookups read it as 1252:
    // "Größe" matches, but "GRÖSSE" does not, so matching ignores case without folding ß into
    // "SS". The write keeps both the encoding and the CR ends, and € becomes the 1252 euro byte.
    writeFile(path(), "[Gr\xF6\xDF" "e]\rBreite=10\r");
    EXPECT_EQ(GetProfileString(path(), "GRÖSSE", "breite", ""), "");
    EXPECT_EQ(GetProfileString(path(), "Größe", "breite", ""), "10");
    ASSERT_TRUE(WriteProfileString(path(), "Größe", "Höhe", "5 €"));
    EXPECT_EQ(content(), "[Gr\xF6\xDF" "e]\rBreite=10\rH\xF6he=5 \x80\r");
}

TEST_F(Profile, LineBreaksCannotAddLines)
{
    writeFile(path(), "[s]\r\nk=1\r\n");
    ASSERT_TRUE(WriteProfileString(path(), "s", "k", "a\r\n[x]\r\nb=c"));
    // Each line break in a value becomes one space, so "a\r\n[x]\r\nb=c" turns into "a [x] b=c" on
    // the same line.
    EXPECT_EQ(content(), "[s]\r\nk=a [x] b=c\r\n");
    // Names that could start a new line, a section or a comment are refused: a name with a line
    // break, an "=", a leading "[" or a leading ";", and a section name containing "]". None of
    // these refused writes changes the file.
    for (const char *entry : {"neu\r\n[x]", "a=b", "[x", ";x"})
        EXPECT_FALSE(WriteProfileString(path(), "s", entry, "1")) << entry;
    EXPECT_FALSE(WriteProfileString(path(), "s]x", "e", "1"));
    EXPECT_EQ(content(), "[s]\r\nk=a [x] b=c\r\n");
}

TEST_F(Profile, BatchWritesAllOrNothing)
{
    writeFile(path(), "[s]\r\nB=alt\r\n");
    // "b" matches the existing "B", which keeps its spelling. The new keys follow in the given
    // order, and the line break in "x\ny" becomes a space.
    ASSERT_TRUE(WriteProfileStrings(path(), "s", {{"a", "1"}, {"b", "2"}, {"c", "x\ny"}}));
    EXPECT_EQ(content(), "[s]\r\nB=2\r\na=1\r\nc=x y\r\n");
    // One refused name and nothing is written.
    EXPECT_FALSE(WriteProfileStrings(path(), "s", {{"a", "9"}, {"x=y", "1"}}));
    EXPECT_EQ(content(), "[s]\r\nB=2\r\na=1\r\nc=x y\r\n");
    ASSERT_TRUE(WriteProfileStrings(path("neu.ini"), "Neu", {{"k", "v"}}));
    EXPECT_EQ(content("neu.ini"), "[Neu]\r\nk=v\r\n");
}

TEST_F(Profile, KeepsPermissionsAndLinks)
{
    writeFile(path("ziel.ini"), "[s]\nk=1\n");
    QFile::setPermissions(path("ziel.ini"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const auto permissions = QFile::permissions(path("ziel.ini"));
    ASSERT_TRUE(QFile::link(path("ziel.ini"), path("link.ini")));
    // Writing through the link changes the target's content. The link stays a link, and the target
    // keeps its permission bits.
    ASSERT_TRUE(WriteProfileString(path("link.ini"), "s", "k", "2"));
    EXPECT_TRUE(QFileInfo(path("link.ini")).isSymLink());
    EXPECT_EQ(content("ziel.ini"), "[s]\nk=2\n");
    EXPECT_EQ(QFile::permissions(path("ziel.ini")), permissions);
}
