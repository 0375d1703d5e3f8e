// The key-sequence language of "Tasten", and the desktop-control commands without a display.
#include "commands/system/keys.h"
#include "runtime/environment.h"

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Events written compactly: "v" + vk for special keys, "+"/"-" + vk for modifiers, else the character.
QString render(const QList<KeyEvent> &events)
{
    QStringList parts;
    for (const KeyEvent &e : events) {
        // The virtual-key codes are printed in hex without padding, so Shift (0x10) shows as "+10"
        // and Enter as "vd".
        if (e.kind == KeyEvent::Down)
            parts << QStringLiteral("+%1").arg(e.vk, 0, 16);
        else if (e.kind == KeyEvent::Up)
            parts << QStringLiteral("-%1").arg(e.vk, 0, 16);
        else if (e.vk)
            parts << QStringLiteral("v%1").arg(e.vk, 0, 16);
        else
            parts << QString::fromUcs4(&e.ch, 1);
    }
    return parts.join(u' ');
}

} // namespace

// "+", "^" and "%" hold Shift, Control and Alt for the next key or group. They are released in
// reverse order. Parentheses keep a modifier down over a whole group. "~" is Enter. Braced names
// ignore case and have aliases. "{name n}" repeats n times, and a count of 0 gives nothing. A
// special character in braces stands for itself. A blank is an ordinary character, so "a b"
// renders as "a", " ", "b" joined by blanks.
TEST(KeySequence, ParsesTheWholeLanguage)
{
    const struct {
        const char *keys;
        const char *events;
    } cases[] = {
        {"ab", "a b"},
        {"+a", "+10 a -10"},
        {"^%x", "+11 +12 x -12 -11"},
        {"+(ab)c", "+10 a b -10 c"},
        {"+(a^b)", "+10 a +11 b -11 -10"},
        {"~", "vd"},
        {"{ENTER}{tab}{Esc}", "vd v9 v1b"},
        {"{BACKSPACE}{BS}{BKSP}{DEL}{INS}", "v8 v8 v8 v2e v2d"},
        {"{HOME}{END}{PGUP}{PGDN}", "v24 v23 v21 v22"},
        {"{LEFT}{RIGHT}{UP}{DOWN}", "v25 v27 v26 v28"},
        {"{NUMLOCK}{SCROLLLOCK}{PRTSC}", "v90 v91 v2c"},
        {"{F1}{F12}{F16}", "v70 v7b v7f"},
        {"{LEFT 3}", "v25 v25 v25"},
        {"{x 2}", "x x"},
        {"{DOWN 0}", ""},
        {"{+}{^}{%}{~}{(}{)}{[}{]}{{}{}}", "+ ^ % ~ ( ) [ ] { }"},
        {"[a]", "[ a ]"},
        {"ä€ß", "ä € ß"},
        {"a b", "a   b"},
        {"", ""},
    };
    for (const auto &c : cases) {
        QList<KeyEvent> events;
        // ASSERT stops at the first refused case, so later cases are not reached after that
        // failure.
        ASSERT_TRUE(ParseKeySequence(QString::fromUtf8(c.keys), events)) << c.keys;
        EXPECT_EQ(render(events), QString::fromUtf8(c.events)) << c.keys;
    }
}

TEST(KeySequence, RefusesMalformedSequencesWhole)
{
    // These cover an unclosed brace, an unknown name, a key past F16, a count that is no number,
    // unbalanced parentheses, a modifier with nothing after it, and empty braces. A valid start
    // such as "a" in "a^" must not leave events behind.
    for (const char *keys : {"{ENTER", "{NOSUCHKEY}", "{F17}", "{LEFT x}", "(ab", "ab)", "+", "a^", "+(a+)", "{}"}) {
        QList<KeyEvent> events;
        EXPECT_FALSE(ParseKeySequence(QString::fromLatin1(keys), events)) << keys;
        EXPECT_TRUE(events.isEmpty()) << keys;
    }
}

TEST(KeySequence, AMalformedSequenceIsReported)
{
    ScriptedHost host;
    Interpreter ip(&host);
    ComposeInterpreter(ip, {});
    Script s;
    ScriptLine line;
    line.Code = Cmd::Tasten;
    // "{ENTR}" is no key name. The box text starts with the sequence, followed by a newline.
    line.Params = QStringLiteral("{ENTR}|W");
    s.appendLine(line);
    ip.script = s;
    ip.run();
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].title, QStringLiteral("Fehler bei Tasten"));
    EXPECT_TRUE(host.shown[0].text.startsWith(QStringLiteral("Ungültige Tastenfolge: {ENTR}\n")));
}

TEST(DesktopControlWithoutDisplay, CommandsPassOverQuietly)
{
    ScriptedHost host;
    Interpreter ip(&host);
    ComposeInterpreter(ip, {});
    Script s;
    // Without a display, Tasten, SetzeFenster and Mauszeiger neither show a box nor end the run.
    for (auto [code, params] : {std::pair{Cmd::Tasten, "abc~|W"}, {Cmd::SetzeFenster, "T'*'X'10'A"},
                                {Cmd::Mauszeiger, "AS X'0.5' Y'0.5' T'1'"}, {Cmd::Meldung, "weiter"}}) {
        ScriptLine line;
        line.Code = code;
        line.Params = QString::fromLatin1(params);
        s.appendLine(line);
    }
    ip.script = s;
    ip.run();
    // Only the message box of the last line: the run went on past the three commands.
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, QStringLiteral("weiter"));
}
