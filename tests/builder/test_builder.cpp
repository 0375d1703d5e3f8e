// The EXE builder: names, the bytes it appends, its messages and refusals, and the executables
// it makes run as processes (full and small, with and without extension, folders with blanks).
#include "builder/builder.h"
#include "runtime/process_util.h"
#include "script/encoding.h"
#include "script/executable.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// Builds one expected script line of the appended part: the line scrambled in place by
// ScrambleLine with true, then CRLF.
QByteArray scrambled(const QByteArray &line)
{
    QByteArray b = line;
    ScrambleLine(b, true);
    return b + "\r\n";
}

// Only the part after the last slash or backslash counts, so dots in folder names are ignored. A
// missing or different extension gets ".EXE", while ".exe" and ".Scr" stay as written; for
// example, "demo.exe.vlm" gives "demo.exe.EXE".
TEST(ExeBuilder, ProposedNameLooksOnlyAtTheFileName)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"demo.VLM", "demo.EXE"},
        {"demo", "demo.EXE"},
        {"Demo.exe", "Demo.exe"},
        {"schoner.Scr", "schoner.Scr"},
        {"/home/a.b/demo.vlm", "/home/a.b/demo.EXE"},
        {"/home/x.exe/demo.vlm", "/home/x.exe/demo.EXE"},
        {"C:\\Pfad.d\\demo", "C:\\Pfad.d\\demo.EXE"},
        {"mein.skript.vlm", "mein.skript.EXE"},
        {"exe.vlm", "exe.EXE"},
        {"demo.exe.vlm", "demo.exe.EXE"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProposedExeName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ExeBuilder, ResourceCandidatesFromTheScript)
{
    Script s;
    s.appendLine({2, QStringLiteral("film.avi|"), 0});
    s.appendLine({14, QStringLiteral("ton.wav|B"), 0});
    s.appendLine({14, QStringLiteral("TON.WAV|"), 0});
    s.appendLine({32, QStringLiteral("Meine Schrift|schrift.ttf|I"), 0});
    s.appendLine({51, QStringLiteral("bild¶.bmp|"), 0});
    s.appendLine({15, QStringLiteral("B|I'zeichnung.bmp'"), 0});
    s.appendLine({38, QStringLiteral("knopf.bmp|B'1'"), 0});
    s.appendLine({38, QStringLiteral("nur Text|X'1'"), 0});
    s.appendLine({39, QStringLiteral("Titel|I'icon.ico'P'hinter.gif'"), 0});
    s.appendLine({1, QStringLiteral("kommentar.wav|"), 0});
    s.appendLine({14, QStringLiteral("aus.wav|"), LineFlag::CommentedOut});
    s.appendLine({3, QStringLiteral("keine.wav|I1"), 0});
    // The expected list follows the line order. The command-1 line, the commented-out line,
    // "keine.wav|I1" under command 3 and "nur Text|X'1'" add nothing. "TON.WAV" is dropped as a
    // repeat of "ton.wav" whatever its case, and "¶" comes back as CRLF.
    EXPECT_EQ(CollectResourceCandidates(s),
              QStringList({"film.avi", "ton.wav", "schrift.ttf", "bild\r\n.bmp", "zeichnung.bmp", "knopf.bmp",
                           "icon.ico", "hinter.gif"}));

    const struct {
        const char *entry;
        bool carried;
    } entries[] = {{"bild.bmp", true}, {"[Pfad]bild.bmp", true}, {"C:\\x\\[Name].bmp", true},
                   {"[Pfad]\\bild.bmp", false}, {"C:\\[a]\\b\\c.bmp", false}, {"[d]/c.bmp", false}};
    // Brackets are allowed only in the file name itself; brackets in any folder part, after a
    // backslash or a slash, keep the entry from being carried.
    for (const auto &e : entries)
        EXPECT_EQ(CanCarryResource(QString::fromUtf8(e.entry)), e.carried) << e.entry;
}

