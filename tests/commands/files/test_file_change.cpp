// "Datei ändern" and "Verzeichnis": attributes, deleting, renaming, creating and removing folders.
#include "files_test_util.h"

#include "platform/file_attributes.h"

#include <QDir>

using namespace velmo;
using namespace velmo::test;

namespace {

// Runs the executor once outside a run and ignores its result code; tests look at the files and
// boxes instead.
void change(FileRun &r, const QString &params)
{
    r.exec(ExecDateiAendern, params);
}

// Returns -1 when the entry does not exist.
int attributes(const Tree &t, const char *name)
{
    return ReadAttributes(t.path(QString::fromUtf8(name)));
}

} // namespace

// Read off the cases: R clears and X sets ReadOnly, H clears and Y sets Hidden, S clears and Z
// sets System, A clears and W sets Archive. With both R and X given, the bit stays as it was:
// ReadOnly|Archive keeps ReadOnly, while Archive alone does not gain it. Letters not given leave
// their bits alone.
TEST(DateiAendern, AttributeOptions)
{
    struct Case {
        int before;
        const char *options;
        int after;
    } cases[] = {
        {Attr::ReadOnly | Attr::Archive, "RX", Attr::ReadOnly | Attr::Archive},
        {Attr::Archive, "RX", Attr::Archive},
        {Attr::ReadOnly | Attr::Archive, "R", Attr::Archive},
        {Attr::Archive, "X", Attr::ReadOnly | Attr::Archive},
        {Attr::Archive, "Y", Attr::Hidden | Attr::Archive},
        {Attr::Hidden | Attr::System | Attr::Archive, "HS", Attr::Archive},
        {Attr::Archive, "ZA", Attr::System},
        {Attr::Normal, "W", Attr::Archive},
        {Attr::Archive, "A", Attr::Normal},
        {Attr::Archive, "XYZ", Attr::ReadOnly | Attr::Hidden | Attr::System | Attr::Archive},
        {Attr::ReadOnly | Attr::Hidden | Attr::System | Attr::Archive, "RHSA", Attr::Normal},
    };
    // Each case gets a fresh folder and interpreter, so no bit set by one case carries into the
    // next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        Tree t;
        t.write(QStringLiteral("f.txt"), "x");
        ASSERT_EQ(WriteAttributes(t.path(QStringLiteral("f.txt")), c.before), 0);
        // Checks that the starting bits really took before the change is measured.
        ASSERT_EQ(attributes(t, "f.txt"), c.before);
        FileRun r;
        change(r, t.path(QStringLiteral("f.txt")) + u'|' + QString::fromUtf8(c.options));
        EXPECT_EQ(attributes(t, "f.txt"), c.after);
        // A successful attribute change shows no box.
        EXPECT_TRUE(r.host.shown.isEmpty());
    }
}

TEST(DateiAendern, DeleteWithAndWithoutQuestion)
{
    Tree t;
    t.write(QStringLiteral("a/1.tmp"), "1");
    t.write(QStringLiteral("a/.2.tmp"), "2");
    t.write(QStringLiteral("a/3.txt"), "3");
    QDir().mkpath(t.path(QStringLiteral("a/leer.tmp")));
    t.write(QStringLiteral("a/voll.tmp/x"), "x");
    // ReadOnly and System on 1.tmp, and the dot-name .2.tmp, check that deletion skips neither
    // protected nor hidden files.
    ASSERT_EQ(WriteAttributes(t.path(QStringLiteral("a/1.tmp")), Attr::ReadOnly | Attr::System), 0);
    FileRun r;
    // The question asked because of Q is answered No, which cancels the whole deletion.
    r.host.queueAnswer(Answer::No);
    change(r, t.path(QStringLiteral("a/*.tmp")) + QStringLiteral("|LQ"));
    // The question names the pattern, not each file.
    EXPECT_EQ(r.boxes(), QStringList{QStringLiteral("Löschen: ") + t.path(QStringLiteral("a/*.tmp")) + QStringLiteral("\nwirklich löschen?")});
    EXPECT_EQ(t.names(QStringLiteral("a")).size(), 5);

    // Files of every kind go, an empty folder too; a full one cannot (Ignore goes on).
    r.host.queueAnswer(Answer::Ignore);
    // Without Q there is no question. The only new box is the error for voll.tmp, answered by the
    // queued Ignore.
    change(r, t.path(QStringLiteral("a/*.tmp")) + QStringLiteral("|L"));
    // The read-only, system and hidden .tmp files and the empty folder are gone. The folder with
    // content stays, and 3.txt never matched.
    EXPECT_EQ(t.names(QStringLiteral("a")), (QStringList{"3.txt", "voll.tmp"}));
    ASSERT_EQ(r.host.shown.size(), 2);
    // shown[0] is still the earlier question.
    EXPECT_EQ(r.host.shown[1].title, QStringLiteral("Fehler bei Dateimanipulation!"));
    EXPECT_EQ(r.host.shown[1].text, t.path(QStringLiteral("a/voll.tmp")) + QStringLiteral("\nFehler beim Zugriff auf Pfad/Datei"));
}

