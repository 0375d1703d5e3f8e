// Option templates, field splitting and the parameter string of the generic line dialog.
#include "option_template.h"

#include "script/message_options.h"
#include "script/params.h"

#include <algorithm>

namespace velmo {

namespace {

// A prompt or value that starts with this character counts as empty when shown, and a prompt loses
// it before it becomes a label.
constexpr QChar kGrave = u'`';
// In the default of an F field, the text after this mark is kept as the field's file types and the
// text before it is the prompt.
constexpr QChar kFileTypeMark = u'°';
// Multi-line fields store each line break as this mark. JoinLines writes it, and load turns it
// back into '\n'.
constexpr QChar kLineBreakMark = u'¶';

// The leading number of a text, as option values are read ("12x" 12, "x" 0).
int LeadingNumber(const QString &text)
{
    // Takes an optional sign, then ASCII digits. Reading stops once the value passes 1000000, so
    // "12345678" gives 1234567 and the int cast cannot overflow. Examples: "-12x" gives -12, "+"
    // gives 0.
    const QString t = TrimBlanks(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+')) {
        negative = t.at(i) == u'-';
        ++i;
    }
    long long n = 0;
    // isDigit also accepts digits of other scripts, whose code minus '0' would not be their value,
    // so only ASCII digits are read.
    for (; i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 0x80; ++i) {
        n = n * 10 + (t.at(i).unicode() - u'0');
        if (n > 1000000)
            break;
    }
    return int(negative ? -n : n);
}

// Single-line fields keep only the text before the first CR or LF; text with no break is returned
// whole.
QString FirstLine(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == u'\r' || text.at(i) == u'\n')
            return text.left(i);
    return text;
}

QString JoinLines(QString text)
{
    // CRLF is replaced first so the pair becomes one mark rather than two.
    text.replace(QStringLiteral("\r\n"), QString(kLineBreakMark));
    text.replace(u'\r', kLineBreakMark);
    text.replace(u'\n', kLineBreakMark);
    return text;
}

} // namespace

// ---- option template ----

bool OptionEntry::isText() const
{
    // Option entries treat T, S, M and U as text; EditField::isText uses a different set of
    // letters.
    return kind == u'T' || kind == u'S' || kind == u'M' || kind == u'U';
}

bool OptionEntry::hasControl() const
{
    return isText() || kind == u'C' || kind == u'O' || kind == u'B';
}

int OptionEntry::boxWidth() const
{
    switch (kind.unicode()) {
    // Each text kind has a fixed box width. Kinds without a box give 0, which LayoutOptions only
    // uses for text entries.
    case u'T': return 4575;
    case u'S': return 1000;
    case u'M':
    case u'U': return 2500;
    default: return 0;
    }
}

// Each descriptor is read as an optional digit for the column, an optional '-' for disabled, a
// kind letter (uppercased), and then a label. For B the rest is a '|'-separated item list instead,
// so "2-Bone|two" gives column 2, disabled, kind B, items one and two.
QVector<OptionEntry> ParseOptionTemplate(const QString &optionTemplate)
{
    QVector<OptionEntry> entries;
    QChar letter;
    QString descriptor;
    int position = 0;
    while (NextOption(optionTemplate, letter, descriptor, position)) {
        OptionEntry e;
        e.letter = letter;
        qsizetype i = 0;
        if (i < descriptor.size() && descriptor.at(i).isDigit() && descriptor.at(i).unicode() < 0x80) {
            const int digit = descriptor.at(i).unicode() - u'0';
            // Any other digit is still consumed but leaves the entry in column 0, the left one.
            e.column = (digit >= 2 && digit <= 4) ? digit : 0;
            ++i;
        }
        if (i < descriptor.size() && descriptor.at(i) == u'-') {
            e.disabled = true;
            ++i;
        }
        if (i < descriptor.size()) {
            e.kind = descriptor.at(i).toUpper();
            ++i;
        }
        const QString rest = descriptor.mid(i);
        if (e.kind == u'B')
            e.items = rest.split(u'|');
        else
            e.label = rest;
        entries.append(e);
    }
    return entries;
}

