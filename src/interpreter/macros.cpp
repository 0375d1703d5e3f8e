// Macro scripts: other script files whose lines are read once per full run and run as
// subroutines behind the script's own lines, and "Warte" while such a macro runs.
#include "interpreter.h"

#include "platform/clock.h"
#include "platform/system_error.h"
#include "script/params.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cerrno>

namespace velmo {

namespace {

constexpr int kEndMarker = -1;

// The files MacroLines holds, so a name missing from a file does not read it again.
struct LoadedMacroFiles {
    QSet<QString> paths;
};

ScriptLine makeLine(int code, const QString &params = QString())
{
    ScriptLine l;
    l.Code = code;
    l.Params = params;
    return l;
}

} // namespace

bool Interpreter::LoadMacroFile(const QString &fileName)
{
    QString resolved = resolveFile(fileName);
    QString native = NativePath(resolved, services.drives);
    // "Makros" for "Makros.VLM", as the runtime takes script names.
    if ((native.isEmpty() || !QFileInfo(native).isFile()) && !fileName.isEmpty()
        && !QFileInfo(fileName).fileName().contains(u'.')) {
        const QString withExtension = resolveFile(fileName + QStringLiteral(".VLM"));
        const QString nativeWith = NativePath(withExtension, services.drives);
        if (!nativeWith.isEmpty() && QFileInfo(nativeWith).isFile()) {
            resolved = withExtension;
            native = nativeWith;
        }
    }
    const QFileInfo info(native);
    if (fileName.isEmpty() || native.isEmpty() || !info.exists() || info.isDir()) {
        messageBox(QStringLiteral("Fehler beim Laden des Makro-Skripts!"), QStringLiteral("Makro laden"), Buttons::Ok,
                   Icon::Error);
        return false;
    }
    QSet<QString> &loaded = extension<LoadedMacroFiles>().paths;
    if (MacroLines.isEmpty())
        loaded.clear();
    const QString key = info.absoluteFilePath();
    if (loaded.contains(key))
        return false;
    QFile file(native);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        messageBox(ErrorFromErrno(errno ? errno : EACCES).text, QStringLiteral("Fehler beim Laden des Makro!"),
                   Buttons::Ok, Icon::Error);
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    // The same reading as a script file's: scrambled lines, header lines, "-- ", old codes.
    Script macro;
    LoadOptions options;
    options.search = searchContext();
    ParseScriptBytes(macro, bytes, false, options, info.absoluteFilePath(), nullptr);
    QVector<ScriptLine> lines;
    lines.reserve(macro.LineCount() + 2);
    for (const ScriptLine &l : macro.lines()) {
        if (l.Code != Cmd::Leer && l.Code != Cmd::Kommentar)
            lines.append(l);
    }
    if (lines.isEmpty() || lines.last().Code != Cmd::Zurueck || (lines.last().Flags & LineFlag::CommentedOut))
        lines.append(makeLine(Cmd::Zurueck));
    lines.append(makeLine(kEndMarker));

    const int guard = MacroLines.isEmpty() ? 1 : 0;
    if (qint64(MacroLines.size()) + guard + lines.size() > kMaxLineIndex) {
        messageBox(QStringLiteral("Das Makro-Skript\n") + resolved
                       + QStringLiteral("\nhat keinen Platz mehr: Makros dürfen zusammen höchstens 32000 Zeilen haben."),
                   QStringLiteral("Makro laden"), Buttons::Ok, Icon::Error);
        return false;
    }
    if (guard)
        MacroLines.append(makeLine(Cmd::Beende, QStringLiteral("C")));
    MacroLines.append(lines);
    loaded.insert(key);
    return true;
}

void Interpreter::RunMacro(const QString &name, int first, int last, int &line)
{
    if (state.EventsSuppressed || first < 0 || last < first || last >= MacroLines.size())
        return;
    const int before = script.LineCount();
    // An empty line between the script and the macro, then the macro's lines.
    QVector<ScriptLine> copy;
    copy.reserve(last - first + 2);
    copy.append(ScriptLine());
    copy.append(MacroLines.mid(first, last - first + 1));
    if (!script.insertLines(before, copy)) {
        messageBox(QStringLiteral("Das Makro '") + name
                       + QStringLiteral("' passt nicht mehr in das Skript: Skript und Makros dürfen zusammen "
                                        "höchstens 32000 Zeilen haben."),
                   QStringLiteral("Fehler!"), Buttons::Ok, Icon::Error);
        noteFailure(2);
        StopRun(-1);
        return;
    }
    if (m_macroDepth == 0)
        m_macroBase = before;
    m_macroRevision = script.revision();
    ++m_macroDepth;

    const int target = FindLabel(name);
    if (target >= 0 && pushCall(line)) {
        int at = target;
        int mode = RunMode::Macro;
        RunScript(at, mode);
        popCall();
    }

    --m_macroDepth;
    cutMacroLines(before);
}

// Removes the lines from index `from` on, unless someone else (the editor) has changed the
// lines since the last splice: then they are no longer ours to cut.
void Interpreter::cutMacroLines(int from)
{
    if (script.revision() != m_macroRevision || from < 0 || from >= script.LineCount())
        return;
    script.removeLines(from, script.LineCount() - from);
    m_macroRevision = script.revision();
}

// "Warte" inside a macro: waits here, letting window messages and events through, until the
// pause is over, the condition holds or the run is stopped. "Warte" of the main flow that was
// already waiting holds still meanwhile. False: the run goes on with the next line.
bool Interpreter::waitInPlace(const QString &params, const QString &rawParams)
{
    const QChar kind = params.isEmpty() ? QChar() : params[0];
    if (kind == u'E') {
        messageBox(QStringLiteral("Endlos warten in Unterprogramm ungültig (\"Zurück\" verwenden!)!"),
                   QStringLiteral("Fehler!"), Buttons::Ok, Icon::Error);
        state.StopRequested = true;
        noteFailure(2);
        return false;
    }
    qint64 pauseMs = -1;
    int pollMs = 500;
    if (kind == u'P') {
        const double ms = Calculate(GetOptionValue(params, u'P')) * 1000.0;
        if (!(ms > 0))
            return false;
        pauseMs = ms > 65000 ? 65000 : qint64(ms);
        pollMs = 50;
    } else if (kind == u'Q') {
        pollMs = 10;
    }
    if (pauseMs < 0 && CheckWaitCondition(rawParams))
        return false;

    const bool mainWaitTimer = WaitTimer.isActive();
    WaitTimer.stop();
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer tick;
    tick.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    while (!state.StopRequested && !programEnded) {
        if (pauseMs >= 0) {
            const qint64 left = pauseMs - elapsed.elapsed();
            if (left <= 0)
                break;
            tick.start(int(std::min<qint64>(left, pollMs)));
        } else {
            tick.start(pollMs);
        }
        loop.exec();
        if (pauseMs < 0 && !state.StopRequested && CheckWaitCondition(rawParams))
            break;
    }
    if (mainWaitTimer && !state.StopRequested)
        WaitTimer.start();
    return false;
}

} // namespace velmo
