// JavaScript for "Externe Funktion": the engine, the Velmo object and the plugin's entry point.
#include "js_language.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <vector>

namespace velmo::js {

namespace {

// The members of Velmo are global as well, as the script control made them (fixed, so code
// cannot break them for later calls); MsgBox and InputBox take their arguments as the other
// script language does. Gives the function that puts the global object back as it was.
const char kPrelude[] = R"JS(
(function (g, v) {
    var members = {
        Version: function () { return v.Version(); },
        Aufruf: function (label) { return v.Aufruf(String(label)); },
        GeheZu: function (label) { return v.GeheZu(String(label)); },
        Var: function (name, value) {
            if (arguments.length < 2)
                return v.Var(String(name));
            v.Var(String(name), value);
            return value;
        },
        MsgBox: function (prompt, flags, title) {
            return v.MsgBox(prompt === undefined ? "" : String(prompt), Number(flags) || 0,
                            title === undefined ? "" : String(title));
        },
        InputBox: function (prompt, title, initial) {
            return v.InputBox(prompt === undefined ? "" : String(prompt), title === undefined ? "" : String(title),
                              initial === undefined ? "" : String(initial));
        }
    };
    Object.keys(members).forEach(function (name) {
        Object.defineProperty(g, name, { value: members[name], writable: false, configurable: false });
    });
    Object.defineProperty(g, "Velmo", { value: v, writable: false, configurable: false });
    var keep = new Set(Object.getOwnPropertyNames(g));
    return function () {
        Object.getOwnPropertyNames(g).forEach(function (name) {
            if (!keep.has(name))
                delete g[name];
        });
    };
})(this, Velmo)
)JS";

// Each call's code runs as the body of a function of its own, so its declarations vanish with
// it as they did with a new script control; line 1 of the code stays line 1.
const QString kWrapStart = QStringLiteral("(function () {\n");
const QString kWrapEnd = QStringLiteral("\n}).call(this)");

// How often the interpreter's thread looks at the stop flag and lets messages through while
// the code runs.
constexpr auto kSlice = std::chrono::milliseconds(5);

QVariant toVariant(const QJSValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isNumber())
        return value.toNumber();
    if (value.isUndefined() || value.isNull())
        return QString();
    return value.toString();
}

} // namespace

// ---------------------------------------------------------------- Velmo

QString VelmoObject::Version()
{
    QString v;
    m_worker.onMain([&](ScriptCallbacks &c) { v = c.version(); });
    return v;
}

bool VelmoObject::Aufruf(const QString &label)
{
    bool r = false;
    m_worker.onMain([&](ScriptCallbacks &c) { r = c.call(label, false); });
    return r;
}

bool VelmoObject::GeheZu(const QString &label)
{
    bool r = false;
    m_worker.onMain([&](ScriptCallbacks &c) { r = c.call(label, true); });
    return r;
}

QString VelmoObject::Var(const QString &name)
{
    QString v;
    m_worker.onMain([&](ScriptCallbacks &c) { v = c.variable(name); });
    return v;
}

void VelmoObject::Var(const QString &name, const QJSValue &value)
{
    const QVariant v = toVariant(value);
    m_worker.onMain([&](ScriptCallbacks &c) { c.setVariable(name, v); });
}

int VelmoObject::MsgBox(const QString &prompt, int flags, const QString &title)
{
    int answer = 0;
    m_worker.onMain([&](ScriptCallbacks &c) { answer = c.msgBox(prompt, flags, title); });
    return answer;
}

QString VelmoObject::InputBox(const QString &prompt, const QString &title, const QString &initial)
{
    QString answer;
    m_worker.onMain([&](ScriptCallbacks &c) {
        if (!c.inputBox(prompt, title, initial, answer))
            answer.clear();
    });
    return answer;
}

// ---------------------------------------------------------------- the engine's thread

Worker::Worker()
{
    m_thread = std::thread([this] { loop(); });
    std::unique_lock lock(m_mutex);
    m_toMain.wait(lock, [this] { return m_ready; });
}

Worker::~Worker()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_toWorker.notify_all();
    m_thread.join();
}

void Worker::loop()
{
    QJSEngine engine;
    auto *velmo = new VelmoObject(*this);
    engine.globalObject().setProperty(QStringLiteral("Velmo"), engine.newQObject(velmo));
    QJSValue restoreGlobals = engine.evaluate(QString::fromUtf8(kPrelude));
    {
        std::lock_guard lock(m_mutex);
        m_engine = &engine;
        m_restoreGlobals = &restoreGlobals;
        m_ready = true;
    }
    m_toMain.notify_all();
    for (;;) {
        std::function<void(QJSEngine &)> job;
        {
            std::unique_lock lock(m_mutex);
            m_toWorker.wait(lock, [this] { return m_quit || !m_jobDone; });
            if (m_quit)
                break;
            job = m_job;
        }
        job(engine);
        {
            std::lock_guard lock(m_mutex);
            m_jobDone = true;
        }
        m_toMain.notify_all();
    }
    std::lock_guard lock(m_mutex);
    m_engine = nullptr;
    m_restoreGlobals = nullptr;
}

