// The variables window F_Variablen on the real main window: what it lists and how, the
// expression box, changing a value, the refresh once a second during a run, and that looking
// never acts (no dialog, no temporary file, no listing moved on).
#include "editor_window_fixture.h"
#include "editor/ui/actions.h"
#include "editor/ui/run_commands.h"
#include "editor/ui/variables_window.h"
#include "test_util.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace velmo;

namespace {

// Opens small scripts in the real main window from EditorWindowFixture and reaches the variables
// window through the run commands. host records each dialog shown and answers input dialogs with
// queued texts.
class VariablesWindowTest : public test::EditorWindowFixture {
protected:
    void open(const QStringList &lines)
    {
        // Each script file gets the same two header lines before the given lines, all ending in
        // CRLF.
        QByteArray bytes = "^Vars\r\n\xB0" "1.2\r\n";
        for (const QString &l : lines)
            bytes += l.toUtf8() + "\r\n";
        const QString path = dir.filePath(QStringLiteral("vars.VLM"));
        test::writeFile(path, bytes);
        ASSERT_TRUE(window->OpenScript(path, 1));
        // Dialogs shown while opening are dropped, so each test sees only those its own steps
        // cause.
        host.shown.clear();
    }

    RunCommands *run() { return window->findChild<RunCommands *>(); }

    VariablesWindow *show()
    {
        window->actions().trigger(ActionId::ShowVariables);
        // RunCommands returns the window after the action, or nullptr when none was made.
        return run()->variablesWindow();
    }

    // Collects the text of one column from every top-level row, in display order.
    static QStringList rows(const VariablesWindow *w, int column)
    {
        QStringList out;
        for (int i = 0; i < w->list()->topLevelItemCount(); ++i)
            out << w->list()->topLevelItem(i)->text(column);
        return out;
    }
};

} // namespace

TEST_F(VariablesWindowTest, NothingToShowGivesABoxAndNoWindow)
{
    open({"3\tHallo|I0"});
    // With no variables, the action shows a message box and makes no window.
    EXPECT_EQ(show(), nullptr);
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, QStringLiteral("Keine Variablen definiert"));
    EXPECT_EQ(host.shown[0].title, QStringLiteral("Variablen anzeigen"));
}

