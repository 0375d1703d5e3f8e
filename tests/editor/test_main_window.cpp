// The main window driven as a user would: opening, selecting, the palette, editing through the
// dialogs, drags and drops, saving and the quit routine. Boxes are answered by a ScriptedHost.
#include "editor_window_fixture.h"
#include "editor/core/beeper.h"
#include "editor/core/settings.h"
#include "editor/ui/actions.h"
#include "editor/ui/help_window.h"
#include "editor/ui/main_window.h"
#include "editor/ui/script_model.h"
#include "interpreter/interpreter.h"
#include "platform/host.h"
#include "platform/registry_store.h"
#include "script/catalogue.h"
#include "test_util.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

using namespace velmo;

namespace {

// Builds the bytes of a script file for OpenScript: a caret line with the title, a second line of
// one fixed byte followed by "1.2", then each given line as "code\tparams". Every line ends in CR
// LF. A leading "-- ", as used in the context menu test, gives a commented-out line.
QByteArray scriptBytes(const QStringList &lines, const QString &title = QStringLiteral("Test"))
{
    // The two string literals stay separate because a hex escape takes every hex digit that
    // follows it. Written as one literal, "\xB01.2" would swallow the "1" into the escape.
    QByteArray out = "^" + title.toUtf8() + "\r\n\xB0" "1.2\r\n";
    for (const QString &l : lines)
        out += l.toUtf8() + "\r\n";
    return out;
}

// Flattens a script into "code:params" strings so that a whole script can be compared in one
// EXPECT_EQ. For example, a line of code 1 with params "drin" gives "1:drin". Line flags are left
// out, so a commented-out line compares equal to the same line uncommented.
QStringList linesOf(const Script &s)
{
    QStringList out;
    for (int i = 0; i < s.LineCount(); ++i)
        out << QString::number(s.line(i).Code) + u':' + s.line(i).Params;
    return out;
}

// Closes whatever modal dialog opens (the line dialog) with Cancel, for as long as it lives.
class DialogCanceller : public QObject {
public:
    // The timer fires every 20 ms through whatever event loop is running, including the one a
    // modal dialog's exec starts. That is how it reaches a dialog opened by a blocking call made
    // after construction. When no modal widget is open, the cast yields null and the tick does
    // nothing.
    DialogCanceller()
    {
        connect(&m_timer, &QTimer::timeout, this, [] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->reject();
        });
        m_timer.start(20);
    }

private:
    // The timer is a member, so cancelling stops when the object is destroyed. The tests scope it
    // in braces so that boxes opened later are answered by the host instead.
    QTimer m_timer;
};

// Adds helpers to the editor window fixture, which supplies the window, interpreter, scripted
// host, beeper, paths and temporary directory used by every test below.
class MainWindowTest : public test::EditorWindowFixture {
protected:

    // Writes the script into the fixture's temporary directory and returns its full path, so each
    // test opens a real file from disk.
    QString writeScript(const QString &name, const QStringList &lines, const QString &title = QStringLiteral("Test"))
    {
        const QString path = dir.filePath(name);
        test::writeFile(path, scriptBytes(lines, title));
        return path;
    }

    // The window edits the interpreter's script, so reading it here shows what an action in the
    // window did to the lines and the header.
    Script &script() { return interpreter->script; }
    // Looks a control up by its object name, the same names the first test checks. The result is
    // null when no child has that name.
    template <typename T> T *child(const char *name) { return window->findChild<T *>(QLatin1String(name)); }
    // Counts recorded boxes of one kind, for example "file" for the file chooser. A result of zero
    // proves that no chooser was shown at any point in the test.
    int shownCount(const QString &kind) const
    {
        int n = 0;
        for (const auto &s : host.shown)
            n += s.kind == kind;
        return n;
    }

};

} // namespace

