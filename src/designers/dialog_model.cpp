// The dialog designer's lines, grid, layout and property rows.
#include "dialog_model.h"

#include "display/elements.h"
#include "interpreter/expression.h"
#include "script/catalogue.h"
#include "script/params.h"

#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace velmo {

namespace {

constexpr QChar kApostrophe = u'\'';

bool isElementCode(int code) { return code == Cmd::AnzeigeElement || code == Cmd::AnzeigeListe; }

bool isSkippable(const ScriptLine &line)
{
    return line.Code == Cmd::Leer || line.Code == Cmd::Kommentar || (line.Flags & LineFlag::CommentedOut);
}

// The runtime's element array a kind shares its first member's geometry with.
int arrayOf(int kind, bool combo)
{
    // Check shares the Button array and Option, Picture, Text and Label each have their own; List
    // and any other kind fall to the default, which picks Combo when the list has C and List
    // otherwise.
    switch (kind) {
    case DesignKind::Check:
    case DesignKind::Button: return int(ElementKind::Button);
    case DesignKind::Option: return int(ElementKind::Option);
    case DesignKind::Picture: return int(ElementKind::Image);
    case DesignKind::Text: return int(ElementKind::Text);
    case DesignKind::Label: return int(ElementKind::Label);
    default: return combo ? int(ElementKind::Combo) : int(ElementKind::List);
    }
}

// Builds one property row from a field letter, the option letter it edits and its caption; '-' and
// '~' as option letters stand for the text part and the tab position, not for options.
PropRow row(char16_t field, char16_t option, const char16_t *caption)
{
    return PropRow{QChar(field), QChar(option), QString::fromUtf16(caption)};
}

} // namespace

// The table is indexed by kind number, so kind 0 and anything outside 1 to kDesignKinds-1 give an
// empty name; GeneratedName builds names such as "IDLabel1" from it.
QString DesignKindName(int kind)
{
    static const char *const names[kDesignKinds] = {"",         "Label",    "Textbox",      "Commandbutton",
                                                    "Picturebox", "Checkbox", "Optionbutton", "Listbox"};
    return kind > 0 && kind < kDesignKinds ? QString::fromLatin1(names[kind]) : QString();
}

// Button, List and Window have no type letter and get a null QChar, which every caller tests with
// isNull before appending it.
QChar DesignTypeLetter(int kind)
{
    switch (kind) {
    case DesignKind::Label: return u'L';
    case DesignKind::Text: return u'T';
    case DesignKind::Picture: return u'B';
    case DesignKind::Check: return u'K';
    case DesignKind::Option: return u'P';
    default: return {};
    }
}

// Whether a token carries a value is read before NextOption moves the position: it is true when
// the character after the letter is an apostrophe. So in "X'30'EA" X has a value while E and A are
// bare flags, and OptionText writes each back in the same form.
QVector<OptionToken> OptionTokens(const QString &options)
{
    QVector<OptionToken> tokens;
    QChar letter;
    QString value;
    int position = 0;
    while (position >= 0 && position < options.size()) {
        const bool quoted = position + 1 < options.size() && options.at(position + 1) == kApostrophe;
        if (!NextOption(options, letter, value, position))
            break;
        tokens.append(OptionToken{letter, value, quoted});
    }
    return tokens;
}

// A bare flag is written as its letter alone, so reading and writing tokens keeps flags and valued
// options apart.
QString OptionText(const OptionToken &token)
{
    return token.hasValue ? OptionText(token.letter, token.value) : QString(token.letter);
}

// For example 'W' and "100" give W'100'; the value is not escaped, which is why ApplyPropValues
// refuses values holding an apostrophe or "|".
QString OptionText(QChar letter, const QString &value) { return letter + (kApostrophe + value + kApostrophe); }

// Only the found flag is used, so presence decides, not the value.
bool HasOption(const QString &options, QChar letter)
{
    bool found = false;
    OptionValue(options, letter, &found);
    return found;
}

QString OptionValue(const QString &options, QChar letter, bool *found)
{
    return GetOptionValue(options, letter, found);
}