void Worker::perform(const std::function<void(QJSEngine &)> &job, ScriptCallbacks *callbacks)
{
    std::unique_lock lock(m_mutex);
    m_job = job;
    m_callbacks = callbacks;
    m_jobDone = false;
    m_toWorker.notify_all();
    bool interrupted = false;
    for (;;) {
        m_toMain.wait_for(lock, kSlice, [this] { return m_jobDone || !m_taskDone; });
        if (!m_taskDone) {
            const auto task = m_task;
            lock.unlock();
            task(*callbacks);
            lock.lock();
            m_taskDone = true;
            m_toWorker.notify_all();
        }
        if (m_jobDone)
            break;
        if (!callbacks)
            continue;
        lock.unlock();
        callbacks->processEvents();
        if (!interrupted && callbacks->stopRequested()) {
            interrupted = true;
            m_engine->setInterrupted(true);
        }
        lock.lock();
    }
    m_callbacks = nullptr;
}

void Worker::onMain(const std::function<void(ScriptCallbacks &)> &task)
{
    std::unique_lock lock(m_mutex);
    if (!m_callbacks)
        return;
    m_task = task;
    m_taskDone = false;
    m_toMain.notify_all();
    m_toWorker.wait(lock, [this] { return m_taskDone || m_quit; });
}

void Worker::reset()
{
    m_engine->setInterrupted(false);
    perform([this](QJSEngine &) { m_restoreGlobals->call(); }, nullptr);
}

// ---------------------------------------------------------------- the workers kept for later calls

namespace {

// Engines are costly to make (milliseconds) and cheap to keep; a call nested in another one
// (through Aufruf) takes a second. They end with the application object.
std::vector<Worker *> &idleWorkers()
{
    static std::vector<Worker *> idle;
    return idle;
}

void endWorkers()
{
    for (Worker *w : idleWorkers())
        delete w;
    idleWorkers().clear();
}

Worker *takeWorker()
{
    std::vector<Worker *> &idle = idleWorkers();
    if (idle.empty()) {
        static const bool registered = [] {
            qAddPostRoutine(endWorkers);
            return true;
        }();
        Q_UNUSED(registered);
        return new Worker;
    }
    Worker *w = idle.back();
    idle.pop_back();
    return w;
}

} // namespace

// ---------------------------------------------------------------- the language

JsLanguage::JsLanguage() : m_worker(takeWorker()) {}

JsLanguage::~JsLanguage()
{
    m_worker->reset();
    idleWorkers().push_back(m_worker);
}

bool JsLanguage::evaluate(const QString &code, ScriptCallbacks &callbacks, ScriptError &error)
{
    bool ok = true;
    m_worker->perform(
        [&](QJSEngine &engine) {
            QStringList trace;
            const QJSValue result = engine.evaluate(kWrapStart + code + kWrapEnd, QString(), 0, &trace);
            if (!result.isError() && trace.isEmpty())
                return;
            ok = false;
            error.number = 1;
            if (result.isError()) {
                error.description = result.toString();
                error.line = result.property(QStringLiteral("lineNumber")).toInt();
            } else {
                // A thrown value that is no Error object.
                error.description = QStringLiteral("Ausnahme: ") + result.toString();
            }
            // "function:line:column:file" for the place the exception came from.
            if (!trace.isEmpty()) {
                const QStringList parts = trace.first().split(u':');
                if (parts.size() >= 3) {
                    if (error.line <= 0)
                        error.line = parts[1].toInt();
                    // Known for compile errors; while running the engine tracks lines only.
                    error.column = std::max(0, parts[2].toInt());
                }
            }
            // The closing line of the frame around the code counts as the code's last.
            const int lines = int(code.count(u'\n')) + 1;
            error.line = std::clamp(error.line, 0, lines);
        },
        &callbacks);
    return ok;
}

bool JsLanguage::addCode(const QString &code, ScriptCallbacks &callbacks, ScriptError &error)
{
    return evaluate(code, callbacks, error);
}

bool JsLanguage::hasProcedure(const QString &name)
{
    // Functions are not called by name: the code's top level calls what it needs.
    Q_UNUSED(name);
    return false;
}

bool JsLanguage::run(const QString &procedure, ScriptCallbacks &callbacks, ScriptError &error)
{
    return evaluate(procedure + QStringLiteral("()"), callbacks, error);
}

bool JsLanguage::executeStatement(const QString &statement, ScriptCallbacks &callbacks, ScriptError &error)
{
    return evaluate(statement, callbacks, error);
}

} // namespace velmo::js

extern "C" Q_DECL_EXPORT velmo::ScriptLanguage *velmo_create_script_language(int abi)
{
    if (abi != velmo::kScriptLanguageAbi)
        return nullptr;
    return new velmo::js::JsLanguage;
}