TEST_F(MainWindowTest, ControlsCarryTheirNamesAndTexts)
{
    EXPECT_EQ(window->objectName(), QStringLiteral("frmVelmo"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmo 2.0"));
    for (const char *name : {"T_Titel", "Fr_Commands", "L_Commands", "L_Beschr", "Fr_Script", "LV1", "L_Zeile",
                             "B_Edit", "B_Start", "VS_UpDown", "P_Status", "Info", "Status", "Rahmen"})
        EXPECT_TRUE(window->findChild<QWidget *>(QLatin1String(name))) << name;
    const QStringList tips = {"Neues Skript anlegen", "Skript öffnen", "Skript speichern", "Zeile ausschneiden",
                              "Zeile kopieren", "Zeile einfügen", "Suchen... (rechte Maustaste: Weitersuchen)",
                              "Zeile bearbeiten", "Zeile auskommentieren bzw. Kommentierung aufheben",
                              "Skript ausführen", "Skript ab hier ausführen", "Einzelschritt",
                              "Ausführung beenden", "Haltepunkt setzen bzw. entfernen", "Hilfe",
                              "Aktion rückgängig machen", "Skript-Einstellungen"};
    // The tooltips are matched to F_Icon0 through F_Icon16 in order. That fixes, for example,
    // F_Icon5 as "Zeile einfügen", F_Icon9 as "Skript ausführen", F_Icon12 as "Ausführung beenden"
    // and F_Icon15 as the undo button whose tooltip later changes.
    for (int i = 0; i < 17; ++i) {
        auto *b = window->findChild<QToolButton *>(QStringLiteral("F_Icon%1").arg(i));
        ASSERT_TRUE(b) << i;
        EXPECT_EQ(b->toolTip(), tips[i]) << i;
    }
    EXPECT_EQ(child<QPushButton>("B_Start")->text(), QStringLiteral("[F5] = Start"));
    // Menu entries with their shortcuts; later work stays disabled rather than pretend.
    ActionTable &a = window->actions();
    EXPECT_EQ(a.action(ActionId::Open)->text(), QStringLiteral("Skript &öffnen..."));
    EXPECT_EQ(a.action(ActionId::Open)->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    EXPECT_EQ(a.action(ActionId::Undo)->shortcut(), QKeySequence(QStringLiteral("Alt+Backspace")));
    // Ctrl+Z inserts an empty line while undo sits on Alt+Backspace. Both bindings are checked so
    // that neither is quietly swapped for the other.
    EXPECT_EQ(a.action(ActionId::InsertEmptyLine)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_FALSE(a.action(ActionId::Record)->isEnabled());
    EXPECT_TRUE(a.action(ActionId::ShowVariables)->isEnabled());
    EXPECT_EQ(a.action(ActionId::ShowVariables)->shortcut(), QKeySequence(QStringLiteral("F2")));
    // Running is built: start enabled, "&Stop" only during a run.
    EXPECT_TRUE(child<QToolButton>("F_Icon9")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("B_Start")->isEnabled());
    // F_Icon12, the stop button, stays disabled while no run is going.
    EXPECT_FALSE(child<QToolButton>("F_Icon12")->isEnabled());
    EXPECT_TRUE(a.action(ActionId::Save)->isEnabled());
}

TEST_F(MainWindowTest, OpenShowsEveryLinePlusTheTrailingRow)
{
    QStringList lines;
    // Twenty lines of code 3 are written. The description label later shows that code 3 is the
    // Meldung command.
    for (int i = 0; i < 20; ++i)
        lines << QStringLiteral("3\tZeile %1|I0").arg(i);
    const QString path = writeScript(QStringLiteral("zwanzig.vlm"), lines, QStringLiteral("Zwanzig"));
    ASSERT_TRUE(window->OpenScript(path, 1));
    // The model holds one row per line plus the trailing row after the last line, so 20 lines give
    // 21 rows.
    EXPECT_EQ(window->model()->rowCount(), 21);
    EXPECT_EQ(window->currentIndex(), 0);
    EXPECT_EQ(child<QLabel>("L_Zeile")->text(), QStringLiteral("Zeile 1 von 21"));
    EXPECT_EQ(child<QLineEdit>("T_Titel")->text(), QStringLiteral("Zwanzig"));
    EXPECT_EQ(child<QGroupBox>("Fr_Script")->title(), QStringLiteral("&Skript: ") + path);
    EXPECT_EQ(child<QLabel>("L_Beschr")->text(), GetCommandInfo(Cmd::Meldung).Description);
    EXPECT_EQ(window->helpTopic(), 1003);
    // Opening a script puts its path at the top of the recent list.
    ASSERT_FALSE(window->recentFiles().visibleEntries().isEmpty());
    EXPECT_EQ(window->recentFiles().visibleEntries().first().path, path);
    EXPECT_FALSE(window->document().modified());

    // SelectLine takes a zero-based index, while the label counts from one: index 4 shows "Zeile 5
    // von 21".
    window->SelectLine(4);
    EXPECT_EQ(window->document().SelFirst, 4);
    EXPECT_EQ(child<QLabel>("L_Zeile")->text(), QStringLiteral("Zeile 5 von 21"));

    window->NewScript();
    // A new script has no lines, leaving only the trailing row; its frame title shows "NEU"
    // instead of a path.
    EXPECT_EQ(window->model()->rowCount(), 1);
    EXPECT_EQ(child<QLabel>("L_Zeile")->text(), QStringLiteral("Zeile 1 von 1"));
    EXPECT_EQ(child<QLineEdit>("T_Titel")->text(), QStringLiteral("Neues Skript"));
    EXPECT_EQ(child<QGroupBox>("Fr_Script")->title(), QStringLiteral("&Skript: NEU"));
}

TEST_F(MainWindowTest, RowsFollowEditsWithoutRebuildingEverything)
{
    const QString path = writeScript(QStringLiteral("block.vlm"),
                                     {QStringLiteral("29\t[a]=1|"), QStringLiteral("3\tDrin|I0"),
                                      QStringLiteral("18\t"), QStringLiteral("3\tDraussen|I0")});
    ASSERT_TRUE(window->OpenScript(path, 1));
    ScriptModel *m = window->model();
    EXPECT_TRUE(m->rowText(1).startsWith(QStringLiteral("   Meldung")));
    // Commenting the "Wenn" out takes the indentation away from the line below it.
    ScriptLine wenn = script().line(0);
    wenn.Flags = LineFlag::CommentedOut;
    window->document().InsertLine(wenn, 0, 0);
    EXPECT_TRUE(m->rowText(1).startsWith(QStringLiteral("Meldung"))) << m->rowText(1).toStdString();
    // Row 0 is still current and carries ScriptModel::nextIcon, so the replacement kept the
    // current row's decoration.
    EXPECT_EQ(m->data(m->index(0, 0), Qt::DecorationRole).value<QIcon>().cacheKey(),
              ScriptModel::nextIcon().cacheKey());
    // With four lines, row 4 is the trailing row, and its second column is empty.
    EXPECT_EQ(m->data(m->index(4, 1), Qt::DisplayRole).toString(), QString());
}

TEST_F(MainWindowTest, PaletteIsSortedTheGermanWayAndHidesRareCommands)
{
    QListWidget *p = window->palette();
    QStringList names;
    for (int i = 0; i < p->count(); ++i)
        names << p->item(i)->text();
    // The full palette has 55 entries.
    EXPECT_EQ(names.size(), 55);
    // The order ignores hyphens and spaces and treats "ä" as "a". Compared that way,
    // "AnzeigeElement" comes before "Anzeigefenster", which comes before "AnzeigeListe", and
    // "Dateiandern" comes before "DDEsenden". Plain code-point order would put both hyphenated
    // names first and "DDE" before "Datei".
    EXPECT_LT(names.indexOf(QStringLiteral("Anzeige-Element")), names.indexOf(QStringLiteral("Anzeigefenster")));
    EXPECT_LT(names.indexOf(QStringLiteral("Anzeigefenster")), names.indexOf(QStringLiteral("Anzeige-Liste")));
    EXPECT_LT(names.indexOf(QStringLiteral("Datei ändern")), names.indexOf(QStringLiteral("Datei kopieren")));
    EXPECT_LT(names.indexOf(QStringLiteral("Datei kopieren")), names.indexOf(QStringLiteral("DDE senden")));
    EXPECT_EQ(child<QGroupBox>("Fr_Commands")->title(), QStringLiteral("Befehle"));

    // Triggering the action both sets DoHide in the settings and rebuilds the palette, renaming
    // its frame.
    window->actions().action(ActionId::HideRare)->trigger();
    EXPECT_TRUE(window->settings().DoHide);
    EXPECT_EQ(child<QGroupBox>("Fr_Commands")->title(), QStringLiteral("Gängige Befehle"));
    // Hiding removes 21 of the 55 entries, leaving 34.
    EXPECT_EQ(p->count(), 55 - 21);
    // The commands for shutting Windows down and writing the registry must be among the hidden
    // ones, while the tray icon command must stay visible.
    bool trayShown = false;
    for (int i = 0; i < p->count(); ++i) {
        const int code = p->item(i)->data(Qt::UserRole).toInt();
        EXPECT_NE(code, Cmd::WindowsEnde);
        EXPECT_NE(code, Cmd::RegSchreiben);
        trayShown |= code == Cmd::TaskleistenSymbol;
    }
    EXPECT_TRUE(trayShown);
}

TEST_F(MainWindowTest, PaletteInsertAddsTheBlockEndAndCancelTakesBothAway)
{
    const QString path = writeScript(QStringLiteral("eins.vlm"), {QStringLiteral("3\tA|I0"), QStringLiteral("1\tB"),
                                                                  QStringLiteral("1\tC")});
    ASSERT_TRUE(window->OpenScript(path, 1));
    QListWidget *p = window->palette();
    p->setCurrentItem(p->findItems(QStringLiteral("Wenn"), Qt::MatchExactly).first());
    // With AutoAdd on, inserting "Wenn" also adds its block end, so the cancelled dialog below has
    // two lines to take away.
    window->settings().AutoAdd = true;
    window->SelectLine(1);
    {
        // The line dialog, or without it the raw-parameter box of an empty host: cancelled.
        DialogCanceller cancel;
        // The dialog is cancelled while it is still open, so the script must come back to its
        // three lines with no undo step left behind.
        window->InsertPaletteCommand();
    }
    EXPECT_EQ(linesOf(script()), (QStringList{"3:A|I0", "1:B", "1:C"}));
    EXPECT_TRUE(window->document().undo().isEmpty());
    // The list stays where the command was to go.
    EXPECT_EQ(window->currentIndex(), 1);
    window->SelectLine(0);

    // Comments keep their line when the input box is cancelled (AskText ignores Cancel).
    p->setCurrentItem(p->findItems(QStringLiteral("***"), Qt::MatchExactly).first());
    host.queueText(QStringLiteral("Neuer Kommentar"));
    window->InsertPaletteCommand();
    EXPECT_EQ(linesOf(script()).mid(0, 2), (QStringList{QStringLiteral("1:Neuer Kommentar"), QStringLiteral("3:A|I0")}));
    EXPECT_EQ(window->currentIndex(), 0);
    // The text box that asks for the comment is titled "Kommentar".
    EXPECT_EQ(host.shown.last().title, QStringLiteral("Kommentar"));
    EXPECT_TRUE(window->document().modified());
    // Behind the last line when "AppendNew" is on.
    window->settings().AppendNew = true;
    host.queueText(QStringLiteral("Ende"));
    window->InsertPaletteCommand();
    EXPECT_EQ(linesOf(script()).last(), QStringLiteral("1:Ende"));
}

TEST_F(MainWindowTest, EditDispatcherAsksTheRightBoxAndRecordsOneChange)
{
    const QString path = writeScript(QStringLiteral("edit.vlm"),
                                     {QStringLiteral("25\tJa"), QStringLiteral("1\talt"), QStringLiteral("18\t")});
    ASSERT_TRUE(window->OpenScript(path, 1));
    window->SelectLine(0);
    // The line "25\tJa" is edited through a Yes/No/Cancel box. Answering No writes "Nein" into its
    // params.
    host.queueAnswer(Answer::No);
    window->EditCurrentLine();
    EXPECT_EQ(host.shown.last().text, QStringLiteral("Fehler melden?"));
    EXPECT_EQ(host.shown.last().title, QStringLiteral("Fehleranzeige"));
    EXPECT_EQ(host.shown.last().buttons, Buttons::YesNoCancel);
    EXPECT_EQ(script().line(0).Params, QStringLiteral("Nein"));
    // The one edit gives one undo step named "Änderung". The same name appears in the undo menu
    // entry and in the F_Icon15 tooltip.
    EXPECT_EQ(window->document().undo().NextUndoAction(), QStringLiteral("Änderung"));
    EXPECT_EQ(window->actions().action(ActionId::Undo)->text(), QStringLiteral("&Rückgängig: Änderung"));
    EXPECT_EQ(child<QToolButton>("F_Icon15")->toolTip(), QStringLiteral("Rückgängig: Änderung"));

    // Cancel sets EditCancelled and leaves both the line and the undo count as they were.
    host.queueAnswer(Answer::Cancel);
    window->EditCurrentLine();
    EXPECT_TRUE(window->document().EditCancelled);
    EXPECT_EQ(script().line(0).Params, QStringLiteral("Nein"));
    EXPECT_EQ(window->document().undo().UndoSteps(), 1);

    window->SelectLine(1);
    // The comment line is edited in a text box that starts with its current params, "alt".
    host.queueText(QStringLiteral("neu"));
    window->EditCurrentLine();
    EXPECT_EQ(script().line(1).Params, QStringLiteral("neu"));
    EXPECT_EQ(host.shown.last().initial, QStringLiteral("alt"));

    // "Ende Wenn" has nothing to edit; the trailing row has no line.
    const int shown = int(host.shown.size());
    window->SelectLine(2);
    window->EditCurrentLine();
    window->SelectLine(3);
    window->EditCurrentLine();
    EXPECT_EQ(host.shown.size(), shown);

    // Undo takes back only the latest change, the comment edit, and leaves the "Nein" answer in
    // place.
    window->actions().trigger(ActionId::Undo);
    EXPECT_EQ(script().line(1).Params, QStringLiteral("alt"));
}

TEST_F(MainWindowTest, GenericLinesGoThroughTheLineDialog)
{
    const QString path = writeScript(QStringLiteral("starte.vlm"), {QStringLiteral("4\tnotepad|NF")});
    ASSERT_TRUE(window->OpenScript(path, 1));
    window->SelectLine(0);
    // The canceller lives for the rest of the test, so the line dialog that opens for the code 4
    // line is rejected.
    DialogCanceller cancel;
    window->EditCurrentLine();
    EXPECT_TRUE(window->document().EditCancelled);
    EXPECT_EQ(script().line(0).Params, QStringLiteral("notepad|NF"));
    // A cancelled dialog must not mark the document modified.
    EXPECT_FALSE(window->document().modified());
}

TEST_F(MainWindowTest, LinesMoveByDragAsSeenBeforeTheMove)
{
    const QString path = writeScript(QStringLiteral("abc.vlm"), {QStringLiteral("1\tA"), QStringLiteral("1\tB"),
                                                                 QStringLiteral("1\tC")});
    ASSERT_TRUE(window->OpenScript(path, 1));
    // Builds the payload of a line drag: the source row as decimal text under kLineMime. The
    // unique_ptr frees it at the end of the full expression that passes get() to dropOnList.
    auto lineDrag = [](int source) {
        auto *m = new QMimeData;
        m->setData(QLatin1String(kLineMime), QByteArray::number(source));
        return std::unique_ptr<QMimeData>(m);
    };
    // Dropping a line on its own row returns false and changes nothing, not even the modified
    // state.
    EXPECT_FALSE(window->dropOnList(lineDrag(1).get(), 1));
    EXPECT_EQ(linesOf(script()), (QStringList{"1:A", "1:B", "1:C"}));
    EXPECT_FALSE(window->document().modified());

    EXPECT_TRUE(window->dropOnList(lineDrag(0).get(), 2));
    EXPECT_EQ(linesOf(script()), (QStringList{"1:B", "1:A", "1:C"}));
    EXPECT_EQ(window->currentIndex(), 1);
    // A single move leaves two undo steps, which is why two undos are needed further down.
    EXPECT_EQ(window->document().undo().UndoSteps(), 2);

    // Onto the trailing row: to the end.
    EXPECT_TRUE(window->dropOnList(lineDrag(0).get(), 3));
    EXPECT_EQ(linesOf(script()), (QStringList{"1:A", "1:C", "1:B"}));

    // Two undos put the last move back.
    window->actions().trigger(ActionId::Undo);
    window->actions().trigger(ActionId::Undo);
    EXPECT_EQ(linesOf(script()), (QStringList{"1:B", "1:A", "1:C"}));
}

TEST_F(MainWindowTest, DropEventsOnTheListInsertCommandsAndOpenScripts)
{
    const QString path = writeScript(QStringLiteral("ziel.vlm"), {QStringLiteral("3\tA|I0")});
    ASSERT_TRUE(window->OpenScript(path, 1));
    // The window is shown so that visualRect and the viewport have real geometry for the synthetic
    // drag events.
    window->resize(900, 600);
    window->show();
    QTreeView *list = window->list();
    QWidget *viewport = list->viewport();

    // A palette command dropped on row 1 lands before it and opens its dialog.
    QMimeData command;
    command.setData(QLatin1String(kCommandMime), QByteArray::number(Cmd::Kommentar));
    // The point is the centre of row 0 in column 1, and every drag in this test is aimed there.
    const QPoint onFirst = list->visualRect(window->model()->index(0, 1)).center();
    QDragEnterEvent enter(onFirst, Qt::CopyAction | Qt::MoveAction, &command, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    // A drag carrying kCommandMime must be accepted at enter, or the drop would never be
    // delivered.
    EXPECT_TRUE(enter.isAccepted());
    host.queueText(QStringLiteral("gezogen"));
    QDropEvent drop(onFirst, Qt::CopyAction | Qt::MoveAction, &command, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The short wait lets queued events run before the script is checked.
    QTest::qWait(50);
    EXPECT_EQ(linesOf(script()), (QStringList{"1:gezogen", "3:A|I0"}));

    // Files from the desktop: only scripts are taken.
    QMimeData text;
    // Only the name is judged at drag enter: the .txt file is never created and is still refused.
    text.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("notiz.txt")))});
    QDragEnterEvent refused(onFirst, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &refused);
    EXPECT_FALSE(refused.isAccepted());

    // The extension is written in capitals, so accepting it shows that the check does not depend
    // on letter case.
    const QString other = writeScript(QStringLiteral("ANDERES.VLM"), {QStringLiteral("19\tStart")},
                                      QStringLiteral("Anderes"));
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(other)});
    QDragEnterEvent offered(onFirst, Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &offered);
    EXPECT_TRUE(offered.isAccepted());
    host.queueAnswer(Answer::No); // do not save the changed script
    QDropEvent fileDrop(onFirst, Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &fileDrop);
    QTest::qWait(50);
    EXPECT_EQ(host.shown.last().text, QStringLiteral("Änderungen am Skript speichern?"));
    // The dropped file replaces the whole script, title included, and a freshly opened script
    // starts with an empty undo list.
    EXPECT_EQ(linesOf(script()), QStringList{QStringLiteral("19:Start")});
    EXPECT_EQ(child<QLineEdit>("T_Titel")->text(), QStringLiteral("Anderes"));
    EXPECT_TRUE(window->document().undo().isEmpty());
    window->hide();
}