// The left column and the right column each keep their own next row. Column 2 stacks under earlier
// right-hand controls. Columns 3 and 4 sit on the row of the last left control and move the right
// track below it. With firstRow 100 and row 20, a left A is at 100, a column-3 B at 100, a left C
// at 120 and a column-2 D at 120. Entries without a control keep a default place.
OptionLayout LayoutOptions(const QVector<OptionEntry> &entries, const OptionMetrics &m)
{
    OptionLayout layout;
    layout.places.resize(entries.size());
    int leftNext = m.firstRow;
    int rightNext = m.firstRow;
    int lastLeftRow = m.firstRow;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const OptionEntry &e = entries.at(i);
        if (!e.hasControl())
            continue;
        const int pitch = e.kind == u'B' ? m.listRow : m.row;
        OptionPlace &p = layout.places[i];
        switch (e.column) {
        case 2:
            p.x = m.frameWidth / 2;
            p.y = rightNext;
            rightNext += pitch;
            break;
        case 3:
        case 4:
            p.x = e.column == 3 ? m.frameWidth / 2 : m.frameWidth * 2 / 3;
            p.y = lastLeftRow;
            rightNext = lastLeftRow + pitch;
            break;
        default:
            p.x = m.left;
            p.y = leftNext;
            lastLeftRow = leftNext;
            leftNext += pitch;
            break;
        }
        // The control reaches the right margin and is clamped at 0. Text entries instead get a
        // label of width labelToBox with the box beside it, raised by boxRaise.
        p.width = std::max(0, m.frameWidth - m.rightMargin - p.x);
        if (e.isText()) {
            p.boxX = p.x + m.labelToBox;
            p.boxY = p.y - m.boxRaise;
            p.boxWidth = e.boxWidth();
            p.width = m.labelToBox;
        }
    }
    // The height is the lower end of whichever track ran further.
    layout.height = std::max(leftNext, rightNext);
    return layout;
}

// Every entry starts in its default state, so an empty options string gives the defaults. Each
// option read from the string updates every entry whose uppercased letter matches it.
QVector<OptionControlState> ReadOptions(const QVector<OptionEntry> &entries, const QString &options)
{
    QVector<OptionControlState> state(entries.size());
    QChar letter;
    QString value;
    int position = 0;
    while (NextOption(options, letter, value, position)) {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const OptionEntry &e = entries.at(i);
            if (e.letter.toUpper() != letter)
                continue;
            OptionControlState &s = state[i];
            if (e.isText()) {
                s.text = value;
            } else if (e.kind == u'C') {
                s.checked = true;
            } else if (e.kind == u'O') {
                // All option buttons of the dialog are one group.
                for (qsizetype j = 0; j < entries.size(); ++j)
                    if (entries.at(j).kind == u'O')
                        state[j].checked = false;
                s.checked = true;
            } else if (e.kind == u'B') {
                // An index beyond the list would select nothing and later be written as -1.
                s.index = e.items.isEmpty() ? -1
                                            : std::clamp(LeadingNumber(value), 0, int(e.items.size()) - 1);
            }
        }
    }
    return state;
}

// Options are written in entry order. A text entry is written as letter'text' only when its
// trimmed text is not empty. A checked C or O is written as its letter alone, and a B as
// letter'index'.
QString WriteOptions(int code, const QVector<OptionEntry> &entries, const QVector<OptionControlState> &state)
{
    QString out;
    bool dword = false;
    // Only entries that also have a state are written.
    for (qsizetype i = 0; i < entries.size() && i < state.size(); ++i) {
        const OptionEntry &e = entries.at(i);
        const OptionControlState &s = state.at(i);
        if (e.isText()) {
            const QString text = TrimBlanks(s.text);
            if (!text.isEmpty())
                out += e.letter + QStringLiteral("'") + text + QStringLiteral("'");
        } else if ((e.kind == u'C' || e.kind == u'O') && s.checked) {
            out += e.letter;
            if (code == Cmd::RegSchreiben && e.letter.toUpper() == u'W')
                dword = true;
        } else if (e.kind == u'B' && s.index >= 0) {
            out += e.letter + QStringLiteral("'") + QString::number(s.index) + QStringLiteral("'");
        }
    }
    // The built string is read again, and only the letter of each option other than B is kept.
    if (code == Cmd::RegSchreiben && dword) {
        // "Datentyp DWORD" wins over "Datentyp Binary".
        QString kept;
        QChar letter;
        QString value;
        int position = 0;
        const QString all = out;
        while (NextOption(all, letter, value, position)) {
            if (letter == u'B')
                continue;
            kept += letter;
        }
        out = kept;
    }
    return out;
}

