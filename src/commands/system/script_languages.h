// The script languages of "Externe Funktion": JavaScript from its plugin, loaded on first use,
// and the VBScript engine built in.
#pragma once

#include "languages/script_language.h"

#include <QChar>
#include <QString>
#include <memory>

namespace velmo {

// A fresh instance for kind 'J' or 'V'; null when this installation lacks the language, with
// a line for the user on what is missing in `missing`.
std::unique_ptr<ScriptLanguage> MakeScriptLanguage(QChar kind, QString &missing);

} // namespace velmo
