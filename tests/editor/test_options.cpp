// F_Options with the ".vlm" association (registry store and XDG desktop files, all in a
// temporary home) and F_HideComm.
#include "editor/core/beeper.h"
#include "editor/core/collation.h"
#include "editor/core/file_association.h"
#include "editor/core/settings.h"
#include "editor/ui/options_dialog.h"
#include "platform/host.h"
#include "platform/registry_store.h"
#include "script/catalogue.h"
#include "test_util.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Prints a QString in quotes when gtest reports a failed comparison; without this overload,
// QString values would show up in failure messages as raw bytes instead of readable text.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace velmo {
namespace {

// A home of its own: nothing here touches the real desktop.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before any environment variable is redirected, so a
        // failed temporary directory never sends writes to the real home.
        ASSERT_TRUE(dir.isValid());
        // HOME, XDG_CONFIG_HOME and XDG_DATA_HOME all point into the temporary directory, so
        // mimeapps.list, desktop entries and MIME packages are written beside the test's other
        // files.
        home = std::make_unique<test::EnvGuard>("HOME", dir.path());
        config = std::make_unique<test::EnvGuard>("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")));
        data = std::make_unique<test::EnvGuard>("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")));
        // Installed entries of the machine stay out of sight.
        dataDirs = std::make_unique<test::EnvGuard>("XDG_DATA_DIRS", dir.filePath(QStringLiteral("sys")));
        // The program folder must exist before the two program files are written into it.
        QDir().mkpath(dir.filePath(QStringLiteral("prog")));
        // The registry file and both program paths live in the temporary directory; individual
        // tests may overwrite them before opening a dialog.
        paths.runtime = dir.filePath(QStringLiteral("prog/VelmoRun"));
        paths.editor = dir.filePath(QStringLiteral("prog/VelmoEdit"));
        paths.registryFile = dir.filePath(QStringLiteral("registry.sqlite"));
        // Real files with owner execute permission stand at both program paths, because the dialog
        // refuses to register a runtime whose file is missing (see
        // MissingRuntimeKeepsTheDialogOpenAndChangesNothing).
        for (const QString &program : {paths.runtime, paths.editor}) {
            test::writeFile(program, "#!/bin/sh\n");
            QFile(program).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    }

    // These build paths below the redirected data and config homes, so expectations match where
    // the association code writes.
    QString dataFile(const QString &rel) const { return dir.filePath(QStringLiteral("data/") + rel); }
    QString configFile(const QString &rel) const { return dir.filePath(QStringLiteral("config/") + rel); }

    // The default values of every key below ".vlm" and "Velmo-Skript".
    QMap<QString, QString> registryValues()
    {
        // A fresh store is opened on each call, so it reads what the code under test has written
        // to the file by then.
        RegistryStore store(paths.registryFile);
        QMap<QString, QString> values;
        for (const QString &top : {QStringLiteral(".vlm"), QStringLiteral("Velmo-Skript")}) {
            // Only the default value of each key is read (the empty value name). The map holds one
            // entry per key that has one, which lets tests compare the whole set or check that it
            // is empty.
            for (const QString &key : store.keysBelow(RegistryRootKey::ClassesRoot, top)) {
                if (const auto v = store.value(RegistryRootKey::ClassesRoot, key, QString()))
                    values.insert(key, RegistryStringText(v->data));
            }
        }
        return values;
    }

    // Opens F_Options, lets change() work on it and presses OK.
    std::unique_ptr<OptionsDialog> confirmWith(const std::function<void(OptionsDialog &)> &change)
    {
        // The dialog is shown before change() runs and confirm() is called directly instead of
        // clicking OK. It is returned so callers can inspect confirmed(), settings() and the
        // focused widget afterwards.
        auto d = std::make_unique<OptionsDialog>(settings, host, beeper, paths);
        d->show();
        change(*d);
        d->confirm();
        return d;
    }

    // Looks up a child by object name. A missing control is reported with its name.
    template <typename T> static T *find(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(QLatin1String(name));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void. A missing child yields null, and the caller's use of it then fails the
        // test.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    QTemporaryDir dir;
    std::unique_ptr<test::EnvGuard> home, config, data, dataDirs;
    AssociationPaths paths;
    // Default settings, host, beeper and paths are shared by each dialog a test opens. The host
    // records messages in shown and the beeper counts calls.
    EditorSettings settings;
    ScriptedHost host;
    CountingBeeper beeper;
};

