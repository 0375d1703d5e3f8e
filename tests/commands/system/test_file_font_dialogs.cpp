// "Dateiwahl" and "Schrift wählen": what the dialogs are asked to show, what the script gets,
// and how a cancel ends the run through the pending error.
#include "host/widget_host.h"
#include "dialog_test_util.h"
#include "script/paths.h"
#include "test_util.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using namespace velmo::test;

// Each case gives parameters of command 24 and what the host must be asked for. Types after E are
// split at backslashes and trimmed; a bare pattern such as "*.vlm" becomes its own name; an empty
// E'' gives "Alle Dateien|*.*". The case "D=SO" shows that S followed by O still asks for opening.
TEST(Dateiwahl, OptionsShapeTheRequest)
{
    struct Case {
        const char *params;
        QStringList types;
        bool save;
        bool mustExist;
        const char *title;
        const char *proposed;
    } cases[] = {
        {"D=O", {}, false, false, "Datei wählen", ""},
        {"D=E'Texte=*.txt\\Alle=*.*'", {"Texte|*.txt", "Alle|*.*"}, false, false, "Datei wählen", ""},
        {"D=E''", {"Alle Dateien|*.*"}, false, false, "Datei wählen", ""},
        {"D=E' Bilder = *.png;*.jpg \\*.vlm\\'", {"Bilder|*.png;*.jpg", "*.vlm|*.vlm"}, false, false, "Datei wählen", ""},
        {"D=ST'Sichern als'V'neu.txt'M", {}, true, true, "Sichern als", "neu.txt"},
        {"D=SO", {}, false, false, "Datei wählen", ""},
        // Values are expanded once more: [A] holds another placeholder.
        {"D=T'[A]'", {}, false, false, "Mein Titel", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.params);
        ScriptedHost host;
        // One file choice is queued, and each case expects exactly one dialog.
        host.queueChoice(QStringLiteral("/tmp/gewählt.txt"));
        ScriptRun r(host);
        r.ip.SetVariable(QStringLiteral("TITEL"), QStringLiteral("Mein Titel"));
        // A holds the text "[TITEL]". T'[A]' therefore expands to "[TITEL]" and then to "Mein
        // Titel", which proves the second round of expansion.
        r.ip.SetVariable(QStringLiteral("A"), QStringLiteral("[TITEL]"));
        r.run({QStringLiteral("24\t") + QString::fromUtf8(c.params)});
        ASSERT_EQ(host.shown.size(), 1);
        const auto &s = host.shown[0];
        EXPECT_EQ(s.kind, "file");
        EXPECT_EQ(s.items, c.types);
        EXPECT_EQ(s.save, c.save);
        EXPECT_EQ(s.mustExist, c.mustExist);
        EXPECT_EQ(s.title, QString::fromUtf8(c.title));
        EXPECT_EQ(s.initial, QString::fromUtf8(c.proposed));
        // The host records the start folder in text, and it is the process's current directory.
        EXPECT_EQ(s.text, QDir::currentPath());
        EXPECT_EQ(r.var("D"), QStringLiteral("/tmp/gewählt.txt"));
        EXPECT_TRUE(r.ranToEnd());
    }
}

// Drive D maps to the temporary root, so "D:\bericht.txt" is offered as root/bericht.txt. Each
// line ends with C, so the first queued cancel does not end the run and the second line is
// reached.
TEST(Dateiwahl, ProposedNameWithDriveBecomesNative)
{
    QTemporaryDir root;
    ScriptedHost host;
    host.queueChoiceCancel();
    host.queueChoiceCancel();
    ScriptRun r(host);
    r.ip.services.drives.setDrives({{QChar('C'), QStringLiteral("/")}, {QChar('D'), root.path()}});
    r.run({QStringLiteral("24\tD=V'D:\\bericht.txt'C"), QStringLiteral("24\tD=V'Q:\\x\\bericht.txt'C")});
    ASSERT_EQ(host.shown.size(), 2);
    EXPECT_EQ(host.shown[0].initial, root.path() + QStringLiteral("/bericht.txt"));
    // An unmapped drive keeps only the name.
    EXPECT_EQ(host.shown[1].initial, "bericht.txt");
}

