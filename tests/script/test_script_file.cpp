// Script files: scrambling, reading every header line, upgrades of older files, passwords,
// writing, and bad input.
#include "script/encoding.h"
#include "script/script.h"
#include "platform/file_ops.h"
#include "platform/host.h"
#include "test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmo;
using velmo::test::LocaleGuard;
using velmo::test::readFile;
using velmo::test::writeFile;

namespace {

// Returns a scrambled copy; rotating picks the variant whose marker byte the Scramble tests check.
QByteArray scrambled(const QByteArray &line, bool rotating = false)
{
    QByteArray b = line;
    ScrambleLine(b, rotating);
    return b;
}

// A file made of the given physical lines (each already as stored), CR LF separated.
QByteArray fileOf(const QList<QByteArray> &lines)
{
    // Each line is written exactly as given, so scrambled and plain lines can be mixed.
    QByteArray out;
    for (const QByteArray &l : lines)
        out += l + "\r\n";
    return out;
}

// Keeps the script, the load result and a recording host together; the host's "shown" list lets
// tests check each message or prompt.
struct Loaded {
    Script script;
    bool ok = false;
    ScriptedHost host;
};

// start is one-based: 1 reads from the first byte, as the start-position test shows with
// program.size() + 1.
void load(Loaded &l, const QString &path, int start = 1, bool askPassword = false)
{
    LoadOptions o;
    o.host = &l.host;
    o.askPassword = askPassword;
    l.ok = LoadScript(l.script, path, start, o);
}

class ScriptFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Every test's files live in its own temporary folder, "t.vlm" by default.
    QString path(const QString &name = QStringLiteral("t.vlm")) const { return dir.filePath(name); }
};

} // namespace

TEST(Scramble, RoundTripsEveryByteInBothVariants)
{
    QByteArray all;
    for (int c = 0; c < 256; ++c)
        all.append(char(c));
    // Both variants run over all 256 byte values.
    for (bool rotating : {false, true}) {
        QByteArray b = all;
        ScrambleLine(b, rotating);
        // Scrambling adds exactly one marker byte in front.
        EXPECT_EQ(b.size(), all.size() + 1);
        EXPECT_EQ(b[0], rotating ? char(0xB3) : '@');
        // Control characters (TAB among them) keep their place and value.
        for (int c = 0; c < 32; ++c)
            EXPECT_EQ(b[c + 1], char(c));
        // Nothing above 31 may turn into a line end or a control character.
        for (int c = 32; c < 256; ++c)
            EXPECT_GE(static_cast<unsigned char>(b[c + 1]), 32);
        // Proves the bytes above 31 really change, not just pass through.
        EXPECT_NE(b.mid(33), all.mid(32));
        // One call undoes both variants, so UnscrambleLine has to tell them apart by the marker
        // byte.
        UnscrambleLine(b);
        EXPECT_EQ(b, all);
    }
}

TEST(Scramble, ShortAndUnmarkedLinesStayAsTheyAre)
{
    // Lines of three bytes or fewer, the empty one included, are not scrambled, and UnscrambleLine
    // leaves them as they are.
    for (const QByteArray &s : {QByteArray("18\t"), QByteArray("abc"), QByteArray()}) {
        QByteArray b = s;
        ScrambleLine(b, false);
        EXPECT_EQ(b, s);
        UnscrambleLine(b);
        EXPECT_EQ(b, s);
    }
    // A plain line without a marker must survive UnscrambleLine unchanged.
    QByteArray plain("3\tHallo");
    UnscrambleLine(plain);
    EXPECT_EQ(plain, "3\tHallo");
}

