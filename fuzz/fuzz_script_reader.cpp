// Feeds arbitrary bytes to the script reader, in fresh and append mode, and as the script
// appended to an executable (the first byte's low bit), then writes the result back: nothing may
// crash, the line limit must hold, and what was written must read back to the same lines.
#include "script/script.h"

#include <cstdint>
#include <cstdlib>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const bool appendedToProgram = size > 0 && (data[0] & 1);
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArrayView body = size > 0 ? bytes.sliced(1) : bytes;
    Script script;
    LoadOptions options;
    bool rejected = false;
    ParseScriptBytes(script, body, false, options, QStringLiteral("f.vlm"), &rejected, appendedToProgram);
    if (script.LineCount() > kMaxLineIndex + 1)
        std::abort();
    ParseScriptBytes(script, body, true, options, QStringLiteral("f.vlm"), &rejected, appendedToProgram);
    if (script.LineCount() > kMaxLineIndex + 1)
        std::abort();

    const QByteArray written = SerializeScript(script);
    Script again;
    ParseScriptBytes(again, written, false, options, QStringLiteral("f.vlm"), &rejected);
    if (again.LineCount() != script.LineCount())
        std::abort();
    for (int i = 0; i < script.LineCount(); ++i) {
        if (again.line(i).Code != script.line(i).Code || again.line(i).Params != script.line(i).Params)
            std::abort();
    }
    if (SerializeScript(again) != written)
        std::abort();

    QByteArray line(bytes.data(), bytes.size());
    ScrambleLine(line, size % 2 == 0);
    UnscrambleLine(line);
    if (size >= 4 && line != QByteArray(bytes.data(), bytes.size()))
        std::abort();
    return 0;
}
