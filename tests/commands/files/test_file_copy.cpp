// "Datei kopieren": sources, targets, filters, moving, the status window, failures that leave
// nothing half-written, and compressed installer files.
#include "files_test_util.h"

#include "platform/file_attributes.h"

#include <QDateTime>
#include <QProcess>
#include <QStandardPaths>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// Hands the parameter string straight to CopyFiles on the run's interpreter. As the tests build
// it, the string is sources, then '|', the target, then '|' and any options; several sources are
// separated by ';'.
void copy(FileRun &r, const QString &params)
{
    CopyFiles(r.ip, params);
}

// Sets both the access and the modification time of a file to the given moment. ASSERT_EQ inside a
// void helper only returns from this helper on failure; the calling test keeps running.
void setMtime(const QString &path, const QDateTime &when)
{
    // utimbuf takes the access time first and the modification time second. Both get whole seconds
    // here, so any sub-second part of `when` is dropped.
    utimbuf times{when.toSecsSinceEpoch(), when.toSecsSinceEpoch()};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

// A scripted host that looks at the files whenever a box is shown.
struct PeekingHost : ScriptedHost {
    // When left empty, boxes behave exactly like the ScriptedHost ones.
    std::function<void()> onBox;
    int messageBox(const QString &text, const QString &title, Buttons buttons, Icon icon, int defaultButton) override
    {
        // The callback runs before the scripted answer is taken. It therefore sees the file tree
        // while the copy is paused at the box.
        if (onBox)
            onBox();
        return ScriptedHost::messageBox(text, title, buttons, icon, defaultButton);
    }
};

} // namespace

TEST(DateiKopieren, SourceListWithPatternsAndFolders)
{
    Tree t;
    t.write(QStringLiteral("a/x.txt"), "x");
    t.write(QStringLiteral("a/y.TXT"), "y");
    t.write(QStringLiteral("a/b.doc"), "b");
    t.write(QStringLiteral("a/c.doc"), "c");
    FileRun r;
    // The second entry has no folder: it takes the folder of the first.
    copy(r, t.path(QStringLiteral("a/*.txt")) + QStringLiteral(";b.doc|") + t.path(QStringLiteral("z")) + u'|');
    // y.TXT is matched by *.txt, so pattern matching ignores case. c.doc stays behind because only
    // b.doc was named.
    EXPECT_EQ(t.names(QStringLiteral("z")), (QStringList{"b.doc", "x.txt", "y.TXT"}));
    // `shown` collects every box the host displayed; empty means no error or question came up.
    EXPECT_TRUE(r.host.shown.isEmpty());

    // An entry naming a folder copies its files, not the folder; Windows separators work too.
    QString source = t.path(QStringLiteral("a"));
    // Only the separators change; the same folder must still be found.
    source.replace(u'/', u'\\');
    copy(r, source + u'|' + t.path(QStringLiteral("w")) + QStringLiteral("|"));
    EXPECT_EQ(t.names(QStringLiteral("w")), (QStringList{"b.doc", "c.doc", "x.txt", "y.TXT"}));
}

TEST(DateiKopieren, TargetNames)
{
    Tree t;
    t.write(QStringLiteral("a/old.txt"), "alt");
    t.write(QStringLiteral("a/a.b.txt"), "ab");
    t.write(QStringLiteral("a/README"), "liesmich");
    FileRun r;
    // A target ending in a file name renames the single copy, and the missing folder x is made for
    // it.
    copy(r, t.path(QStringLiteral("a/old.txt")) + u'|' + t.path(QStringLiteral("x/new.txt")) + u'|');
    EXPECT_EQ(t.read(QStringLiteral("x/new.txt")), QByteArray("alt"));
    // "*.bak" replaces everything from the first dot with ".bak": a.b.txt becomes a.bak, old.txt
    // becomes old.bak, and README, which has no dot, simply gains .bak.
    copy(r, t.path(QStringLiteral("a/*")) + u'|' + t.path(QStringLiteral("bak/*.bak")) + u'|');
    EXPECT_EQ(t.names(QStringLiteral("bak")), (QStringList{"README.bak", "a.bak", "old.bak"}));
    // A target whose last name holds a dot names a file.
    copy(r, t.path(QStringLiteral("a/README")) + u'|' + t.path(QStringLiteral("old.dir")) + u'|');
    // old.dir did not exist before, and it is now a plain file holding README's bytes.
    EXPECT_EQ(t.read(QStringLiteral("old.dir")), QByteArray("liesmich"));
    // Dots in the folders above do not count (~/.config is a folder).
    copy(r, t.path(QStringLiteral("a/README")) + u'|' + t.path(QStringLiteral(".config/app")) + u'|');
    EXPECT_EQ(t.read(QStringLiteral(".config/app/README")), QByteArray("liesmich"));
}

