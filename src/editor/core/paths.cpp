// Path shortening relative to the program folder.
#include "paths.h"

namespace velmo {

QString RelativePath(const QString &path, const QString &programDir)
{
    if (programDir.isEmpty())
        return path;
    QString prefix = programDir;
    if (!prefix.endsWith(u'/'))
        prefix += u'/';
    return path.startsWith(prefix) ? path.mid(prefix.size()) : path;
}

} // namespace velmo
