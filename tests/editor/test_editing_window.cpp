// The editing commands in the main window: the search and replace prompts with their refusals
// and results, translation, the printout as a PDF checked page by page, and the run stopped
// before lines move.
#include "editor_window_fixture.h"
#include "editor/core/beeper.h"
#include "editor/ui/actions.h"
#include "editor/ui/editing_commands.h"
#include "editor/ui/goto_dialog.h"
#include "editor/ui/main_window.h"
#include "editor/ui/script_model.h"
#include "interpreter/interpreter.h"
#include "platform/host.h"
#include "test_util.h"

#include <QAction>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

using namespace velmo;

namespace {

// Same "Code:Params" rendering as in the core editing tests; flags are not included.
QStringList linesOf(const Script &s)
{
    QStringList out;
    for (int i = 0; i < s.LineCount(); ++i)
        out << QString::number(s.line(i).Code) + u':' + s.line(i).Params;
    return out;
}

// Runs an outside tool and keeps only its standard output, decoded as UTF-8; a tool that fails to
// start or finish within 30 seconds yields whatever was read.
QString toolOutput(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class EditingWindowTest : public test::EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        // Printouts go into a "pdf" folder under the fixture's folder, which the print test
        // expects in the file's path.
        interpreter->services.pdfFolder = dir.filePath(QStringLiteral("pdf"));
    }

    // Opens a script of "code<TAB>params" lines.
    void open(const QStringList &lines, const QString &title = QStringLiteral("Test"))
    {
        // A title line opened by ^, a second header line, then each script line, all ended by
        // CRLF.
        QByteArray bytes = "^" + title.toUtf8() + "\r\n\xB0" "1.2\r\n";
        for (const QString &l : lines)
            bytes += l.toUtf8() + "\r\n";
        const QString path = dir.filePath(QStringLiteral("s.VLM"));
        test::writeFile(path, bytes);
        ASSERT_TRUE(window->OpenScript(path, 1));
        // Forgets prompts shown while opening, so each test counts only what its own actions show.
        host.shown.clear();
    }

    void trigger(ActionId id) { window->actions().trigger(id); }
    Script &script() { return interpreter->script; }
    // Tests read the remembered search term and the last PDF path from this child of the window.
    EditingCommands *commands() { return window->findChild<EditingCommands *>(); }
    // The most recent prompt or message the scripted host recorded; at least one entry must exist.
    const ScriptedHost::Shown &lastShown() { return host.shown.last(); }

};

} // namespace

TEST_F(EditingWindowTest, SearchAndSearchNext)
{
    open({"3\tHallo|I0", "3\tnichts|I0", "3\thallo Welt|I0", "20\tx"});
    for (ActionId id : {ActionId::Search, ActionId::SearchNext, ActionId::Replace, ActionId::Translate, ActionId::Print})
        EXPECT_TRUE(window->actions().action(id)->isEnabled());
    window->SelectLine(0);

    // Queued answers are handed to prompts in order; this one fills the search prompt.
    host.queueText(QStringLiteral("HALLO"));
    trigger(ActionId::Search);
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(lastShown().kind, QStringLiteral("text"));
    EXPECT_EQ(lastShown().text, QStringLiteral("Bitte Suchbegriff eingeben"));
    EXPECT_EQ(lastShown().title, QStringLiteral("Suchen"));
    // Row 0 also holds "Hallo", but the search begins at row 1, so it lands on row 2.
    EXPECT_EQ(window->currentIndex(), 2); // from the line after the current row
    EXPECT_EQ(commands()->searchTerm(), QStringLiteral("HALLO"));

    // Search next asks nothing once a term is remembered, and never finds the same line again.
    trigger(ActionId::SearchNext);
    EXPECT_EQ(host.shown.size(), 1);
    EXPECT_EQ(window->currentIndex(), 2);
    // No match below row 2: the selection stays, no prompt appears and one beep sounds.
    EXPECT_EQ(beeper.count, 1);

    // The remembered term is the prompt's default; Cancel changes nothing.
    window->SelectLine(0);
    host.queueCancel();
    trigger(ActionId::Search);
    EXPECT_EQ(lastShown().initial, QStringLiteral("HALLO"));
    EXPECT_EQ(window->currentIndex(), 0);
    EXPECT_EQ(beeper.count, 1);
    EXPECT_FALSE(window->document().modified());
}

TEST_F(EditingWindowTest, SearchNextWithoutTermAsks)
{
    open({"3\ta|I0", "20\tTasten"});
    window->SelectLine(0);
    host.queueText(QStringLiteral("tasten"));
    trigger(ActionId::SearchNext);
    // With no remembered term the prompt appears once and its answer drives the search, reaching
    // "Tasten" on row 1.
    EXPECT_EQ(host.shown.size(), 1);
    EXPECT_EQ(window->currentIndex(), 1);
}

