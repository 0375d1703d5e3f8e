// The dialog commands: they split their parameters, ask the user through the host and store
// the answers; the status window's cancel protocol lives here as well.
#include "dialog_commands.h"

#include "interpreter/expression.h"
#include "platform/units.h"
#include "script/message_options.h"
#include "script/params.h"
#include "script/paths.h"
#include "progman_server.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

// The separator that SplitFirst uses here to part a message, prompt or folder text from what
// follows it.
const QString kSep = QStringLiteral("|");

// Splits "name=rest" and returns the trimmed name.
QString takeResultVariable(QString &params)
{
    // params is changed in place. The callers go on to split whatever SplitResultVariable leaves
    // in it.
    QString name;
    SplitResultVariable(params, name);
    return TrimBlanks(name);
}

// Ends the run after the user cancelled a dialog that may not be cancelled.
void stopAfterCancel(Interpreter &interp)
{
    interp.noteFailure(3);
    interp.StopRun(-1);
}

// A single-precision number as the language writes it ("10,5", not "10,5000000000001").
QString singleText(double value)
{
    // Rounds through float so that only single precision survives. For example, 10.5000000000001
    // becomes the float 10.5, whose 7-digit text "10.5" reads back as 10.5 before NumberToText
    // writes it.
    return NumberToText(QString::number(float(value), 'g', 7).toDouble());
}

// ---- "Meldung" ----

MessageOptions parseMessageOptions(const QString &options)
{
    return ParseMessageOptions(options);
}

// ---- "Dateiwahl" ----

// "Texte=*.txt\Alle=*.*": description=pattern items; an empty list offers all files.
QList<FileFilter> parseFileTypes(const QString &value)
{
    // Only an empty value gets the default filter. A value made only of blank items, such as "\",
    // yields an empty list.
    if (value.isEmpty())
        return {{QStringLiteral("Alle Dateien"), QStringLiteral("*.*")}};
    QList<FileFilter> filters;
    // Items part at backslashes and each splits at its first '='. So "Texte=*.txt\Alle=*.*" gives
    // two filters, and an item without '=', such as "*.log", serves as both description and
    // pattern.
    for (const QString &item : value.split(u'\\')) {
        // An empty item would end the system's type list there; it offers nothing.
        if (item.trimmed().isEmpty())
            continue;
        const qsizetype eq = item.indexOf(u'=');
        if (eq >= 0)
            filters.append({item.left(eq).trimmed(), item.mid(eq + 1).trimmed()});
        else
            filters.append({item, item});
    }
    return filters;
}

// The proposed name with its folder part made native; a folder that does not resolve is dropped.
QString proposedFile(const QString &value, const DriveMap &drives)
{
    QString folder, name;
    SplitPath(value, folder, name);
    // A bare file name needs no drive mapping and is proposed unchanged.
    if (folder.isEmpty())
        return value;
    const QString native = NativePath(folder, drives);
    // When the folder cannot be made native, only the name is proposed, so the dialog opens in its
    // own start folder.
    return native.isEmpty() ? name : AddBackslash(native) + name;
}

// ---- "Status" ----

// Lives with the interpreter: closes the window when the run ends and remembers the last valid
// percentage of "Status".
class StatusLink : public QObject {
public:
    explicit StatusLink(Interpreter &interp)
    {
        Interpreter *ip = &interp;
        // Both connections use this as their context, so they end when the link is destroyed.
        // Closing the run's windows always closes the status window.
        connect(ip, &Interpreter::closeRunWindows, this, [ip] { ip->host().closeStatus(); });
        connect(ip, &Interpreter::runStopped, this, [ip](int mode) {
            // A stop reported with mode 0 leaves the status window open.
            if (mode != 0)
                ip->host().closeStatus();
        });
    }

    // Starts at 0. A "Status" call whose first P value is out of range therefore shows "0 %".
    int lastPercent = 0;
};

// Millimetres from the screen's edge to pixels; absurd values are held on the screen's scale.
int mmToPixels(const Interpreter &ip, const QString &value)
{
    // Millimetres times kTwipsPerMm give twips, and dividing by twips per pixel gives pixels. A
    // non-finite result, such as one from a zero twipsPerPixel, yields 0.
    const double px = ip.Calculate(value) * kTwipsPerMm / ip.services.twipsPerPixel;
    if (!std::isfinite(px))
        return 0;
    // The clamp keeps the rounded value well inside int before the conversion.
    return int(std::lround(std::clamp(px, -100000.0, 100000.0)));
}

} // namespace

// ---------------------------------------------------------------- executors