TEST(DateiKopieren, WildcardsOntoOneNameStopTheRun)
{
    Tree t;
    t.write(QStringLiteral("a/1.txt"), "1");
    FileRun r;
    // The single queued Ok answers the one error box the mismatch raises.
    r.host.queueAnswer(Answer::Ok);
    // r.run executes script lines through the interpreter. It returns false here because the error
    // stops the run.
    EXPECT_FALSE(r.run({QStringLiteral("12\t") + t.path(QStringLiteral("a/*.txt")) + u'|'
                        + t.path(QStringLiteral("x/new.txt")) + u'|'}));
    // One file name cannot receive several wildcard matches, and the box says so.
    EXPECT_EQ(r.boxes(), QStringList{QStringLiteral("Fehler beim Kopierbefehl!: Quell- und Zielname passen nicht zusammen!")});
    // The check happens before anything is written, so not even the folder x receives the file.
    EXPECT_FALSE(t.exists(QStringLiteral("x/new.txt")));
}

TEST(DateiKopieren, SubfoldersDateFilterAndSkipExisting)
{
    Tree t;
    t.write(QStringLiteral("q/neu.txt"), "neu");
    t.write(QStringLiteral("q/alt.txt"), "alt");
    t.write(QStringLiteral("q/u1/alt2.txt"), "alt");
    t.write(QStringLiteral("q/u1/u2/neu2.txt"), "neu");
    QDir().mkpath(t.path(QStringLiteral("q/leer")));
    // This date lies before the D'1.1.2010' limit, so both files given it are left out; the other
    // files carry the current time.
    const QDateTime old(QDate(2001, 5, 1), QTime(12, 0));
    setMtime(t.path(QStringLiteral("q/alt.txt")), old);
    setMtime(t.path(QStringLiteral("q/u1/alt2.txt")), old);
    // The date in the option is written day.month.year, so the German locale is set for the length
    // of the test.
    LocaleGuard german(QLocale::German);
    FileRun r;
    // R walks subfolders and D drops files older than the date. The empty folder leer is still
    // made, and u1 appears holding only u2, because its own file was filtered out.
    copy(r, t.path(QStringLiteral("q/*.*")) + u'|' + t.path(QStringLiteral("z")) + QStringLiteral("|R D'1.1.2010'"));
    EXPECT_EQ(t.names(QStringLiteral("z")), (QStringList{"leer", "neu.txt", "u1"}));
    EXPECT_EQ(t.names(QStringLiteral("z/u1")), QStringList{"u2"});
    EXPECT_EQ(t.names(QStringLiteral("z/u1/u2")), QStringList{"neu2.txt"});
    // The modification time travels with the copy.
    EXPECT_EQ(QFileInfo(t.path(QStringLiteral("z/neu.txt"))).lastModified(),
              QFileInfo(t.path(QStringLiteral("q/neu.txt"))).lastModified());

    // Changing the target copy shows whether the next run overwrites it.
    t.write(QStringLiteral("z/neu.txt"), "geändert");
    // S skips targets that already exist. neu.txt keeps the changed text, while alt.txt, with no
    // date filter this time, is new and gets copied.
    copy(r, t.path(QStringLiteral("q/*.txt")) + u'|' + t.path(QStringLiteral("z")) + QStringLiteral("|S"));
    EXPECT_EQ(t.read(QStringLiteral("z/neu.txt")), QByteArray("geändert"));
    EXPECT_EQ(t.read(QStringLiteral("z/alt.txt")), QByteArray("alt"));
    EXPECT_TRUE(r.host.shown.isEmpty());
}

