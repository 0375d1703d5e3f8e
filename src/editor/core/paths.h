// Path shortening for captions and the settings file.
#pragma once

#include <QString>

namespace velmo {

// path without the leading programDir + "/" (case-sensitive: different folders on Linux).
QString RelativePath(const QString &path, const QString &programDir);

} // namespace velmo