TEST_F(ScriptFile, ReadsEveryHeaderLineAndCommandLines)
{
    // Header lines: "^" title and "I" icon are trimmed, a "V" line needs a known second letter,
    // ":" adds resources, and the format line comes from FromAnsi so it holds the byte the reader
    // expects. "18\t" is stored unscrambled because it is too short.
    writeFile(path(), fileOf({"^  Mein Titel  ", "$a b c", "$ignored", "=out.exe", "I  icon.ico ",
                              "VCCopyright  ", "VXunknown", FromAnsi("\xB0").toLatin1() + "1,2", ":res1.txt",
                              ":res2.bmp", scrambled("3\tHallo|I1"), scrambled("-- 29\t\"[a]=1|"), "18\t",
                              scrambled("22\tX=~")}));
    Loaded l;
    load(l, path());
    ASSERT_TRUE(l.ok);
    const ScriptHeader &h = l.script.header;
    EXPECT_EQ(h.Title, "Mein Titel");
    EXPECT_EQ(h.CommandLine, "a b c");
    EXPECT_EQ(h.ExeFileName, "out.exe");
    EXPECT_EQ(h.IconFile, "icon.ico");
    EXPECT_EQ(h.VersionInfo.value('C'), "Copyright");
    EXPECT_FALSE(h.VersionInfo.contains('X'));
    // The resource list starts with an empty entry ahead of the ":" files.
    EXPECT_EQ(h.ResourceFiles, (QStringList{"", "res1.txt", "res2.bmp"}));
    EXPECT_EQ(h.FileName, QFileInfo(path()).absoluteFilePath());
    // The terminator line checked below lies past LineCount.
    ASSERT_EQ(l.script.LineCount(), 4);
    EXPECT_EQ(l.script.line(0).Code, 3);
    EXPECT_EQ(l.script.line(0).Params, "Hallo|I1");
    EXPECT_EQ(l.script.line(1).Code, 29);
    EXPECT_EQ(l.script.line(1).Flags, LineFlag::CommentedOut);
    EXPECT_EQ(l.script.line(1).Params, "\"[a]=1|");
    EXPECT_EQ(l.script.line(2).Code, 18);
    // With a format line, "~" is no longer a line-break marker.
    EXPECT_EQ(l.script.line(3).Params, "X=~");
    // The terminator line is always there.
    EXPECT_EQ(l.script.line(4).Code, 0);
    EXPECT_TRUE(l.script.line(4).Params.isEmpty());

    // Only the first "$" line counts, also when it is empty.
    writeFile(path(), fileOf({"^T", "$", "$zweite", scrambled("3\tx|I1")}));
    load(l, path());
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.script.header.CommandLine, QString());
}

TEST_F(ScriptFile, UpgradesFollowTheFormatVersion)
{
    struct Case {
        QByteArray formatLine;
        QString expectedPrint;
        QString expectedTilde;
    } cases[] = {
        {"", "Text|R", QStringLiteral("a\u00B6b")},          // oldest format: both upgrades
        {"\xB0" "1,2", "Text|", "a~b"},                // German separator
        {"\xB0" "1.2", "Text|", "a~b"},                // English separator
        {"\xB0" "1,0", "Text|R", "a~b"},               // older than 1.1: "Drucke" only
    };
    // Each case writes a print line (code 36) and a line holding "~", then checks how the format
    // version changed both.
    for (const Case &c : cases) {
        QList<QByteArray> lines{"^T"};
        if (!c.formatLine.isEmpty())
            lines << c.formatLine;
        lines << scrambled("36\tText|") << scrambled("3\ta~b");
        writeFile(path(), fileOf(lines));
        Loaded l;
        load(l, path());
        ASSERT_TRUE(l.ok);
        EXPECT_EQ(l.script.line(0).Params, c.expectedPrint) << c.formatLine.constData();
        EXPECT_EQ(l.script.line(1).Params, c.expectedTilde) << c.formatLine.constData();
    }
}

TEST_F(ScriptFile, RetiredCodeNineBecomesAQuestionMessage)
{
    // Both retired lines must load as code 3 with "|F3" after the first field; any fields after it
    // are dropped.
    writeFile(path(), fileOf({"^T", "\xB0" "1,2", scrambled("9\tSoll ich?|alt|weg"), scrambled("9\tNur Text")}));
    Loaded l;
    load(l, path());
    EXPECT_EQ(l.script.line(0).Code, 3);
    EXPECT_EQ(l.script.line(0).Params, "Soll ich?|F3");
    EXPECT_EQ(l.script.line(1).Code, 3);
    EXPECT_EQ(l.script.line(1).Params, "Nur Text|F3");
}

