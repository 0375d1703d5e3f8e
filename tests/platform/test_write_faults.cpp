// Writers under real faults: a file-size limit in a child process, a folder the user may not
// write, links planted by another user in a shared folder, and several writers at once.
#include "platform/file_ops.h"
#include "platform/private_profile.h"
#include "test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmo;
using namespace velmo::test;

namespace {

constexpr uid_t kNobody = 65534;

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

struct ChildOptions {
    rlim_t fileLimit = RLIM_INFINITY;
    bool ignoreSizeSignal = true;
    bool asNobody = false;
};

// Runs fn in a forked child; its result as exit status, or 128 + the signal that ended it.
int inChild(const ChildOptions &o, const std::function<int()> &fn)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (o.ignoreSizeSignal)
            IgnoreFileSizeSignal();
        if (o.asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(99);
        const rlimit limit{o.fileLimit, o.fileLimit};
        if (o.fileLimit != RLIM_INFINITY)
            ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(fn());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

// Every writer that replaces a whole file, under a file-size limit below the new content: the
// write fails, the old file stays byte for byte, and no temporary file stays beside it.
TEST(WriteFaults, SizeLimitNeverReplacesTheOldFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("alt.ini"));
    const QByteArray old = "[S]\r\nalt=1\r\n";
    const QString big(20000, u'x');
    struct Case {
        const char *name;
        std::function<int()> write;
    };
    const Case cases[] = {
        {"CommitFile", [&] { return CommitFile(file, big.toUtf8()); }},
        {"ReplacingWriter in pieces",
         [&] {
             ReplacingWriter out(file);
             out.open();
             for (int i = 0; i < 20; ++i)
                 out.write(QByteArray(1000, 'y'));
             return out.commit();
         }},
        {"WriteProfileString", [&] { return WriteProfileString(file, "S", "neu", big) ? 0 : 1; }},
        {"AppendToFile", [&] { return AppendToFile(file, big.toUtf8()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file, old);
        const int result = inChild({.fileLimit = 4096}, c.write);
        EXPECT_NE(result, 0);
        EXPECT_LT(result, 128) << "ended by a signal";
        EXPECT_EQ(readFile(file), old);
        EXPECT_EQ(entriesOf(dir.path()), QStringList{"alt.ini"});
    }
    // Below the limit the same writers succeed.
    EXPECT_EQ(inChild({.fileLimit = 4096}, [&] { return CommitFile(file, "neu"); }), 0);
    EXPECT_EQ(readFile(file), "neu");
}

// A copy over an old file killed half way (the limit's signal not ignored): the old file stays
// and no temporary file is left beside it.
TEST(WriteFaults, CopyKilledHalfWayLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("gross.bin"));
    QDir().mkpath(dir.filePath(QStringLiteral("ziel")));
    const QString target = dir.filePath(QStringLiteral("ziel/gross.bin"));
    writeFile(source, QByteArray(1 << 20, 'g'));
    writeFile(target, "alt");
    EXPECT_EQ(inChild({.fileLimit = 100000, .ignoreSizeSignal = false}, [&] { return CopyFileSafely(source, target); }),
              128 + SIGXFSZ);
    EXPECT_EQ(readFile(target), "alt");
    EXPECT_EQ(entriesOf(dir.filePath(QStringLiteral("ziel"))), QStringList{"gross.bin"});
}

// An INI file in a folder its writers may not create files in: no lock file beside it, no
// entry lost among several writers, and an interrupted rewrite is undone by the next writer.
class ReadOnlyFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        asNobody = ::geteuid() == 0; // root writes any folder: the writers run as another user
        state = dir.filePath(QStringLiteral("state"));
        QDir().mkpath(state);
        folder = dir.filePath(QStringLiteral("geteilt"));
        QDir().mkpath(folder);
        ini = folder + QStringLiteral("/p.ini");
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        if (asNobody) {
            ASSERT_EQ(::chown(QFile::encodeName(state).constData(), kNobody, kNobody), 0);
        }
    }
    void TearDown() override { ::chmod(QFile::encodeName(folder).constData(), 0755); }

    void prepare(const QByteArray &content)
    {
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        writeFile(ini, content);
        ::chmod(QFile::encodeName(ini).constData(), 0666);
        ::chmod(QFile::encodeName(folder).constData(), 0555);
    }

    QTemporaryDir dir;
    bool asNobody = false;
    QString state, folder, ini;
};