// ---- parameter format ----

ParamFormatParts ParseParamFormat(const QString &format)
{
    // The format is split at each '%' plus its letter. The pieces are the literal text around the
    // fields, so there is always one more piece than there are kinds: "a%Tb%Oc" gives the pieces
    // a, b, c and the kinds T, O. A '%' in the last position stays literal text.
    ParamFormatParts parts;
    QString piece;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format.at(i) == u'%' && i + 1 < format.size()) {
            parts.pieces.append(piece);
            piece.clear();
            parts.kinds.append(format.at(i + 1).toUpper());
            ++i;
        } else {
            piece.append(format.at(i));
        }
    }
    parts.pieces.append(piece);
    return parts;
}

// A field starts after the separator (the format character just before its '%'), found in params
// from the previous field's start. It ends at the format character after its letter. With "%T,%I"
// and "abc,12" the fields are "abc" and "12". With "abc" alone, the comma is missing, so the
// second field and all later ones are empty.
QStringList SplitFields(const QString &format, const QString &params)
{
    QStringList fields;
    qsizetype start = 0;
    bool stopped = false;
    bool first = true;
    // Stopping at size - 1 skips a trailing '%', as ParseParamFormat does.
    for (qsizetype i = 0; i + 1 < format.size(); ++i) {
        if (format.at(i) != u'%')
            continue;
        if (!first && !stopped) {
            const qsizetype sep = i > 0 ? params.indexOf(format.at(i - 1), start) : -1;
            if (sep < 0)
                stopped = true;
            else
                start = sep + 1;
        }
        first = false;
        if (stopped) {
            fields.append(QString());
        } else {
            const qsizetype end = i + 2 < format.size() ? params.indexOf(format.at(i + 2), start) : -1;
            fields.append(end < 0 ? params.mid(start) : params.mid(start, end - start));
        }
        ++i;
    }
    return fields;
}

// ---- the "Meldung" field ----

bool ButtonSetHasCancel(int buttons)
{
    // Only button sets 1, 3 and 5 count as having a cancel button, so the "-" flag is read and
    // written only for them.
    return buttons == 1 || buttons == 3 || buttons == 5;
}

MessageField ReadMessageField(const QString &value)
{
    // Read as a run reads it, so the dialog shows what the line does; for the texts the
    // dialog writes (symbol, set digit, "-", "T" + title) this is the positional reading.
    const MessageOptions o = ParseMessageOptions(value);
    MessageField m;
    switch (o.icon) {
    case Icon::Question: m.symbol = 0; break;
    case Icon::Warning: m.symbol = 1; break;
    case Icon::Information: m.symbol = 2; break;
    case Icon::Error: m.symbol = 3; break;
    default: m.symbol = -1; break;
    }
    m.buttons = std::clamp(int(o.buttons), 0, 5);
    m.noStop = !o.cancelStops && ButtonSetHasCancel(m.buttons);
    // The title is everything after the first 'T' or 't' anywhere in the value.
    const qsizetype t = value.indexOf(u'T', 0, Qt::CaseInsensitive);
    if (t >= 0)
        m.title = value.mid(t + 1);
    return m;
}

QString WriteMessageField(const MessageField &m)
{
    static const QString symbols = QStringLiteral("FAIS");
    // Symbols 0 to 3 are written as the letters F, A, I, S; anything else is written as F. Symbol
    // 1, buttons 3, noStop and title "Hi" give "A3-THi".
    QString out = m.symbol >= 0 && m.symbol < 4 ? QString(symbols.at(m.symbol)) : QStringLiteral("F");
    out += QString::number(std::clamp(m.buttons, 0, 5));
    if (m.noStop && ButtonSetHasCancel(m.buttons))
        out += u'-';
    if (!m.title.isEmpty())
        out += u'T' + m.title;
    return out;
}

// ---- the whole dialog ----

bool EditField::isText() const
{
    // Edit fields treat T, I, F, M and U as text, which is not the same set as
    // OptionEntry::isText.
    return kind == u'T' || kind == u'I' || kind == u'F' || kind == u'M' || kind == u'U';
}

TemplateEdit::TemplateEdit(int code, const QString &params) : TemplateEdit(code, GetCommandInfo(code), params) {}

