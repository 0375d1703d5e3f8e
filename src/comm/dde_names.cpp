/*
 * Turns the DDE service and topic names a script uses into bus-name elements and joins them under
 * kDdeInterface. A per-process variant appends the pid. The program's own service name is derived
 * from how it was started.
 */
#include "dde_names.h"

#include "script/encoding.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace velmo {

// For example, "my-app" becomes MY_002DAPP and "1x" becomes _1X.
QString DdeNameElement(const QString &name)
{
    const QString upper = UpperText(name);
    QString out;
    for (const QChar c : upper) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            out += c;
        else
            out += QStringLiteral("_%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    }
    if (out.isEmpty() || out.front().isDigit())
        out.prepend(u'_');
    return out;
}

QString DdeBusName(const QString &service, const QString &topic)
{
    return QLatin1String(kDdeInterface) + u'.' + DdeNameElement(service) + u'.' + DdeNameElement(topic);
}

QString DdeProcessBusName(const QString &service, const QString &topic, qint64 pid)
{
    return DdeBusName(service, topic) + QStringLiteral(".P") + QString::number(pid);
}

QString DdeOwnService()
{
    // The name the program was started under, as a built executable's own name counts.
    const QStringList args = QCoreApplication::arguments();
    const QString file = QFileInfo(args.isEmpty() ? QCoreApplication::applicationFilePath() : args.first()).fileName();
    const qsizetype dot = file.lastIndexOf(u'.');
    // Only the last extension is cut. A leading dot keeps the whole name, so "tool.bin" gives tool
    // and ".hidden" stays .hidden.
    return dot > 0 ? file.left(dot) : file;
}

} // namespace velmo
