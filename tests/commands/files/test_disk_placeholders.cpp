// The drive placeholders and [ProgrammFür] through the expansion, on real mounts and a fake
// desktop configuration.
#include "files_test_util.h"

#include "platform/disks.h"
#include "platform/shell_association.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <sys/statvfs.h>

using namespace velmo;
using namespace velmo::test;

namespace {

QString expand(FileRun &r, const QString &text)
{
    QString t = text;
    r.ip.ExpandPlaceholders(t);
    return t;
}

// Sets environment variables for as long as it lives.
class EnvSettings {
public:
    void set(const char *name, const QByteArray &value)
    {
        m_old.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }
    ~EnvSettings()
    {
        for (auto it = m_old.rbegin(); it != m_old.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Old {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QList<Old> m_old;
};

// What the kernel says about the file system holding `path`, read without Qt's storage class
// (the product uses that class, so it cannot be the yardstick).
struct KernelDisk {
    qint64 total = -1;
    qint64 available = -1;
    QString label;
};

KernelDisk kernelDisk(const QString &path)
{
    KernelDisk d;
    struct statvfs s {};
    if (::statvfs(QFile::encodeName(path).constData(), &s) != 0)
        return d;
    d.total = qint64(s.f_blocks) * qint64(s.f_frsize);
    d.available = qint64(s.f_bavail) * qint64(s.f_frsize);
    // The mount holding the path is the one with the longest matching mount point; its source
    // has a label when /dev/disk/by-label points at it.
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return d;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    QString best, source;
    for (const QByteArray &line : mounts.readAll().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        const int dash = f.indexOf("-");
        if (f.size() < 5 || dash < 0 || dash + 2 >= f.size())
            continue;
        const QString point = QString::fromUtf8(f[4]).replace(QLatin1String("\\040"), QLatin1String(" "));
        const bool holds = canonical == point || canonical.startsWith(point.endsWith(u'/') ? point : point + u'/');
        if (holds && point.size() >= best.size()) {
            best = point;
            source = QString::fromUtf8(f[dash + 2]);
        }
    }
    const QDir labels(QStringLiteral("/dev/disk/by-label"));
    const QString device = QFileInfo(source).canonicalFilePath();
    for (const QFileInfo &link : labels.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (!device.isEmpty() && link.canonicalFilePath() == device)
            d.label = link.fileName().replace(QLatin1String("\\x20"), QLatin1String(" "));
    }
    return d;
}

} // namespace

TEST(DiskPlaceholders, TypesAndSizes)
{
    FileRun r;
    Tree t;
    const KernelDisk kernel = kernelDisk(t.path());
    ASSERT_GT(kernel.total, 0);
    EXPECT_EQ(expand(r, QStringLiteral("[DiskGröße ") + t.path() + u']'), QString::number(kernel.total));
    // Free space moves while other programs write; the answer must be the kernel's within 64 MiB.
    const qint64 free = expand(r, QStringLiteral("[DiskFrei ") + t.path() + u']').toLongLong();
    EXPECT_GT(free, 0);
    EXPECT_NEAR(double(free), double(kernelDisk(t.path()).available), 64.0 * 1024 * 1024);
    EXPECT_EQ(expand(r, QStringLiteral("[DiskName ") + t.path() + u']'), kernel.label);
    // An unmapped drive letter cannot be determined.
    EXPECT_EQ(expand(r, QStringLiteral("[DiskTyp Q:]")), QStringLiteral("1"));
    EXPECT_EQ(expand(r, QStringLiteral("[DiskGröße Q]")), QStringLiteral("0"));
    // C: is the root; its type is one of the known numbers.
    const int root = expand(r, QStringLiteral("[DiskTyp C:\\]")).toInt();
    EXPECT_TRUE(root >= 2 && root <= 6) << root;
    if (QStorageInfo(QStringLiteral("/dev/shm")).fileSystemType() == "tmpfs") {
        EXPECT_EQ(expand(r, QStringLiteral("[DiskTyp /dev/shm]")), QStringLiteral("6"));
    }
    if (QStorageInfo(QStringLiteral("/proc")).fileSystemType() == "proc") {
        EXPECT_EQ(QueryDisk(QStringLiteral("/proc")).type, 3);
    }
}

TEST(ProgrammFuer, DefaultApplicationOfTheFileType)
{
    Tree t;
    const QString program = t.path(QStringLiteral("bin/velmo-editor"));
    t.write(QStringLiteral("bin/velmo-editor"), "#!/bin/sh\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    t.write(QStringLiteral("data/applications/velmo-test.desktop"),
            "[Desktop Entry]\nType=Application\nName=Velmo Test\nExec=" + program.toUtf8() + " %f\n");
    t.write(QStringLiteral("config/mimeapps.list"), "[Default Applications]\ntext/plain=velmo-test.desktop;\n");
    t.write(QStringLiteral("brief.txt"), "Hallo\n");
    EnvSettings env;
    env.set("XDG_CONFIG_HOME", QFile::encodeName(t.path(QStringLiteral("config"))));
    env.set("XDG_CONFIG_DIRS", QFile::encodeName(t.path(QStringLiteral("leer"))));
    env.set("XDG_DATA_HOME", QFile::encodeName(t.path(QStringLiteral("data"))));
    // The MIME database stays reachable; its folder has no mimeapps.list of its own on Debian.
    env.set("XDG_DATA_DIRS", QFile::encodeName(t.path(QStringLiteral("leer"))) + ":/usr/share");
    env.set("XDG_CURRENT_DESKTOP", "");

    FileRun r;
    EXPECT_EQ(DefaultApplication(QStringLiteral("text/plain")), QStringLiteral("velmo-test.desktop"));
    EXPECT_EQ(ProgramForFile(t.path(QStringLiteral("brief.txt"))), program);
    EXPECT_EQ(expand(r, QStringLiteral("[ProgrammFür ") + t.path(QStringLiteral("brief.txt")) + u']'), program);
    EXPECT_EQ(expand(r, QStringLiteral("[ProgrammFür ") + t.path(QStringLiteral("fehlt.txt")) + u']'), QString());
    t.write(QStringLiteral("bild.velmo-unbekannt"), QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ(expand(r, QStringLiteral("[ProgrammFür ") + t.path(QStringLiteral("bild.velmo-unbekannt")) + u']'), QString());
}
