// From the options dialog to a running script: the dialog registers the runtime, and a small
// executable built by VelmoBuild (a VelmoStub copy) finds VelmoRun only through that
// registration, with neither a runtime beside it nor one on PATH.
#include "editor/core/beeper.h"
#include "editor/core/file_association.h"
#include "editor/core/settings.h"
#include "editor/ui/options_dialog.h"
#include "platform/host.h"
#include "runtime/process_util.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace velmo {
namespace {

// Polls a file that a detached runtime writes.
QByteArray waitForFile(const QString &path, const QByteArray &until)
{
    QElapsedTimer t;
    t.start();
    QByteArray content;
    while (t.elapsed() < 15000) {
        content = test::readFile(path);
        if (content.contains(until))
            break;
        QThread::msleep(20);
    }
    return content;
}

TEST(AssociationEndToEnd, OptionsDialogRegistersTheRuntimeTheStubStarts)
{
    test::Sandbox box;
    // This process writes the association into the sandbox, as the processes read it.
    test::EnvGuard home("HOME", box.path("home"));
    test::EnvGuard config("XDG_CONFIG_HOME", box.path("config"));
    test::EnvGuard data("XDG_DATA_HOME", box.path("data"));
    test::EnvGuard dataDirs("XDG_DATA_DIRS", box.path("none"));
    box.env.insert(QStringLiteral("PATH"), box.path("none"));
    QDir(box.dir.path()).mkpath(QStringLiteral("app"));

    // The script writes its command line into a file of the sandbox.
    const QString out = box.path("work") + QStringLiteral("/gestartet.txt");
    test::writeFile(box.path("gruss.vlm"), test::scriptText({"8\t" + out + "|Gestartet: [CmdLine]|L"}));
    const QString exe = box.path("app") + QStringLiteral("/gruss");
    const test::ProcessResult built =
        box.run(test::binPath("VelmoBuild"), {QStringLiteral("/K"), box.path("gruss.vlm"), exe});
    ASSERT_EQ(built.exitCode, 0) << built.err.toStdString();

    // Before the registration the stub has nowhere to look.
    const test::ProcessResult lost = box.run(exe, {QStringLiteral("eins")});
    EXPECT_EQ(lost.exitCode, 1);
    EXPECT_TRUE(lost.err.contains(QStringLiteral("Laufzeit-Modul nicht gefunden!"))) << lost.err.toStdString();

    AssociationPaths paths;
    paths.runtime = AssociatedRuntimePath(QStringLiteral(VELMO_BIN_DIR));
    paths.editor = AssociatedEditorPath(QStringLiteral(VELMO_BIN_DIR), QStringLiteral("VelmoEdit"));
    ASSERT_EQ(paths.runtime, test::binPath("VelmoRun"));
    EditorSettings settings;
    ScriptedHost host;
    CountingBeeper beeper;
    auto tick = [&](bool on) {
        OptionsDialog d(settings, host, beeper, paths);
        d.findChild<QCheckBox *>(QStringLiteral("C_Laufzeit"))->setChecked(on);
        d.confirm();
        ASSERT_TRUE(d.confirmed());
    };
    tick(true);
    EXPECT_TRUE(host.shown.isEmpty());

    const test::ProcessResult started = box.run(exe, {QStringLiteral("eins"), QStringLiteral("zwei drei")});
    EXPECT_EQ(started.exitCode, 0) << started.err.toStdString();
    EXPECT_TRUE(waitForFile(out, "drei").startsWith("Gestartet: eins \"zwei drei\""))
        << test::readFile(out).toStdString();

    // Unticking takes the way away again.
    tick(false);
    const test::ProcessResult gone = box.run(exe, {});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_TRUE(gone.err.contains(QStringLiteral("Laufzeit-Modul nicht gefunden!"))) << gone.err.toStdString();
}

} // namespace
} // namespace velmo
