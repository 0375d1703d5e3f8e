// Feeds arbitrary bytes to the script reader, in fresh and append mode, and writes the result
// back: nothing may crash, and the line limit must hold.
#include "script/script.h"

#include <cstdint>
#include <cstdlib>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Script script;
    LoadOptions options;
    bool rejected = false;
    ParseScriptBytes(script, bytes, false, options, QStringLiteral("f.vlm"), &rejected);
    if (script.LineCount() > kMaxLineIndex + 1)
        std::abort();
    ParseScriptBytes(script, bytes, true, options, QStringLiteral("f.vlm"), &rejected);
    if (script.LineCount() > kMaxLineIndex + 1)
        std::abort();
    const QByteArray written = SerializeScript(script);
    Script again;
    ParseScriptBytes(again, written, false, options, QStringLiteral("f.vlm"), &rejected);
    QByteArray line(bytes.data(), bytes.size());
    ScrambleLine(line, size % 2 == 0);
    UnscrambleLine(line);
    if (size >= 4 && line != QByteArray(bytes.data(), bytes.size()))
        std::abort();
    return 0;
}