// A cancel without C ends the run with exit code 3 and leaves D unchanged. With C the run goes on
// and D is emptied. A refused name shows the dialog once more; the later reply decides the
// outcome.
TEST(Dateiwahl, CancelAndRefusedNames)
{
    struct Case {
        const char *params;
        QList<int> replies;  // 0 cancel, 1 invalid name, 2 a file
        bool continues;
        int shownCount;
        const char *stored;
    } cases[] = {
        {"D=O", {0}, false, 1, ""},
        {"D=OC", {0}, true, 1, ""},
        // A refused proposed name: the dialog comes once more without it.
        {"D=V'x'", {1, 2}, true, 2, "/tmp/a.txt"},
        {"D=V'x'", {1, 0}, false, 2, ""},
        {"D=V'x'C", {1, 0}, true, 2, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.params);
        ScriptedHost host;
        for (int reply : c.replies) {
            if (reply == 0)
                host.queueChoiceCancel();
            else if (reply == 1)
                host.queueInvalidName();
            else
                host.queueChoice(QStringLiteral("/tmp/a.txt"));
        }
        ScriptRun r(host);
        // The preset "alt" tells a variable left alone apart from one set to an empty answer.
        r.ip.SetVariable(QStringLiteral("D"), QStringLiteral("alt"));
        r.run({QStringLiteral("24\t") + QString::fromUtf8(c.params)});
        EXPECT_EQ(r.ranToEnd(), c.continues);
        EXPECT_EQ(r.ip.exitCode, c.continues ? 0 : 3);
        EXPECT_EQ(int(host.shown.size()), c.shownCount);
        if (c.shownCount == 2) {
            // The second dialog must come without the refused proposed name.
            EXPECT_TRUE(host.shown[1].initial.isEmpty());
        }
        EXPECT_EQ(r.var("D"), c.continues ? QString::fromUtf8(c.stored) : QStringLiteral("alt"));
    }
}

// The real QFileDialog starts in the current directory, so the test moves there to let a typed
// relative name resolve inside dir. The old directory is restored after the loop.
TEST(DateiwahlWidget, TypedNameOrCancel)
{
    QTemporaryDir dir;
    velmo::test::writeFile(dir.filePath("BRIEF.TXT"), "x");
    velmo::test::writeFile(dir.filePath("bild.png"), "x");
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(dir.path());

    struct Case {
        const char *params;
        const char *typed;  // nullptr: Esc
        bool continues;
        QString stored;
    } cases[] = {
        {"D=E'Texte=*.txt\\Alle=*.*'", "BRIEF.TXT", true, dir.filePath("BRIEF.TXT")},
        {"D=ST'Speichern'", "neu.txt", true, dir.filePath("neu.txt")},
        {"D=O", nullptr, false, QString()},
        {"D=OC", nullptr, true, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.params);
        WidgetHost host;
        ScriptRun r(host);
        QStringList filters;
        QString title;
        // The host gives the dialog the object name "Dateiwahl", and onModal waits for that name.
        onModal(QStringLiteral("Dateiwahl"), [&](QWidget *w) {
            auto *d = static_cast<QFileDialog *>(w);
            filters = d->nameFilters();
            title = d->windowTitle();
            auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            // A case without typed text, or a dialog without the name field, is closed with Esc.
            if (!c.typed || !name) {
                QTest::keyClick(d, Qt::Key_Escape);
                return;
            }
            // The field gets the focus so that the typed keys and the Return that accepts land in
            // it.
            name->setFocus();
            QTest::keyClicks(name, QString::fromUtf8(c.typed));
            QTest::keyClick(name, Qt::Key_Return);
        });
        r.run({QStringLiteral("24\t") + QString::fromUtf8(c.params)});
        EXPECT_EQ(r.ranToEnd(), c.continues);
        EXPECT_EQ(r.var("D"), c.stored);
        if (QString::fromUtf8(c.params).contains("Texte")) {
            // The script's "name=pattern" types appear in Qt's filter form "name (pattern)".
            EXPECT_EQ(filters, (QStringList{"Texte (*.txt)", "Alle (*.*)"}));
        }
        if (QString::fromUtf8(c.params).contains("T'Speichern'")) {
            EXPECT_EQ(title, "Speichern");
        }
    }
    QDir::setCurrent(oldCwd);
}

