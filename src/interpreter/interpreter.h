// The one interpreter of a program: the current script, the run state, the variables and the
// event queue, and the run loop that executes script lines.
#pragma once

#include "expression.h"
#include "platform/desktop.h"
#include "platform/host.h"
#include "platform/system_error.h"
#include "platform/units.h"
#include "prepared.h"
#include "script/catalogue.h"
#include "script/script.h"
#include "variables.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace velmo {

class DesktopControl;
class Interpreter;
class PowerService;
class SoundService;

// What the run loop does once an executor has returned; the executor says so by name.
enum class After : quint8 {
    Next,               // on with the next line
    StopRun,            // stop the run (the executor has noted why)
    RepeatLine,         // run the same line again
    ReportWriteFailure, // report the pending error as a failed write, then go on
    ReportReadFailure,  // report the pending error as a failed read, then go on
    Cancelled,          // a dialog was cancelled: the run stops with exit status 3
};

// What an executor gets: the expanded parameters (it may change them) and the line index.
struct Exec {
    QString &params;
    int &line;
    After after = After::Next;
    // The line's prepared parts, for executors that split their parameters before expansion.
    const PreparedLine *prepared = nullptr;
};
using Executor = void (*)(Interpreter &, Exec &);

// Executors by command code; empty entries do nothing.
struct CommandTable {
    std::array<Executor, Cmd::Last + 1> run{};
};

// Run modes of RunScript.
namespace RunMode {
enum : int { Full = 1, SingleStep = 0, Resume = -1, EventHandler = -2, Macro = -3 };
}

// Policies of FireEventLabel.
namespace EventPolicy {
enum : int { Drop = 0, Queue = -1, Nested = 1 };
}

enum class Condition { False, True, Interrupt };

struct RunState {
    bool Running = false;
    bool StopRequested = false;
    bool Waiting = false;
    bool EventBusy = false;
    bool EventsSuppressed = false;
    bool ErrorDisplay = true;
    int RunMode = 1;
    int RunEndLine = 0;
    int CurrentLine = 0;
    bool InEventHandler = false;
    bool LoopBack = false;
    int LastAnswer = 6;
    int WaitLine = 0;
    QString WaitSpec;
    QString InterruptSpec;
    QVector<int> CallStack;
    QStringList PendingEvents;
};

inline constexpr int kMaxCallStack = 501;
inline constexpr int kMaxPendingEvents = 251;

// The editor's hooks into the run loop; unset in the runtime. Set them through setHooks (or
// call updateTrap after a change), so that the run loop's debug trap knows of them.
struct RunHooks {
    // Editor: select the executed line (called only when set).
    std::function<void(int line, bool force)> showLine;
    // Editor: the status field ("Unterbrechung " on a pause, empty otherwise).
    std::function<void(const QString &)> statusText;
    // Editor: slow-motion setting (0 = off); seconds per line = value / 20.
    int slowMotion = 0;
};

// What a run talks to besides the host. Each interpreter has its own set, so that runs side by
// side in one process share nothing. Pointers are not owned; a null one means the default.
struct Services {
    Desktop *desktop = nullptr;               // through setDesktop; never null after construction
    DesktopControl *desktopControl = nullptr; // keys and foreign windows; null without an X server
    SoundService *sound = nullptr;            // null: Qt Multimedia, made on first use
    PowerService *power = nullptr;            // null: logind
    QString pdfFolder;                        // every print job becomes a PDF file here; empty: off
    double twipsPerPixel = kTwipsPerPixel96;  // what "PIXEL" in arithmetic converts with
    PluginRegistry plugins;
    DriveMap drives;
};

class Interpreter : public QObject {
    Q_OBJECT
public:
    explicit Interpreter(Host *host, QObject *parent = nullptr);
    ~Interpreter() override;

