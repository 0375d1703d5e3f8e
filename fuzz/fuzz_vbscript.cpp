// Fuzz target for the VBScript lexer, parser and name resolution (nothing runs).
// Seeds: tests/vbscript/corpus.
#include "languages/vbscript/vbscript.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString source = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    velmo::vbscript::ScriptError error;
    const bool ok = velmo::vbscript::Engine::checkSyntax(source, &error);
    // A refusal always says what and where.
    if (!ok && (error.number == 0 || error.description.isEmpty() || error.line < 1 || error.column < 1))
        std::abort();
    return 0;
}