TEST(DateiKopieren, ReplacesAnExistingTargetWhateverItsCase)
{
    Tree t;
    t.write(QStringLiteral("a/daten.txt"), "neu");
    t.write(QStringLiteral("z/DATEN.TXT"), "alt");
    FileRun r;
    // The target already holds DATEN.TXT. The copy overwrites it in place under its existing
    // spelling instead of adding a second file daten.txt.
    copy(r, t.path(QStringLiteral("a/daten.txt")) + u'|' + t.path(QStringLiteral("z")) + u'|');
    EXPECT_EQ(t.names(QStringLiteral("z")), QStringList{"DATEN.TXT"});
    EXPECT_EQ(t.read(QStringLiteral("z/DATEN.TXT")), QByteArray("neu"));
}

TEST(DateiKopieren, HiddenArchiveAndSystemFiles)
{
    Tree t;
    t.write(QStringLiteral("a/sichtbar.txt"), "1");
    t.write(QStringLiteral("a/.versteckt.txt"), "2");
    t.write(QStringLiteral("a/markiert.txt"), "3");
    t.write(QStringLiteral("a/system.txt"), "4");
    t.write(QStringLiteral("a/gesichert.txt"), "5");
    // WriteAttributes returns 0 on success, which these asserts require before the test goes on.
    ASSERT_EQ(WriteAttributes(t.path(QStringLiteral("a/markiert.txt")), Attr::Hidden | Attr::Archive), 0);
    ASSERT_EQ(WriteAttributes(t.path(QStringLiteral("a/system.txt")), Attr::System | Attr::Archive), 0);
    // Normal carries no archive bit, which matters for the A runs below.
    ASSERT_EQ(WriteAttributes(t.path(QStringLiteral("a/gesichert.txt")), Attr::Normal), 0);
    FileRun r;
    // Without H, the dot file and the files marked Hidden or System are skipped. gesichert.txt is
    // copied even though it has no archive bit.
    copy(r, t.path(QStringLiteral("a/*.txt")) + u'|' + t.path(QStringLiteral("z1")) + u'|');
    EXPECT_EQ(t.names(QStringLiteral("z1")), (QStringList{"gesichert.txt", "sichtbar.txt"}));
    // H adds the dot file and the Hidden file, but system.txt still stays out.
    copy(r, t.path(QStringLiteral("a/*.txt")) + u'|' + t.path(QStringLiteral("z2")) + QStringLiteral("|H"));
    EXPECT_EQ(t.names(QStringLiteral("z2")), (QStringList{".versteckt.txt", "gesichert.txt", "markiert.txt", "sichtbar.txt"}));
    // The copy has the source's attributes.
    EXPECT_EQ(ReadAttributes(t.path(QStringLiteral("z2/markiert.txt"))), Attr::Hidden | Attr::Archive);
    EXPECT_EQ(ReadAttributes(t.path(QStringLiteral("z2/gesichert.txt"))), Attr::Normal);

    // A: only files with the archive bit, which the copy then clears.
    copy(r, t.path(QStringLiteral("a/*.txt")) + u'|' + t.path(QStringLiteral("z3")) + QStringLiteral("|A"));
    EXPECT_EQ(t.names(QStringLiteral("z3")), QStringList{"sichtbar.txt"});
    // The bit is cleared on the source, not only on the copy. That is why the second A run into z4
    // finds nothing.
    EXPECT_EQ(ReadAttributes(t.path(QStringLiteral("a/sichtbar.txt"))) & Attr::Archive, 0);
    copy(r, t.path(QStringLiteral("a/*.txt")) + u'|' + t.path(QStringLiteral("z4")) + QStringLiteral("|A"));
    EXPECT_TRUE(t.names(QStringLiteral("z4")).isEmpty());
    // A change sets the archive bit again.
    t.write(QStringLiteral("a/sichtbar.txt"), "geändert");
    // New content plus a later modification time makes the file count as changed, so A picks it up
    // again.
    setMtime(t.path(QStringLiteral("a/sichtbar.txt")), QDateTime::currentDateTime().addSecs(5));
    copy(r, t.path(QStringLiteral("a/*.txt")) + u'|' + t.path(QStringLiteral("z4")) + QStringLiteral("|A"));
    EXPECT_EQ(t.names(QStringLiteral("z4")), QStringList{"sichtbar.txt"});
}