// Builds against stand-in base programs in a folder of their own.
class BuilderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The target folder has a blank in its name, so every build here writes into a path with a
        // blank.
        QDir(dir.path()).mkpath("programme");
        QDir(dir.path()).mkpath("ziel ordner");
        QDir(dir.path()).mkpath("skripte");
        writeFile(programs("VelmoStub"), "STUB-PROGRAMM");
        writeFile(programs("VelmoRun"), "RUN");
        // Only VelmoRun gets owner execute rights here, yet the byte test expects an executable
        // result from both bases.
        QFile(programs("VelmoRun")).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        writeFile(scripts("daten.txt"), "hallo");
        writeFile(scripts("leer.dat"), "");
        settings.search.programDir = dir.filePath("programme");
        settings.search.scriptFile = scripts("demo.VLM");
        script.header.FileName = scripts("demo.VLM");
        script.header.Title = QStringLiteral("Mein Titel");
        script.header.Password = QStringLiteral("geheim");
        script.header.CommandLine = QStringLiteral("vorgabe");
        // Of these six lines, the byte test expects only the command 3, 19 and 22 lines in the
        // appended part. The comment, the empty line and the commented-out line do not appear, and
        // the Breakpoint flag leaves no trace.
        script.appendLine({3, QStringLiteral("Hallo|I1"), 0});
        script.appendLine({1, QStringLiteral("ein Kommentar"), 0});
        script.appendLine({0, QString(), 0});
        script.appendLine({19, QStringLiteral("Marke"), 0});
        script.appendLine({6, QStringLiteral("weg"), LineFlag::CommentedOut});
        script.appendLine({22, QStringLiteral("a=Grüße"), LineFlag::Breakpoint});
    }
    QString programs(const char *name) const { return dir.filePath("programme/") + QLatin1String(name); }
    QString scripts(const char *name) const { return dir.filePath("skripte/") + QLatin1String(name); }
    QString target() const { return dir.filePath("ziel ordner"); }

    QTemporaryDir dir;
    BuildSettings settings;
    Script script;
    ScriptedHost host;
};

TEST_F(BuilderFixture, AppendedPartByteForByte)
{
    script.header.ResourceFiles << "daten.txt" << "fehlt.wav" << "leer.dat";
    for (const bool small : {true, false}) {
        SCOPED_TRACE(small);
        host.shown.clear();
        settings.small = small;
        script.header.ExeFileName.clear();
        // ExeFileName is cleared on each pass, so the builder names the file from the script,
        // demo.VLM becoming demo.EXE, and writes that path back.
        ASSERT_EQ(BuildExecutable(script, host, settings, target()), BuildOutcome::Built);
        const QString exe = target() + "/demo.EXE";
        EXPECT_EQ(script.header.ExeFileName, exe);
        const QByteArray base = small ? "STUB-PROGRAMM" : "RUN";
        // Traced layout: the base bytes, the "^" title line, the kept lines (the last converted to
        // ANSI before scrambling), one ":" line per resource and an empty CRLF line. Then come
        // data blocks with 32-bit lengths written by le32, such as 5 before "hallo", and finally
        // the base size and "VLM": 13 for "STUB-PROGRAMM" or 3 for "RUN".
        const QByteArray expected = base + "^Mein Titel\r\n" + scrambled("3\tHallo|I1") + scrambled("19\tMarke")
                                    + scrambled(ToAnsi(QStringLiteral("22\ta=Grüße"))) + scrambled(":daten.txt")
                                    + scrambled(":fehlt.wav") + scrambled(":leer.dat") + "\r\n" + le32(5) + "hallo"
                                    + le32(0) + le32(0) + le32(quint32(base.size())) + "VLM";
        EXPECT_EQ(readFile(exe).toHex(' '), expected.toHex(' '));
        EXPECT_TRUE(QFileInfo(exe).isExecutable());
        // Only the missing file is reported, once the file is written and the pointer is back.
        ASSERT_EQ(host.shown.size(), 1);
        EXPECT_EQ(host.shown[0].text, QStringLiteral("Ressourcedatei\nfehlt.wav\nnicht gefunden!"));
        EXPECT_EQ(host.shown[0].title, QStringLiteral("Fehler"));
        EXPECT_EQ(host.shown[0].icon, Icon::Warning);
        EXPECT_TRUE(host.pointersWhileShown[0].isEmpty());
        EXPECT_TRUE(host.pointers.isEmpty());
        // Hidden files are listed too, so no temporary file from the build may remain beside
        // demo.EXE.
        EXPECT_EQ(QDir(target()).entryList(QDir::Files | QDir::Hidden), QStringList{"demo.EXE"});
    }
}