TEST_F(ScriptFile, EmptyLineEndsTheScriptAndTrailingEmptyLinesAreDropped)
{
    // "0\t" is an empty command line; the bare physical line "" stops reading, so "Nie gelesen" is
    // never loaded and the trailing "0\t" lines are dropped.
    writeFile(path(), fileOf({"^T", scrambled("3\tEins"), "0\t", "0\t", "", scrambled("3\tNie gelesen")}));
    Loaded l;
    load(l, path());
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.script.LineCount(), 1);

    // Only empty lines: line 0 stays when more than one was read; a single one leaves nothing.
    writeFile(path(), fileOf({"^T", "0\t", "0\t"}));
    load(l, path());
    EXPECT_EQ(l.script.LineCount(), 1);
    writeFile(path(), fileOf({"^T", "0\t"}));
    load(l, path());
    EXPECT_EQ(l.script.LineCount(), 0);
}

TEST_F(ScriptFile, PasswordIsAskedOnlyInTheEditorAndComparedTrimmed)
{
    struct Case {
        QString stored;
        bool answerGiven;
        QString answer;
        bool loads;
    } cases[] = {
        {"ab", true, "ab", true},     // short password, padded on disk
        {"ab", true, " ab ", true},
        {"ab", true, "AB", false},    // case matters
        {"ab", false, "", false},     // cancel gives an empty answer
        {"   ", true, "", true},      // blanks only: an empty answer opens it
        {"   ", false, "", true},
    };
    for (const Case &c : cases) {
        Script s;
        s.header.FileName = path();
        s.header.Title = "T";
        s.header.Password = c.stored;
        // Fields in order: code, parameters, flags.
        s.appendLine({3, "Hallo", 0});
        // A null host means no message can be shown; only the return value tells the outcome.
        ASSERT_TRUE(SaveScript(s, nullptr));

        Loaded l;
        if (c.answerGiven)
            l.host.queueText(c.answer);
        else
            l.host.queueCancel();
        // askPassword true is the editor's mode, the only one that prompts.
        load(l, path(), 1, true);
        EXPECT_EQ(l.ok, c.loads) << c.stored.toStdString() << "/" << c.answer.toStdString();
        // A prompt is expected in every case, even for a password of blanks.
        ASSERT_GE(l.host.shown.size(), 1);
        EXPECT_EQ(l.host.shown[0].title, "Passwort?");
        EXPECT_TRUE(l.host.shown[0].password);
        EXPECT_EQ(l.host.shown[0].text,
                  "Bitte Passwort eingeben für das Skript\n" + QFileInfo(path()).absoluteFilePath());
        if (!c.loads) {
            EXPECT_EQ(l.host.shown.last().text, "Skript wird nicht geladen!");
            EXPECT_EQ(l.host.shown.last().title, "Ungültiges Passwort");
            EXPECT_EQ(l.script.header.FileName, "NEU");
            EXPECT_EQ(l.script.LineCount(), 0);
        }

        // The runtime never asks.
        Loaded r;
        // The same file without askPassword must load and show nothing at all.
        load(r, path(), 1, false);
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.host.shown.isEmpty());
    }
    // On disk the short password line is padded to six characters and scrambled.
    QByteArray second = readFile(path()).split('\n').value(1);
    second.chop(1);
    UnscrambleLine(second);
    EXPECT_EQ(second, "#     ");
}

TEST_F(ScriptFile, AppendModeAddsLinesAndKeepsTheHeader)
{
    writeFile(path(), fileOf({"^Anderer", "$x", "\xB0" "1,2", ":r.txt", scrambled("3\tA"), scrambled("3\tB")}));
    Loaded l;
    l.script.header.Title = "Meins";
    l.script.appendLine({1, "Kommentar", 0});
    for (int i = 0; i < 2; ++i) {
        // -1 selects append mode; it is declared inside the loop so each load starts from it
        // again.
        int start = -1;
        LoadOptions o;
        o.host = &l.host;
        ASSERT_TRUE(LoadScript(l.script, path(), start, o));
    }
    // One line already there plus two from each load makes five.
    EXPECT_EQ(l.script.LineCount(), 5);
    EXPECT_EQ(l.script.line(4).Params, "B");
    EXPECT_EQ(l.script.header.Title, "Meins");
    // The file's "$x" is not taken over: in append mode the whole header stays as it was.
    EXPECT_TRUE(l.script.header.CommandLine.isEmpty());
}