TEST(DateiKopieren, MoveDeletesSourcesOnlyAfterACompleteCopy)
{
    Tree t;
    t.write(QStringLiteral("a/1.txt"), "eins");
    t.write(QStringLiteral("a/2.txt"), QByteArray(300000, 'x'));
    t.write(QStringLiteral("a/3.txt"), "drei");
    FileRun r;
    // With error display off, the failure raises no box and the command goes on to the next file.
    r.ip.state.ErrorDisplay = false;
    {
        // 2.txt cannot be written completely: it stays where it is, no part of it arrives.
        FileSizeLimit limit(100000);
        copy(r, t.path(QStringLiteral("a/*.txt")) + u'|' + t.path(QStringLiteral("z")) + QStringLiteral("|M"));
    }
    // M removed 1.txt and 3.txt, whose copies completed, and left 2.txt with all 300000 bytes.
    EXPECT_EQ(t.names(QStringLiteral("a")), QStringList{"2.txt"});
    EXPECT_EQ(t.read(QStringLiteral("a/2.txt")).size(), 300000);
    // The failed 2.txt leaves no partial file in z.
    EXPECT_EQ(t.names(QStringLiteral("z")), (QStringList{"1.txt", "3.txt"}));
    EXPECT_EQ(t.read(QStringLiteral("z/3.txt")), QByteArray("drei"));
}

TEST(DateiKopieren, FailedCopyLeavesTheOldTargetAndAsks)
{
    Tree t;
    t.write(QStringLiteral("a/gross.bin"), QByteArray(500000, 'n'));
    t.write(QStringLiteral("z/gross.bin"), "alter Inhalt");
    FileRun r;
    // Answers are used in order: Retry for the first box, Ignore for the second.
    r.host.queueAnswer(Answer::Retry);
    r.host.queueAnswer(Answer::Ignore);
    {
        FileSizeLimit limit(200000);
        copy(r, t.path(QStringLiteral("a/gross.bin")) + u'|' + t.path(QStringLiteral("z")) + u'|');
    }
    // Retry runs the copy again, which fails again under the same limit and raises a second box;
    // Ignore then gives up on the file.
    ASSERT_EQ(r.host.shown.size(), 2); // the first try, then the retry
    EXPECT_EQ(r.host.shown[0].title, QStringLiteral("Fehler beim Kopieren!"));
    EXPECT_EQ(r.host.shown[0].buttons, Buttons::AbortRetryIgnore);
    // The box text is the source path, " => ", the target path, a newline and the reason.
    EXPECT_EQ(r.host.shown[0].text, t.path(QStringLiteral("a/")) + QStringLiteral("gross.bin => ")
                                        + t.path(QStringLiteral("z/")) + QStringLiteral("gross.bin\nDatenträger voll"));
    EXPECT_EQ(t.read(QStringLiteral("z/gross.bin")), QByteArray("alter Inhalt"));
    // After the failed write, z holds only the old file, still with its old content.
    EXPECT_EQ(t.names(QStringLiteral("z")), QStringList{"gross.bin"}) << "no temporary file stays behind";
    // Ignore does not set StopRequested, so the run would go on.
    EXPECT_FALSE(r.ip.state.StopRequested);
}

TEST(DateiKopieren, AbortStopsTheRunAndReadOnlyTargetsAreRefused)
{
    Tree t;
    t.write(QStringLiteral("a/1.txt"), "neu");
    t.write(QStringLiteral("a/2.txt"), "zwei");
    t.write(QStringLiteral("z/1.txt"), "schreibgeschützt");
    // ReadOnly on the existing target makes the overwrite fail with access denied.
    ASSERT_EQ(WriteAttributes(t.path(QStringLiteral("z/1.txt")), Attr::ReadOnly), 0);
    FileRun r;
    r.host.queueAnswer(Answer::Abort);
    // 1.txt is handled before 2.txt, so its failure gives the only box. Abort then makes run
    // return false before 2.txt is touched.
    EXPECT_FALSE(r.run({QStringLiteral("12\t") + t.path(QStringLiteral("a/*.txt")) + u'|' + t.path(QStringLiteral("z")) + u'|'}));
    ASSERT_EQ(r.host.shown.size(), 1);
    EXPECT_TRUE(r.host.shown[0].text.endsWith(QStringLiteral("\nZugriff verweigert")));
    EXPECT_EQ(t.read(QStringLiteral("z/1.txt")), QByteArray("schreibgeschützt"));
    EXPECT_FALSE(t.exists(QStringLiteral("z/2.txt"))) << "Abort ends the command";
}