TEST_F(BuilderFixture, BaseProgramNamesAndMissingBase)
{
    // The Windows names are taken first when they exist.
    writeFile(programs("VelmoStub.BIN"), "BIN");
    settings.small = true;
    // ResolveBaseProgram takes VelmoStub.BIN over VelmoStub when both exist, while the full build
    // still finds the plain VelmoRun.
    EXPECT_EQ(ResolveBaseProgram(true, settings.search), programs("VelmoStub.BIN"));
    EXPECT_EQ(ResolveBaseProgram(false, settings.search), programs("VelmoRun"));

    QFile::remove(programs("VelmoStub.BIN"));
    QFile::remove(programs("VelmoStub"));
    EXPECT_EQ(BuildExecutable(script, host, settings, target()), BuildOutcome::Failed);
    ASSERT_EQ(host.shown.size(), 1);
    // With neither stub name present, the message names VelmoStub.BIN and the target folder stays
    // empty.
    EXPECT_EQ(host.shown[0].text, QStringLiteral("Benötigte Datei\nVelmoStub.BIN\nnicht gefunden!"));
    EXPECT_EQ(host.shown[0].title, QStringLiteral("EXE-Datei erstellen fehlgeschlagen!"));
    EXPECT_EQ(host.shown[0].icon, Icon::Error);
    EXPECT_TRUE(QDir(target()).isEmpty());
}

TEST_F(BuilderFixture, SaveDialogNamesTheFile)
{
    script.header.ExeFileName = dir.filePath("alt/altname.scr");
    const struct {
        const char *name;
        QString chosen;     // "" = cancel, "!" = the dialog refuses the proposal first
        QString built;      // "" = nothing built
    } cases[] = {
        {"cancel", "", ""},
        {"no extension", target() + "/neu", target() + "/neu.EXE"},
        {"other extension", target() + "/neu.bin", target() + "/neu.EXE"},
        {"screen saver", target() + "/neu.SCR", target() + "/neu.SCR"},
        {"refused proposal", "!", target() + "/zweit.EXE"},
    };
    // Each case restores ExeFileName; its file name part, "altname.scr", is what the dialog offers
    // first.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host.shown.clear();
        script.header.ExeFileName = dir.filePath("alt/altname.scr");
        // For "!" the host first reports the proposal as invalid and then picks "zweit"; the
        // second dialog offers "demo.EXE", the name proposed from the script.
        if (c.chosen == "!") {
            host.queueInvalidName();
            host.queueChoice(target() + "/zweit");
        } else if (c.chosen.isEmpty()) {
            host.queueChoiceCancel();
        } else {
            host.queueChoice(c.chosen);
        }
        const BuildOutcome r = BuildExecutable(script, host, settings, QString());
        // A cancel leaves ExeFileName untouched; "neu.bin" is built as "neu.EXE", while ".SCR" is
        // kept as chosen.
        EXPECT_EQ(r, c.built.isEmpty() ? BuildOutcome::Cancelled : BuildOutcome::Built);
        ASSERT_GE(host.shown.size(), 1);
        EXPECT_EQ(host.shown[0].kind, "file");
        EXPECT_TRUE(host.shown[0].save);
        EXPECT_EQ(host.shown[0].title, QStringLiteral("EXE-Datei erstellen"));
        EXPECT_EQ(host.shown[0].items, QStringList{"EXE-Datei|*.EXE"});
        EXPECT_EQ(host.shown[0].initial, QStringLiteral("altname.scr"));
        if (c.chosen == "!") {
            ASSERT_EQ(host.shown.size(), 2);
            EXPECT_EQ(host.shown[1].initial, QStringLiteral("demo.EXE"));
        }
        if (c.built.isEmpty()) {
            EXPECT_EQ(script.header.ExeFileName, dir.filePath("alt/altname.scr"));
        } else {
            EXPECT_EQ(script.header.ExeFileName, c.built);
            EXPECT_TRUE(QFileInfo(c.built).isExecutable());
        }
    }
    // Four builds leave three files: "neu" and "neu.bin" both end up as neu.EXE, plus neu.SCR and
    // zweit.EXE.
    EXPECT_EQ(QDir(target()).entryList(QDir::Files).size(), 3);

    // An existing file is replaced only after a Yes.
    writeFile(target() + "/da.EXE", "ALT");
    for (const int answer : {int(Answer::No), int(Answer::Yes)}) {
        host.shown.clear();
        host.queueChoice(target() + "/da.EXE");
        host.queueAnswer(answer);
        // When the chosen file exists, the second message asks before replacing it. No gives
        // Cancelled and keeps "ALT"; Yes builds over it.
        EXPECT_EQ(BuildExecutable(script, host, settings, QString()),
                  answer == Answer::Yes ? BuildOutcome::Built : BuildOutcome::Cancelled);
        ASSERT_EQ(host.shown.size(), 2);
        EXPECT_EQ(host.shown[1].text, "Die Datei\n" + target() + "/da.EXE\nist bereits vorhanden. Soll sie ersetzt werden?");
        EXPECT_EQ(readFile(target() + "/da.EXE").startsWith("ALT"), answer == Answer::No);
    }
}