TEST_F(OptionsTest, ControlsShowAndTakeEverySetting)
{
    // Every value here differs from what a fresh dialog would likely show, so each control proves
    // it reads its own field.
    settings.Indent = true;
    settings.BlockIndent = 5;
    // A negative Slow is shown as its magnitude, so -4 puts the scroll bar at 4.
    settings.Slow = -4;
    settings.ZeigeBeschr = false;
    // ColorLabels 12 is expected back as the colourIndex property of L_Muster3.
    settings.ColorLabels = 12;
    OptionsDialog d(settings, host, beeper, paths);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Optionen"));
    EXPECT_TRUE(find<QCheckBox>(&d, "C_Einruecken")->isChecked());
    EXPECT_EQ(find<QCheckBox>(&d, "C_Einruecken")->toolTip(),
              QStringLiteral("Alle Zeilen außer Kommentare und Marken einrücken"));
    auto *indent = find<QScrollBar>(&d, "HS_Einrueckung");
    EXPECT_EQ(indent->value(), 5);
    // The indent bar runs from 0 to 12 with a page step of 2, and the label beside it follows the
    // value.
    EXPECT_EQ(indent->maximum(), 12);
    EXPECT_EQ(indent->pageStep(), 2);
    EXPECT_EQ(find<QLabel>(&d, "HS_EinrueckungWert")->text(), QStringLiteral("5"));
    EXPECT_EQ(find<QScrollBar>(&d, "HS_Zeitlupe")->value(), 4);
    EXPECT_FALSE(find<QCheckBox>(&d, "C_Beschreibung")->isChecked());
    EXPECT_EQ(find<QLabel>(&d, "L_Muster3")->property("colourIndex").toInt(), 12);

    // Setting the bar to 0 must update the value label at once, before OK.
    indent->setValue(0);
    EXPECT_EQ(find<QLabel>(&d, "HS_EinrueckungWert")->text(), QStringLiteral("0"));
    find<QScrollBar>(&d, "HS_Zeitlupe")->setValue(9);
    find<QCheckBox>(&d, "C_Hinten")->setChecked(true);
    find<QCheckBox>(&d, "C_Sicherheitsabfrage")->setChecked(false);
    d.confirm();
    ASSERT_TRUE(d.confirmed());
    const EditorSettings &s = d.settings();
    EXPECT_EQ(s.BlockIndent, 0);
    // The sign of Slow stays negative while its magnitude takes the new bar value: the bar set to
    // 9 gives -9.
    EXPECT_EQ(s.Slow, -9); // slow motion stays off, with the new factor
    // Indent, ZeigeBeschr and ColorLabels were not touched, so they must come back as they went
    // in.
    EXPECT_TRUE(s.Indent);
    // Ticking C_Hinten is what sets AppendNew.
    EXPECT_TRUE(s.AppendNew);
    EXPECT_FALSE(s.Sicherheitsabfrage);
    EXPECT_FALSE(s.ZeigeBeschr);
    EXPECT_EQ(s.ColorLabels, 12);
    // A valid confirm makes no sound.
    EXPECT_EQ(beeper.count, 0);
}

TEST_F(OptionsTest, GridIsCalculatedAndMustBePositive)
{
    // Under a German locale the comma is the decimal sign. The list shows that a dot and a
    // fraction are accepted as well.
    const test::LocaleGuard german(QLocale::German);
    // Four spellings and the millimetre value each must give; "0,25" and "1/4" both come out as
    // 0.25.
    const std::pair<const char *, double> taken[] = {{"0,25", 0.25}, {"1/4", 0.25}, {"2", 2.0}, {"0.5", 0.5}};
    for (const auto &[text, mm] : taken) {
        auto d = confirmWith([&](OptionsDialog &o) { find<QLineEdit>(&o, "T_Raster")->setText(text); });
        ASSERT_TRUE(d->confirmed()) << text;
        EXPECT_DOUBLE_EQ(d->settings().Raster, mm) << text;
    }
    // Zero, a negative value, empty text, letters and "1-1" are all refused. A refusal keeps the
    // dialog open, beeps exactly once and moves focus to T_Raster.
    for (const char *text : {"0", "-1", "", "abc", "1-1"}) {
        // The beep count is taken per entry because the beeper is shared by the whole loop.
        const int before = beeper.count;
        auto d = confirmWith([&](OptionsDialog &o) { find<QLineEdit>(&o, "T_Raster")->setText(text); });
        EXPECT_FALSE(d->confirmed()) << text;
        EXPECT_EQ(beeper.count, before + 1) << text;
        EXPECT_EQ(d->focusWidget(), d->findChild<QWidget *>(QStringLiteral("T_Raster"))) << text;
    }
}