    Host &host() { return *m_host; }
    void setHost(Host *host) { m_host = host; }
    Desktop &desktop() { return *services.desktop; }
    // Also takes the desktop's control side, when it has one.
    void setDesktop(Desktop *desktop);
    const DriveMap &drives() const { return services.drives; }
    // Ignores factors that are not positive numbers.
    void setTwipsPerPixel(double twipsPerPixel);

    // Arithmetic and conditions with this interpreter's screen ratio.
    double Calculate(const QString &text) const { return velmo::Calculate(text, services.twipsPerPixel); }
    double TestCondition(const QString &text, int defaultValue) const
    {
        return velmo::TestCondition(text, defaultValue, services.twipsPerPixel);
    }

    Services services;

    // State the layers above keep with this interpreter (display windows, the print job, the
    // sound output, ...), one object per type: made on first use, with the interpreter as
    // argument when T takes one, and destroyed with the interpreter in the order made.
    template <class T> T &extension()
    {
        if (T *found = findExtension<T>())
            return *found;
        std::unique_ptr<T> made;
        if constexpr (std::is_constructible_v<T, Interpreter &>)
            made = std::make_unique<T>(*this);
        else
            made = std::make_unique<T>();
        T &object = *made;
        m_extensions.push_back({&ExtensionKey<T>::id, std::shared_ptr<void>(std::move(made))});
        return object;
    }
    template <class T> T *findExtension() const
    {
        for (const Extension &e : m_extensions) {
            if (e.key == &ExtensionKey<T>::id)
                return static_cast<T *>(e.object.get());
        }
        return nullptr;
    }

    Script script;
    VariableStore variables;
    std::optional<VariableStore> SavedVariables;
    RunState state;
    RunHooks hooks;
    void setHooks(RunHooks runHooks);
    // Arms the debug trap when a line display, slow motion, single step or a breakpoint needs
    // it; the run loop does this itself at each start and whenever it lets messages through.
    void updateTrap();
    // Display windows plug in here; the interpreter library knows none of them.
    struct DisplayHooks {
        // Display placeholder by name without "ANZEIGE" (".FARBE", ".ELEMENT.TEXT", ...).
        std::function<QString(const QString &name, const QString &arg, const QString &argCase)> readPlaceholder;
        // Display assignment (".ELEMENT id", ".ELEMENT.property id"); true when handled.
        std::function<bool(const QString &name, const QString &value)> writeSpecial;
        // The script's colour notation as 0x00BBGGRR; without display, colours preset to black.
        std::function<quint32(const QString &text)> parseColour;
    } display;
    bool inEditor = false;
    QString programDir;

    void setCommandTable(const CommandTable &table) { m_table = table; }
    CommandTable &commandTable() { return m_table; }

    // Loads the current script (the random generator is reseeded on success).
    bool loadScript(const QString &path, int &start, bool askPassword, qint64 *stopPosition = nullptr);
    SearchContext searchContext() const;
    QString resolveFile(const QString &name) const { return ResolveFile(name, searchContext()); }
    // Runtime: names of carried resources mapped to their unpacked files.
    std::function<QString(const QString &)> resourceRedirect;

    // ---- run loop ----
    void RunScript(int &startLine, int &mode);
    // Where the last breakpoint or single step halted, so that the run can go on from there
    // as if it had not halted: its call stack (with the return of an event handler) and loop
    // state stay. Valid while the lines stay as they were.
    struct PauseState {
        bool active = false;
        int line = -1;
        quint64 revision = 0;
        QVector<int> callStack;
        bool loopBack = false;
        bool inHandler = false;
    } pause;
    bool canContinue(int line) const
    {
        return pause.active && pause.line == line && pause.revision == script.revision();
    }
    // Goes on from the pause (mode Full or SingleStep); a plain RunScript when there is none.
    void ContinueRun(int &line, int &mode);
    // RunScript frames on the stack (event handlers and resumed waits included). While it is
    // not 0 the script must not be replaced: the frames still refer to its lines.
    int runDepth() const { return m_runDepth; }
    // Convenience: a full run from line 0.
    void run() { int line = 0, mode = RunMode::Full; RunScript(line, mode); }
    int FindLabel(const QString &name) const;
    void FireEventLabel(const QString &name, int policy);
    void StopRun(int mode);
    bool ReportError(const QString &text, const QString &context, bool pendingOnly = false);
    Condition EvaluateCondition(const QString &text);
    void SkipBlock(int &line, bool skipBranches) const;
    bool CheckWaitCondition(const QString &spec);
    void ResumeAfterWait();
    void CheckInterrupt();
    void EndProgram();