TEST_F(BuilderFixture, NeverReplacesTheProgramsOrTheScript)
{
    writeFile(scripts("demo.VLM"), "SKRIPT");
    writeFile(programs("VelmoEdit"), "EDIT");
    // The runtime, the stub, the editor in the program folder and the script itself are each
    // refused as targets, and their bytes stay the same.
    const QString targets[] = {programs("VelmoRun"), programs("VelmoStub"), programs("VelmoEdit"), scripts("demo.VLM")};
    for (const QString &t : targets) {
        SCOPED_TRACE(t.toStdString());
        const QByteArray before = readFile(t);
        host.shown.clear();
        EXPECT_EQ(BuildExecutableAs(script, host, settings, t), BuildOutcome::Failed);
        EXPECT_EQ(readFile(t), before);
        ASSERT_EQ(host.shown.size(), 1);
        // Only the start of the text is fixed; more text follows after the newline.
        EXPECT_TRUE(host.shown[0].text.startsWith("Kann Datei " + t + " nicht erstellen!\n"));
        EXPECT_EQ(host.shown[0].title, QStringLiteral("Fehler!"));
        EXPECT_EQ(host.shown[0].icon, Icon::Error);
    }
    // Also not through a link to them.
    QFile::link(programs("VelmoRun"), target() + "/verweis");
    // The link in the target folder points at VelmoRun; building through it fails, and VelmoRun
    // still holds "RUN".
    EXPECT_EQ(BuildExecutableAs(script, host, settings, target() + "/verweis"), BuildOutcome::Failed);
    EXPECT_EQ(readFile(programs("VelmoRun")), QByteArray("RUN"));
}

TEST_F(BuilderFixture, ReplacesWholeOrNotAtAll)
{
    const QString exe = target() + "/laeuft";
    writeFile(exe, "ALTES PROGRAMM");
    // The old file stays readable through a handle opened before, as a running program's is.
    QFile old(exe);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    ASSERT_EQ(BuildExecutableAs(script, host, settings, exe), BuildOutcome::Built);
    // The old handle still reads the old bytes, so the build put a new file in place instead of
    // writing into the old one.
    EXPECT_EQ(old.readAll(), QByteArray("ALTES PROGRAMM"));
    EXPECT_TRUE(readFile(exe).startsWith("RUN^Mein Titel\r\n"));
    // The trailer ends with the base size 3, the length of "RUN", followed by "VLM".
    EXPECT_TRUE(readFile(exe).endsWith(le32(3) + "VLM"));
    EXPECT_EQ(QDir(target()).entryList(QDir::Files | QDir::Hidden), QStringList{"laeuft"});

    // A target that cannot be written is reported and leaves nothing behind.
    const QString cases[] = {dir.filePath("fehlt/x.EXE"), target()};
    // A file in a folder that does not exist and a path that is itself a folder both fail with one
    // message and leave nothing behind; the missing folder is not created either.
    for (const QString &t : cases) {
        host.shown.clear();
        EXPECT_EQ(BuildExecutableAs(script, host, settings, t), BuildOutcome::Failed);
        ASSERT_EQ(host.shown.size(), 1);
        EXPECT_EQ(host.shown[0].text, "Kann Datei " + t + " nicht erstellen!");
        EXPECT_EQ(host.shown[0].title, QStringLiteral("Fehler!"));
        EXPECT_TRUE(host.pointers.isEmpty());
    }
    EXPECT_EQ(QDir(target()).entryList(QDir::Files | QDir::Hidden), QStringList{"laeuft"});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("fehlt")));
}

