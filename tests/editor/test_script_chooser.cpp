// F_SelScript on real files in a temporary folder.
#include "editor/core/beeper.h"
#include "editor/core/settings.h"
#include "editor/ui/script_chooser.h"
#include "platform/host.h"
#include "test_util.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Gives gtest a readable form for QString values, so a failed EXPECT_EQ on file names or texts
// prints the text in quotes instead of raw bytes.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace velmo {
namespace {

class ScriptChooserTest : public ::testing::Test {
protected:
    // Each test gets its own temporary tree: XDG_DATA_HOME points into it so the scripts' home
    // lands under "data", "skripte" holds the test's scripts and "prog" serves as the program
    // folder.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The guard is held in a member so the variable stays redirected for the whole test, not
        // just for SetUp.
        data = std::make_unique<test::EnvGuard>("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")));
        folder = dir.filePath(QStringLiteral("skripte"));
        QDir().mkpath(folder);
        QDir().mkpath(dir.filePath(QStringLiteral("prog")));
    }

    // Writes the bytes into the scripts folder and returns the full path, which tests then pass to
    // the chooser as its current file.
    QString put(const QString &name, const QByteArray &content)
    {
        const QString path = folder + u'/' + name;
        test::writeFile(path, content);
        return path;
    }

    std::unique_ptr<ScriptChooser> chooser(const QString &fileName)
    {
        // The chooser gets its title, the current script path, the program folder, the recording
        // host, the counting beeper and a settings file inside the temporary tree, so what it
        // reads and writes stays there.
        auto c = std::make_unique<ScriptChooser>(QStringLiteral("Skript öffnen"), fileName,
                                                 dir.filePath(QStringLiteral("prog")), host, beeper,
                                                 dir.filePath(QStringLiteral("Velmo.INI")));
        return c;
    }

    // Collects column 0 in display order; comparing this list checks both which files are shown
    // and how they are sorted.
    static QStringList names(ScriptChooser &c)
    {
        QStringList out;
        for (int i = 0; i < c.list()->topLevelItemCount(); ++i)
            out << c.list()->topLevelItem(i)->text(0);
        return out;
    }

    // Looks up a row by its file name in column 0; a name that is not listed records a non-fatal
    // failure naming it.
    QTreeWidgetItem *row(ScriptChooser &c, const QString &name)
    {
        for (int i = 0; i < c.list()->topLevelItemCount(); ++i)
            if (c.list()->topLevelItem(i)->text(0) == name)
                return c.list()->topLevelItem(i);
        ADD_FAILURE() << name.toStdString();
        return nullptr;
    }

    // Declared first, so it is destroyed last, after the guard that points XDG_DATA_HOME into it.
    QTemporaryDir dir;
    std::unique_ptr<test::EnvGuard> data;
    QString folder;
    // As used below, host records each message, prompt and file dialog in shown and replies with
    // whatever queueAnswer, queueText or queueChoice put in; beeper counts beeps.
    ScriptedHost host;
    CountingBeeper beeper;
};

TEST_F(ScriptChooserTest, EmptyFolderDisablesOpenAndDelete)
{
    // A .txt file is skipped even with a title line, so the folder counts as empty and there is no
    // row to open or delete.
    put(QStringLiteral("notiz.txt"), "^Kein Skript\r\n");
    // neu.vlm does not exist; the folder is still taken from the path of this current file.
    auto c = chooser(folder + QStringLiteral("/neu.vlm"));
    EXPECT_EQ(c->windowTitle(), QStringLiteral("Skript öffnen"));
    EXPECT_EQ(c->folder(), folder);
    EXPECT_EQ(c->list()->topLevelItemCount(), 0);
    EXPECT_FALSE(c->findChild<QPushButton *>(QStringLiteral("B_OK"))->isEnabled());
    EXPECT_FALSE(c->findChild<QPushButton *>(QStringLiteral("B_Delete"))->isEnabled());
    EXPECT_EQ(c->list()->headerItem()->text(0), QStringLiteral("Dateiname"));
    EXPECT_EQ(c->list()->headerItem()->text(1), QStringLiteral("Beschreibung"));
}

