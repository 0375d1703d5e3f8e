// JavaScript for "Externe Funktion": the engine, the Velmo object and the plugin's entry point.
#include "js_language.h"

#include <QJSEngine>
#include <QStringList>
#include <algorithm>
#include <chrono>

namespace velmo::js {

namespace {

// The members of Velmo are global as well, as the script control made them; MsgBox and
// InputBox take their arguments as the other script language does.
const char kPrelude[] = R"JS(
(function (g, v) {
    g.Version = function () { return v.Version(); };
    g.Aufruf = function (label) { return v.Aufruf(String(label)); };
    g.GeheZu = function (label) { return v.GeheZu(String(label)); };
    g.Var = function (name, value) {
        if (arguments.length < 2)
            return v.Var(String(name));
        v.Var(String(name), value);
        return value;
    };
    g.MsgBox = function (prompt, flags, title) {
        return v.MsgBox(prompt === undefined ? "" : String(prompt), Number(flags) || 0,
                        title === undefined ? "" : String(title));
    };
    g.InputBox = function (prompt, title, initial) {
        return v.InputBox(prompt === undefined ? "" : String(prompt), title === undefined ? "" : String(title),
                          initial === undefined ? "" : String(initial));
    };
})(this, Velmo);
)JS";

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
    engine.evaluate(QString::fromUtf8(kPrelude));
    {
        std::lock_guard lock(m_mutex);
        m_engine = &engine;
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
}

void Worker::perform(const std::function<void(QJSEngine &)> &job, ScriptCallbacks &callbacks)
{
    std::unique_lock lock(m_mutex);
    m_job = job;
    m_callbacks = &callbacks;
    m_jobDone = false;
    m_toWorker.notify_all();
    bool interrupted = false;
    for (;;) {
        m_toMain.wait_for(lock, kSlice, [this] { return m_jobDone || !m_taskDone; });
        if (!m_taskDone) {
            const auto task = m_task;
            lock.unlock();
            task(callbacks);
            lock.lock();
            m_taskDone = true;
            m_toWorker.notify_all();
        }
        if (m_jobDone)
            break;
        lock.unlock();
        callbacks.processEvents();
        if (!interrupted && callbacks.stopRequested()) {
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

// ---------------------------------------------------------------- the language

bool JsLanguage::evaluate(const QString &code, ScriptCallbacks &callbacks, ScriptError &error)
{
    bool ok = true;
    m_worker.perform(
        [&](QJSEngine &engine) {
            QStringList trace;
            const QJSValue result = engine.evaluate(code, QString(), 1, &trace);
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
        },
        callbacks);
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
