// The variable store's interface (get, set, increment), the writable special names, and the
// executors of "Setze" and "Variablen".
#include "variable_commands.h"

#include "expression.h"
#include "script/encoding.h"
#include "script/params.h"
#include "script/paths.h"

#include <QDir>

#include <climits>
#include <cmath>

namespace velmo {

namespace {

// Writable special names; prefixes ("OLEOBJEKT.", ".ELEMENT.") are tested separately.
enum class Special {
    Clipboard,
    Dde,
    DdeName,
    Folder,
    Answer,
    Dial,
    Multimedia,
    OleObject,
    Element,
    MouseX,
    MouseY,
    MouseButton,
    PrinterOrientation,
    // Four printer names share this kind; they reach the display hook under their own name.
    PrinterSetting,
    SavePicture,
};

// Looked up with the key that specialKey gives. PFAD and AKTPFAD select the same kind, and the
// table is built once, on first use, as a function-local static.
const QHash<QString, Special> &specialNames()
{
    static const QHash<QString, Special> names = [] {
        const std::initializer_list<std::pair<const char16_t *, Special>> entries = {
            {u"CLIPBOARD", Special::Clipboard},
            {u"DDE", Special::Dde},
            {u"DDENAME", Special::DdeName},
            {u"PFAD", Special::Folder},
            {u"AKTPFAD", Special::Folder},
            {u"ANTWORT", Special::Answer},
            {u"NUMMERWÄHLEN", Special::Dial},
            {u"MULTIMEDIA", Special::Multimedia},
            {u"OLEOBJEKT", Special::OleObject},
            {u".ELEMENT", Special::Element},
            {u"BILDSCHIRM.MAUSX", Special::MouseX},
            {u"BILDSCHIRM.MAUSY", Special::MouseY},
            {u"BILDSCHIRM.MAUSKNOPF", Special::MouseButton},
            {u"DRUCKER.AUSRICHTUNG", Special::PrinterOrientation},
            {u"DRUCKER.DOPPELSEITIG", Special::PrinterSetting},
            {u"DRUCKER.KOPIEN", Special::PrinterSetting},
            {u"DRUCKER.EINZUG", Special::PrinterSetting},
            {u"DRUCKER.ZOOM", Special::PrinterSetting},
            {u"BILDSPEICHERN", Special::SavePicture},
        };
        QHash<QString, Special> t;
        // Keys are stored upper-case as written, so callers must upper-case a name before looking
        // it up.
        for (const auto &[name, kind] : entries)
            t.insert(QString::fromUtf16(name), kind);
        return t;
    }();
    return names;
}

// The part of a special name that selects it: up to the first blank, without "ANZEIGE".
QStringView specialKey(const QString &upperName)
{
    // The result is a view into upperName, so the caller's string must outlive it. For example,
    // "DRUCKER.KOPIEN 2" gives "DRUCKER.KOPIEN".
    QStringView name = upperName;
    const qsizetype blank = name.indexOf(u' ');
    if (blank >= 0)
        name.truncate(blank);
    // Slicing at 7 keeps the dot, so "ANZEIGE.ELEMENT.X 3" becomes ".ELEMENT.X", and
    // "ANZEIGE.ELEMENT" matches the ".ELEMENT" entry.
    if (name.startsWith(u"ANZEIGE."))
        name = name.sliced(7);
    return name;
}

// Message for a failed dial result. It is only called for nonzero results, and any code other than
// -2, -3 or -4 gives the generic text.
QString dialErrorText(int code)
{
    switch (code) {
    case -2: return QStringLiteral("Keine Wählanwendung gefunden.");
    case -3: return QStringLiteral("Zu viele anstehende Anrufe.");
    case -4: return QStringLiteral("Ungültige Telefonnummer.");
    default: return QStringLiteral("Unbekannter Fehler.");
    }
}

// A pointer coordinate: 1 or more is millimetres, below 1 a fraction of the screen's extent.
bool pointerCoordinate(double value, double dpi, int extent, int &pixel)
{
    // At 96 dpi, 10 gives 10 * 96 / 25.4 ≈ 37.8, rounded to 38; 0.5 on a 1920-pixel screen gives
    // 960. Zero and negatives take the fraction branch.
    double px = value >= 1 ? value * dpi / 25.4 : value * extent;
    // Fractions need a real extent; the product computed above is discarded in that case.
    if (value < 1 && extent <= 0)
        return false;
    // Rejects NaN, infinities and values outside int before lround and the cast.
    if (!std::isfinite(px) || px < INT_MIN || px > INT_MAX)
        return false;
    pixel = int(std::lround(px));
    return true;
}

// Carries out one "Variablen" action (L, S or W), keeping the values of the exception names.
void runVariablesAction(Interpreter &ip, QChar action, const QString &exceptions)
{
    // Values are read before the action runs, because L and S empty the store they come from.
    QList<std::pair<QString, QString>> kept;
    if (!exceptions.isEmpty()) {
        const QStringList names = exceptions.split(u',');
        // Only the first 99 names are kept, each trimmed. A name never set is kept with an empty
        // value and is created by the restore below.
        for (qsizetype k = 0; k < names.size() && k < 99; ++k) {
            const QString name = TrimBlanks(names[k]);
            kept.append({name, ip.GetVariable(name)});
        }
    }
    if (action == u'L') {
        ip.variables.clear();
    } else if (action == u'S') {
        // The whole store is copied, its empty first pair included, before the live one is
        // cleared.
        ip.SavedVariables = ip.variables;
        ip.variables.clear();
    } else {
        // A size below 2 means only the empty first pair was saved. Any action other than L or S
        // is treated as W.
        if (!ip.SavedVariables || ip.SavedVariables->size() < 2)
            return; // nothing saved: the exceptions are not set again either
        // The saved store is moved back and dropped, so a second W without a new S finds nothing.
        ip.variables = std::move(*ip.SavedVariables);
        ip.SavedVariables.reset();
    }
    // Restored through SetVariable, so kept special names act on their setters again.
    for (const auto &[name, value] : std::as_const(kept))
        ip.SetVariable(name, value);
}

} // namespace

QString Interpreter::GetVariable(const QString &name) const
{
    // Upper-cases without trimming; a name never set gives an empty string.
    return variables.value(UpperText(name));
}

void Interpreter::SetVariable(const QString &name, const QString &value)
{
    // Special names come first; the value lands in the store only when SetSpecialVariable declines
    // it.
    const QString upper = UpperText(TrimBlanks(name));
    if (SetSpecialVariable(upper, value))
        return;
    variables.set(upper, value);
}

double Interpreter::IncrementVariable(const QString &name, double step)
{
    // Only a variable that already exists is changed. A missing name returns 0 and is not created,
    // and special names are not consulted.
    QString *text = variables.valueFor(UpperText(name));
    if (!text)
        return 0;
    // The text "4" with step 1.5 becomes 5.5, stored back as text through NumberToText.
    const double value = ParseNumber(*text) + step;
    *text = NumberToText(value);
    return value;
}

// Returns true when the name was taken as special, even if no hook was there to act. False lets
// SetVariable store the value as an ordinary variable.
bool Interpreter::SetSpecialVariable(const QString &upperName, const QString &value)
{
    // The part after a blank is an argument (the ID or picture source of later actions).
    const QString name = specialKey(upperName).toString();

    const QHash<QString, Special> &names = specialNames();
    auto it = names.constFind(name);
    // Element names go to the display hook before the table lookup, keeping the argument after the
    // blank; a leading "ANZEIGE" is removed but its dot stays. Without the hook, ".ELEMENT" falls
    // through to the table's Element entry.
    if ((name == u".ELEMENT" || name.startsWith(u".ELEMENT.")) && display.writeSpecial) {
        display.writeSpecial(upperName.startsWith(u"ANZEIGE.") ? upperName.mid(7) : upperName, value);
        return true;
    }
    if (it == names.cend()) {
        // An object member or an element property: handled, but there is nothing to set them on
        // until automation objects and display windows exist.
        if (name.startsWith(u"OLEOBJEKT.") && comm.setProperty)
            comm.setProperty(name.mid(10), value);
        // Member names under OLEOBJEKT and .ELEMENT are consumed even when no hook exists; every
        // other unknown name becomes an ordinary variable.
        return name.startsWith(u"OLEOBJEKT.") || name.startsWith(u".ELEMENT.");
    }

    switch (*it) {
    case Special::Clipboard:
        desktop().setClipboardText(value);
        break;
    case Special::Dde:
        // The item other programs read; what arrived ([DDE]) stays.
        DdeItem = value;
        break;
    case Special::DdeName:
        DdeName = value;
        // Listeners are told only after the new name is in place.
        if (comm.topicChanged)
            comm.topicChanged();
        break;
    case Special::Folder: {
        // A missing drive or folder leaves the current folder as it is.
        const QString native = NativePath(value, drives());
        // The result of setCurrent is not checked; if it fails, the current folder stays as it
        // was.
        if (!native.isEmpty())
            QDir::setCurrent(native);
        break;
    }
    case Special::Answer: {
        // Rounded to the nearest whole number, so "2.6" gives 3. Anything outside 0 to 6 becomes
        // 7, NaN included, since its comparisons fail.
        const double v = std::nearbyint(Calculate(value));
        state.LastAnswer = v >= 0 && v <= 6 ? int(v) : 7;
        break;
    }
    case Special::Dial: {
        // Without a dialling service: the answer of a system without a dialer application.
        const int result = comm.dial ? comm.dial(value) : -2;
        if (result != 0)
            ReportError(dialErrorText(result), QStringLiteral("Fehler beim Wählen"));
        break;
    }
    case Special::Multimedia:
        // Cleared first so the hook can fill it. Without a hook the result is empty and the error
        // text is set instead.
        MultimediaError.clear();
        MultimediaResult = mediaCommand ? mediaCommand(value, MultimediaError) : QString();
        if (!mediaCommand)
            MultimediaError = QStringLiteral("Die Multimedia-Schnittstelle steht nicht zur Verfügung.");
        break;
    case Special::MouseX:
    case Special::MouseY: {
        Desktop &d = desktop();
        QPoint at = d.pointerPosition();
        const QSize screen = d.screenSize();
        // Only the chosen axis moves; the other keeps the pointer's current coordinate. A failed
        // conversion leaves the pointer where it is.
        const bool horizontal = *it == Special::MouseX;
        int pixel = 0;
        if (pointerCoordinate(Calculate(value), horizontal ? d.dpiX() : d.dpiY(),
                              horizontal ? screen.width() : screen.height(), pixel)) {
            (horizontal ? at.rx() : at.ry()) = pixel;
            d.setPointerPosition(at);
        }
        break;
    }
    case Special::MouseButton: {
        const double button = std::nearbyint(Calculate(value));
        // The rounded button number is passed only when it is finite and fits in an int.
        if (std::isfinite(button) && button >= INT_MIN && button <= INT_MAX)
            desktop().clickMouse(int(button), false, false);
        break;
    }
    case Special::OleObject:
        if (comm.setObject)
            comm.setObject(value);
        break;
    case Special::Element:            // no display windows yet
    case Special::PrinterOrientation:
    case Special::PrinterSetting:
        // These get the key without its argument. SavePicture below gets the whole upper-cased
        // name, including the argument after the blank.
        if (display.writeSpecial)
            display.writeSpecial(name, value);
        break;
    case Special::SavePicture:
        if (display.writeSpecial)
            display.writeSpecial(upperName, value);
        break;
    }
    // Reached for every table name, whether or not a hook acted.
    return true;
}

namespace {

// True when SetSpecialVariable could take the name: it must then always go through it.
bool maybeSpecial(const QString &upperName)
{
    // Broader than SetSpecialVariable's tests, which depend on a hook for .ELEMENT. A true result
    // here only means the store cannot be written directly.
    const QStringView name = specialKey(upperName);
    return specialNames().contains(name.toString()) || name == u".ELEMENT" || name.startsWith(u".ELEMENT.")
        || name.startsWith(u"OLEOBJEKT.");
}

// "Setze" after expansion: the options applied to the value, then the assignment.
void assign(Interpreter &ip, const QString &options, const QString &name, QString value,
            const VariableStore::Ref *target)
{
    if (!options.isEmpty()) {
        // The letters apply in a fixed order, whatever their order in options: U or L (U wins when
        // both are given), then B, R, A, P, F, X, O, T, C.
        const auto has = [&](char16_t letter) { return options.contains(QChar(letter)); };
        if (has(u'U'))
            value = UpperText(value);
        else if (has(u'L'))
            value = LowerText(value);
        if (has(u'B'))
            value = AddBackslash(value);
        // R drops one trailing separator; the empty check keeps back() off an empty string.
        if (has(u'R') && !value.isEmpty() && IsSeparator(value.back()))
            value.chop(1);
        // A prepends the variable's current value, which the earlier options did not change.
        if (has(u'A'))
            value = ip.GetVariable(TrimBlanks(name)) + value;
        // With both P and F, F splits the folder that P produced and keeps its last part.
        if (has(u'P') || has(u'F')) {
            QString folder, file;
            if (has(u'P')) {
                SplitPath(value, folder, file);
                value = folder;
            }
            if (has(u'F')) {
                SplitPath(value, folder, file);
                value = file;
            }
        }
        // X cuts at the last dot anywhere in the value: "bericht.tar.gz" becomes "bericht.tar".
        if (has(u'X')) {
            const qsizetype dot = value.lastIndexOf(u'.');
            if (dot >= 0)
                value.truncate(dot);
        }
        if (has(u'O'))
            value = OemToAnsi(value);
        if (has(u'T'))
            value = TrimBlanks(value);
        // C replaces the value with the number text of TestCondition's result.
        if (has(u'C'))
            value = NumberToText(ip.TestCondition(value, 0));
    }
    // A prepared target writes straight into the store by slot, skipping trimming, upper-casing
    // and the special names. maybeSpecial has already ruled those names out.
    if (target)
        ip.variables.set(*target, value);
    else
        ip.SetVariable(name, value);
}

} // namespace

void PrepareSetze(PreparedLine &prepared, const QString &params)
{
    QString value = params;
    QString options, name;
    // This is the same split ExecSetze does for unprepared lines, so both paths see the same
    // parts.
    SplitOptions(value, options, true);
    SplitResultVariable(value, name);
    prepared.options = options;
    prepared.name = PlanExpansion(name);
    prepared.value = PlanExpansion(value);
    // Only a name without placeholders can have its target fixed here; other names are expanded on
    // each run.
    if (prepared.name.plain) {
        prepared.target.name = UpperText(TrimBlanks(name));
        prepared.directTarget = !maybeSpecial(prepared.target.name);
    }
}

void ExecSetze(Interpreter &ip, Exec &exec)
{
    QString name, value, options;
    const PreparedLine *p = exec.prepared;
    // Prepared lines expand their planned parts; other lines split exec.params again on every run.
    if (p) {
        options = p->options;
        ip.ExpandPrepared(p->name, name);
    } else {
        value = exec.params;
        SplitOptions(value, options, true);
        SplitResultVariable(value, name);
        ip.ExpandPlaceholders(name);
    }

    // A raw variable keeps its text as written.
    if (TrimBlanks(name).endsWith(u'$')) {
        if (p)
            value = p->value.source;
    } else {
        if (p)
            ip.ExpandPrepared(p->value, value);
        else
            ip.ExpandPlaceholders(value);
        // Each pilcrow in an expanded value becomes CR LF; raw $ values keep theirs.
        if (value.contains(QChar(0x00B6)))
            value.replace(QChar(0x00B6), QStringLiteral("\r\n"));
    }
    assign(ip, options, name, std::move(value), p && p->directTarget ? &p->target : nullptr);
}

void ExecVariablen(Interpreter &ip, Exec &exec)
{
    const QString &options = exec.params;
    QChar action;
    QString first, second;
    bool swap = false;
    QChar letter;
    QString value;
    int position = 0;
    // L, S and W only set the pending action, and an A runs it with its exception list. A later
    // action letter replaces a pending one before it runs, so L followed by S runs only S.
    while (NextOption(options, letter, value, position)) {
        switch (letter.unicode()) {
        case u'L':
        case u'S':
        case u'W':
            action = letter;
            break;
        case u'A':
            // The exceptions belong to the action just before them; it runs now.
            if (!action.isNull()) {
                runVariablesAction(ip, action, value);
                action = QChar();
            }
            break;
        case u'T':
            swap = true;
            break;
        case u'Q':
            first = TrimBlanks(value);
            break;
        case u'Z':
            second = TrimBlanks(value);
            break;
        default:
            break;
        }
    }
    // A pending action with no A after it runs without exceptions.
    if (!action.isNull())
        runVariablesAction(ip, action, QString());
    // The swap runs after all actions and needs T with both Q and Z. It reads both values before
    // writing and goes through SetVariable, so special names take effect.
    if (swap && !first.isEmpty() && !second.isEmpty()) {
        const QString a = ip.GetVariable(first);
        const QString b = ip.GetVariable(second);
        ip.SetVariable(first, b);
        ip.SetVariable(second, a);
    }
}

CommandTable CoreCommandTable()
{
    // Only these two executors are registered.
    CommandTable table;
    table.run[Cmd::Setze] = ExecSetze;
    table.run[Cmd::Variablen] = ExecVariablen;
    return table;
}

} // namespace velmo