TEST_F(ScriptChooserTest, ListsScriptsWithTheirTitlesAndSelectsTheCurrentOne)
{
    const test::LocaleGuard german(QLocale::German);
    put(QStringLiteral("alpha.vlm"), "^  Alpha  \r\n1\tx\r\n");
    // The length in the info text comes from this file: 6 bytes of "^Beta ", 1230 x and 2 for CRLF
    // make 1238, shown with German grouping as 1.238.
    const QString beta = put(QStringLiteral("Beta.VLM"), QByteArray("^Beta ") + QByteArray(1230, 'x') + "\r\n");
    // Without a caret the first character is still dropped, so "Kein Titel" becomes "ein Titel";
    // the extension test ignores case, as .vlm, .VLM and .Vlm are all listed.
    put(QStringLiteral("roh.Vlm"), "Kein Titel\n");
    put(QStringLiteral("umlaut.vlm"), "^Gr\xfc\xdf" "e\r\n");                // Windows-1252
    put(QStringLiteral("utf8.vlm"), "^Gr\xc3\xbc\xc3\x9f" "e\r\n");          // UTF-8
    // Three MiB without a line break: the title read from it must stay at 4096 characters or
    // fewer.
    put(QStringLiteral("riesig.vlm"), QByteArray(3 * 1024 * 1024, 'y'));   // no line break at all
    // Not a script extension, so it is missing from the list despite its title line.
    put(QStringLiteral("anders.txt"), "^Nein\r\n");
    {
        // A fixed modification time makes the info text predictable; the QFile sits in its own
        // block so it is closed before the chooser reads the folder.
        QFile f(beta);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 3, 5), QTime(9, 7)), QFileDevice::FileModificationTime));
    }

    auto c = chooser(beta);
    // The order ignores case, so "Beta.VLM" comes between alpha and riesig.
    EXPECT_EQ(names(*c), QStringList({"alpha.vlm", "Beta.VLM", "riesig.vlm", "roh.Vlm", "umlaut.vlm", "utf8.vlm"}));
    EXPECT_EQ(row(*c, "alpha.vlm")->text(1), QStringLiteral("Alpha"));
    EXPECT_EQ(row(*c, "roh.Vlm")->text(1), QStringLiteral("ein Titel"));
    EXPECT_EQ(row(*c, "umlaut.vlm")->text(1), QStringLiteral("Grüße"));
    EXPECT_EQ(row(*c, "utf8.vlm")->text(1), QStringLiteral("Grüße"));
    EXPECT_LE(row(*c, "riesig.vlm")->text(1).size(), 4096);
    ASSERT_NE(c->list()->currentItem(), nullptr);
    EXPECT_EQ(c->list()->currentItem()->text(0), QStringLiteral("Beta.VLM"));
    EXPECT_TRUE(c->findChild<QPushButton *>(QStringLiteral("B_OK"))->isEnabled());
    // "(2 von 6)" is Beta's position among the six rows; the hour is written without a leading
    // zero.
    EXPECT_EQ(c->infoText(), QStringLiteral("Datei vom 05.03.2026, 9:07 Uhr, Länge 1.238 Bytes (2 von 6)"));

    // A header click sorts, a second one reverses.
    c->show();
    QApplication::processEvents();
    QHeaderView *header = c->list()->header();
    // Clicks five pixels into the header section of column 1, the titles.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
    EXPECT_EQ(c->list()->sortColumn(), 1);
    const QStringList once = names(*c);
    // By title, compared without regard to case: Alpha, Beta..., ein Titel, the two Grüße, then
    // riesig's run of y last.
    QStringList byTitle = {"alpha.vlm", "Beta.VLM", "roh.Vlm", "umlaut.vlm", "utf8.vlm", "riesig.vlm"};
    // The test does not fix the direction of the first click: if it sorted descending the expected
    // order is reversed, and the second click must give the opposite one.
    if (once.first() != byTitle.first())
        std::reverse(byTitle.begin(), byTitle.end());
    EXPECT_EQ(once, byTitle);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
    std::reverse(byTitle.begin(), byTitle.end());
    EXPECT_EQ(names(*c), byTitle);
}

