// Host-independent parts of the user interface, and the console and scripted hosts.
#include "host.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace velmo {

// Maps an Answer code to its German label. The initials are all distinct (O, A, B, W, I, J, N),
// which lets the console map a typed first letter to exactly one answer.
QString AnswerText(int answer)
{
    switch (answer) {
    case Answer::Ok: return QStringLiteral("OK");
    case Answer::Cancel: return QStringLiteral("Abbrechen");
    case Answer::Abort: return QStringLiteral("Beenden");
    case Answer::Retry: return QStringLiteral("Wiederholen");
    case Answer::Ignore: return QStringLiteral("Ignorieren");
    case Answer::Yes: return QStringLiteral("Ja");
    case Answer::No: return QStringLiteral("Nein");
    }
    return {};
}

QList<int> AnswersOf(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok: return {Answer::Ok};
    case Buttons::OkCancel: return {Answer::Ok, Answer::Cancel};
    case Buttons::AbortRetryIgnore: return {Answer::Abort, Answer::Retry, Answer::Ignore};
    case Buttons::YesNoCancel: return {Answer::Yes, Answer::No, Answer::Cancel};
    case Buttons::YesNo: return {Answer::Yes, Answer::No};
    case Buttons::RetryCancel: return {Answer::Retry, Answer::Cancel};
    }
    // Reached only for a value outside the six named sets; such a set behaves as OK alone.
    return {Answer::Ok};
}

void AskText(Host &host, QString &text, const QString &prompt, const QString &caption, int flags)
{
    QString answer;
    // The current text is also the shown default. The Password flag (16) is passed on as a bool;
    // the other flags are handled here.
    if (!host.promptText(text, prompt, caption, flags & AskFlags::Password, answer)) {
        // On cancel the text is either replaced by the "~~" marker or left as it was.
        if (flags & AskFlags::TildeOnCancel)
            text = QStringLiteral("~~");
        return;
    }
    // An empty OK answer keeps the old text unless AllowEmpty is set, so Enter alone accepts the
    // default. Example: text "abc", empty answer, flags 0 leaves "abc".
    if (!answer.isEmpty() || (flags & AskFlags::AllowEmpty))
        text = answer;
}

// ---- console ----

namespace {

// Terminal text: script line breaks (CR LF from "¶") become plain line feeds.
QByteArray utf8(const QString &text)
{
    // Fast path: text without any CR is converted unchanged.
    if (!text.contains(u'\r'))
        return text.toUtf8();
    QString t = text;
    // CR LF is replaced before lone CRs so that a pair becomes one line feed, not two. Example:
    // "a\r\nb\rc" becomes "a\nb\nc".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t.toUtf8();
}

// What end of input answers: Cancel where offered, else the set's "no" button.
int cancelAnswer(Buttons buttons)
{
    const QList<int> answers = AnswersOf(buttons);
    // The order matters for AbortRetryIgnore, which has no Cancel, so Abort is chosen there; YesNo
    // gives No and RetryCancel gives Cancel.
    if (answers.contains(Answer::Cancel))
        return Answer::Cancel;
    if (answers.contains(Answer::Abort))
        return Answer::Abort;
    if (answers.contains(Answer::No))
        return Answer::No;
    // Only the OK-only set reaches this; AnswersOf never returns an empty list, so first() always
    // has an element.
    return answers.first();
}

const char *iconPrefix(Icon icon)
{
    switch (icon) {
    case Icon::Error: return "Fehler";
    case Icon::Warning: return "Achtung";
    case Icon::Question: return "Frage";
    case Icon::Information: return "Hinweis";
    case Icon::None: break;
    }
    // No icon gives no prefix, so messageBox keeps the title even when it is empty.
    return nullptr;
}

} // namespace

