#include "test_util.h"

#include "platform/user_locale.h"

#include <QFile>

namespace velmo::test {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

LocaleGuard::LocaleGuard(QLocale::Language language) : m_old(QLocale())
{
    SetUserLocale(QLocale(language, language == QLocale::German ? QLocale::Germany : QLocale::UnitedStates));
}

LocaleGuard::~LocaleGuard() { SetUserLocale(m_old); }

} // namespace velmo::test