TEST_F(ScriptFile, WrongPasswordOnAppendKeepsTheLinesAlreadyThere)
{
    Script guarded;
    guarded.header.FileName = path();
    guarded.header.Password = "geheim";
    guarded.appendLine({3, "X", 0});
    ASSERT_TRUE(SaveScript(guarded, nullptr));

    Loaded l;
    l.script.appendLine({3, "Meins", 0});
    l.host.queueText("falsch");
    int start = -1;
    LoadOptions o;
    o.host = &l.host;
    o.askPassword = true;
    // The wrong answer must fail the load without touching the line already in memory.
    EXPECT_FALSE(LoadScript(l.script, path(), start, o));
    ASSERT_EQ(l.script.LineCount(), 1);
    EXPECT_EQ(l.script.line(0).Params, "Meins");
}

TEST_F(ScriptFile, MissingFileIsReportedAndChangesNothing)
{
    Loaded l;
    l.script.appendLine({3, "bleibt", 0});
    // A relative name that does not exist; the message shows it as written.
    load(l, QStringLiteral("gibtsnicht.vlm"));
    EXPECT_FALSE(l.ok);
    ASSERT_EQ(l.host.shown.size(), 1);
    EXPECT_EQ(l.host.shown[0].text, "Skript\ngibtsnicht.vlm\nnicht gefunden!");
    EXPECT_EQ(l.host.shown[0].title, "Ladefehler");
    EXPECT_EQ(l.host.shown[0].icon, Icon::Warning);
    EXPECT_EQ(l.script.LineCount(), 1);

    int start = 1;
    // An empty path with default options fails too.
    EXPECT_FALSE(LoadScript(l.script, QString(), start, {}));
}

TEST_F(ScriptFile, StartPositionSkipsLeadingBytesAndReportsWhereReadingStopped)
{
    const QByteArray program(1000, 'x');
    // The trailing "" line ends the script before "RESOURCEBYTES".
    const QByteArray script = fileOf({scrambled("3\tDrin", true), ""});
    writeFile(path(), program + script + "RESOURCEBYTES");
    Loaded l;
    qint64 stop = -1;
    // One-based: 1001 is the first byte after the 1000 program bytes.
    int start = int(program.size()) + 1;
    LoadOptions o;
    o.host = &l.host;
    o.stopPosition = &stop;
    ASSERT_TRUE(LoadScript(l.script, path(), start, o));
    EXPECT_EQ(l.script.LineCount(), 1);
    EXPECT_EQ(l.script.line(0).Params, "Drin");
    // stopPosition reports the byte offset just after the empty line that ended the script.
    EXPECT_EQ(stop, program.size() + script.size());

    // A start far past the end fails with an error title instead of loading nothing.
    start = 1 << 30; // past the end
    EXPECT_FALSE(LoadScript(l.script, path(), start, o));
    EXPECT_EQ(l.host.shown.last().title, "Fehler beim Laden!");
}

TEST_F(ScriptFile, SavesInTheStoredFormat)
{
    // The locale chooses the separator in the written format line: a comma under German.
    LocaleGuard german(QLocale::German);
    Script s;
    s.header.FileName = path();
    ASSERT_TRUE(SaveScript(s, nullptr));
    // Even an empty script writes a title line, the format line and a terminator.
    EXPECT_EQ(readFile(path()), QByteArray("^\r\n\xB0" "1,2\r\n0\t\r\n"));

    s.header.Title = "Titel";
    s.header.CommandLine = "p1";
    s.header.ExeFileName = "x.exe";
    s.header.VersionInfo['V'] = "1.0";
    s.header.VersionInfo['C'] = "(c)";
    s.header.IconFile = "i.ico";
    s.header.ResourceFiles << "a.txt";
    s.appendLine({3, QStringLiteral("Grüße\u00B6zwei"), 0});
    s.appendLine({18, "", 0});
    s.appendLine({29, "1|", LineFlag::CommentedOut | LineFlag::Breakpoint});
    s.appendLine({0, "", 0});
    s.appendLine({0, "", 0});
    ASSERT_TRUE(SaveScript(s, nullptr));
    // Eleven stored lines plus the empty piece after the last line feed; the two trailing code-0
    // lines get no lines of their own.
    const QList<QByteArray> lines = readFile(path()).split('\n');
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[0], "^Titel\r");
    EXPECT_EQ(lines[1], "$p1\r");
    EXPECT_EQ(lines[2], "=x.exe\r");
    EXPECT_EQ(lines[3], "VC(c)\r");
    // Version entries come out sorted by letter, "C" before "V".
    EXPECT_EQ(lines[4], "VV1.0\r");
    EXPECT_EQ(lines[5], "Ii.ico\r");
    EXPECT_EQ(lines[6], "\xB0" "1,2\r");
    EXPECT_EQ(lines[7], ":a.txt\r");
    // Text is converted with ToAnsi before scrambling, so the stored bytes are the code-page form.
    EXPECT_EQ(lines[8], scrambled(ToAnsi(QStringLiteral("3\tGrüße\u00B6zwei"))) + "\r");
    EXPECT_EQ(lines[9], "18\t\r"); // too short to scramble
    EXPECT_EQ(lines[10], scrambled("-- 29\t1|") + "\r");

    Loaded l;
    load(l, path());
    EXPECT_EQ(l.script.LineCount(), 3);
    EXPECT_EQ(l.script.line(0).Params, QStringLiteral("Grüße\u00B6zwei"));
    EXPECT_EQ(l.script.line(2).Flags, LineFlag::CommentedOut); // breakpoints are not stored
    EXPECT_EQ(l.script.header.VersionInfo.value('V'), "1.0");

    LocaleGuard english(QLocale::English);
    ASSERT_TRUE(SaveScript(s, nullptr));
    // Under English the format line uses a dot.
    EXPECT_EQ(readFile(path()).split('\n')[6], "\xB0" "1.2\r");
}

