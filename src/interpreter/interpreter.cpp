// The run loop: executes script lines, carries out the flow commands itself, delivers events to
// labels and stops or ends the run.
#include "interpreter.h"

#include "expression.h"
#include "flow_commands.h"
#include "variable_commands.h"
#include "platform/clock.h"
#include "script/encoding.h"
#include "script/params.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QThread>
#include <QTime>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>

namespace velmo {

namespace {

// Longest interval the timers of the original runtime accepted.
constexpr int kMaxTimerMs = 65535;
// How often a busy run lets window messages through.
constexpr qint64 kEventSliceMs = 5;

// Each pilcrow sign left in an expanded parameter text stands for a line break; expandLine turns
// each one into CR LF.
const QString kPilcrow = QStringLiteral("\u00B6");
const QString kCrLf = QStringLiteral("\r\n");

// Turns a millisecond value into a timer interval. Zero, negative values and NaN give 0, because
// the negated comparison is also true for NaN. Values above 65535 give 65535, and anything else is
// truncated, so 1500.7 gives 1500.
int clampInterval(double ms)
{
    if (!(ms > 0))
        return 0;
    return ms > kMaxTimerMs ? kMaxTimerMs : int(ms);
}

} // namespace

// services.desktop starts on the null desktop, so it is never null. The wait timer is precise. The
// interrupt check polls once a second until a condition sets another interval. The single-shot 1
// ms defer timer runs deferred events and jumps from the event loop rather than inside the caller.
Interpreter::Interpreter(Host *host, QObject *parent)
    : QObject(parent), m_host(host), m_table(CoreCommandTable())
{
    services.desktop = &m_nullDesktop;
    WaitTimer.setTimerType(Qt::PreciseTimer);
    InterruptTimer.setInterval(1000);
    DeferTimer.setSingleShot(true);
    DeferTimer.setInterval(1);
    connect(&WaitTimer, &QTimer::timeout, this, &Interpreter::ResumeAfterWait);
    connect(&InterruptTimer, &QTimer::timeout, this, &Interpreter::CheckInterrupt);
    connect(&DeferTimer, &QTimer::timeout, this, &Interpreter::onDeferTimer);
    m_lastEvents = CoarseMilliseconds();
    programDir = QCoreApplication::applicationDirPath();
}

// The interrupt check polls once a second until a condition sets another interval. The single-shot
// 1 ms defer timer runs deferred events and jumps from the event loop rather than inside the
// caller.
Interpreter::~Interpreter()
{
    // Upper layers go first, in the order they came, while the interpreter is still whole.
    while (!m_extensions.empty()) {
        // The object is moved out and its entry erased before it is destroyed, so its destructor
        // already sees m_extensions without it.
        std::shared_ptr<void> object = std::move(m_extensions.front().object);
        m_extensions.erase(m_extensions.begin());
        object.reset();
    }
}

void Interpreter::setDesktop(Desktop *desktop)
{
    // A null desktop falls back to the built-in null desktop, and desktopControl is always taken
    // from whichever desktop is now in place.
    services.desktop = desktop ? desktop : &m_nullDesktop;
    services.desktopControl = services.desktop->control();
}

void Interpreter::setTwipsPerPixel(double twipsPerPixel)
{
    // Non-finite, zero or negative ratios are ignored, and the previous ratio stays.
    if (std::isfinite(twipsPerPixel) && twipsPerPixel > 0)
        services.twipsPerPixel = twipsPerPixel;
}

SearchContext Interpreter::searchContext() const
{
    SearchContext c;
    c.scriptFile = script.header.FileName;
    c.programDir = programDir;
    c.redirect = resourceRedirect;
    // The context holds a pointer to services.drives, not a copy, so it must not outlive this
    // interpreter.
    c.drives = &services.drives;
    return c;
}

bool Interpreter::loadScript(const QString &path, int &start, bool askPassword, qint64 *stopPosition)
{
    LoadOptions o;
    o.host = m_host;
    o.askPassword = askPassword;
    o.search = searchContext();
    o.stopPosition = stopPosition;
    // start is handed through by reference to LoadScript. RND is reseeded from the clock only when
    // loading succeeds.
    const bool ok = LoadScript(script, path, start, o);
    if (ok)
        ReseedRandom();
    return ok;
}

void Interpreter::setError(int number, const QString &text)
{
    m_error.number = number;
    // An empty text takes the standard text for the error number.
    m_error.text = text.isEmpty() ? ErrorText(number) : text;
}

void Interpreter::setErrorFromErrno(int errnoValue) { m_error = ErrorFromErrno(errnoValue); }

int Interpreter::messageBox(const QString &text, const QString &title, Buttons buttons, Icon icon, int defaultButton)
{
    return m_host->messageBox(text, title, buttons, icon, defaultButton);
}

void Interpreter::processEvents()
{
    // Letting messages through after every line would cap a tight loop far below what the
    // language can do; a few milliseconds keep stop, timers and clicks prompt.
    const qint64 now = CoarseMilliseconds();
    // Within 5 ms of the last pass this returns at once, so a loop of a thousand fast lines lets
    // messages through only every few milliseconds.
    if (now - m_lastEvents < kEventSliceMs)
        return;
    m_lastEvents = now;
    QCoreApplication::processEvents();
    // What the editor changed meanwhile (hooks, breakpoints) takes effect from the next line.
    updateTrap();
}

// ---------------------------------------------------------------- run loop

// Counts one RunScript frame for as long as it lives, on every way out.
struct RunFrame {
    // A frame is counted from the first statement of RunScript, so even the early return on an
    // empty script counts and unwinds.
    explicit RunFrame(Interpreter &ip) : ip(ip) { ++ip.m_runDepth; }
    ~RunFrame()
    {
        // Only the outermost frame emits runUnwound. Nested handler or macro runs started from
        // inside a run do not.
        if (--ip.m_runDepth == 0)
            emit ip.runUnwound();
    }
    // Copying is forbidden so each frame decrements the depth exactly once.
    RunFrame(const RunFrame &) = delete;
    RunFrame &operator=(const RunFrame &) = delete;
    Interpreter &ip;
};

// startLine and mode are in-out. On leaving, startLine holds the line where a top-level run paused
// or stopped, and mode may have been moved by calls made inside a nested run. Modes below zero are
// nested runs of event handlers or macros. They never touch the outer run's settings and never
// call StopRun at their end.
void Interpreter::RunScript(int &startLine, int &mode)
{
    const RunFrame frame(*this);
    if (script.LineCount() == 0)
        return;
    // Resuming after a wait while single-stepping shows the line after the wait and pauses there
    // with StopRun(0) instead of running on.
    if (mode == RunMode::Resume && state.RunMode == RunMode::SingleStep) {
        if (hooks.showLine)
            hooks.showLine(startLine, true);
        StopRun(0);
        return;
    }
    // Single step ends at its own start line, and a full run ends at the script's last line. Other
    // non-negative modes keep the end of the run they continue.
    if (mode == RunMode::SingleStep)
        state.RunEndLine = startLine;
    else if (mode == RunMode::Full)
        state.RunEndLine = script.LineCount() - 1;
    const int end = mode >= 0 ? state.RunEndLine : script.LineCount() - 1;
    // Nested runs leave the outer run's mode as it was.
    if (mode >= 0)
        state.RunMode = mode;
    state.Waiting = false;
    // For modes zero and below, a pending single step clears the handler flag. An event handler
    // run sets it.
    if (mode <= 0) {
        if (state.RunMode == RunMode::SingleStep)
            state.InEventHandler = false;
        if (mode == RunMode::EventHandler)
            state.InEventHandler = true;
    }

    // The flag set by ContinueRun is consumed here, and only by top-level modes, so a handler run
    // nested inside a continued run never sees it.
    const bool continuing = mode >= 0 && std::exchange(m_continuing, false);
    if (mode >= 0)
        pause.active = false;
    // Continuing keeps error display, input, call stack, answers and exit code, and skips
    // runStarting and plugin set-up. A fresh full run resets all of them first.
    if (mode == RunMode::Full && continuing) {
        state.Running = true;
        state.InEventHandler = false;
        state.StopRequested = false;
        programEnded = false;
    } else if (mode == RunMode::Full) {
        state.ErrorDisplay = true;
        state.Running = true;
        state.InEventHandler = false;
        state.StopRequested = false;
        state.LoopBack = false;
        input = InputState();
        state.LastAnswer = Answer::Yes;
        DdeText.clear();
        state.CallStack.clear();
        MacroLines.clear();
        programEnded = false;
        exitCode = 0;
        emit runStarting();
        services.plugins.initAll();
    }
    // Hooks, run mode or breakpoints may have changed since the last run, so the trap is
    // recomputed before the first line.
    updateTrap();

    // Only a single step whose start and end are the same line runs exactly one line.
    const bool singleStep = startLine == end && mode == RunMode::SingleStep;
    double loopEnd = 0; // a counter loop without its own end value uses the last one computed
    int line = startLine;
    bool firstLine = true;

    while (line <= end) {
        if (mode >= RunMode::Resume)
            state.CurrentLine = line;
        // Each line starts with no pending error, so ReportError with pendingOnly only reports
        // errors set by this line.
        clearError();
        // With a pause, startLine keeps the paused line for the caller. The pause counts as inside
        // a handler for even nested modes.
        if (Q_UNLIKELY(m_trap) && traceLine(line, firstLine, startLine != end)) {
            startLine = line;
            state.StopRequested = true;
            notePause(line, mode <= RunMode::EventHandler && mode % 2 == 0);
            break;
        }
        firstLine = false;
        const ScriptLine &current = script.line(line);

        int code = current.Code;
        // Comments and commented-out lines run as empty lines and are never expanded.
        if (code == Cmd::Kommentar || (current.Flags & LineFlag::CommentedOut))
            code = Cmd::Leer;
        QString params;
        // "Setze" reads its prepared parts while a placeholder may show a dialog, and the
        // events handled meanwhile may change the script: the parts are kept alive for the line.
        std::shared_ptr<const PreparedLine> prep;
        // prepared(line) makes sure the entry exists and is ready before the shared pointer is
        // taken. If the script changes and the cache is rebuilt meanwhile, prep still holds the
        // old entry.
        if (code == Cmd::Setze) {
            params = current.Params;
            prepared(line);
            prep = m_prepared[size_t(line)];
        } else if (code != Cmd::Leer) {
            // Other lines expand their cached expansion plan into params. Empty lines skip
            // expansion entirely.
            expandLine(prepared(line).params, params);
        }

        bool leave = false;
        bool repeatLine = false;
        switch (code) {
        case Cmd::Leer:
        case Cmd::EndeWenn:
        case Cmd::Marke:
            break;

        case Cmd::Beende:
            leave = runBeende(params, line);
            break;

        // The parameters are "label|condition". A missing or one-character condition counts as
        // true in EvaluateCondition, so "Ende" alone jumps unconditionally.
        case Cmd::GeheZu:
        case Cmd::Aufruf: {
            const bool call = code == Cmd::Aufruf;
            const qsizetype bar = params.indexOf(u'|');
            const QString label = bar < 0 ? params : params.left(bar);
            const QString rest = bar < 0 ? QString() : params.mid(bar + 1);
            const Condition c = EvaluateCondition(rest);
            if (state.StopRequested) {
                leave = true;
                break;
            }
            // An interrupt condition only arms the check: the raw "label|spec" text is kept for
            // CheckInterrupt and execution goes on with the next line. A jump also checks once at
            // once. A call in single step does not start the timer.
            if (c == Condition::Interrupt) {
                state.InterruptSpec = current.Params;
                if (!call) {
                    InterruptTimer.start();
                    CheckInterrupt();
                } else if (mode != RunMode::SingleStep) {
                    InterruptTimer.start();
                }
                break;
            }
            if (c == Condition::False)
                break;
            // The calling line is pushed first, so "Zurück" returns to it and the loop's step
            // resumes after it.
            if (call)
                pushCall(line);
            const int target = FindLabel(label);
            if (target < 0) {
                messageBox((call ? QStringLiteral("Unterprogramm\n") : QStringLiteral("Sprungmarke\n")) + label
                               + QStringLiteral("\nMarke nicht gefunden!"),
                           QStringLiteral("Ungültiges Sprungziel!"), Buttons::Ok, Icon::Error);
                noteFailure(2);
                leave = true;
                break;
            }
            // A call made inside an event handler or macro moves mode two further down, keeping
            // its parity, and the matching "Zurück" moves it back. Only a "Zurück" at the
            // handler's or macro's own level leaves the nested run.
            if (call && mode <= RunMode::EventHandler)
                mode -= 2;
            // The loop's step then goes on with the line after the label, not the label itself.
            line = target;
            break;
        }

        case Cmd::Zurueck: {
            // At the handler's or macro's own level, "Zurück" ends the nested run. runHandler pops
            // the entry it pushed.
            if (mode == RunMode::EventHandler || mode == RunMode::Macro) {
                leave = true;
                break;
            }
            if (mode <= -4)
                mode += 2;
            if (state.CallStack.isEmpty()) {
                messageBox(QStringLiteral("'Zurück' ohne Aufruf!"), QStringLiteral("Aufruf fehlt!"), Buttons::Ok,
                           Icon::Error);
                noteFailure(2);
                leave = true;
                break;
            }
            // The popped line is the calling "Aufruf"; the loop's step moves past it.
            line = popCall();
            break;
        }

        case Cmd::Wenn: {
            // A true condition or an interrupt falls through into the branch. A false one searches
            // the following "Sonst" lines and the block's end.
            const Condition c = EvaluateCondition(params);
            if (state.StopRequested) {
                StopRun(-1);
                leave = true;
                break;
            }
            if (c != Condition::False)
                break;
            if (!skipIfBlock(line, true))
                leave = true;
            break;
        }

        case Cmd::Sonst:
            // Reached by running the branch before it: on to the end of the block.
            if (!skipIfBlock(line, false))
                leave = true;
            break;

        case Cmd::SchleifeAb:
            leave = runSchleifeAb(params, line, loopEnd);
            break;

        // A "|" is appended so the text splits into condition and options. A true condition ends
        // the loop, and an empty one always loops back.
        case Cmd::SchleifeBis: {
            if (!params.isEmpty() && EvaluateCondition(params + u'|') == Condition::True)
                break;
            if (state.StopRequested) {
                leave = true;
                break;
            }
            // Execution returns to the line before "Schleife Ab" so the step lands on it. LoopBack
            // then tells it to step the counter instead of starting anew. Without a partner,
            // execution just goes on.
            const int ab = findLoopStart(line);
            if (ab >= 0) {
                line = ab - 1;
                state.LoopBack = true;
            }
            break;
        }

        case Cmd::FehlerZeigen:
            // Only the exact text "Ja" turns the error display on; any other value turns it off.
            state.ErrorDisplay = params == QLatin1String("Ja");
            break;

        case Cmd::Warte:
            // When the run is left for a wait, RunScript returns without its closing steps and
            // without StopRun; the timer or the event later resumes it.
            if (runWarte(params, current.Params, line))
                return;
            break;

        default:
            Q_ASSERT(!IsFlowCommand(code)); // the list and the cases above agree
            // Codes within the table run their executor, and a code without one does nothing.
            // Codes outside the table go to the plugins.
            if (code >= 0 && code <= Cmd::Last) {
                if (Executor run = m_table.run[code]) {
                    Exec exec{params, line};
                    // Only "Setze" lines carry prepared parts; for every other line prep is empty
                    // and the pointer null.
                    exec.prepared = prep.get();
                    run(*this, exec);
                    leave = afterExecutor(exec.after, repeatLine);
                }
            } else {
                services.plugins.execute(code, params);
            }
            break;
        }
        if (leave)
            break;

        processEvents();
        // A stop request or a one-line single step leaves after the line's messages have been let
        // through.
        if (state.StopRequested || singleStep)
            break;
        // A repeated line skips the step, so the same line runs again, traced and checked for stop
        // like any other.
        if (repeatLine)
            continue;
        // While macro lines lie behind the script, the script's own last line is still its end.
        const int last = m_macroDepth > 0 && line < m_macroBase ? m_macroBase - 1 : script.LineCount() - 1;
        // Passing the last line ends the run as a stop with mode -1.
        if (line < last) {
            if (Q_UNLIKELY(m_trap))
                slowDown();
            ++line;
        } else {
            StopRun(-1);
            break;
        }
    }

    // Leaving the loop.
    // Nested runs: odd modes belong to a macro, even ones to an event handler.
    if (mode <= RunMode::EventHandler) {
        // Nested runs return here without StopRun. Only handler runs, with their even modes, clear
        // the handler flag.
        if (mode % 2 == 0)
            state.InEventHandler = false;
        return;
    }
    // After a single step the next start is the following line, and it is noted as a pause unless
    // a stop was asked for.
    if (singleStep) {
        startLine = line + 1;
        if (!state.StopRequested)
            notePause(startLine, false);
    } else if (pause.active && pause.inHandler) {
        // An event handler halted at a breakpoint while this loop ran: the whole run pauses
        // there, with its windows.
        startLine = pause.line;
    } else {
        // Run windows stay open only when the run stopped on a breakpoint line. startLine is
        // clamped into the script's range for the editor.
        if (line < 0 || line >= script.LineCount() || !(script.line(line).Flags & LineFlag::Breakpoint))
            emit closeRunWindows();
        startLine = std::clamp(line, 0, std::max(0, script.LineCount() - 1));
    }
    if (hooks.showLine)
        hooks.showLine(startLine, true);
    StopRun(0);
}

// "Beende": the first option that applies ends the loop, the block or the run.
bool Interpreter::runBeende(const QString &params, int &line)
{
    // Options are read in order until one of them ends the command. "B" with a false condition
    // ends it before any later option acts. "M" shows a message and reads on. Unknown letters are
    // skipped.
    bool leave = false;
    QChar letter;
    QString value;
    int pos = 0;
    bool done = false;
    while (!done && NextOption(params, letter, value, pos)) {
        switch (letter.unicode()) {
        case u'B':
            if (TestCondition(value, 0) == 0)
                done = true;
            break;
        case u'M':
            messageBox(value, QStringLiteral("Abbruch"), Buttons::Ok, Icon::Warning);
            break;
        case u'S': {
            // Jumping to the loop's "Schleife Bis" with LoopBack cleared lets the step pass that
            // line, so the loop ends. Without a partner the line stays.
            const int bis = findLoopEnd(line);
            if (bis >= 0)
                line = bis;
            state.LoopBack = false;
            done = true;
            break;
        }
        case u'L':
            // With branches not skipped, the scan passes every "Sonst" and stops at the block's
            // "Ende Wenn".
            if (!skipIfBlock(line, false))
                leave = true;
            done = true;
            break;
        case u'C':
            StopRun(-1);
            leave = true;
            done = true;
            break;
        default:
            break;
        }
    }
    return leave;
}

// "Schleife Ab": sets up or steps the counter and leaves the loop when it is done. loopEnd is
// the run's last end value: a counter loop without its own uses it.
bool Interpreter::runSchleifeAb(const QString &params, int &line, double &loopEnd)
{
    // The text splits into a condition and options read in order. "S" sets the counter named by
    // the latest "Z", so "Z" has to come before "S". Brackets around the counter name are dropped,
    // so "[i]" names i.
    QString condition = params;
    QString options;
    SplitOptions(condition, options);
    double step = 1;
    QString counter;
    QChar letter;
    QString value;
    int pos = 0;
    while (NextOption(options, letter, value, pos)) {
        switch (letter.unicode()) {
        case u'Z':
            counter = value;
            if (counter.startsWith(u'[') && counter.endsWith(u']') && counter.size() >= 2)
                counter = counter.mid(1, counter.size() - 2);
            break;
        case u'S':
            // The start value is set only on entry from above. On a loop back, "S" is ignored so
            // the counter keeps counting.
            if (!state.LoopBack)
                SetVariable(counter, NumberToText(Calculate(value)));
            break;
        case u'E':
            loopEnd = Calculate(value);
            break;
        case u'W':
            step = Calculate(value);
            break;
        default:
            break;
        }
    }
    bool finished = false;
    // On a loop back, a nonzero step moves the counter. With start 1, end 3 and step 1, the loop
    // runs for 1, 2 and 3 and finishes when the counter becomes 4. A zero step never finishes by
    // counter.
    if (state.LoopBack && step != 0 && !counter.isEmpty()) {
        const double v = IncrementVariable(counter, step);
        finished = step > 0 ? v > loopEnd : v < loopEnd;
    }
    // A condition, when present, must be exactly True to go on; False or an interrupt also ends
    // the loop.
    if (!finished && !condition.isEmpty())
        finished = EvaluateCondition(condition + u'|') != Condition::True;
    // LoopBack is cleared so the next entry from above starts the counter anew.
    state.LoopBack = false;
    if (state.StopRequested)
        return true;
    // A finished loop jumps to its "Schleife Bis", and the step passes it. A loop without one
    // stops the run with a structure error.
    if (finished) {
        const int bis = findLoopEnd(line);
        if (bis < 0) {
            reportStructureError(QStringLiteral("Zu 'Schleife Ab' in Zeile %1 fehlt 'Schleife Bis'!").arg(line + 1));
            return true;
        }
        line = bis;
    }
    return false;
}

// "Warte": a pause, an endless wait or a wait for a condition. True when the run is left
// for the timer (or for good) and RunScript returns at once.
bool Interpreter::runWarte(const QString &params, const QString &rawParams, int line)
{
    // A macro's lines are cut when it returns, so a wait inside one never leaves its run.
    if (m_macroDepth > 0)
        return waitInPlace(params, rawParams);
    // WaitLine is where ResumeAfterWait goes on, with the line after it.
    state.WaitLine = line;
    // The first character picks the kind. "P" pauses for seconds and goes on at once when the
    // value is not positive, so 1.5 waits 1500 ms. "E" waits without end. "Q" polls every 10 ms,
    // and any other text polls every 500 ms.
    const QChar kind = params.isEmpty() ? QChar() : params[0];
    double intervalMs = 0;
    if (kind == u'P') {
        state.WaitSpec.clear();
        intervalMs = Calculate(GetOptionValue(params, u'P')) * 1000.0;
        if (!(intervalMs > 0))
            return false;
    } else if (kind == u'E') {
        // An endless wait inside an event handler stops the run instead of waiting.
        if (state.InEventHandler) {
            messageBox(QStringLiteral("Endlos warten in Unterprogramm ungültig (\"Zurück\" verwenden!)!"),
                       QStringLiteral("Fehler!"), Buttons::Ok, Icon::Error);
            state.StopRequested = true;
            noteFailure(2);
            return false;
        }
        state.Waiting = true;
        return true;
    } else if (kind == u'Q') {
        state.WaitSpec = rawParams;
        CheckWaitCondition(state.WaitSpec);
        intervalMs = 10;
    } else {
        state.WaitSpec = rawParams;
        intervalMs = 500;
    }
    // A condition that already holds needs no wait. A plain pause has an empty spec, which never
    // holds here.
    if (CheckWaitCondition(state.WaitSpec))
        return false;
    // A pause is capped at 65000 ms: 70 seconds becomes 65535 after clamping, then 65000.
    WaitTimer.setInterval(std::min(clampInterval(intervalMs), 65000));
    WaitTimer.start();
    if (hooks.showLine)
        hooks.showLine(line, true);
    // With a condition, ResumeAfterWait checks it once more at once and returns without resuming
    // while it still fails.
    if (!state.WaitSpec.isEmpty())
        ResumeAfterWait();
    if (state.InEventHandler) {
        // The handler goes on as the main flow after the wait; its "Zurück" then repeats
        // the line that was current when the event came.
        if (!state.CallStack.isEmpty())
            state.CallStack.last() -= 1;
        state.CallStack.append(-1);
        state.InEventHandler = false;
    }
    // Waiting stays set until StopRun or the next RunScript clears it.
    state.Waiting = true;
    return true;
}

bool Interpreter::pushCall(int line)
{
    // At kMaxCallStack entries, a further push is refused and the run is stopped.
    if (state.CallStack.size() >= kMaxCallStack) {
        messageBox(QStringLiteral("Stapel-Überlauf!"), QStringLiteral("Fehler!"), Buttons::Ok, Icon::Error);
        state.StopRequested = true;
        noteFailure(2);
        return false;
    }
    state.CallStack.append(line);
    return true;
}

// An empty stack gives -1.
int Interpreter::popCall() { return state.CallStack.isEmpty() ? -1 : state.CallStack.takeLast(); }

int Interpreter::FindLabel(const QString &name) const
{
    // Names are compared in upper case, so "ende" finds "Ende". A missing label gives -1.
    return lineIndex().labels.value(UpperText(name), -1);
}

const Interpreter::LineIndex &Interpreter::lineIndex() const
{
    // The index is valid while the script revision is unchanged.
    if (m_index.built && m_index.revision == script.revision()) {
        // A breakpoint set or cleared during a run: only that part is found anew.
        if (m_index.breakpointRevision != script.breakpointRevision()) {
            m_index.breakpoints = std::any_of(script.lines().cbegin(), script.lines().cend(), [](const ScriptLine &l) {
                return (l.Flags & LineFlag::Breakpoint) != 0;
            });
            m_index.breakpointRevision = script.breakpointRevision();
        }
        return m_index;
    }
    // A full rebuild collects the labels and whether any line has a breakpoint.
    m_index.labels.clear();
    m_index.breakpoints = false;
    m_index.breakpointRevision = script.breakpointRevision();
    for (int i = 0; i < script.LineCount(); ++i) {
        const ScriptLine &l = script.line(i);
        if (l.Flags & LineFlag::Breakpoint)
            m_index.breakpoints = true;
        // The first label of a name wins; letter case does not count.
        if (l.Code == Cmd::Marke && !(l.Flags & LineFlag::CommentedOut)) {
            const QString key = UpperText(l.Params);
            if (!m_index.labels.contains(key))
                m_index.labels.insert(key, i);
        }
    }
    m_index.revision = script.revision();
    m_index.built = true;
    return m_index;
}

// ---------------------------------------------------------------- debug trap

void Interpreter::setHooks(RunHooks runHooks)
{
    hooks = std::move(runHooks);
    // The hooks are part of the trap, so it is recomputed at once.
    updateTrap();
}

void Interpreter::updateTrap()
{
    // m_trap is the only check the run loop makes per line. Any line display, slow motion, single
    // step or breakpoint in the script turns it on.
    m_trap = hooks.showLine || hooks.slowMotion > 0 || state.RunMode == RunMode::SingleStep
             || lineIndex().breakpoints;
}

// The editor's line display, breakpoints and single step; true when the run pauses here.
bool Interpreter::traceLine(int line, bool firstLine, bool mayStep)
{
    // The editor's list knows only the script's own lines.
    if (hooks.showLine && (m_macroDepth == 0 || line < m_macroBase))
        hooks.showLine(line, false);
    // The first line of a run is never stopped by its breakpoint, so continuing from a breakpoint
    // runs that line instead of pausing again.
    if (!firstLine && (script.line(line).Flags & LineFlag::Breakpoint))
        return true;
    // Single step pauses only when the run goes beyond its start line.
    return mayStep && state.RunMode == RunMode::SingleStep;
}

void Interpreter::slowDown()
{
    if (hooks.slowMotion <= 0)
        return;
    QElapsedTimer slow;
    slow.start();
    // The delay is slowMotion × 50 ms, so 4 gives 200 ms. It passes in 10 ms slices with messages
    // let through, and a stop request ends it early.
    const qint64 total = qint64(hooks.slowMotion) * 1000 / 20;
    while (slow.elapsed() < total && !state.StopRequested) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
}

PreparedLine &Interpreter::preparedEntry(int line) const
{
    // The cache has one slot per line plus one and is cleared whenever the revision or line count
    // changes. Entries are created on first use.
    if (m_preparedRevision != script.revision() || m_prepared.size() != size_t(script.LineCount()) + 1) {
        m_prepared.clear();
        m_prepared.resize(size_t(script.LineCount()) + 1);
        m_preparedRevision = script.revision();
    }
    std::shared_ptr<PreparedLine> &entry = m_prepared[size_t(line)];
    if (!entry)
        entry = std::make_shared<PreparedLine>();
    return *entry;
}

const PreparedLine &Interpreter::prepared(int line) const
{
    PreparedLine &p = preparedEntry(line);
    // Each line is prepared once per revision. "Setze" gets its own preparation, and all other
    // lines get an expansion plan.
    if (!p.ready) {
        p.ready = true;
        const ScriptLine &l = script.line(line);
        if (l.Code == Cmd::Setze)
            PrepareSetze(p, l.Params);
        else
            p.params = PlanExpansion(l.Params);
    }
    return p;
}

void Interpreter::expandLine(const ExpansionPlan &plan, QString &params)
{
    // The pilcrow check only runs after full expansion, so placeholder values can also carry it.
    ExpandPrepared(plan, params);
    if (params.contains(kPilcrow))
        params.replace(kPilcrow, kCrLf);
}

void Interpreter::SkipBlock(int &line, bool skipBranches) const
{
    // Lines outside the script are scanned each time and never cached.
    if (line < 0 || line >= script.LineCount()) {
        scanBlock(line, skipBranches);
        return;
    }
    int &cached = preparedEntry(line).skipTo[skipBranches ? 1 : 0];
    // -2 marks a block end not yet found. When the scan finds no end, the start line itself is
    // stored, and skipIfBlock reads that as a missing end.
    if (cached == -2) {
        int end = line;
        scanBlock(end, skipBranches);
        cached = end;
    }
    line = cached;
}

void Interpreter::scanBlock(int &line, bool skipBranches) const
{
    // Nested "Wenn" lines raise the depth and "Ende Wenn" lowers it. When branches are skipped, a
    // "Sonst" at the outer depth also ends the block. From "Wenn" at 0, with "Wenn" at 1, "Ende
    // Wenn" at 2 and "Sonst" at 3, the scan stops at 3. Without an end, line is left unchanged.
    int depth = 1;
    for (int i = line + 1; i < script.LineCount(); ++i) {
        const ScriptLine &l = script.line(i);
        if (l.Flags & LineFlag::CommentedOut)
            continue;
        if (l.Code == Cmd::Wenn)
            ++depth;
        else if (l.Code == Cmd::EndeWenn)
            --depth;
        else if (l.Code == Cmd::Sonst && skipBranches && depth == 1)
            --depth;
        if (depth == 0) {
            line = i;
            return;
        }
    }
}

// Carries out what an executor asked for; true when the run loop is to be left.
bool Interpreter::afterExecutor(After after, bool &repeatLine)
{
    // Only StopRun and Cancelled leave the run loop. Read and write failures ask the user through
    // ReportError and go on.
    switch (after) {
    case After::Next:
        return false;
    case After::StopRun:
        StopRun(-1);
        return true;
    case After::RepeatLine:
        repeatLine = true;
        return false;
    case After::ReportWriteFailure:
        ReportError(QStringLiteral("Fehlschlag"), QStringLiteral("beim Schreiben in Datei"));
        return false;
    case After::ReportReadFailure:
        ReportError(QStringLiteral("Fehlschlag"), QStringLiteral("beim Lesen aus Datei"));
        return false;
    case After::Cancelled:
        noteFailure(3);
        StopRun(-1);
        return true;
    }
    return false;
}

void Interpreter::reportStructureError(const QString &text)
{
    // A structure error stops the whole run after the message.
    messageBox(text, QStringLiteral("Fehler!"), Buttons::Ok, Icon::Error);
    noteFailure(2);
    StopRun(-1);
}

// Moves from a false "Wenn" (fromWenn) or an executed branch to where execution goes on.
// False when the block has no end: the run has then been stopped.
bool Interpreter::skipIfBlock(int &line, bool fromWenn)
{
    // From a false "Wenn", each round moves to the next "Sonst" or "Ende Wenn" of the same block.
    // A "Sonst" with a true condition, or with none at all, becomes the place to go on, and the
    // step enters its branch. A false one leads to the next round.
    const int start = line;
    int at = line;
    for (;;) {
        const int before = at;
        SkipBlock(at, fromWenn);
        if (at == before) {
            reportStructureError(QStringLiteral("Zu 'Wenn' in Zeile %1 fehlt das passende 'Ende Wenn'!").arg(start + 1));
            return false;
        }
        // From an executed branch, the scan ignores "Sonst" lines and always ends at "Ende Wenn".
        if (!fromWenn || script.line(at).Code == Cmd::EndeWenn) {
            line = at;
            return true;
        }
        // A "Sonst" with its own condition; a plain "Sonst" is the else branch.
        QString params;
        expandLine(prepared(at).params, params);
        const Condition c = EvaluateCondition(params);
        if (state.StopRequested) {
            StopRun(-1);
            return false;
        }
        if (c != Condition::False) {
            line = at;
            return true;
        }
    }
}

// A loop partner found once per line and kept with the line's preparation.
int Interpreter::cachedPartner(int line, int PreparedLine::*field, int (Interpreter::*scan)(int) const) const
{
    // Outside the script the partner is scanned each time. Inside it, a result of -1 for no
    // partner is cached like any other.
    if (line < 0 || line >= script.LineCount())
        return (this->*scan)(line);
    int &cached = preparedEntry(line).*field;
    if (cached == -2)
        cached = (this->*scan)(line);
    return cached;
}

int Interpreter::findLoopEnd(int line) const
{
    return cachedPartner(line, &PreparedLine::loopEnd, &Interpreter::scanLoopEnd);
}

int Interpreter::findLoopStart(int line) const
{
    return cachedPartner(line, &PreparedLine::loopStart, &Interpreter::scanLoopStart);
}

int Interpreter::scanLoopEnd(int line) const
{
    // Nested "Schleife Ab" lines raise the depth, so each "Schleife Bis" pairs with the nearest
    // open loop.
    int depth = 1;
    for (int i = line + 1; i < script.LineCount(); ++i) {
        const ScriptLine &l = script.line(i);
        if (l.Flags & LineFlag::CommentedOut)
            continue;
        if (l.Code == Cmd::SchleifeAb)
            ++depth;
        else if (l.Code == Cmd::SchleifeBis && --depth == 0)
            return i;
    }
    return -1;
}

int Interpreter::scanLoopStart(int line) const
{
    // Searching backwards, every "Schleife Bis" passed hides one "Schleife Ab" of an inner loop.
    int level = 0;
    for (int i = line - 1; i >= 0; --i) {
        const ScriptLine &l = script.line(i);
        if (l.Flags & LineFlag::CommentedOut)
            continue;
        if (l.Code == Cmd::SchleifeBis) {
            ++level;
        } else if (l.Code == Cmd::SchleifeAb) {
            if (level == 0)
                return i;
            --level;
        }
    }
    return -1;
}

// ---------------------------------------------------------------- conditions and waits

Condition Interpreter::EvaluateCondition(const QString &text)
{
    // Texts shorter than two characters count as true, so an empty condition means unconditional.
    if (text.size() < 2)
        return Condition::True;
    QString condition = text;
    QString options;
    SplitOptions(condition, options, true);
    bool result;
    if (options.contains(u'E')) {
        result = PathExists(resolveFile(condition), services.drives);
    } else if (options.contains(u'J') || options.contains(u'N')) {
        // A question with no text reuses the last answer. "J" is true for Yes, and "N" for
        // anything else.
        if (!condition.isEmpty()) {
            const qsizetype bar = condition.indexOf(u'|');
            state.LastAnswer = messageBox(bar < 0 ? condition : condition.left(bar), QStringLiteral("Frage:"),
                                          Buttons::YesNoCancel, Icon::Question);
            if (state.LastAnswer == Answer::Cancel) {
                state.StopRequested = true;
                noteFailure(3);
                return Condition::False;
            }
        }
        result = options.contains(u'J') ? state.LastAnswer == Answer::Yes : state.LastAnswer != Answer::Yes;
    } else if (options.contains(u'T')) {
        result = condition.isEmpty();
    } else if (options.contains(u'I')) {
        int interval = 1000;
        const qsizetype v = options.indexOf(QLatin1String("V'"));
        if (v >= 0) {
            const qsizetype close = options.indexOf(u'\'', v + 2);
            // The interval comes from V'seconds', so V'2.5' gives 2500 ms. Zero or no value falls
            // back to 1 ms, and without V it is 1000 ms.
            interval = clampInterval(Calculate(options.mid(v + 2, close < 0 ? -1 : close - v - 2)) * 1000.0);
        }
        InterruptTimer.setInterval(std::max(interval, 1));
        return Condition::Interrupt;
    } else {
        // The default -1 makes a condition that is empty after splitting count as true.
        result = TestCondition(condition, -1) != 0;
    }
    if (options.contains(u'F'))
        result = !result;
    return result ? Condition::True : Condition::False;
}

bool Interpreter::CheckWaitCondition(const QString &spec)
{
    QString text = spec;
    // Placeholders are expanded on every check, so variables changed meanwhile count.
    ExpandPlaceholders(text);
    int filter = 0;
    bool absent = false;
    QChar letter;
    QString value;
    int pos = 0;
    // The shift filter set by "Q" applies to the "K" and "Y" tests after it. A negative filter
    // accepts any shift state; the initial 0 requires no shift key.
    auto shiftMatches = [&] { return filter < 0 || services.desktop->shiftState() == filter; };
    while (NextOption(text, letter, value, pos)) {
        switch (letter.unicode()) {
        case u'A':
            if (TestCondition(value, 0) != 0)
                return true;
            break;
        case u'L':
            // "L" turns the "C" tests after it into checks that a window is absent. Otherwise "C"
            // matches the first 100 characters of the foreground window's title, ignoring case.
            absent = true;
            break;
        case u'C':
            if (absent ? !services.desktop->windowExists(value)
                       : LikeMatch(UpperText(services.desktop->foregroundTitle().left(100)), UpperText(value)))
                return true;
            break;
        case u'D': {
            const QDate d = ParseDate(value);
            // A reached date ends the wait and also stops the run.
            if (d.isValid() && QDate::currentDate() >= d) {
                state.StopRequested = true;
                return true;
            }
            break;
        }
        case u'T': {
            const QTime t = ParseTime(value);
            if (t.isValid() && QTime::currentTime() > t)
                return true;
            break;
        }
        case u'Q':
            filter = int(Calculate(value));
            break;
        case u'K':
            // Only the low eight bits of the key code are used, so 300 tests key 44.
            if (services.desktop->keyPressedSinceLastQuery(int(qint64(Calculate(value))) & 255) && shiftMatches())
                return true;
            break;
        case u'Y':
            if (services.desktop->keyDown() != 0 && shiftMatches())
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

void Interpreter::ResumeAfterWait()
{
    // With a condition, each timer tick waits on while it fails. A plain pause resumes on its
    // first tick.
    if (!state.WaitSpec.isEmpty() && !CheckWaitCondition(state.WaitSpec))
        return;
    WaitTimer.stop();
    int line = state.WaitLine + 1;
    int mode = RunMode::Resume;
    RunScript(line, mode);
}

void Interpreter::CheckInterrupt()
{
    QString spec = state.InterruptSpec;
    QString label;
    // The kept text is "label|condition options"; the label is cut off at the first bar.
    TakeFirst(spec, label, QStringLiteral("|"), true);
    QString options;
    SplitOptions(spec, options);
    ExpandPlaceholders(spec);
    // The default -1 makes an empty condition fire on every tick.
    if (TestCondition(spec, -1) == 0)
        return;
    // Without "S", the interrupt fires once and the timer stops. With "S", it keeps firing. A tick
    // while a handler is busy is dropped.
    if (!options.contains(u'S'))
        InterruptTimer.stop();
    FireEventLabel(label, EventPolicy::Drop);
}

// ---------------------------------------------------------------- events

void Interpreter::runHandler(const QString &name)
{
    // A missing label is ignored. The busy and waiting flags and the call stack size are kept to
    // restore after the nested run.
    const int target = FindLabel(name);
    if (target < 0)
        return;
    const bool wasBusy = state.EventBusy;
    const bool wasWaiting = state.Waiting;
    const qsizetype slot = state.CallStack.size();
    state.EventBusy = true;
    // The line current when the event came is pushed, and popped back into CurrentLine after the
    // handler. If the push is refused, no handler runs.
    if (pushCall(state.CurrentLine)) {
        int line = target;
        int mode = RunMode::EventHandler;
        const bool pausedBefore = pause.active;
        RunScript(line, mode);
        const int back = popCall();
        if (back >= 0)
            state.CurrentLine = back;
        if (pause.active && pause.inHandler && !pausedBefore) {
            // Halted at a breakpoint: going on later ends the handler at its "Zurück" and
            // returns to where the event came; a waiting script then waits again.
            if (wasWaiting && slot < pause.callStack.size())
                pause.callStack[slot] -= 1;
            // The pause is restored to the busy flag before stopping, so the paused run does not
            // count as busy.
            state.EventBusy = wasBusy;
            StopRun(0);
            return;
        }
    }
    state.EventBusy = wasBusy;
}

void Interpreter::FireEventLabel(const QString &name, int policy)
{
    // Events are ignored while suppressed or when no run is active.
    if (state.EventsSuppressed || !state.Running)
        return;
    // While a handler runs, Drop discards the event and Queue stores it, up to kMaxPendingEvents.
    // Any other policy runs the handler at once, nested inside the busy one.
    if (state.EventBusy) {
        if (policy == EventPolicy::Drop)
            return;
        if (policy == EventPolicy::Queue) {
            if (state.PendingEvents.size() >= kMaxPendingEvents) {
                messageBox(QStringLiteral("Stapel-Überlauf!"), QStringLiteral("Fehler!"), Buttons::Ok, Icon::Error);
                state.StopRequested = true;
                noteFailure(2);
                return;
            }
            state.PendingEvents.append(name);
            return;
        }
    }
    runHandler(name);
    // After a queued event, pending events run newest first and only while the run stays active.
    if (policy == EventPolicy::Queue) {
        while (!state.PendingEvents.isEmpty() && state.Running)
            runHandler(state.PendingEvents.takeLast());
    }
}

void Interpreter::deferEvent(const QString &tag)
{
    // Only one tag is kept: a second call before the timer fires replaces the first. The same
    // timer also carries deferJump.
    DeferTag = tag;
    DeferTimer.start();
}

void Interpreter::deferJump(int line, const QString &label)
{
    m_jumpLine = line;
    m_jumpLabel = label;
    DeferTimer.start();
}

void Interpreter::onDeferTimer()
{
    DeferTimer.stop();
    bool numeric = false;
    // A numeric tag starts a full run at that 1-based line, so "5" starts at line index 4; 0 does
    // nothing. Other tags fire the label as a queued event.
    const int n = DeferTag.toInt(&numeric);
    if (!numeric) {
        if (!DeferTag.isEmpty())
            FireEventLabel(DeferTag, EventPolicy::Queue);
    } else if (n != 0) {
        int line = n - 1;
        int mode = RunMode::Full;
        RunScript(line, mode);
    }
    if (m_jumpLine < 0)
        return;
    const int at = std::exchange(m_jumpLine, -1);
    const QString label = std::exchange(m_jumpLabel, QString());
    // The label may have gone with a macro's lines meanwhile: then there is nowhere to jump.
    if (at >= script.LineCount() || isMacroLine(at))
        return;
    const ScriptLine &target = script.line(at);
    if (target.Code != Cmd::Marke || (target.Flags & LineFlag::CommentedOut)
        || UpperText(target.Params) != UpperText(label))
        return;
    int line = at;
    int mode = RunMode::Full;
    RunScript(line, mode);
}

// ---------------------------------------------------------------- stop and end

void Interpreter::notePause(int line, bool inHandler)
{
    // The call stack and LoopBack are copied so ContinueRun can restore the run as it was at this
    // line.
    pause.active = true;
    pause.line = line;
    pause.revision = script.revision();
    pause.callStack = state.CallStack;
    pause.loopBack = state.LoopBack;
    pause.inHandler = inHandler;
}

void Interpreter::ContinueRun(int &line, int &mode)
{
    // The saved state is restored only for top-level modes and only when continuing is allowed for
    // this line. The flag is reset after the run on every path.
    if (canContinue(line) && mode >= 0) {
        state.CallStack = pause.callStack;
        state.LoopBack = pause.loopBack;
        m_continuing = true;
    }
    RunScript(line, mode);
    m_continuing = false;
}

void Interpreter::StopRun(int mode)
{
    // Once the program has ended, stopping does nothing.
    if (programEnded)
        return;
    if (mode != 0)
        pause.active = false;
    // Mode 1 fires "Programm_Abbruch" before Running is cleared, because FireEventLabel ignores
    // events when no run is active.
    if (mode == 1)
        FireEventLabel(QStringLiteral("Programm_Abbruch"), endsProgramOnStop ? EventPolicy::Queue : EventPolicy::Nested);
    state.Running = false;
    state.EventBusy = false;
    state.Waiting = false;
    state.StopRequested = true;
    WaitTimer.stop();
    InterruptTimer.stop();
    // The editor may change the lines as soon as this returns: macro lines go now.
    if (m_macroDepth > 0)
        cutMacroLines(m_macroBase);
    emit runStopped(mode);
    // When stopping ends the program, no status text is set. Otherwise mode 0 shows "Unterbrechung
    // " and other modes clear the text.
    if (endsProgramOnStop) {
        EndProgram();
        return;
    }
    if (hooks.statusText)
        hooks.statusText(mode == 0 ? QStringLiteral("Unterbrechung ") : QString());
}

void Interpreter::EndProgram()
{
    // The program ends only once, and the handed-out temporary file is removed then.
    if (programEnded)
        return;
    programEnded = true;
    state.StopRequested = true;
    emit programEnding();
    if (!TempFileHandedOut.isEmpty()) {
        QFile::remove(TempFileHandedOut);
        TempFileHandedOut.clear();
    }
}

bool Interpreter::ReportError(const QString &text, const QString &context, bool pendingOnly)
{
    // Nothing is shown while the error display is off, or with pendingOnly when no error is set.
    if ((pendingOnly && m_error.number == 0) || !state.ErrorDisplay)
        return false;
    QString message = text + u'\n' + m_error.text;
    const int answer = messageBox(message, QStringLiteral("Fehler ") + context, Buttons::AbortRetryIgnore, Icon::Warning);
    // Abort stops the run and returns true. Retry and Ignore both return false and leave the
    // choice to the caller.
    if (answer == Answer::Abort) {
        noteFailure(2);
        StopRun(-1);
        return true;
    }
    return false;
}

} // namespace velmo