TEST_F(VariablesWindowTest, ListsTheScriptsNamesThenTheStoresWithValues)
{
    open({"22\tZahl=[Rechne 2*3]", "3\t[Name] hat [Zahl]|I0"});
    // Values are set straight into the interpreter's store; Nebenbei appears in no script line.
    interpreter->SetVariable(QStringLiteral("Zahl"), QStringLiteral("6"));
    interpreter->SetVariable(QStringLiteral("Name"), QStringLiteral("Eva"));
    interpreter->SetVariable(QStringLiteral("Nebenbei"), QStringLiteral("x"));
    VariablesWindow *w = show();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Variablen"));
    EXPECT_TRUE(w->windowFlags() & Qt::Tool);
    EXPECT_EQ(w->list()->headerItem()->text(0), QStringLiteral("Variable"));
    EXPECT_EQ(w->list()->headerItem()->text(1), QStringLiteral("Inhalt"));
    // Script order, then what only the store holds; placeholders show their value.
    EXPECT_EQ(rows(w, 0), QStringList({"Zahl", "Rechne 2*3", "Name", "NEBENBEI"}));
    // The placeholder row "Rechne 2*3" shows its evaluated value 6, and the name held only by the
    // store is shown in upper case.
    EXPECT_EQ(rows(w, 1), QStringList({"6", "6", "Eva", "x"}));
    EXPECT_EQ(w->list()->currentItem(), w->list()->topLevelItem(0));

    // A header sorts, the same header again reverses; a refresh keeps order and selection.
    w->list()->setCurrentItem(w->list()->topLevelItem(2)); // Name
    // The first click sorts ascending by name, a second click on the same header sorts descending.
    w->list()->header()->sectionClicked(0);
    EXPECT_EQ(rows(w, 0), QStringList({"Name", "NEBENBEI", "Rechne 2*3", "Zahl"}));
    w->list()->header()->sectionClicked(0);
    EXPECT_EQ(rows(w, 0), QStringList({"Zahl", "Rechne 2*3", "NEBENBEI", "Name"}));
    interpreter->SetVariable(QStringLiteral("Name"), QStringLiteral("Udo"));
    // After the stored value changes, B_Erneuern refreshes the rows; the descending order and the
    // selected Name row stay, and the row now shows Udo.
    w->findChild<QPushButton *>(QStringLiteral("B_Erneuern"))->click();
    EXPECT_EQ(rows(w, 0), QStringList({"Zahl", "Rechne 2*3", "NEBENBEI", "Name"}));
    EXPECT_EQ(w->list()->currentItem()->text(1), QStringLiteral("Udo"));

    // The expression box: put into brackets unless it starts with one.
    struct Case {
        const char *expression;
        const char *result;
    };
    // Bare text is wrapped in brackets before expansion, so "Rechne [Zahl]+1" becomes "[Rechne
    // [Zahl]+1]", which gives 6 + 1 = 7, and "Name" gives Udo. "[Name]-[Zahl]" starts with a
    // bracket, so it is expanded as written, giving "Udo-6". An empty box gives an empty result.
    for (const Case &c : {Case{"Rechne [Zahl]+1", "7"}, Case{"Name", "Udo"}, Case{"[Name]-[Zahl]", "Udo-6"},
                          Case{"", ""}}) {
        w->expression()->setText(QString::fromUtf8(c.expression));
        QTest::keyClick(w->expression(), Qt::Key_Return); // the default button refreshes
        EXPECT_EQ(w->resultLabel()->text(), QString::fromUtf8(c.result)) << c.expression;
    }
    EXPECT_TRUE(w->isVisible()); // Enter refreshed and did not close
    QTest::keyClick(w->list(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(VariablesWindowTest, LookingNeverActs)
{
    const QString temp = dir.filePath(QStringLiteral("temp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    // TEMP points at an empty folder, so any temporary file a placeholder made would show up
    // there.
    test::EnvGuard tempEnv("TEMP", temp);
    test::writeFile(dir.filePath(QStringLiteral("a.txt")), "a");
    test::writeFile(dir.filePath(QStringLiteral("b.txt")), "b");
    // Expanding these placeholders would act: make a temporary file, open a choice dialog or step
    // through a file listing.
    open({"22\tT=[TempDatei]", "22\tV=[Verzeichniswahl Wohin?]", "22\tF=[Farbwahl]", "22\tD=[Dateien]",
          "22\tG=[Links 3,[TempDatei]]"});
    // A listing the script started: the window must not move it on.
    QString first = u'[' + QStringLiteral("Dateien ") + QDir::toNativeSeparators(dir.filePath(QStringLiteral("*.txt")))
                    + u']';
    // The interpreter starts the listing of the two .txt files, as a running script would.
    interpreter->ExpandPlaceholders(first);
    VariablesWindow *w = show();
    ASSERT_NE(w, nullptr);
    // Cyclic mode and two refreshes give the window several chances to expand everything.
    w->cyclic()->setChecked(true);
    w->refresh();
    w->refresh();
    EXPECT_TRUE(host.shown.isEmpty());
    EXPECT_TRUE(QDir(temp).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(interpreter->TempFileHandedOut.isEmpty());
    const QStringList values = rows(w, 1);
    EXPECT_TRUE(values.contains(QStringLiteral("[TempDatei]")));
    EXPECT_TRUE(values.contains(QStringLiteral("[Verzeichniswahl Wohin?]")));
    // "[Links 3,[TempDatei]]" keeps [TempDatei] as text, so the result is its first three
    // characters "[Te".
    EXPECT_TRUE(values.contains(QStringLiteral("[Te"))); // the pure part around it still works
    w->expression()->setText(QStringLiteral("Dateien"));
    w->refresh();
    // The expression box also leaves [Dateien] unexpanded.
    EXPECT_EQ(w->resultLabel()->text(), QStringLiteral("[Dateien]"));
    QString second = QStringLiteral("[Dateien]");
    interpreter->ExpandPlaceholders(second);
    // The interpreter's own next expansion still yields b.txt, so the window took no entry from
    // the listing.
    EXPECT_TRUE(second.endsWith(QStringLiteral("b.txt"))) << qPrintable(second);
}

TEST_F(VariablesWindowTest, ChangingAValue)
{
    open({"22\tA=1", "22\tB=2"});
    interpreter->SetVariable(QStringLiteral("A"), QStringLiteral("1"));
    VariablesWindow *w = show();
    ASSERT_NE(w, nullptr);
    QPushButton *change = w->findChild<QPushButton *>(QStringLiteral("B_Aendern"));
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->text(), QStringLiteral("&Ändern..."));

    // The queued text answers the next input dialog the host shows.
    host.queueText(QStringLiteral("neu"));
    // B_Aendern asks for a new value for the selected row, starting from its current value, then
    // stores the answer and updates the row.
    change->click();
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, QStringLiteral("Variableninhalt eingeben:"));
    EXPECT_EQ(host.shown[0].title, QStringLiteral("Variable: A"));
    EXPECT_EQ(host.shown[0].initial, QStringLiteral("1"));
    EXPECT_EQ(interpreter->GetVariable(QStringLiteral("A")), QStringLiteral("neu"));
    EXPECT_EQ(w->list()->currentItem()->text(1), QStringLiteral("neu"));

    // Cancel changes nothing; "~~" and an empty text are values like any other.
    host.queueCancel();
    change->click();
    EXPECT_EQ(interpreter->GetVariable(QStringLiteral("A")), QStringLiteral("neu"));
    host.queueText(QStringLiteral("~~"));
    change->click();
    EXPECT_EQ(interpreter->GetVariable(QStringLiteral("A")), QStringLiteral("~~"));
    host.queueText(QString());
    change->click();
    EXPECT_EQ(interpreter->GetVariable(QStringLiteral("A")), QString());

    // A double click on a row changes that row.
    QTreeWidgetItem *b = w->list()->topLevelItem(1);
    w->list()->setCurrentItem(b);
    host.queueText(QStringLiteral("zwei"));
    // The double-click signal is emitted directly for row B, which is current, and changes that
    // row's variable.
    emit w->list()->itemDoubleClicked(b, 1);
    EXPECT_EQ(interpreter->GetVariable(QStringLiteral("B")), QStringLiteral("zwei"));
}

// "&zyklisch" follows a running script once a second; closing keeps the place under "Vars".
TEST_F(VariablesWindowTest, FollowsARunOnceASecondAndKeepsItsPlace)
{
    // An endless loop: at label A, N is incremented and the jump goes back to A, so N grows for as
    // long as the run lasts.
    open({"22\tN=0", "19\tA", "22\tN=[Rechne [N]+1]", "6\tA||"});
    interpreter->SetVariable(QStringLiteral("N"), QStringLiteral("0"));
    VariablesWindow *w = show();
    ASSERT_NE(w, nullptr);
    w->show();
    EXPECT_EQ(w->list()->topLevelItem(0)->text(1), QStringLiteral("0"));
    w->cyclic()->setChecked(true);
    // Ticking the box starts a 1000 ms timer that refreshes the list.
    EXPECT_TRUE(w->cycleTimer().isActive());
    EXPECT_EQ(w->cycleTimer().interval(), 1000);
    QString seen;
    // At 1.5 s, after one timer tick, the first row is read and the run is stopped. Run blocks
    // until then, which is why the checks after it find the run ended.
    QTimer::singleShot(1500, window.get(), [&] {
        seen = w->list()->topLevelItem(0)->text(1);
        window->actions().trigger(ActionId::Stop);
    });
    window->actions().trigger(ActionId::Run);
    EXPECT_FALSE(interpreter->state.Running);
    // A value above 100 shows that the tick refreshed the list while the loop was running.
    EXPECT_GT(seen.toLongLong(), 100) << qPrintable(seen);

    const QRect g = w->geometry();
    // B_Fertig closes the window and stores its place under "Vars"; the stored Vars_B is the pixel
    // width times 15.
    w->findChild<QPushButton *>(QStringLiteral("B_Fertig"))->click();
    QSettings ini(paths.settingsFile, QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("Velmo/Vars_B")).toInt(), g.width() * 15);
    EXPECT_TRUE(ini.contains(QStringLiteral("Velmo/Vars_X")));
}