// ---------------------------------------------------------------- built executables run

class BuiltRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // PATH holds only the sandbox's "none" path, so the small executables depend on the
        // VelmoRun copied beside them.
        box.env.insert(QStringLiteral("PATH"), box.path("none"));
        QDir(box.dir.path()).mkpath("mit Leerzeichen");
        QDir(box.dir.path()).mkpath("quelle");
        // VelmoRun beside the small executables: the stub finds it in its own folder.
        QFile::copy(binPath("VelmoRun"), folder() + "/VelmoRun");
        writeFile(box.path("quelle") + "/daten.txt", "aus der Datei");
        script.header.FileName = box.path("quelle") + "/demo.VLM";
        script.header.Title = QStringLiteral("Lauf");
        script.header.ResourceFiles << "daten.txt";
        // The carried file's first line and the arguments come back in the jump message.
        script.appendLine({47, QStringLiteral("Text=daten.txt|Z'1'"), 0});
        script.appendLine({6, QStringLiteral("[Text]:[CmdLine]"), 0});
        // The builds use the real VelmoRun and VelmoStub from the build's bin folder as bases.
        settings.search.programDir = QStringLiteral(VELMO_BIN_DIR);
        settings.search.scriptFile = script.header.FileName;
    }
    QString folder() const { return box.path("mit Leerzeichen"); }

    // Runs exe and returns its error output; a small executable's runtime runs detached and
    // writes into the same file.
    QString run(const QString &exe, const QStringList &args, bool small)
    {
        // Error output goes to a file rather than a pipe, because the detached runtime of a small
        // executable keeps writing after the stub has exited.
        const QString errFile = box.path("stderr.txt");
        QFile::remove(errFile);
        QProcess p;
        p.setProcessEnvironment(box.env);
        p.setWorkingDirectory(box.path("work"));
        p.setStandardErrorFile(errFile);
        p.start(exe, args);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(20000));
        // The stub exits with 0 right after starting the runtime, while the full executable's own
        // exit code is expected to be 2.
        EXPECT_EQ(p.exitCode(), small ? 0 : 2);
        QElapsedTimer t;
        t.start();
        QByteArray err;
        // One 15-second timer covers both waits: first until "nicht gefunden!" appears in the
        // output, then until the sandbox's temporary entries are gone.
        while (t.elapsed() < 15000) {
            err = readFile(errFile);
            if (err.contains("nicht gefunden!"))
                break;
            QThread::msleep(20);
        }
        // The runtime deletes the carried file when it ends.
        while (t.elapsed() < 15000 && !box.tempEntries().isEmpty())
            QThread::msleep(20);
        return QString::fromUtf8(err);
    }

    Sandbox box;
    Script script;
    BuildSettings settings;
    ScriptedHost host;
};

