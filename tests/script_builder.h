// Scripts for tests, written as "code<TAB>params" lines; "-- " in front comments a line out.
#pragma once

#include "script/catalogue.h"
#include "script/script.h"

#include <QStringList>

namespace velmo::test {

// One script line by command name: line(Cmd::GeheZu, "ziel").
inline QString line(int code, const QString &params = QString())
{
    return QString::number(code) + u'\t' + params;
}

inline Script makeScript(const QStringList &lines)
{
    Script s;
    for (QString l : lines) {
        ScriptLine line;
        if (l.startsWith(QLatin1String("-- "))) {
            line.Flags = LineFlag::CommentedOut;
            l.remove(0, 3);
        }
        const qsizetype tab = l.indexOf(u'\t');
        line.Code = l.left(tab).toInt();
        line.Params = tab < 0 ? QString() : l.mid(tab + 1);
        s.appendLine(line);
    }
    return s;
}

} // namespace velmo::test