bool ConsoleHost::readLine(QString &line, bool password)
{
    const int fd = fileno(m_in);
    termios old{};
    // Echo is switched off only for a password typed at a real terminal whose settings could be
    // read; piped input is read as it comes.
    const bool hide = password && isatty(fd) && tcgetattr(fd, &old) == 0;
    if (hide) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // Only ECHO is cleared, so line editing and Enter still work while the typed characters
        // stay hidden.
        tcsetattr(fd, TCSANOW, &quiet);
    }
    QByteArray bytes;
    bool gotAny = false;
    // Reads byte by byte up to a line feed or end of input; a last line without a line feed is
    // still returned.
    for (int c; (c = std::fgetc(m_in)) != EOF;) {
        gotAny = true;
        if (c == '\n')
            break;
        bytes.append(char(c));
    }
    // Restored on every path, including end of input. The extra line feed stands in for the Enter
    // that the terminal did not echo.
    if (hide) {
        tcsetattr(fd, TCSANOW, &old);
        std::fputc('\n', m_out);
    }
    // False only when end of input came before any byte; an empty line counts as an answer.
    if (!gotAny)
        return false;
    // Drops the CR of CR LF input, so Windows-style lines give the same text.
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    line = QString::fromUtf8(bytes);
    return true;
}

int ConsoleHost::messageBox(const QString &text, const QString &title, Buttons buttons, Icon icon,
                            int defaultButton)
{
    const QList<int> answers = AnswersOf(buttons);
    QByteArray head = utf8(title);
    // The icon's word replaces the title only when the title is empty: Icon::Warning with no title
    // prints "[Achtung] text".
    if (const char *p = iconPrefix(icon); p && title.isEmpty())
        head = p;
    std::fprintf(m_out, "[%s] %s\n", head.constData(), utf8(text).constData());
    // A single-button set needs no choice: the message is printed and that answer is returned
    // without reading input.
    if (answers.size() == 1) {
        std::fflush(m_out);
        return answers.first();
    }
    // defaultButton is clamped into the set. For YesNoCancel, 5 gives index 2 (Cancel) and -1
    // gives Yes.
    const int fallback = answers.value(qBound(0, defaultButton, int(answers.size()) - 1));
    QStringList choices;
    for (int a : answers) {
        const QString t = AnswerText(a);
        // Marks each initial as its shortcut, e.g. "(J)a, (N)ein, (A)bbrechen [Ja]: " for
        // YesNoCancel with default 0.
        choices << QStringLiteral("(%1)%2").arg(t.left(1), t.mid(1));
    }
    for (;;) {
        std::fprintf(m_out, "%s [%s]: ", choices.join(QStringLiteral(", ")).toUtf8().constData(),
                     AnswerText(fallback).toUtf8().constData());
        std::fflush(m_out);
        QString line;
        if (!readLine(line, false))
            return cancelAnswer(buttons);
        line = line.trimmed();
        if (line.isEmpty())
            return fallback;
        // The answer's number as [Antwort] gives it (2 = Abbrechen, 6 = Ja, ...) picks it too.
        bool numeric = false;
        if (const int n = line.toInt(&numeric); numeric && answers.contains(n))
            return n;
        // Only the first typed character is compared, case-insensitively, so "nix" picks Nein.
        // Input that matches nothing, such as "x" or the number 9, repeats the prompt.
        for (int a : answers)
            if (AnswerText(a).startsWith(line.left(1), Qt::CaseInsensitive))
                return a;
    }
}

bool ConsoleHost::promptText(const QString &initial, const QString &prompt, const QString &caption,
                             bool password, QString &answer)
{
    if (!caption.isEmpty())
        std::fprintf(m_out, "[%s] ", utf8(caption).constData());
    std::fprintf(m_out, "%s\n", utf8(prompt).constData());
    // The default is never echoed for a password. An empty reply comes back as an empty answer,
    // and AskText then keeps the default.
    if (!initial.isEmpty() && !password)
        std::fprintf(m_out, "(Vorgabe: %s) ", utf8(initial).constData());
    std::fprintf(m_out, "> ");
    std::fflush(m_out);
    QString line;
    // End of input counts as cancel.
    if (!readLine(line, password))
        return false;
    answer = line;
    return true;
}


namespace {

// A typed path, absolute or relative to folder, with "\" read as "/".
QString typedPath(QString typed, const QString &folder)
{
    // Backslashes become slashes first: "sub\a.txt" with folder "/home/u" gives
    // "/home/u/sub/a.txt".
    typed.replace(u'\\', u'/');
    // With an empty folder a relative path stays relative to the process's current directory;
    // cleanPath also folds "." and ".." parts.
    if (QDir::isAbsolutePath(typed) || folder.isEmpty())
        return QDir::cleanPath(typed);
    return QDir::cleanPath(QDir(folder).absoluteFilePath(typed));
}

} // namespace