TEST_F(EditingWindowTest, ReplaceRefusalsResultAndOneUndo)
{
    open({"3\tHallo hallo|I0", "3\tnichts|I0", "20\tHALLO"});
    window->SelectLine(1);

    struct Refusal {
        QString term, replacement;
        const char *message;
    };
    const Refusal refusals[] = {
        {QStringLiteral("ha"), QString(), "Suchbegriff für Suchen&Ersetzen muss min. 3 Zeichen lang sein!"},
        {QStringLiteral("hallo"), QStringLiteral("it's"), "Ungültiges Zeichen in Ersetzungsbegriff!"},
        {QStringLiteral("hallo"), QStringLiteral("a|b"), "Ungültiges Zeichen in Ersetzungsbegriff!"},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.message);
        host.shown.clear();
        host.queueText(r.term);
        // The short term is refused before the replacement is asked for, so only the term is
        // queued in that case.
        if (!r.replacement.isEmpty())
            host.queueText(r.replacement);
        trigger(ActionId::Replace);
        EXPECT_EQ(lastShown().kind, QStringLiteral("message"));
        EXPECT_EQ(lastShown().text, QString::fromUtf8(r.message));
        EXPECT_EQ(lastShown().title, QStringLiteral("Fehler"));
        EXPECT_FALSE(window->document().modified());
    }

    host.shown.clear();
    host.queueText(QStringLiteral("hallo"));
    host.queueText(QStringLiteral("Welt"));
    trigger(ActionId::Replace);
    // Three boxes: the term prompt, the replacement prompt and the result.
    ASSERT_EQ(host.shown.size(), 3);
    EXPECT_EQ(host.shown[1].text, QStringLiteral("Bitte Ersetzungsbegriff eingeben"));
    EXPECT_EQ(host.shown[1].title, QStringLiteral("Ersetzen"));
    // 2 counts changed lines: row 0 has two hits and row 2 one.
    EXPECT_EQ(lastShown().text, QStringLiteral("2 Begriffe ersetzt"));
    EXPECT_EQ(lastShown().title, QStringLiteral("Fertig"));
    EXPECT_EQ(linesOf(script()), QStringList({"3:Welt Welt|I0", "3:nichts|I0", "20:Welt"}));
    // The model's row 2 shows the new text, so the view is refreshed after the replace.
    EXPECT_EQ(window->model()->rowText(2).contains(QStringLiteral("Welt")), true);
    EXPECT_TRUE(window->document().modified());
    EXPECT_EQ(window->actions().action(ActionId::Undo)->text(), QStringLiteral("&Rückgängig: Änderung"));

    trigger(ActionId::Undo);
    EXPECT_EQ(linesOf(script()), QStringList({"3:Hallo hallo|I0", "3:nichts|I0", "20:HALLO"}));
    // The replace was the only step, so after its undo nothing is left to undo.
    EXPECT_FALSE(window->actions().action(ActionId::Undo)->isEnabled());

    // Nothing to change: a beep, no box.
    host.shown.clear();
    host.queueText(QStringLiteral("gibtsnicht"));
    host.queueText(QStringLiteral("x"));
    const int beeps = beeper.count;
    trigger(ActionId::Replace);
    EXPECT_EQ(beeper.count, beeps + 1);
    // Without any hit there is a beep instead of the result box, leaving just the two prompts.
    EXPECT_EQ(host.shown.size(), 2);
}

TEST_F(EditingWindowTest, TranslateWithAndWithoutList)
{
    open({"3\tDatei fehlt|I0", "1\tDatei"});
    // Yes picks German to English; No below picks English to German, and Cancel stops.
    host.queueAnswer(Answer::Yes);
    trigger(ActionId::Translate);
    EXPECT_EQ(host.shown.first().text, QStringLiteral("Deutsch=>Englisch (Ja) oder Englisch=>Deutsch (Nein)?"));
    EXPECT_EQ(host.shown.first().title, QStringLiteral("Skript übersetzen"));
    // Without a list in any searched folder the command still reports its count, 0.
    EXPECT_EQ(lastShown().text, QStringLiteral("0 Zeilen D=>E übersetzt"));
    EXPECT_EQ(lastShown().title, QStringLiteral("Übersetzung"));

    QDir().mkpath(paths.programDir);
    // A list in the program folder is found on the next run.
    test::writeFile(paths.programDir + QStringLiteral("/VMTrans.lst"), "Deutsch;English\nDatei;file\nfehlt;missing\n");
    host.queueAnswer(Answer::Yes);
    trigger(ActionId::Translate);
    EXPECT_EQ(lastShown().text, QStringLiteral("1 Zeilen D=>E übersetzt"));
    EXPECT_EQ(linesOf(script()), QStringList({"3:file missing|I0", "1:Datei"}));
    EXPECT_TRUE(window->document().modified());

    host.queueAnswer(Answer::No);
    trigger(ActionId::Translate);
    EXPECT_EQ(lastShown().text, QStringLiteral("1 Zeilen E=>D übersetzt"));
    EXPECT_EQ(linesOf(script()), QStringList({"3:Datei fehlt|I0", "1:Datei"}));

    host.shown.clear();
    host.queueAnswer(Answer::Cancel);
    trigger(ActionId::Translate);
    // Cancel ends the command after the question, so no result box follows it.
    EXPECT_EQ(host.shown.size(), 1);
}

