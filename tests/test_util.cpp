#include "test_util.h"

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
    QLocale::setDefault(QLocale(language, language == QLocale::German ? QLocale::Germany : QLocale::UnitedStates));
}

LocaleGuard::~LocaleGuard() { QLocale::setDefault(m_old); }

} // namespace velmo::test