bool ConsoleHost::ask(const QString &prompt, QString &line)
{
    std::fprintf(m_out, "%s> ", utf8(prompt).constData());
    std::fflush(m_out);
    return readLine(line, false);
}

FileResult ConsoleHost::chooseFile(const FileRequest &request, QString &path)
{
    std::fprintf(m_out, "[%s]\n", utf8(request.title).constData());
    if (!request.filters.isEmpty()) {
        QStringList types;
        for (const auto &[description, pattern] : request.filters)
            types << (description == pattern ? pattern : description + QStringLiteral(" (") + pattern + u')');
        std::fprintf(m_out, "Dateityp: %s\n", utf8(types.join(QStringLiteral(", "))).constData());
    }
    std::fprintf(m_out, "Ordner: %s\n", utf8(request.folder).constData());
    const QString hint = request.fileName.isEmpty()
                             ? QStringLiteral("Dateiname ")
                             : QStringLiteral("Dateiname (Vorgabe: %1) ").arg(request.fileName);
    for (;;) {
        QString line;
        if (!ask(hint, line))
            return FileResult::Cancelled;
        line = line.trimmed();
        // Enter alone takes the proposed name. With no name proposed the question repeats instead
        // of returning an empty path.
        if (line.isEmpty())
            line = request.fileName;
        if (line.isEmpty())
            continue;
        const QString chosen = typedPath(line, request.folder);
        // isFile rejects folders and missing paths alike. This host returns only Chosen or
        // Cancelled, never InvalidName.
        if (request.mustExist && !QFileInfo(chosen).isFile()) {
            std::fprintf(m_out, "Die Datei %s wurde nicht gefunden.\n", utf8(chosen).constData());
            continue;
        }
        path = chosen;
        return FileResult::Chosen;
    }
}

bool ConsoleHost::choosePath(const PathRequest &request, QString &path)
{
    // With no start folder the current directory plus "/" is offered.
    const QString start = request.startFolder.isEmpty() ? QDir::currentPath() + u'/' : request.startFolder;
    std::fprintf(m_out, "[Bitte Verzeichnis wählen] %s\n", utf8(request.prompt).constData());
    const QString hint = QStringLiteral("Verzeichnis (Vorgabe: %1) ").arg(start);
    for (;;) {
        QString line;
        if (!ask(hint, line))
            return false;
        // What is typed is taken as it stands, like the form's text box.
        if (line.trimmed().isEmpty())
            line = start;
        QString candidate = line;
        // A trailing separator is appended unless one is already there: "/data" becomes "/data/",
        // while "C:\x\" stays as typed.
        if (candidate.isEmpty() || (candidate.back() != u'/' && candidate.back() != u'\\'))
            candidate += u'/';
        // Without a check every candidate is accepted. On refusal, the warning box has one button,
        // so it returns at once and the loop asks again.
        const QString refusal = request.check ? request.check(candidate) : QString();
        if (refusal.isEmpty()) {
            path = candidate;
            return true;
        }
        // The form's box: exclamation icon, the form's caption as title.
        messageBox(refusal, QStringLiteral("Bitte Verzeichnis wählen"), Buttons::Ok, Icon::Warning);
    }
}

QString ConsoleHost::browseForFolder(const QString &start, const QString &fileTest, const QString &prompt,
                                     const DriveLetters &)
{
    // The drive letters are not used here; typed paths resolve on the local file system only.
    std::fprintf(m_out, "%s\n", utf8(prompt).constData());
    const QString hint = start.isEmpty() ? QStringLiteral("Ordner ") : QStringLiteral("Ordner (Vorgabe: %1) ").arg(start);
    for (;;) {
        QString line;
        if (!ask(hint, line))
            return {};
        line = line.trimmed();
        if (line.isEmpty())
            line = start;
        if (line.isEmpty())
            continue;
        // Relative input resolves against the process's current directory, not against start.
        const QString folder = typedPath(line, QDir::currentPath());
        if (!QFileInfo(folder).isDir()) {
            std::fprintf(m_out, "Der Ordner %s wurde nicht gefunden.\n", utf8(folder).constData());
            continue;
        }
        // fileTest is applied as a name filter that counts only files, hidden ones included, so a
        // subfolder with a matching name does not satisfy it.
        if (!fileTest.isEmpty() && QDir(folder).entryList({fileTest}, QDir::Files | QDir::Hidden).isEmpty()) {
            std::fprintf(m_out, "Der Ordner enthält keine Datei %s.\n", utf8(fileTest).constData());
            continue;
        }
        return folder;
    }
}

