// "Starte" with real processes: arguments without a shell, waiting, stopping the wait, the
// associated program of a document and the error box.
#include "commands/system/program_start.h"
#include "platform/process_start.h"
#include "runtime/environment.h"
#include "test_util.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// The interpreter is built from the host, which records every box and plays back queued answers.
// SetUp finishes composing the interpreter.
class StarteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ComposeInterpreter(ip, {});
    }

    // Each call replaces the script with a single Starte line, so one test can run several lines
    // in turn on the same interpreter.
    void run(const QString &params)
    {
        Script s;
        ScriptLine line;
        line.Code = Cmd::Starte;
        line.Params = params;
        s.appendLine(line);
        ip.script = s;
        ip.run();
    }

    // A shell script that writes its arguments, one per line, to the file.
    QString recorder(const QString &name, const QString &out)
    {
        // The output path is wrapped in single quotes inside the script, so it must not contain
        // one. Only the owner may execute the file.
        const QString path = dir.filePath(name);
        writeFile(path, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n").arg(out).toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Text files open with the handler, in a private set of XDG folders.
    void associateTextFiles(const QString &handler, const QByteArray &moreKeys = {})
    {
        // The desktop entry runs the handler with "--lesen" before the file. mimeapps.list makes
        // that entry the default for text/plain. moreKeys is added after the Exec line, for
        // example "Terminal=true".
        const QString data = dir.filePath(QStringLiteral("data"));
        const QString config = dir.filePath(QStringLiteral("config"));
        QDir().mkpath(data + QStringLiteral("/applications"));
        QDir().mkpath(config);
        writeFile(data + QStringLiteral("/applications/velmo-test-anzeiger.desktop"),
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=Anzeiger\nExec=%1 --lesen %f\n").arg(handler).toUtf8()
                      + moreKeys);
        writeFile(config + QStringLiteral("/mimeapps.list"),
                  "[Default Applications]\ntext/plain=velmo-test-anzeiger.desktop\n");
        qputenv("XDG_DATA_HOME", data.toUtf8());
        // The system's MIME database stays visible; its handlers come after the default.
        qputenv("XDG_DATA_DIRS", (data + QStringLiteral(":/usr/local/share:/usr/share")).toUtf8());
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        // The config search list holds only the private folder, so only the private mimeapps.list
        // is consulted.
        qputenv("XDG_CONFIG_DIRS", config.toUtf8());
        xdgChanged = true;
    }

    void TearDown() override
    {
        // The four variables are removed, not set back to earlier values.
        if (!xdgChanged)
            return;
        for (const char *name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
            qunsetenv(name);
    }

    // A program started without waiting writes its file a moment later.
    static bool waitUntilFile(const QString &path)
    {
        // This waits up to 100 × 50 ms, that is 5 s, for the file to appear.
        for (int i = 0; i < 100 && !QFile::exists(path); ++i)
            QThread::msleep(50);
        QThread::msleep(100); // the writer may still be at it
        return QFile::exists(path);
    }

    bool xdgChanged = false;
    QTemporaryDir dir;
    ScriptedHost host;
    Interpreter ip{&host};
};

} // namespace

TEST(ShowState, FromTheOptions)
{
    const struct {
        const char *options;
        int state;
    } cases[] = {{"", 4}, {"N", 4}, {"F", 5}, {"NF", 5}, {"I", 6}, {"IF", 2}, {"A", 3}, {"AF", 3}, {"IA", 6}, {"IAF", 2}};
    for (const auto &c : cases)
        EXPECT_EQ(ShowStateOf(QString::fromLatin1(c.options)), c.state) << c.options;
}

TEST(CommandLine, SplitsAtBlanksOutsideQuotes)
{
    // Quotes group words and are dropped. Two blanks give no empty argument, but "" gives one.
    EXPECT_EQ(SplitCommandLine(QStringLiteral("\"/a b/prog\" x \"y z\"  w")),
              (QStringList{"/a b/prog", "x", "y z", "w"}));
    EXPECT_EQ(SplitCommandLine(QStringLiteral("prog \"\" end")), (QStringList{"prog", "", "end"}));
}

TEST_F(StarteTest, ArgumentsReachTheProgramAsWrittenWithoutAShell)
{
    QDir(dir.path()).mkdir(QStringLiteral("mit blank"));
    const QString out = dir.filePath(QStringLiteral("args.txt"));
    const QString prog = recorder(QStringLiteral("mit blank/prog.sh"), out);
    // The path is quoted because its folder has a blank. "$HOME", ";" and the backticks arrive
    // unchanged, so no shell expands them. With W the line waits, so the file is complete when
    // read.
    run(u'"' + prog + QStringLiteral("\" eins \"zwei drei\" $HOME;touch_x `id` |W"));
    EXPECT_TRUE(host.shown.isEmpty());
    EXPECT_EQ(readFile(out), QByteArray("eins\nzwei drei\n$HOME;touch_x\n`id`\n"));
}

// Writes to a FIFO once its reader is there; fails instead of blocking when the reader
// never comes (the program did not start).
static bool openGateOf(const QString &fifo, int timeoutMs = 10000)
{
    QElapsedTimer t;
    t.start();
    int fd = -1;
    // Opening a FIFO for writing with O_NONBLOCK fails while it has no reader. The loop retries
    // every 10 ms, so a program that never started costs a timeout instead of a hang.
    while ((fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK)) < 0 && t.elapsed() < timeoutMs)
        QThread::msleep(10);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, "los\n", 4) == 4;
    ::close(fd);
    return written;
}