TEST_F(MainWindowTest, SavedScriptReadsBackByteForByte)
{
    window->NewScript();
    // The last argument 1 inserts at the given index, so the new script ends up with these two
    // lines in order.
    window->document().InsertLine(ScriptLine{Cmd::Meldung, QStringLiteral("Grüße¶zweite Zeile|I0TTitel"), 0}, 0, 1);
    window->document().InsertLine(ScriptLine{Cmd::Kommentar, QStringLiteral("aus"), LineFlag::CommentedOut}, 1, 1);
    child<QLineEdit>("T_Titel")->setText(QStringLiteral("Gespeichert"));
    // The title field and the header are both set, so the saved header carries "Gespeichert"
    // whichever of the two the save reads.
    script().header.Title = QStringLiteral("Gespeichert");
    // A new script always asks for a name; one without extension gets ".VLM".
    const QString chosen = dir.filePath(QStringLiteral("ergebnis"));
    host.queueChoice(chosen);
    ASSERT_TRUE(window->SaveCurrentScript());
    EXPECT_EQ(host.shown.last().kind, QStringLiteral("file"));
    EXPECT_EQ(host.shown.last().title, QStringLiteral("Skript speichern als"));
    // The recorded file box was a save dialog, not an open dialog.
    EXPECT_TRUE(host.shown.last().save);
    // "ergebnis" was chosen without an extension, so the file is written as "ergebnis.VLM".
    const QString saved = chosen + QStringLiteral(".VLM");
    ASSERT_TRUE(QFileInfo::exists(saved));
    EXPECT_FALSE(window->document().modified());
    const QByteArray first = test::readFile(saved);

    // Reopening and then using Save As under a new name must produce a file equal byte for byte to
    // the first save. This proves that reading and writing round-trip.
    ASSERT_TRUE(window->OpenScript(saved, 1));
    EXPECT_EQ(linesOf(script()).size(), 2);
    const QString copy = dir.filePath(QStringLiteral("kopie.vlm"));
    host.queueChoice(copy);
    ASSERT_TRUE(window->SaveAs());
    EXPECT_EQ(test::readFile(copy), first);
    // After Save As, the header points at the copy, so later saves go there.
    EXPECT_EQ(script().header.FileName, copy);

    // Save as an existing file asks before replacing it.
    host.queueChoice(saved);
    host.queueAnswer(Answer::No);
    // Answering No to the replace question makes SaveAs return false and keeps the previous file
    // name.
    EXPECT_FALSE(window->SaveAs());
    EXPECT_EQ(script().header.FileName, copy);
}

