// "Tasten": parses the key sequence and sends it to the window with the keyboard focus.
#include "keys.h"

#include "script/params.h"
#include "windows.h"

#include <QHash>

namespace velmo {

namespace {

// Virtual-key codes of the modifiers that +, ^ and % stand for.
constexpr int kShift = 0x10, kCtrl = 0x11, kAlt = 0x12;
// A count beyond this is a typing mistake rather than a wish for a minute of key presses.
constexpr int kMaxRepeat = 10000;

int namedKey(const QString &upperName)
{
    static const QHash<QString, int> keys{
        {QStringLiteral("ENTER"), 0x0D},    {QStringLiteral("TAB"), 0x09},       {QStringLiteral("ESC"), 0x1B},
        {QStringLiteral("ESCAPE"), 0x1B},   {QStringLiteral("BACKSPACE"), 0x08}, {QStringLiteral("BS"), 0x08},
        {QStringLiteral("BKSP"), 0x08},     {QStringLiteral("DEL"), 0x2E},       {QStringLiteral("DELETE"), 0x2E},
        {QStringLiteral("INS"), 0x2D},      {QStringLiteral("INSERT"), 0x2D},    {QStringLiteral("HOME"), 0x24},
        {QStringLiteral("END"), 0x23},      {QStringLiteral("PGUP"), 0x21},      {QStringLiteral("PGDN"), 0x22},
        {QStringLiteral("LEFT"), 0x25},     {QStringLiteral("RIGHT"), 0x27},     {QStringLiteral("UP"), 0x26},
        {QStringLiteral("DOWN"), 0x28},     {QStringLiteral("NUMLOCK"), 0x90},   {QStringLiteral("SCROLLLOCK"), 0x91},
        {QStringLiteral("PRTSC"), 0x2C},    {QStringLiteral("CAPSLOCK"), 0x14},  {QStringLiteral("BREAK"), 0x13},
        {QStringLiteral("HELP"), 0x2F},     {QStringLiteral("ADD"), 0x6B},       {QStringLiteral("SUBTRACT"), 0x6D},
        {QStringLiteral("MULTIPLY"), 0x6A}, {QStringLiteral("DIVIDE"), 0x6F},
    };
    // An unknown name gives 0, which parseBraces treats as an error.
    const int vk = keys.value(upperName, 0);
    if (vk)
        return vk;
    if (upperName.size() >= 2 && upperName.at(0) == u'F') {
        bool ok = false;
        const int n = upperName.mid(1).toInt(&ok);
        // F1 to F16 map to consecutive codes from 0x70: for example, "F5" gives 0x74, while "F17"
        // and "F0" give 0.
        if (ok && n >= 1 && n <= 16)
            return 0x70 + n - 1;
    }
    return 0;
}

class Parser {
public:
    Parser(const QString &text, QList<KeyEvent> &out) : m_text(text), m_out(out) {}

    // parseItems stops at a stray ")" at the top level with false, so success means the whole text
    // was used.
    bool parseAll() { return parseItems(false) && m_pos == m_text.size(); }

private:
    // Items up to the end, or up to the ")" of a group.
    bool parseItems(bool inGroup)
    {
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            // Inside a group, the ")" is left for parseItem to step over.
            if (c == u')') {
                if (!inGroup)
                    return false;
                return true;
            }
            if (!parseItem())
                return false;
        }
        // Reaching the end of the text inside a group means the "(" was never closed.
        return !inGroup;
    }

