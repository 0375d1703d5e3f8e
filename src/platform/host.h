// The user sits behind this interface: message boxes, one-line text input and the other
// dialogs of the interpreter. Implementations: Qt widgets, the console, and a scripted host
// for tests.
#pragma once

#include <QString>
#include <QStringList>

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

private:
    bool readLine(QString &line, bool password);
    FILE *m_in;
    FILE *m_out;
};

// Answers from a queue and records what was shown; for tests.
class ScriptedHost : public Host {
public:
    struct Shown {
        QString kind; // "message" or "text"
        QString text;
        QString title;
        Buttons buttons = Buttons::Ok;
        Icon icon = Icon::None;
        bool password = false;
    };

    // Queue a message-box answer (Answer::...) or a text answer (nullopt text = cancel).
    void queueAnswer(int answer) { m_answers.append(answer); }
    void queueText(const QString &text) { m_texts.append(std::make_pair(true, text)); }
    void queueCancel() { m_texts.append(std::make_pair(false, QString())); }

    int messageBox(const QString &text, const QString &title, Buttons buttons, Icon icon,
                   int defaultButton = 0) override;
    bool promptText(const QString &initial, const QString &prompt, const QString &caption, bool password,
                    QString &answer) override;
    bool hasDisplay() const override { return false; }

    QList<Shown> shown;

private:
    QList<int> m_answers;
    QList<std::pair<bool, QString>> m_texts;
};

} // namespace velmo
