// "Datei suchen": first match depth-first, own folder only, folders, a label per match that
// may end the search, and the root of the current drive.
#include "files_test_util.h"

#include <QDir>
#include <QStorageInfo>
#include <QUuid>

using namespace velmo;
using namespace velmo::test;

namespace {

// Builds the tree every search test uses. Mixed-case names, a nested folder, a hidden folder and a
// last folder (zz) with no .txt file give each case its own answer.
struct SearchTree : Tree {
    SearchTree()
    {
        write(QStringLiteral("daten/b.txt"), "b");
        write(QStringLiteral("daten/A.TXT"), "a");
        write(QStringLiteral("daten/c.doc"), "c");
        write(QStringLiteral("daten/unter1/x.txt"), "x");
        write(QStringLiteral("daten/unter1/tief/y.txt"), "y");
        write(QStringLiteral("daten/Unter2/z.txt"), "z");
        write(QStringLiteral("daten/Unter2/nur.log"), "log");
        write(QStringLiteral("daten/.versteckt/v.txt"), "v");
        write(QStringLiteral("daten/zz/leer.doc"), "");
    }
    // With an empty rest this yields the daten folder with a trailing slash, which later tests use
    // as the prefix of every expected match.
    QString daten(const QString &rest) const { return path(QStringLiteral("daten/")) + rest; }
};

} // namespace

TEST(DateiSuchen, FirstMatchDepthFirst)
{
    SearchTree t;
    struct Case {
        const char *pattern;
        const char *options;
        // "A.TXT" as the first "*.txt" match shows that case is ignored and that the folder's own
        // files come before any subfolder. "unter*" finds the folder unter1 only with V, and
        // "*.log" with U finds nothing, since nur.log lies in a subfolder.
        const char *result;  // relative to daten/, "" for none
    } cases[] = {
        {"*.txt", "", "A.TXT"},
        {"*.log", "", "Unter2/nur.log"},
        {"y.txt", "", "unter1/tief/y.txt"},
        {"*.log", "U", ""},
        {"nichts.*", "", ""},
        {"unter*", "", ""},
        {"unter*", "V", "unter1"},
        {"TIEF", "V", "unter1/tief"},
        // Hidden folders are not entered, hidden files are found.
        {"v.txt", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.options);
        FileRun r;
        // The argument is "F=<pattern>|<options>", and the first match, or an empty text, lands in
        // F.
        r.exec(ExecDateiSuchen, QStringLiteral("F=") + t.daten(QString::fromUtf8(c.pattern)) + u'|' + QString::fromUtf8(c.options));
        const QString expected = *c.result ? t.daten(QString::fromUtf8(c.result)) : QString();
        EXPECT_EQ(r.var("F"), expected);
        // Without a label the cancel flag stays "0" for every case.
        EXPECT_EQ(r.var("DATEISUCHEABBRECHEN"), QStringLiteral("0"));
    }
}

// A drive letter and backslashes are kept as typed. Only the found part, here Unter2/nur.log, is
// appended with forward slashes.
TEST(DateiSuchen, WindowsStylePatternKeepsItsFolderText)
{
    SearchTree t;
    QString folder = t.path(QStringLiteral("daten"));
    folder.replace(u'/', u'\\');
    FileRun r;
    r.exec(ExecDateiSuchen, QStringLiteral("F=C:") + folder + QStringLiteral("\\*.log|"));
    EXPECT_EQ(r.var("F"), QStringLiteral("C:") + folder + QStringLiteral("\\Unter2/nur.log"));
}

TEST(DateiSuchen, LabelForEveryMatchAndCancel)
{
    SearchTree t;
    FileRun r;
    // Each match runs the lines after label Treffer, which append F to LISTE, until the bare step
    // line hands control back to the search. NACHHER is set once the search is over.
    ASSERT_TRUE(r.run({QStringLiteral("35\tF=") + t.daten(QStringLiteral("*.txt")) + QStringLiteral("|L'Treffer'"),
                       QStringLiteral("22\tNACHHER=[F]"),
                       QStringLiteral("6\tEnde"),
                       QStringLiteral("19\tTreffer"),
                       QStringLiteral("22\tLISTE=[LISTE];[F]"),
                       QStringLiteral("45\t"),
                       QStringLiteral("19\tEnde")}));
    const QString base = t.daten(QString());
    // LISTE starts empty, so the list begins with ";". The five .txt files appear in search order,
    // and the hidden v.txt is missing.
    EXPECT_EQ(r.var("LISTE"), QStringLiteral(";%1A.TXT;%1b.txt;%1unter1/x.txt;%1unter1/tief/y.txt;%1Unter2/z.txt").arg(base));
    // The folder's own matches come before its subfolders'. Every folder entered empties the
    // variable, and the last folder searched (zz) had no match.
    EXPECT_EQ(r.var("NACHHER"), QString());

    FileRun cancel;
    ASSERT_TRUE(cancel.run({QStringLiteral("35\tF=") + t.daten(QStringLiteral("*.txt")) + QStringLiteral("|L'Treffer'"),
                            QStringLiteral("22\tNACHHER=[F]"),
                            QStringLiteral("6\tEnde"),
                            QStringLiteral("19\tTreffer"),
                            QStringLiteral("22\tLISTE=[LISTE];[F]"),
                            QStringLiteral("22\tDateiSucheAbbrechen=1"),
                            QStringLiteral("45\t"),
                            QStringLiteral("19\tEnde")}));
    // Setting DateiSucheAbbrechen in the label ends the search after the first match, and F keeps
    // that match instead of being emptied.
    EXPECT_EQ(cancel.var("LISTE"), QStringLiteral(";%1A.TXT").arg(base));
    EXPECT_EQ(cancel.var("NACHHER"), base + QStringLiteral("A.TXT"));
}

TEST(DateiSuchen, StatusShowsEachFolder)
{
    SearchTree t;
    FileRun r;
    // A status is opened first so the S option has one to update. The last folder shown is the one
    // holding nur.log, with its trailing slash.
    StatusUpdate open;
    open.text = QStringLiteral("Suche");
    r.host.updateStatus(open);
    r.exec(ExecDateiSuchen, QStringLiteral("F=") + t.daten(QStringLiteral("*.log")) + QStringLiteral("|S"));
    EXPECT_EQ(r.host.status.progressText, t.daten(QStringLiteral("Unter2/")));
}

TEST(DateiSuchen, NameOnlySearchesFromTheRootOfTheCurrentDrive)
{
    // /dev/shm is a mount point of its own on Linux: a search there stays small.
    if (QStorageInfo(QStringLiteral("/dev/shm")).rootPath() != QLatin1String("/dev/shm"))
        GTEST_SKIP() << "/dev/shm is not a mount point here";
    // The file sits in a/b while the current folder is a, so it is found only if the search starts
    // above the current folder. The random name keeps other files on the mount from matching.
    QTemporaryDir dir(QStringLiteral("/dev/shm/velmo-suche-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString unique = QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".txt");
    QDir().mkpath(dir.path() + QStringLiteral("/a/b"));
    writeFile(dir.path() + QStringLiteral("/a/b/") + unique, "x");
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path() + QStringLiteral("/a"));
    FileRun r;
    r.exec(ExecDateiSuchen, QStringLiteral("F=") + unique + u'|');
    // The old folder is restored right after the run, before any check, so later tests do not run
    // in the temporary folder.
    QDir::setCurrent(old);
    EXPECT_EQ(r.var("F"), dir.path() + QStringLiteral("/a/b/") + unique);
}
