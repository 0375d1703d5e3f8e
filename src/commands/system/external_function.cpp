// "Externe Funktion": finds a macro's label in the macro lines (reading its file once per run)
// and runs it as a subroutine, or hands code to a script language with the script's variables,
// labels and message boxes behind the Velmo object.
#include "external_function.h"

#include "interpreter/expression.h"
#include "interpreter/value_format.h"
#include "script/encoding.h"
#include "script/params.h"
#include "script/paths.h"
#include "script_languages.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVersionNumber>

namespace velmo {

namespace {

const QString kTitle = QStringLiteral("Externe Funktion");

// What script code may do to the running script.
class InterpreterCallbacks final : public ScriptCallbacks {
public:
    // Wraps the interpreter so each callback below acts on the running script; the callbacks
    // object lives only for one RunScriptHost call.
    explicit InterpreterCallbacks(Interpreter &ip) : m_ip(ip) {}

    int msgBox(const QString &prompt, int flags, const QString &title) override
    {
        // Once the script is stopping, script code gets Cancel without any box being shown.
        if (stopRequested())
            return Answer::Cancel;
        // The low four bits choose the button set; a value past RetryCancel falls back to Ok
        // alone.
        const int set = flags & 0xF;
        const Buttons buttons = set <= int(Buttons::RetryCancel) ? Buttons(set) : Buttons::Ok;
        Icon icon = Icon::None;
        // Bits 4 to 6 choose the icon; any other value there shows none. For example, flags 0x230
        // give 0x30, which is 48, so Warning.
        switch (flags & 0x70) {
        case 16:
            icon = Icon::Error;
            break;
        case 32:
            icon = Icon::Question;
            break;
        case 48:
            icon = Icon::Warning;
            break;
        case 64:
            icon = Icon::Information;
            break;
        default:
            break;
        }
        // Bits 8 and 9 give the default button's index, capped at the last button of the set. For
        // example, flags 0x230 give index 2, which becomes 1 for a set of two buttons.
        const int defaultButton = (flags >> 8) & 0x3;
        return m_ip.messageBox(prompt, title.isEmpty() ? QStringLiteral("Velmo") : title, buttons, icon,
                               std::min<int>(defaultButton, AnswersOf(buttons).size() - 1));
    }

    bool inputBox(const QString &prompt, const QString &title, const QString &initial, QString &answer) override
    {
        if (stopRequested())
            return false;
        return m_ip.host().promptText(initial, prompt, title.isEmpty() ? QStringLiteral("Velmo") : title, false,
                                      answer);
    }

    // This is checked by msgBox and inputBox, and by RunScriptHost to keep quiet about errors
    // caused by a stop.
    bool stopRequested() override { return m_ip.state.StopRequested || m_ip.programEnded; }

    void processEvents() override { m_ip.processEvents(); }

    QString variable(const QString &name) override { return m_ip.GetVariable(name); }

    // Script values become the interpreter's text form: booleans follow the locale's words, and
    // every numeric type goes through NumberToText, so an integer and a double with the same value
    // give the same text.
    void setVariable(const QString &name, const QVariant &value) override
    {
        QString text;
        switch (value.typeId()) {
        case QMetaType::Bool:
            text = value.toBool() ? (isGermanLocale() ? QStringLiteral("Wahr") : QStringLiteral("True"))
                                  : (isGermanLocale() ? QStringLiteral("Falsch") : QStringLiteral("False"));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            text = NumberToText(value.toDouble());
            break;
        default:
            text = value.toString();
            break;
        }
        m_ip.SetVariable(name, text);
    }

    QString version() override
    {
        // Only the first three components are reported; an application version that does not parse
        // gives the fixed fallback.
        const QVersionNumber v = QVersionNumber::fromString(QCoreApplication::applicationVersion());
        if (v.isNull())
            return QStringLiteral("1.2.0");
        return QStringLiteral("%1.%2.%3").arg(v.majorVersion()).arg(v.minorVersion()).arg(v.microVersion());
    }

