// Small helpers shared by the tests: temporary folders, file contents, locale pinning.
#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QTemporaryDir>

namespace velmo::test {

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);

// Pins the default locale for one test and puts the old one back afterwards.
class LocaleGuard {
public:
    explicit LocaleGuard(QLocale::Language language);
    ~LocaleGuard();

private:
    QLocale m_old;
};

} // namespace velmo::test
