// VelmoRun's command line: the parser in-process, and whole runs of script files as processes.
#include "process_util.h"
#include "platform/registry_store.h"
#include "runtime/runtime.h"

#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// One row of expected parser results for an argument list. A label of "-" means no start label is
// expected, so the loop checks hasStartLabel against it. Rows that leave out position or version
// expect the defaults: position 1 and no version switch.
struct ParseCase {
    QStringList args;
    QString file;
    QString parameters;
    QString label; // "-" = no start label
    int position = 1;
    bool version = false;
};

TEST(RunArguments, SwitchesFileAndParameters)
{
    // An empty temporary folder holds no autorun.vlm, so the row with no arguments yields an empty
    // file name here. AutorunInTheCurrentFolder shows the other outcome.
    QTemporaryDir cwd;
    // A name without ".exe", ".vlm" (any case) or ".SCR" gets ".VLM" appended, so "test" becomes
    // "test.VLM". Words after the file join with single blanks into the parameters. "/G" sets the
    // start label in either case, even after the file. An unknown switch such as "/X" ends switch
    // handling, so "/X /G a" all become parameters. "/var" and "/Gx y" (one argument with a blank)
    // are taken as file names. "/O" reads a start position: "/Oabc" gives 0, and "/O99999999999"
    // is clamped to the int maximum. "/V" sets showVersion.
    const ParseCase cases[] = {
        {{}, "", "", "-"},
        {{"test"}, "test.VLM", "", "-"},
        {{"test.exe"}, "test.exe", "", "-"},
        {{"Demo.Vlm"}, "Demo.Vlm", "", "-"},
        {{"saver.SCR", "/s"}, "saver.SCR", "/s", "-"},
        {{"/Gstart", "demo", "a", "b"}, "demo.VLM", "a b", "start"},
        {{"demo", "a", "/gEnde"}, "demo.VLM", "a", "Ende"},
        {{"demo", "/X", "/G", "a"}, "demo.VLM", "/X /G a", "-"},
        {{"/tmp/my dir/demo.vlm", "p1", "p2"}, "/tmp/my dir/demo.vlm", "p1 p2", "-"},
        {{"my dir/demo", "p"}, "my dir/demo.VLM", "p", "-"},
        {{"/opt/x.vlm"}, "/opt/x.vlm", "", "-"},
        {{"/var"}, "/var.VLM", "", "-"},
        {{"/Gx y"}, "/Gx y.VLM", "", "-"},
        {{"/O11", "file.exe"}, "file.exe", "", "-", 11},
        {{"file.exe", "/o123", "x"}, "file.exe", "x", "-", 123},
        {{"/Oabc", "d"}, "d.VLM", "", "-", 0},
        {{"/O99999999999", "d"}, "d.VLM", "", "-", std::numeric_limits<int>::max()},
        {{"/m", "/V", "demo"}, "demo.VLM", "", "-", 1, true},
        {{"/V"}, "", "", "-", 1, true},
    };
    // Every row is parsed on its own against the same empty folder.
    for (const ParseCase &c : cases) {
        const RunArguments a = ParseRunArguments(c.args, cwd.path());
        // Joining with " | " keeps a blank inside one argument apart from the gap between
        // arguments when a row fails.
        SCOPED_TRACE(c.args.join(QStringLiteral(" | ")).toStdString());
        EXPECT_EQ(a.scriptFile, c.file);
        EXPECT_EQ(a.parameters, c.parameters);
        EXPECT_EQ(a.hasStartLabel, c.label != QLatin1String("-"));
        // startLabel is compared only when a label is expected, because rows with "-" leave it
        // unspecified.
        if (a.hasStartLabel) {
            EXPECT_EQ(a.startLabel, c.label);
        }
        EXPECT_EQ(a.startPosition, c.position);
        EXPECT_EQ(a.showVersion, c.version);
    }
}

// When autorun.vlm lies in the current folder, it is taken with the parameters "/E". This holds
// for no arguments and for the single argument "\x". A named script still wins, and "demo" still
// gets ".VLM" though no demo file exists.
TEST(RunArguments, AutorunInTheCurrentFolder)
{
    QTemporaryDir cwd;
    writeFile(cwd.filePath(QStringLiteral("autorun.vlm")), scriptText({}));
    for (const QStringList &args : {QStringList{}, QStringList{"\\x"}}) {
        const RunArguments a = ParseRunArguments(args, cwd.path());
        EXPECT_EQ(a.scriptFile, QStringLiteral("autorun.vlm"));
        EXPECT_EQ(a.parameters, QStringLiteral("/E"));
    }
    EXPECT_EQ(ParseRunArguments({"demo"}, cwd.path()).scriptFile, QStringLiteral("demo.VLM"));
}

