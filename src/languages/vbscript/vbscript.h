// The VBScript engine: compiles code into one module and runs its statements and procedures.
// It knows nothing of the interpreter; everything it needs from its embedder goes through Callbacks.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace velmo::vbscript {

// A compile or run-time error as the script control reports it. Lines and columns count from 1
// (the first character of a line is column 1); 0 means unknown.
struct ScriptError {
    int number = 0;           // 1002 syntax error, 13 type mismatch, ...
    QString description;      // German, from the engine's one table
    int line = 0;
    int column = 0;
    bool stopped = false;     // the run ended because Callbacks::stopRequested said so; not a fault
};

// What the engine needs from its embedder. Every call happens on the engine's thread; none of
// them may destroy the engine that calls it (end a run with stopRequested instead).
class Callbacks {
public:
    virtual ~Callbacks();
    // MsgBox: buttons and icon as VBScript's value (vbYesNo + vbQuestion, ...); returns the button
    // pressed as VBScript numbers it (vbOK 1, vbCancel 2, vbYes 6, vbNo 7, ...).
    virtual int msgBox(const QString &prompt, int buttons, const QString &title) = 0;
    // InputBox: false when cancelled (the function then yields an empty text).
    virtual bool inputBox(const QString &prompt, const QString &title, const QString &defaultText,
                          QString &answer) = 0;
    // Polled in loops and calls; when true the run ends with ScriptError::stopped.
    virtual bool stopRequested() = 0;
    // Called every few milliseconds of a long loop so windows stay alive.
    virtual void processEvents() = 0;
    // The host script's variables (Velmo.Var); false when there is no such variable.
    virtual bool getVariable(const QString &name, QString &value) = 0;
    virtual void setVariable(const QString &name, const QString &value) = 0;
    // Velmo.Version: "major.minor.revision".
    virtual QString version() = 0;
    // Velmo.Aufruf (jump = false) runs the label as a nested call; Velmo.GeheZu (jump = true)
    // schedules a run from the label. Returns what the member returns (GeheZu: the label exists).
    // A non-empty `error` becomes a run-time error of the script code with that description.
    virtual bool callLabel(const QString &label, bool jump, QString &error) = 0;
};

// One module of code, like a script control instance with the object "Velmo" added (its members
// global). Values handed out as text follow the user's locale: 1.5 becomes "1,5" under German,
// True becomes "Wahr".
class Engine {
public:
    explicit Engine(Callbacks &callbacks);
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // AddCode: compiles `source` into the module, then runs its top-level statements. A syntax
    // error is reported before anything runs and leaves the module as it was.
    bool addCode(const QString &source, ScriptError *error);
    // True when the module has a Sub or Function of that name (any letter case).
    bool hasProcedure(const QString &name) const;
    // Run: calls a Sub or Function with text arguments (they arrive as Strings, so "2" + "3" is
    // "23" unless the code converts them); `result` gets the Function's value as text.
    bool run(const QString &name, const QStringList &args, QString *result, ScriptError *error);
    // ExecuteStatement: compiles and runs statements at the module's top level.
    bool executeStatement(const QString &statements, ScriptError *error);

    // Lexes and parses without running or changing any module (for checks and the fuzzer).
    static bool checkSyntax(const QString &source, ScriptError *error);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace velmo::vbscript
