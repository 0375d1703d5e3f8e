// The one composition of a program's interpreter (host, desktop, drive letters, every command,
// display windows), shared by VelmoRun, the benchmarks, the test fixtures and later programs.
#pragma once

#include "interpreter/interpreter.h"

#include <memory>

class QCoreApplication;

namespace velmo {

class ViewSystem;

// What ComposeInterpreter adds beyond the command table; everything is off by default, so a
// test states what it needs.
struct EnvironmentOptions {
    // Keys, pointer and foreign windows; null leaves the null desktop. It must outlive the
    // interpreter.
    Desktop *desktop = nullptr;
    // The script's own windows ("Anzeigefenster", elements, lists, menus, drawing, printing).
    bool display = false;
    // The drive letters from the registry store; they hold for the whole process.
    bool registryDrives = false;
    // The DDE server on the session bus (the programs; tests start their own bus first).
    bool ddeServer = false;
};

// Installs every executor and what the options ask for on an interpreter that already has its
// host. Returns the display windows when they were attached, null otherwise.
ViewSystem *ComposeInterpreter(Interpreter &ip, const EnvironmentOptions &options);

enum class HostKind { Console, Widgets };

// VelmoRun's choice: the console when VELMO_CONSOLE=1 or when there is no display at all.
bool ConsoleWanted();

// Before QApplication: without a display the script's windows exist off screen, and a session
// without a runtime folder (cron, ssh) gets one so Qt does not warn on every start.
void PrepareProcessEnvironment(bool console);

// After the application object: Qt's own texts (standard buttons, the file, folder, font and
// print dialogs, the text boxes' context menu) in the user's language where Qt has them,
// otherwise in German like the rest of the program.
void InstallQtTranslations(QCoreApplication &app);

// The console host or the Qt widget host.
std::unique_ptr<Host> MakeHost(HostKind kind);

// A program's interpreter with its own host and desktop (null: one with only a clipboard), the
// display windows and the user's drive letters. Members are built in this order and torn down in reverse.
struct Environment {
    Environment(HostKind kind, std::unique_ptr<Desktop> desktop);
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

    std::unique_ptr<Host> host;
    std::unique_ptr<Desktop> desktop;
    Interpreter interpreter;
    ViewSystem *views = nullptr;
};

} // namespace velmo