// oldParams is kept so build can return it when nothing would be written.
TemplateEdit::TemplateEdit(int c, const CommandInfo &i, const QString &params) : code(c), info(i), oldParams(params)
{
    load(params);
}

void TemplateEdit::load(const QString &params)
{
    // The default parameters are split with the same format as the real ones, so field i of each
    // belongs together and the defaults serve as prompts.
    format = ParseParamFormat(info.ParamFormat);
    options = ParseOptionTemplate(info.OptionTemplate);
    // Resetting first means a format without an O field still leaves one state per option entry.
    optionState = ReadOptions(options, QString());
    const QStringList prompts = SplitFields(info.ParamFormat, info.DefaultParams);
    const QStringList values = SplitFields(info.ParamFormat, params);
    int textNo = 0;
    for (qsizetype i = 0; i < format.kinds.size(); ++i) {
        EditField f;
        f.kind = format.kinds.at(i);
        const QString value = values.value(i);
        f.value = value;
        switch (f.kind.unicode()) {
        case u'V':
        case u'L':
            // All V and L fields share the single combo value; build writes it for each of them.
            combo = value.startsWith(kGrave) ? QString() : TrimBlanks(value);
            break;
        case u'C':
            message = ReadMessageField(value);
            break;
        case u'O':
            // The raw text is kept so build can write it back unchanged when there is no template.
            m_rawOptions = value;
            if (!options.isEmpty())
                optionState = ReadOptions(options, value);
            break;
        case u'T':
        case u'I':
        case u'F':
        case u'M':
        case u'U': {
            ++textNo;
            QString prompt = prompts.value(i);
            QString shown = value;
            if (f.kind == u'F') {
                const qsizetype mark = prompt.indexOf(kFileTypeMark);
                if (mark >= 0) {
                    f.fileTypes = prompt.mid(mark + 1);
                    // When the value is the whole default, it is shown without the file-type part.
                    if (shown == prompt)
                        shown.truncate(mark);
                    prompt.truncate(mark);
                }
            }
            if (prompt.startsWith(kGrave))
                prompt.remove(0, 1);
            prompt = TrimBlanks(prompt);
            // A default without a prompt (as in "|") would make a label of separators.
            f.label = prompt.isEmpty() ? QStringLiteral("Feld &%1").arg(textNo) : QStringLiteral("&") + prompt;
            shown = shown.startsWith(kGrave) ? QString() : TrimBlanks(shown);
            // Multi-line fields turn the stored marks back into line breaks for the editor.
            if (f.multiLine())
                shown.replace(kLineBreakMark, u'\n');
            f.value = shown;
            break;
        }
        default:
            break;
        }
        fields.append(f);
    }
}

bool TemplateEdit::hasCombo() const
{
    return format.kinds.contains(u'V') || format.kinds.contains(u'L');
}

bool TemplateEdit::hasMessage() const
{
    return format.kinds.contains(u'C');
}

int TemplateEdit::textFieldCount() const
{
    // Counts the fields that get a text box in the dialog.
    return int(std::count_if(fields.begin(), fields.end(), [](const EditField &f) { return f.isText(); }));
}

int TemplateEdit::optionTextCount() const
{
    return int(std::count_if(options.begin(), options.end(), [](const OptionEntry &e) { return e.isText(); }));
}

QString TemplateEdit::build() const
{
    // Pieces and fields alternate, so "a%Tb" with the text "x" builds "axb"; a missing piece adds
    // nothing.
    QString out = format.pieces.value(0);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const EditField &f = fields.at(i);
        switch (f.kind.unicode()) {
        case u'V':
        case u'L':
            out += combo;
            break;
        case u'C':
            out += WriteMessageField(message);
            break;
        case u'O':
            // Without a template nothing in the dialog shows the options: keep them.
            out += options.isEmpty() ? m_rawOptions : WriteOptions(code, options, optionState);
            break;
        case u'T':
        case u'I':
        case u'F':
        case u'M':
        case u'U':
            // Multi-line text is stored with marks; other text keeps only its first line.
            out += f.multiLine() ? JoinLines(f.value) : FirstLine(f.value);
            break;
        default:
            out += f.value;
            break;
        }
        out += format.pieces.value(i + 1);
    }
    // For a command whose Kind has the Editable bit, an empty result gives back the parameters the
    // dialog started with.
    if (out.isEmpty() && (info.Kind & Kind::Editable))
        return oldParams;
    return out;
}

} // namespace velmo
