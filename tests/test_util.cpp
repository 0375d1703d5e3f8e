/*
 * Backs the shared test helpers: file reads and writes that fail without reporting, LocaleGuard
 * switching the user locale through SetUserLocale and back, and a silent PCM wave file built in
 * memory.
 */
#include "test_util.h"

#include "platform/user_locale.h"

#include <QFile>

namespace velmo::test {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, just like an empty file; writeFile likewise
    // drops a failed open.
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

QByteArray silentWave(int ms)
{
    // 8000 one-byte samples per second: 250 ms gives 2000 data bytes behind the 44-byte header;
    // 0x80 is the unsigned 8-bit midpoint, which is silence.
    const quint32 samples = quint32(8 * ms);
    QByteArray b;
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](quint16 v) {
        b.append(char(v & 0xFF));
        b.append(char(v >> 8));
    };
    b += "RIFF";
    u32(36 + samples);
    b += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(8000);
    u16(1);
    u16(8);
    b += "data";
    u32(samples);
    b += QByteArray(int(samples), char(0x80));
    return b;
}

} // namespace velmo::test
