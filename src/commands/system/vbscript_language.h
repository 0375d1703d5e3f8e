// VBScript for "Externe Funktion", from the engine in languages/vbscript (linked in).
#pragma once

#include "languages/script_language.h"

#include <memory>

namespace velmo {

std::unique_ptr<ScriptLanguage> MakeVbscriptLanguage();

} // namespace velmo
