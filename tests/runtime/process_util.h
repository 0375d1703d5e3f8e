// Helpers for running VelmoRun and VelmoStub as processes in a temporary folder.
#pragma once

#include "test_util.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

namespace velmo::test {

// VELMO_BIN_DIR is joined to the slash by string-literal concatenation; whether the named file
// exists is not checked.
inline QString binPath(const QString &name) { return QStringLiteral(VELMO_BIN_DIR "/") + name; }

// finished stays false and exitCode stays -1 unless run fills them in.
struct ProcessResult {
    bool finished = false;
    bool crashed = false;
    int exitCode = -1;
    QString err;
};

// A sandbox: its own temp, config and data folders, console mode, no display.
class Sandbox {
public:
    Sandbox()
    {
        // All folders live inside the QTemporaryDir and go away with it.
        for (const char *sub : {"temp", "config", "data", "home", "work"})
            QDir(dir.path()).mkpath(QLatin1String(sub));
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMO_CONSOLE"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TEMP"), path("temp"));
        env.insert(QStringLiteral("HOME"), path("home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        // "none" is never created, so lookups in these search paths find nothing.
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), path("none"));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), path("none"));
        // Programs run from a sandbox cannot reach a display; the X11 runtime test puts DISPLAY
        // back itself.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }

    QString path(const QString &name) const { return dir.filePath(name); }
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }
    QStringList tempEntries() const
    {
        return QDir(path("temp")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Runs a program with `input` on stdin, then end of input (console prompts answer Cancel).
    ProcessResult run(const QString &program, const QStringList &args, const QString &cwd = QString(),
                      int timeoutMs = 20000, const QByteArray &input = QByteArray()) const
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(cwd.isEmpty() ? path("work") : cwd);
        p.start(program, args);
        p.write(input);
        // Closing stdin after the input gives the program end of input.
        p.closeWriteChannel();
        ProcessResult r;
        r.finished = p.waitForFinished(timeoutMs);
        // On timeout the process is killed, so the exit status and code read below are those of
        // the killed process, and finished stays false.
        if (!r.finished)
            p.kill(), p.waitForFinished();
        r.crashed = p.exitStatus() == QProcess::CrashExit;
        r.exitCode = p.exitCode();
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QTemporaryDir dir;
    QProcessEnvironment env;
};

// A plain script file: title, then "code TAB params" lines, CR LF, unscrambled.
inline QByteArray scriptText(const QStringList &lines, const QString &title = QStringLiteral("Test"))
{
    // The title line starts with "^", and a fixed second line follows; every line ends in CR LF.
    QByteArray out = "^" + title.toUtf8() + "\r\n\xB0" "1.2\r\n";
    for (const QString &l : lines)
        out += l.toUtf8() + "\r\n";
    return out;
}

// Gives four little-endian bytes, the form that lengths and offsets take in appended data: le32(5)
// is 05 00 00 00.
inline QByteArray le32(quint32 v)
{
    QByteArray b(4, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

// These are the three lines, joined by "\n", that the tests look for in standard error.
inline QString jumpMessage(const QString &label)
{
    return QStringLiteral("Sprungmarke\n") + label + QStringLiteral("\nMarke nicht gefunden!");
}

} // namespace velmo::test