TEST(DateiAendern, RenameOneMatchOnly)
{
    Tree t;
    t.write(QStringLiteral("a/eins.txt"), "1");
    t.write(QStringLiteral("a/zwei.doc"), "2");
    t.write(QStringLiteral("a/drei.doc"), "3");
    ASSERT_EQ(WriteAttributes(t.path(QStringLiteral("a/eins.txt")), Attr::ReadOnly | Attr::Hidden | Attr::Archive), 0);
    FileRun r;
    // With a single match, eins.txt is renamed to neu.txt in the same folder.
    change(r, t.path(QStringLiteral("a/*.txt")) + QStringLiteral("|N'neu.txt'"));
    EXPECT_EQ(t.names(QStringLiteral("a")), (QStringList{"drei.doc", "neu.txt", "zwei.doc"}));
    EXPECT_EQ(attributes(t, "a/neu.txt"), Attr::Normal) << "renamed with cleared attributes";
    // Two matches for one new name give an error box and no rename at all.
    change(r, t.path(QStringLiteral("a/*.doc")) + QStringLiteral("|N'x.doc'"));
    EXPECT_EQ(r.boxes(), QStringList{QStringLiteral("Fehler: Es können nicht mehrere Dateien den selben Namen bekommen!")});
    EXPECT_EQ(t.names(QStringLiteral("a")), (QStringList{"drei.doc", "neu.txt", "zwei.doc"}));
    // A name that is taken is not replaced.
    r.host.queueAnswer(Answer::Ignore);
    // Renaming onto the existing zwei.doc fails with a box answered Ignore, and the target keeps
    // its content.
    change(r, t.path(QStringLiteral("a/neu.txt")) + QStringLiteral("|N'zwei.doc'"));
    EXPECT_EQ(t.read(QStringLiteral("a/zwei.doc")), QByteArray("2"));
    EXPECT_TRUE(r.host.shown.last().text.endsWith(QStringLiteral("Datei existiert bereits")));
    // Into another folder, with a path in the new name.
    QDir().mkpath(t.path(QStringLiteral("b")));
    // A new name with its own path moves the file into that folder. The content 1 shows it is the
    // former eins.txt.
    change(r, t.path(QStringLiteral("a/neu.txt")) + QStringLiteral("|N'") + t.path(QStringLiteral("b/da.txt")) + u'\'');
    EXPECT_EQ(t.read(QStringLiteral("b/da.txt")), QByteArray("1"));
}

TEST(DateiAendern, InvalidNamesAndEmptyPatterns)
{
    FileRun r;
    // An empty source name gives nothing to do and no box.
    change(r, QStringLiteral("|L"));
    EXPECT_TRUE(r.host.shown.isEmpty());
    // A name ending in a backslash has no file part and is rejected with a box.
    change(r, QStringLiteral("C:\\Daten\\|L"));
    EXPECT_EQ(r.boxes(), QStringList{QStringLiteral("Fehler: Ungültiger Quellname:\nC:\\Daten\\")});
    // With error display off, the invalid C: adds no second box.
    r.ip.state.ErrorDisplay = false;
    change(r, QStringLiteral("C:|L"));
    EXPECT_EQ(r.host.shown.size(), 1);
}