TEST_F(ScriptFile, TextOutside1252IsKeptByWritingUtf8)
{
    Script s;
    s.header.FileName = path();
    s.header.Title = QStringLiteral("Pfeil \u2192");
    // Characters beyond that code page must survive a save and load intact.
    s.appendLine({3, QStringLiteral("\u65E5\u672C \u00E4 \u20AC"), 0});
    ASSERT_TRUE(SaveScript(s, nullptr));
    Loaded l;
    load(l, path());
    EXPECT_EQ(l.script.header.Title, s.header.Title);
    EXPECT_EQ(l.script.line(0).Params, s.line(0).Params);
}

TEST_F(ScriptFile, HandWrittenUtf8FileWithLinuxLineEndsReadsRight)
{
    // A byte-order mark, LF-only line ends, a UTF-8 format marker and unscrambled command lines
    // must all be accepted.
    writeFile(path(), QByteArray("\xEF\xBB\xBF^Handarbeit\n\xC2\xB0" "1.2\n3\tGr\xC3\xBC\xC3\x9F" "e|I1\n18\t\n"));
    Loaded l;
    load(l, path());
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.script.header.Title, "Handarbeit");
    ASSERT_EQ(l.script.LineCount(), 2);
    EXPECT_EQ(l.script.line(0).Params, QStringLiteral("Grüße|I1"));
}

TEST_F(ScriptFile, FailedSaveLeavesTheOldFileUntouched)
{
    Script s;
    s.header.FileName = path();
    s.appendLine({3, "alt", 0});
    ASSERT_TRUE(SaveScript(s, nullptr));
    const QByteArray before = readFile(path());

    s.editLine(0).Params = "neu";
    // A read-only file makes the save fail after the new content is ready, and the old bytes must
    // survive.
    QFile::setPermissions(path(), QFileDevice::ReadOwner);
    ScriptedHost host;
    EXPECT_FALSE(SaveScript(s, &host));
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].title, "Fehler beim Speichern");
    EXPECT_EQ(host.shown[0].icon, Icon::Warning);
    EXPECT_FALSE(host.shown[0].text.isEmpty());
    EXPECT_EQ(readFile(path()), before);

    // A missing folder gives its own message, and the save must not create the folder.
    s.header.FileName = dir.filePath("fehlt/x.vlm");
    EXPECT_FALSE(SaveScript(s, &host));
    EXPECT_EQ(host.shown.last().text, "Pfad nicht gefunden");
    EXPECT_FALSE(QFile::exists(dir.filePath("fehlt")));
}

