// "Pfadwahl": the folder check, the form's lists and text box, refusals, and the cancel paths.
#include "commands/system/dialog_commands.h"
#include "host/path_dialog.h"
#include "host/widget_host.h"
#include "dialog_test_util.h"
#include "script/paths.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace velmo;
using namespace velmo::test;

namespace {

// C: and D: map to folders of a temporary tree holding "Programme" and "Daten".
class PathDialogTest : public ::testing::Test {
protected:
    // The tree gets c/Programme/Alt and d/Daten, with C: and D: mapped onto c and d. The current
    // folder is saved so TearDown can restore it for later tests.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QDir(m_root.path()).mkpath(QStringLiteral("c/Programme/Alt"));
        QDir(m_root.path()).mkpath(QStringLiteral("d/Daten"));
        m_drives.setDrives({{QChar('C'), c()}, {QChar('D'), m_root.path() + QStringLiteral("/d")}});
        m_cwd = QDir::currentPath();
    }
    void TearDown() override { QDir::setCurrent(m_cwd); }
    QString c() const { return m_root.path() + QStringLiteral("/c"); }

    QTemporaryDir m_root;
    DriveMap m_drives;
    QString m_cwd;
};

} // namespace

// Accepted forms include trailing backslashes, blanks and parentheses, lower case with umlauts and
// ß§´², the drive-relative "C:Programme", surrounding blanks, Unix absolute paths and UNC paths.
// "[", "*", a doubled inner backslash, a path without a drive, the empty string and "é" are
// refused. MustExist and MustNotExist check the mapped folder, with or without a trailing
// backslash.
TEST_F(PathDialogTest, ValidateFolderPath)
{
    struct Case {
        const char *path;
        FolderMode mode;
        bool valid;
    } cases[] = {
        {"C:\\Programme\\", FolderMode::Any, true},
        {"C:\\Programme\\Neu Ordner (2)\\", FolderMode::Any, true},
        {"c:\\programme\\äöü ß§´²\\", FolderMode::Any, true},
        {"C:Programme", FolderMode::Any, true},
        {"C:\\", FolderMode::Any, true},
        {"  C:\\Programme  ", FolderMode::Any, true},
        {"/", FolderMode::Any, true},
        {"/tmp/x", FolderMode::Any, true},
        {"C:\\Pro[gramme\\", FolderMode::Any, false},
        {"C:\\Pro*\\", FolderMode::Any, false},
        {"C:\\Programme\\\\Alt", FolderMode::Any, false},
        {"Programme", FolderMode::Any, false},
        {"", FolderMode::Any, false},
        {"C:\\Ordner\\é", FolderMode::Any, false},
        {"\\\\server\\freigabe", FolderMode::Any, true},
        {"C:\\Programme\\", FolderMode::MustExist, true},
        {"C:\\Fehlt\\", FolderMode::MustExist, false},
        {"C:\\Programme\\", FolderMode::MustNotExist, false},
        {"C:\\Fehlt\\", FolderMode::MustNotExist, true},
        {"D:\\Daten", FolderMode::MustExist, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // "C:" is the default drive. A null error pointer is passed when no message is wanted.
        EXPECT_EQ(ValidateFolderPath(QString::fromUtf8(c.path), QStringLiteral("C:"), c.mode, nullptr, m_drives), c.valid);
    }
    QString error;
    // An unmapped drive fails with its own message in the error text.
    EXPECT_FALSE(ValidateFolderPath(QStringLiteral("Q:\\x"), QStringLiteral("C:"), FolderMode::Any, &error, m_drives));
    EXPECT_EQ(error, "Gerät nicht verfügbar");
}

TEST_F(PathDialogTest, ScriptedAnswersAndCancel)
{
    struct Case {
        const char *params;
        // An empty reply queues a cancel instead of a choice.
        QStringList replies;  // "" = cancel
        bool continues;
        const char *stored;
        int refusals;
    } cases[] = {
        {"P=Wohin?|C:\\Programme|F", {"C:\\Programme"}, true, "C:\\Programme/", 0},
        {"P=Wohin?|C:\\Programme|M", {"C:\\Fehlt\\", "C:\\Programme\\"}, true, "C:\\Programme\\", 1},
        {"P=Wohin?|C:\\Programme|N", {"C:\\Programme\\", "C:\\Neu\\"}, true, "C:\\Neu\\", 1},
        {"P=Wohin?|C:\\Programme|", {"C:\\a[b]\\", ""}, false, "", 1},
        {"P=Wohin?|C:\\Programme|C", {""}, true, "", 0},
        {"P=Wohin?||F", {""}, false, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.params);
        ScriptedHost host;
        for (const QString &reply : c.replies) {
            if (reply.isEmpty())
                host.queueChoiceCancel();
            else
                host.queueChoice(reply);
        }
        ScriptRun r(host);
        r.ip.services.drives = m_drives;
        // The "alt" preset tells an untouched variable apart from a cleared one.
        r.ip.SetVariable(QStringLiteral("P"), QStringLiteral("alt"));
        r.run({QStringLiteral("23\t") + QString::fromUtf8(c.params)});
        EXPECT_EQ(r.ranToEnd(), c.continues);
        EXPECT_EQ(r.var("P"), c.continues ? QString::fromUtf8(c.stored) : QStringLiteral("alt"));
        int refusals = 0;
        // Each "message" entry is one refusal. The choice itself is shown first, with the prompt.
        for (const auto &s : host.shown) {
            if (s.kind == "message") {
                ++refusals;
                EXPECT_EQ(s.text, "Der eingegebene Pfad ist ungültig!");
                EXPECT_EQ(s.title, "Bitte Verzeichnis wählen");
                EXPECT_EQ(s.icon, Icon::Warning);
            }
        }
        EXPECT_EQ(refusals, c.refusals);
        ASSERT_FALSE(host.shown.isEmpty());
        EXPECT_EQ(host.shown[0].text, "Wohin?");
    }
}

TEST_F(PathDialogTest, FormStepsThroughFoldersWithTheSubfolder)
{
    WidgetHost host;
    ScriptRun r(host);
    r.ip.services.drives = m_drives;
    QString shownText, afterStep, drive;
    bool programmeListed = false;
    onModal(QStringLiteral("PathDlg"), [&](QWidget *w) {
        auto *d = static_cast<PathDialog *>(w);
        shownText = d->pathEdit()->text();
        drive = d->driveList()->currentText();
        EXPECT_EQ(d->pathEdit()->selectedText(), shownText);
        EXPECT_EQ(d->promptLabel()->text(), "Ziel für\ndie Daten");
        // Dir1 lists the subfolders of the start folder; Enter on one steps into it.
        const auto found = d->folderList()->findItems(QStringLiteral("Programme"), Qt::MatchEndsWith);
        programmeListed = !found.isEmpty();
        if (!programmeListed) {
            d->reject();
            return;
        }
        d->folderList()->setCurrentItem(found.first());
        QTest::keyClick(d->folderList(), Qt::Key_Return);
        afterStep = d->pathEdit()->text();
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    // The prompt's "¶" becomes a line break. V'Daten' adds the subfolder Daten to every folder
    // stepped into, giving c/Programme/Daten/.
    r.run({QStringLiteral("23\tP=Ziel für¶die Daten|C:\\|V'Daten'")});
    EXPECT_EQ(shownText, "C:\\");
    EXPECT_TRUE(drive.startsWith("C:"));
    EXPECT_TRUE(programmeListed);
    EXPECT_EQ(afterStep, c() + QStringLiteral("/Programme/Daten/"));
    EXPECT_EQ(r.var("P"), afterStep);
    EXPECT_TRUE(r.ranToEnd());
}

TEST_F(PathDialogTest, FormRefusesBadPathAndStaysOpen)
{
    WidgetHost host;
    ScriptRun r(host);
    r.ip.services.drives = m_drives;
    QString refusal, refusalTitle;
    bool stillOpen = false;
    onModal(QStringLiteral("PathDlg"), [&](QWidget *w) {
        auto *d = static_cast<PathDialog *>(w);
        d->pathEdit()->selectAll();
        QTest::keyClicks(d->pathEdit(), QStringLiteral("C:\\Pro[1]"));
        // The refusal box opens while the form's Return is being handled, so its handler is
        // registered before that key is sent.
        onModal(QStringLiteral("Meldung"), [&, d](QWidget *box) {
            refusal = static_cast<QMessageBox *>(box)->text();
            refusalTitle = box->windowTitle();
            QTest::keyClick(box, Qt::Key_Return);
            // Back in the form: the text is selected for a new try.
            QTimer::singleShot(0, d, [&, d] {
                stillOpen = d->isVisible();
                EXPECT_EQ(d->pathEdit()->selectedText(), "C:\\Pro[1]");
                QTest::keyClicks(d->pathEdit(), QStringLiteral("C:\\Programme"));
                QTest::keyClick(d->pathEdit(), Qt::Key_Return);
            });
        });
        QTest::keyClick(d->pathEdit(), Qt::Key_Return);
    });
    r.run({QStringLiteral("23\tP=Wohin?|C:\\|M")});
    EXPECT_EQ(refusal, "Der eingegebene Pfad ist ungültig!");
    EXPECT_EQ(refusalTitle, "Bitte Verzeichnis wählen");
    EXPECT_TRUE(stillOpen);
    // "C:\Programme" exists, so MustExist accepts it, and a "/" is added as in the scripted cases.
    EXPECT_EQ(r.var("P"), "C:\\Programme/");
}

TEST_F(PathDialogTest, FormCancelPaths)
{
    struct Case {
        const char *options;
        std::function<void(PathDialog *)> act;
        bool continues;
    };
    // With F, Escape and the Cancel button end the run and keep P as "alt". With C, Alt+A and
    // Escape continue and clear P.
    const Case cases[] = {
        {"F", [](PathDialog *d) { QTest::keyClick(d->pathEdit(), Qt::Key_Escape); }, false},
        {"F", [](PathDialog *d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); }, false},
        {"C", [](PathDialog *d) { QTest::keyClick(d->pathEdit(), Qt::Key_A, Qt::AltModifier); }, true},
        {"C", [](PathDialog *d) { QTest::keyClick(d->pathEdit(), Qt::Key_Escape); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        WidgetHost host;
        ScriptRun r(host);
        r.ip.services.drives = m_drives;
        r.ip.SetVariable(QStringLiteral("P"), QStringLiteral("alt"));
        onModal(QStringLiteral("PathDlg"), [&](QWidget *w) { c.act(static_cast<PathDialog *>(w)); });
        r.run({QStringLiteral("23\tP=Wohin?|D:\\Daten|") + QString::fromUtf8(c.options)});
        EXPECT_EQ(r.ranToEnd(), c.continues);
        EXPECT_EQ(r.ip.exitCode, c.continues ? 0 : 3);
        EXPECT_EQ(r.var("P"), c.continues ? QString() : QStringLiteral("alt"));
    }
}

TEST_F(PathDialogTest, MissingStartFolderKeepsTheTextAndShowsTheNearestFolder)
{
    WidgetHost host;
    PathRequest request;
    request.startFolder = QStringLiteral("C:\\Programme\\Neu\\Tief\\");
    request.defaultDrive = QStringLiteral("C:");
    request.drives = m_drives.drives();
    PathDialog form(request, host);
    // "Neu\Tief" does not exist. The typed text is kept while the folder list falls back to the
    // nearest folder that does exist.
    EXPECT_EQ(form.pathEdit()->text(), request.startFolder);
    EXPECT_EQ(form.folderPath(), c() + QStringLiteral("/Programme"));
    EXPECT_EQ(form.networkButton()->toolTip(), "Direktauswahl mit Netzwerk");
    // Choosing a drive moves the folder list to its root.
    const int d = form.driveList()->findText(QStringLiteral("D:"), Qt::MatchStartsWith);
    ASSERT_GE(d, 0);
    form.driveList()->setCurrentIndex(d);
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so the
    // signal is emitted by hand.
    emit form.driveList()->activated(d);
    EXPECT_EQ(form.folderPath(), m_root.path() + QStringLiteral("/d"));
    EXPECT_EQ(form.pathEdit()->text(), m_root.path() + QStringLiteral("/d/"));
}