// A grid of zero, below zero or NaN (the negated comparison catches NaN) and a non-finite input
// leave the value as it is. Example: 12.3 mm on a 0.5 grid gives round(24.6) = 25 steps, so 12.5.
double Runden(double mm, double grid)
{
    if (!(grid > 0) || !std::isfinite(mm))
        return mm;
    return std::round(mm / grid) * grid;
}

// Snaps twips by going through millimetres, so twips and millimetre values land on the same grid.
double TwipsRunden(double twips, double grid)
{
    if (!(grid > 0))
        return twips;
    return Runden(twips / kTwipsPerMm, grid) * kTwipsPerMm;
}

// Example: 0.3 on a 0.1 grid is 3 * 0.1, which is slightly above 0.3 in binary and is rounded back
// to 0.3 by the next step.
QString MmText(double mm, double grid)
{
    double v = Runden(mm, grid);
    // Grid steps such as 0.1 leave binary dust; lines hold at most 3 decimals.
    v = std::round(v * 1000.0) / 1000.0;
    // -0.2 on a 0.5 grid rounds to -0.0, which compares equal to 0 and is replaced by +0 here.
    if (v == 0)
        v = 0; // no "-0"
    return NumberToText(v);
}

// The whole params go into text first; SplitOptions then moves the option part into options,
// matching the "text|options" form WriteDialogBlock builds.
void SplitDesignParams(const QString &params, QString &text, QString &options)
{
    text = params;
    SplitOptions(text, options, true);
}

// Window and list are told apart by their command code alone; every other element line is
// classified by its options, and any kind not listed becomes Check or Button by the checkbox flag.
int DesignKindOf(int code, const QString &params)
{
    if (code == Cmd::Anzeigefenster)
        return DesignKind::Window;
    if (code == Cmd::AnzeigeListe)
        return DesignKind::List;
    QString text, options;
    SplitDesignParams(params, text, options);
    const ElementType type = ElementTypeOf(options);
    switch (type.kind) {
    case ElementKind::Label: return DesignKind::Label;
    case ElementKind::Text: return DesignKind::Text;
    case ElementKind::Image: return DesignKind::Picture;
    case ElementKind::Option: return DesignKind::Option;
    default: return type.checkBox ? DesignKind::Check : DesignKind::Button;
    }
}

// Only params is stored, so text and options are split again on each call and can never disagree
// with it.
QString DesignElement::text() const
{
    QString t, o;
    SplitDesignParams(params, t, o);
    return t;
}

QString DesignElement::options() const
{
    QString t, o;
    SplitDesignParams(params, t, o);
    return o;
}

QString DesignElement::id() const
{
    if (kind == DesignKind::Window)
        return {};
    return OptionValue(options(), u'I');
}

// A fresh dialog placed at 30,30 with size 100 by 80; E makes those sizes the client size (see
// WindowPlacementOf).
ScriptLine NewDialogLine()
{
    ScriptLine line;
    line.Code = Cmd::Anzeigefenster;
    line.Params = QStringLiteral("Neuer Dialog|X'30'Y'30'W'100'H'80'EA");
    return line;
}

// Only a window line at index 0 is taken; without one the default window is used, and any later
// window line or non-element line is dropped. Names are assigned once all elements are read.
DialogBlock ReadDialogBlock(const QVector<ScriptLine> &lines)
{
    DialogBlock block;
    if (lines.isEmpty() || lines.first().Code != Cmd::Anzeigefenster)
        block.window.params = NewDialogLine().Params;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const ScriptLine &line = lines.at(i);
        if (i == 0 && line.Code == Cmd::Anzeigefenster) {
            block.window.params = line.Params;
            continue;
        }
        if (!isElementCode(line.Code))
            continue;
        DesignElement e;
        e.kind = DesignKindOf(line.Code, line.Params);
        e.params = line.Params;
        block.elements.append(e);
    }
    AssignNames(block);
    return block;
}