    bool parseItem()
    {
        QList<int> modifiers;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            const int vk = c == u'+' ? kShift : c == u'^' ? kCtrl : c == u'%' ? kAlt : 0;
            if (!vk)
                break;
            // A repeated modifier is pressed only once: "++a" presses Shift once.
            if (!modifiers.contains(vk))
                modifiers.append(vk);
            ++m_pos;
        }
        if (m_pos >= m_text.size())
            return modifiers.isEmpty();
        // The modifiers are held down around the whole item. For example, "^+a" gives Ctrl down,
        // Shift down, "a", Shift up, Ctrl up, and "+(ab)" keeps Shift down for both letters.
        for (int vk : modifiers)
            m_out.append({KeyEvent::Down, vk, 0});
        bool ok = true;
        const QChar c = m_text.at(m_pos);
        if (c == u'(') {
            ++m_pos;
            ok = parseItems(true);
            if (ok)
                ++m_pos; // the ")"
        } else if (c == u'{') {
            ok = parseBraces();
        } else if (c == u'~') {
            ++m_pos;
            // "~" sends the same key code as {ENTER}.
            m_out.append({KeyEvent::Type, 0x0D, 0});
        } else if (c == u')') {
            ok = false;
        } else {
            typeChar();
        }
        // Releases come in the reverse order of the presses. They are added even when the item
        // failed, but ParseKeySequence then clears everything.
        for (qsizetype i = modifiers.size(); i-- > 0;)
            m_out.append({KeyEvent::Up, modifiers[i], 0});
        return ok;
    }

    void typeChar()
    {
        const QChar c = m_text.at(m_pos++);
        char32_t ch = c.unicode();
        // A surrogate pair is sent as one character.
        if (c.isHighSurrogate() && m_pos < m_text.size() && m_text.at(m_pos).isLowSurrogate())
            ch = QChar::surrogateToUcs4(c, m_text.at(m_pos++));
        // A line break from the script is one Enter.
        if (ch == U'\n' && m_pos >= 2 && m_text.at(m_pos - 2) == u'\r')
            return;
        m_out.append({KeyEvent::Type, 0, ch});
    }

    bool parseBraces()
    {
        // The first character after "{" belongs to the name even when it is "}".
        const qsizetype close = m_text.indexOf(u'}', m_pos + 2);
        if (close < 0)
            return false;
        QString name = m_text.mid(m_pos + 1, close - m_pos - 1);
        m_pos = close + 1;
        int count = 1;
        // The count follows the last blank, and only a blank after the first character counts:
        // "{LEFT 3}" gives three LEFT events, and "{ }" types a blank.
        const qsizetype blank = name.lastIndexOf(u' ');
        if (blank > 0) {
            bool ok = false;
            count = name.mid(blank + 1).trimmed().toInt(&ok);
            // A count of 0 is valid and sends nothing; a count that is negative, not a number or
            // above kMaxRepeat rejects the whole sequence.
            if (!ok || count < 0 || count > kMaxRepeat)
                return false;
            name.truncate(blank);
        }
        if (name.isEmpty())
            return false;
        KeyEvent key{KeyEvent::Type, 0, 0};
        // One character, or one surrogate pair, is typed as that character; a longer name must be
        // a named key.
        if (name.size() == 1 || (name.size() == 2 && name.at(0).isHighSurrogate())) {
            key.ch = name.toUcs4().value(0);
        } else {
            key.vk = namedKey(name.toUpper());
            if (!key.vk)
                return false;
        }
        for (int i = 0; i < count; ++i)
            m_out.append(key);
        return true;
    }

    const QString &m_text;
    QList<KeyEvent> &m_out;
    qsizetype m_pos = 0;
};

} // namespace

bool ParseKeySequence(const QString &text, QList<KeyEvent> &events)
{
    // On failure, events is left empty, so a caller never sends part of a sequence.
    events.clear();
    Parser parser(text, events);
    if (!parser.parseAll()) {
        events.clear();
        return false;
    }
    return true;
}

void ExecTasten(Interpreter &ip, Exec &exec)
{
    QString sequence = exec.params;
    QString options;
    // Blanks are keys too.
    SplitOptions(sequence, options, true);
    const bool wait = options.contains(u'W', Qt::CaseInsensitive);
    QList<KeyEvent> events;
    if (!ParseKeySequence(sequence, events)) {
        // Error number 5 is set before the message is shown.
        ip.setError(5);
        ip.ReportError(QStringLiteral("Ungültige Tastenfolge: ") + sequence, QStringLiteral("bei Tasten"));
        return;
    }
    // When ControlOf returns null, the keys are not sent, and no error is raised.
    if (DesktopControl *control = ControlOf(ip))
        control->sendKeys(events, wait);
}

} // namespace velmo