TEST_F(OptionsTest, AssociationWrittenAndRemovedCompletely)
{
    // Something of the user's own that must survive.
    QDir().mkpath(dir.filePath(QStringLiteral("config")));
    // A foreign default for the same MIME type plus another type's default. After adding and
    // removing our association, both must survive unchanged.
    test::writeFile(configFile(QStringLiteral("mimeapps.list")),
                    "[Default Applications]\ntext/plain=gedit.desktop;\n"
                    "application/x-velmo-script=fremd.desktop;\n");

    auto d = confirmWith([](OptionsDialog &o) {
        find<QCheckBox>(&o, "C_Laufzeit")->setChecked(true);
        find<QCheckBox>(&o, "C_Editor")->setChecked(true);
    });
    ASSERT_TRUE(d->confirmed());
    // No message may be shown when both programs exist and every write succeeds.
    EXPECT_TRUE(host.shown.isEmpty());
    const QString run = paths.runtime, edit = paths.editor;
    // One default value per key. The two Command values quote both the program path and %1, and
    // the edit command ends with /E.
    const QMap<QString, QString> expected = {
        {".vlm", "Velmo-Skript"},
        {"Velmo-Skript", "Velmo 2.0-Skript"},
        {"Velmo-Skript\\DefaultIcon", run + ",0"},
        {"Velmo-Skript\\Shell\\Open", "&Ausführen"},
        {"Velmo-Skript\\Shell\\Open\\Command", "\"" + run + "\" \"%1\""},
        {"Velmo-Skript\\Shell\\Edit", "&Bearbeiten"},
        {"Velmo-Skript\\Shell\\Edit\\Command", "\"" + edit + "\" \"%1\" /E"},
    };
    const QMap<QString, QString> written = registryValues();
    // Keys are matched case-insensitively and values exactly. Together with the size check below,
    // this means no key is missing and no extra key was written.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        bool matched = false;
        for (auto w = written.begin(); w != written.end(); ++w)
            matched = matched || (w.key().compare(it.key(), Qt::CaseInsensitive) == 0 && w.value() == it.value());
        EXPECT_TRUE(matched) << it.key().toStdString();
    }
    EXPECT_EQ(written.size(), expected.size());
    // ReadAssociation must read back what OK just wrote, through the registry file alone.
    EXPECT_TRUE(ReadAssociation(paths.registryFile).run);
    EXPECT_TRUE(ReadAssociation(paths.registryFile).edit);

    // The desktop: type, entries, default.
    EXPECT_TRUE(QFileInfo::exists(dataFile(QStringLiteral("mime/packages/velmo.xml"))));
    const QString runEntry = dataFile(QStringLiteral("applications/velmo-run.desktop"));
    const QString editEntry = dataFile(QStringLiteral("applications/velmo-edit.desktop"));
    // In desktop entries Exec uses %f, and the plain test paths need no quoting.
    EXPECT_TRUE(QString::fromUtf8(test::readFile(runEntry)).contains("\nExec=" + run + " %f\n"));
    EXPECT_TRUE(QString::fromUtf8(test::readFile(editEntry)).contains("\nExec=" + edit + " %f /E\n"));
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // The external validator runs only where it is installed. Otherwise the entries are checked by
    // content alone.
    if (!validator.isEmpty()) {
        for (const QString &entry : {runEntry, editEntry}) {
            QProcess p;
            p.start(validator, {entry});
            // The 20-second wait keeps a hanging validator from stalling the test run.
            ASSERT_TRUE(p.waitForFinished(20000));
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
        }
    }
    const QString list = QString::fromUtf8(test::readFile(configFile(QStringLiteral("mimeapps.list"))));
    // Our entry is put in front of the foreign default, not in place of it, so other lines of the
    // section stay as they were.
    EXPECT_TRUE(list.contains("[Default Applications]\ntext/plain=gedit.desktop;\n"
                              "application/x-velmo-script=velmo-run.desktop;fremd.desktop;\n"))
        << list.toStdString();
    // Both entries are listed under Added Associations, run entry first.
    EXPECT_TRUE(list.contains("[Added Associations]\napplication/x-velmo-script=velmo-run.desktop;velmo-edit.desktop;"))
        << list.toStdString();

    // Unticking both takes everything of ours away, with all subkeys, and nothing else.
    auto off = confirmWith([](OptionsDialog &o) {
        // A new dialog must read the state written by the first OK.
        EXPECT_TRUE(find<QCheckBox>(&o, "C_Laufzeit")->isChecked());
        find<QCheckBox>(&o, "C_Laufzeit")->setChecked(false);
        find<QCheckBox>(&o, "C_Editor")->setChecked(false);
    });
    ASSERT_TRUE(off->confirmed());
    RegistryStore store(paths.registryFile);
    // Removal deletes whole keys, not just their values, so neither top key exists afterwards.
    EXPECT_FALSE(store.keyExists(RegistryRootKey::ClassesRoot, QStringLiteral(".vlm")));
    EXPECT_FALSE(store.keyExists(RegistryRootKey::ClassesRoot, QStringLiteral("Velmo-Skript")));
    EXPECT_TRUE(registryValues().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(runEntry));
    EXPECT_FALSE(QFileInfo::exists(editEntry));
    EXPECT_FALSE(QFileInfo::exists(dataFile(QStringLiteral("mime/packages/velmo.xml"))));
    // The file goes back byte for byte to the user's two lines, plus an empty Added Associations
    // section.
    EXPECT_EQ(test::readFile(configFile(QStringLiteral("mimeapps.list"))),
              QByteArray("[Default Applications]\ntext/plain=gedit.desktop;\n"
                         "application/x-velmo-script=fremd.desktop;\n\n[Added Associations]\n"));
    // Reading the state back without our keys.
    EXPECT_FALSE(ReadAssociation(paths.registryFile).run);
}