// The window line always comes first, whatever the block held; each element's command comes from
// its kind, list or element.
QVector<ScriptLine> WriteDialogBlock(const DialogBlock &block)
{
    QVector<ScriptLine> lines;
    ScriptLine window;
    window.Code = Cmd::Anzeigefenster;
    window.Params = block.window.params;
    lines.append(window);
    for (const DesignElement &e : block.elements) {
        ScriptLine line;
        line.Code = e.kind == DesignKind::List ? Cmd::AnzeigeListe : Cmd::AnzeigeElement;
        line.Params = e.params;
        const QChar letter = DesignTypeLetter(e.kind);
        if (!letter.isNull()) {
            QString text, options;
            SplitDesignParams(e.params, text, options);
            if (!HasOption(options, letter)) {
                // A line without an option field gets one: the letter must not join the text.
                line.Params = text + u'|' + options + letter;
            }
        }
        lines.append(line);
    }
    return lines;
}

// A reversed selection is put in order first. A start that is not an uncommented window line
// yields a range holding only a new dialog, with existing left false.
DialogRange FindDialogBlock(const Script &script, int selFirst, int selLast)
{
    DialogRange range;
    const int count = script.LineCount();
    if (selFirst > selLast)
        std::swap(selFirst, selLast);
    if (selFirst < 0 || selFirst >= count || script.line(selFirst).Code != Cmd::Anzeigefenster
        || (script.line(selFirst).Flags & LineFlag::CommentedOut)) {
        range.lines.append(NewDialogLine());
        return range;
    }
    range.existing = true;
    range.first = range.last = selFirst;
    range.lines.append(script.line(selFirst));
    // One selected line means the whole block below it.
    const int end = selLast > selFirst ? std::min(selLast, count - 1) : count - 1;
    // Empty, comment and commented-out lines are passed over without being copied and do not end
    // the block; the first other non-element line does. range.last moves only on element lines.
    for (int i = selFirst + 1; i <= end; ++i) {
        const ScriptLine &line = script.line(i);
        if (isSkippable(line))
            continue;
        if (!isElementCode(line.Code))
            break;
        range.lines.append(line);
        range.last = i;
    }
    // An explicit selection ends where it ends; comments at its end go with it.
    if (selLast > selFirst && range.last < selLast) {
        bool onlySkippable = true;
        for (int i = range.last + 1; i <= std::min(selLast, count - 1); ++i)
            onlySkippable = onlySkippable && isSkippable(script.line(i));
        if (onlySkippable)
            range.last = std::min(selLast, count - 1);
    }
    return range;
}

// A letter, then up to 39 letters, digits or underscores: at most 40 characters.
bool UsableControlName(const QString &name)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,39}$"));
    return valid.match(name).hasMatch();
}

// Names are compared in upper case, so "idlabel1" blocks "IDLabel1" and the next free one,
// "IDLabel2", is returned with 2 through number. When 1 to 999 are all taken, the 999 name comes
// back.
QString GeneratedName(int kind, const QStringList &used, int *number)
{
    QSet<QString> taken;
    for (const QString &n : used)
        taken.insert(n.toUpper());
    const QString base = QStringLiteral("ID") + DesignKindName(kind);
    for (int n = 1; n <= 999; ++n) {
        const QString candidate = base + QString::number(n);
        if (!taken.contains(candidate.toUpper())) {
            if (number)
                *number = n;
            return candidate;
        }
    }
    if (number)
        *number = 999;
    return base + QStringLiteral("999");
}

QStringList UsedNames(const DialogBlock &block)
{
    QStringList names;
    for (const DesignElement &e : block.elements)
        if (!e.name.isEmpty())
            names.append(e.name);
    return names;
}

// Example: an element with I'OK' gets the name "IDOK"; an ID that does not form a usable name
// leaves the name empty for the second loop.
void AssignNames(DialogBlock &block)
{
    // Names from IDs first, so a generated name never takes one an ID stands for.
    for (DesignElement &e : block.elements) {
        const QString candidate = QStringLiteral("ID") + e.id();
        e.name = !e.id().isEmpty() && UsableControlName(candidate) ? candidate : QString();
    }
    // UsedNames is rebuilt for each element, so every name generated here counts as taken for the
    // next one.
    for (DesignElement &e : block.elements)
        if (e.name.isEmpty())
            e.name = GeneratedName(e.kind, UsedNames(block));
}

