// Starting programs without a shell, waiting for them, and the program the desktop opens a
// document with.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace velmo {

// Splits a command line at blanks outside double quotes; the quotes themselves are dropped.
QStringList SplitCommandLine(const QString &line);

struct StartedProcess {
    long long pid = 0; // 0 when nothing was started
    int error = 0;     // errno of the failed start
};

// Starts argv[0] (looked up in PATH when it has no "/") with the rest as its arguments.
StartedProcess StartProcess(const QStringList &argv);

// Waits until the process has ended, waiting fails or keepWaiting (called every stepMs)
// returns false. The process itself is never stopped.
void WaitForProcess(long long pid, int stepMs, const std::function<bool()> &keepWaiting);

// The command (program and fixed arguments) the desktop opens the file with, for "Starte" to
// put before the file's command line; the words are quoted as SplitCommandLine reads them.
// Empty when there is none. The application is the one ApplicationForFile (shell_association.h)
// finds, as for [ProgrammFür]. An application that asks for a terminal runs in
// x-terminal-emulator; without that or without a display there is none.
QString AssociatedProgram(const QString &path);

} // namespace velmo
