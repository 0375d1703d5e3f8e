// File operations on open folders: copies that never show a half-written name, and new folders
// filled out of sight that take their name in one step.
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// Makes every missing parent folder before writing, so a test can name a file inside folders that
// are not there yet.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    writeFile(path, bytes);
}

// Lists every entry, including hidden and dot names but not "." and "..". The list is sorted so
// comparisons do not depend on folder order, and a leftover staging folder would show up in it.
QStringList names(const QString &folder)
{
    QStringList list = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

// CopyFileSafely returns 0 on success or an errno value. The second file is 3 << 20 = 3 MiB, so
// the test covers a copy far larger than the small one.
TEST(FileOps, CopyBetweenOpenFolders)
{
    QTemporaryDir dir;
    const QString base = dir.path();
    QDir().mkpath(base + QStringLiteral("/a"));
    QDir().mkpath(base + QStringLiteral("/z"));
    write(base + QStringLiteral("/a/klein.txt"), "klein");
    write(base + QStringLiteral("/a/gross.bin"), QByteArray(3 << 20, 'g'));
    const FolderHandle source(base + QStringLiteral("/a"));
    // The trailing slash is given on purpose: path() returns the encoded folder path without it.
    const FolderHandle target(base + QStringLiteral("/z/"));
    ASSERT_TRUE(source.isOpen());
    EXPECT_EQ(target.path(), QFile::encodeName(base + QStringLiteral("/z")));
    // The options are given in brace form for one call; the second call uses the defaults.
    EXPECT_EQ(CopyFileSafely(source, "klein.txt", target, "klein.txt", {Attr::Archive, false, false}), 0);
    EXPECT_EQ(CopyFileSafely(source, "gross.bin", target, "gross.bin"), 0);
    EXPECT_EQ(readFile(base + QStringLiteral("/z/klein.txt")), QByteArray("klein"));
    EXPECT_EQ(readFile(base + QStringLiteral("/z/gross.bin")), QByteArray(3 << 20, 'g'));
    // Replacing an existing file, and the errors of a missing source and a missing folder.
    write(base + QStringLiteral("/a/klein.txt"), "anders");
    // With the defaults, copying onto a name that exists replaces its content.
    EXPECT_EQ(CopyFileSafely(source, "klein.txt", target, "klein.txt"), 0);
    EXPECT_EQ(readFile(base + QStringLiteral("/z/klein.txt")), QByteArray("anders"));
    EXPECT_EQ(CopyFileSafely(source, "fehlt.txt", target, "fehlt.txt"), ENOENT);
    // A handle that fails to open keeps its errno. A copy into such a handle reports that same
    // error, and an empty path gives ENOENT as well.
    const FolderHandle missing(base + QStringLiteral("/nicht/da"));
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(missing.error(), ENOENT);
    EXPECT_EQ(CopyFileSafely(source, "klein.txt", missing, "klein.txt"), ENOENT);
    EXPECT_EQ(FolderHandle(QString()).error(), ENOENT);
    // Only the two copied names remain, so neither the replacing copy nor the failed ones left a
    // temporary name in the target.
    EXPECT_EQ(names(base + QStringLiteral("/z")), (QStringList{"gross.bin", "klein.txt"}));
}

TEST(FileOps, ListedAttributesReadTheStoredBits)
{
    QTemporaryDir dir;
    const QString base = dir.path();
    write(base + QStringLiteral("/normal.txt"), "n");
    write(base + QStringLiteral("/system.txt"), "s");
    write(base + QStringLiteral("/gesichert.txt"), "g");
    write(base + QStringLiteral("/.punkt"), "p");
    ASSERT_EQ(WriteAttributes(base + QStringLiteral("/system.txt"), Attr::System | Attr::Archive), 0);
    ASSERT_EQ(WriteAttributes(base + QStringLiteral("/gesichert.txt"), Attr::ReadOnly), 0);
    const FolderHandle folder(base);
    // The flag starts true, so the false after the first call shows that the function cleared it.
    bool readOnlyKnown = true;
    EXPECT_EQ(ListedFileAttributes(folder, "normal.txt", &readOnlyKnown), Attr::Archive);
    EXPECT_FALSE(readOnlyKnown);
    EXPECT_EQ(ListedFileAttributes(folder, "system.txt", &readOnlyKnown), Attr::System | Attr::Archive);
    // A name starting with a dot reads as Hidden even though no attribute was written for it.
    EXPECT_EQ(ListedFileAttributes(folder, ".punkt", &readOnlyKnown), Attr::Hidden | Attr::Archive);
    // A cleared archive bit needs the time: the whole status is read, read-only included.
    EXPECT_EQ(ListedFileAttributes(folder, "gesichert.txt", &readOnlyKnown), Attr::ReadOnly);
    EXPECT_TRUE(readOnlyKnown);
    // A missing name gives -1 instead of an attribute set.
    EXPECT_EQ(ListedFileAttributes(folder, "fehlt.txt", &readOnlyKnown), -1);
    // mtime starts at 0, so the check below shows that ReadAttributes filled it.
    qint64 mtime = 0;
    EXPECT_EQ(ReadAttributes(folder, "gesichert.txt", nullptr, &mtime), Attr::ReadOnly);
    EXPECT_GT(mtime, 0);
}

TEST(FileOps, StagedFolderTakesItsNameInOneStep)
{
    QTemporaryDir dir;
    const QString base = dir.path();
    write(base + QStringLiteral("/q/1.txt"), "eins");
    const FolderHandle source(base + QStringLiteral("/q"));
    {
        StagedFolder staged;
        // begin accepts a trailing slash and makes the missing level "neu" at once.
        ASSERT_TRUE(staged.begin(base + QStringLiteral("/neu/unten/")));
        // The levels above are made at once; the folder itself is hidden until it has its name.
        EXPECT_EQ(names(base + QStringLiteral("/neu")).size(), 1);
        EXPECT_TRUE(names(base + QStringLiteral("/neu")).first().startsWith(u'.'));
        EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/neu/unten")));
        CopyOptions options;
        // The copy goes into a folder that is not published yet and must not find the name already
        // there.
        options.mayExist = false;
        options.unpublished = true;
        EXPECT_EQ(CopyFileSafely(source, "1.txt", staged.folder(), "1.txt", options), 0);
        EXPECT_EQ(staged.publish(), 0);
        // After a successful publish the object is no longer active, so leaving the block has
        // nothing to undo.
        EXPECT_FALSE(staged.active());
    }
    // The hidden staging name is gone: the folder appears only under its final name, holding the
    // copied file.
    EXPECT_EQ(names(base + QStringLiteral("/neu")), QStringList{"unten"});
    EXPECT_EQ(readFile(base + QStringLiteral("/neu/unten/1.txt")), QByteArray("eins"));

    // Only for a folder that is not there yet.
    StagedFolder again;
    // begin refuses a target that already exists and stays inactive.
    EXPECT_FALSE(again.begin(base + QStringLiteral("/neu/unten")));
    EXPECT_FALSE(again.active());
}

TEST(FileOps, StagedFolderNeverReplacesAFolderThatAppeared)
{
    QTemporaryDir dir;
    const QString base = dir.path();
    write(base + QStringLiteral("/q/1.txt"), "eins");
    const FolderHandle source(base + QStringLiteral("/q"));
    StagedFolder staged;
    ASSERT_TRUE(staged.begin(base + QStringLiteral("/z")));
    CopyOptions options;
    options.unpublished = true;
    ASSERT_EQ(CopyFileSafely(source, "1.txt", staged.folder(), "1.txt", options), 0);
    // A file appears under the target name before publish, so the name is now taken by a folder
    // the stage did not make.
    write(base + QStringLiteral("/z/fremd.txt"), "fremd");
    // publish fails rather than replace that folder, and the stage stays active so it can still be
    // discarded.
    EXPECT_NE(staged.publish(), 0);
    EXPECT_TRUE(staged.active());
    staged.discard();
    EXPECT_FALSE(staged.active());
    // discard removes only the hidden staging folder. The folder that appeared keeps its one file.
    EXPECT_EQ(names(base), (QStringList{"q", "z"}));
    EXPECT_EQ(names(base + QStringLiteral("/z")), QStringList{"fremd.txt"});
}

TEST(FileOps, FailedCopyLeavesNothingInAStagedFolder)
{
    QTemporaryDir dir;
    const QString base = dir.path();
    write(base + QStringLiteral("/q/gross.bin"), QByteArray(200000, 'g'));
    const FolderHandle source(base + QStringLiteral("/q"));
    StagedFolder staged;
    ASSERT_TRUE(staged.begin(base + QStringLiteral("/z")));
    CopyOptions options;
    options.unpublished = true;
    // Writes of this process stop at 100000 bytes for a moment: the copy fails for real.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100000, old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int error = CopyFileSafely(source, "gross.bin", staged.folder(), "gross.bin", options);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(error, EFBIG);
    // The failed copy leaves no partial file in the staging folder.
    EXPECT_TRUE(names(QString::fromUtf8(staged.folder().path())).isEmpty());
    // An empty stage still publishes, and the target appears empty.
    EXPECT_EQ(staged.publish(), 0);
    EXPECT_TRUE(names(base + QStringLiteral("/z")).isEmpty());
}