TEST_F(MainWindowTest, AFailedSaveKeepsTheChangesAndStopsTheCaller)
{
    const QString path = writeScript(QStringLiteral("daten.vlm"), {QStringLiteral("3\tA|I0")});
    ASSERT_TRUE(window->OpenScript(path, 1));
    window->document().InsertLine(ScriptLine{Cmd::Kommentar, QStringLiteral("neu"), 0}, 0, 1);
    const QStringList before = linesOf(script());
    // The file's folder is gone: the write fails.
    script().header.FileName = dir.filePath(QStringLiteral("weg/daten.vlm"));
    host.queueAnswer(Answer::Yes);
    // The user says Yes to saving, the write fails, and ConfirmSaveChanges returns false so the
    // caller stops. The lines and the modified flag both survive.
    EXPECT_FALSE(window->ConfirmSaveChanges());
    EXPECT_TRUE(window->document().modified());
    EXPECT_EQ(linesOf(script()), before);

    // Quitting: yes to quit, yes to save, the save fails: the window stays with its script.
    host.queueAnswer(Answer::Yes);
    host.queueAnswer(Answer::Yes);
    EXPECT_FALSE(window->requestQuit());
    EXPECT_EQ(linesOf(script()), before);
    // The aborted quit wrote no settings file.
    EXPECT_FALSE(QFileInfo::exists(paths.settingsFile));

    // A new script whose name dialog is cancelled is not lost either.
    window->document().newScript();
    window->document().InsertLine(ScriptLine{Cmd::Kommentar, QStringLiteral("x"), 0}, 0, 1);
    host.queueAnswer(Answer::Yes);
    // The chooser for the new script's name is cancelled. The confirm returns false and the
    // changes stay marked as modified.
    host.queueChoiceCancel();
    EXPECT_FALSE(window->ConfirmSaveChanges());
    EXPECT_TRUE(window->document().modified());
    // An empty script has nothing to save as: a beep.
    window->document().newScript();
    const int beeps = beeper.count;
    // SaveAs on a script with no lines returns false and beeps exactly once.
    EXPECT_FALSE(window->SaveAs());
    EXPECT_EQ(beeper.count, beeps + 1);
}