TEST_F(ScriptChooserTest, RenamingFollowsTheRulesAndNeverReplaces)
{
    const QString current = put(QStringLiteral("haupt.vlm"), "^Haupt\r\n");
    put(QStringLiteral("andere.vlm"), "^Andere\r\n");
    // Each case renames the current row, which after a success is the renamed file, so successes
    // chain: haupt.vlm becomes neu.vlm, then neu2.vlm, a.vlm and Gross.VLM.
    struct Case {
        const char *typed;
        const char *result; // empty: refused
    };
    // Worked examples: "a.b.txt" keeps only the text before the first dot and adds .vlm, giving
    // "a.vlm"; a typed .VLM keeps its case; an empty base name and any slash are refused.
    const Case cases[] = {
        {"neu", "neu.vlm"},
        {"neu2.txt", "neu2.vlm"},
        {"a.b.txt", "a.vlm"},
        {"Gross.VLM", "Gross.VLM"},
        {"andere", ""},        // exists: never replaced
        {"../weg", ""},        // no way out of the folder
        {"unter/x.vlm", ""},
        {".vlm", ""},
    };
    auto c = chooser(current);
    for (const Case &k : cases) {
        // Counted before the call, so each refusal must add exactly one error message.
        const int shown = int(host.shown.size());
        QTreeWidgetItem *item = c->list()->currentItem();
        ASSERT_NE(item, nullptr);
        const QString before = item->text(0);
        const bool ok = c->renameRow(item, QString::fromUtf8(k.typed));
        if (*k.result) {
            EXPECT_TRUE(ok) << k.typed;
            EXPECT_TRUE(QFileInfo::exists(folder + u'/' + QString::fromUtf8(k.result))) << k.typed;
            EXPECT_FALSE(QFileInfo::exists(folder + u'/' + before)) << k.typed;
            // The open script follows its file.
            EXPECT_EQ(c->fileName(), folder + u'/' + QString::fromUtf8(k.result)) << k.typed;
            EXPECT_EQ(c->list()->currentItem()->text(0), QString::fromUtf8(k.result));
        } else {
            EXPECT_FALSE(ok) << k.typed;
            ASSERT_EQ(host.shown.size(), shown + 1) << k.typed;
            EXPECT_EQ(host.shown.last().title, QStringLiteral("Fehler beim Umbenennen!"));
            EXPECT_EQ(host.shown.last().icon, Icon::Error);
            EXPECT_TRUE(QFileInfo::exists(folder + u'/' + before)) << k.typed;
            // andere.vlm must keep its bytes in every case, which shows the refused "andere" did
            // not overwrite it.
            EXPECT_EQ(test::readFile(folder + QStringLiteral("/andere.vlm")), QByteArray("^Andere\r\n"));
        }
    }
    // The "../weg" attempt left nothing in the temporary root above the scripts folder.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("weg.vlm"))));

    // In place with F2, as the user does it.
    c->show();
    // F2 on the focused list opens the item editor on the current row, which is Gross.VLM after
    // the loop.
    c->list()->setFocus();
    QTest::keyClick(c->list(), Qt::Key_F2);
    auto *editor = c->list()->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    // Selecting everything makes the typed text replace the old name.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("zuletzt"));
    EXPECT_EQ(editor->text(), QStringLiteral("zuletzt"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Two event passes let the queued work from closing the editor run before the checks.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(c->confirmed()); // Enter ended the rename, it opened nothing
    // "zuletzt" got .vlm added, just as "neu" did in the table.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/zuletzt.vlm")));
}

TEST_F(ScriptChooserTest, DeleteAsksFirst)
{
    const QString path = put(QStringLiteral("weg.vlm"), "^Weg\r\n");
    auto c = chooser(path);
    // The first answer is No: the question appears but the file stays; the second call, answered
    // Yes, deletes it.
    host.queueAnswer(Answer::No);
    c->deleteSelected();
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, QStringLiteral("Soll die Skriptdatei\n") + path + QStringLiteral("\nwirklich gelöscht werden?"));
    EXPECT_EQ(host.shown[0].title, QStringLiteral("Skript löschen"));
    EXPECT_EQ(host.shown[0].buttons, Buttons::YesNo);
    EXPECT_TRUE(QFileInfo::exists(path));
    host.queueAnswer(Answer::Yes);
    c->deleteSelected();
    EXPECT_FALSE(QFileInfo::exists(path));
    // Removing the only script empties the list, so Delete is disabled again as in an empty
    // folder.
    EXPECT_EQ(c->list()->topLevelItemCount(), 0);
    EXPECT_FALSE(c->findChild<QPushButton *>(QStringLiteral("B_Delete"))->isEnabled());
}

TEST_F(ScriptChooserTest, SearchGoesForwardWithoutWrapping)
{
    // a.vlm's own title matches too, but it is the current row and the search starts after it;
    // b.vlm has no match, so the first hit is c-rechnen.vlm through its file name, matched
    // regardless of case.
    put(QStringLiteral("a.vlm"), "^Rechnung\r\n");
    put(QStringLiteral("b.vlm"), "^Brief\r\n");
    put(QStringLiteral("c-rechnen.vlm"), "^Mathe\r\n");
    auto c = chooser(folder + QStringLiteral("/a.vlm"));
    host.queueText(QStringLiteral("RECHN"));
    // false asks for a term first; true repeats the last term without asking.
    c->search(false);
    EXPECT_EQ(host.shown.last().text, QStringLiteral("Bitte Suchbegriff eingeben"));
    EXPECT_EQ(host.shown.last().title, QStringLiteral("Suchen"));
    EXPECT_EQ(c->list()->currentItem()->text(0), QStringLiteral("c-rechnen.vlm"));
    // Nothing after c-rechnen.vlm matches and the search does not wrap back to a.vlm, so it
    // reports failure and the selection stays.
    c->search(true);
    EXPECT_EQ(host.shown.last().text, QStringLiteral("Suchbegriff nicht gefunden."));
    EXPECT_EQ(host.shown.last().title, QStringLiteral("Suche erfolglos"));
    EXPECT_EQ(c->list()->currentItem()->text(0), QStringLiteral("c-rechnen.vlm"));
    // The last term is offered again; an empty answer ends the search.
    host.queueText(QString());
    c->search(false);
    EXPECT_EQ(host.shown.last().initial, QStringLiteral("RECHN"));
}

TEST_F(ScriptChooserTest, OpenAndNavigation)
{
    QDir().mkpath(folder + QStringLiteral("/unter"));
    test::writeFile(folder + QStringLiteral("/unter/tief.vlm"), "^Tief\r\n");
    put(QStringLiteral("oben.vlm"), "^Oben\r\n");
    // An empty file name leaves no folder to take from it.
    auto c = chooser(QString());
    // Without a current script: the scripts' home, made on first use.
    EXPECT_EQ(c->folder(), dir.filePath(QStringLiteral("data/velmo/Skripts")));
    ASSERT_TRUE(c->setFolder(folder + QStringLiteral("/unter")));
    EXPECT_EQ(names(*c), QStringList({"tief.vlm"}));
    c->goUp();
    EXPECT_EQ(c->folder(), folder);
    // "Skripts" beside the program wins once it exists.
    QDir().mkpath(dir.filePath(QStringLiteral("prog/Skripts")));
    // Now that prog/Skripts exists, goHome picks it over the data home.
    c->goHome();
    EXPECT_EQ(c->folder(), dir.filePath(QStringLiteral("prog/Skripts")));
    c->setFolder(folder);
    // Folders are not rows, so oben.vlm is the only row in this folder.
    c->list()->setCurrentItem(c->list()->topLevelItem(0));
    c->open();
    EXPECT_TRUE(c->confirmed());
    EXPECT_EQ(c->chosenPath(), folder + QStringLiteral("/oben.vlm"));
}

TEST_F(ScriptChooserTest, DriveNotReadyRevertsAndTheFolderBrowserMovesTheList)
{
    put(QStringLiteral("da.vlm"), "^Da\r\n");
    auto c = chooser(folder + QStringLiteral("/da.vlm"));
    auto *drives = c->findChild<QComboBox *>(QStringLiteral("Drive1"));
    ASSERT_NE(drives, nullptr);
    // Kept to check that the combo box returns to it after the failure.
    const int before = drives->currentIndex();
    // The item's data is a path that does not exist; the letter before the colon in its label is
    // what the message names.
    drives->addItem(QStringLiteral("Q:  (/gibt/es/nicht)"), QStringLiteral("/gibt/es/nicht"));
    // Choosing it beeps once, reports the drive as not ready and puts both the combo index and the
    // listed folder back.
    c->chooseDrive(drives->count() - 1);
    EXPECT_EQ(beeper.count, 1);
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, QStringLiteral("Laufwerk Q: nicht bereit"));
    EXPECT_EQ(host.shown[0].title, QStringLiteral("Fehler"));
    EXPECT_EQ(host.shown[0].icon, Icon::Error);
    EXPECT_EQ(drives->currentIndex(), before);
    EXPECT_EQ(c->folder(), folder);

    QDir().mkpath(folder + QStringLiteral("/anderswo"));
    // The folder the browse dialog will return.
    host.queueChoice(folder + QStringLiteral("/anderswo"));
    c->browse();
    // The folder dialog starts in the current folder; afterwards the list follows the chosen,
    // still empty folder.
    EXPECT_EQ(host.shown.last().kind, QStringLiteral("folder"));
    EXPECT_EQ(host.shown.last().initial, folder);
    EXPECT_EQ(c->folder(), folder + QStringLiteral("/anderswo"));
    EXPECT_EQ(c->list()->topLevelItemCount(), 0);
}

