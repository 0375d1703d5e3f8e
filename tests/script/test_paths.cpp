// Path helpers: text-only routines by tables, everything touching files on real temporary trees.
#include "script/paths.h"
#include "test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using namespace velmo;

using velmo::test::CurrentDirGuard;
using velmo::test::EnvGuard;

namespace {

// Scripts write backslashes; the fixtures give their folders in that form.
QString scriptForm(const QString &native)
{
    // The copy is needed because QString::replace changes the string in place; "/tmp/a" comes back
    // as "\tmp\a", the form a script would write.
    QString s = native;
    return s.replace(u'/', u'\\');
}

void makeFile(const QString &path)
{
    // Parent folders are made first so a deep path like "Daten/Unter/Datei.TXT" can be written
    // into an empty tree; a failed ASSERT here returns only from this helper, not from the calling
    // test.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    test::writeFile(path, "x");
}

} // namespace

TEST(PathText, AddBackslash)
{
    // Expected rule: a "/" is appended unless the text already ends in either separator, so a
    // trailing backslash is kept as it is, "" gives "/" and a bare drive "C:" gives "C:/".
    const struct {
        QString in, out;
    } cases[] = {
        {"", "/"},
        {"a", "a/"},
        {"C:\\Daten\\", "C:\\Daten\\"},
        {"/tmp/", "/tmp/"},
        {"C:", "C:/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AddBackslash(c.in), c.out) << c.in.toStdString();
}

TEST(PathText, SplitPath)
{
    // The folder part keeps everything up to and including the last "\", "/" or drive colon,
    // whichever comes last: "a\\b/c" splits into "a\\b/" and "c", "C:Brief.txt" into "C:" and
    // "Brief.txt".
    const struct {
        QString in, folder, name;
    } cases[] = {
        {"C:\\Daten\\Brief.txt", "C:\\Daten\\", "Brief.txt"},
        {"a\\b/c", "a\\b/", "c"},
        {"/tmp/x", "/tmp/", "x"},
        {"Brief.txt", "", "Brief.txt"},
        {"C:Brief.txt", "C:", "Brief.txt"},
        {"Ordner\\", "Ordner\\", ""},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        // Both outputs start as "alt" so each case proves SplitPath overwrites them, empty results
        // included.
        QString folder = "alt", name = "alt";
        SplitPath(c.in, folder, name);
        EXPECT_EQ(folder, c.folder) << c.in.toStdString();
        EXPECT_EQ(name, c.name) << c.in.toStdString();
    }
}

TEST(PathText, IsAbsolutePath)
{
    // Absolute means a leading "/" or "\", or exactly one ASCII letter before a colon; "1:", "ab:"
    // and a non-ASCII letter before the colon all fail.
    const struct {
        QString in;
        bool absolute;
    } cases[] = {
        {"/usr", true},     {"\\Daten", true},  {"C:\\x", true},  {"c:x", true},   {"D:", true},
        {"x.txt", false},   {"", false},        {"1:\\x", false}, {"ab:c", false}, {"Ä:\\x", false},
        {"Daten\\x", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsAbsolutePath(c.in), c.absolute) << c.in.toStdString();
}

TEST(PathText, WildcardMatch)
{
    // The whole name must match, case-blind per character; "*.*" also accepts a name with no dot,
    // "?" needs exactly one character, and "*" accepts the empty name.
    const struct {
        QString pattern, name;
        bool match;
    } cases[] = {
        {"*.*", "README", true},
        {"*.*", ".profile", true},
        {"*.txt", "BRIEF.TXT", true},
        {"*.txt", "brief.txt.bak", false},
        {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},
        {"?", "", false},
        {"*", "", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"a*", "ba", false},
        {"*bericht*", "JahresBERICHT2024.doc", true},
        {"äpfel*", "ÄPFEL.txt", true},
        // Per-character folding: "ß" is not "SS".
        {"straße", "STRASSE", false},
        {"STRAßE", "strasse", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match)
            << c.pattern.toStdString() << " ~ " << c.name.toStdString();
}

// Each test gets its own fresh temporary tree, removed again when the fixture is destroyed.
class PathFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        // The canonical path has any links in the temporary folder's path resolved, so expected
        // strings built with at() are in the same resolved form the routines return.
        m_root = QDir(m_tmp.path()).canonicalPath();
    }
    // Joins with "/", the native separator the routines are expected to return.
    QString at(const QString &relative) const { return m_root + u'/' + relative; }

    QTemporaryDir m_tmp;
    QString m_root;
};

TEST_F(PathFiles, NativePathMapsDrivesSeparatorsAndCase)
{
    makeFile(at("Daten/Unter/Datei.TXT"));
    // Two folders whose names differ only in case, to pin down which one a case-blind lookup
    // picks.
    ASSERT_TRUE(QDir().mkpath(at("Gleich")));
    ASSERT_TRUE(QDir().mkpath(at("gleich")));
    // Drive C maps to the file-system root and drive D to the temporary tree, so "D:\\x" stands
    // for at("x").
    const DriveMap drives({{QChar('C'), "/"}, {QChar('D'), m_root + "/"}});

    // Each existing component is looked up case-blind and returned spelled as on disk; a missing
    // component and everything after it, or anything below a file, keeps its written spelling;
    // ".." is kept literally while later components are still matched; an unmapped drive, a UNC
    // name or an embedded NUL gives "".
    const struct {
        QString in, out;
    } cases[] = {
        {"D:\\daten\\UNTER\\datei.txt", at("Daten/Unter/Datei.TXT")},
        {"d:/DATEN\\unter/", at("Daten/Unter/")},
        {"D:\\daten\\Neu\\Datei.txt", at("Daten/Neu/Datei.txt")},  // new names as written
        {"D:\\daten\\unter\\Datei.txt\\x", at("Daten/Unter/Datei.TXT/x")},
        {"D:\\daten\\..\\DATEN\\unter", at("Daten/../Daten/Unter")},
        {"D:\\gleich", at("gleich")},  // exact spelling wins over a case-blind twin
        {"D:\\Gleich", at("Gleich")},
        {"D:\\GLEICH", at("Gleich")},  // two case-blind twins: the same one every time
        {"D:", m_root},
        {"C:\\", "/"},
        {"C:", "/"},
        {scriptForm(at("DATEN")), at("Daten")},
        {"Q:\\Daten", ""},
        {"\\\\server\\share\\x", ""},
        {QStringLiteral("D:\\daten") + QChar(0) + QStringLiteral("x.txt"), ""},  // never cut at the NUL
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NativePath(c.in, drives), c.out) << c.in.toStdString();

    // Without a drive map, a relative name is matched against the current folder and stays
    // relative in the result.
    CurrentDirGuard cwd(m_root);
    EXPECT_EQ(NativePath("daten\\unter\\DATEI.txt"), "Daten/Unter/Datei.TXT");
    EXPECT_EQ(NativePath("neu\\x"), "neu/x");
}

TEST_F(PathFiles, PathExistsListsHiddenAndMatchesPatterns)
{
    makeFile(at("Brief.txt"));
    makeFile(at("nur/.versteckt"));
    ASSERT_TRUE(QDir().mkpath(at("leer")));
    // "kaputt" is a link whose target "fehlt" never exists.
    ASSERT_TRUE(QFile::link(at("fehlt"), at("kaputt")));  // a dangling link is still listed

    // Wildcards work in the last component, a trailing separator demands a folder, a dangling link
    // counts as existing, and an unmapped drive is never found.
    const struct {
        QString in;
        bool exists;
    } cases[] = {
        {at("Brief.txt"), true},
        {scriptForm(at("BRIEF.TXT")), true},
        {at("*.TXT"), true},
        {at("B?ief.*"), true},
        {at("*.doc"), false},
        {at("nur\\*"), true},
        {at("nur\\*.*"), true},
        {at("nur\\.VERSTECKT"), true},
        {at("leer\\*"), false},  // "." and ".." are not names
        {at("leer"), true},
        {at("leer\\"), true},
        {at("Brief.txt\\"), false},
        {at("fehlt"), false},
        {at("kaputt"), true},
        {at("fehlt\\*"), false},
        {"Q:\\Brief.txt", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PathExists(c.in), c.exists) << c.in.toStdString();
}

TEST_F(PathFiles, ListEntriesGivesMatchesInNameOrder)
{
    makeFile(at("b.txt"));
    makeFile(at("A.TXT"));
    makeFile(at(".c.txt"));
    makeFile(at("d.doc"));
    QStringList names;
    // The backslash form checks that ListEntries maps the pattern the same way NativePath does
    // before matching.
    for (const QFileInfo &info : ListEntries(scriptForm(at("*.txt"))))
        names << info.fileName();
    // Hidden names are included and "d.doc" is filtered out by the pattern; the order expected is
    // exactly as listed.
    EXPECT_EQ(names, QStringList({".c.txt", "A.TXT", "b.txt"}));
    // A name without wildcards returns the entry as the file system spells it, here "b.txt" for
    // "B.TXT".
    EXPECT_EQ(ListEntries(at("B.TXT")).value(0).filePath(), at("b.txt"));
    // A trailing separator lists the folder's whole contents: the four files made above.
    EXPECT_EQ(ListEntries(m_root + "/").size(), 4);
}

TEST_F(PathFiles, CreateFolderPath)
{
    ASSERT_TRUE(QDir().mkpath(at("Eins")));
    makeFile(at("Datei"));

    // The existing first level is reused case-blind, not created again as "eins".
    EXPECT_TRUE(CreateFolderPath(scriptForm(at("eins\\Zwei\\Drei"))));
    EXPECT_TRUE(QFileInfo(at("Eins/Zwei/Drei")).isDir());
    EXPECT_EQ(QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList({"Eins"}));

    // A snapshot of "Eins/Zwei", to show that a second call with a trailing backslash succeeds
    // without adding anything.
    const QStringList before = QDir(at("Eins/Zwei")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_TRUE(CreateFolderPath(scriptForm(at("Eins\\Zwei\\Drei\\"))));
    EXPECT_EQ(QDir(at("Eins/Zwei")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

    // Each case must fail: a file in the path, an unmapped drive, and an empty name.
    EXPECT_FALSE(CreateFolderPath(at("Datei/Unter")));  // a file stands in the way
    EXPECT_FALSE(CreateFolderPath("Q:\\Neu"));
    EXPECT_FALSE(CreateFolderPath(""));

    CurrentDirGuard cwd(m_root);
    // A relative path is created below the current folder, which the guard sets for this scope.
    EXPECT_TRUE(CreateFolderPath("a\\b\\"));
    EXPECT_TRUE(QFileInfo(at("a/b")).isDir());
}

TEST_F(PathFiles, ListSubfolders)
{
    ASSERT_TRUE(QDir().mkpath(at("Ordner/b")));
    ASSERT_TRUE(QDir().mkpath(at("Ordner/A")));
    ASSERT_TRUE(QDir().mkpath(at("Ordner/.git")));
    makeFile(at("Ordner/datei"));
    // A link back to the parent folder, which must not appear in the listing.
    ASSERT_TRUE(QFile::link(at("Ordner"), at("Ordner/zurueck")));  // would loop a recursive walk

    // Expected: only real folders, no hidden ".git", no link, no file, sorted as given; the folder
    // name is found case-blind.
    EXPECT_EQ(ListSubfolders(scriptForm(at("ORDNER"))), QStringList({"A", "b"}));
    EXPECT_EQ(ListSubfolders(at("Ordner/")), QStringList({"A", "b"}));
    // A missing folder and a file both give an empty list rather than an error.
    EXPECT_TRUE(ListSubfolders(at("fehlt")).isEmpty());
    EXPECT_TRUE(ListSubfolders(at("Ordner/datei")).isEmpty());
}

// Sets up the full search environment: config home, PATH, current folder, script file and program
// folder, all inside the temporary tree.
class PathResolve : public PathFiles {
protected:
    void SetUp() override
    {
        // The base SetUp must run first, because at() depends on m_root.
        PathFiles::SetUp();
        m_config.emplace("XDG_CONFIG_HOME", at("config"));
        // PATH holds a missing folder, then an empty entry from "::", then the real "bin"; the
        // search has to get past the first two.
        m_path.emplace("PATH", at("fehlt") + "::" + at("bin"));
        ASSERT_TRUE(QDir().mkpath(at("arbeit")));
        // The guards are optional so they can be built here, after m_root is known. They are
        // destroyed in reverse declaration order, before the base's temporary folder, so the
        // current folder and environment are restored before the tree is removed.
        m_cwd.emplace(at("arbeit"));
        // The script path is given in backslash form with an upper-case extension, as a script
        // would store it.
        m_context.scriptFile = scriptForm(at("skript/Test.VLM"));
        m_context.programDir = at("programm");
    }

    std::optional<EnvGuard> m_config, m_path;
    std::optional<CurrentDirGuard> m_cwd;
    SearchContext m_context;
};

TEST_F(PathResolve, SearchesTheFoldersInOrder)
{
    // "Beide.txt" also exists in the program folder under another spelling; the script folder must
    // win.
    makeFile(at("skript/Daten.INI"));
    makeFile(at("skript/Beide.txt"));
    makeFile(at("programm/beide.txt"));
    makeFile(at("programm/Werkzeug.bin"));
    makeFile(at("programm/Unter/Bild.bmp"));
    makeFile(at("config/velmo/Velmo.INI"));
    makeFile(at("bin/helfer"));
    makeFile(at("arbeit/hier.txt"));
    // The config folder is taken from XDG_CONFIG_HOME plus "velmo/", with a trailing slash.
    ASSERT_EQ(WindowsFolder(), at("config/velmo/"));

    const struct {
        QString in, out;
    } cases[] = {
        {"daten.ini", at("skript/Daten.INI")},  // as the file system spells it
        {"beide.TXT", at("skript/Beide.txt")},
        {"werkzeug.BIN", at("programm/Werkzeug.bin")},
        {"unter\\bild.bmp", at("programm/Unter/Bild.bmp")},
        {"velmo.ini", at("config/velmo/Velmo.INI")},
        {"helfer", at("bin/helfer")},
        {"*.ini", at("skript/Daten.INI")},
        {"hier.txt", "hier.txt"},  // found in the current folder: unchanged
        {"nirgends.txt", "nirgends.txt"},
        {"C:\\nirgends\\helfer", "C:\\nirgends\\helfer"},
        {"\\helfer", "\\helfer"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ResolveFile(c.in, m_context), c.out) << c.in.toStdString();
}

TEST_F(PathResolve, ScriptWithoutFolderIsNotSearchedAtTheRoot)
{
    makeFile(at("programm/x"));
    // A script name with no folder part must not make the search look in "/", where an entry
    // called "etc" may exist.
    m_context.scriptFile = "NEU.VLM";
    EXPECT_EQ(ResolveFile("etc", m_context), "etc");
    m_context.scriptFile.clear();
    // With no script file at all, the search goes on to the program folder.
    EXPECT_EQ(ResolveFile("x", m_context), at("programm/x"));
}

TEST_F(PathResolve, ProgramExtensionIsDroppedOnlyWhenNotFound)
{
    makeFile(at("programm/VelmoRun"));
    makeFile(at("bin/Tool.com"));
    makeFile(at("bin/Tool"));
    makeFile(at("bin/VelmoStub"));
    // "VelmoRun.EXE" is found only once ".EXE" is dropped, while "tool.COM" matches its file with
    // the extension kept. ".BIN" is not dropped, and a missing ".bat" file comes back unchanged.
    EXPECT_EQ(ResolveFile("VelmoRun.EXE", m_context), at("programm/VelmoRun"));
    EXPECT_EQ(ResolveFile("tool.COM", m_context), at("bin/Tool.com"));
    EXPECT_EQ(ResolveFile("VelmoStub.BIN", m_context), "VelmoStub.BIN");
    EXPECT_EQ(ResolveFile("Fehlt.bat", m_context), "Fehlt.bat");
}

TEST_F(PathResolve, RedirectComesFirst)
{
    makeFile(at("skript/Logo.bmp"));
    makeFile(at("entpackt/vlm1.tmp"));
    // The redirect gets the name as the script wrote it and returns "" when it has no answer,
    // which lets the normal search go on.
    m_context.redirect = [this](const QString &name) {
        return name.compare("LOGO.BMP", Qt::CaseInsensitive) == 0 ? at("entpackt/vlm1.tmp") : QString();
    };
    EXPECT_EQ(ResolveFile("logo.bmp", m_context), at("entpackt/vlm1.tmp"));
    // Names with a drive are not passed to the redirect.
    EXPECT_EQ(ResolveFile("C:\\logo.bmp", m_context), "C:\\logo.bmp");
    EXPECT_EQ(ResolveFile("Anders.bmp", m_context), "Anders.bmp");
}