// Built executables on Linux often have no extension; a script file of the same name still
// comes first, except for the file a stub hands over with its start position.
TEST(RunArguments, NameWithoutKnownExtension)
{
    QTemporaryDir cwd;
    writeFile(cwd.filePath("beide"), "x");
    writeFile(cwd.filePath("beide.VLM"), scriptText({}));
    writeFile(cwd.filePath("prog"), "x");
    writeFile(cwd.filePath("klein"), "STUB^T\r\n\r\n" + le32(4) + "VLM");
    writeFile(cwd.filePath("klein.vlm"), scriptText({}));
    // "ordner" is a folder, not a file, so its name still gets ".VLM" appended.
    QDir(cwd.path()).mkpath("ordner");
    // A plain file with no same-named script is kept as given: "prog", and its absolute path. A
    // file with a same-named script ("beide", "klein") or no file at all ("fehlt") gets ".VLM".
    // With "/O5", "klein", whose content starts like a stub, is kept despite klein.vlm beside it.
    // "beide", with plain content, still gets ".VLM".
    const struct {
        QStringList args;
        QString file;
    } cases[] = {
        {{"beide"}, "beide.VLM"},
        {{"prog", "a"}, "prog"},
        {{cwd.filePath("prog")}, cwd.filePath("prog")},
        {{"fehlt"}, "fehlt.VLM"},
        {{"ordner"}, "ordner.VLM"},
        {{"klein"}, "klein.VLM"},
        {{"klein", "/O5"}, "klein"},
        {{"prog", "/O5"}, "prog"},
        {{"beide", "/O5"}, "beide.VLM"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QStringLiteral(" | ")).toStdString());
        EXPECT_EQ(ParseRunArguments(c.args, cwd.path()).scriptFile, c.file);
    }
}

// Only elements containing a blank are quoted, and they are joined with single blanks. An empty
// list gives an empty string.
TEST(RunArguments, JoinQuotesElementsWithBlanks)
{
    EXPECT_EQ(JoinArguments({"a b", "c", "/G"}), QStringLiteral("\"a b\" c /G"));
    EXPECT_EQ(JoinArguments({}), QString());
}

// ---------------------------------------------------------------- whole runs

struct RunCase {
    // The fields are a trace name, the arguments, and the process exit code expected.
    const char *name;
    QStringList args;
    int exitCode;
    QString shows;      // expected in stderr
    QString notShown;   // must not be in stderr
    // Subfolder of the sandbox used as working folder. Only the autorun row switches it to "auto".
    const char *cwd = "work";
};

// Each test builds its own Sandbox. "work" holds the named scripts, and "auto" holds only
// Autorun.Vlm, so a run there without arguments finds it.
class VelmoRunProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString work = box.path("work");
        // test.VLM and test.exe carry different texts, so stderr shows which file "test" and
        // "test.exe" each loaded.
        writeFile(work + "/test.VLM", scriptText({"6\tin-test-vlm"}));
        writeFile(work + "/test.exe", scriptText({"6\tin-test-exe"}));
        // The first line's text "nirgends" appears only when the run starts at the top. The "start
        // label" case checks it is absent when starting at "start".
        writeFile(work + "/demo.VLM", scriptText({"6\tnirgends", "19\tstart", "6\t[CmdLine]"}));
        writeFile(work + "/cmdline.VLM", scriptText({"6\t[CmdLine]"}));
        // Holds no command lines. The run case expects exit code 0 and no bracketed message at
        // all.
        writeFile(work + "/leer.VLM", "^Leer\r\n");
        // Ten bytes precede the script. Start position 11 is the first byte after them, while
        // "/O99999" lies past the end and loading fails.
        writeFile(work + "/offset.exe", QByteArray("0123456789") + scriptText({"6\tan-position"}));
        QDir(work).mkpath(QStringLiteral("my dir"));
        writeFile(work + "/my dir/demo.vlm", scriptText({"6\t[CmdLine]"}));
        QDir(box.path("auto")).mkpath(QStringLiteral("."));
        // The name is in mixed case and in a folder of its own, so only the autorun case can find
        // it.
        writeFile(box.path("auto") + "/Autorun.Vlm", scriptText({"6\tautorun-[CmdLine]"}));
    }

    Sandbox box;
};