TEST(Verzeichnis, CreateNestedAndRemove)
{
    Tree t;
    FileRun r;
    // Code 11 runs Verzeichnis, and A creates the folder with all its parents. The second line
    // creates it again without the trailing backslash, and neither line raises a box. run returns
    // true once the run reached its last line.
    ASSERT_TRUE(r.run({QStringLiteral("11\t") + t.path(QStringLiteral("a/b/c")) + QStringLiteral("\\|A"),
                       QStringLiteral("11\t") + t.path(QStringLiteral("a/b/c")) + QStringLiteral("|A")}));
    EXPECT_TRUE(QFileInfo(t.path(QStringLiteral("a/b/c"))).isDir());
    EXPECT_TRUE(r.host.shown.isEmpty());

    // L on a folder holding files fails, and its files have lost their attributes.
    t.write(QStringLiteral("a/b/c/f.txt"), "x");
    ASSERT_EQ(WriteAttributes(t.path(QStringLiteral("a/b/c/f.txt")), Attr::ReadOnly | Attr::Hidden | Attr::Archive), 0);
    r.host.queueAnswer(Answer::Ignore);
    // L fails on a folder with content. The run still reaches its end because the box is answered
    // Ignore.
    ASSERT_TRUE(r.run({QStringLiteral("11\t") + t.path(QStringLiteral("a/b/c")) + QStringLiteral("|L")}));
    ASSERT_EQ(r.host.shown.size(), 1);
    EXPECT_EQ(r.host.shown[0].title, QStringLiteral("Fehler beim Löschen des Verzeichnisses"));
    EXPECT_EQ(r.host.shown[0].text, t.path(QStringLiteral("a/b/c")) + QStringLiteral("\nFehler beim Zugriff auf Pfad/Datei"));
    // The failed removal still left its file with plain attributes.
    EXPECT_EQ(attributes(t, "a/b/c/f.txt"), Attr::Normal);

    // I removes everything below, hidden entries included, but never follows a link.
    t.write(QStringLiteral("draussen/bleibt.txt"), "bleibt");
    t.write(QStringLiteral("a/.versteckt/x"), "x");
    // A link inside the tree to a folder outside it.
    ASSERT_TRUE(QFile::link(t.path(QStringLiteral("draussen")), t.path(QStringLiteral("a/b/link"))));
    // The current folder lies inside the folder about to be removed.
    QDir::setCurrent(t.path(QStringLiteral("a/b/c")));
    ASSERT_TRUE(r.run({QStringLiteral("11\t") + t.path(QStringLiteral("a")) + QStringLiteral("|I")}));
    // Still only the earlier box, so this removal raised none.
    EXPECT_EQ(r.host.shown.size(), 1);
    EXPECT_FALSE(t.exists(QStringLiteral("a")));
    // The link went, but the folder it pointed to kept its file.
    EXPECT_EQ(t.read(QStringLiteral("draussen/bleibt.txt")), QByteArray("bleibt"));
    // The current folder is moved out to the parent of the removed folder.
    EXPECT_EQ(QDir::currentPath(), t.path()) << "the current folder was left";

    // Also when the folder is named relative to the current folder.
    t.write(QStringLiteral("rel/innen/x"), "x");
    QDir::setCurrent(t.path(QStringLiteral("rel/innen")));
    // ../../rel resolves against the current folder rel/innen to rel itself.
    ASSERT_TRUE(r.run({QStringLiteral("11\t../../rel|I")})) << r.boxes().join(u'|').toStdString();
    EXPECT_FALSE(t.exists(QStringLiteral("rel")));
    EXPECT_EQ(QDir::currentPath(), t.path());
    EXPECT_EQ(r.host.shown.size(), 1);
}