TEST_F(EditingWindowTest, PrintoutPagesHeadingsAndFooters)
{
    struct Case {
        int lines;
        int pages;
    };
    // 61 lines need two pages, 120 exactly two, and five only one.
    for (const Case c : {Case{61, 2}, Case{120, 2}, Case{5, 1}}) {
        SCOPED_TRACE(c.lines);
        QStringList lines;
        for (int i = 1; i <= c.lines; ++i)
            lines << (i == 2 ? QStringLiteral("1\tKommentarzeile") : QStringLiteral("3\tZeile%1|I0").arg(i));
        open(lines, QStringLiteral("Druckprobe"));
        trigger(ActionId::Print);
        const QString pdf = commands()->lastPdf();
        ASSERT_TRUE(QFile::exists(pdf));
        // The printout is written under the fixture's pdf folder, and the message shown last ends
        // with its path.
        EXPECT_TRUE(pdf.contains(QStringLiteral("/pdf/Velmo-Druck-")));
        EXPECT_TRUE(lastShown().text.endsWith(pdf));
        // pdfinfo reports the page count; pdftotext with -layout then gives the text of each page.
        EXPECT_TRUE(toolOutput(QStringLiteral("pdfinfo"), {pdf})
                        .contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(c.pages))));
        const QString text = toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // pdftotext ends each page with a form feed; SkipEmptyParts drops the empty piece after
        // the last one.
        const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
        ASSERT_EQ(pages.size(), c.pages) << text.toStdString();
        for (int p = 0; p < c.pages; ++p) {
            // The text tool squeezes runs of blanks.
            EXPECT_EQ(pages[p].count(QRegularExpression(QStringLiteral("Druckprobe +\\(.*s\\.VLM\\)"))), 1);
            // Each page has one footer line with its number between dashes, counted from 1.
            EXPECT_EQ(pages[p].count(QRegularExpression(QStringLiteral("^ *- ?%1 ?-$").arg(p + 1),
                                                        QRegularExpression::MultilineOption)),
                      1);
        }
        EXPECT_TRUE(pages.first().contains(QStringLiteral("Zeile1")));
        EXPECT_TRUE(pages.first().contains(QStringLiteral("Kommentarzeile")));
        EXPECT_TRUE(pages.last().contains(QStringLiteral("Zeile%1").arg(c.lines)));
        EXPECT_FALSE(pages.first().contains(QStringLiteral("Zeile61")));
    }
    // An empty script only beeps.
    window->NewScript();
    const int beeps = beeper.count;
    trigger(ActionId::Print);
    EXPECT_EQ(beeper.count, beeps + 1);
}

TEST_F(EditingWindowTest, MovingWithTheScrollButtonStopsARunFirst)
{
    open({"3\ta|I0", "3\tb|I0"});
    window->SelectLine(0);
    interpreter->state.Running = true;
    // The scroll bar named VS_UpDown moves the selected line; the test drives it by setting its
    // value.
    auto *upDown = window->findChild<QScrollBar *>(QStringLiteral("VS_UpDown"));
    ASSERT_NE(upDown, nullptr);
    // Raising its value to 1 moves the selected line down: the run is stopped, a and b swap, and
    // the bar snaps back to 0.
    upDown->setValue(1);
    EXPECT_FALSE(interpreter->state.Running);
    EXPECT_EQ(linesOf(script()), QStringList({"3:b|I0", "3:a|I0"}));
    EXPECT_EQ(upDown->value(), 0);
}

TEST_F(EditingWindowTest, PasteOfTheStartBufferDoesNothing)
{
    open({"3\ta|I0"});
    window->SelectLine(0);
    window->actions().setAvailable(ActionId::Paste, true); // as Ctrl+V could reach it
    // The start buffer counts as nothing to paste, so the script, the modified state and the undo
    // list stay as they were.
    trigger(ActionId::Paste);
    EXPECT_EQ(linesOf(script()), QStringList({"3:a|I0"}));
    EXPECT_FALSE(window->document().modified());
    EXPECT_TRUE(window->document().undo().isEmpty());
}