TEST(DateiKopieren, TargetFolderThatCannotBeMade)
{
    Tree t;
    t.write(QStringLiteral("a/1.txt"), "1");
    // A plain file named datei sits where the target folder datei/unter would have to be made.
    t.write(QStringLiteral("datei"), "im Weg");
    FileRun r;
    r.host.queueAnswer(Answer::Ignore);
    copy(r, t.path(QStringLiteral("a/1.txt")) + u'|' + t.path(QStringLiteral("datei/unter")) + u'|');
    ASSERT_GE(r.host.shown.size(), 1);
    EXPECT_EQ(r.host.shown[0].title, QStringLiteral("Fehler beim Anlegen des Verzeichnisses!"));
    // For folders the box text is the folder path with a trailing slash, a newline and the reason.
    EXPECT_EQ(r.host.shown[0].text, t.path(QStringLiteral("datei/unter/")) + QStringLiteral("\nPfad nicht gefunden"));
    // Error display off: passed over silently.
    FileRun quiet;
    // A fresh FileRun keeps the first run's boxes out of this check.
    quiet.ip.state.ErrorDisplay = false;
    copy(quiet, t.path(QStringLiteral("a/1.txt")) + u'|' + t.path(QStringLiteral("datei/unter")) + u'|');
    EXPECT_TRUE(quiet.host.shown.isEmpty());
    // The file in the way is left unchanged by both attempts.
    EXPECT_EQ(t.read(QStringLiteral("datei")), QByteArray("im Weg"));
}

TEST(DateiKopieren, StatusWindow)
{
    Tree t;
    t.write(QStringLiteral("a/1.txt"), "1");
    t.write(QStringLiteral("a/2.txt"), "2");
    FileRun r;
    // U opens the status window, T'…' sets its text and P'…' its percent. The window is still open
    // after the command, and its progress text shows the last target written, z/2.txt.
    copy(r, t.path(QStringLiteral("a/*.txt")) + u'|' + t.path(QStringLiteral("z")) + QStringLiteral("|U T'Kopiere'P'40'"));
    EXPECT_TRUE(r.host.status.open);
    EXPECT_EQ(r.host.status.text, QStringLiteral("Kopiere"));
    EXPECT_EQ(r.host.status.percent, 40);
    EXPECT_EQ(r.host.status.progressText, t.path(QStringLiteral("z/")) + QStringLiteral("2.txt"));
}