void ExecMeldung(Interpreter &interp, Exec &exec)
{
    QString text = exec.params;
    QString options;
    SplitFirst(text, options, kSep, true);
    const MessageOptions o = parseMessageOptions(options);
    int answer;
    {
        // The braces limit the normal pointer to the time the message box is shown.
        PointerGuard arrow(interp.host(), Pointer::Normal);
        answer = interp.messageBox(text, o.title, o.buttons, o.icon);
    }
    // A cancel that stops the run leaves LastAnswer as it was.
    if (answer == Answer::Cancel && o.cancelStops) {
        stopAfterCancel(interp);
        return;
    }
    interp.state.LastAnswer = answer;
}

void ExecEingabe(Interpreter &interp, Exec &exec)
{
    QString prompt = exec.params;
    const QString name = takeResultVariable(prompt);
    QString options, defaultText;
    SplitOptions(prompt, options);
    SplitFirst(prompt, defaultText, kSep);

    // The host tells cancel apart from an answer, so a typed "~~" is an answer like any other.
    QString answer;
    bool ok;
    {
        PointerGuard arrow(interp.host(), Pointer::Normal);
        ok = interp.host().promptText(defaultText, prompt, QStringLiteral("Eingabe"), options.contains(u'P'), answer);
    }
    // Cancel stops the run unless option N is given. With N the variable is set empty.
    if (!ok) {
        if (!options.contains(u'N')) {
            stopAfterCancel(interp);
            return;
        }
        answer.clear();
    } else if (answer.isEmpty()) {
        // Accepting an empty field stores the default text instead.
        answer = defaultText;
    }
    interp.SetVariable(name, answer);
}

// Leaves the cancel pending when it is to end the run.
static void chooseFileFor(Interpreter &interp, Exec &exec)
{
    QString options = exec.params;
    const QString name = takeResultVariable(options);

    FileRequest request;
    request.title = QStringLiteral("Datei wählen");
    request.folder = QDir::currentPath();
    bool cancelStops = true;
    QChar letter;
    QString value;
    int position = 0;
    while (NextOption(options, letter, value, position)) {
        // Placeholders are expanded in every option value before it is used. A later option of the
        // same kind wins, so "O" followed by "S" asks for a save dialog.
        interp.ExpandPlaceholders(value);
        switch (letter.unicode()) {
        case u'O': request.save = false; break;
        case u'S': request.save = true; break;
        case u'T': request.title = value; break;
        case u'V': request.fileName = proposedFile(value, interp.drives()); break;
        case u'E': request.filters = parseFileTypes(value); break;
        case u'M': request.mustExist = true; break;
        case u'C': cancelStops = false; break;
        default: break;
        }
    }

    QString path;
    FileResult result;
    {
        PointerGuard arrow(interp.host(), Pointer::Normal);
        result = interp.host().chooseFile(request, path);
        // A proposed name the dialog rejects is dropped and the dialog opens once more without it.
        // A second failure goes to the cancel handling below.
        if (result == FileResult::InvalidName) {
            request.fileName.clear();
            result = interp.host().chooseFile(request, path);
        }
    }
    if (result == FileResult::Chosen) {
        interp.SetVariable(name, path);
    } else if (!cancelStops) {
        interp.SetVariable(name, QString());
        interp.clearError();
    } else {
        // Left pending: the run loop ends the run.
        interp.setError(kDialogCancelled);
    }
}

void ExecDateiwahl(Interpreter &interp, Exec &exec)
{
    chooseFileFor(interp, exec);
    // Any error that chooseFileFor leaves pending, the cancel among them, makes the run loop treat
    // the command as cancelled.
    if (interp.pendingError().number != 0)
        exec.after = After::Cancelled;
}

void ExecPfadwahl(Interpreter &interp, Exec &exec)
{
    QString prompt = exec.params;
    const QString name = takeResultVariable(prompt);
    QString options, startFolder;
    SplitOptions(prompt, options);
    SplitFirst(prompt, startFolder, kSep);
    if (!startFolder.isEmpty())
        startFolder = AddBackslash(startFolder);

    FolderMode mode = FolderMode::Any;
    QString subfolder;
    bool cancelStops = true;
    QChar letter;
    QString value;
    int position = 0;
    while (NextOption(options, letter, value, position)) {
        switch (letter.unicode()) {
        case u'M': mode = FolderMode::MustExist; break;
        case u'N': mode = FolderMode::MustNotExist; break;
        case u'V': subfolder = value; break;
        case u'C': cancelStops = false; break;
        default: break;
        }
    }

    PathRequest request;
    request.prompt = prompt;
    request.startFolder = startFolder;
    // The drive is taken from a start folder such as "D:\Daten\", giving "D:". Any other start
    // folder gives "C:".
    request.defaultDrive = startFolder.size() >= 2 && startFolder[1] == u':' ? startFolder.left(2) : QStringLiteral("C:");
    request.subfolder = subfolder;
    request.drives = interp.drives().drives();
    // The check holds copies of the mode, drive and drive map, so it stays usable while the dialog
    // runs. It returns an empty string to accept a candidate, or else the message to show, with
    // the system's error text added when there is one.
    request.check = [mode, drive = request.defaultDrive, drives = interp.drives()](const QString &candidate) {
        QString systemError;
        if (ValidateFolderPath(candidate, drive, mode, &systemError, drives))
            return QString();
        if (systemError.isEmpty())
            return QStringLiteral("Der eingegebene Pfad ist ungültig!");
        return QStringLiteral("Der eingegebene Pfad ist ungültig:\n") + systemError + u'!';
    };

    QString result;
    bool ok;
    {
        PointerGuard arrow(interp.host(), Pointer::Normal);
        ok = interp.host().choosePath(request, result);
    }
    if (ok) {
        // A chosen folder always ends in a backslash. A cancel under option C stores an empty
        // string.
        result = AddBackslash(result);
    } else if (!cancelStops) {
        result.clear();
    } else {
        stopAfterCancel(interp);
        return;
    }
    interp.SetVariable(name, result);
    // Scripts rely on the program's own folder being current after a folder choice.
    if (!interp.programDir.isEmpty())
        QDir::setCurrent(interp.programDir);
}