bool ConsoleHost::chooseFont(const QString &title, QString &family, double &pointSize)
{
    if (!title.isEmpty())
        std::fprintf(m_out, "%s\n", utf8(title).constData());
    const QString hint = QStringLiteral("Schriftart, Größe (Vorgabe: %1, %2) ").arg(family).arg(pointSize);
    QString line;
    if (!ask(hint, line))
        return false;
    line = line.trimmed();
    // Enter alone keeps both values unchanged.
    if (line.isEmpty())
        return true;
    // "Name" or "Name, Größe"; the size may use a decimal comma, so the first comma splits.
    const qsizetype comma = line.indexOf(u',');
    if (comma >= 0) {
        bool ok = false;
        // Example: "Arial, 10,5" splits at index 5; "10,5" becomes "10.5", giving size 10.5 and
        // family "Arial".
        const double size = line.mid(comma + 1).trimmed().replace(u',', u'.').toDouble(&ok);
        // With a missing or non-positive size the whole line stays the family name, comma
        // included, so "Arial, x" sets the family to "Arial, x".
        if (ok && size > 0) {
            pointSize = size;
            line = line.left(comma).trimmed();
        }
    }
    // An empty name part, as in ", 12", changes only the size.
    if (!line.isEmpty())
        family = line;
    return true;
}

bool ConsoleHost::chooseGroup(const QString &prompt, const QStringList &groups, const QString &defaultGroup,
                              QString &answer)
{
    std::fprintf(m_out, "[Gruppe wählen] Bitte eine Gruppe für %s auswählen oder den neuen Gruppennamen "
                        "übernehmen bzw. ändern:\n",
                 utf8(prompt).constData());
    // Groups are numbered from 1 so that a typed number can pick one.
    for (int i = 0; i < groups.size(); ++i)
        std::fprintf(m_out, "  %d. %s\n", i + 1, utf8(groups[i]).constData());
    QString line;
    if (!ask(QStringLiteral("Gruppe (Vorgabe: %1) ").arg(defaultGroup), line))
        return false;
    line = line.trimmed();
    bool numeric = false;
    const int n = line.toInt(&numeric);
    // Order of precedence: empty takes the default, a number from 1 to size picks that group, and
    // anything else, including "0" or "99", becomes a new group name as typed.
    if (line.isEmpty())
        answer = defaultGroup;
    else if (numeric && n >= 1 && n <= groups.size())
        answer = groups[n - 1];
    else
        answer = line;
    return true;
}

void ConsoleHost::printStatus()
{
    QString line = QStringLiteral("[Status] ") + m_statusText;
    // The percent is stored but never printed. Text and progress are joined, e.g. "[Status]
    // Kopiere - 3 von 10".
    if (!m_statusProgress.isEmpty())
        line += (m_statusText.isEmpty() ? QString() : QStringLiteral(" - ")) + m_statusProgress;
    // Repeated updates with nothing new would only flood the terminal.
    if (line == m_statusPrinted)
        return;
    m_statusPrinted = line;
    std::fprintf(m_out, "%s\n", utf8(line).constData());
    std::fflush(m_out);
}

void ConsoleHost::updateStatus(const StatusUpdate &update)
{
    // The first update after a close starts from a blank window, so the last run's text does not
    // carry over. Clearing m_statusPrinted also lets an identical line print again.
    if (!m_statusOpen) {
        m_statusOpen = true;
        m_statusText.clear();
        m_statusProgress.clear();
        m_statusPercent = 0;
        m_statusPrinted.clear();
    }
    if (update.text)
        m_statusText = *update.text;
    if (update.progressText)
        m_statusProgress = *update.progressText;
    if (update.percent)
        m_statusPercent = *update.percent;
    // left, top and lockCancel are ignored on a terminal.
    printStatus();
}

