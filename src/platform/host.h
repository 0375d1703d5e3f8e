// The user sits behind this interface: message boxes, one-line text input, file, folder, font
// and group choices, the status window and the pointer shape while dialogs are open.
// Implementations: Qt widgets, the console, and a scripted host for tests.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

namespace velmo {

// Button sets and icons of message boxes, numbered as scripts know them.
enum class Buttons { Ok = 0, OkCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5 };
enum class Icon { None, Error, Question, Warning, Information };

// Answers: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No.
namespace Answer {
enum : int { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };
}

// German text of a button / an answer ("OK", "Abbrechen", "Beenden", ...); empty for others.
QString AnswerText(int answer);
// The answers a button set offers, in display order.
QList<int> AnswersOf(Buttons buttons);

// Pointer shapes the interpreter asks for while it talks to the user or is busy.
enum class Pointer { Normal, Busy };

// Drive letters of script paths and their folders ("C" = "/" when empty).
using DriveLetters = QMap<QChar, QString>;

// One file-type entry of a file dialog: description and pattern(s), patterns split at ";".
using FileFilter = std::pair<QString, QString>;

struct FileRequest {
    bool save = false;
    QString title;
    QString folder;    // native start folder
    QString fileName;  // proposed name, may hold a native folder part
    QList<FileFilter> filters;
    bool mustExist = false;
};

enum class FileResult { Chosen, Cancelled, InvalidName };

// What the folder dialog asks of the user.
struct PathRequest {
    QString prompt;
    QString startFolder;   // shown as given; empty: the current folder
    QString defaultDrive;  // "C:" unless the start folder names a drive
    QString subfolder;     // appended to every folder the user steps to
    // Checks a candidate on OK: empty when it is acceptable, else the message to show.
    std::function<QString(const QString &candidate)> check;
    DriveLetters drives;   // the drive letters the dialog offers and resolves
};

// A change to the status window; unset fields keep what the window shows.
struct StatusUpdate {
    std::optional<QString> text;
    std::optional<QString> progressText;
    std::optional<int> percent;  // share of the bar, 0 to 100
    std::optional<int> left;     // pixels from the screen's left edge
    std::optional<int> top;      // pixels from the screen's top edge
    bool lockCancel = false;     // cancel stays disabled until the window closes
};

class Host {
public:
    virtual ~Host() = default;

    // defaultButton: 0-based index into the set's buttons.
    virtual int messageBox(const QString &text, const QString &title, Buttons buttons, Icon icon,
                           int defaultButton = 0) = 0;

    // One line of text. Returns false on cancel; answer holds what was typed on OK.
    virtual bool promptText(const QString &initial, const QString &prompt, const QString &caption,
                            bool password, QString &answer) = 0;

    // Whether this host can show windows (false: console mode).
    virtual bool hasDisplay() const = 0;

    // Open or save dialog; path receives the chosen native path.
    virtual FileResult chooseFile(const FileRequest &request, QString &path) = 0;
    // The folder dialog with drive and folder lists; path receives the accepted text.
    virtual bool choosePath(const PathRequest &request, QString &path) = 0;
    // The system's folder browser; empty when nothing was chosen. A non-empty fileTest lets
    // only folders holding a matching file be chosen; drives resolve a start with a letter.
    virtual QString browseForFolder(const QString &start, const QString &fileTest, const QString &prompt,
                                    const DriveLetters &drives) = 0;
    // Font choice among scalable fonts; family and pointSize are in/out.
    virtual bool chooseFont(const QString &title, QString &family, double &pointSize) = 0;
    // Choice of a start-menu group, or a new name; false when cancelled.
    virtual bool chooseGroup(const QString &prompt, const QStringList &groups, const QString &defaultGroup,
                             QString &answer) = 0;

    // The modeless status window. updateStatus opens it (centred) when it is closed.
    virtual void updateStatus(const StatusUpdate &update) = 0;
    // Progress line only, and only while the window is open.
    virtual void setStatusProgress(const QString &text) = 0;
    virtual void closeStatus() = 0;
    virtual bool statusOpen() const = 0;
    // Enables or disables cancel while the window is open; a locked cancel stays disabled.
    virtual void setStatusCancelEnabled(bool enabled) = 0;
    // Called when the user cancels in the status window.
    virtual void setStatusCancelHandler(std::function<void()> handler) = 0;