    // The runtime ends the program on every stop; the editor only pauses or ends the run.
    bool endsProgramOnStop = true;
    // Set when the program should end; the runtime's main loop quits with exitCode.
    bool programEnded = false;
    int exitCode = 0;
    // Why the run ended, for the runtime's exit status (0 normal, 2 error, 3 cancelled).
    void noteFailure(int code)
    {
        if (exitCode == 0)
            exitCode = code;
    }

    // ---- error state of the current line ----
    void setError(int number, const QString &text = QString());
    void setErrorFromErrno(int errnoValue);
    void clearError() { m_error = {}; }
    const SystemError &pendingError() const { return m_error; }

    // ---- variables and placeholders ----
    QString GetVariable(const QString &name) const;
    void SetVariable(const QString &name, const QString &value);
    double IncrementVariable(const QString &name, double step);
    void ExpandPlaceholders(QString &text, bool noDialogs = false);
    // For looking on (the editor's variables window): no dialogs, and placeholders that would
    // act (a dialog, a new temporary file, the next name of a listing) stay as written.
    void ExpandQuietly(QString &text);
    // The same for a text prepared by PlanExpansion.
    void ExpandPrepared(const ExpansionPlan &plan, QString &text, bool noDialogs = false);
    // The prepared form of a script line, made on first use and kept while the lines stay.
    const PreparedLine &prepared(int line) const;
    // Writable special names; true when the name was handled.
    bool SetSpecialVariable(const QString &upperName, const QString &value);

    // Message box with the pointer shown as the normal arrow meanwhile.
    int messageBox(const QString &text, const QString &title, Buttons buttons, Icon icon, int defaultButton = 0);

    // Processes pending window messages; called after every line.
    void processEvents();

    QTimer WaitTimer;
    QTimer InterruptTimer;
    QTimer DeferTimer;
    // Label name (or line number) that DeferTimer delivers on its tick.
    QString DeferTag;
    void deferEvent(const QString &tag);
    // A full run from a label line, started on DeferTimer's tick when the line is still that
    // label then (a macro's lines may be gone by the time it ticks).
    void deferJump(int line, const QString &label);

    // ---- macro scripts ("Externe Funktion", macros.cpp) ----
    // Lines of every macro file read in this full run: a guard "Beende C", then per file its
    // command lines, a "Zurück" and an end marker (code -1).
    QVector<ScriptLine> MacroLines;
    // Appends a macro file to MacroLines; false when nothing could be read (reported).
    bool LoadMacroFile(const QString &fileName);
    // Runs MacroLines[first..last] as a subroutine behind the script's own lines.
    void RunMacro(const QString &name, int first, int last, int &line);
    // Nesting of running macros; "Warte" waits in place while it is above 0.
    int macroDepth() const { return m_macroDepth; }
    // Whether a line index is one of a running macro's lines rather than the script's own.
    bool isMacroLine(int line) const { return m_macroDepth > 0 && line >= m_macroBase; }

    // Display-window input state a full run resets (read by placeholders).
    struct InputState {
        QString LastKeyText;
        int LastKeyCode = 0;
        int LastShift = 0;
        double LastMouseX = 0;
        double LastMouseY = 0;
        int LastMouseButton = 0;
        QString LastElementId;
        QString PopupChoice;
    } input;