// The offered size comes from Schriftgröße. An empty value gives 10, "2*7" is evaluated to 14, and
// "-3" falls back to 10. The reply "family|size" stores the family in S and the size back into
// Schriftgröße.
TEST(SchriftWaehlen, SizeComesFromSchriftgroesseAndGoesBack)
{
    struct Case {
        const char *size;   // value of Schriftgröße before
        const char *reply;  // nullptr: cancel
        const char *offered;
        const char *storedSize;
    } cases[] = {
        {"", "Serif|12", "Arial|10", "12"},
        {"2*7", "Serif|11.5", "Arial|14", "11.5"},
        {"-3", "Serif|9", "Arial|10", "9"},
        {"", nullptr, "Arial|10", ""},
    };
    // The English locale makes "11.5" read and print with a decimal point.
    test::LocaleGuard english(QLocale::English);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        ScriptedHost host;
        if (c.reply)
            host.queueChoice(QString::fromUtf8(c.reply));
        else
            host.queueChoiceCancel();
        ScriptRun r(host);
        if (*c.size)
            r.ip.SetVariable(QStringLiteral("Schriftgröße"), QString::fromUtf8(c.size));
        r.run({QStringLiteral("49\tS=Bitte Schrift wählen|Arial")});
        ASSERT_EQ(host.shown.size(), 1);
        EXPECT_EQ(host.shown[0].title, "Bitte Schrift wählen");
        // The host is offered "family|size", here always with the family Arial from the
        // parameters.
        EXPECT_EQ(host.shown[0].initial, QString::fromUtf8(c.offered));
        // Cancel always ends the run.
        EXPECT_EQ(r.ranToEnd(), c.reply != nullptr);
        if (c.reply) {
            EXPECT_EQ(r.var("S"), "Serif");
            EXPECT_EQ(r.var("Schriftgröße"), QString::fromUtf8(c.storedSize));
        } else {
            // A cancel ends the run with exit code 3 and leaves S empty.
            EXPECT_EQ(r.ip.exitCode, 3);
            EXPECT_TRUE(r.var("S").isEmpty());
        }
    }
}

// An empty family after the '|' still opens the dialog. Enter accepts whatever font is preset, so
// only a non-empty family and a positive size are checked.
TEST(SchriftWaehlenWidget, EnterTakesTheFontEscEndsTheRun)
{
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        WidgetHost host;
        ScriptRun r(host);
        QString title;
        QStringList texts;
        onModal(QStringLiteral("SchriftWaehlen"), [&](QWidget *w) {
            title = w->windowTitle();
            for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
                texts << b->text();
            QTest::keyClick(keyTarget(w), accept ? Qt::Key_Return : Qt::Key_Escape);
        });
        r.run({QStringLiteral("49\tS=Schrift für den Titel|")});
        EXPECT_EQ(title, "Schrift für den Titel");
        EXPECT_TRUE(texts.contains("Abbrechen"));
        EXPECT_EQ(r.ranToEnd(), accept);
        if (accept) {
            EXPECT_FALSE(r.var("S").isEmpty());
            EXPECT_GT(r.var("Schriftgröße").toDouble(), 0);
        }
    }
}