TEST_F(MainWindowTest, QuitAsksThenWritesSettingsPlaceAndRecentList)
{
    const QString path = writeScript(QStringLiteral("letztes.vlm"), {QStringLiteral("3\tA|I0")}, QStringLiteral("Zuletzt"));
    ASSERT_TRUE(window->OpenScript(path, 1));
    // Answering No to the quit question returns false before anything is written.
    host.queueAnswer(Answer::No);
    EXPECT_FALSE(window->requestQuit());
    EXPECT_EQ(host.shown.last().text, QStringLiteral("Velmo 2.0 beenden?"));
    EXPECT_EQ(host.shown.last().title, QStringLiteral("Programmende"));
    EXPECT_FALSE(QFileInfo::exists(paths.settingsFile));

    host.queueAnswer(Answer::Yes);
    // The script is unchanged after opening, so one Yes is enough: no save question comes between.
    EXPECT_TRUE(window->requestQuit());
    // The settings file records the open script's path and keys for the window placement.
    const EditorSettings s = ReadSettings(paths.settingsFile);
    EXPECT_EQ(s.Skript, path);
    const QString ini = QString::fromUtf8(test::readFile(paths.settingsFile));
    EXPECT_TRUE(ini.contains(QStringLiteral("Main_X"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("Main_B")));
    // A new RecentFiles over the same registry file reads back what quitting stored. Its first
    // caption numbers the entry and uses the script title.
    RecentFiles again(8, paths.registryFile);
    ASSERT_TRUE(again.load());
    ASSERT_FALSE(again.visibleEntries().isEmpty());
    EXPECT_EQ(again.visibleEntries().first().path, path);
    EXPECT_EQ(again.captions().first(), QStringLiteral("&1. Zuletzt"));
}

TEST_F(MainWindowTest, RecentEntryOfAMissingFileGoesAwaySilently)
{
    const QString a = writeScript(QStringLiteral("a.vlm"), {QStringLiteral("1\ta")}, QStringLiteral("A"));
    const QString b = writeScript(QStringLiteral("b.vlm"), {QStringLiteral("1\tb")}, QStringLiteral("A"));
    ASSERT_TRUE(window->OpenScript(a, 1));
    ASSERT_TRUE(window->OpenScript(b, 1));
    // Same title, different files: both stay.
    EXPECT_EQ(window->recentFiles().visibleEntries().size(), 2);
    auto *first = window->findChild<QAction *>(QStringLiteral("M_Recent0"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->text(), QStringLiteral("&1. A"));
    QFile::remove(a);
    const int shown = int(host.shown.size());
    // With b opened last, index 1 is the entry for a, whose file has just been removed. It is
    // dropped with no box shown, and the second menu slot is hidden.
    window->OpenRecent(1);
    EXPECT_EQ(host.shown.size(), shown);
    EXPECT_EQ(window->recentFiles().visibleEntries().size(), 1);
    EXPECT_FALSE(window->findChild<QAction *>(QStringLiteral("M_Recent1"))->isVisible());
}

TEST_F(MainWindowTest, KeysInTheListMoveJumpAndInsert)
{
    const QString path = writeScript(QStringLiteral("keys.vlm"), {QStringLiteral("1\tA"), QStringLiteral("19\tMarke"),
                                                                  QStringLiteral("1\tC")});
    ASSERT_TRUE(window->OpenScript(path, 1));
    QTreeView *list = window->list();
    window->SelectLine(0);
    // Ctrl+Down moves the current line one place down, and the selection follows it to index 1.
    QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(linesOf(script()), (QStringList{"19:Marke", "1:A", "1:C"}));
    EXPECT_EQ(window->currentIndex(), 1);
    // Alt+Up finds the label above; Alt+Down finds none below and beeps.
    QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(window->currentIndex(), 0);
    const int beeps = beeper.count;
    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(beeper.count, beeps + 1);
    // The trailing row cannot move.
    window->SelectLine(3);
    // The trailing row holds no line, so Ctrl+Up only beeps and the line count stays at 3.
    QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(beeper.count, beeps + 2);
    EXPECT_EQ(script().LineCount(), 3);
    // Space inserts an empty line before the current one.
    window->SelectLine(1);
    // The empty line appears as "0:". The current index moves to 2 so that it stays on line "A".
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(linesOf(script()), (QStringList{"19:Marke", "0:", "1:A", "1:C"}));
    EXPECT_EQ(window->currentIndex(), 2);
    // Shift + letter goes to the palette.
    window->show();
    // The window must be shown and active for focus changes to register, and hasFocus below
    // depends on that.
    QApplication::setActiveWindow(window.get());
    list->setFocus();
    // Shift with a letter moves focus to the palette and picks an entry starting with that letter.
    // The edit button then reads "&Einsetzen" instead of "B&earbeiten".
    QTest::keyClick(list, Qt::Key_W, Qt::ShiftModifier);
    EXPECT_TRUE(window->palette()->hasFocus());
    EXPECT_TRUE(window->palette()->currentItem()->text().startsWith(u'W'));
    EXPECT_EQ(child<QPushButton>("B_Edit")->text(), QStringLiteral("&Einsetzen"));
    list->setFocus();
    EXPECT_EQ(child<QPushButton>("B_Edit")->text(), QStringLiteral("B&earbeiten"));
    // Delete takes the selected lines; the trailing row stays.
    window->DoSelectBlock(2, 3);
    window->actions().trigger(ActionId::DeleteLines);
    EXPECT_EQ(linesOf(script()), (QStringList{"19:Marke", "1:C"}));
    window->hide();
}

TEST_F(MainWindowTest, InsertingBeyondTheLineLimitIsRefusedAndSaid)
{
    // The lines are appended straight to the script. scriptReplaced and ShowScript then let the
    // document and the list catch up with the new count.
    for (int i = 0; i <= kMaxLineIndex; ++i)
        script().appendLine(ScriptLine{Cmd::Kommentar, QStringLiteral("x"), 0});
    window->document().scriptReplaced();
    window->ShowScript(0);
    const int lines = script().LineCount();
    const int beeps = beeper.count;
    // At the limit, the insert is refused: the count is unchanged, there is one beep, and a
    // message box is shown.
    window->actions().trigger(ActionId::InsertEmptyLine);
    EXPECT_EQ(script().LineCount(), lines);
    EXPECT_EQ(beeper.count, beeps + 1);
    EXPECT_EQ(host.shown.last().kind, QStringLiteral("message"));
}

TEST_F(MainWindowTest, HelpShowsThePageOfTheCurrentCommand)
{
    const QString path = writeScript(QStringLiteral("hilfe.vlm"), {QStringLiteral("4\tnotepad|NF")});
    ASSERT_TRUE(window->OpenScript(path, 1));
    window->actions().trigger(ActionId::Help);
    HelpWindow *help = window->helpWindow();
    ASSERT_TRUE(help);
    // The help window opens on the topic of the current line's command, which is the Starte line.
    EXPECT_EQ(help->topic(), 1004);
    const QString page = help->browser()->toPlainText();
    EXPECT_TRUE(page.contains(QStringLiteral("Starte")));
    EXPECT_TRUE(page.contains(QStringLiteral("Shell-Befehl ausführen")));
    EXPECT_TRUE(page.contains(QStringLiteral("Warten, bis beendet")));
    // The page text has no "&", so menu mnemonic markers are removed from the command names.
    EXPECT_FALSE(page.contains(u'&'));
    // Any other topic gives the list of all commands.
    const QString index = HelpPage(1000);
    for (int code : {Cmd::Meldung, Cmd::TaskleistenSymbol, Cmd::DateiAendern})
        EXPECT_TRUE(index.contains(GetCommandInfo(code).Name.toHtmlEscaped())) << code;
    help->close();
}

TEST_F(MainWindowTest, FirstActivationWarnsAboutAMissingScriptAndOffersTheChooser)
{
    // This second window shares the fixture's interpreter, host and paths, so its boxes are
    // recorded in the same host.shown list.
    MainWindow fresh(*interpreter, host, beeper, paths);
    fresh.setStartFile(dir.filePath(QStringLiteral("verschwunden.vlm")));
    host.queueChoiceCancel();
    fresh.firstActivation();
    ASSERT_GE(host.shown.size(), 2);
    // The warning is the second box from the end, because the file chooser that follows it is
    // recorded last.
    const auto &warning = host.shown[host.shown.size() - 2];
    EXPECT_EQ(warning.title, QStringLiteral("Skript nicht gefunden"));
    EXPECT_EQ(warning.text, QStringLiteral("Das zuvor geladene Skript\n") + dir.filePath(QStringLiteral("verschwunden.vlm"))
                                + QStringLiteral("\nkonnte nicht gefunden werden."));
    EXPECT_EQ(host.shown.last().kind, QStringLiteral("file"));
    EXPECT_EQ(host.shown.last().title, QStringLiteral("Skript öffnen"));
    // With the chooser cancelled, the fresh window is left with an empty script showing only the
    // trailing row.
    EXPECT_EQ(fresh.model()->rowCount(), 1);
}

TEST_F(MainWindowTest, RawParameterEditChangesTheLineAndMarksItChanged)
{
    const QString path = writeScript(QStringLiteral("roh.vlm"), {QStringLiteral("3\tHallo|I0")});
    ASSERT_TRUE(window->OpenScript(path, 1));
    host.queueText(QStringLiteral("Roh|X9"));
    // A right press with Ctrl, Shift and Alt opens the raw parameter box instead of the context
    // menu.
    window->listRightPress(0, QPoint(10, 10), Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    ASSERT_FALSE(host.shown.isEmpty());
    // The title numbers the line from one, and the text starts with the command name and ends with
    // its number.
    EXPECT_EQ(host.shown.last().title, QStringLiteral("Befehlscode Zeile 1"));
    EXPECT_TRUE(host.shown.last().text.endsWith(QStringLiteral("\nBefehlsnr. 3")));
    EXPECT_TRUE(host.shown.last().text.startsWith(QStringLiteral("Meldung")));
    EXPECT_EQ(host.shown.last().initial, QStringLiteral("Hallo|I0"));
    EXPECT_EQ(script().line(0).Params, QStringLiteral("Roh|X9"));
    // No undo step, but quitting must not lose it.
    EXPECT_TRUE(window->document().undo().isEmpty());
    EXPECT_TRUE(window->document().modified());
}

TEST_F(MainWindowTest, ContextMenuNamesTheLinesStateAndHoverHelpFollowsTheMouse)
{
    const QString path = writeScript(QStringLiteral("menu.vlm"), {QStringLiteral("-- 3\tHallo|I0"),
                                                                  QStringLiteral("3\tZwei|I0")});
    ASSERT_TRUE(window->OpenScript(path, 1));
    // The breakpoint is set directly on the script's line, so the menu can only learn of it from
    // the line's flags.
    script().editLine(1).Flags |= LineFlag::Breakpoint;
    window->listRightPress(0, QPoint(10, 10), Qt::NoModifier);
    auto *popup = window->findChild<QMenu *>(QStringLiteral("MT_Popup"));
    ASSERT_TRUE(popup);
    // The menu's default entry is the edit entry.
    EXPECT_EQ(popup->defaultAction()->text(), QStringLiteral("&Bearbeiten..."));
    // The toggle entries name the state they would switch to: the commented-out line offers "aus"
    // for its comment toggle and "ein" for its breakpoint.
    EXPECT_EQ(window->actions().contextAction("Mp_Kommentierung")->text(), QStringLiteral("&Kommentierung aus"));
    EXPECT_EQ(window->actions().contextAction("Mp_Haltepunkt")->text(), QStringLiteral("&Haltepunkt ein"));
    popup->hide();
    // A right press also makes that row current before the menu texts are set for it.
    window->listRightPress(1, QPoint(10, 10), Qt::NoModifier);
    EXPECT_EQ(window->currentIndex(), 1);
    EXPECT_EQ(window->actions().contextAction("Mp_Haltepunkt")->text(), QStringLiteral("&Haltepunkt aus"));
    EXPECT_EQ(window->actions().contextAction("Mp_Kommentierung")->text(), QStringLiteral("&Kommentierung ein"));
    popup->hide();

    // showRowHover takes a row number; row 2 is the trailing row and clears the info text.
    window->showRowHover(1);
    EXPECT_EQ(window->infoText(), QStringLiteral("Meldung: ") + GetCommandInfo(Cmd::Meldung).Description);
    window->showRowHover(2);
    EXPECT_EQ(window->infoText(), QString());
    // Entering the title field or the description label replaces the info text with a fixed hint
    // for that control.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(child<QLineEdit>("T_Titel"), &enter);
    EXPECT_EQ(window->infoText(), QStringLiteral("Skriptbeschreibung"));
    QCoreApplication::sendEvent(child<QLabel>("L_Beschr"), &enter);
    EXPECT_EQ(window->infoText(), QStringLiteral("Erläuterung des aktuellen Skriptbefehls"));

    // Typing a title is a change of the script.
    QTest::keyClicks(child<QLineEdit>("T_Titel"), QStringLiteral("X"));
    EXPECT_EQ(script().header.Title, QStringLiteral("TestX"));
    EXPECT_TRUE(window->document().modified());
}

TEST_F(MainWindowTest, EditsKeepTheViewWhereItWas)
{
    QStringList lines;
    // Three hundred lines are enough to make the list scroll, and the ASSERT_GT below checks that.
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("1\tZeile %1").arg(i);
    const QString path = writeScript(QStringLiteral("lang.vlm"), lines);
    ASSERT_TRUE(window->OpenScript(path, 1));
    window->resize(900, 600);
    window->show();
    QTest::qWait(20);
    QScrollBar *bar = window->list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    bar->setValue(100);
    // The row at y 40 in the viewport is on screen after scrolling to 100, so selecting it needs
    // no scrolling.
    const int row = window->list()->indexAt(QPoint(5, 40)).row();
    window->SelectLine(row);
    EXPECT_EQ(bar->value(), 100);
    // An inserted line changes the row count; the view stays put.
    window->actions().trigger(ActionId::InsertEmptyLine);
    EXPECT_EQ(script().LineCount(), 301);
    EXPECT_EQ(bar->value(), 100);
    // The empty line goes before the current one, so the selection moves to row+1 and stays on the
    // same line.
    EXPECT_EQ(window->currentIndex(), row + 1);
    window->actions().trigger(ActionId::DeleteLines);
    // The deletion also leaves the scroll value at 100.
    EXPECT_EQ(bar->value(), 100);
    window->hide();
}

TEST_F(MainWindowTest, InsertAfterPutsTheCommandBehindTheCurrentLine)
{
    const QString path = writeScript(QStringLiteral("nach.vlm"), {QStringLiteral("1\tA"), QStringLiteral("1\tB")});
    ASSERT_TRUE(window->OpenScript(path, 1));
    window->settings().InsertAfter = true;
    QListWidget *p = window->palette();
    p->setCurrentItem(p->findItems(QStringLiteral("***"), Qt::MatchExactly).first());
    window->SelectLine(0);
    host.queueText(QStringLiteral("dahinter"));
    window->InsertPaletteCommand();
    EXPECT_EQ(linesOf(script()), (QStringList{"1:A", "1:dahinter", "1:B"}));
    EXPECT_EQ(window->currentIndex(), 1);
    // Without InsertAfter and AppendNew: before the current line.
    window->settings().InsertAfter = false;
    host.queueText(QStringLiteral("davor"));
    window->InsertPaletteCommand();
    EXPECT_EQ(linesOf(script()), (QStringList{"1:A", "1:davor", "1:dahinter", "1:B"}));
}

TEST_F(MainWindowTest, LinesAndTheWholeScriptGoToTheClipboard)
{
    const QString path = writeScript(QStringLiteral("clip.vlm"), {QStringLiteral("29\t[a]=1|"),
                                                                  QStringLiteral("1\tdrin"), QStringLiteral("18\t")},
                                     QStringLiteral("Ablage"));
    ASSERT_TRUE(window->OpenScript(path, 1));
    // Nothing to paste yet: "Einfügen" and its button are off until lines are copied.
    EXPECT_FALSE(window->actions().action(ActionId::Paste)->isEnabled());
    EXPECT_FALSE(child<QToolButton>("F_Icon5")->isEnabled());
    // DoSelectBlock counts from one and includes both ends, so rows 2 to 3 select "drin" and "Ende
    // Wenn".
    window->DoSelectBlock(2, 3);
    window->actions().trigger(ActionId::Copy);
    EXPECT_TRUE(window->actions().action(ActionId::Paste)->isEnabled());
    // The system clipboard gets the rows as displayed but without the block indentation, each
    // ended by CR LF.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("***  drin\r\nEnde Wenn\r\n"));
    EXPECT_EQ(window->document().LineClipboard.size(), 2);
    window->SelectLine(0);
    window->actions().trigger(ActionId::Paste);
    EXPECT_EQ(linesOf(script()), (QStringList{"1:drin", "18:", "29:[a]=1|", "1:drin", "18:"}));
    EXPECT_EQ(window->document().undo().UndoSteps(), 2);

    window->actions().trigger(ActionId::ScriptToClipboard);
    const QString all = QApplication::clipboard()->text();
    // The whole-script text starts with the title and the path in brackets and a blank line, then
    // lists every row.
    EXPECT_TRUE(all.startsWith(QStringLiteral("Ablage\t(") + path + QStringLiteral(")\r\n\r\n***  drin\r\n")));
    EXPECT_TRUE(all.endsWith(QStringLiteral("Ende Wenn\r\n\r\n")));
    // In the whole-script text, the copy of "drin" inside the block keeps its three-space indent,
    // unlike the pasted one at the top.
    EXPECT_TRUE(all.contains(QStringLiteral("\r\n   ***  drin\r\n")));
}

TEST_F(MainWindowTest, ExtensionDependsOnTheFileNameNotOnDottedFolders)
{
    // A folder with a dot in its name must not count as the file's extension.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("ordner.d")));
    window->document().InsertLine(ScriptLine{Cmd::Kommentar, QStringLiteral("x"), 0}, 0, 1);
    script().header.FileName = dir.filePath(QStringLiteral("ordner.d/skript"));
    ASSERT_TRUE(window->SaveCurrentScript());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("ordner.d/skript.VLM"))));
    // The header already has a file name, so saving opens no chooser.
    EXPECT_EQ(shownCount(QStringLiteral("file")), 0);
}

