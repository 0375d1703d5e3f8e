// libFuzzer target for the line renderer: the first byte picks the command code, the rest is
// the parameter string; rendering must neither crash nor lose the command name.
#include "editor/core/render.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    ScriptLine line;
    line.Code = int(data[0] % 60);
    line.Params = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    line.Flags = data[0] >> 6;
    const QString text = RowText(line, int(data[0] % 7), RowTextOptions{});
    if (!text.trimmed().startsWith(CommandName(line.Code).trimmed()))
        std::abort();
    RenderLine(line.Code, QString::fromLatin1(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    return 0;
}