// Each element gets a millimetre rectangle in block order. Its default rectangle is that of the
// first element of the same runtime array, or the built-in size when it is the first;
// Placement::take consumes the geometry options and Z centres any kind but a list.
QVector<QRectF> LayoutElements(const DialogBlock &block, QSizeF clientMm)
{
    QVector<QRectF> out;
    out.reserve(block.elements.size());
    QRectF first[kElementKinds];
    bool haveFirst[kElementKinds] = {};
    QRectF previousText;
    bool havePreviousText = false;
    for (const DesignElement &e : block.elements) {
        const QString options = e.options();
        const bool combo = e.kind == DesignKind::List && HasOption(options, u'C');
        const int array = arrayOf(e.kind, combo);
        Placement place;
        bool centre = false;
        for (const OptionToken &t : OptionTokens(options)) {
            if (place.take(t.letter, t.value, clientMm.width(), clientMm.height()))
                continue;
            if (t.letter == u'Z' && e.kind != DesignKind::List)
                centre = true;
        }
        double width = place.width, height = place.height;
        // Sizes above 0 and below 3 become 2, so W'1.5' gives a width of 2; 0 or below leaves the
        // default.
        if (width > 0 && width < 3)
            width = 2;
        if (height > 0 && height < 3)
            height = 2;
        QRectF r;
        if (haveFirst[array]) {
            r = first[array];
        } else {
            const QSizeF size = BuiltInElementSize(ElementKind(array));
            r = QRectF(0, 0, size.width(), size.height());
        }
        double left = place.left, top = place.top;
        bool leftGiven = place.leftGiven, topGiven = place.topGiven;
        // A text box with no place of its own follows the previous one: example, a text box at top
        // 10 puts the next one at top 16, same left and, without W, same width.
        if (e.kind == DesignKind::Text && havePreviousText) {
            if (!topGiven) {
                top = previousText.y() + 6;
                topGiven = true;
            }
            if (!leftGiven) {
                left = previousText.x();
                leftGiven = true;
            }
            if (width <= 0)
                width = previousText.width();
        }
        if (width > 0)
            r.setWidth(width);
        // A combo keeps its default height; H does not change it.
        if (height > 0 && !combo)
            r.setHeight(height);
        if (centre) {
            if (!leftGiven) {
                left = (clientMm.width() - r.width()) / 2;
                leftGiven = true;
            }
            if (!topGiven) {
                top = (clientMm.height() - r.height()) / 2;
                topGiven = true;
            }
        }
        r.moveTo(leftGiven ? left : r.x(), topGiven ? top : r.y());
        // Any non-finite coordinate or size falls back to a 2 by 2 rectangle at the origin.
        if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(r.width())
            || !std::isfinite(r.height()))
            r = QRectF(0, 0, 2, 2);
        // Only the first element of each array is recorded, with its final place and size, as the
        // default for the later ones.
        if (!haveFirst[array]) {
            first[array] = r;
            haveFirst[array] = true;
        }
        if (e.kind == DesignKind::Text) {
            previousText = r;
            havePreviousText = true;
        }
        out.append(r);
    }
    return out;
}

// Values go through Calculate, so expressions are read as numbers; sizes not given stay at the
// struct's defaults.
WindowPlacement WindowPlacementOf(const QString &params)
{
    QString text, options;
    SplitDesignParams(params, text, options);
    WindowPlacement p;
    bool sizesBeforeE = false;
    for (const OptionToken &t : OptionTokens(options)) {
        switch (t.letter.unicode()) {
        case 'X': p.x = Calculate(t.value); p.xGiven = true; break;
        case 'Y': p.y = Calculate(t.value); p.yGiven = true; break;
        case 'W': p.width = Calculate(t.value); p.widthGiven = true; sizesBeforeE = false; break;
        case 'H': p.height = Calculate(t.value); p.heightGiven = true; sizesBeforeE = false; break;
        // Example: "W'100'H'80'E" makes the sizes client sizes, while "EW'100'" does not, because
        // a W or H after E clears the flag again; a lone E with no sizes counts as client size.
        case 'E': sizesBeforeE = true; break;
        default: break;
        }
    }
    // E makes the sizes given before it the client size; sizes after it are outer ones.
    p.clientSize = sizesBeforeE;
    // A value Calculate cannot turn into a finite number becomes 0.
    for (double *v : {&p.x, &p.y, &p.width, &p.height})
        if (!std::isfinite(*v))
            *v = 0;
    return p;
}

