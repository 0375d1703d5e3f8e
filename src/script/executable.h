// Built executables: a copy of a base program with the script and its carried files appended,
// and the 7-byte trailer ("VLM" and the script's offset) that finds them again.
#pragma once

#include "script.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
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

// Bytes to put over the copied program at an offset, before the copy is complete.
struct BytePatch {
    qint64 offset = 0;
    QByteArray bytes;
};

// Copies baseProgram to target (with execute bits), applies the patches to the copy and appends
// the script. The target is only replaced once the new file is complete. errorText gets the
// system's text on failure.
bool AppendScriptToCopy(const QString &baseProgram, const QString &target, const Script &script,
                        const SearchContext &search, QString *errorText = nullptr,
                        const MissingFileHandler &missing = {}, const QList<BytePatch> &patches = {});

// Version texts. Every program carries them in an ELF section of its own, ".velmo_version":
// UTF-16 pairs of key and value, each ended by a zero character. Values are slots of fixed
// length (35 characters, "FileVersion" and "ProductVersion" 9), so a copy can get other texts
// without a byte moving.
struct VersionSection {
    qint64 offset = 0;   // in the file
    QByteArray bytes;    // the section's first bytes (at most 1500)
};
// Locates the section in a program file; nothing when it is no 64-bit ELF file or lacks it.
std::optional<VersionSection> ReadVersionSection(const QString &program);

// The program's icon: an ELF section ".velmo_icon" of 766 bytes that holds an icon file with one
// 32 x 32 image in 16 colours, or zeros while the program has none. The runtime shows it on its
// windows; the builder puts the script's icon there.
inline constexpr qint64 kIconFileSize = 766;
std::optional<VersionSection> ReadIconSection(const QString &program);
// Writes text into the key's slot, cut or padded with blanks to the slot's length. False when
// the key is not there.
bool SetVersionText(VersionSection &section, const QString &key, const QString &text);
// The key's text without the padding blanks; nothing when the key is not there.
std::optional<QString> VersionText(const VersionSection &section, const QString &key);

// Offset of the appended script, or nothing when the file carries none. An offset that does
// not leave room before the trailer, or does not point at the title line, counts as none;
// marked then tells whether the file still ends in the "VLM" letters (a damaged executable).
std::optional<quint32> ReadTrailer(const QString &path, bool *marked = nullptr);

} // namespace velmo
