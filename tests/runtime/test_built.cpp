// Built executables: the appended layout, the trailer, unpacking carried files, and full
// executables (copies of VelmoRun) run as processes, also with damaged appended data.
#include "process_util.h"
#include "runtime/runtime.h"
#include "script/executable.h"

#include <QFileInfo>
#include <QThread>
#include <QUuid>
#include <csignal>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// The expected bytes in the tests are built with this: the line scrambled with true, then CR LF.
QByteArray scrambled(const QByteArray &line)
{
    QByteArray b = line;
    ScrambleLine(b, true);
    return b + "\r\n";
}

// The expected layout keeps only the lines with codes 22 and 36; the code 0, 1 and commented-out 6
// lines are dropped, and CommandLine and Password are not written.
Script makeScript(const QStringList &resources)
{
    Script s;
    s.header.Title = QStringLiteral("Titel");
    s.header.CommandLine = QStringLiteral("nicht mitgenommen");
    s.header.Password = QStringLiteral("geheim");
    s.appendLine({22, QStringLiteral("a=~1"), 0});
    s.appendLine({0, QString(), 0});
    s.appendLine({1, QStringLiteral("Kommentar"), 0});
    s.appendLine({6, QStringLiteral("weg"), LineFlag::CommentedOut});
    s.appendLine({36, QStringLiteral("Text|"), LineFlag::Breakpoint});
    s.header.ResourceFiles << resources;
    return s;
}

TEST(BuiltExecutable, AppendedPartLayoutAndReadBack)
{
    QTemporaryDir dir;
    // "BASE!" is 5 bytes, so the appended part starts at offset 5, the value the trailer holds.
    writeFile(dir.filePath("base"), "BASE!");
    writeFile(dir.filePath("daten.txt"), "hallo");
    // The content NUL CR LF shows that resource data is copied byte for byte.
    writeFile(dir.filePath("b"), QByteArray("\0\r\n", 3));
    Script s = makeScript({"daten.txt", "fehlt.dat", "b"});
    SearchContext search;
    search.scriptFile = dir.filePath("skript.VLM");
    QString error;
    ASSERT_TRUE(AppendScriptToCopy(dir.filePath("base"), dir.filePath("out.exe"), s, search, &error))
        << error.toStdString();

    // After the base come the title line, the kept lines, one ":name" line per resource and an
    // empty line. Then each resource follows as a length and its bytes: 5 "hallo", 0 for the
    // missing fehlt.dat, and 3 for b. Last come offset 5 and the letters.
    const QByteArray expected = QByteArray("BASE!") + "^Titel\r\n" + scrambled("22\ta=~1")
                                + scrambled("36\tText|") + scrambled(":daten.txt") + scrambled(":fehlt.dat")
                                + ":b\r\n" "\r\n" + le32(5) + "hallo" + le32(0) + le32(3) + QByteArray("\0\r\n", 3)
                                + le32(5) + "VLM";
    // Comparing hex strings makes a failure show the differing bytes.
    EXPECT_EQ(readFile(dir.filePath("out.exe")).toHex(' '), expected.toHex(' '));
    EXPECT_TRUE(QFileInfo(dir.filePath("out.exe")).isExecutable());
    ASSERT_EQ(ReadTrailer(dir.filePath("out.exe")), std::optional<quint32>(5));

    // Read back: the lines come back as written, without the upgrades of old formats.
    Script back;
    int start = 6;
    LoadOptions o;
    ASSERT_TRUE(LoadScript(back, dir.filePath("out.exe"), start, o));
    EXPECT_EQ(back.header.Title, QStringLiteral("Titel"));
    EXPECT_TRUE(back.header.CommandLine.isEmpty());
    EXPECT_TRUE(back.header.Password.isEmpty());
    // An empty first entry comes back ahead of the three written names.
    EXPECT_EQ(back.header.ResourceFiles, QStringList({"", "daten.txt", "fehlt.dat", "b"}));
    ASSERT_EQ(back.LineCount(), 2);
    EXPECT_EQ(back.line(0).Params, QStringLiteral("a=~1"));
    EXPECT_EQ(back.line(1).Code, 36);
    EXPECT_EQ(back.line(1).Params, QStringLiteral("Text|"));
    // The Breakpoint flag is not kept: Flags is 0.
    EXPECT_EQ(back.line(1).Flags, 0);
}

