// The program the desktop opens a file with, in both result forms ([ProgrammFür]: the program's
// path; "Starte": program and fixed arguments), from mimeapps.list files, mimeinfo.cache and
// desktop files laid out in a temporary XDG tree.
#include "platform/process_start.h"
#include "platform/shell_association.h"
#include "test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace velmo;
using namespace velmo::test;

namespace {

class Association : public ::testing::Test {
protected:
    QTemporaryDir root;
    std::vector<std::unique_ptr<EnvGuard>> env;

    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // Only the tree's folders, plus the system's MIME database (no applications of the system).
        QDir().mkpath(path("sys"));
        ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/mime"), path("sys/mime")));
        setEnv("XDG_CONFIG_HOME", path("config"));
        setEnv("XDG_CONFIG_DIRS", path("etc1") + u':' + path("etc2"));
        setEnv("XDG_DATA_HOME", path("data"));
        setEnv("XDG_DATA_DIRS", path("share1") + u':' + path("share2") + u':' + path("sys"));
        setEnv("XDG_CURRENT_DESKTOP", QString());
        for (const char *name : {"a", "b", "c", "d"}) {
            const QString program = makeProgram(QStringLiteral("prog-") + QLatin1String(name));
            put(QStringLiteral("share1/applications/") + QLatin1String(name) + QStringLiteral(".desktop"),
                "[Desktop Entry]\nType=Application\nName=" + QByteArray(name) + "\nExec=" + program.toUtf8()
                    + " --von-" + name + " %f\n");
        }
        put("brief.txt", "Hallo\n");
        put("tabelle.csv", "a;b\n1;2\n");
        put("bild.png", QByteArray::fromHex("89504e470d0a1a0a"));
    }

    QString path(const QString &relative) const { return root.filePath(relative); }
    void setEnv(const char *name, const QString &value) { env.push_back(std::make_unique<EnvGuard>(name, value)); }
    void put(const QString &relative, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        writeFile(path(relative), bytes);
    }
    QString makeProgram(const QString &name)
    {
        const QString file = path(QStringLiteral("bin/") + name);
        put(QStringLiteral("bin/") + name, "#!/bin/sh\n");
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file;
    }
    std::string found(const QString &document) const
    {
        const auto app = ApplicationForFile(path(document));
        return app ? app->desktopId.toStdString() : "(keine)";
    }
    static std::string words(const QStringList &list) { return list.join(u'|').toStdString(); }
};

} // namespace

