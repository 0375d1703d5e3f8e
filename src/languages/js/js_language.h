// JavaScript on QJSEngine. The engine runs on a thread of its own, so the program keeps letting
// window messages through and a stop interrupts code that never ends; whatever the code asks of
// the script is carried out on the interpreter's thread.
#pragma once

#include "languages/script_language.h"

#include <QJSValue>
#include <QObject>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QJSEngine;

namespace velmo::js {

class Worker;

// The object "Velmo" (and, through a few global functions, MsgBox and InputBox).
class VelmoObject : public QObject {
    Q_OBJECT
public:
    explicit VelmoObject(Worker &worker) : m_worker(worker) {}

    Q_INVOKABLE QString Version();
    Q_INVOKABLE bool Aufruf(const QString &label);
    Q_INVOKABLE bool GeheZu(const QString &label);
    Q_INVOKABLE QString Var(const QString &name);
    Q_INVOKABLE void Var(const QString &name, const QJSValue &value);
    Q_INVOKABLE int MsgBox(const QString &prompt, int flags, const QString &title);
    Q_INVOKABLE QString InputBox(const QString &prompt, const QString &title, const QString &initial);

private:
    Worker &m_worker;
};

// The engine's thread. perform() is called on the interpreter's thread and returns when the
// job is done; meanwhile it serves the requests the job makes through onMain().
class Worker {
public:
    Worker();
    ~Worker();
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // Without callbacks the job may ask nothing of the script.
    void perform(const std::function<void(QJSEngine &)> &job, ScriptCallbacks *callbacks);
    // On the engine's thread: runs `task` with the callbacks on the interpreter's thread.
    void onMain(const std::function<void(ScriptCallbacks &)> &task);
    // Ready for the next call: not interrupted, the global object as it was made.
    void reset();

private:
    void loop();

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_toWorker;
    std::condition_variable m_toMain;
    QJSEngine *m_engine = nullptr;
    QJSValue *m_restoreGlobals = nullptr; // used on the engine's thread only
    bool m_ready = false;
    bool m_quit = false;
    std::function<void(QJSEngine &)> m_job;
    bool m_jobDone = true;
    ScriptCallbacks *m_callbacks = nullptr;
    std::function<void(ScriptCallbacks &)> m_task;
    bool m_taskDone = true;
};

// One call's use of an engine, taken from those kept for later calls and given back after.
class JsLanguage final : public ScriptLanguage {
public:
    JsLanguage();
    ~JsLanguage() override;
    JsLanguage(const JsLanguage &) = delete;
    JsLanguage &operator=(const JsLanguage &) = delete;

    bool addCode(const QString &code, ScriptCallbacks &callbacks, ScriptError &error) override;
    bool hasProcedure(const QString &name) override;
    bool run(const QString &procedure, ScriptCallbacks &callbacks, ScriptError &error) override;
    bool executeStatement(const QString &statement, ScriptCallbacks &callbacks, ScriptError &error) override;

private:
    bool evaluate(const QString &code, ScriptCallbacks &callbacks, ScriptError &error);
    Worker *m_worker;
};

} // namespace velmo::js