// Leaves the cancel pending when it is to end the run.
static void chooseFontFor(Interpreter &interp, Exec &exec)
{
    QString prompt = exec.params;
    const QString name = takeResultVariable(prompt);
    QString family;
    SplitFirst(prompt, family, kSep);

    // The size comes from the variable "Schriftgröße" when it holds a value in the open range 0 to
    // 10000. Anything else, including an empty variable, gives 10.
    double size = 10;
    const QString sizeText = interp.GetVariable(QStringLiteral("Schriftgröße"));
    if (!sizeText.isEmpty()) {
        const double wanted = interp.Calculate(sizeText);
        // A size the dialog cannot show falls back to the usual one.
        if (std::isfinite(wanted) && wanted > 0 && wanted < 10000)
            size = wanted;
    }
    bool ok;
    {
        PointerGuard arrow(interp.host(), Pointer::Normal);
        ok = interp.host().chooseFont(prompt, family, size);
    }
    // This dialog has no option C, so a cancel always leaves kDialogCancelled pending for
    // ExecSchriftWaehlen.
    if (!ok) {
        interp.setError(kDialogCancelled);
        return;
    }
    interp.SetVariable(name, family);
    // The chosen size is written back at single precision, so 10.5 is stored as "10,5".
    interp.SetVariable(QStringLiteral("Schriftgröße"), singleText(size));
}

void ExecSchriftWaehlen(Interpreter &interp, Exec &exec)
{
    chooseFontFor(interp, exec);
    if (interp.pendingError().number != 0)
        exec.after = After::Cancelled;
}

void ExecStatus(Interpreter &interp, Exec &exec)
{
    QString text = exec.params;
    QString options;
    SplitOptions(text, options);
    StatusLink &link = interp.extension<StatusLink>();
    Host &host = interp.host();

    StatusUpdate update;
    if (!text.isEmpty())
        update.text = text;
    QString progress;
    QChar letter;
    QString value;
    int position = 0;
    while (NextOption(options, letter, value, position)) {
        switch (letter.unicode()) {
        // The percent is rounded first. P=40000 does not fit in 16 bits and so keeps the last
        // value, for example 40.
        case u'P': {
            const double wanted = std::rint(interp.Calculate(value));
            // Percentages are 16-bit numbers: a value that does not fit keeps the last one.
            if (std::isfinite(wanted) && wanted >= -32768 && wanted <= 32767)
                link.lastPercent = int(wanted);
            // The text is made only when no F text came before. An F after P replaces it anyway,
            // so F always wins.
            if (progress.isEmpty())
                progress = QString::number(link.lastPercent) + QStringLiteral(" %");
            // The bar is held to 0..100 while the text is not. P=150 shows "150 %" with a full
            // bar.
            update.percent = qBound(0, link.lastPercent, 100);
            break;
        }
        case u'X': update.left = mmToPixels(interp, value); break;
        case u'Y': update.top = mmToPixels(interp, value); break;
        // U closes the window at once. Options after it are ignored and no update is sent.
        case u'U': host.closeStatus(); return;
        case u'N': update.lockCancel = true; break;
        case u'F': progress = value; break;
        default: break;
        }
    }
    update.progressText = progress;
    Interpreter *ip = &interp;
    // The cancel handler is set again on every call and holds the interpreter by pointer.
    host.setStatusCancelHandler([ip] { StatusCancelled(*ip); });
    host.updateStatus(update);
}