TEST(DateiKopieren, CompressedInstallerFiles)
{
    // Without the compressor the test cannot build its input, so it is skipped instead of failing.
    if (QStandardPaths::findExecutable(QStringLiteral("mscompress")).isEmpty())
        GTEST_SKIP() << "mscompress is not installed";
    Tree t;
    QByteArray text;
    // 200 copies of one phrase give a repetitive text of 5400 bytes that compresses well.
    for (int i = 0; i < 200; ++i)
        text += "Velmo installiert Dateien. ";
    t.write(QStringLiteral("a/LIESMICH.TXT"), text);
    QProcess p;
    p.setWorkingDirectory(t.path(QStringLiteral("a")));
    // The tool writes LIESMICH.TXT_, which is renamed to the .TX_ form the copy is given.
    p.start(QStringLiteral("mscompress"), {QStringLiteral("LIESMICH.TXT")});
    ASSERT_TRUE(p.waitForFinished());
    ASSERT_TRUE(QFile::rename(t.path(QStringLiteral("a/LIESMICH.TXT_")), t.path(QStringLiteral("a/LIESMICH.TX_"))));
    // The leading "SZDD" shows the file really was compressed before it is copied.
    ASSERT_TRUE(t.read(QStringLiteral("a/LIESMICH.TX_")).startsWith("SZDD"));
    // A .TX_ file without that header, to check the failure path.
    t.write(QStringLiteral("a/KAPUTT.TX_"), "kein SZDD");

    FileRun r;
    // The copy expands the compressed file: the target holds the original text.
    copy(r, t.path(QStringLiteral("a/LIESMICH.TX_")) + u'|' + t.path(QStringLiteral("z/LIESMICH.TXT")) + u'|');
    EXPECT_EQ(t.read(QStringLiteral("z/LIESMICH.TXT")), text);
    EXPECT_TRUE(r.host.shown.isEmpty());

    r.ip.state.ErrorDisplay = false;
    // Even with error display off, the broken file yields one message, read back through boxes(),
    // and no target file is left.
    copy(r, t.path(QStringLiteral("a/KAPUTT.TX_")) + u'|' + t.path(QStringLiteral("z/KAPUTT.TXT")) + u'|');
    EXPECT_EQ(r.boxes(), QStringList{QStringLiteral(": KAPUTT.TXT konnte nicht installiert werden.")});
    EXPECT_EQ(t.names(QStringLiteral("z")), QStringList{"LIESMICH.TXT"});
}

TEST(DateiKopieren, IntoItsOwnSubfolderCopiesOnce)
{
    Tree t;
    t.write(QStringLiteral("a/1.txt"), "1");
    t.write(QStringLiteral("a/u/2.txt"), "2");
    FileRun r;
    // The target lies inside the source and R walks subfolders. Still, kopie is not copied into
    // itself: a/kopie/kopie must not appear.
    copy(r, t.path(QStringLiteral("a/")) + u'|' + t.path(QStringLiteral("a/kopie")) + QStringLiteral("|R"));
    EXPECT_EQ(t.names(QStringLiteral("a/kopie")), (QStringList{"1.txt", "u"}));
    EXPECT_EQ(t.names(QStringLiteral("a/kopie/u")), QStringList{"2.txt"});
    EXPECT_FALSE(t.exists(QStringLiteral("a/kopie/kopie")));
}

TEST(DateiKopieren, OntoItselfNothingIsLost)
{
    Tree t;
    t.write(QStringLiteral("a/1.txt"), "eins");
    FileRun r;
    r.ip.state.ErrorDisplay = false;
    // Moving a file into its own folder, then into the same folder named in a different case, must
    // neither delete nor duplicate it.
    copy(r, t.path(QStringLiteral("a/1.txt")) + u'|' + t.path(QStringLiteral("a/")) + QStringLiteral("|M"));
    copy(r, t.path(QStringLiteral("a/1.txt")) + u'|' + t.path(QStringLiteral("A")) + QStringLiteral("|M"));
    EXPECT_EQ(t.names(QStringLiteral("a")), QStringList{"1.txt"});
    EXPECT_EQ(t.read(QStringLiteral("a/1.txt")), QByteArray("eins"));
}

TEST(DateiKopieren, ReadOnlyTargetFolderKeepsItsFiles)
{
    Tree t;
    t.write(QStringLiteral("a/1.txt"), "neu");
    t.write(QStringLiteral("z/1.txt"), "alt");
    const QByteArray folder = QFile::encodeName(t.path(QStringLiteral("z")));
    // 0555 stops files being created or removed in z.
    ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
    FileRun r;
    r.ip.state.ErrorDisplay = false;
    // Root ignores folder permissions, so that branch uses a one-byte size limit to make the write
    // itself fail.
    if (::geteuid() != 0) {
        copy(r, t.path(QStringLiteral("a/1.txt")) + u'|' + t.path(QStringLiteral("z")) + QStringLiteral("|M"));
    } else {
        // Root writes into any folder: the write itself fails instead, for real.
        FileSizeLimit limit(1);
        copy(r, t.path(QStringLiteral("a/1.txt")) + u'|' + t.path(QStringLiteral("z")) + QStringLiteral("|M"));
    }
    ::chmod(folder.constData(), 0755);
    EXPECT_EQ(t.read(QStringLiteral("z/1.txt")), QByteArray("alt"));
    EXPECT_EQ(t.names(QStringLiteral("z")), QStringList{"1.txt"});
    EXPECT_EQ(t.read(QStringLiteral("a/1.txt")), QByteArray("neu")) << "the source of a failed move stays";
}