void ConsoleHost::setStatusProgress(const QString &text)
{
    // Progress is dropped while the window is closed.
    if (!m_statusOpen)
        return;
    m_statusProgress = text;
    printStatus();
}

// The texts are left in place; updateStatus clears them when it opens the window again.
void ConsoleHost::closeStatus() { m_statusOpen = false; }

// ---- scripted ----

int ScriptedHost::messageBox(const QString &text, const QString &title, Buttons buttons, Icon icon,
                             int defaultButton)
{
    Shown s;
    s.kind = QStringLiteral("message");
    s.text = text;
    s.title = title;
    s.buttons = buttons;
    s.icon = icon;
    // Recorded before answering, so shown holds the box even when no answer is queued.
    record(s);
    // A queued answer is returned as given, even if the button set does not offer it.
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    const QList<int> answers = AnswersOf(buttons);
    // Otherwise the clamped default is returned, as in the console host.
    return answers.value(qBound(0, defaultButton, int(answers.size()) - 1));
}

bool ScriptedHost::promptText(const QString &initial, const QString &prompt, const QString &caption,
                              bool password, QString &answer)
{
    Shown s;
    s.kind = QStringLiteral("text");
    s.text = prompt;
    s.title = caption;
    s.buttons = Buttons::OkCancel;
    s.password = password;
    s.initial = initial;
    record(s);
    // An empty text queue counts as cancel.
    if (m_texts.isEmpty())
        return false;
    const auto [ok, text] = m_texts.takeFirst();
    answer = text;
    return ok;
}

void ScriptedHost::record(const Shown &s)
{
    shown.append(s);
    // One pointer snapshot per record call keeps shown[i] and pointersWhileShown[i] together.
    pointersWhileShown.append(pointers);
}

std::optional<ScriptedHost::Choice> ScriptedHost::takeChoice()
{
    // One queue serves the file, path, folder, font and group dialogs, so answers must be queued
    // in the order those dialogs open.
    if (m_choices.isEmpty())
        return std::nullopt;
    return m_choices.takeFirst();
}

FileResult ScriptedHost::chooseFile(const FileRequest &request, QString &path)
{
    Shown s;
    s.kind = QStringLiteral("file");
    s.title = request.title;
    s.initial = request.fileName;
    for (const auto &[description, pattern] : request.filters)
        s.items << description + u'|' + pattern;
    s.save = request.save;
    s.mustExist = request.mustExist;
    // The start folder is stored in text, since the file dialog has no message.
    s.text = request.folder;
    record(s);
    const auto choice = takeChoice();
    // An empty queue cancels.
    if (!choice || choice->kind == Choice::Cancelled)
        return FileResult::Cancelled;
    if (choice->kind == Choice::Invalid)
        return FileResult::InvalidName;
    path = choice->text;
    return FileResult::Chosen;
}

bool ScriptedHost::choosePath(const PathRequest &request, QString &path)
{
    Shown s;
    s.kind = QStringLiteral("path");
    s.text = request.prompt;
    s.title = QStringLiteral("Bitte Verzeichnis wählen");
    s.initial = request.startFolder;
    record(s);
    // Like the form: a refused candidate shows the message and the dialog stays open.
    for (;;) {
        const auto choice = takeChoice();
        // Each refused candidate uses up another queued choice. Running out of choices, or
        // reaching a cancel or invalid entry, ends with false.
        if (!choice || choice->kind != Choice::Given)
            return false;
        QString candidate = choice->text;
        if (candidate.isEmpty() || (candidate.back() != u'/' && candidate.back() != u'\\'))
            candidate += u'/';
        const QString refusal = request.check ? request.check(candidate) : QString();
        if (refusal.isEmpty()) {
            path = candidate;
            return true;
        }
        // This records a "message" entry and takes a queued message-box answer if one is waiting.
        messageBox(refusal, s.title, Buttons::Ok, Icon::Warning);
    }
}

QString ScriptedHost::browseForFolder(const QString &start, const QString &fileTest, const QString &prompt,
                                      const DriveLetters &)
{
    Shown s;
    s.kind = QStringLiteral("folder");
    s.text = prompt;
    s.initial = start;
    // fileTest is recorded as the single item even when empty. The chosen text is returned without
    // any existence or file test.
    s.items << fileTest;
    record(s);
    const auto choice = takeChoice();
    return choice && choice->kind == Choice::Given ? choice->text : QString();
}

