// Built executables: a copy of a base program with the script and its carried files appended,
// and the 7-byte trailer ("VLM" and the script's offset) that finds them again.
#pragma once

#include "script.h"

#include <QIODevice>
#include <QString>
#include <functional>
#include <optional>

namespace velmo {

inline constexpr int kTrailerSize = 7;

// Writes the appended part for a base program of baseLength bytes. Carried files are looked up
// with search; a missing one gets a zero length so the entries after it stay in step, and its
// name goes to missing.
using MissingFileHandler = std::function<void(const QString &name)>;
bool WriteAppendedPart(QIODevice &out, const Script &script, quint32 baseLength, const SearchContext &search,
                       const MissingFileHandler &missing = {});

// Copies baseProgram to target (with execute bits) and appends the script. The target is only
// replaced once the new file is complete. errorText gets the system's text on failure.
bool AppendScriptToCopy(const QString &baseProgram, const QString &target, const Script &script,
                        const SearchContext &search, QString *errorText = nullptr,
                        const MissingFileHandler &missing = {});

// Offset of the appended script, or nothing when the file carries none. An offset that does
// not leave room before the trailer, or does not point at the title line, counts as none;
// marked then tells whether the file still ends in the "VLM" letters (a damaged executable).
std::optional<quint32> ReadTrailer(const QString &path, bool *marked = nullptr);

} // namespace velmo
