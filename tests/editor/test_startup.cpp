// VelmoEdit's command line, and the program started as a process: run-only mode without a
// display, and the editor window on the test X server.
#include "editor/ui/startup.h"
#include "runtime/process_util.h"
#include "test_util.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace velmo;
using velmo::test::binPath;
using velmo::test::ProcessResult;
using velmo::test::Sandbox;

namespace {

// Each test gets its own temporary folder, with a program folder and a caller's folder created
// before the test runs. parse hands them to ParseEditorArguments as the folder the program lives
// in and the current folder of whoever started it.
class StartArguments : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(program()));
        ASSERT_TRUE(QDir().mkpath(caller()));
    }
    QString program() const { return dir.filePath(QStringLiteral("prog")); }
    QString caller() const { return dir.filePath(QStringLiteral("caller")); }
    EditorStart parse(const QStringList &args) const { return ParseEditorArguments(args, program(), caller()); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(StartArguments, AScriptWithoutEditSwitchRunsIt)
{
    // A first argument that is not a switch is run at once. .VLM is added to the bare name, and
    // the remaining arguments are joined with single spaces into the parameters.
    EditorStart s = parse({QStringLiteral("demo"), QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_TRUE(s.runOnly);
    EXPECT_EQ(s.run.scriptFile, QStringLiteral("demo.VLM"));
    EXPECT_EQ(s.run.parameters, QStringLiteral("a b"));

    // "/G" followed by text before the script name gives the start label, here "start"; the
    // parameters still come from the arguments after the name.
    s = parse({QStringLiteral("/Gstart"), QStringLiteral("demo"), QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_TRUE(s.runOnly);
    EXPECT_TRUE(s.run.hasStartLabel);
    EXPECT_EQ(s.run.startLabel, QStringLiteral("start"));
    EXPECT_EQ(s.run.parameters, QStringLiteral("a b"));

    // A path that begins with "/" is a file, not the O switch.
    s = parse({QStringLiteral("/opt/x.vlm")});
    EXPECT_TRUE(s.runOnly);
    EXPECT_EQ(s.run.scriptFile, QStringLiteral("/opt/x.vlm"));
    EXPECT_EQ(s.run.startPosition, 1);
}

TEST_F(StartArguments, EditSwitchOpensTheFileRelativeToTheCaller)
{
    // "/E" makes the program edit instead of run, wherever the switch stands. A relative name is
    // resolved against the caller's folder, not the program folder.
    EditorStart s = parse({QStringLiteral("skripte/x.vlm"), QStringLiteral("/E")});
    EXPECT_FALSE(s.runOnly);
    EXPECT_EQ(s.file, caller() + QStringLiteral("/skripte/x.vlm"));

    s = parse({QStringLiteral("/e"), QStringLiteral("mein skript.vlm")});
    EXPECT_EQ(s.file, caller() + QStringLiteral("/mein skript.vlm"));

    test::writeFile(caller() + QStringLiteral("/demo.VLM"), "^Demo\r\n");
    // A bare name gets .VLM added when that file exists in the caller's folder.
    s = parse({QStringLiteral("demo"), QStringLiteral("/E")});
    EXPECT_EQ(s.file, caller() + QStringLiteral("/demo.VLM"));

    s = parse({QStringLiteral("/E")});
    EXPECT_FALSE(s.runOnly);
    EXPECT_TRUE(s.file.isEmpty());
}

TEST_F(StartArguments, AutorunInTheProgramFolderOpensInTheEditor)
{
    // With no arguments and no autorun script, the editor opens with no file.
    EXPECT_FALSE(parse({}).runOnly);
    EXPECT_TRUE(parse({}).file.isEmpty());
    // The caller's folder does not count, and the name is found whatever its case.
    test::writeFile(caller() + QStringLiteral("/AUTORUN.VLM"), "^x\r\n");
    EXPECT_TRUE(parse({}).file.isEmpty());
    test::writeFile(program() + QStringLiteral("/Autorun.vlm"), "^x\r\n");
    EditorStart s = parse({});
    EXPECT_FALSE(s.runOnly);
    EXPECT_EQ(s.file, program() + QStringLiteral("/Autorun.vlm"));
    // An argument beginning with a backslash is not taken as a script, so the autorun script opens
    // as it does with no arguments.
    s = parse({QStringLiteral("\\irgendwas")});
    EXPECT_EQ(s.file, program() + QStringLiteral("/Autorun.vlm"));
}

// ---------------------------------------------------------------------- as a process

TEST(VelmoEditProcess, RunOnlyModeRunsLikeTheRuntimeWithoutADisplay)
{
    // The script goes into the sandbox's work folder, where the bare name "gruss" on the command
    // line is found.
    Sandbox box;
    test::writeFile(box.path("work") + QStringLiteral("/gruss.vlm"),
                    test::scriptText({QStringLiteral("22\tX=[ImEditor]"),
                                      QStringLiteral("3\tEditor=[X] Para=[CmdLine]|I0TGruss")}));
    // Without "/E", VelmoEdit runs the script and needs no display. [ImEditor] yields 0 in this
    // mode and [CmdLine] the two parameters, and the output is checked on stderr.
    const ProcessResult r = box.run(binPath(QStringLiteral("VelmoEdit")), {"gruss", "eins", "zwei"});
    ASSERT_TRUE(r.finished);
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Editor=0 Para=eins zwei"))) << r.err.toStdString();

    // A script that is not there is an error the caller sees.
    const ProcessResult missing = box.run(binPath(QStringLiteral("VelmoEdit")), {"fehlt"});
    ASSERT_TRUE(missing.finished);
    EXPECT_NE(missing.exitCode, 0);
    // The reported name is the bare argument with .VLM appended.
    EXPECT_TRUE(missing.err.contains(QStringLiteral("fehlt.VLM nicht gefunden"))) << missing.err.toStdString();

    // A run that ends with an error ends with the runtime's error status.
    test::writeFile(box.path("work") + QStringLiteral("/sprung.vlm"), test::scriptText({QStringLiteral("6\tNirgends||")}));
    const ProcessResult failed = box.run(binPath(QStringLiteral("VelmoEdit")), {"sprung"});
    // VelmoRun runs the same failing script so the exit codes can be compared; a jump to a label
    // that does not exist ends the run with an error.
    const ProcessResult runtime = box.run(binPath(QStringLiteral("VelmoRun")), {"sprung"});
    ASSERT_TRUE(failed.finished);
    EXPECT_EQ(failed.exitCode, runtime.exitCode);
    EXPECT_NE(failed.exitCode, 0);

    // The editor itself needs a screen.
    const ProcessResult edit = box.run(binPath(QStringLiteral("VelmoEdit")), {"gruss", "/E"});
    EXPECT_NE(edit.exitCode, 0);
    EXPECT_FALSE(edit.err.isEmpty());
}

// On the fixture's Xvfb: the editor window comes up with its script. A copy of the program is
// started, so an editor someone else runs is not "another instance" of it.
TEST(VelmoEditX11, EditorWindowComesUpOnTheDisplay)
{
    // VELMO_X11_STATE names a folder written by the test fixture, whose file "display" holds the
    // DISPLAY value of the Xvfb server.
    const QString state = qEnvironmentVariable("VELMO_X11_STATE");
    if (state.isEmpty())
        GTEST_SKIP() << "needs the Xvfb fixture (run through ctest)";
    QFile displayFile(state + QStringLiteral("/display"));
    ASSERT_TRUE(displayFile.open(QIODevice::ReadOnly));
    const QString display = QString::fromLatin1(displayFile.readAll().trimmed());

    Sandbox box;
    const QString program = box.path("prog") + QStringLiteral("/VelmoEdit");
    ASSERT_TRUE(QDir().mkpath(box.path("prog")));
    ASSERT_TRUE(QFile::copy(binPath(QStringLiteral("VelmoEdit")), program));
    // The owner's execute bit is set on the copy so it can be started.
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    test::writeFile(box.path("work") + QStringLiteral("/fenster.vlm"),
                    test::scriptText({QStringLiteral("3\tHallo|I0")}, QStringLiteral("Fenstertest")));

    QProcessEnvironment env = box.env;
    // Removing these two variables and setting DISPLAY makes the editor open its window on the
    // test server instead of following the sandbox environment.
    env.remove(QStringLiteral("VELMO_CONSOLE"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("DISPLAY"), display);
    QProcess editor;
    editor.setProcessEnvironment(env);
    editor.setWorkingDirectory(box.path("work"));
    editor.start(program, {QStringLiteral("fenster.vlm"), QStringLiteral("/E")});
    ASSERT_TRUE(editor.waitForStarted(10000));

    // Asks xdotool on the test display for the ids of windows whose name matches the pattern; an
    // empty string means there is no such window yet.
    auto windowsNamed = [&](const QString &name) {
        QProcess search;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("DISPLAY"), display);
        search.setProcessEnvironment(e);
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), name});
        search.waitForFinished(5000);
        return QString::fromLatin1(search.readAllStandardOutput()).trimmed();
    };
    QDeadlineTimer deadline(20000);
    QString found;
    // Polls every 100 ms for up to 20 s for a window titled exactly "Velmo 2.0", and stops early
    // if the editor has exited. The editor's stderr is printed when no window was found.
    while (found.isEmpty() && !deadline.hasExpired() && editor.state() == QProcess::Running) {
        found = windowsNamed(QStringLiteral("^Velmo 2\\.0$"));
        if (found.isEmpty())
            QThread::msleep(100);
    }
    EXPECT_FALSE(found.isEmpty()) << editor.readAllStandardError().toStdString();
    EXPECT_EQ(editor.state(), QProcess::Running);
    // The editor is asked to end and is killed if it has not ended within 5 s, so no process stays
    // on the shared display.
    editor.terminate();
    if (!editor.waitForFinished(5000)) {
        editor.kill();
        editor.waitForFinished(5000);
    }
}