TEST_F(MainWindowTest, QuittingANewScriptKeepsTheLastScriptInTheSettings)
{
    const QString last = writeScript(QStringLiteral("vorher.vlm"), {QStringLiteral("1\tx")});
    EditorSettings before;
    // The settings start out pointing at a script saved earlier.
    ASSERT_TRUE(WriteSettings(before, last, paths.settingsFile));
    window->NewScript();
    host.queueAnswer(Answer::Yes);
    // The new script has no lines and no changes, so only the quit question is asked.
    ASSERT_TRUE(window->requestQuit());
    // Quitting with a new, unnamed script keeps the previous path in Skript instead of clearing
    // it.
    EXPECT_EQ(ReadSettings(paths.settingsFile).Skript, last);
}

TEST_F(MainWindowTest, AppendKeepsTheHeaderAndSelectsTheFirstAddedLine)
{
    const QString main = writeScript(QStringLiteral("haupt.vlm"), {QStringLiteral("1\teins"), QStringLiteral("1\tzwei")},
                                     QStringLiteral("Haupt"));
    const QString extra = writeScript(QStringLiteral("extra.vlm"), {QStringLiteral("19\tExtra"), QStringLiteral("45\t")},
                                      QStringLiteral("Extra"));
    ASSERT_TRUE(window->OpenScript(main, 1));
    host.queueChoice(extra);
    // Append takes the extra script's lines from a file chooser titled "Skript dazuladen".
    window->actions().trigger(ActionId::Append);
    EXPECT_EQ(host.shown.last().title, QStringLiteral("Skript dazuladen"));
    EXPECT_EQ(linesOf(script()), (QStringList{"1:eins", "1:zwei", "19:Extra", "45:"}));
    EXPECT_EQ(script().header.Title, QStringLiteral("Haupt"));
    EXPECT_EQ(script().header.FileName, main);
    EXPECT_EQ(child<QLineEdit>("T_Titel")->text(), QStringLiteral("Haupt"));
    // The appended lines go at the end, the header stays the main script's, and the first added
    // line, index 2, becomes current.
    EXPECT_EQ(window->currentIndex(), 2);
    EXPECT_TRUE(window->document().modified());
    // Opening another script asks about the changes first; Cancel keeps everything.
    host.queueAnswer(Answer::Cancel);
    // The appended lines leave the script modified, so Open first asks about saving. Cancel stops
    // the open with all four lines in place.
    window->actions().trigger(ActionId::Open);
    EXPECT_EQ(host.shown.last().text, QStringLiteral("Änderungen am Skript speichern?"));
    EXPECT_EQ(linesOf(script()).size(), 4);
}