TEST(Verzeichnis, EmptyNameAndFailures)
{
    Tree t;
    FileRun r;
    r.host.queueAnswer(Answer::Ignore);
    r.host.queueAnswer(Answer::Ignore);
    // A blank name shows two boxes, each answered by one queued Ignore. The first says no folder
    // was given.
    ASSERT_TRUE(r.run({QStringLiteral("11\t |L")}));
    ASSERT_EQ(r.host.shown.size(), 2);
    EXPECT_EQ(r.host.shown[0].title, QStringLiteral("Fehler bei Verzeichnis löschen"));
    EXPECT_EQ(r.host.shown[0].text, QStringLiteral("Kein Verzeichnis zum Löschen angegeben\n"));

    t.write(QStringLiteral("datei"), "x");
    r.host.queueAnswer(Answer::Ignore);
    // A path below a plain file cannot be created, and the box says the path was not found.
    ASSERT_TRUE(r.run({QStringLiteral("11\t") + t.path(QStringLiteral("datei/neu")) + QStringLiteral("|A")}));
    EXPECT_EQ(r.host.shown.last().title, QStringLiteral("Fehler beim Anlegen des Verzeichnisses"));
    EXPECT_EQ(r.host.shown.last().text, t.path(QStringLiteral("datei/neu")) + QStringLiteral("\nPfad nicht gefunden"));
    // The root is never removed, and nothing in it is touched.
    r.host.queueAnswer(Answer::Ignore);
    // RemoveFolder returns false for the root. An Ignore is queued for any box it shows.
    EXPECT_FALSE(RemoveFolder(r.ip, QStringLiteral("C:\\"), true));
}

TEST(DateiAendernUndVerzeichnis, LinksLeaveTheirTargetsAlone)
{
    // A link has no attributes of its own: renaming it, or failing to remove the folder that
    // holds it, must not clear the read-only bit of the file it points to.
    Tree t;
    t.write(QStringLiteral("draussen/fest.txt"), "fest");
    const QString target = t.path(QStringLiteral("draussen/fest.txt"));
    // The target outside the folders is ReadOnly, so its bits show whether an operation on a link
    // reached it.
    ASSERT_EQ(WriteAttributes(target, Attr::ReadOnly | Attr::Archive), 0);
    t.write(QStringLiteral("ordner/datei.txt"), "x");
    ASSERT_TRUE(QFile::link(target, t.path(QStringLiteral("ordner/verweis.txt"))));
    ASSERT_TRUE(QFile::link(target, t.path(QStringLiteral("alt.lnk"))));

    FileRun r;
    // Renaming moves the link itself: neu.lnk is a link and alt.lnk no longer is.
    change(r, t.path(QStringLiteral("alt.lnk")) + QStringLiteral("|N'neu.lnk'"));
    EXPECT_TRUE(QFileInfo(t.path(QStringLiteral("neu.lnk"))).isSymLink());
    EXPECT_FALSE(QFileInfo(t.path(QStringLiteral("alt.lnk"))).isSymLink());

    r.host.queueAnswer(Answer::Ignore);
    // L fails because ordner is not empty. The attribute clearing that comes with it must not
    // follow verweis.txt to its target.
    ASSERT_TRUE(r.run({QStringLiteral("11\t") + t.path(QStringLiteral("ordner")) + QStringLiteral("|L")}));
    EXPECT_EQ(r.host.shown.size(), 1);
    EXPECT_EQ(attributes(t, "draussen/fest.txt"), Attr::ReadOnly | Attr::Archive);

    // With its content the folder goes, the link with it, and the target stays as it was.
    ASSERT_TRUE(r.run({QStringLiteral("11\t") + t.path(QStringLiteral("ordner")) + QStringLiteral("|I")}));
    // The folder is gone, together with its file and its link.
    EXPECT_FALSE(t.exists(QStringLiteral("ordner")));
    EXPECT_EQ(t.read(QStringLiteral("draussen/fest.txt")), QByteArray("fest"));
    // The target's bits are exactly what they were before either operation.
    EXPECT_EQ(attributes(t, "draussen/fest.txt"), Attr::ReadOnly | Attr::Archive);
}