TEST_F(ReadOnlyFolder, WritersTakeTurnsWithoutALockFileBesideIt)
{
    EnvGuard home("XDG_STATE_HOME", state);
    prepare("[P0]\r\nalt=1\r\n");
    constexpr int kWriters = 4, kEntries = 40;
    std::vector<pid_t> pids;
    for (int w = 1; w <= kWriters; ++w) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::_exit(inChild({.asNobody = asNobody}, [&] {
                for (int i = 1; i <= kEntries; ++i) {
                    if (!WriteProfileString(ini, QStringLiteral("P%1").arg(w), QStringLiteral("K%1").arg(i),
                                            QString::number(i)))
                        return 1;
                }
                return 0;
            }));
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(GetProfileString(ini, "P0", "alt", ""), "1");
    for (int w = 1; w <= kWriters; ++w)
        EXPECT_EQ(ProfileEntries(ini, QStringLiteral("P%1").arg(w)).size(), kEntries) << w;
    EXPECT_EQ(entriesOf(folder), QStringList{"p.ini"});
    // Nothing stays in the journal once every rewrite is complete.
    EXPECT_TRUE(entriesOf(state + QStringLiteral("/velmo/ini-journal")).isEmpty());
}

TEST_F(ReadOnlyFolder, FailedOrInterruptedRewriteLeavesTheOldContent)
{
    EnvGuard home("XDG_STATE_HOME", state);
    QByteArray old = "[S]\r\n";
    for (int i = 0; i < 200; ++i)
        old += "k" + QByteArray::number(i) + "=" + QByteArray(20, 'v') + "\r\n";
    const QString big(8000, u'x');

    // A full file system (the size limit): the rewrite fails and puts the old content back.
    prepare(old);
    EXPECT_EQ(inChild({.fileLimit = 6000, .asNobody = asNobody}, [&] { return WriteProfileString(ini, "S", "neu", big) ? 0 : 1; }),
              1);
    EXPECT_EQ(readFile(ini), old);

    // The writer is killed half way (the limit's signal not ignored): the file is cut, but the
    // next writer puts the old content back before it changes anything.
    EXPECT_EQ(inChild({.fileLimit = 6000, .ignoreSizeSignal = false, .asNobody = asNobody},
                      [&] { return WriteProfileString(ini, "S", "neu", big) ? 0 : 1; }),
              128 + SIGXFSZ);
    EXPECT_NE(readFile(ini), old);
    EXPECT_EQ(inChild({.asNobody = asNobody}, [&] { return WriteProfileString(ini, "S", "danach", "2") ? 0 : 1; }), 0);
    EXPECT_EQ(readFile(ini), old + "danach=2\r\n");
    EXPECT_EQ(entriesOf(folder), QStringList{"p.ini"});
}

// Links planted by another user in a sticky, world-writable folder are never written through;
// the user's own links there still are.
TEST(PlantedLinks, WritersRefuseAnotherUsersLinkInASharedFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user can only be made as root";
    QTemporaryDir dir;
    const QString shared = dir.filePath(QStringLiteral("tmp"));
    const QString victim = dir.filePath(QStringLiteral("opfer"));
    QDir().mkpath(shared);
    QDir().mkpath(victim);
    ::chmod(QFile::encodeName(shared).constData(), 01777);
    const QByteArray secret = "[S]\r\ngeheim=1\r\n";
    struct Case {
        const char *name;
        std::function<int(const QString &)> write;
    };
    const Case cases[] = {
        {"CommitFile", [](const QString &p) { return CommitFile(p, "boese"); }},
        {"AppendToFile", [](const QString &p) { return AppendToFile(p, "boese"); }},
        {"WriteAtOffset", [](const QString &p) { return WriteAtOffset(p, 0, "boese"); }},
        {"WriteProfileString", [](const QString &p) { return WriteProfileString(p, "S", "x", "boese") ? 0 : 1; }},
        {"CopyFileSafely",
         [&](const QString &p) {
             writeFile(dir.filePath(QStringLiteral("quelle")), "boese");
             return CopyFileSafely(dir.filePath(QStringLiteral("quelle")), p);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = victim + QStringLiteral("/secret.ini");
        const QString link = shared + QStringLiteral("/log.ini");
        writeFile(target, secret);
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(target, link));
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), kNobody, kNobody), 0);
        EXPECT_NE(c.write(link), 0);
        EXPECT_EQ(readFile(target), secret);
        EXPECT_TRUE(QFileInfo(link).isSymLink());

        // The user's own link in the same folder is written through and stays a link.
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), 0, 0), 0);
        EXPECT_EQ(c.write(link), 0);
        EXPECT_NE(readFile(target), secret);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
}
