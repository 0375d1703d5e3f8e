// "DialogVorlagen.VLM": the standard dialogs, each a label with its name, its display lines
// and a "Zurück".
#pragma once

#include "script/script.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace velmo {

inline constexpr char16_t kTemplateFileName[] = u"DialogVorlagen.VLM";

// The program folder, then the data folders (as for "VMTrans.lst"); empty when none has it.
QString FindTemplateFile(const QString &programDir);

struct TemplateFile {
    QVector<ScriptLine> lines;  // the command lines, read like a script ("-- " lines included)
    QStringList names;          // the labels, sorted, each once
};
// False with the system's error text when the file cannot be read.
bool ReadTemplateFile(const QString &path, TemplateFile &file, QString *error);

// The window, element and list lines after the first label of this name (exact) up to the
// next "Zurück".
QVector<ScriptLine> ExtractTemplate(const QVector<ScriptLine> &lines, const QString &name);

} // namespace velmo