// Dir1 is a tree from the drive's root down to the current folder; other branches open on
// demand. A click or Enter shows a folder's scripts; moving with the keys alone lists nothing.
TEST_F(ScriptChooserTest, FolderTreeByMouseAndKeyboard)
{
    // a has two subfolders so siblings can be checked; .versteckt is hidden and holds e.
    for (const char *sub : {"/a/b", "/a/b2", "/c/d", "/.versteckt/e"})
        QDir().mkpath(folder + QLatin1String(sub));
    test::writeFile(folder + QStringLiteral("/a/b/tief.vlm"), "^Tief\r\n");
    test::writeFile(folder + QStringLiteral("/a/im_a.vlm"), "^A\r\n");
    test::writeFile(folder + QStringLiteral("/c/im_c.vlm"), "^C\r\n");
    auto c = chooser(folder + QStringLiteral("/a/b/tief.vlm"));
    c->show();
    QTreeWidget *tree = c->folders();
    ASSERT_EQ(tree->objectName(), QStringLiteral("Dir1"));
    // Each tree item keeps its full path in Qt::UserRole; a null item gives an empty path.
    auto path = [](QTreeWidgetItem *i) { return i ? i->data(0, Qt::UserRole).toString() : QString(); };
    auto childNames = [](QTreeWidgetItem *i) {
        QStringList n;
        for (int k = 0; k < i->childCount(); ++k)
            n << i->child(k)->text(0);
        return n;
    };
    // Starting from tief.vlm makes a/b the current item of the tree.
    QTreeWidgetItem *current = tree->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(path(current), folder + QStringLiteral("/a/b"));
    // The way down is open, siblings are shown, hidden folders are not.
    QTreeWidgetItem *a = current->parent();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isExpanded());
    EXPECT_EQ(childNames(a), QStringList({"b", "b2"}));
    // The scripts folder shows a and c but not the hidden .versteckt.
    EXPECT_EQ(childNames(a->parent()), QStringList({"a", "c"}));
    QTreeWidgetItem *top = tree->topLevelItem(0);
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    // The single top item is the drive's root, which begins the scripts folder's path.
    EXPECT_TRUE(folder.startsWith(path(top)));

    // Keys: Up moves to "a" without listing it; Enter lists it and opens no script.
    tree->setFocus();
    // The row above b is its parent a, since a's children come in the order b, b2.
    QTest::keyClick(tree, Qt::Key_Up);
    EXPECT_EQ(path(tree->currentItem()), folder + QStringLiteral("/a"));
    EXPECT_EQ(c->folder(), folder + QStringLiteral("/a/b"));
    // Return lists a, but must neither confirm nor close the dialog.
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(c->folder(), folder + QStringLiteral("/a"));
    EXPECT_EQ(names(*c), QStringList({"im_a.vlm"}));
    EXPECT_FALSE(c->confirmed());
    EXPECT_TRUE(c->isVisible());

    // A closed branch opens with Right and lists its subfolders only then.
    QTreeWidgetItem *cItem = a->parent()->child(1);
    ASSERT_EQ(cItem->text(0), QStringLiteral("c"));
    EXPECT_FALSE(cItem->isExpanded());
    tree->setCurrentItem(cItem);
    QTest::keyClick(tree, Qt::Key_Right);
    EXPECT_TRUE(cItem->isExpanded());
    EXPECT_EQ(childNames(cItem), QStringList({"d"}));
    // The mouse: one click lists the folder.
    const QRect r = tree->visualItemRect(cItem);
    // One click at the centre of c's row.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(c->folder(), folder + QStringLiteral("/c"));
    EXPECT_EQ(names(*c), QStringList({"im_c.vlm"}));

    // Backspace goes up, from the tree and from the list.
    QTest::keyClick(tree, Qt::Key_Backspace);
    EXPECT_EQ(c->folder(), folder);
    c->list()->setFocus();
    // Backspace in the list goes one level further, to the temporary root.
    QTest::keyClick(c->list(), Qt::Key_Backspace);
    EXPECT_EQ(c->folder(), QFileInfo(folder).absolutePath());

    // A hidden folder on the way is shown when it is the current one.
    ASSERT_TRUE(c->setFolder(folder + QStringLiteral("/.versteckt/e")));
    EXPECT_EQ(path(tree->currentItem()), folder + QStringLiteral("/.versteckt/e"));
    EXPECT_EQ(tree->currentItem()->parent()->text(0), QStringLiteral(".versteckt"));
}