TEST(BuiltExecutable, ScriptOfOnlyCommentsLeavesTitleAndEndLine)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("base"), "BASE");
    Script s;
    s.header.Title = QStringLiteral("Leer");
    s.appendLine({1, QStringLiteral("nur ein Kommentar"), 0});
    s.appendLine({3, QStringLiteral("auskommentiert|I1"), LineFlag::CommentedOut});
    ASSERT_TRUE(AppendScriptToCopy(dir.filePath("base"), dir.filePath("out"), s, SearchContext()));
    // With no line kept, the result is the base, the title line, the empty end line, offset 4 and
    // the letters.
    EXPECT_EQ(readFile(dir.filePath("out")), QByteArray("BASE^Leer\r\n\r\n") + le32(4) + "VLM");
}

TEST(BuiltExecutable, TrailerCases)
{
    QTemporaryDir dir;
    const QByteArray body = "PROGRAM^T\r\n\r\n";
    // The marked field holds, for each case, whether ReadTrailer reports the trailer letters,
    // whatever it makes of the offset.
    const struct {
        const char *name;
        QByteArray bytes;
        std::optional<quint32> offset;
        bool marked; // ends in the letters, whatever the offset
    } cases[] = {
        {"valid", body + le32(7) + "VLM", 7, true},
        {"letters in any case", body + le32(7) + "vLm", 7, true},
        {"no letters", body + le32(7) + "XYZ", std::nullopt, false},
        {"too short", "VLM", std::nullopt, false},
        {"offset past the end", body + le32(0xFFFFFFF0u) + "VLM", std::nullopt, true},
        {"offset at the trailer", body + le32(quint32(body.size())) + "VLM", std::nullopt, true},
        {"offset into the program", body + le32(2) + "VLM", std::nullopt, true},
    };
    // "PROGRAM" is 7 bytes, so offset 7 points at "^T", the start of the appended part. Offsets 2
    // (inside the program), body.size() (the trailer itself) and any offset past the end all give
    // nullopt.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.filePath("f"), c.bytes);
        // marked starts as the opposite of the expected value, so the check proves that
        // ReadTrailer wrote it.
        bool marked = !c.marked;
        EXPECT_EQ(ReadTrailer(dir.filePath("f"), &marked), c.offset);
        EXPECT_EQ(marked, c.marked);
    }
    EXPECT_EQ(ReadTrailer(dir.filePath("fehlt")), std::nullopt);
}

TEST(BuiltExecutable, UnpackKeepsEveryFileInTheTempFolder)
{
    QTemporaryDir dir;
    const QString temp = dir.filePath("temp");
    QDir().mkpath(temp);
    const QString outside = "/velmo-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The names try to leave temp ("../../x", an absolute path, backslashes). Each result must
    // still lie in temp, start with "TMP" and keep at most the name's suffix.
    const QStringList names{"", "../../x", outside + ".sh", "a.b/c\\..", "daten.TXT", "bild.png", "kaputt.dat"};
    // Data for the first four, then a length that runs past the end.
    const QByteArray data = le32(3) + "abc" + le32(0) + le32(2) + "xy" + le32(1) + "z" + le32(4) + "1234"
                            + le32(1000) + "kurz";
    // "prefix" is 6 bytes, so start 6 is where the first length begins.
    writeFile(dir.filePath("exe"), "prefix" + data + le32(0) + "VLM");
    const QStringList files = UnpackResources(dir.filePath("exe"), 6, names, temp);

    ASSERT_EQ(files.size(), names.size());
    const QByteArray contents[] = {"", "abc", "", "xy", "z", "1234"};
    // "a.b/c\\.." keeps no suffix, so its file name must hold no dot at all.
    const char *suffixes[] = {".x", ".sh", "", ".TXT", ".png"};
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(files[i].isEmpty());
        EXPECT_EQ(QFileInfo(files[i]).absolutePath(), QDir(temp).absolutePath());
        EXPECT_TRUE(QFileInfo(files[i]).fileName().startsWith("TMP"));
        EXPECT_TRUE(files[i].endsWith(QLatin1String(suffixes[i - 1]))) << files[i].toStdString();
        if (!*suffixes[i - 1]) {
            EXPECT_FALSE(QFileInfo(files[i]).fileName().contains(u'.'));
        }
        EXPECT_EQ(readFile(files[i]), contents[i]);
    }
    // The damaged last entry leaves nothing behind.
    EXPECT_TRUE(files[6].isEmpty());
    // Five files are on disk: the block of length 1000, with only "kurz" behind it, wrote nothing.
    EXPECT_EQ(QDir(temp).entryList(QDir::Files).size(), 5);
    EXPECT_FALSE(QFileInfo::exists(outside + ".sh"));
    // A start past the data unpacks nothing.
    EXPECT_EQ(UnpackResources(dir.filePath("exe"), 1 << 20, names, temp), QStringList(names.size()));
}