TEST_F(ScriptFile, SaveOnAFullDiskKeepsTheOldFile)
{
    Script s;
    s.header.FileName = path();
    s.appendLine({3, "alt", 0});
    ASSERT_TRUE(SaveScript(s, nullptr));
    const QByteArray before = readFile(path());
    // Roughly 16 KiB of new lines, far over the 4 KiB limit set in the child.
    for (int i = 0; i < 400; ++i)
        s.appendLine({3, QString(40, u'n'), 0});
    // The child's writes stop at 4 KiB, as on a full disk.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which kills the process by default; with the
        // signal ignored, the write fails with an error the save can report.
        IgnoreFileSizeSignal();
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(SaveScript(s, nullptr) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Exit code 1 means SaveScript returned false instead of crashing or claiming success.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(readFile(path()), before);
    // Hidden files are listed too, so a leftover temporary file from the failed save would show
    // up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"t.vlm"});
}

// A prompt during the load: the moment to cut the file short under the reader's feet.
class CuttingHost : public ScriptedHost {
public:
    QString file;
    // Cuts the script file to 10 bytes and answers "pw", which matches the "#pw" line, so loading
    // goes on after the cut.
    bool promptText(const QString &, const QString &, const QString &, bool, QString &answer) override
    {
        ::truncate(QFile::encodeName(file).constData(), 10);
        answer = QStringLiteral("pw");
        return true;
    }
};

TEST_F(ScriptFile, FileCutShortWhileReadFromAPositionIsNoCrash)
{
    // A script after 1 MiB of program bytes, as in a built executable, with a password line
    // whose prompt cuts the file to 10 bytes.
    QByteArray bytes(1 << 20, 'P');
    // The "#pw" line triggers the password prompt while the reader sits 1 MiB into the file.
    bytes += fileOf({"^Titel", "#pw"});
    for (int i = 0; i < 20000; ++i)
        bytes += scrambled("3\tZeile " + QByteArray::number(i)) + "\r\n";
    bytes += "\r\nTRAILER";
    writeFile(path(), bytes);
    Script script;
    CuttingHost host;
    host.file = path();
    LoadOptions o;
    o.host = &host;
    o.askPassword = true;
    int start = (1 << 20) + 1;
    // Expected: all 20000 lines still load despite the cut.
    EXPECT_TRUE(LoadScript(script, path(), start, o));
    EXPECT_EQ(script.LineCount(), 20000);
}

TEST_F(ScriptFile, PipesAndDevicesAreNoScripts)
{
    // A FIFO with no writer; opening it for reading in the usual way would block.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.vlm")).constData(), 0600), 0);
    for (const QString &name : {path("pipe.vlm"), QStringLiteral("/dev/null")}) {
        Loaded l;
        load(l, name); // a pipe without a writer must not block
        EXPECT_FALSE(l.ok);
        ASSERT_EQ(l.host.shown.size(), 1);
        EXPECT_EQ(l.host.shown[0].title, "Fehler beim Laden!");
        // The same message is expected for the pipe and for /dev/null.
        EXPECT_EQ(l.host.shown[0].text, "Skript\n" + name + "\nist keine Datei, sondern ein Gerät oder eine Pipe!");
    }
}

TEST_F(ScriptFile, BadInputLoadsWithinTheLimits)
{
    // Binary garbage, a line of several megabytes and more lines than the limit.
    QByteArray garbage;
    for (int i = 0; i < 200000; ++i)
        garbage.append(char((i * 7919) % 256 == 0 ? 1 : (i * 7919) % 256));
    writeFile(path(), garbage);
    Loaded l;
    load(l, path());
    EXPECT_TRUE(l.ok);
    // The line count may never exceed kMaxLineIndex + 1, whatever the input.
    EXPECT_LE(l.script.LineCount(), kMaxLineIndex + 1);

    QByteArray many = "^Viele\r\n";
    // Plain, unscrambled lines, so line index k holds "Zeile k" and the last kept line shows where
    // the cap cut off.
    for (int i = 0; i < 100000; ++i)
        many += "3\tZeile " + QByteArray::number(i) + "\r\n";
    // The multi-megabyte line comes after the cap and must not break loading.
    many += "3\t" + QByteArray(4 << 20, 'x') + "\r\n";
    writeFile(path(), many);
    load(l, path());
    EXPECT_TRUE(l.ok);
    EXPECT_EQ(l.script.LineCount(), kMaxLineIndex + 1);
    EXPECT_EQ(l.script.line(kMaxLineIndex).Params, "Zeile 32000");

    // A scrambled line cut short still loads as some line.
    writeFile(path(), fileOf({"^T", scrambled("3\tHallo Welt").left(4)}));
    load(l, path());
    EXPECT_TRUE(l.ok);
}
