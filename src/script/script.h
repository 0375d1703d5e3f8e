// The in-memory script (header and lines), its file format, and line scrambling.
#pragma once

#include "paths.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

namespace velmo {

class Host;

struct ScriptHeader {
    QString FileName;
    QString ExeFileName;
    QString Title;
    QString Password;
    QString CommandLine;
    QString IconFile;
    QMap<QChar, QString> VersionInfo;             // letters C F N K D T V P
    QStringList ResourceFiles{QString()};         // element 0 is always empty
};

namespace LineFlag {
enum : quint16 { CommentedOut = 1, Breakpoint = 2 };
}

struct ScriptLine {
    qint32 Code = 0;
    QString Params;
    quint16 Flags = 0;
};

// The version letters in the order they are written.
inline constexpr char kVersionLetters[] = "CFNKDTVP";
inline constexpr int kMaxLineIndex = 32000;
// Format version written by this program.
inline constexpr double kFormatVersion = 1.2;

class Script {
public:
    Script() { clear(); }

    ScriptHeader header;

    int LineCount() const { return int(m_lines.size()) - 1; }
    // Lines 0..LineCount(); the one at LineCount() is the empty terminator.
    const ScriptLine &line(int index) const { return m_lines[index]; }
    // A line to change in place (counts as a change of the lines).
    ScriptLine &editLine(int index)
    {
        touch();
        return m_lines[index];
    }
    const QVector<ScriptLine> &lines() const { return m_lines; }
    // Differs after every change of the lines; never the same for two different line sets, so
    // whatever was derived from the lines can be kept while it stays the same.
    quint64 revision() const { return m_revision; }
    // Sets or clears a line's breakpoint bit. Breakpoints change no line's meaning, so the
    // revision stays (a run keeps what it prepared); breakpointRevision changes instead.
    void setBreakpoint(int index, bool on)
    {
        ScriptLine &l = m_lines[index];
        const quint16 flags = on ? quint16(l.Flags | LineFlag::Breakpoint) : quint16(l.Flags & ~LineFlag::Breakpoint);
        if (flags == l.Flags)
            return;
        l.Flags = flags;
        ++m_breakpointRevision;
    }
    quint64 breakpointRevision() const { return m_breakpointRevision; }

    // Empties the lines (the header is left alone).
    void clearLines()
    {
        touch();
        m_lines = QVector<ScriptLine>(1);
    }
    // Resets to a new, never saved script.
    void clear();
    // Appends a line; false when the index limit is reached.
    bool appendLine(const ScriptLine &line);
    // Inserts before index (0..LineCount()); false at the limit.
    bool insertLine(int index, const ScriptLine &line);
    void removeLine(int index);
    // Inserts all lines before index (0..LineCount()), or none when the limit would be passed.
    bool insertLines(int index, const QVector<ScriptLine> &lines);
    // Removes lines first..first+count-1, clipped to the real lines (the terminator stays).
    void removeLines(int first, int count);
    // Drops trailing empty lines; line 0 stays when keepFirst is set.
    void trimTrailingEmpty(bool keepFirst);

private:
    void touch();

    QVector<ScriptLine> m_lines;
    quint64 m_revision = 0;
    quint64 m_breakpointRevision = 0;
};

struct LoadOptions {
    Host *host = nullptr;          // where messages and the password prompt go
    bool askPassword = false;      // only the editor asks
    SearchContext search;          // how a name without folder is found
    qint64 *stopPosition = nullptr; // 0-based byte offset where reading stopped (end of file: size)
};

// start >= 1: replace the script by the file's, reading from byte position start (1 = beginning).
// start < 0: append the file's command lines (the caller keeps its own header).
bool LoadScript(Script &script, const QString &path, int &start, const LoadOptions &options);
// Parses script bytes already in memory; used by LoadScript and for scripts inside executables.
// Returns the number of bytes consumed. The script appended to an executable carries no format
// line but is always written in the current form (appendedToProgram), so no upgrade applies.
qint64 ParseScriptBytes(Script &script, QByteArrayView bytes, bool append, const LoadOptions &options,
                        const QString &resolvedPath, bool *passwordRejected, bool appendedToProgram = false);

// Writes the script to header.FileName, replacing the file only once the new one is complete.
bool SaveScript(const Script &script, Host *host, const DriveMap &drives = DriveMap::standard());
// The bytes SaveScript writes; usedUtf8 tells whether the file needs UTF-8.
QByteArray SerializeScript(const Script &script, bool *usedUtf8 = nullptr);

// Line scrambling on raw single-byte text.
void ScrambleLine(QByteArray &text, bool rotating);
void UnscrambleLine(QByteArray &text);

} // namespace velmo