// A new scripts home starts with the installed examples, found from the program's folder.
TEST_F(ScriptChooserTest, NewHomeStartsWithTheInstalledExamples)
{
    // prefix/bin acts as the program folder; the examples sit in prefix/share/velmo/Skripts.
    const QString prefix = dir.filePath(QStringLiteral("prefix"));
    QDir().mkpath(prefix + QStringLiteral("/bin"));
    QDir().mkpath(prefix + QStringLiteral("/share/velmo/Skripts"));
    test::writeFile(prefix + QStringLiteral("/share/velmo/Skripts/hallo.vlm"), "^Hallo\r\n");
    // The home is new, so the example is copied into it with its bytes unchanged.
    const QString home = ScriptHomeFolder(prefix + QStringLiteral("/bin"));
    EXPECT_EQ(home, dir.filePath(QStringLiteral("data/velmo/Skripts")));
    EXPECT_EQ(test::readFile(home + QStringLiteral("/hallo.vlm")), QByteArray("^Hallo\r\n"));
    // Only a new home: what the user removed stays removed.
    QFile::remove(home + QStringLiteral("/hallo.vlm"));
    // The home exists now, so the second call copies nothing.
    ScriptHomeFolder(prefix + QStringLiteral("/bin"));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/hallo.vlm")));
}