void ExecWaehleGruppe(Interpreter &interp, Exec &exec)
{
    QString prompt = exec.params;
    const QString name = takeResultVariable(prompt);
    QString defaultGroup;
    SplitFirst(prompt, defaultGroup, kSep);
    Host &host = interp.host();

    std::optional<QStringList> groups;
    {
        // The busy pointer is shown only while the group list is requested.
        PointerGuard busy(host, Pointer::Busy);
        if (const std::optional<QString> list = ProgmanRequest(QStringLiteral("Progman")))
            groups = list->split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    QString answer;
    PointerGuard arrow(host, Pointer::Normal);
    // With no reply, the user sees a warning and the variable is set empty. A cancel in the group
    // choice also leaves it empty; neither case stops the run.
    if (!groups) {
        interp.messageBox(QStringLiteral("Eintrag im Startmenü kann nicht erstellt werden!"), QStringLiteral("Fehler"),
                          Buttons::Ok, Icon::Warning);
    } else if (!host.chooseGroup(prompt, *groups, defaultGroup, answer)) {
        answer.clear();
    }
    interp.SetVariable(name, answer);
}

void StatusCancelled(Interpreter &interp)
{
    const QString veto = QStringLiteral("Status_KeinAbbruch");
    // The veto is reset to "0" before the handler runs, so only a value set by this
    // "Status_Abbruch" handler can keep the run going.
    interp.SetVariable(veto, QStringLiteral("0"));
    // The cancel button stays disabled while the nested handler runs, so a second cancel cannot
    // start it again.
    interp.host().setStatusCancelEnabled(false);
    interp.FireEventLabel(QStringLiteral("Status_Abbruch"), EventPolicy::Nested);
    // If the handler ended the run itself, the button stays disabled and nothing more is done.
    if (!interp.state.Running)
        return;
    interp.host().setStatusCancelEnabled(true);
    // A veto that still calculates to 0, or a text that reads as 0, stops the run. Any other
    // value, such as 1, keeps it going and is reset for the next cancel.
    if (interp.Calculate(interp.GetVariable(veto)) == 0) {
        interp.noteFailure(3);
        interp.StopRun(1);
    } else {
        interp.SetVariable(veto, QStringLiteral("0"));
    }
}

// ---------------------------------------------------------------- folder check

bool ValidateFolderPath(const QString &path, const QString &defaultDrive, FolderMode mode, QString *systemError,
                        const DriveMap &drives)
{
    Q_UNUSED(defaultDrive); // a path of one leading separator is complete on this system
    QString p = path.trimmed();

    // The existence checks come before the syntax checks. For MustNotExist one trailing separator
    // is removed first, so "C:\Neu\" is tested as "C:\Neu".
    if (mode == FolderMode::MustExist && !QFileInfo(NativePath(p, drives)).isDir())
        return false;
    if (mode == FolderMode::MustNotExist && PathExists(p.endsWith(u'/') || p.endsWith(u'\\') ? p.chopped(1) : p, drives))
        return false;
    if (HasWildcards(p))
        return false;

    // The three accepted roots are "\\" (length 2), a single leading separator (length 1) and a
    // drive letter with colon. A relative path such as "Daten" is rejected.
    const bool network = p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1]);
    qsizetype rootLength = 0;
    if (network) {
        rootLength = 2;
    } else if (!p.isEmpty() && IsSeparator(p[0])) {
        rootLength = 1;
    } else if (p.size() >= 2 && p[1] == u':' && p[0].isLetter()) {
        // "D:" and "D:Daten" get a backslash after the colon, giving "D:\" and "D:\Daten".
        if (p.size() == 2 || !IsSeparator(p[2]))
            p.insert(2, u'\\');
        rootLength = 3;
        const QString root = drives.folderFor(p[0]);
        // A drive letter with no mapped folder, or one whose folder does not exist, fails with the
        // text of error 68.
        if (root.isEmpty() || !QFileInfo(root).isDir()) {
            if (systemError)
                *systemError = ErrorText(68);
            return false;
        }
    } else {
        return false;
    }
    // This loop is skipped for network paths, so doubled separators pass anywhere in them.
    if (!network) {
        for (qsizetype i = 1; i < p.size(); ++i)
            if (IsSeparator(p[i]) && IsSeparator(p[i - 1]))
                return false;
    }

    p = AddBackslash(p);
    // A bare root is valid. "D:" becomes "D:\", whose length 3 equals rootLength.
    if (p.size() == rootLength)
        return true;

    static const QString allowed = QStringLiteral(" !#$%&'()-0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00C4\u00D6\u00DC\u00DF^_`{}~.\u00A7=`\u00B4+,;\u00B2\u00B3");
    // Each character after the root must be a separator or, once upper-cased, one of allowed. So
    // lower-case letters pass, while "D:\a|b" fails at '|'.
    for (qsizetype i = rootLength; i < p.size(); ++i) {
        const QChar c = p[i];
        if (!IsSeparator(c) && !allowed.contains(c.toUpper()))
            return false;
    }
    return true;
}

} // namespace velmo
