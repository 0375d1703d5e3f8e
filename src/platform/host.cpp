// Host-independent parts of the user interface, and the console and scripted hosts.
#include "host.h"

#include <QByteArray>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace velmo {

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
    return {Answer::Ok};
}

void AskText(Host &host, QString &text, const QString &prompt, const QString &caption, int flags)
{
    QString answer;
    if (!host.promptText(text, prompt, caption, flags & AskFlags::Password, answer)) {
        if (flags & AskFlags::TildeOnCancel)
            text = QStringLiteral("~~");
        return;
    }
    if (!answer.isEmpty() || (flags & AskFlags::AllowEmpty))
        text = answer;
}

// ---- console ----

namespace {

// What end of input answers: Cancel where offered, else the set's "no" button.
int cancelAnswer(Buttons buttons)
{
    const QList<int> answers = AnswersOf(buttons);
    if (answers.contains(Answer::Cancel))
        return Answer::Cancel;
    if (answers.contains(Answer::Abort))
        return Answer::Abort;
    if (answers.contains(Answer::No))
        return Answer::No;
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
    return nullptr;
}

} // namespace

bool ConsoleHost::readLine(QString &line, bool password)
{
    const int fd = fileno(m_in);
    termios old{};
    const bool hide = password && isatty(fd) && tcgetattr(fd, &old) == 0;
    if (hide) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(fd, TCSANOW, &quiet);
    }
    QByteArray bytes;
    bool gotAny = false;
    for (int c; (c = std::fgetc(m_in)) != EOF;) {
        gotAny = true;
        if (c == '\n')
            break;
        bytes.append(char(c));
    }
    if (hide) {
        tcsetattr(fd, TCSANOW, &old);
        std::fputc('\n', m_out);
    }
    if (!gotAny)
        return false;
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    line = QString::fromUtf8(bytes);
    return true;
}

int ConsoleHost::messageBox(const QString &text, const QString &title, Buttons buttons, Icon icon,
                            int defaultButton)
{
    const QList<int> answers = AnswersOf(buttons);
    QByteArray head = title.toUtf8();
    if (const char *p = iconPrefix(icon); p && title.isEmpty())
        head = p;
    std::fprintf(m_out, "[%s] %s\n", head.constData(), text.toUtf8().constData());
    if (answers.size() == 1) {
        std::fflush(m_out);
        return answers.first();
    }
    const int fallback = answers.value(qBound(0, defaultButton, int(answers.size()) - 1));
    QStringList choices;
    for (int a : answers) {
        const QString t = AnswerText(a);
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
        for (int a : answers)
            if (AnswerText(a).startsWith(line.left(1), Qt::CaseInsensitive))
                return a;
    }
}

bool ConsoleHost::promptText(const QString &initial, const QString &prompt, const QString &caption,
                             bool password, QString &answer)
{
    if (!caption.isEmpty())
        std::fprintf(m_out, "[%s] ", caption.toUtf8().constData());
    std::fprintf(m_out, "%s\n", prompt.toUtf8().constData());
    if (!initial.isEmpty() && !password)
        std::fprintf(m_out, "(Vorgabe: %s) ", initial.toUtf8().constData());
    std::fprintf(m_out, "> ");
    std::fflush(m_out);
    QString line;
    if (!readLine(line, password))
        return false;
    answer = line;
    return true;
}

// ---- scripted ----

int ScriptedHost::messageBox(const QString &text, const QString &title, Buttons buttons, Icon icon,
                             int defaultButton)
{
    shown.append({QStringLiteral("message"), text, title, buttons, icon, false});
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    const QList<int> answers = AnswersOf(buttons);
    return answers.value(qBound(0, defaultButton, int(answers.size()) - 1));
}

bool ScriptedHost::promptText(const QString &initial, const QString &prompt, const QString &caption,
                              bool password, QString &answer)
{
    Q_UNUSED(initial);
    shown.append({QStringLiteral("text"), prompt, caption, Buttons::OkCancel, Icon::None, password});
    if (m_texts.isEmpty())
        return false;
    const auto [ok, text] = m_texts.takeFirst();
    answer = text;
    return ok;
}

} // namespace velmo
