// "Tasten" against a real X client: an xterm copies whatever reaches it into a file, under a
// US and a German layout.
#include "runtime/environment.h"
#include "test_util.h"
#include "x11_test_util.h"

#include <QTemporaryDir>

using namespace velmo;
using namespace velmo::test;

namespace {

Script oneLine(int code, const QString &params)
{
    Script s;
    ScriptLine line;
    line.Code = code;
    line.Params = params;
    s.appendLine(line);
    return s;
}

struct Case {
    const char *keys;
    const char *typed; // UTF-8
};

// Each case ends with "~", so the file holds one line per case.
const Case kCases[] = {
    {"Hallo Welt", "Hallo Welt"},
    {"+hallo", "Hallo"},
    {"+(ab)c", "ABc"},
    {"{+}{^}{%}{~}{(}{)}{{}{}}", "+^%~(){}"},
    {"{a 3}{TAB}x", "aaa\tx"},
    {"{LEFT}{F5}{ESC}", "\x1b[D\x1b[15~\x1b"},
    {"^a", "\x01"},
    {"äöüß€@ÄÖÜ", "äöüß€@ÄÖÜ"},
    {"é Ω ñ", "é Ω ñ"},
};

class KeysX11 : public X11Test {
protected:
    // Types every case into a fresh recorder and returns the lines it received.
    QList<QByteArray> typeCases(const QString &layout)
    {
        runTool(QStringLiteral("setxkbmap"), {layout});
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("getippt.txt"));
        const WindowId w = startRecorder(QStringLiteral("Tastenziel"), file);
        EXPECT_NE(w, 0u);
        desktop->activateWindow(w);
        EXPECT_TRUE(waitUntil([&] { return desktop->foregroundWindow() == w; }));
        // The shell needs a moment to switch the terminal to raw input.
        EXPECT_TRUE(waitUntil([&] { return QFile::exists(file); }));
        QThread::msleep(300);

        ScriptedHost host;
        Interpreter ip(&host);
        ComposeInterpreter(ip, {.desktop = desktop.get()});
        QByteArray expected;
        for (const Case &c : kCases) {
            ip.script = oneLine(Cmd::Tasten, QString::fromUtf8(c.keys) + QStringLiteral("~|W"));
            ip.run();
            expected += QByteArray(c.typed) + '\n';
        }
        EXPECT_TRUE(host.shown.isEmpty());
        waitUntil([&] { return readFile(file).size() >= expected.size(); });
        // Nothing typed leaves a modifier or any other key held down.
        EXPECT_EQ(desktop->keyDown(), 0);
        EXPECT_EQ(desktop->shiftState(), 0);
        return readFile(file).split('\n');
    }
};

} // namespace

TEST_F(KeysX11, TypesEveryCaseUnderUsAndGermanLayouts)
{
    for (const QString &layout : {QStringLiteral("us"), QStringLiteral("de")}) {
        SCOPED_TRACE(layout.toStdString());
        const QList<QByteArray> lines = typeCases(layout);
        for (size_t i = 0; i < std::size(kCases); ++i) {
            ASSERT_LT(qsizetype(i), lines.size());
            EXPECT_EQ(lines[i], QByteArray(kCases[i].typed)) << "keys: " << kCases[i].keys;
        }
        TearDown();
    }
}

TEST_F(KeysX11, SpareKeysAreGivenBackAfterTyping)
{
    runTool(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
    const QByteArray before = runTool(QStringLiteral("xmodmap"), {QStringLiteral("-pke")});
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.txt"));
    const WindowId w = startRecorder(QStringLiteral("Tastenziel"), file);
    desktop->activateWindow(w);
    ASSERT_TRUE(waitUntil([&] { return desktop->foregroundWindow() == w; }));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(file); }));
    QThread::msleep(300); // the shell switches the terminal to raw input
    // Neither key is on a US keyboard: both are typed through borrowed spare keys.
    QList<KeyEvent> events{{KeyEvent::Type, 0, U'€'}, {KeyEvent::Type, 0, U'ß'}};
    ASSERT_TRUE(desktop->sendKeys(events, true));
    const QByteArray typed = QStringLiteral("€ß").toUtf8();
    waitUntil([&] { return readFile(file).size() >= typed.size(); });
    EXPECT_EQ(readFile(file), typed);
    EXPECT_EQ(runTool(QStringLiteral("xmodmap"), {QStringLiteral("-pke")}), before);
}