TEST(BuiltExecutable, ResourcesAreRedirectedWhileTheScriptWaitsAndDeletedAtTheEnd)
{
    Sandbox box;
    writeFile(box.path("work") + "/Daten.txt", "hallo");
    writeFile(box.path("base"), "0123456789");
    Script s;
    s.header.Title = QStringLiteral("Warten");
    s.appendLine({31, QStringLiteral("E"), 0});
    s.header.ResourceFiles << QStringLiteral("Daten.txt");
    SearchContext search;
    search.scriptFile = box.path("work") + "/x.VLM";
    ASSERT_TRUE(AppendScriptToCopy(box.path("base"), box.path("small.exe"), s, search));

    // Runtime unpacks in this process, so TEMP is set here to keep the files inside the sandbox,
    // and it is unset afterwards so later tests do not see it.
    qputenv("TEMP", box.path("temp").toLocal8Bit());
    ScriptedHost host;
    Interpreter in(&host);
    {
        Runtime runtime(in);
        // -1 means the run is still going; "/O11" does not reach CommandLine, only "p" does.
        EXPECT_EQ(runtime.start({box.path("small.exe"), "/O11", "p"}), -1);
        ASSERT_EQ(runtime.TempFiles.size(), 2);
        // The lookup ignores case and points to the unpacked copy at index 1; TempFiles holds two
        // entries.
        EXPECT_EQ(in.resolveFile(QStringLiteral("DATEN.TXT")), runtime.TempFiles[1]);
        EXPECT_EQ(readFile(runtime.TempFiles[1]), QByteArray("hallo"));
        EXPECT_EQ(in.script.header.CommandLine, QStringLiteral("p"));
        in.StopRun(-1);
        // StopRun must delete the unpacked files.
        EXPECT_TRUE(box.tempEntries().isEmpty());
    }
    qunsetenv("TEMP");
    EXPECT_TRUE(host.shown.isEmpty());
}

// ---------------------------------------------------------------- full executables

class FullExecutable : public ::testing::Test {
protected:
    // A copy of VelmoRun with bytes appended.
    QString copyWith(const QString &name, const QByteArray &appended)
    {
        const QString target = box.path(name);
        QFile::copy(binPath("VelmoRun"), target);
        QFile f(target);
        f.open(QIODevice::Append);
        f.write(appended);
        // Owner-execute is added so the copy can be started.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return target;
    }
    // A copyWith file's appended bytes start at this size, so a trailer offset of n points at
    // them.
    qint64 runtimeSize() const { return QFileInfo(binPath("VelmoRun")).size(); }

    Sandbox box;
};