    // Pointer shape stack: push while a dialog is open or work runs, pop to put back the old one.
    virtual void pushPointer(Pointer) {}
    virtual void popPointer() {}

    // Choices whose widgets the display layer builds itself. show puts up the real one and
    // gives its answer; the host decides whether it may: a terminal cannot answer, a test
    // host answers from its queue.
    // A popup menu over the entries: the chosen entry counted from 1, 0 when dismissed.
    virtual int popupMenu(const QStringList &entries, const std::function<int()> &show)
    {
        Q_UNUSED(entries);
        return show();
    }
    // The print dialog: false when cancelled.
    virtual bool choosePrinter(const std::function<bool()> &show) { return show(); }

    // The colour dialog; colour (0x00BBGGRR) is the preset and receives the choice. False when
    // cancelled.
    virtual bool chooseColour(quint32 &colour)
    {
        Q_UNUSED(colour);
        return false;
    }
};

// Shows a pointer shape for as long as it lives.
class PointerGuard {
public:
    PointerGuard(Host &host, Pointer shape) : m_host(host) { m_host.pushPointer(shape); }
    ~PointerGuard() { m_host.popPointer(); }
    PointerGuard(const PointerGuard &) = delete;
    PointerGuard &operator=(const PointerGuard &) = delete;

private:
    Host &m_host;
};

// AskText flags.
namespace AskFlags {
enum : int { TildeOnCancel = 1, AllowEmpty = 2, Password = 16 };
}

// The shared one-line input routine: text is in/out, flags as in AskFlags.
void AskText(Host &host, QString &text, const QString &prompt, const QString &caption, int flags);

// Reads answers from a terminal: used when there is no display.
class ConsoleHost : public Host {
public:
    ConsoleHost(FILE *in = stdin, FILE *out = stderr) : m_in(in), m_out(out) {}
    int messageBox(const QString &text, const QString &title, Buttons buttons, Icon icon,
                   int defaultButton = 0) override;
    bool promptText(const QString &initial, const QString &prompt, const QString &caption, bool password,
                    QString &answer) override;
    bool hasDisplay() const override { return false; }
    // Nobody at a terminal can choose: menus count as dismissed, the print dialog as cancelled.
    int popupMenu(const QStringList &, const std::function<int()> &) override { return 0; }
    bool choosePrinter(const std::function<bool()> &) override { return false; }
    bool chooseColour(quint32 &) override { return false; }

    FileResult chooseFile(const FileRequest &request, QString &path) override;
    bool choosePath(const PathRequest &request, QString &path) override;
    QString browseForFolder(const QString &start, const QString &fileTest, const QString &prompt,
                            const DriveLetters &drives) override;
    bool chooseFont(const QString &title, QString &family, double &pointSize) override;
    bool chooseGroup(const QString &prompt, const QStringList &groups, const QString &defaultGroup,
                     QString &answer) override;

    void updateStatus(const StatusUpdate &update) override;
    void setStatusProgress(const QString &text) override;
    void closeStatus() override;
    bool statusOpen() const override { return m_statusOpen; }
    void setStatusCancelEnabled(bool) override {}
    void setStatusCancelHandler(std::function<void()>) override {}

private:
    bool readLine(QString &line, bool password);
    // Prints the prompt and reads one line; false at end of input.
    bool ask(const QString &prompt, QString &line);
    void printStatus();

    FILE *m_in;
    FILE *m_out;
    bool m_statusOpen = false;
    QString m_statusText;
    QString m_statusProgress;
    int m_statusPercent = 0;
    QString m_statusPrinted;
};

// Answers from a queue and records what was shown; for tests.
class ScriptedHost : public Host {
public:
    struct Shown {
        // "message", "text", "file", "path", "folder", "font", "group", "popup", "printer", "colour"
        QString kind;
        QString text;  // message or prompt
        QString title;
        Buttons buttons = Buttons::Ok;
        Icon icon = Icon::None;
        bool password = false;
        QString initial;    // default text, proposed name, start folder, default font or group
        QStringList items;  // file types as "description|pattern", the groups or menu entries offered
        bool save = false;
        bool mustExist = false;
    };