TEST_F(OptionsTest, OnlyTheEditorKeepsTheTypeWithoutOpen)
{
    // Registers both first, so the editor-only write has to remove the run parts of an existing
    // registration.
    WriteAssociation({true, true}, paths);
    ASSERT_TRUE(WriteAssociation({false, true}, paths));
    const QMap<QString, QString> values = registryValues();
    EXPECT_TRUE(values.contains(QStringLiteral(".vlm")));
    // No key containing Open may remain in any case, while the file type itself stays registered
    // for Edit.
    for (const QString &key : values.keys())
        EXPECT_FALSE(key.contains(QStringLiteral("Open"), Qt::CaseInsensitive)) << key.toStdString();
    EXPECT_EQ(ReadAssociation(paths.registryFile).run, false);
    EXPECT_EQ(ReadAssociation(paths.registryFile).edit, true);
    EXPECT_FALSE(QFileInfo::exists(dataFile(QStringLiteral("applications/velmo-run.desktop"))));
    // With the run entry gone, the edit entry is the one listed for the type.
    EXPECT_TRUE(QString::fromUtf8(test::readFile(configFile(QStringLiteral("mimeapps.list"))))
                    .contains(QStringLiteral("application/x-velmo-script=velmo-edit.desktop;")));
}

TEST_F(OptionsTest, MissingRuntimeKeepsTheDialogOpenAndChangesNothing)
{
    // A path inside a folder that does not exist, so no file can be at it.
    paths.runtime = dir.filePath(QStringLiteral("prog/fehlt/VelmoRun"));
    auto d = confirmWith([](OptionsDialog &o) { find<QCheckBox>(&o, "C_Laufzeit")->setChecked(true); });
    EXPECT_FALSE(d->confirmed());
    // Exactly one error names the missing path. Confirm fails, the run box is unticked again and
    // gets focus.
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, QStringLiteral("Laufzeit-Modul ") + paths.runtime + QStringLiteral(" nicht gefunden!"));
    EXPECT_EQ(host.shown[0].title, QStringLiteral("Installationsfehler"));
    auto *run = find<QCheckBox>(d.get(), "C_Laufzeit");
    EXPECT_FALSE(run->isChecked());
    EXPECT_EQ(d->focusWidget(), run);
    // Nothing reaches the registry, data or config before the runtime check, so a refusal leaves
    // no partial state.
    EXPECT_TRUE(registryValues().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dataFile(QStringLiteral("applications"))));
    EXPECT_FALSE(QFileInfo::exists(configFile(QStringLiteral("mimeapps.list"))));
}

