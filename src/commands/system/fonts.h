// "Windows-Schrift": fonts added to or removed from the user's font folder.
#pragma once

#include "interpreter/interpreter.h"

namespace velmo {

// $XDG_DATA_HOME/fonts/
QString FontsFolder();
// Id under which this program registered the font file, -1 when it did not.
int RegisteredFontId(const QString &path);

void ExecWindowsSchrift(Interpreter &interp, Exec &exec);

} // namespace velmo
