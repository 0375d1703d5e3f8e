/*
 * Turns a script's dial value into a started call. The first comma-separated field must pass
 * IsDialableNumber, is percent-encoded into a "tel:" URL, and is handed to the desktop's tel
 * handler, which runs as a detached process.
 */
#include "telephony.h"

#include "platform/shell_association.h"
#include "script/params.h"

#include <QProcess>
#include <QUrl>

namespace velmo {

bool IsDialableNumber(const QString &number)
{
    bool digit = false;
    for (const QChar c : number) {
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (!QStringView(u" +()-/.*#pwPW").contains(c))
            return false;
    }
    return digit;
}

QString TelUrl(const QString &number)
{
    // "+ ( ) *" stay literal, so "+49 (30) 1*" becomes "tel:+49%20(30)%201*".
    return QStringLiteral("tel:") + QString::fromLatin1(QUrl::toPercentEncoding(number, "+()*"));
}

int DialNumber(const QString &value)
{
    const QString number = TrimBlanks(value.section(u',', 0, 0));
    if (!IsDialableNumber(number))
        return -4;
    const QStringList command = CommandForUrl(QStringLiteral("x-scheme-handler/tel"), TelUrl(number));
    if (command.isEmpty())
        return -2;
    return QProcess::startDetached(command.first(), command.mid(1)) ? 0 : -1;
}

} // namespace velmo