TEST_F(OptionsTest, AFailedDesktopWriteIsReportedAndTheSettingsStillApply)
{
    // A file where the applications folder should be.
    QDir().mkpath(dir.filePath(QStringLiteral("data")));
    // A plain file where the applications folder belongs, so writing the desktop entries fails.
    test::writeFile(dataFile(QStringLiteral("applications")), "kein Ordner");
    auto d = confirmWith([](OptionsDialog &o) {
        find<QCheckBox>(&o, "C_Laufzeit")->setChecked(true);
        find<QCheckBox>(&o, "C_Hinten")->setChecked(true);
    });
    // The desktop failure is reported as a warning but does not block OK: the settings change
    // still applies.
    EXPECT_TRUE(d->confirmed());
    EXPECT_TRUE(d->settings().AppendNew);
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].icon, Icon::Warning);
    EXPECT_TRUE(host.shown[0].text.contains(QStringLiteral("Desktop-Einträge"))) << host.shown[0].text.toStdString();
}

// The boxes show what the desktop really has: a registration whose desktop entry or compiled
// MIME type went missing is shown as incomplete, and OK puts it back.
TEST_F(OptionsTest, BoxesShowTheTrueStateAndOkRepairs)
{
    // Skipped without update-mime-database, which builds the mime/types file removed below.
    if (QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
        GTEST_SKIP() << "update-mime-database missing";
    // A complete registration must load as two fully checked boxes.
    ASSERT_TRUE(WriteAssociation({true, true}, paths));
    {
        OptionsDialog d(settings, host, beeper, paths);
        EXPECT_EQ(find<QCheckBox>(&d, "C_Laufzeit")->checkState(), Qt::Checked);
        EXPECT_EQ(find<QCheckBox>(&d, "C_Editor")->checkState(), Qt::Checked);
        EXPECT_EQ(d.associationStatus(), QStringLiteral("Ausführen: eingetragen.\nBearbeiten: eingetragen."));
    }

    const QString runEntry = dataFile(QStringLiteral("applications/velmo-run.desktop"));
    ASSERT_TRUE(QFile::remove(runEntry));
    // Removing the run entry and the built mime/types file leaves Bearbeiten incomplete too, since
    // both share the missing file type.
    ASSERT_TRUE(QFile::remove(dataFile(QStringLiteral("mime/types"))));
    {
        OptionsDialog d(settings, host, beeper, paths);
        auto *run = find<QCheckBox>(&d, "C_Laufzeit");
        // Incomplete registrations show as the partial third state, not as unticked.
        EXPECT_EQ(run->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(find<QCheckBox>(&d, "C_Editor")->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(d.associationStatus(),
                  QStringLiteral("Ausführen: unvollständig (Desktop-Eintrag fehlt, Dateityp nicht eingetragen, nicht "
                                 "als Standardprogramm eingetragen); OK trägt sie neu ein.\n"
                                 "Bearbeiten: unvollständig (Dateityp nicht eingetragen); OK trägt sie neu ein."));
        // A click leaves the third state for good; unticking says what OK will do.
        run->click();
        // The first click from the partial state goes to checked, the next to unchecked. After
        // that the box is no longer tristate.
        EXPECT_EQ(run->checkState(), Qt::Checked);
        run->click();
        EXPECT_EQ(run->checkState(), Qt::Unchecked);
        EXPECT_TRUE(d.associationStatus().startsWith(QStringLiteral("Ausführen: wird mit OK entfernt.\n")));
        run->click();
        EXPECT_FALSE(run->isTristate());
    }

    // OK with the boxes as they were loaded repairs both.
    auto d = confirmWith([](OptionsDialog &) {});
    ASSERT_TRUE(d->confirmed());
    EXPECT_TRUE(host.shown.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(runEntry));
    // CheckAssociation lists what is missing per action; the message names the missing parts on
    // failure.
    const AssociationCheck after = CheckAssociation(paths);
    EXPECT_TRUE(after.runComplete()) << after.runMissing.join(u',').toStdString();
    EXPECT_TRUE(after.editComplete()) << after.editMissing.join(u',').toStdString();
    OptionsDialog again(settings, host, beeper, paths);
    EXPECT_EQ(find<QCheckBox>(&again, "C_Laufzeit")->checkState(), Qt::Checked);

    // A registration that names another runtime is no registration of this one.
    AssociationPaths moved = paths;
    // Points the runtime at the editor's file: the stored command then names a different program,
    // and the check reports that.
    moved.runtime = dir.filePath(QStringLiteral("prog/VelmoEdit"));
    EXPECT_TRUE(CheckAssociation(moved).runMissing.contains(QStringLiteral("Registrierung nennt ein anderes Programm")));
}

// An installed entry of the same id that starts the same program serves as it is: ticking
// writes no copy over it and unticking never removes it. Anything else at our place is replaced.
TEST_F(OptionsTest, InstalledEntriesServeAndStay)
{
    // The installed entries start exactly our programs with the same arguments our own entries
    // would use.
    const QByteArray installedRun = "[Desktop Entry]\nType=Application\nName=Velmo-Laufzeitumgebung\nExec="
                                    + paths.runtime.toUtf8() + " %f\nMimeType=application/x-velmo-script;\n";
    const QByteArray installedEdit = "[Desktop Entry]\nType=Application\nName=Velmo-Editor\nExec="
                                     + paths.editor.toUtf8() + " %f /E\nMimeType=application/x-velmo-script;\n";
    // One in a system data folder, one in the user's own (an install with --prefix ~/.local).
    QDir().mkpath(dir.filePath(QStringLiteral("sys/applications")));
    QDir().mkpath(dataFile(QStringLiteral("applications")));
    const QString systemRun = dir.filePath(QStringLiteral("sys/applications/velmo-run.desktop"));
    const QString userEdit = dataFile(QStringLiteral("applications/velmo-edit.desktop"));
    test::writeFile(systemRun, installedRun);
    test::writeFile(userEdit, installedEdit);

    ASSERT_TRUE(WriteAssociation({true, true}, paths));
    // With a matching system entry present, no user copy of the run entry is written, and the
    // desktop resolves the id to the system file.
    EXPECT_FALSE(QFileInfo::exists(dataFile(QStringLiteral("applications/velmo-run.desktop"))));
    // The user's own matching entry is left byte for byte.
    EXPECT_EQ(test::readFile(userEdit), installedEdit);
    EXPECT_EQ(DesktopApplication(QStringLiteral("velmo-run.desktop"))->desktopFile, systemRun);
    EXPECT_TRUE(CheckAssociation(paths).editMissing.isEmpty());

    ASSERT_TRUE(WriteAssociation({false, false}, paths));
    // Unticking never deletes installed entries that merely match, and leaves no leftovers
    // reported for Edit.
    EXPECT_EQ(test::readFile(systemRun), installedRun);
    EXPECT_EQ(test::readFile(userEdit), installedEdit);
    EXPECT_FALSE(CheckAssociation(paths).editLeftovers);

    // An entry at our place that starts something else is replaced, and then it is ours.
    test::writeFile(userEdit, "[Desktop Entry]\nType=Application\nName=Alt\nExec=/bin/true %f\n");
    // An entry with our id but another Exec is overwritten with ours, and the next untick removes
    // it.
    ASSERT_TRUE(WriteAssociation({false, true}, paths));
    EXPECT_TRUE(QString::fromUtf8(test::readFile(userEdit)).contains("\nExec=" + paths.editor + " %f /E\n"));
    ASSERT_TRUE(WriteAssociation({false, false}, paths));
    EXPECT_FALSE(QFileInfo::exists(userEdit));
}

TEST(DesktopEntry, ExecArgumentsAreQuotedSafely)
{
    // Each pair is a program path and the Exec argument expected for it. A plain path stays bare.
    // Space, semicolon or shell characters force quotes, with $, backtick, quote and backslash
    // escaped inside. A % is doubled whether quoted or not.
    const std::pair<const char *, const char *> cases[] = {
        {"/opt/velmo/VelmoRun", "/opt/velmo/VelmoRun"},
        {"/home/a b/VelmoRun", "\"/home/a b/VelmoRun\""},
        {"/x/$HOME/`id`", "\"/x/\\$HOME/\\`id\\`\""},
        {"/x/\"q\"", "\"/x/\\\"q\\\"\""},
        {"/x/a\\b", "\"/x/a\\\\b\""},
        {"/x/100%", "/x/100%%"},
        {"/x/a;b", "\"/x/a;b\""},
    };
    for (const auto &[path, arg] : cases)
        EXPECT_EQ(DesktopExecArgument(QString::fromUtf8(path)), QString::fromUtf8(arg)) << path;
    // In the file every backslash is doubled once more.
    EXPECT_EQ(DesktopValue(QStringLiteral("\"/x/a\\\\b\" %f")), QStringLiteral("\"/x/a\\\\\\\\b\" %f"));
}

TEST_F(OptionsTest, AwkwardProgramPathsGiveValidEntries)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate missing";
    // A folder name with a space, $, backtick, backslash and quote together exercises every
    // quoting rule in one path.
    QDir().mkpath(dir.filePath(QStringLiteral("a b$`\\\"")));
    paths.runtime = dir.filePath(QStringLiteral("a b$`\\\"/VelmoRun"));
    // A runtime file must exist at the awkward path, or the association would be refused before
    // any entry is written.
    test::writeFile(paths.runtime, "#!/bin/sh\n");
    ASSERT_TRUE(WriteAssociation({true, false}, paths));
    QProcess p;
    p.start(validator, {dataFile(QStringLiteral("applications/velmo-run.desktop"))});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
}

TEST_F(OptionsTest, CancelChangesNothing)
{
    // Changes made in an open dialog must not leak out on cancel: neither settings nor registry.
    OptionsDialog d(settings, host, beeper, paths);
    find<QCheckBox>(&d, "C_Laufzeit")->setChecked(true);
    find<QLineEdit>(&d, "T_Raster")->setText(QStringLiteral("7"));
    // s is a copy, so ShowOptionsDialog below can be checked against the untouched original.
    EditorSettings s = settings;
    d.reject();
    EXPECT_FALSE(d.confirmed());
    EXPECT_TRUE(registryValues().isEmpty());
    // Through the routine as the menu calls it.
    QTimer::singleShot(0, [] {
        QWidget *w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        w->findChild<QLineEdit *>(QStringLiteral("T_Raster"))->setText(QStringLiteral("7"));
        w->findChild<QPushButton *>(QStringLiteral("B_Abbruch"))->click();
    });
    // Cancel makes ShowOptionsDialog return false and leaves the passed settings as they were,
    // despite the typed 7.
    EXPECT_FALSE(ShowOptionsDialog(nullptr, s, host, beeper, paths));
    EXPECT_DOUBLE_EQ(s.Raster, settings.Raster);
}

TEST_F(OptionsTest, RareCommandsCannotAllBeHidden)
{
    const QString ini = dir.filePath(QStringLiteral("Velmo.INI"));
    // The INI path is where the dialog stores its window place (see the next test).
    HideCommandsDialog d(DefaultHideString(), host, beeper, ini);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Auszublendende Befehle wählen"));
    QListWidget *list = d.list();
    ASSERT_GT(list->count(), 40);
    // The default marks 21 commands as rare.
    EXPECT_EQ(list->selectedItems().size(), 21);
    // Neighbouring items must be in CollateCompare order, so the whole list is sorted the way the
    // editor sorts text.
    for (int i = 1; i < list->count(); ++i)
        EXPECT_LE(CollateCompare(list->item(i - 1)->text(), list->item(i)->text()), 0);
    // Hiding every command is refused with one beep and one message, and the dialog stays open.
    list->selectAll();
    d.confirm();
    EXPECT_FALSE(d.confirmed());
    EXPECT_EQ(beeper.count, 1);
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, QStringLiteral("Es können nicht alle Befehle ausgeblendet werden!"));
    EXPECT_EQ(host.shown[0].title, QStringLiteral("Alles ausblenden?"));

    list->clearSelection();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == QStringLiteral("Warte") || list->item(i)->text() == QStringLiteral("Video"))
            list->item(i)->setSelected(true);
    d.confirm();
    ASSERT_TRUE(d.confirmed());
    // The hide string has one character per command, 56 in all: '.' for shown, '-' for hidden.
    // Command numbers start at 1, hence the minus one.
    QString expected(56, u'.');
    expected[Cmd::Warte - 1] = u'-';
    expected[Cmd::Video - 1] = u'-';
    EXPECT_EQ(d.hide(), expected);
}

