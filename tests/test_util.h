// Small helpers shared by the tests: temporary folders, file contents, locale pinning.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QLocale>
#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace velmo::test {

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);
// A silent 8 kHz mono 8-bit wave file of the given length.
QByteArray silentWave(int ms);

// Pins the default locale for one test and puts the old one back afterwards.
class LocaleGuard {
public:
    explicit LocaleGuard(QLocale::Language language);
    ~LocaleGuard();

private:
    QLocale m_old;
};

// Sets an environment variable for one test and puts the old value (or its absence) back.
class EnvGuard {
public:
    EnvGuard(const char *name, const QString &value) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_old = qgetenv(name);
        qputenv(name, value.toLocal8Bit());
    }
    ~EnvGuard()
    {
        if (m_old)
            qputenv(m_name, *m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    std::optional<QByteArray> m_old;
};

// Changes the current folder for one test.
class CurrentDirGuard {
public:
    explicit CurrentDirGuard(const QString &dir) : m_old(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~CurrentDirGuard() { QDir::setCurrent(m_old); }

private:
    QString m_old;
};

} // namespace velmo::test
