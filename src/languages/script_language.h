// What "Externe Funktion" needs of a script language (JavaScript, VBScript), and what the
// language may ask of the running script. Header only: the JavaScript plugin is built against it
// without linking any Velmo library.
#pragma once

#include <QString>
#include <QVariant>

namespace velmo {

// A failure of script code; number 0 means none. Line and column count from 1 (0: unknown).
struct ScriptError {
    int number = 0;
    QString description;
    int line = 0;
    int column = 0;
};

// The running script as script code sees it. Called on the thread that runs the interpreter.
class ScriptCallbacks {
public:
    virtual ~ScriptCallbacks() = default;
    // A message box; flags as the language's MsgBox takes them (buttons + icon + default
    // button), the answer as 1 OK, 2 Abbrechen, ... 7 Nein.
    virtual int msgBox(const QString &prompt, int flags, const QString &title) = 0;
    // One line of input; false when cancelled.
    virtual bool inputBox(const QString &prompt, const QString &title, const QString &initial, QString &answer) = 0;
    virtual bool stopRequested() = 0;
    // Lets window messages through (throttled by the interpreter).
    virtual void processEvents() = 0;
    virtual QString variable(const QString &name) = 0;
    // Numbers and truth values become text as the script writes them.
    virtual void setVariable(const QString &name, const QVariant &value) = 0;
    virtual QString version() = 0;
    // jump false: runs the label now as an event and gives false. jump true: a full run from
    // the label starts after the code; false when the script has no such label.
    virtual bool call(const QString &label, bool jump) = 0;
};

// One instance per "Externe Funktion" call, like the script control it stands for.
class ScriptLanguage {
public:
    virtual ~ScriptLanguage() = default;
    // Adds code: it is compiled as a whole (errors come before anything runs), then its top
    // level runs. False with `error` set on a compile or run error.
    virtual bool addCode(const QString &code, ScriptCallbacks &callbacks, ScriptError &error) = 0;
    virtual bool hasProcedure(const QString &name) = 0;
    virtual bool run(const QString &procedure, ScriptCallbacks &callbacks, ScriptError &error) = 0;
    // One statement of one line.
    virtual bool executeStatement(const QString &statement, ScriptCallbacks &callbacks, ScriptError &error) = 0;
};

// The entry point a language plugin exports (extern "C"), and the version of this interface it
// must have been built against.
inline constexpr int kScriptLanguageAbi = 1;
using CreateScriptLanguageFn = ScriptLanguage *(*)(int abi);
inline constexpr char kCreateScriptLanguageSymbol[] = "velmo_create_script_language";

} // namespace velmo