QString WithGeometry(const DesignElement &element, const QRectF &mm, double grid)
{
    QString text, options;
    SplitDesignParams(element.params, text, options);
    const QVector<OptionToken> tokens = OptionTokens(options);
    const bool window = element.kind == DesignKind::Window;
    const QChar type = DesignTypeLetter(element.kind);
    QString out;
    if (!window)
        for (const OptionToken &t : tokens)
            if (t.letter == u'I') {
                out += OptionText(t);
                break;
            }
    out += OptionText(u'X', MmText(mm.x(), grid)) + OptionText(u'Y', MmText(mm.y(), grid))
           + OptionText(u'W', MmText(mm.width(), grid)) + OptionText(u'H', MmText(mm.height(), grid));
    for (const OptionToken &t : tokens) {
        const QChar l = t.letter;
        if (l == u'X' || l == u'Y' || l == u'W' || l == u'H' || (!window && l == u'I'))
            continue;
        // The bare type letter is dropped here so it is written once, at the end.
        if (!type.isNull() && l == type && !t.hasValue)
            continue;
        out += OptionText(t);
    }
    if (!type.isNull())
        out += type;
    return text + u'|' + out;
}

// Every kind starts with the same eight rows; the window, picture and list replace some by index,
// so values lists from PropValues and ApplyPropValues match rows by position and the order here
// must not change between the two.
QVector<PropRow> PropRows(int kind)
{
    QVector<PropRow> rows = {row('T', 'I', u"Name"),   row('T', '-', u"Text"),      row('V', 'X', u"X"),
                             row('V', 'Y', u"Y"),      row('V', 'W', u"Breite"),    row('V', 'H', u"Höhe"),
                             row('V', '~', u"Tabindex"), row('T', '?', u"Tooltiptext")};
    const PropRow common[] = {row('B', 'Z', u"zentriert"), row('B', 'A', u"deaktiviert"),
                              row('B', 'U', u"unsichtbar")};
    switch (kind) {
    case DesignKind::Window:
        rows[1] = row('T', '-', u"Titel");
        rows[6] = row('B', 'E', u"Innenmaße");
        rows[7] = row('B', 'Z', u"Zentriert");
        rows << row('F', 'P', u"Bild") << row('B', 'K', u"Bild kacheln") << row('B', 'M', u"Maximieren")
             << row('B', 'J', u"Minimieren") << row('B', 'A', u"Maximieren mögl.")
             << row('B', 'N', u"Minimieren mögl.") << row('B', 'F', u"Randlos")
             << row('B', 'S', u"Größenänderung mögl.") << row('B', 'T', u"Immer oben")
             << row('C', 'B', u"Hintergrundfarbe") << row('B', 'V', u"Farbverlauf") << row('T', 'G', u"Fenster-ID");
        break;
    case DesignKind::Label:
        rows << common[0] << common[1] << common[2] << row('B', 'J', u"umrandet") << row('C', 'F', u"Textfarbe");
        break;
    case DesignKind::Text:
        rows << common[0] << common[1] << common[2] << row('B', 'O', u"Nur Lesen") << row('B', 'R', u"Nur Zahl")
             << row('B', 'M', u"Mehrzeilig") << row('B', 'S', u"vert. Schieber") << row('B', 'N', u"Markieren")
             << row('V', 'E', u"Max. Zeichen");
        break;
    case DesignKind::Button:
        rows << common[0] << common[1] << common[2] << row('B', 'D', u"Vorgabe") << row('B', 'C', u"Abbruch");
        break;
    case DesignKind::Picture:
        rows[1] = row('F', '-', u"Bild");
        rows << common[0] << common[1] << common[2];
        break;
    case DesignKind::Check:
    case DesignKind::Option:
        rows << common[0] << common[1] << common[2] << row('B', 'V', u"aktiviert");
        break;
    case DesignKind::List:
        rows[1] = row('T', '-', u"Inhalt");
        rows << row('B', 'L', u"Erst löschen") << row('B', 'S', u"Sortiert") << row('B', 'M', u"Mehrfachauswahl")
             << row('B', 'D', u"Deaktiviert") << row('B', 'R', u"Dateiliste") << row('B', 'C', u"Dropdown-Liste")
             << row('B', 'N', u"Markierung entfernen") << row('T', 'A', u"Markieren Nr.");
        break;
    default: break;
    }
    return rows;
}