TEST_F(MainWindowTest, FirstActivationOpensTheScriptEditedLast)
{
    const QString last = writeScript(QStringLiteral("zuletzt.vlm"), {QStringLiteral("1\tweiter")},
                                     QStringLiteral("Zuletzt"));
    // The settings are written before the window is built, so its constructor reads Skript from
    // them.
    ASSERT_TRUE(WriteSettings(EditorSettings(), last, paths.settingsFile));
    // A separate interpreter gives the fresh window its own script, which the test reads through
    // other.script.
    Interpreter other(&host);
    MainWindow fresh(other, host, beeper, paths);
    EXPECT_EQ(fresh.settings().Skript, last);
    fresh.setStartFile(fresh.settings().Skript);
    fresh.firstActivation();
    EXPECT_EQ(linesOf(other.script), QStringList{QStringLiteral("1:weiter")});
    EXPECT_EQ(fresh.findChild<QLineEdit *>(QStringLiteral("T_Titel"))->text(), QStringLiteral("Zuletzt"));
    EXPECT_EQ(fresh.currentIndex(), 0);
    // The remembered file exists, so it opens without a warning or a file chooser.
    EXPECT_EQ(shownCount(QStringLiteral("file")), 0);
}

TEST_F(MainWindowTest, ChangedSettingsRedrawTheListAndThePalette)
{
    const QString path = writeScript(QStringLiteral("opt.vlm"), {QStringLiteral("19\tStart"), QStringLiteral("1\tx")});
    ASSERT_TRUE(window->OpenScript(path, 1));
    window->SelectLine(1);
    // Before the change, a comment row shows "***" and its text.
    EXPECT_EQ(window->model()->rowText(1), QStringLiteral("***  x"));
    window->settings().Indent = true;
    window->settings().BlockIndent = 2;
    window->settings().DoHide = true;
    window->settings().ZeigeBeschr = false;
    // settingsChanged applies all four settings in one call: it redraws the rows, rebuilds the
    // palette, hides the description label and keeps the current line.
    window->settingsChanged();
    // Comments and labels stay at the left when "Indent" is on; other lines move right.
    EXPECT_EQ(window->model()->rowText(1), QStringLiteral("***  x"));
    EXPECT_EQ(window->model()->rowText(0), QStringLiteral("::  Start"));
    EXPECT_EQ(child<QGroupBox>("Fr_Commands")->title(), QStringLiteral("Gängige Befehle"));
    // isVisibleTo checks the label against the window, which works without showing the window.
    EXPECT_FALSE(child<QLabel>("L_Beschr")->isVisibleTo(window.get()));
    EXPECT_EQ(window->currentIndex(), 1);
}