TEST_F(BuiltRun, FullAndSmallUnderAnyName)
{
    // Names with blanks, names without an extension and a ".scr" name are covered, for both full
    // and small builds.
    const struct {
        bool small;
        const char *name;
    } cases[] = {
        {false, "Voll Programm.EXE"}, {false, "voll"}, {true, "Klein Programm.EXE"}, {true, "klein"}, {true, "klein.scr"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        settings.small = c.small;
        const QString exe = folder() + u'/' + QLatin1String(c.name);
        host.shown.clear();
        ASSERT_EQ(BuildExecutableAs(script, host, settings, exe), BuildOutcome::Built);
        EXPECT_TRUE(host.shown.isEmpty());
        EXPECT_TRUE(QFileInfo(exe).isExecutable());
        const qint64 base = QFileInfo(binPath(c.small ? "VelmoStub" : "VelmoRun")).size();
        // ReadTrailer gives the base program's size, the point where the appended part begins.
        EXPECT_EQ(ReadTrailer(exe), std::optional<quint32>(quint32(base)));
        // A script file of the same name beside a small executable does not take its place.
        writeFile(exe + ".VLM", scriptText({"6\tfalsches Skript"}));
        // An unknown switch letter ends the runtime's switches, so a small one passes it on too.
        const QString err = run(exe, {"a b", "/X", "c"}, c.small);
        // Expected: the carried file's first line, a colon, then "a b" quoted because it holds a
        // blank, followed by "/X" and "c" unquoted.
        EXPECT_TRUE(err.contains(jumpMessage("aus der Datei:\"a b\" /X c"))) << err.toStdString();
        // The decoy script beside the executable must not run, so its text never shows in the
        // output.
        EXPECT_FALSE(err.contains("falsches")) << err.toStdString();
        EXPECT_TRUE(box.tempEntries().isEmpty());
        QFile::remove(exe + ".VLM");
    }
}

} // namespace

namespace {

TEST(VelmoBuildTool, CallsAndExitCodes)
{
    Sandbox box;
    const QString scriptFile = box.path("work") + "/demo.vlm";
    writeFile(scriptFile, scriptText({"6\tx"}, "Werkzeug"));
    // This script carries a file that does not exist, which leads to exit code 3 below.
    writeFile(box.path("work") + "/fehlt.vlm", "^Fehlt\r\n\xB0" "1.2\r\n6\tx\r\n:nirgends.dat\r\n");
    writeFile(box.path("work") + "/leer.vlm", scriptText({}));
    const qint64 stub = QFileInfo(binPath("VelmoStub")).size();
    const qint64 runtime = QFileInfo(binPath("VelmoRun")).size();
    // The cases trace each exit code. No argument or one argument gives 2; a missing or empty
    // script gives 2 with its message; "/K" and "/k" both build on the stub; a folder target gets
    // demo.EXE, while an exact name is kept without an extension; naming VelmoRun, or a file in a
    // missing folder, gives 1.
    const struct {
        QStringList args;
        int exitCode;
        QString built;     // file expected afterwards ("" = none)
        qint64 base = 0;
        QString shows = {};
    } cases[] = {
        {{}, 2, ""},
        {{"demo.vlm"}, 2, ""},
        {{"fehlt-ganz.vlm", "x"}, 2, "", 0, "kann nicht gelesen werden!"},
        {{"leer.vlm", "x"}, 2, "", 0, "enthält keine Zeilen."},
        {{"/K", "demo.vlm", box.path("work")}, 0, box.path("work") + "/demo.EXE", stub},
        {{"demo.vlm", box.path("work") + "/ohne endung"}, 0, box.path("work") + "/ohne endung", runtime},
        {{"/k", "fehlt.vlm", "klein"}, 3, box.path("work") + "/klein", stub, "Ressourcedatei\nnirgends.dat\nnicht gefunden!"},
        {{"demo.vlm", binPath("VelmoRun")}, 1, "", 0, "nicht erstellen!"},
        {{"demo.vlm", box.path("weg") + "/x"}, 1, "", 0, "nicht erstellen!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ProcessResult r = box.run(binPath("VelmoBuild"), c.args);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        // An empty shows matches any output, since every string contains the empty string.
        EXPECT_TRUE(r.err.contains(c.shows)) << r.err.toStdString();
        if (!c.built.isEmpty()) {
            EXPECT_TRUE(QFileInfo(c.built).isExecutable());
            EXPECT_EQ(ReadTrailer(c.built), std::optional<quint32>(quint32(c.base)));
        }
    }
    // The refused attempt to build onto VelmoRun left it at its original size.
    EXPECT_EQ(QFileInfo(binPath("VelmoRun")).size(), runtime);
}

} // namespace