// Returns one value per row, and with hints one hint per row, empty except for the geometry rows.
QStringList PropValues(const DesignElement &element, const QRectF &geometryMm, int tabPosition, double grid,
                       QStringList *hints)
{
    if (hints)
        hints->clear();
    QString text, options;
    SplitDesignParams(element.params, text, options);
    const bool window = element.kind == DesignKind::Window;
    QStringList values;
    for (const PropRow &r : PropRows(element.kind)) {
        const QChar o = r.option;
        if (hints)
            hints->append(QString());
        if (o == u'-') {
            values << text;
        } else if (o == u'~') {
            values << QString::number(tabPosition);
        } else if (o == u'I' && window) {
            values << QStringLiteral("Anzeigefenster");
        } else if (r.field == u'B') {
            // An on/off row shows "1" when its letter is present and an empty string when not.
            values << (HasOption(options, o) ? QStringLiteral("1") : QString());
        } else if (o == u'X' || o == u'Y' || o == u'W' || o == u'H') {
            // Written positions stay as written (relative, placeholders).
            const double current = o == u'X'   ? geometryMm.x()
                                   : o == u'Y' ? geometryMm.y()
                                   : o == u'W' ? geometryMm.width()
                                               : geometryMm.height();
            values << OptionValue(options, o);
            if (hints)
                hints->last() = MmText(current, grid);
        } else {
            values << OptionValue(options, o);
        }
    }
    return values;
}

// Rebuilds the option part from the rows; values missing at the end of the list count as empty. On
// error the function returns false before params is set.
bool ApplyPropValues(DesignElement &element, const QStringList &values, QString &params, int *tabPosition,
                     QString *error)
{
    const QVector<PropRow> rows = PropRows(element.kind);
    const bool window = element.kind == DesignKind::Window;
    QString text, options;
    SplitDesignParams(element.params, text, options);
    QString out;
    QSet<QChar> rowLetters;
    for (int i = 0; i < rows.size(); ++i) {
        const PropRow &r = rows.at(i);
        const QString value = i < values.size() ? values.at(i) : QString();
        const QChar o = r.option;
        if (o == u'-') {
            text = value;
            continue;
        }
        if (o == u'~') {
            bool ok = false;
            // The tab position is only written when the trimmed value parses as a whole number;
            // otherwise it stays as it was.
            const int n = value.trimmed().toInt(&ok);
            if (ok && tabPosition)
                *tabPosition = n;
            continue;
        }
        if (o == u'I' && window)
            continue; // the window's I is its icon, which has no row
        // Every row letter, even one left empty, is recorded so the old option of that letter is
        // not copied back below; an empty value therefore removes the option.
        rowLetters.insert(o);
        // An on/off row writes its bare letter for any non-empty value, not only for "1".
        if (r.field == u'B') {
            if (!value.isEmpty())
                out += o;
            continue;
        }
        if (value.isEmpty())
            continue;
        // An apostrophe would end the value early, a "|" would start a new field.
        if (value.contains(kApostrophe) || value.contains(u'|')) {
            if (error)
                *error = QStringLiteral("Apostroph (') und \u201E|\u201C sind in \u201E%1\u201C nicht erlaubt.")
                             .arg(r.caption);
            return false;
        }
        out += OptionText(o, value);
    }
    // Options the property window has no row for stay as they were.
    const QChar type = DesignTypeLetter(element.kind);
    // Options with no row, such as the window's icon, follow the row options in their old order; a
    // bare type letter is skipped here and added once at the end.
    for (const OptionToken &t : OptionTokens(options)) {
        if (rowLetters.contains(t.letter) || (!type.isNull() && t.letter == type && !t.hasValue))
            continue;
        out += OptionText(t);
    }
    if (!type.isNull())
        out += type;
    params = text + u'|' + out;
    return true;
}

} // namespace velmo