TEST_F(StarteTest, WaitsForTheEndOrForAStop)
{
    const QString fifo = dir.filePath(QStringLiteral("tor"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString done = dir.filePath(QStringLiteral("fertig"));
    const QString script = QStringLiteral("read x < '%1'; touch '%2'").arg(fifo, done);

    // Without W the run goes on while the program still waits at its gate.
    run(QStringLiteral("sh -c \"%1\"|").arg(script));
    EXPECT_FALSE(QFile::exists(done));
    EXPECT_TRUE(openGateOf(fifo)) << "the program never opened its gate";

    // With W only a stop ends the wait; the program is left running.
    const QString done2 = dir.filePath(QStringLiteral("fertig2"));
    const QString script2 = QStringLiteral("read x < '%1'; touch '%2'").arg(fifo, done2);
    // The timer can only fire if the wait keeps handling events. The run must return between about
    // 300 ms and 5 s, while the program is still blocked.
    QTimer::singleShot(300, &ip, [this] { ip.state.StopRequested = true; });
    QElapsedTimer waited;
    waited.start();
    run(QStringLiteral("sh -c \"%1\"|W").arg(script2));
    EXPECT_GE(waited.elapsed(), 280) << "the wait lasts until the stop";
    EXPECT_LT(waited.elapsed(), 5000);
    EXPECT_FALSE(QFile::exists(done2));
    EXPECT_TRUE(openGateOf(fifo)) << "the waited-for program never opened its gate";

    // With W and no stop the line ends after the program.
    const QString done3 = dir.filePath(QStringLiteral("fertig3"));
    // The program sleeps 0.2 s before touching the file, so the file exists only if W really
    // waited.
    run(QStringLiteral("sh -c \"sleep 0.2; touch '%1'\"|W").arg(done3));
    EXPECT_TRUE(QFile::exists(done3));
}

TEST_F(StarteTest, ADocumentGoesToItsAssociatedProgram)
{
    const QString out = dir.filePath(QStringLiteral("geoeffnet.txt"));
    associateTextFiles(recorder(QStringLiteral("anzeiger.sh"), out));
    const QString document = dir.filePath(QStringLiteral("brief.txt"));
    writeFile(document, "Hallo\n");

    // The document comes first on the line. The handler gets "--lesen", the document, and then
    // "zusatz" appended after.
    run(document + QStringLiteral(" zusatz|W"));
    EXPECT_TRUE(host.shown.isEmpty()) << (host.shown.isEmpty() ? "" : qPrintable(host.shown[0].text));
    EXPECT_EQ(readFile(out), (QStringLiteral("--lesen\n%1\nzusatz\n").arg(document)).toUtf8());
}

TEST_F(StarteTest, OptionDOpensTheDocumentAlsoWhereTheDesktopCannotBeAsked)
{
    // The tests run on the offscreen platform, which has no opener of its own.
    const QString out = dir.filePath(QStringLiteral("geoeffnet.txt"));
    associateTextFiles(recorder(QStringLiteral("anzeiger.sh"), out));
    QDir(dir.path()).mkdir(QStringLiteral("mit blank"));
    const QString document = dir.filePath(QStringLiteral("mit blank/brief.txt"));
    writeFile(document, "Hallo\n");

    // The arguments stay behind; nothing is waited for.
    run(u'"' + document + QStringLiteral("\" ignoriert|D"));
    EXPECT_TRUE(host.shown.isEmpty());
    EXPECT_TRUE(waitUntilFile(out));
    EXPECT_EQ(readFile(out), (QStringLiteral("--lesen\n%1\n").arg(document)).toUtf8());

    // A missing document is passed over without a box.
    run(dir.filePath(QStringLiteral("fehlt.txt")) + QStringLiteral("|D"));
    EXPECT_TRUE(host.shown.isEmpty());

    // An address is no file: the desktop's opener gets it as written.
    const QByteArray oldPath = qgetenv("PATH"), oldDisplay = qgetenv("DISPLAY");
    QDir(dir.path()).mkdir(QStringLiteral("bin"));
    const QString openerOut = dir.filePath(QStringLiteral("opener.txt"));
    recorder(QStringLiteral("bin/xdg-open"), openerOut);
    // The fake xdg-open comes first in PATH, and DISPLAY is set for the opener call. Both are
    // reset right after the run, since the opener has been started by then.
    qputenv("PATH", dir.filePath(QStringLiteral("bin")).toUtf8() + ':' + oldPath);
    qputenv("DISPLAY", ":97");
    run(QStringLiteral("https://example.com/a?b=1 ignoriert|D"));
    qputenv("PATH", oldPath);
    if (oldDisplay.isEmpty())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", oldDisplay);
    EXPECT_TRUE(host.shown.isEmpty());
    EXPECT_TRUE(waitUntilFile(openerOut));
    EXPECT_EQ(readFile(openerOut), QByteArray("https://example.com/a?b=1\n"));
}

TEST_F(StarteTest, QuotesInADocumentNameAddNoArguments)
{
    const QString out = dir.filePath(QStringLiteral("geoeffnet.txt"));
    associateTextFiles(recorder(QStringLiteral("anzeiger.sh"), out));
    // The file name contains quotes and something that looks like an option. The handler must
    // still get it as one argument after "--lesen".
    const QString document = dir.filePath(QStringLiteral("doc\" --boese-option \"x.txt"));
    writeFile(document, "Hallo\n");
    // Opened as a document, and started after the document itself failed to start.
    for (const char *options : {"|D", "|W"}) {
        SCOPED_TRACE(options);
        QFile::remove(out);
        run(document + QLatin1String(options));
        EXPECT_TRUE(host.shown.isEmpty()) << (host.shown.isEmpty() ? "" : qPrintable(host.shown[0].text));
        EXPECT_TRUE(waitUntilFile(out));
        EXPECT_EQ(readFile(out), (QStringLiteral("--lesen\n%1\n").arg(document)).toUtf8());
    }
}

TEST_F(StarteTest, AProgramForATerminalGetsATerminalOrIsNoChoice)
{
    const QString handlerOut = dir.filePath(QStringLiteral("handler.txt"));
    associateTextFiles(recorder(QStringLiteral("anzeiger.sh"), handlerOut), "Terminal=true\n");
    const QString document = dir.filePath(QStringLiteral("brief.txt"));
    writeFile(document, "Hallo\n");
    const QByteArray oldPath = qgetenv("PATH"), oldDisplay = qgetenv("DISPLAY");
    QDir(dir.path()).mkdir(QStringLiteral("bin"));
    const QString terminalOut = dir.filePath(QStringLiteral("terminal.txt"));
    recorder(QStringLiteral("bin/x-terminal-emulator"), terminalOut);
    qputenv("PATH", dir.filePath(QStringLiteral("bin")).toUtf8() + ':' + oldPath);

    // Without a display no terminal can be shown: the start fails as for a file without a program.
    qunsetenv("DISPLAY");
    // Ignore answers the error box, so the run continues.
    host.queueAnswer(Answer::Ignore);
    run(document + QStringLiteral("|W"));
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].title, QStringLiteral("Fehler bei der Ausführung!"));
    EXPECT_FALSE(QFile::exists(handlerOut));
    EXPECT_FALSE(QFile::exists(terminalOut));

    // On a display the program runs inside the terminal.
    qputenv("DISPLAY", ":97");
    run(document + QStringLiteral("|W"));
    // No new box is shown. The fake terminal gets "-e", then the handler and its arguments.
    EXPECT_EQ(host.shown.size(), 1);
    EXPECT_EQ(readFile(terminalOut), (QStringLiteral("-e\n%1\n--lesen\n%2\n").arg(dir.filePath(QStringLiteral("anzeiger.sh")), document)).toUtf8());

    qputenv("PATH", oldPath);
    if (oldDisplay.isEmpty())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", oldDisplay);
}

