// "INI lesen" and "INI schreiben": file defaults, the Windows folder, deleting sections and
// entries, through the interpreter.
#include "commands/system/ini_file.h"
#include "dialog_test_util.h"
#include "script/paths.h"
#include "test_util.h"
#include "test_xdg_sandbox.h"

#include <QDir>
#include <QFileInfo>

using namespace velmo;
using namespace velmo::test;

namespace {

// Each test gets a fresh sandbox, scripted host and run. `r` is built from `host`, so `host` must
// stay declared before it, because members are initialised in declaration order.
class Ini : public ::testing::Test {
protected:
    XdgSandbox sandbox;
    ScriptedHost host;
    ScriptRun r{host};
};

} // namespace

TEST_F(Ini, FileNames)
{
    const QString win = WindowsFolder();
    struct Case {
        QString name, path;
    };
    // An empty name gives Velmo.INI in the Windows folder. A name without an extension gets ".INI"
    // and a given extension is kept. The extension is judged from the last path part, so
    // "sub.d/liste" still gets ".INI". Backslashes become slashes.
    const Case cases[] = {
        {"", win + "Velmo.INI"},
        {"daten", win + "daten.INI"},
        {"daten.cfg", win + "daten.cfg"},
        {sandbox.dir.path() + "/sub.d/liste", sandbox.dir.path() + "/sub.d/liste.INI"},
        {sandbox.dir.path() + "\\x.ini", sandbox.dir.path() + "/x.ini"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IniFilePath(c.name), c.path) << c.name.toStdString();
}

TEST_F(Ini, DefaultsGoToVelmoIniInTheWindowsFolder)
{
    // Lines with code 28 write an entry and lines with code 27 read one into a variable. An empty
    // file name and an empty section go to [Einstellungen] in Velmo.INI. File, section and key
    // match regardless of case. A missing key gives the default with its leading blanks dropped.
    // Another file gives the default.
    r.run({"28\t||Farbe|Grün|", "27\tA=||farbe|nichts", "27\tB=velmo.ini|EINSTELLUNGEN|FARBE|nichts",
           "27\tC=||Fehlt|  Vorgabe mit Blanks", "27\tD=Andere||Farbe|nichts"});
    EXPECT_TRUE(r.ranToEnd());
    // A file created by the write uses CRLF line ends.
    EXPECT_EQ(readFile(WindowsFolder() + "Velmo.INI"), "[Einstellungen]\r\nFarbe=Grün\r\n");
    EXPECT_EQ(r.var("A"), "Grün");
    EXPECT_EQ(r.var("B"), "Grün");
    EXPECT_EQ(r.var("C"), "Vorgabe mit Blanks");
    EXPECT_EQ(r.var("D"), "nichts");
}

TEST_F(Ini, DeleteSectionWinsOverDeleteEntry)
{
    const QString file = sandbox.dir.filePath("d.ini");
    writeFile(file, "; Kopf\n[A]\nx=1\ny=2\n[B]\nx=3\n");
    // Option E deletes entry x of section A, given as "a". Option EA deletes the whole section B,
    // so A wins and the named key y does not matter.
    r.run({"28\t" + file + "|a|x|egal|E", "28\t" + file + "|B|y|egal|EA", "27\tV=" + file + "|A|y|weg"});
    // The comment line and the LF line ends of an existing file survive the rewrite.
    EXPECT_EQ(readFile(file), "; Kopf\n[A]\ny=2\n");
    EXPECT_EQ(r.var("V"), "2");
}

TEST_F(Ini, ValueEndsAtTheNextBarAndLongValuesAreCut)
{
    const QString file = sandbox.dir.filePath("v.ini");
    // 320 characters are written and only 299 come back. The fourth field is the value, and text
    // after its closing bar is options.
    r.run({"28\t" + file + "|S|k|" + QString(320, u'w') + "|", "27\tL=" + file + "|S|k|",
           "28\t" + file + "|S|bar|a|b", "27\tB=" + file + "|S|bar|"});
    EXPECT_EQ(r.var("L"), QString(299, u'w'));
    // The value ends at the next "|"; the rest are options.
    EXPECT_EQ(r.var("B"), "a");
}

TEST_F(Ini, UnmappedDriveChangesNothing)
{
    // Q: is mapped to no folder. The write is skipped without stopping the run, the read gives the
    // default, and nothing falls back to the Windows folder.
    r.run({"28\tQ:\\daten.ini|S|k|v|", "27\tV=Q:\\daten.ini|S|k|Vorgabe"});
    EXPECT_TRUE(r.ranToEnd());
    EXPECT_EQ(r.var("V"), "Vorgabe");
    EXPECT_FALSE(QFileInfo::exists(WindowsFolder() + "daten.ini"));
}
