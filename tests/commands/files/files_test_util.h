// Helpers for the file command tests: an interpreter with every executor over a scripted host,
// scripts from "code<TAB>params" lines, and files in a temporary folder.
#pragma once

#include "commands/files/file_commands.h"
#include "interpreter/interpreter.h"
#include "runtime/environment.h"
#include "test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace velmo::test {

struct FileRun {
    FileRun() : ip(&host) { ComposeInterpreter(ip, {}); }

    // Runs the lines as a whole script; true when the run reached its last line.
    bool run(const QStringList &lines)
    {
        Script s;
        for (const QString &l : lines + QStringList{QStringLiteral("22\tWEITER=1")}) {
            ScriptLine line;
            const qsizetype tab = l.indexOf(u'\t');
            line.Code = l.left(tab).toInt();
            line.Params = tab < 0 ? QString() : l.mid(tab + 1);
            s.appendLine(line);
        }
        ip.script = s;
        ip.state.StopRequested = false;
        ip.programEnded = false;
        ip.run();
        const bool ended = ip.GetVariable(QStringLiteral("WEITER")) == QLatin1String("1");
        ip.SetVariable(QStringLiteral("WEITER"), QString());
        return ended;
    }
    // One executor call outside a run, as the run loop makes it: 0 when the run would go on
    // as usual, else the pending error number (1 without one).
    int exec(void (*executor)(Interpreter &, Exec &), const QString &params)
    {
        QString p = params;
        int line = 0;
        Exec e{p, line};
        executor(ip, e);
        if (e.after == After::Next)
            return 0;
        return ip.pendingError().number != 0 ? ip.pendingError().number : 1;
    }
    QString var(const char *name) const { return ip.GetVariable(QString::fromUtf8(name)); }
    // Texts of the message boxes shown so far, "title: text".
    QStringList boxes() const
    {
        QStringList out;
        for (const auto &s : host.shown)
            out << s.title + QStringLiteral(": ") + s.text;
        return out;
    }

    ScriptedHost host;
    Interpreter ip;
};

// A temporary folder with helpers for its files.
struct Tree {
    QTemporaryDir dir;
    QString path(const QString &relative = QString()) const
    {
        return relative.isEmpty() ? dir.path() : dir.path() + u'/' + relative;
    }
    void write(const QString &relative, const QByteArray &bytes) const
    {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).path());
        writeFile(p, bytes);
    }
    QByteArray read(const QString &relative) const { return readFile(path(relative)); }
    bool exists(const QString &relative) const { return QFileInfo::exists(path(relative)); }
    // Names in a folder, sorted, hidden ones included.
    QStringList names(const QString &relative = QString()) const
    {
        QStringList list = QDir(path(relative)).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        std::sort(list.begin(), list.end());
        return list;
    }
};

// Keeps writes of this process below a size for as long as it lives, so that a write fails
// for real (EFBIG) whoever runs the test; SIGXFSZ is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();

private:
    qint64 m_old[2];
    void (*m_oldHandler)(int);
};

} // namespace velmo::test
