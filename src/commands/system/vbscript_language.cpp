// VBScript for "Externe Funktion": the engine of languages/vbscript behind the ScriptLanguage
// interface, its callbacks passed on to the running script.
#include "vbscript_language.h"

#include "languages/vbscript/vbscript.h"

namespace velmo {

namespace {

// The engine takes its callbacks once; each call of the language brings its own.
class Bridge final : public vbscript::Callbacks {
public:
    // Set only while a call of VbscriptLanguage runs; null otherwise, and each callback then falls
    // back to a fixed answer.
    ScriptCallbacks *target = nullptr;

    int msgBox(const QString &prompt, int buttons, const QString &title) override
    {
        // Without a running call the engine gets the fixed answer 2 rather than a shown box.
        return target ? target->msgBox(prompt, buttons, title) : 2;
    }
    bool inputBox(const QString &prompt, const QString &title, const QString &defaultText, QString &answer) override
    {
        return target && target->inputBox(prompt, title, defaultText, answer);
    }
    // No target counts as a stop request, so an engine callback outside a call halts the script.
    bool stopRequested() override { return !target || target->stopRequested(); }
    void processEvents() override
    {
        if (target)
            target->processEvents();
    }
    // False without a target, so the engine can tell an unknown variable from an empty one.
    bool getVariable(const QString &name, QString &value) override
    {
        if (!target)
            return false;
        value = target->variable(name);
        return true;
    }
    // The engine hands out values as text already (1,5 and Wahr under German).
    void setVariable(const QString &name, const QString &value) override
    {
        if (target)
            target->setVariable(name, value);
    }
    QString version() override { return target ? target->version() : QString(); }
    bool callLabel(const QString &label, bool jump, QString &error) override
    {
        // The error text is left untouched; the engine only learns whether the label call
        // succeeded.
        Q_UNUSED(error);
        return target && target->call(label, jump);
    }
};

class VbscriptLanguage final : public ScriptLanguage {
public:
    // The engine keeps the bridge from construction, which is why m_bridge is declared before
    // m_engine and so built first.
    VbscriptLanguage() : m_engine(m_bridge) {}

    bool addCode(const QString &code, ScriptCallbacks &callbacks, ScriptError &error) override
    {
        // Each entry point runs its engine step through with() and turns the engine's error into
        // the caller's through finish().
        return finish(with(callbacks, [&](vbscript::ScriptError *e) { return m_engine.addCode(code, e); }), error);
    }
    // Needs no callbacks, as it only asks the engine and runs no script code.
    bool hasProcedure(const QString &name) override { return m_engine.hasProcedure(name); }
    bool run(const QString &procedure, ScriptCallbacks &callbacks, ScriptError &error) override
    {
        return finish(with(callbacks,
                           [&](vbscript::ScriptError *e) { return m_engine.run(procedure, {}, nullptr, e); }),
                      error);
    }
    bool executeStatement(const QString &statement, ScriptCallbacks &callbacks, ScriptError &error) override
    {
        return finish(with(callbacks, [&](vbscript::ScriptError *e) { return m_engine.executeStatement(statement, e); }),
                      error);
    }

private:
    // Points the bridge at this call's callbacks only for the duration of the step and clears
    // m_error first, so a step never sees the previous call's callbacks or error.
    template <class F> bool with(ScriptCallbacks &callbacks, F step)
    {
        m_bridge.target = &callbacks;
        m_error = {};
        const bool ok = step(&m_error);
        m_bridge.target = nullptr;
        return ok;
    }
    // A run ended by a stop is no error of the code.
    bool finish(bool ok, ScriptError &error) const
    {
        if (ok)
            return true;
        // A stopped run keeps its description and position but reports error number 0.
        error.number = m_error.stopped ? 0 : m_error.number;
        error.description = m_error.description;
        error.line = m_error.line;
        error.column = m_error.column;
        return false;
    }

    Bridge m_bridge;
    vbscript::Engine m_engine;
    vbscript::ScriptError m_error;
};

} // namespace

std::unique_ptr<ScriptLanguage> MakeVbscriptLanguage() { return std::make_unique<VbscriptLanguage>(); }

} // namespace velmo