    bool call(const QString &label, bool jump) override
    {
        // Without a jump, the label runs later as a queued event, and script code carries on at
        // once.
        if (!jump) {
            m_ip.FireEventLabel(label, EventPolicy::Queue);
            return false;
        }
        // A full run belongs to the script's own lines; a macro's lines go when it returns.
        const int at = m_ip.FindLabel(label);
        // An unknown label, or one inside the loaded macro lines, is refused with false, and
        // nothing is deferred.
        if (at < 0 || m_ip.isMacroLine(at))
            return false;
        m_ip.deferJump(at, label);
        return true;
    }

private:
    Interpreter &m_ip;
};

// The macro's label in the macro lines, -1 when none.
int findMacroLabel(const Interpreter &ip, const QString &name)
{
    // The comparison ignores letter case through UpperText, and labels on commented-out lines are
    // skipped.
    const QString key = UpperText(name);
    for (int i = 0; i < ip.MacroLines.size(); ++i) {
        const ScriptLine &l = ip.MacroLines[i];
        if (l.Code == Cmd::Marke && !(l.Flags & LineFlag::CommentedOut) && UpperText(l.Params) == key)
            return i;
    }
    return -1;
}

// line is passed on to RunMacro by reference.
void runMacroFunction(Interpreter &ip, const QString &name, const QString &file, int &line)
{
    // Macro lines that are already loaded are searched first; the file is read only when the label
    // is not there, which is why it is read once per run.
    int label = findMacroLabel(ip, name);
    if (label < 0 && ip.LoadMacroFile(file))
        label = findMacroLabel(ip, name);
    if (label < 0) {
        ip.messageBox(QStringLiteral("Funktion '") + name + QStringLiteral("' nicht gefunden!"), kTitle, Buttons::Ok,
                      Icon::None);
        return;
    }
    // The macro reaches from its label up to the line before the next one with Code -1, or to the
    // end of the macro lines.
    int last = label;
    while (last + 1 < ip.MacroLines.size() && ip.MacroLines[last + 1].Code != -1)
        ++last;
    ip.RunMacro(name, label, last, line);
}

// A code file as text: UTF-8 when it is valid UTF-8, else Windows-1252.
QString decodeCode(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    // A UTF-8 byte-order mark is stripped and decides the encoding without checking.
    if (view.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(view.sliced(3));
    return IsValidUtf8(view) ? QString::fromUtf8(view) : FromAnsi(view);
}

// "Sub name(" anywhere in the code, letter case aside.
bool declaresSub(const QString &code, const QString &name)
{
    // The name is escaped, so regex characters in it match literally; "(" or the end of a line
    // must follow it. For example, "sub main ()" matches Main, while "Sub MainX" does not.
    const QRegularExpression sub(QStringLiteral("\\bSub\\s+") + QRegularExpression::escape(name)
                                     + QStringLiteral("\\s*(\\(|$)"),
                                 QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    return sub.match(code).hasMatch();
}

} // namespace

int RunScriptHost(Interpreter &ip, QChar kind, const QString &code, const QString &name)
{
    QString missing;
    // On failure, missing receives the text that the error box then shows.
    const std::unique_ptr<ScriptLanguage> language = MakeScriptLanguage(kind, missing);
    if (!language) {
        ip.messageBox(QStringLiteral("Die gewünscht Skriptsprache steht nicht zur Verfügung!\n\n") + missing,
                      QStringLiteral("Fehler"), Buttons::Ok, Icon::Error);
        return 0;
    }
    InterpreterCallbacks callbacks(ip);
    ScriptError error;
    bool ok;
    // Any line break marks the code as a whole program; otherwise it is a single statement.
    if (code.contains(u'\n') || code.contains(u'\r')) {
        ok = language->addCode(code, callbacks, error);
        const QString procedure = name.isEmpty() ? QStringLiteral("Main") : name;
        // The procedure runs only when the text declares it as a Sub and the language also reports
        // it, so code without a Main runs only its top level.
        if (ok && declaresSub(code, procedure) && language->hasProcedure(procedure))
            ok = language->run(procedure, callbacks, error);
    } else {
        ok = language->executeStatement(code, callbacks, error);
    }
    // Code ended by a stop has nothing to report: the run is ending.
    if (ok || error.number == 0 || callbacks.stopRequested())
        return 0;
    ip.messageBox(error.description + QStringLiteral("\nZeile ") + QString::number(error.line)
                      + QStringLiteral(", Spalte ") + QString::number(error.column),
                  QStringLiteral("Fehler im Skript"), Buttons::Ok, Icon::Error);
    return error.line;
}

void ExecExterneFunktion(Interpreter &ip, Exec &exec)
{
    // Name and file are the first two fields and the options the last; the code is everything
    // between, so a "|" in it (JavaScript's "||") stays code.
    const QString &p = exec.params;
    // Only the first two bars are split off here. SplitOptions then takes the options from the end
    // of what is left, so bars inside the code are kept.
    const qsizetype bar1 = p.indexOf(u'|');
    const QString name = TrimBlanks(bar1 < 0 ? p : p.left(bar1));
    const QString afterName = bar1 < 0 ? QString() : p.mid(bar1 + 1);
    const qsizetype bar2 = afterName.indexOf(u'|');
    const QString file = TrimBlanks(bar2 < 0 ? afterName : afterName.left(bar2));
    QString code = bar2 < 0 ? QString() : afterName.mid(bar2 + 1);
    QString options;
    SplitOptions(code, options, true);
    options = TrimBlanks(options);

    QChar kind;
    // An explicit V or J option overrides the file's extension; with it, an empty file name means
    // the code given inline is run.
    if (options == u"V" || options == u"J") {
        kind = options[0];
    } else {
        // Both slash kinds end a folder. For example, "C:\dir\tool.vbs" gives the extension "VBS"
        // and so the language 'V'; any extension other than VLM or VBS is run as JavaScript.
        const QString fileName = file.mid(std::max(file.lastIndexOf(u'/'), file.lastIndexOf(u'\\')) + 1);
        const qsizetype dot = fileName.lastIndexOf(u'.');
        const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toUpper();
        if (dot < 0 || extension == u"VLM") {
            runMacroFunction(ip, name, file, exec.line);
            return;
        }
        kind = extension == u"VBS" ? u'V' : u'J';
    }

    // A named file replaces any inline code with the file's contents.
    if (!file.isEmpty()) {
        const QString path = ip.resolveFile(file);
        const QString native = NativePath(path, ip.drives());
        const QFileInfo info(native);
        QFile source(native);
        // An unmapped drive, a path that is not a regular file, and a failed open all give the
        // same "not found" message.
        if (native.isEmpty() || !info.isFile() || !source.open(QIODevice::ReadOnly)) {
            ip.messageBox(QStringLiteral("Skriptdatei '") + path + QStringLiteral("' nicht gefunden!"),
                          QStringLiteral("Fehler"), Buttons::Ok, Icon::Error);
            return;
        }
        code = decodeCode(source.readAll());
    }
    RunScriptHost(ip, kind, code, name);
}

} // namespace velmo
