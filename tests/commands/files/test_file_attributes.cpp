// Attribute bits on Linux: write bits, dot-names and the xattr; archive follows changes.
#include "files_test_util.h"

#include "platform/file_attributes.h"

#include <QDateTime>
#include <sys/stat.h>
#include <utime.h>

using namespace velmo;
using namespace velmo::test;

TEST(FileAttributes, RoundTripAndArchiveFollowsChanges)
{
    Tree t;
    t.write(QStringLiteral("f.txt"), "x");
    t.write(QStringLiteral(".punkt"), "x");
    QDir().mkpath(t.path(QStringLiteral("ordner")));
    const QString f = t.path(QStringLiteral("f.txt"));
    // A new plain file reads as Archive only, and a name starting with a dot adds Hidden.
    EXPECT_EQ(ReadAttributes(f), Attr::Archive);
    EXPECT_EQ(ReadAttributes(t.path(QStringLiteral(".punkt"))), Attr::Hidden | Attr::Archive);
    EXPECT_EQ(ReadAttributes(t.path(QStringLiteral("ordner"))) & Attr::Folder, Attr::Folder);
    int error = 0;
    // A missing path reads as -1, and errno ENOENT is passed out through the second argument.
    EXPECT_EQ(ReadAttributes(t.path(QStringLiteral("fehlt")), &error), -1);
    EXPECT_EQ(error, ENOENT);

    // Each combination, zero included, must read back exactly as written.
    for (int bits : {0, 1, 2, 4, 32, 1 | 2 | 4 | 32, 2 | 4}) {
        SCOPED_TRACE(bits);
        ASSERT_EQ(WriteAttributes(f, bits), 0);
        EXPECT_EQ(ReadAttributes(f), bits);
    }
    ASSERT_EQ(WriteAttributes(f, Attr::ReadOnly), 0);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &st), 0);
    // ReadOnly removes write permission for owner, group and others alike.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    // A new modification time sets the archive bit again.
    ASSERT_EQ(WriteAttributes(f, Attr::Hidden), 0);
    // Moving the modification time 60 s ahead counts as a change, so Archive comes back.
    utimbuf later{QDateTime::currentSecsSinceEpoch() + 60, QDateTime::currentSecsSinceEpoch() + 60};
    ASSERT_EQ(::utime(QFile::encodeName(f).constData(), &later), 0);
    EXPECT_EQ(ReadAttributes(f), Attr::Hidden | Attr::Archive);
    // A dot-name stays hidden.
    ASSERT_EQ(WriteAttributes(t.path(QStringLiteral(".punkt")), Attr::Archive), 0);
    EXPECT_EQ(ReadAttributes(t.path(QStringLiteral(".punkt"))), Attr::Hidden | Attr::Archive);
}
