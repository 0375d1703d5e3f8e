// INI files read and written line by line, the way the classic profile functions do it:
// sections and entries compare without regard to case, everything else stays as it was.
#pragma once

#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>

namespace velmo {

// The characters a read returns at most.
inline constexpr int kProfileValueLimit = 299;

// The entry's value (blanks around it removed, one pair of enclosing quotes too), else the
// default; either cut to maxChars. Several sections of one name count as one, in file order.
QString GetProfileString(const QString &file, const QString &section, const QString &entry,
                         const QString &defaultValue, int maxChars = kProfileValueLimit);

// Sets an entry, creating the file (not its folder) and the section as needed. Line breaks in
// the value become blanks; names that would read back as something else are refused.
bool WriteProfileString(const QString &file, const QString &section, const QString &entry, const QString &value);
// Sets several entries of one section in one locked rewrite; all names are checked first, so a
// refused name writes nothing.
bool WriteProfileStrings(const QString &file, const QString &section, const QList<QPair<QString, QString>> &entries);
// Removes every line of the entry in every section of that name.
bool DeleteProfileEntry(const QString &file, const QString &section, const QString &entry);
// Removes every section of that name with all its lines.
bool DeleteProfileSection(const QString &file, const QString &section);

// Names of the sections, and of the entries of one section, in file order without duplicates.
QStringList ProfileSections(const QString &file);
QStringList ProfileEntries(const QString &file, const QString &section);

} // namespace velmo