TEST_F(Association, PrecedenceOfTheListsAndTheirGroups)
{
    struct Case {
        const char *what;
        std::map<QString, QByteArray> files;
        QString document;
        QString desktop; // XDG_CURRENT_DESKTOP
        std::string expected;
    };
    const QByteArray defaultA = "[Default Applications]\ntext/plain=a.desktop\n";
    const QByteArray defaultB = "[Default Applications]\ntext/plain=b.desktop\n";
    const QByteArray defaultC = "[Default Applications]\ntext/plain=c.desktop\n";
    const Case cases[] = {
        {"XDG_CONFIG_HOME before XDG_CONFIG_DIRS",
         {{"config/mimeapps.list", defaultA}, {"etc1/mimeapps.list", defaultB}}, "brief.txt", "", "a.desktop"},
        {"XDG_CONFIG_DIRS in their order", {{"etc1/mimeapps.list", defaultB}, {"etc2/mimeapps.list", defaultC}},
         "brief.txt", "", "b.desktop"},
        {"config folders before the data folders' lists",
         {{"etc2/mimeapps.list", defaultC}, {"data/applications/mimeapps.list", defaultA}}, "brief.txt", "",
         "c.desktop"},
        {"XDG_DATA_HOME before XDG_DATA_DIRS",
         {{"data/applications/mimeapps.list", defaultA}, {"share1/applications/mimeapps.list", defaultB}},
         "brief.txt", "", "a.desktop"},
        {"a default that is not installed is passed over",
         {{"config/mimeapps.list", "[Default Applications]\ntext/plain=fehlt.desktop;b.desktop;\n"}}, "brief.txt",
         "", "b.desktop"},
        {"MIME types are compared without regard to case",
         {{"config/mimeapps.list", "[Default Applications]\nText/Plain=b.desktop\n"}}, "brief.txt", "",
         "b.desktop"},
        {"a default of a lower list beats added associations",
         {{"config/mimeapps.list", "[Added Associations]\ntext/plain=a.desktop;\n"},
          {"etc2/mimeapps.list", defaultB}},
         "brief.txt", "", "b.desktop"},
        {"added associations before mimeinfo.cache",
         {{"etc1/mimeapps.list", "[Added Associations]\ntext/plain=b.desktop;\n"},
          {"share1/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=c.desktop;\n"}},
         "brief.txt", "", "b.desktop"},
        {"mimeinfo.cache when no list names one",
         {{"share2/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=fehlt.desktop;d.desktop;\n"}},
         "brief.txt", "", "d.desktop"},
        {"removed associations drop added ones of lower lists and cache entries",
         {{"config/mimeapps.list", "[Removed Associations]\ntext/plain=a.desktop;c.desktop;\n"},
          {"etc1/mimeapps.list", "[Added Associations]\ntext/plain=a.desktop;\n"},
          {"share1/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=c.desktop;d.desktop;\n"}},
         "brief.txt", "", "d.desktop"},
        {"removed associations leave defaults alone",
         {{"config/mimeapps.list", "[Removed Associations]\ntext/plain=b.desktop;\n"},
          {"etc1/mimeapps.list", defaultB}},
         "brief.txt", "", "b.desktop"},
        {"the desktop's own list first",
         {{"config/mimeapps.list", defaultA}, {"config/velmo-mimeapps.list", defaultC}}, "brief.txt", "Velmo",
         "c.desktop"},
        {"another desktop's list is not read",
         {{"config/mimeapps.list", defaultA}, {"config/andere-mimeapps.list", defaultC}}, "brief.txt", "Velmo",
         "a.desktop"},
        {"the file's own type before the type it derives from",
         {{"config/mimeapps.list", defaultA},
          {"share1/applications/mimeinfo.cache", "[MIME Cache]\ntext/csv=d.desktop;\n"}},
         "tabelle.csv", "", "d.desktop"},
        {"the parent type when the own one has none", {{"config/mimeapps.list", defaultA}}, "tabelle.csv", "",
         "a.desktop"},
        {"nothing for a type nobody handles", {{"config/mimeapps.list", defaultA}}, "bild.png", "", "(keine)"},
        {"nothing for a missing file", {{"config/mimeapps.list", defaultA}}, "fehlt.txt", "", "(keine)"},
    };
    for (const Case &c : cases) {
        QStringList written;
        for (const auto &[file, bytes] : c.files) {
            put(file, bytes);
            written << path(file);
        }
        EnvGuard desktop("XDG_CURRENT_DESKTOP", c.desktop);
        EXPECT_EQ(found(c.document), c.expected) << c.what;
        for (const QString &file : written)
            QFile::remove(file);
    }
}

TEST_F(Association, DesktopFilesThatDoNotCount)
{
    put("config/mimeapps.list", "[Default Applications]\ntext/plain=a.desktop;b.desktop;c.desktop;velmo-d.desktop\n");
    // The first data folder holding an id decides: a hidden one there hides a, as the desktop does.
    put("data/applications/a.desktop", "[Desktop Entry]\nType=Application\nName=a\nHidden=true\nExec=/bin/true\n");
    // TryExec names a program that is not there.
    put("share1/applications/b.desktop",
        "[Desktop Entry]\nType=Application\nName=b\nTryExec=velmo-gibt-es-nicht\nExec=/bin/true %f\n");
    // The Exec program is missing.
    put("share1/applications/c.desktop", "[Desktop Entry]\nType=Application\nName=c\nExec=/velmo/fehlt %f\n");
    // "velmo-d.desktop" is the file d.desktop in the subfolder velmo.
    QFile::remove(path("share1/applications/d.desktop"));
    put("share2/applications/velmo/d.desktop",
        "[Desktop Entry]\nType=Application\nName=d\nExec=" + path("bin/prog-d").toUtf8() + " %U\n");
    EXPECT_EQ(found("brief.txt"), "velmo-d.desktop");
    EXPECT_EQ(DefaultApplication(QStringLiteral("text/plain")).toStdString(), "velmo-d.desktop");
    EXPECT_EQ(ProgramForFile(path("brief.txt")).toStdString(), path("bin/prog-d").toStdString());
}