TEST_F(EditingWindowTest, GoToDialogLabelsAndNumberRange)
{
    open({"19\tZiel", "3\ta|I0", "19\tanfang", "19\tÄrger", "3\tb|I0"});
    GoToLineDialog dialog(script(), host, window.get());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sprung zu Zeile"));
    EXPECT_EQ(dialog.number()->text(), QStringLiteral("1"));
    QStringList shown;
    for (int i = 0; i < dialog.labels()->count(); ++i)
        shown << dialog.labels()->item(i)->text();
    EXPECT_EQ(shown, QStringList({"anfang", "Ärger", "Ziel"})); // case-blind, umlauts with their letter
    ASSERT_NE(dialog.findChild<QLabel *>(QStringLiteral("L_Marken")), nullptr);
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("L_Marken"))->text(), QStringLiteral("Im Skript enthaltene &Marken:"));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("L_Zeile"))->text(), QStringLiteral("Gehe zu &Zeile:"));
    auto *show = dialog.findChild<QPushButton *>(QStringLiteral("B_OK"));
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->text(), QStringLiteral("&Anzeigen"));
    EXPECT_TRUE(show->isDefault());
    EXPECT_EQ(dialog.findChild<QPushButton *>(QStringLiteral("B_Abbruch"))->text(), QStringLiteral("&Abbrechen"));

    // A click on a label puts its line number into the box.
    const QRect second = dialog.labels()->visualItemRect(dialog.labels()->item(1));
    QTest::mouseClick(dialog.labels()->viewport(), Qt::LeftButton, {}, second.center());
    // "Ärger", second in the sorted list, is the script's fourth line; the box shows line numbers
    // one-based.
    EXPECT_EQ(dialog.number()->text(), QStringLiteral("4"));

    // 0 and numbers beyond the trailing row are refused with the warning.
    for (const char *bad : {"0", "7", "x", "-1"}) {
        SCOPED_TRACE(bad);
        host.shown.clear();
        dialog.number()->setText(QString::fromLatin1(bad));
        show->click();
        ASSERT_EQ(host.shown.size(), 1);
        EXPECT_EQ(lastShown().text, QStringLiteral("Die angegebene Zeilennummer liegt außerhalb des Skripts!"));
        EXPECT_EQ(lastShown().title, QStringLiteral("Ungültige Eingabe"));
        // A refusal leaves the result Rejected and line() at -1.
        EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
        EXPECT_EQ(dialog.line(), -1);
    }
    // The trailing row (LineCount + 1) is accepted.
    host.shown.clear();
    dialog.number()->setText(QStringLiteral("6"));
    show->click();
    EXPECT_TRUE(host.shown.isEmpty());
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    // Numbers in the box are one-based: 6 is the trailing row after five lines, and line() gives
    // it zero-based as 5.
    EXPECT_EQ(dialog.line(), 5);
    EXPECT_TRUE(window->actions().action(ActionId::GoToLine)->isEnabled());
}

TEST_F(EditingWindowTest, ToggleCommentMarksChangedAndBeepsOnTheTrailingRow)
{
    open({"3\ta|I0", "3\tb|I0"});
    window->DoSelectBlock(2, 3); // the last line and the trailing row
    trigger(ActionId::ToggleComment);
    EXPECT_EQ(script().line(0).Flags, 0);
    EXPECT_EQ(script().line(1).Flags, LineFlag::CommentedOut);
    EXPECT_EQ(beeper.count, 1);
    EXPECT_TRUE(window->document().modified());
    window->DoSelectBlock(1, 2);
    trigger(ActionId::ToggleComment);
    EXPECT_EQ(script().line(0).Flags, LineFlag::CommentedOut);
    EXPECT_EQ(script().line(1).Flags, 0);
    EXPECT_EQ(beeper.count, 1);
    EXPECT_EQ(window->model()->rowText(0).isEmpty(), false);
}

TEST_F(EditingWindowTest, JumpItemSelectsTheLabel)
{
    open({"6\tEnde||", "3\tx|I0", "19\tende"});
    window->SelectLine(0);
    auto *popup = window->findChild<QMenu *>(QStringLiteral("MT_Popup"));
    ASSERT_NE(popup, nullptr);
    // Emitting aboutToShow by hand makes the window prepare the jump item as it would before the
    // menu opens.
    emit popup->aboutToShow();
    QAction *item = window->actions().contextAction("Mp_Ereignis");
    EXPECT_EQ(item->text(), QStringLiteral("=> &zur Marke"));
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    // The jump to "Ende" finds the label "ende" on row 2 regardless of case and selects it.
    EXPECT_EQ(window->currentIndex(), 2);
}