TEST_F(FullExecutable, RunsItsOwnScriptAndCleansUp)
{
    writeFile(box.path("work") + "/daten.txt", "hallo welt");
    Script s;
    s.header.Title = QStringLiteral("Eigenes Skript");
    s.appendLine({31, QStringLiteral("P'1'"), 0});
    s.appendLine({6, QStringLiteral("[CmdLine]"), 0});
    s.header.ResourceFiles << QStringLiteral("daten.txt") << QStringLiteral("fehlt.bmp");
    SearchContext search;
    search.scriptFile = box.path("work") + "/x.VLM";
    const QString exe = box.path("Mein Programm.EXE");
    ASSERT_TRUE(AppendScriptToCopy(binPath("VelmoRun"), exe, s, search));

    QProcess p;
    p.setProcessEnvironment(box.env);
    p.setWorkingDirectory(box.path("work"));
    // [CmdLine] expands to the arguments, with "x y" quoted. The expected output below shows that
    // text reported as a jump label that was not found, with exit code 2.
    p.start(exe, {"x y", "/G", "z"});
    p.closeWriteChannel();
    // While the script pauses, both carried files sit in the temp folder.
    QStringList seen;
    // The loop polls up to 100 × 20 ms = 2 s for both files.
    for (int i = 0; i < 100 && seen.size() < 2; ++i) {
        QThread::msleep(20);
        seen = box.tempEntries();
    }
    ASSERT_EQ(seen.size(), 2);
    QByteArrayList contents;
    for (const QString &f : seen)
        contents << readFile(box.path("temp") + u'/' + f);
    std::sort(contents.begin(), contents.end());
    // The missing fehlt.bmp yields an empty file. Temp names carry no order, so the contents are
    // sorted before comparing.
    EXPECT_EQ(contents, QByteArrayList({"", "hallo welt"}));

    ASSERT_TRUE(p.waitForFinished(20000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(err.contains(jumpMessage("\"x y\" /G z"))) << err.toStdString();
    EXPECT_TRUE(box.tempEntries().isEmpty());
}

TEST_F(FullExecutable, EndedFromOutsideLeavesNothingInTemp)
{
    writeFile(box.path("work") + "/daten.txt", "hallo welt");
    Script s;
    s.header.Title = QStringLiteral("Wartet");
    s.appendLine({31, QStringLiteral("P'30'"), 0});
    s.header.ResourceFiles << QStringLiteral("daten.txt");
    SearchContext search;
    search.scriptFile = box.path("work") + "/x.VLM";
    const QString exe = box.path("Wartet.EXE");
    ASSERT_TRUE(AppendScriptToCopy(binPath("VelmoRun"), exe, s, search));
    // Each signal gets a fresh process, and temp must be empty after each one.
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        QProcess p;
        p.setProcessEnvironment(box.env);
        p.setWorkingDirectory(box.path("work"));
        p.start(exe, {});
        // The loop waits up to 200 × 20 ms = 4 s for the single carried file to appear.
        for (int i = 0; i < 200 && box.tempEntries().isEmpty(); ++i)
            QThread::msleep(20);
        ASSERT_EQ(box.tempEntries().size(), 1);
        ::kill(pid_t(p.processId()), signal);
        ASSERT_TRUE(p.waitForFinished(20000));
        // CrashExit means the process ended by the signal rather than by calling exit.
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit); // ended by the signal, as before
        EXPECT_TRUE(box.tempEntries().isEmpty()) << box.tempEntries().join(u' ').toStdString();
    }
}

TEST_F(FullExecutable, DamagedAppendedDataNeverCrashesOrWritesOutside)
{
    // A random name at the root keeps earlier runs from leaving the file there already.
    const QString outside = "/velmo-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const qint64 n = runtimeSize();
    const QByteArray head = "^Kaputt\r\n";
    // Two resource names point outside temp, then comes one code 6 line with "x" and the empty end
    // line.
    const QByteArray withResources = head + scrambled(":../../x") + scrambled(":" + outside.toUtf8())
                                     + "6\tx\r\n" "\r\n";
    const struct {
        const char *name;
        QByteArray appended;
        int exitCode;
        QString shows;
    } cases[] = {
        {"offset past the file", le32(0xFFFFFF00u) + "VLM", 1, "[Fehler beim Laden!]"},
        {"offset into the program", le32(16) + "VLM", 1, "[Fehler beim Laden!]"},
        {"offset at garbage", "\x01\x02garbage\r\n7\tx\r\n" + le32(quint32(n)) + "vlm", 1, "[Fehler beim Laden!]"},
        {"lengths past the end", withResources + le32(3) + "abc" + le32(0x7FFFFFFF) + "xy" + le32(quint32(n)) + "VLM",
         2, jumpMessage("x")},
        {"no data at all", withResources + le32(quint32(n)) + "VLM", 2, jumpMessage("x")},
        {"half a length", withResources + QByteArray("\x05\x00", 2) + le32(quint32(n)) + "VLM", 2, jumpMessage("x")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString exe = copyWith(QStringLiteral("kaputt.exe"), c.appended);
        // Listing the sandbox before and after catches any new entry written anywhere in it.
        const QStringList before = QDir(box.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const ProcessResult r = box.run(exe, {});
        ASSERT_TRUE(r.finished);
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.shows)) << r.err.toStdString();
        EXPECT_TRUE(box.tempEntries().isEmpty());
        EXPECT_EQ(QDir(box.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        EXPECT_FALSE(QFileInfo::exists(outside));
        // QFile::copy does not overwrite an existing file, so the copy is removed before the next
        // case.
        QFile::remove(exe);
    }
}

} // namespace