TEST_F(ScriptChooserTest, ChooserKeepsItsPlace)
{
    {
        // The chooser is shown, moved and destroyed inside this block; afterwards its place must
        // be found in the settings file.
        auto c = chooser(QString());
        c->show();
        c->move(30, 40);
    }
    // The defaults are -1, so a non-negative x and a positive width show that a place was written
    // under "SelScr".
    const WindowPlace p = ReadWindowPlace(QStringLiteral("SelScr"), WindowPlace{-1, -1, -1, -1},
                                          dir.filePath(QStringLiteral("Velmo.INI")));
    EXPECT_GE(p.x, 0);
    EXPECT_GT(p.width, 0);
}

} // namespace
} // namespace velmo

#include "editor/ui/actions.h"
#include "editor/ui/main_window.h"
#include "interpreter/interpreter.h"

#include <QTimer>

namespace velmo {
namespace {

// A host that says it can show windows, so the editor takes its own chooser.
class DisplayHost : public ScriptedHost {
public:
    bool hasDisplay() const override { return true; }
};

TEST_F(ScriptChooserTest, OpenInTheEditorGoesThroughTheChooser)
{
    // Two scripts, each with a caret title line and one further line.
    put(QStringLiteral("erst.vlm"), "^Erstes\r\n1\tHallo\r\n");
    const QString second = put(QStringLiteral("zweit.vlm"), "^Zweites\r\n1\tWelt\r\n");
    // Settings, registry and program folder all lie inside the temporary tree.
    EditorPaths paths;
    paths.settingsFile = dir.filePath(QStringLiteral("Velmo.INI"));
    paths.registryFile = dir.filePath(QStringLiteral("registry.sqlite"));
    paths.programDir = dir.filePath(QStringLiteral("prog"));
    DisplayHost display;
    Interpreter interpreter(&display);
    MainWindow window(interpreter, display, beeper, paths);
    // Opening erst.vlm first makes it the current script, so the chooser starts on its row.
    ASSERT_TRUE(window.OpenScript(folder + QStringLiteral("/erst.vlm"), 1));

    // The zero timer fires inside the modal loop that trigger(Open) runs, so the lambda finds the
    // chooser as the active modal widget and drives it from there.
    QTimer::singleShot(0, [] {
        auto *c = qobject_cast<ScriptChooser *>(QApplication::activeModalWidget());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->windowTitle(), QStringLiteral("Skript öffnen"));
        EXPECT_EQ(c->list()->currentItem()->text(0), QStringLiteral("erst.vlm"));
        // The open script renamed on the way keeps its new name.
        ASSERT_TRUE(c->renameRow(c->list()->currentItem(), QStringLiteral("eins")));
        QTest::keyClick(c, Qt::Key_Escape);
    });
    window.actions().trigger(ActionId::Open);
    EXPECT_EQ(QFileInfo(interpreter.script.header.FileName).fileName(), QStringLiteral("eins.vlm"));

    // The second round selects zweit.vlm and confirms with the OK button.
    QTimer::singleShot(0, [] {
        auto *c = qobject_cast<ScriptChooser *>(QApplication::activeModalWidget());
        ASSERT_NE(c, nullptr);
        for (int i = 0; i < c->list()->topLevelItemCount(); ++i)
            if (c->list()->topLevelItem(i)->text(0) == QStringLiteral("zweit.vlm"))
                c->list()->setCurrentItem(c->list()->topLevelItem(i));
        QTest::mouseClick(c->findChild<QPushButton *>(QStringLiteral("B_OK")), Qt::LeftButton);
    });
    window.actions().trigger(ActionId::Open);
    EXPECT_EQ(QFileInfo(interpreter.script.header.FileName).absoluteFilePath(), second);
    // The title comes from the caret line of zweit.vlm.
    EXPECT_EQ(interpreter.script.header.Title, QStringLiteral("Zweites"));
}

} // namespace
} // namespace velmo