TEST_F(StarteTest, FailuresAskAbortRetryIgnore)
{
    const QString missing = dir.filePath(QStringLiteral("gibtsnicht"));
    const struct {
        int answer;
        int shownTimes;
        bool ended;
    } cases[] = {{Answer::Ignore, 1, false}, {Answer::Abort, 1, true}, {Answer::Retry, 2, false}};
    for (const auto &c : cases) {
        // The same interpreter and host serve every case, so the recorded boxes are cleared each
        // time.
        host.shown.clear();
        host.queueAnswer(c.answer);
        if (c.answer == Answer::Retry)
            host.queueAnswer(Answer::Ignore);
        Script s;
        ScriptLine line;
        line.Code = Cmd::Starte;
        line.Params = missing + QStringLiteral(" a b|");
        s.appendLine(line);
        line.Code = Cmd::Meldung;
        line.Params = QStringLiteral("danach");
        s.appendLine(line);
        ip.script = s;
        ip.run();
        ASSERT_GE(host.shown.size(), c.shownTimes) << c.answer;
        EXPECT_EQ(host.shown[0].title, QStringLiteral("Fehler bei der Ausführung!"));
        // The text shows the program in quotes with its arguments, then the reason on a new line.
        EXPECT_EQ(host.shown[0].text, u'"' + missing + QStringLiteral("\" a b\nDatei nicht gefunden"));
        EXPECT_EQ(host.shown[0].buttons, Buttons::AbortRetryIgnore);
        EXPECT_EQ(host.shown[0].icon, Icon::Error);
        EXPECT_EQ(host.shown.last().text == QStringLiteral("danach"), !c.ended) << c.answer;
        EXPECT_EQ(host.shown.size(), c.shownTimes + (c.ended ? 0 : 1)) << c.answer;
    }
}

TEST_F(StarteTest, NoFileNameIsReportedAndFailuresAreQuietWithoutErrorDisplay)
{
    // A blank file name gets a different title and a message of its own.
    run(QStringLiteral("  |W"));
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].title, QStringLiteral("Fehler bei Ausführung"));
    EXPECT_TRUE(host.shown[0].text.startsWith(QStringLiteral("Keine Datei angegeben")));

    host.shown.clear();
    Script s;
    ScriptLine line;
    // FehlerZeigen "Nein" turns off the failure box, so the missing program passes without any box
    // or queued answer.
    line.Code = Cmd::FehlerZeigen;
    line.Params = QStringLiteral("Nein");
    s.appendLine(line);
    line.Code = Cmd::Starte;
    line.Params = dir.filePath(QStringLiteral("gibtsnicht"));
    s.appendLine(line);
    ip.script = s;
    ip.run();
    EXPECT_TRUE(host.shown.isEmpty());
}
