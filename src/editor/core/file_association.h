// The ".vlm" file type with the shell: the keys of the registry store that the stub and the
// runtime read, and the same for the Linux desktop (a MIME type, two desktop entries and the
// default in mimeapps.list). Removing takes away only what this wrote.
#pragma once

#include "platform/shell_association.h"

#include <QString>
#include <QStringList>

namespace velmo {

inline constexpr char16_t kScriptMimeType[] = u"application/x-velmo-script";
inline constexpr char16_t kRunDesktopId[] = u"velmo-run.desktop";
inline constexpr char16_t kEditDesktopId[] = u"velmo-edit.desktop";

struct AssociationPaths {
    QString runtime;       // native path of the runtime
    QString editor;        // native path of the editor
    QString registryFile;  // empty: the registry store's own file
};

struct AssociationState {
    bool run = false;   // "Ausführen": the runtime opens scripts
    bool edit = false;  // "Bearbeiten": the editor
};

// The runtime as the association names it: "VelmoRun.EXE" through the search path, the program
// folder in front when the result has no folder.
QString AssociatedRuntimePath(const QString &programDir);
// The editor: program folder + "/" + program name without extension.
QString AssociatedEditorPath(const QString &programDir, const QString &programName);

// Each verb counts as registered when its command key has a default value.
AssociationState ReadAssociation(const QString &registryFile = QString());

// What the desktop really has of the association, beside the registry store's keys.
struct AssociationCheck {
    AssociationState registered; // the command keys, as ReadAssociation
    // For a registered verb: the parts that are missing or name another program (German).
    QStringList runMissing, editMissing;
    // For a verb that is not registered: desktop entries of ours are still there.
    bool runLeftovers = false, editLeftovers = false;

    bool runComplete() const { return registered.run && runMissing.isEmpty(); }
    bool editComplete() const { return registered.edit && editMissing.isEmpty(); }
};

// Reads the registry store, the desktop entries the desktop would use, the MIME database and
// the default application.
AssociationCheck CheckAssociation(const AssociationPaths &paths);

// Writes or removes both verbs. True when everything worked; otherwise failures names what did
// not (German, one entry per part). A desktop entry of the same id that is not ours (an
// installed one) and starts the same program serves as it is; it is neither replaced nor
// removed.
bool WriteAssociation(const AssociationState &state, const AssociationPaths &paths, QStringList *failures = nullptr);

// A value as a desktop entry stores it (backslashes and line breaks escaped).
QString DesktopValue(const QString &value);

} // namespace velmo