int ScriptedHost::popupMenu(const QStringList &entries, const std::function<int()> &show)
{
    // Without a queued answer the real menu is shown and nothing is recorded; choosePrinter works
    // the same way.
    if (m_popupChoices.isEmpty())
        return show();
    Shown s;
    s.kind = QStringLiteral("popup");
    s.items = entries;
    record(s);
    return m_popupChoices.takeFirst();
}

bool ScriptedHost::choosePrinter(const std::function<bool()> &show)
{
    if (m_printerChoices.isEmpty())
        return show();
    Shown s;
    s.kind = QStringLiteral("printer");
    record(s);
    return m_printerChoices.takeFirst();
}

bool ScriptedHost::chooseColour(quint32 &colour)
{
    Shown s;
    s.kind = QStringLiteral("colour");
    // The preset is recorded in decimal: 0x0000FF (red in 0x00BBGGRR) becomes "255".
    s.initial = QString::number(colour);
    record(s);
    // An empty queue and a queued cancel both return false and leave colour unchanged.
    if (m_colourChoices.isEmpty())
        return false;
    const std::optional<quint32> choice = m_colourChoices.takeFirst();
    if (!choice)
        return false;
    colour = *choice;
    return true;
}

bool ScriptedHost::chooseFont(const QString &title, QString &family, double &pointSize)
{
    Shown s;
    s.kind = QStringLiteral("font");
    s.title = title;
    s.initial = family + u'|' + QString::number(pointSize);
    record(s);
    const auto choice = takeChoice();
    if (!choice || choice->kind != Choice::Given)
        return false;
    const qsizetype bar = choice->text.indexOf(u'|');
    // With no "|", indexOf gives -1 and left(-1) returns the whole text, so "Arial" sets only the
    // family; "Arial|12" also sets the size to 12.
    family = choice->text.left(bar);
    if (bar >= 0)
        pointSize = choice->text.mid(bar + 1).toDouble();
    return true;
}

bool ScriptedHost::chooseGroup(const QString &prompt, const QStringList &groups, const QString &defaultGroup,
                               QString &answer)
{
    Shown s;
    s.kind = QStringLiteral("group");
    s.text = prompt;
    s.title = QStringLiteral("Gruppe wählen");
    s.initial = defaultGroup;
    s.items = groups;
    record(s);
    const auto choice = takeChoice();
    if (!choice || choice->kind != Choice::Given)
        return false;
    answer = choice->text;
    return true;
}

void ScriptedHost::updateStatus(const StatusUpdate &update)
{
    if (!status.open) {
        // The open counter survives the reset, so two open-close cycles leave opened at 2.
        const int opened = status.opened;
        status = StatusView{};
        status.open = true;
        status.opened = opened + 1;
    }
    if (update.text)
        status.text = *update.text;
    if (update.progressText)
        status.progressText = *update.progressText;
    if (update.percent)
        status.percent = *update.percent;
    // Position fields are copied only when set; otherwise the last position is kept.
    if (update.left)
        status.left = update.left;
    if (update.top)
        status.top = update.top;
    // The lock lasts until the window is reopened, when StatusView{} clears cancelLocked and
    // enables cancel again.
    if (update.lockCancel) {
        status.cancelLocked = true;
        status.cancelEnabled = false;
    }
}

void ScriptedHost::setStatusProgress(const QString &text)
{
    if (status.open)
        status.progressText = text;
}

// Only the open flag changes, so tests can still read the last texts after closing.
void ScriptedHost::closeStatus() { status.open = false; }

void ScriptedHost::setStatusCancelEnabled(bool enabled)
{
    // Ignored while the window is closed or locked, so this call cannot undo a lockCancel update.
    if (status.open && !status.cancelLocked)
        status.cancelEnabled = enabled;
}

bool ScriptedHost::pressStatusCancel()
{
    if (!status.open || !status.cancelEnabled)
        return false;
    // The press counts as handled even when no handler is set.
    if (m_statusCancel)
        m_statusCancel();
    return true;
}

} // namespace velmo