TEST(DateiKopieren, NewFolderCarriesItsNameBeforeAnyBox)
{
    // A new target folder is filled out of sight; before a box (or anything else) can look, it
    // has its name and holds every file copied so far; nothing hidden stays behind.
    Tree t;
    t.write(QStringLiteral("a/1.txt"), "eins");
    t.write(QStringLiteral("a/2.txt"), QByteArray(300000, 'x'));
    t.write(QStringLiteral("a/3.txt"), "drei");
    // A PeekingHost with its own interpreter is used so the box callback can be set.
    PeekingHost host;
    Interpreter ip(&host);
    ComposeInterpreter(ip, {});
    QStringList top, inside;
    // The snapshot is taken at the moment the error box appears, while the copy is paused.
    host.onBox = [&] {
        top = t.names();
        inside = t.names(QStringLiteral("z/neu"));
    };
    host.queueAnswer(Answer::Ignore);
    {
        FileSizeLimit limit(100000);
        CopyFiles(ip, t.path(QStringLiteral("a/*.txt")) + u'|' + t.path(QStringLiteral("z/neu")) + u'|');
    }
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].title, QStringLiteral("Fehler beim Kopieren!"));
    EXPECT_EQ(host.shown[0].text, t.path(QStringLiteral("a/")) + QStringLiteral("2.txt => ")
                                      + t.path(QStringLiteral("z/neu/")) + QStringLiteral("2.txt\nDatenträger voll"));
    // At box time there is nothing but a and z at the top, and z/neu already holds 1.txt under its
    // final name.
    EXPECT_EQ(top, (QStringList{"a", "z"}));
    EXPECT_EQ(inside, QStringList{"1.txt"});
    EXPECT_EQ(t.names(QStringLiteral("z")), QStringList{"neu"});
    // Ignore lets 3.txt follow. 2.txt does not arrive.
    EXPECT_EQ(t.names(QStringLiteral("z/neu")), (QStringList{"1.txt", "3.txt"}));
    EXPECT_EQ(t.read(QStringLiteral("z/neu/3.txt")), QByteArray("drei"));
}

TEST(DateiKopieren, TreeIntoNewFolders)
{
    Tree t;
    // Each file's content is its own relative path, so every copy shows which source it came from.
    for (const char *name : {"q/b.txt", "q/A.txt", "q/u/1.txt", "q/u/2.TXT", "q/u/v/tief.txt", "q/w/x.bin"})
        t.write(QString::fromUtf8(name), QByteArray(name));
    const QDateTime old(QDate(2003, 3, 3), QTime(3, 3));
    setMtime(t.path(QStringLiteral("q/u/1.txt")), old);
    ASSERT_EQ(WriteAttributes(t.path(QStringLiteral("q/u/2.TXT")), Attr::Hidden | Attr::Archive), 0);
    // 0444 makes x.bin read-only, which must come through as the ReadOnly attribute.
    ASSERT_EQ(::chmod(QFile::encodeName(t.path(QStringLiteral("q/w/x.bin"))).constData(), 0444), 0);
    FileRun r;
    // Neither z nor z/kopie exists, so both are made. R copies the subfolders and H includes the
    // hidden 2.TXT.
    copy(r, t.path(QStringLiteral("q/")) + u'|' + t.path(QStringLiteral("z/kopie")) + QStringLiteral("|R H"));
    EXPECT_EQ(t.names(QStringLiteral("z")), QStringList{"kopie"});
    EXPECT_EQ(t.names(QStringLiteral("z/kopie")), (QStringList{"A.txt", "b.txt", "u", "w"}));
    EXPECT_EQ(t.names(QStringLiteral("z/kopie/u")), (QStringList{"1.txt", "2.TXT", "v"}));
    EXPECT_EQ(t.names(QStringLiteral("z/kopie/u/v")), QStringList{"tief.txt"});
    EXPECT_EQ(t.read(QStringLiteral("z/kopie/u/v/tief.txt")), QByteArray("q/u/v/tief.txt"));
    EXPECT_EQ(QFileInfo(t.path(QStringLiteral("z/kopie/u/1.txt"))).lastModified(), old);
    EXPECT_EQ(ReadAttributes(t.path(QStringLiteral("z/kopie/u/2.TXT"))), Attr::Hidden | Attr::Archive);
    // The read-only permission reads back as ReadOnly together with Archive.
    EXPECT_EQ(ReadAttributes(t.path(QStringLiteral("z/kopie/w/x.bin"))), Attr::ReadOnly | Attr::Archive);
    EXPECT_TRUE(r.host.shown.isEmpty());
}

