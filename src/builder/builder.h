// The EXE builder: turns the current script into a stand-alone executable, a copy of VelmoStub
// (small, starts the installed VelmoRun) or of VelmoRun (full) with the script appended.
#pragma once

#include "platform/host.h"
#include "script/paths.h"
#include "script/script.h"

#include <QString>
#include <QStringList>

namespace velmo {

// The name an executable is proposed under: a file name whose extension is ".EXE" or ".SCR"
// (any case) stays; any other extension is replaced by ".EXE", and a name without one gets it.
// Only the file name counts, never a dot in a folder.
QString ProposedExeName(const QString &name);

struct BuildSettings {
    bool small = false;    // the editor's CompileMini: copy VelmoStub instead of VelmoRun
    // Where the base program and the carried files are looked for (script and program folder,
    // search path). An empty programDir means the running program's folder.
    SearchContext search;
};

enum class BuildOutcome { Built, Cancelled, Failed };

// The base program for a build, resolved along the search path; empty when it is missing.
QString ResolveBaseProgram(bool small, const SearchContext &search);

// Builds into targetFolder under the proposed name, or asks for the name with the save dialog
// when targetFolder is empty. The name built becomes the script's ExeFileName. Failures and
// missing carried files are reported through host; success shows nothing.
BuildOutcome BuildExecutable(Script &script, Host &host, const BuildSettings &settings,
                             const QString &targetFolder);

// Builds exactly to target (any name: no extension is forced), for the command line.
BuildOutcome BuildExecutableAs(Script &script, Host &host, const BuildSettings &settings, const QString &target);

// Files the script uses that a build can carry: media, fonts, pictures of drawings, display
// elements and display windows. Without duplicates (letter case ignored), in script order.
QStringList CollectResourceCandidates(const Script &script);

// Whether an entry can be carried: a placeholder in the folder part cannot be resolved at build time.
bool CanCarryResource(const QString &entry);

} // namespace velmo
