// "Startmenü-Eintrag": groups and entries as freedesktop menus and desktop entries in a
// temporary XDG tree, checked by desktop-file-validate where it is installed.
#include "commands/system/start_menu.h"
#include "commands/system/start_menu_groups.h"
#include "dialog_test_util.h"
#include "test_util.h"
#include "test_xdg_sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using namespace velmo;
using namespace velmo::test;

namespace {

// Tests Startmenü-Eintrag script lines that write freedesktop .menu, .directory and .desktop files
// into the XdgSandbox tree, plus the helpers that read them back. SetUp creates an executable
// shell script in a folder whose name contains a space, so quoting in Exec and Path gets checked.
// entries lists a group's desktop files through Progman::GroupEntries, menuFile builds a group's
// .menu path from MergedMenusFolder and GroupFileStem, and expectValid runs desktop-file-validate,
// failing instead of skipping when the tool is absent.
class StartMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = sandbox.dir.filePath("Mein Werkzeug/prog");
        QDir().mkpath(QFileInfo(program).absolutePath());
        writeFile(program, "#!/bin/sh\n");
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    }

    QStringList entries(const QString &group) const { return Progman::GroupEntries(group); }
    QString menuFile(const QString &group) const { return MergedMenusFolder() + u'/' + GroupFileStem(group) + ".menu"; }

    void expectValid(const QString &path) const
    {
        const QString tool = QStandardPaths::findExecutable("desktop-file-validate");
        if (tool.isEmpty()) {
            ADD_FAILURE() << "desktop-file-validate is missing (setup.sh installs desktop-file-utils)";
            return;
        }
        QProcess p;
        p.start(tool, {path});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << path.toStdString() << ": " << p.readAllStandardOutput().toStdString();
    }

    XdgSandbox sandbox;
    ScriptedHost host;
    ScriptRun r{host};
    QString program;
};

} // namespace

TEST_F(StartMenu, CreatesGroupAndEntryThatValidate)
{
    // Fields are command line, entry name, group, group file and options; the command line is kept
    // as written, quotes included.
    r.run({"43\t\"" + program + "\" \"a b\" c|Mein Programm|Meine Gruppe|meine|N"});
    EXPECT_TRUE(host.shown.isEmpty());
    // The group is looked up in lowercase, so group names match regardless of case.
    const QStringList files = entries("meine gruppe");
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(QFileInfo(files[0]).fileName(), "velmo-Meine Gruppe-1.desktop");
    const QString desktop = QString::fromUtf8(readFile(files[0]));
    EXPECT_TRUE(desktop.contains("\nName=Mein Programm\n"));
    EXPECT_TRUE(desktop.contains("\nExec=\"" + program + "\" \"a b\" c\n")) << desktop.toStdString();
    // Path is the folder of the program named first in the command line.
    EXPECT_TRUE(desktop.contains("\nPath=" + QFileInfo(program).absolutePath() + "\n"));
    expectValid(files[0]);
    expectValid(DesktopDirectoriesFolder() + "/velmo-Meine Gruppe.directory");

    const QString menu = QString::fromUtf8(readFile(menuFile("Meine Gruppe")));
    EXPECT_TRUE(menu.contains("<Directory>velmo-Meine Gruppe.directory</Directory>"));
    EXPECT_TRUE(menu.contains("<Filename>velmo-Meine Gruppe-1.desktop</Filename>"));
    const auto groups = StartMenuGroups();
    ASSERT_TRUE(groups.has_value());
    EXPECT_EQ(*groups, QStringList{"Meine Gruppe"});
}

TEST_F(StartMenu, SameTextReplacesDeleteOptionsRemove)
{
    // The second line uses the same name in another casing and GRUPPE, so it replaces the first
    // entry; the third has no group and still lands in Gruppe.
    r.run({
        "43\t" + program + "|Eins|Gruppe|g.grp|N",
        "43\t" + program + "|eins|GRUPPE||N",
        "43\t" + program + "|Zwei|||N",
    });
    QStringList files = entries("Gruppe");
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(readFile(files[0]).contains("\nName=eins\n"));
    EXPECT_TRUE(readFile(files[1]).contains("\nName=Zwei\n"));
    EXPECT_EQ(readFile(menuFile("Gruppe")).count("<Filename>"), 2);

    r.run({"43\t" + program + "|Zwei|Gruppe||NI"});
    EXPECT_EQ(entries("Gruppe").size(), 1);
    // Without N or I the entry is created, as with N.
    r.run({"43\t" + program + "|Drei|Gruppe||"});
    EXPECT_EQ(entries("Gruppe").size(), 2);

    // G deletes the group named in the third field, group file or not.
    r.run({"43\t|Egal|gruppe||IG"});
    EXPECT_TRUE(entries("Gruppe").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(menuFile("Gruppe")));
    // Deleting the group also removes its desktop files from the applications folder.
    EXPECT_TRUE(QDir(ApplicationsFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(StartMenuGroups()->isEmpty());
}

TEST_F(StartMenu, TextsCannotBreakTheFiles)
{
    // The CR LF in the name must not start a new key, and the slash, ampersand and angle brackets
    // must not break the group's files.
    r.run({"43\t" + program + "|Böse\r\nExec=rm -rf ~|A/B & <C>||N"});
    const QStringList files = entries("A/B & <C>");
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(MergedMenusFolder() + "/velmo-A%2FB & <C>.menu"));
    const QByteArray desktop = readFile(files[0]);
    // The line break is written as the escapes \r\n, so only one Exec line exists.
    EXPECT_TRUE(desktop.contains("\nName=Böse\\r\\nExec=rm -rf ~\n"));
    EXPECT_EQ(desktop.count("\nExec="), 1);
    expectValid(files[0]);
    // The slash becomes %2F in the menu's name and the XML special characters are escaped.
    EXPECT_TRUE(readFile(menuFile("A/B & <C>")).contains("<Name>velmo-A%2FB &amp; &lt;C&gt;</Name>"));
    // StartMenuGroups returns the group name as originally written.
    EXPECT_EQ(*StartMenuGroups(), QStringList{"A/B & <C>"});
}

TEST_F(StartMenu, UnwritableMenusAreReported)
{
    // A plain file where XDG_DATA_HOME should be leaves nowhere to create the menu folders.
    writeFile(sandbox.path("XDG_DATA_HOME"), "kein Ordner");
    r.run({"43\t" + program + "|Eins|Gruppe|g|N"});
    // The failure is reported once as a warning and the run continues.
    EXPECT_TRUE(r.ranToEnd());
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, "Eintrag im Startmenü kann nicht erstellt werden!");
    EXPECT_EQ(host.shown[0].title, "Fehler");
    EXPECT_EQ(host.shown[0].icon, Icon::Warning);
}