TEST(DateiKopieren, NamesEqualCaseBlindMeetInANewFolder)
{
    // Two sources whose names differ only in case: the second replaces the first, as on the
    // original system, also in a folder the command makes.
    Tree t;
    t.write(QStringLiteral("a/daten.txt"), "klein");
    t.write(QStringLiteral("a/DATEN.TXT"), "GROSS");
    // A name starting with a non-ASCII letter must stay a file of its own next to the case-blind
    // pair.
    t.write(QStringLiteral("a/\u00c4rger.txt"), "\xc3\xa4");
    FileRun r;
    copy(r, t.path(QStringLiteral("a/*.txt")) + u'|' + t.path(QStringLiteral("z")) + u'|');
    EXPECT_EQ(t.names(QStringLiteral("z")), (QStringList{QStringLiteral("DATEN.TXT"), QStringLiteral("\u00c4rger.txt")}));
    // The file keeps the spelling DATEN.TXT but holds "klein": the later source wrote into the
    // existing name, as with a target that was already there.
    EXPECT_EQ(t.read(QStringLiteral("z/DATEN.TXT")), QByteArray("klein"));
}

TEST(DateiKopieren, LinkedTargetIsWrittenThrough)
{
    Tree t;
    t.write(QStringLiteral("a/ziel.txt"), "neu");
    t.write(QStringLiteral("echt/datei.txt"), "alt");
    QDir().mkpath(t.path(QStringLiteral("z")));
    // z/ziel.txt becomes a symbolic link to echt/datei.txt before the copy.
    ASSERT_EQ(::symlink(QFile::encodeName(t.path(QStringLiteral("echt/datei.txt"))).constData(),
                        QFile::encodeName(t.path(QStringLiteral("z/ziel.txt"))).constData()),
              0);
    FileRun r;
    copy(r, t.path(QStringLiteral("a/ziel.txt")) + u'|' + t.path(QStringLiteral("z")) + u'|');
    // The link itself survives; the new bytes went into the file it points to, and no extra file
    // appears beside it.
    EXPECT_TRUE(QFileInfo(t.path(QStringLiteral("z/ziel.txt"))).isSymLink());
    EXPECT_EQ(t.read(QStringLiteral("echt/datei.txt")), QByteArray("neu"));
    EXPECT_EQ(t.names(QStringLiteral("echt")), QStringList{"datei.txt"});
}

TEST(DateiKopieren, NamesThatAreNotUtf8KeepTheirBytes)
{
    Tree t;
    QDir().mkpath(t.path(QStringLiteral("a")));
    // The name's last letter is a single Latin-1 byte, which is not valid UTF-8, so it is built as
    // raw bytes.
    const QByteArray name = QFile::encodeName(t.path(QStringLiteral("a/"))) + "alt\xe4.txt"; // Latin-1 "ä"
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "latin", 5), 5);
    ::close(fd);
    FileRun r;
    // The *.txt pattern must still match the file, and no error box may appear.
    copy(r, t.path(QStringLiteral("a/*.txt")) + u'|' + t.path(QStringLiteral("z")) + u'|');
    EXPECT_TRUE(r.host.shown.isEmpty());
    const QByteArray copied = QFile::encodeName(t.path(QStringLiteral("z/"))) + "alt\xe4.txt";
    // access checks the exact raw bytes, so the copy must carry the same undecodable name.
    EXPECT_EQ(::access(copied.constData(), R_OK), 0);
}
