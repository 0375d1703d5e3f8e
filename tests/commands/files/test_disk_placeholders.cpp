// The drive placeholders and [ProgrammFür] through the expansion, on real mounts and a fake
// desktop configuration.
#include "files_test_util.h"

#include "platform/disks.h"
#include "platform/shell_association.h"

#include <QStorageInfo>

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

} // namespace

TEST(DiskPlaceholders, TypesAndSizes)
{
    FileRun r;
    Tree t;
    const QStorageInfo temp(t.path());
    EXPECT_EQ(expand(r, QStringLiteral("[DiskGröße ") + t.path() + u']'), QString::number(temp.bytesTotal()));
    const qint64 free = expand(r, QStringLiteral("[DiskFrei ") + t.path() + u']').toLongLong();
    EXPECT_GT(free, 0);
    EXPECT_LE(free, temp.bytesTotal());
    EXPECT_EQ(expand(r, QStringLiteral("[DiskName ") + t.path() + u']'), temp.name());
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