TEST_F(VelmoRunProcess, CommandLineCases)
{
    // An absolute path containing a blank, passed as one argument.
    const QString blankPath = box.path("work") + "/my dir/demo.vlm";
    const RunCase cases[] = {
        {"no arguments", {}, 1, "[Velmo 2.0-Laufzeitumgebung] Aufruf nur mit Angabe eines VLM-Skripts!", ""},
        {"only switches", {"/M"}, 1, "Aufruf nur mit Angabe eines VLM-Skripts!", ""},
        {"name gets .VLM", {"test"}, 2, jumpMessage("in-test-vlm"), ""},
        {".exe read as script", {"test.exe"}, 2, jumpMessage("in-test-exe"), ""},
        {"missing script", {"fehlt"}, 1, "[Ladefehler] Skript\nfehlt.VLM\nnicht gefunden!", ""},
        {"from line 0", {"demo"}, 2, jumpMessage("nirgends"), ""},
        {"start label and parameters", {"/Gstart", "demo", "a", "b"}, 2, jumpMessage("a b"), "nirgends"},
        {"unknown switch ends switches", {"cmdline", "/X", "/G", "a"}, 2, jumpMessage("/X /G a"), ""},
        {"path with blanks", {blankPath, "p1", "p2"}, 2, jumpMessage("p1 p2"), ""},
        {"start position", {"/O11", "offset.exe"}, 2, jumpMessage("an-position"), ""},
        {"position past the end", {"/O99999", "offset.exe"}, 1, "[Fehler beim Laden!]", ""},
        {"missing start label", {"/Gfehlt", "demo"}, 2, "", "Sprungmarke"},
        {"script without lines", {"leer"}, 0, "", "["},
        {"autorun", {}, 2, jumpMessage("autorun-/E"), "", "auto"},
    };
    for (const RunCase &c : cases) {
        SCOPED_TRACE(c.name);
        // ASSERT on finished stops the whole test at the first run that does not end, instead of
        // checking a dead result.
        const ProcessResult r = box.run(binPath("VelmoRun"), c.args, box.path(c.cwd));
        ASSERT_TRUE(r.finished);
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        if (!c.shows.isEmpty()) {
            EXPECT_TRUE(r.err.contains(c.shows)) << r.err.toStdString();
        }
        if (!c.notShown.isEmpty()) {
            EXPECT_FALSE(r.err.contains(c.notShown)) << r.err.toStdString();
        }
    }
}

// Before the run, the script type is the default application and an added association, and ".VLM"
// names the file type "Velmo-Skript". After "/V", only the default line for the script type is
// gone: the text/plain line and the added association stay. The run still goes on with "cmdline x"
// and exits with 2.
TEST_F(VelmoRunProcess, VersionSwitchShowsBoxAndDetachesScriptFiles)
{
    const QString list = box.path("config") + "/mimeapps.list";
    writeFile(list, "[Default Applications]\ntext/plain=edit.desktop\napplication/x-velmo-script=velmo-run.desktop\n"
                    "[Added Associations]\napplication/x-velmo-script=velmo-run.desktop;\n");
    RegistryStore store(box.path("data") + QStringLiteral("/velmo/registry.sqlite"));
    ASSERT_TRUE(store.setValue(RegistryRootKey::ClassesRoot, QStringLiteral(".VLM"),
                               {QString(), RegType::String, RegistryStringData(QStringLiteral("Velmo-Skript"))}));
    const ProcessResult r = box.run(binPath("VelmoRun"), {"/V", "cmdline", "x"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("Velmo 2.0, Version vom 26.8.2004")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(jumpMessage("x")));
    EXPECT_EQ(readFile(list), QByteArray("[Default Applications]\ntext/plain=edit.desktop\n"
                                         "[Added Associations]\napplication/x-velmo-script=velmo-run.desktop;\n"));
    // The extension key keeps no file type.
    const auto type = store.value(RegistryRootKey::ClassesRoot, QStringLiteral(".vlm"), QString());
    // The extension key still exists, but its default text reads back empty.
    ASSERT_TRUE(type.has_value());
    EXPECT_EQ(RegistryStringText(type->data), QString());
}

} // namespace

// [SchonDa] asks whether another process runs the same program file. A copy of VelmoRun has a
// file of its own, so no other test's VelmoRun can answer for it: alone it must say 0, with a
// second copy process running -1.
TEST_F(VelmoRunProcess, SecondInstanceOfTheSameProgramFile)
{
    const QString copy = box.path("work") + "/EigenesVelmo";
    // The copy has its own file path, so only copies of it count as the same program file.
    ASSERT_TRUE(QFile::copy(binPath("VelmoRun"), copy));
    writeFile(box.path("work") + "/frage.VLM", scriptText({"6\t[SchonDa]"}));
    // This script keeps the partner process running until it is killed.
    writeFile(box.path("work") + "/bleibt.VLM", scriptText({"31\tE"}));

    ProcessResult alone = box.run(copy, {"frage"});
    ASSERT_TRUE(alone.finished);
    EXPECT_TRUE(alone.err.contains(jumpMessage("0"))) << alone.err.toStdString();

    QProcess partner;
    partner.setProcessEnvironment(box.env);
    partner.setWorkingDirectory(box.path("work"));
    partner.start(copy, {"bleibt"});
    ASSERT_TRUE(partner.waitForStarted());
    ProcessResult second = box.run(copy, {"frage"});
    // The partner's state is read before kill so that "-1" can be put down to a live partner.
    // Killing before the ASSERTs means it never outlives a failed test.
    const bool partnerRan = partner.state() == QProcess::Running;
    partner.kill();
    partner.waitForFinished();
    ASSERT_TRUE(partnerRan) << "the waiting copy ended early";
    ASSERT_TRUE(second.finished);
    EXPECT_TRUE(second.err.contains(jumpMessage("-1"))) << second.err.toStdString();
}
