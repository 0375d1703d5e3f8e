// F_Settings "Skript-Einstellungen", frmSetRessources "Ressourcen wählen" and building from the
// editor, against stand-in base programs in a temporary folder.
#include "editor/core/beeper.h"
#include "editor/core/document.h"
#include "editor/core/settings.h"
#include "editor/ui/actions.h"
#include "editor/ui/main_window.h"
#include "editor/ui/script_settings.h"
#include "interpreter/interpreter.h"
#include "platform/host.h"
#include "script/executable.h"
#include "test_util.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace velmo {
namespace {

class ScriptSettingsTest : public ::testing::Test {
protected:
    // prog holds VelmoRun with 3 bytes and VelmoStub with 4; the script lies in prog/skripte so
    // the dialog can show paths relative to prog, and its three lines name files: a plain one, one
    // with a placeholder in the path and one with a placeholder in the name.
    void SetUp() override
    {
        QDir(dir.path()).mkpath(QStringLiteral("prog"));
        test::writeFile(prog() + "/VelmoRun", "RUN");
        test::writeFile(prog() + "/VelmoStub", "STUB");
        script.header.FileName = prog() + "/skripte/demo.VLM";
        script.header.Title = QStringLiteral("Demo");
        script.header.CommandLine = QStringLiteral("a b");
        script.header.Password = QStringLiteral("geheim");
        script.header.VersionInfo[u'C'] = QStringLiteral("(c) Ich");
        script.appendLine({14, QStringLiteral("ton.wav|"), 0});
        script.appendLine({2, QStringLiteral("[Pfad]\\film.avi|"), 0});
        script.appendLine({39, QStringLiteral("Titel|I'[Name].ico'"), 0});
    }
    QString prog() const { return dir.filePath(QStringLiteral("prog")); }
    // Finds a child by object name and records a non-fatal failure naming it when it is missing.
    template <typename T> static T *child(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    QTemporaryDir dir;
    Script script;
    // Declared after script, so the script already exists when the document is built on it.
    EditorDocument document{script};
    EditorSettings settings;
    ScriptedHost host;
    CountingBeeper beeper;
};

TEST_F(ScriptSettingsTest, ShowsTheScriptsValues)
{
    ScriptSettingsDialog d(document, settings, host, beeper, prog());
    EXPECT_EQ(d.objectName(), QStringLiteral("F_Settings"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Skript-Einstellungen"));
    // Paths are shown relative to prog; the EXE name is the script's name with its extension
    // replaced by .EXE.
    EXPECT_EQ(child<QLabel>(&d, "L_Skriptdatei")->text(), QStringLiteral("skripte/demo.VLM"));
    EXPECT_EQ(child<QLabel>(&d, "L_Titel")->text(), QStringLiteral("Demo"));
    EXPECT_EQ(child<QLabel>(&d, "L_ExeDatei")->text(), QStringLiteral("skripte/demo.EXE"));
    EXPECT_EQ(child<QLineEdit>(&d, "T_Kommandozeile")->text(), QStringLiteral("a b"));
    EXPECT_EQ(child<QLineEdit>(&d, "T_Passwort")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child<QGroupBox>(&d, "F_EXE")->title(), QStringLiteral("EXE-Datei:"));
    EXPECT_EQ(child<QCheckBox>(&d, "C_Mini")->text(), QStringLiteral("&Benötigt Laufzeit-Modul (EXE-Datei deutlich kleiner)"));
    const char *buttons[][2] = {{"B_Auswahl", "&Auswahl..."}, {"B_Ressourcen", "&Ressourcen..."},
                                {"B_EXE", "E&XE-Datei erstellen..."}, {"B_OK", "&OK"}, {"B_Abbrechen", "&Abbrechen"}};
    for (const auto &b : buttons)
        EXPECT_EQ(child<QPushButton>(&d, b[0])->text(), QString::fromUtf8(b[1]));
    QListWidget *versions = child<QListWidget>(&d, "L_Versionsinfos");
    QStringList entries;
    for (int i = 0; i < versions->count(); ++i)
        entries << versions->item(i)->text();
    EXPECT_EQ(entries, QStringList({"Copyright", "Produktname", "Firmenname", "Kommentar", "Beschreibung",
                                    "Warenzeichen", "Version", "Produktversion"}));
    QLineEdit *text = child<QLineEdit>(&d, "T_Versionsinfo");
    // The version text is limited to 35 characters.
    EXPECT_EQ(text->maxLength(), 35);
    EXPECT_EQ(text->text(), QStringLiteral("(c) Ich"));
}

TEST_F(ScriptSettingsTest, OkKeepsAndCancelDropsEveryChange)
{
    const struct {
        const char *name;
        bool ok;
        bool changeCommandLine;
        bool modified;
    } cases[] = {
        {"only a version text, OK", true, false, false},
        {"command line, OK", true, true, true},
        {"command line, cancel", false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The header is copied so it can be put back at the end of each case, letting every case
        // start from the same values.
        const ScriptHeader before = script.header;
        document.setModified(false);
        // Reset so that only OK can set it.
        settings.CompileMini = false;
        ScriptSettingsDialog d(document, settings, host, beeper, prog());
        QListWidget *versions = child<QListWidget>(&d, "L_Versionsinfos");
        // Row 6 is "Version", whose key is u'V'.
        versions->setCurrentRow(6);
        QLineEdit *text = child<QLineEdit>(&d, "T_Versionsinfo");
        text->clear();
        QTest::keyClicks(text, QStringLiteral("1.0"));
        // Typing changes the text at once.
        EXPECT_EQ(script.header.VersionInfo.value(u'V'), QStringLiteral("1.0"));
        if (c.changeCommandLine)
            child<QLineEdit>(&d, "T_Kommandozeile")->setText(QStringLiteral("x"));
        // The checkbox changes in every case, but only OK stores it in the settings.
        child<QCheckBox>(&d, "C_Mini")->setChecked(true);
        (c.ok ? child<QPushButton>(&d, "B_OK") : child<QPushButton>(&d, "B_Abbrechen"))->click();
        // A version text alone keeps the document unmodified even after OK; a new command line
        // with OK marks it; Cancel also drops the version text typed before.
        EXPECT_EQ(document.modified(), c.modified);
        EXPECT_EQ(settings.CompileMini, c.ok);
        EXPECT_EQ(script.header.VersionInfo.value(u'V'), c.ok ? QStringLiteral("1.0") : QString());
        EXPECT_EQ(script.header.CommandLine, c.ok && c.changeCommandLine ? QStringLiteral("x") : before.CommandLine);
        script.header = before;
    }
}

TEST_F(ScriptSettingsTest, IconMustBe766Bytes)
{
    // 766 zero bytes are accepted, 767 are refused.
    test::writeFile(prog() + "/gut.ico", QByteArray(766, '\0'));
    test::writeFile(prog() + "/gross.ico", QByteArray(767, '\0'));
    ScriptSettingsDialog d(document, settings, host, beeper, prog());
    QLineEdit *icon = child<QLineEdit>(&d, "T_Icon");
    // Three replies for three chooseIcon calls: the file that is too big, a cancelled dialog, then
    // the right one.
    host.queueChoice(prog() + "/gross.ico");
    host.queueChoiceCancel();
    host.queueChoice(prog() + "/gut.ico");
    d.chooseIcon();
    d.chooseIcon();
    // After the refused and the cancelled choice the field is still empty.
    EXPECT_TRUE(icon->text().isEmpty());
    d.chooseIcon();
    EXPECT_EQ(icon->text(), QStringLiteral("gut.ico"));
    // Four records: the first file dialog, the warning, the cancelled dialog and the third dialog.
    ASSERT_EQ(host.shown.size(), 4);
    EXPECT_EQ(host.shown[0].title, QStringLiteral("EXE-Icon wählen"));
    EXPECT_EQ(host.shown[0].items, QStringList{"Icons|*.ICO"});
    EXPECT_TRUE(host.shown[0].mustExist);
    EXPECT_EQ(host.shown[1].text, QStringLiteral("Das Icon muss 766 Byte groß sein!"));
    EXPECT_EQ(host.shown[1].title, QStringLiteral("Fehler"));
    EXPECT_EQ(host.shown[1].icon, Icon::Warning);
    // Taking the values writes the icon's file name into the header and marks the document
    // modified.
    d.takeValues();
    EXPECT_EQ(script.header.IconFile, QStringLiteral("gut.ico"));
    EXPECT_TRUE(document.modified());
}

TEST_F(ScriptSettingsTest, ResourceChoice)
{
    // TON.WAV differs only in case from ton.wav in the script; no line names alt.dat.
    script.header.ResourceFiles << "TON.WAV" << "alt.dat";
    ResourceChoiceDialog d(script, host);
    EXPECT_EQ(d.objectName(), QStringLiteral("frmSetRessources"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Ressourcen wählen"));
    QListWidget *list = d.list();
    QStringList texts;
    QList<bool> ticked;
    for (int i = 0; i < list->count(); ++i) {
        texts << list->item(i)->text();
        ticked << (list->item(i)->checkState() == Qt::Checked);
    }
    // A carried file no line names any more stays offered, ticked.
    EXPECT_EQ(texts, QStringList({"[Name].ico", "[Pfad]\\film.avi", "alt.dat", "ton.wav"}));
    // The list is sorted; ton.wav is ticked because TON.WAV matches it regardless of case.
    EXPECT_EQ(ticked, QList<bool>({false, false, true, true}));

    // A placeholder in the path cannot be carried: the tick is undone at once and one warning
    // appears.
    list->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, QStringLiteral("Ein Eintrag mit Platzhalter im Pfad kann nicht eingebunden werden. "
                                                 "Bitte ändern Sie dies in Ihrem Skript."));
    EXPECT_EQ(host.shown[0].title, QStringLiteral("Ungültige Auswahl"));
    EXPECT_EQ(host.shown[0].icon, Icon::Warning);
    // A placeholder only in the name is accepted; unticking alt.dat drops it; neither adds a
    // message.
    list->item(0)->setCheckState(Qt::Checked);
    list->item(2)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(host.shown.size(), 1);
    d.takeChoice();
    EXPECT_EQ(script.header.ResourceFiles, QStringList({"", "[Name].ico", "ton.wav"}));

    // A script without lines has no resource files, so ChooseResources returns false after an
    // information message and leaves the document unmodified.
    Script empty;
    EditorDocument emptyDocument(empty);
    host.shown.clear();
    EXPECT_FALSE(ChooseResources(nullptr, emptyDocument, host));
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, QStringLiteral("Keine Ressourcen-Dateien im aktuellen Skript"));
    EXPECT_EQ(host.shown[0].title, QStringLiteral("Nichts gefunden"));
    EXPECT_EQ(host.shown[0].icon, Icon::Information);
    EXPECT_FALSE(emptyDocument.modified());
}

TEST_F(ScriptSettingsTest, BuildFromTheDialogAndTheMenu)
{
    // The dialog's values are taken first, then the save dialog asks for the name.
    {
        ScriptSettingsDialog d(document, settings, host, beeper, prog());
        child<QCheckBox>(&d, "C_Mini")->setChecked(true);
        host.queueChoice(dir.filePath("klein"));
        d.build();
        EXPECT_EQ(d.result(), int(QDialog::Accepted));
    }
    EXPECT_TRUE(settings.CompileMini);
    EXPECT_EQ(script.header.ExeFileName, dir.filePath("klein.EXE"));
    EXPECT_TRUE(document.modified());
    // The expected 4 is the size of the four-byte VelmoStub, which the ticked C_Mini goes with;
    // VelmoRun has three bytes.
    EXPECT_EQ(ReadTrailer(dir.filePath("klein.EXE")), std::optional<quint32>(4));
    EXPECT_EQ(beeper.count, 0);

    // Without lines there is nothing to build: a beep, no dialog.
    Script empty;
    EditorDocument emptyDocument(empty);
    host.shown.clear();
    {
        // With no lines, build in the dialog and BuildFromEditor each beep once, which makes the
        // count 2, and open no dialog.
        ScriptSettingsDialog d(emptyDocument, settings, host, beeper, prog());
        d.build();
    }
    BuildFromEditor(emptyDocument, settings, host, beeper, prog(), nullptr);
    EXPECT_EQ(beeper.count, 2);
    EXPECT_TRUE(host.shown.isEmpty());
}

TEST_F(ScriptSettingsTest, MainWindowEntriesAreAvailable)
{
    // Config and data are redirected so the window reads and writes only inside the temporary
    // tree.
    test::EnvGuard config("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")));
    test::EnvGuard data("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")));
    EditorPaths paths;
    paths.settingsFile = dir.filePath(QStringLiteral("Velmo.INI"));
    paths.registryFile = dir.filePath(QStringLiteral("registry.sqlite"));
    paths.programDir = prog();
    Interpreter interpreter(&host);
    MainWindow window(interpreter, host, beeper, paths);
    for (const ActionId id : {ActionId::ScriptSettings, ActionId::BuildExe}) {
        EXPECT_TRUE(window.actions().hasHandler(id));
        EXPECT_TRUE(window.actions().action(id)->isEnabled());
    }
    EXPECT_EQ(window.actions().action(ActionId::ScriptSettings)->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
    // As with the empty document above, BuildExe here only beeps.
    window.actions().trigger(ActionId::BuildExe);
    EXPECT_EQ(beeper.count, 1);
}

// Pictures for a look by eye: VELMO_GRAB_DIR=/tmp/x editor_tests --gtest_also_run_disabled_tests
// --gtest_filter=*GrabScriptSettings*
TEST_F(ScriptSettingsTest, DISABLED_GrabScriptSettings)
{
    // The test is disabled and also skips when VELMO_GRAB_DIR is unset; otherwise it saves a
    // picture of each dialog there.
    const QString out = qEnvironmentVariable("VELMO_GRAB_DIR");
    if (out.isEmpty())
        GTEST_SKIP();
    ScriptSettingsDialog settingsDialog(document, settings, host, beeper, prog());
    // Events run before grabbing so the dialog is laid out and painted.
    settingsDialog.show();
    QApplication::processEvents();
    settingsDialog.grab().save(out + QStringLiteral("/F_Settings.png"));
    script.header.ResourceFiles << "ton.wav";
    ResourceChoiceDialog resources(script, host);
    resources.show();
    QApplication::processEvents();
    resources.grab().save(out + QStringLiteral("/frmSetRessources.png"));
}

} // namespace
} // namespace velmo