// One lookup, two result forms: [ProgrammFür] gets the program's path, "Starte" the program with
// the Exec line's fixed arguments, in the words SplitCommandLine reads back.
TEST_F(Association, ProgramPathAndStartCommandComeFromOneExecLine)
{
    const QString spaced = path("bin/mit blank");
    QDir().mkpath(spaced);
    const QString program = spaced + QStringLiteral("/anzeiger");
    put("bin/mit blank/anzeiger", "#!/bin/sh\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString desktopFile = path("data/applications/anzeiger.desktop");
    put("data/applications/anzeiger.desktop",
        "[Desktop Entry]\nType=Application\nName=Velmo Anzeiger\nIcon=velmo\n"
        "Exec=\"" + program.toUtf8() + "\" --titel \"%c\" %i --preis=100%% --ort=%k %F\n");
    put("config/mimeapps.list", "[Default Applications]\ntext/plain=anzeiger.desktop\n");

    EXPECT_EQ(ProgramForFile(path("brief.txt")).toStdString(), program.toStdString());
    const QString command = AssociatedProgram(path("brief.txt"));
    EXPECT_EQ(words(SplitCommandLine(command)),
              words({program, "--titel", "Velmo Anzeiger", "--icon", "velmo", "--preis=100%", "--ort=" + desktopFile}))
        << command.toStdString();

    // A program named without a folder is looked up in PATH; Starte gets its full path too.
    put("data/applications/anzeiger.desktop", "[Desktop Entry]\nType=Application\nName=A\nExec=prog-b -x %f\n");
    EnvGuard searchPath("PATH", path("bin"));
    EXPECT_EQ(ProgramForFile(path("brief.txt")).toStdString(), path("bin/prog-b").toStdString());
    EXPECT_EQ(words(SplitCommandLine(AssociatedProgram(path("brief.txt")))), words({path("bin/prog-b"), "-x"}));

    // Nothing associated: both forms are empty.
    QFile::remove(path("config/mimeapps.list"));
    EXPECT_TRUE(ProgramForFile(path("bild.png")).isEmpty());
    EXPECT_TRUE(AssociatedProgram(path("bild.png")).isEmpty());
}

TEST_F(Association, ExecQuotingAndEscapes)
{
    const QString dollar = makeProgram(QStringLiteral("preis$"));
    // String escapes first (\s a blank, \\ one backslash), then the Exec quoting rules.
    put("data/applications/e.desktop",
        "[Desktop Entry]\nType=Application\nName=E\nExec=\"" + path("bin/preis\\\\$").toUtf8()
            + "\" \"zwei\\sWorte\" \"ein \\\\\\\\ Strich\" \"\\\\\"zitat\\\\\"\"\n");
    put("config/mimeapps.list", "[Default Applications]\ntext/plain=e.desktop\n");
    const auto app = ApplicationForFile(path("brief.txt"));
    ASSERT_TRUE(app);
    EXPECT_EQ(app->program.toStdString(), dollar.toStdString());
    EXPECT_EQ(words(app->arguments), words({"zwei Worte", "ein \\ Strich", "\"zitat\""}));

    // An open quote makes the Exec line unusable: the next application is taken.
    put("data/applications/e.desktop", "[Desktop Entry]\nType=Application\nName=E\nExec=\"/bin/true %f\n");
    put("config/mimeapps.list", "[Default Applications]\ntext/plain=e.desktop;c.desktop\n");
    EXPECT_EQ(found("brief.txt"), "c.desktop");
}