    // What the status window shows now.
    struct StatusView {
        bool open = false;
        int opened = 0;  // how often it was opened
        QString text;
        QString progressText;
        int percent = 0;
        std::optional<int> left;
        std::optional<int> top;
        bool cancelEnabled = true;
        bool cancelLocked = false;
    };

    // Queue a message-box answer (Answer::...) or a text answer (nullopt text = cancel).
    void queueAnswer(int answer) { m_answers.append(answer); }
    void queueText(const QString &text) { m_texts.append(std::make_pair(true, text)); }
    void queueCancel() { m_texts.append(std::make_pair(false, QString())); }
    // Answers of the file, folder, font and group dialogs, taken in order; a font answer is
    // "family" or "family|size".
    void queueChoice(const QString &answer) { m_choices.append(Choice{Choice::Given, answer}); }
    void queueChoiceCancel() { m_choices.append(Choice{Choice::Cancelled, {}}); }
    // The file dialog refuses the proposed name once.
    void queueInvalidName() { m_choices.append(Choice{Choice::Invalid, {}}); }
    // Answers of popup menus (entry from 1, 0 dismissed) and print dialogs, in order. Without
    // a queued answer the real widget is shown.
    void queuePopupChoice(int entry) { m_popupChoices.append(entry); }
    void queuePrinterChoice(bool chosen) { m_printerChoices.append(chosen); }
    // Answers of colour dialogs (0x00BBGGRR), in order; without one the dialog counts as cancelled.
    void queueColourChoice(quint32 colour) { m_colourChoices.append(colour); }
    void queueColourCancel() { m_colourChoices.append(std::nullopt); }

    int messageBox(const QString &text, const QString &title, Buttons buttons, Icon icon,
                   int defaultButton = 0) override;
    bool promptText(const QString &initial, const QString &prompt, const QString &caption, bool password,
                    QString &answer) override;
    bool hasDisplay() const override { return false; }

    FileResult chooseFile(const FileRequest &request, QString &path) override;
    bool choosePath(const PathRequest &request, QString &path) override;
    QString browseForFolder(const QString &start, const QString &fileTest, const QString &prompt,
                            const DriveLetters &drives) override;
    bool chooseFont(const QString &title, QString &family, double &pointSize) override;
    bool chooseGroup(const QString &prompt, const QStringList &groups, const QString &defaultGroup,
                     QString &answer) override;

    void updateStatus(const StatusUpdate &update) override;
    void setStatusProgress(const QString &text) override;
    void closeStatus() override;
    bool statusOpen() const override { return status.open; }
    void setStatusCancelEnabled(bool enabled) override;
    void setStatusCancelHandler(std::function<void()> handler) override { m_statusCancel = std::move(handler); }
    // The user presses cancel in the status window; false when it is closed or disabled.
    bool pressStatusCancel();

    int popupMenu(const QStringList &entries, const std::function<int()> &show) override;
    bool choosePrinter(const std::function<bool()> &show) override;
    // Records the preset as a decimal number in initial.
    bool chooseColour(quint32 &colour) override;

    void pushPointer(Pointer shape) override { pointers.append(shape); }
    void popPointer() override { if (!pointers.isEmpty()) pointers.removeLast(); }

    QList<Shown> shown;
    StatusView status;
    QList<Pointer> pointers;
    // The pointer stack as it was while each dialog was shown.
    QList<QList<Pointer>> pointersWhileShown;

private:
    struct Choice {
        enum Kind { Given, Cancelled, Invalid } kind;
        QString text;
    };
    void record(const Shown &s);
    std::optional<Choice> takeChoice();

    QList<int> m_answers;
    QList<std::pair<bool, QString>> m_texts;
    QList<Choice> m_choices;
    QList<int> m_popupChoices;
    QList<bool> m_printerChoices;
    QList<std::optional<quint32>> m_colourChoices;
    std::function<void()> m_statusCancel;
};

} // namespace velmo