TEST_F(OptionsTest, RareCommandsWindowKeepsItsPlace)
{
    const QString ini = dir.filePath(QStringLiteral("Velmo.INI"));
    {
        // The dialog is destroyed at the end of the block, and the place read below shows that the
        // close wrote it to the INI.
        HideCommandsDialog d(DefaultHideString(), host, beeper, ini);
        d.show();
        d.move(40, 50);
    }
    // The -1 defaults would come back if nothing had been stored, so a non-negative x and a
    // positive width prove a write.
    const WindowPlace stored = ReadWindowPlace(QStringLiteral("HideComm"), WindowPlace{-1, -1, -1, -1}, ini);
    EXPECT_GE(stored.x, 0);
    EXPECT_GT(stored.width, 0);
}

} // namespace
} // namespace velmo

#include "editor/ui/actions.h"
#include "editor/ui/main_window.h"
#include "interpreter/interpreter.h"

#include <QListWidget>

namespace velmo {
namespace {

TEST_F(OptionsTest, MenuEntriesOpenBothDialogs)
{
    // The window reads its settings from an INI in the temporary directory and shares the registry
    // file and program folder with the fixture.
    EditorPaths windowPaths;
    windowPaths.settingsFile = dir.filePath(QStringLiteral("Velmo.INI"));
    windowPaths.registryFile = paths.registryFile;
    windowPaths.programDir = dir.filePath(QStringLiteral("prog"));
    Interpreter interpreter(&host);
    MainWindow window(interpreter, host, beeper, windowPaths);
    QAction *options = window.actions().action(ActionId::Options);
    QAction *rare = window.actions().action(ActionId::ChooseRare);
    EXPECT_TRUE(options->isEnabled());
    EXPECT_EQ(options->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_TRUE(rare->isEnabled());

    // Each timer is armed before its trigger, so it runs once the modal dialog is up and closes it
    // with OK.
    QTimer::singleShot(0, [] {
        QWidget *w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), QStringLiteral("F_Options"));
        w->findChild<QLineEdit *>(QStringLiteral("T_Raster"))->setText(QStringLiteral("2"));
        w->findChild<QCheckBox *>(QStringLiteral("C_Einruecken"))->setChecked(true);
        w->findChild<QPushButton *>(QStringLiteral("B_OK"))->click();
    });
    window.actions().trigger(ActionId::Options);
    // The window's own settings take the dialog's values after OK: grid 2 and Indent on.
    EXPECT_DOUBLE_EQ(window.settings().Raster, 2.0);
    EXPECT_TRUE(window.settings().Indent);

    QTimer::singleShot(0, [] {
        QWidget *w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), QStringLiteral("F_HideComm"));
        auto *list = w->findChild<QListWidget *>(QStringLiteral("L_Befehle"));
        list->clearSelection();
        list->item(0)->setSelected(true);
        w->findChild<QPushButton *>(QStringLiteral("B_OK"))->click();
    });
    window.actions().trigger(ActionId::ChooseRare);
    // Only the first command was selected, so exactly one '-' is expected in the 56-character hide
    // string.
    EXPECT_EQ(window.settings().Hide.count(u'-'), 1);
    EXPECT_EQ(window.settings().Hide.size(), 56);
}

} // namespace
} // namespace velmo