    // Text of the last "Lese aus Datei" end-of-file flag, DDE text etc. live with their commands.
    QString DdeText;
    QString DdeName;
    bool FileEnd = false;
    QString MultimediaResult;
    QString MultimediaError;
    QString TempFileHandedOut;
    // The "Dateien" listing and other state of the placeholder table (placeholder_table.cpp).
    std::shared_ptr<struct PlaceholderState> placeholderState;

signals:
    // A run stopped (mode as given to StopRun): close windows, sound, ports, print jobs.
    void runStopped(int mode);
    // The program is about to end: finish print jobs, delete temporary files.
    void programEnding();
    // A fresh full run starts (the main display window becomes current again).
    void runStarting();
    // A run left its loop for good: close the status window and all display windows.
    void closeRunWindows();
    // The last RunScript frame has returned (runDepth is 0 again).
    void runUnwound();

private:
    bool pushCall(int line);
    int popCall();
    void runHandler(const QString &name);
    bool skipIfBlock(int &line, bool fromWenn);
    int findLoopEnd(int line) const;
    int findLoopStart(int line) const;
    int cachedPartner(int line, int PreparedLine::*field, int (Interpreter::*scan)(int) const) const;
    int scanLoopEnd(int line) const;
    int scanLoopStart(int line) const;
    void scanBlock(int &line, bool skipBranches) const;
    PreparedLine &preparedEntry(int line) const;
    void expandLine(const ExpansionPlan &plan, QString &params);
    void expandText(QString &text, bool noDialogs, bool quiet);
    void reportStructureError(const QString &text);
    bool runBeende(const QString &params, int &line);
    bool runSchleifeAb(const QString &params, int &line, double &loopEnd);
    bool runWarte(const QString &params, const QString &rawParams, int line);
    bool traceLine(int line, bool firstLine, bool mayStep);
    bool waitInPlace(const QString &params, const QString &rawParams);
    void cutMacroLines(int from);
    void notePause(int line, bool inHandler);
    void slowDown();
    // Found once per revision of the lines: label lines by upper-case name (the first of a
    // name wins) and whether any line carries a breakpoint.
    struct LineIndex {
        bool built = false;
        quint64 revision = 0;
        quint64 breakpointRevision = 0;
        QHash<QString, int> labels;
        bool breakpoints = false;
    };
    const LineIndex &lineIndex() const;
    bool afterExecutor(After after, bool &repeatLine);
    void onDeferTimer();

    template <class T> struct ExtensionKey {
        static constexpr char id = 0;
    };
    struct Extension {
        const char *key;
        std::shared_ptr<void> object;
    };

    Host *m_host;
    Desktop m_nullDesktop;
    CommandTable m_table;
    SystemError m_error;
    qint64 m_lastEvents = 0; // when window messages were last let through
    mutable std::vector<std::shared_ptr<PreparedLine>> m_prepared;
    mutable quint64 m_preparedRevision = 0;
    mutable LineIndex m_index;
    bool m_trap = false; // some debug hook wants to see every line
    int m_runDepth = 0;
    bool m_continuing = false; // the next RunScript goes on from pause
    friend struct RunFrame;
    std::vector<Extension> m_extensions;
    // Macro lines lie behind the script's own ones from m_macroBase on while m_macroDepth > 0;
    // m_macroRevision is the lines' revision after the last splice or cut done for a macro.
    int m_macroDepth = 0;
    int m_macroBase = -1;
    quint64 m_macroRevision = 0;
    int m_jumpLine = -1;
    QString m_jumpLabel;
};

// Display commands building controls: no script events until the scope ends, on every way out.
class EventsSuppressedScope {
public:
    explicit EventsSuppressedScope(Interpreter &ip) : m_ip(ip) { m_ip.state.EventsSuppressed = true; }
    ~EventsSuppressedScope() { m_ip.state.EventsSuppressed = false; }
    EventsSuppressedScope(const EventsSuppressedScope &) = delete;
    EventsSuppressedScope &operator=(const EventsSuppressedScope &) = delete;

private:
    Interpreter &m_ip;
};

// The table with the executors the interpreter itself provides ("Setze", "Variablen").
CommandTable CoreCommandTable();

} // namespace velmo
