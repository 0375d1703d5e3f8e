// File-system work for the file commands, with errno results: open folders, a copy that never
// leaves a half-written target, new folders filled out of sight, removal and renaming, and a
// one-pass folder scan.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

namespace velmo {

// An open folder. Files in it are reached by their name alone, so that work on many files of
// one folder does not walk the whole path again for every file.
class FolderHandle {
public:
    FolderHandle() = default;
    // Opens a native folder path (links followed); error() tells why when it fails.
    explicit FolderHandle(const QString &folder);
    // The same for a folder named relative to an open one (native bytes).
    FolderHandle(const FolderHandle &parent, const QByteArray &name);
    ~FolderHandle();
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int error() const { return m_error; }
    // The folder's native path and the path of a name in it.
    const QByteArray &path() const { return m_path; }
    QByteArray pathOf(const QByteArray &name) const;
    int descriptor() const { return m_fd; }

private:
    int m_fd = -1;
    int m_error = 0;
    QByteArray m_path;
};

struct CopyOptions {
    // Attribute bits the new file gets (ReadOnly comes with the mode); -1 keeps the source's mode only.
    int attributes = -1;
    // Flush the data to the disk before the new file takes its name (a move deletes the source next).
    bool durable = false;
    // False when the caller knows that no entry of the target's name exists (saves a lookup).
    bool mayExist = true;
    // The target folder is a StagedFolder that nobody can see yet: a new file is written under
    // its own name there at once, as no one can find it before the folder takes its name.
    bool unpublished = false;
};

// A folder about to be created and filled, made under a hidden name in its parent that it
// exchanges for its own name in one step, once filled or before anything else may look (a
// file copied into it then needs no unnamed file and link of its own, which costs the kernel
// a good deal more than a plain new file).
class StagedFolder {
public:
    StagedFolder() = default;
    // Gives the folder its name, or removes it when that fails: nothing stays hidden.
    ~StagedFolder();
    StagedFolder(const StagedFolder &) = delete;
    StagedFolder &operator=(const StagedFolder &) = delete;

    // Makes the hidden folder for a native folder path that does not exist (creating missing
    // levels above it); false, with nothing hidden made, when it cannot be done that way.
    bool begin(const QString &folder);
    bool active() const { return m_active; }
    // The hidden folder while active.
    const FolderHandle &folder() const { return *m_folder; }
    // Gives the folder its name; 0, or errno with the folder still hidden (then discard it).
    int publish();
    // Removes the hidden folder with everything in it.
    void discard();

private:
    bool m_active = false;
    std::unique_ptr<FolderHandle> m_parent;
    std::unique_ptr<FolderHandle> m_folder;
    QByteArray m_hidden;
    QByteArray m_name;
    static std::atomic<bool> s_noReplace; // false once renameat2 could not refuse to replace
};

// Copies source to target through a temporary name in the target's folder: the data in large
// kernel-side blocks, then mode, modification time and attributes, a size check, and the rename.
// A failure removes the temporary file and leaves an existing target as it was. A read-only
// target is refused (EACCES) as the attribute says, whoever runs the program. Returns 0 or errno.
int CopyFileSafely(const QString &source, const QString &target, const CopyOptions &options = {});
// The same for names inside open folders (native bytes); what a copy of many files uses.
int CopyFileSafely(const FolderHandle &sourceFolder, const QByteArray &sourceName, const FolderHandle &targetFolder,
                   const QByteArray &targetName, const CopyOptions &options = {});

// A new name in folder that does not exist yet, created empty with mode 0600 (O_EXCL); the
// name starts with "." so listings pass over it. Returns the native path, or empty with *error.
QString CreateTemporaryIn(const QString &folder, const QString &hint, int *error);

// Where a write to path lands: path itself, or the file a link there points to (a link is
// written through and stays a link; a dangling one is replaced). A link another user planted in
// a sticky, world-writable folder is refused (EACCES), as the kernel refuses its own opens
// through one. A NUL in the name is refused (EINVAL). 0 or errno.
int WriteTargetOf(const QString &path, QString &target);
// open(2) with O_CLOEXEC that follows a link at path only where WriteTargetOf would; fd or -errno.
int OpenForWrite(const QString &path, int flags, unsigned mode = 0666);

// Writers of one file take turns through an exclusive lock on the file itself, so nothing else
// is ever made beside it (a folder the user may not write still gets its lock). A rewrite gives
// the name a new file: a writer that waited on the old one sees that and locks the new one.
// Held until destroyed.
class FileLock {
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    enum class Result { Locked, Missing, Failed };
    // Locks the file at path, which names no link (see WriteTargetOf); creates it empty when
    // create is set and it is missing. *error tells why it failed.
    Result acquire(const QString &path, bool create, int *error = nullptr);
    void release();
    // A read-only descriptor of the locked file and its status when locked.
    int descriptor() const { return m_fd; }
    qint64 size() const { return m_size; }
    bool writable() const { return m_writable; }
    quint64 device() const { return m_dev; }
    quint64 inode() const { return m_ino; }
    // Whether acquire made the file (empty).
    bool created() const { return m_created; }

private:
    int m_fd = -1;
    bool m_created = false;
    bool m_writable = false;
    qint64 m_size = 0;
    quint64 m_dev = 0, m_ino = 0;
};

// Writes a file anew without ever leaving it half-written under its name: the bytes go to a
// temporary file in the same folder, which is flushed to the disk and then takes the name on
// commit. A replaced file's mode and kept attributes carry over; a read-only one is refused
// (EACCES). Errors are errno values and stick: after the first one every call returns it and
// commit removes the temporary file, so a full disk never replaces the old file.
class ReplacingWriter {
public:
    explicit ReplacingWriter(const QString &target) : m_target(target) {}
    ~ReplacingWriter();
    ReplacingWriter(const ReplacingWriter &) = delete;
    ReplacingWriter &operator=(const ReplacingWriter &) = delete;

    int open();
    int write(const char *data, qint64 size);
    int write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    int commit();
    int error() const { return m_error; }
    // The temporary file while open, for writers that stream through a QFile of their own.
    int descriptor() const { return m_fd; }

private:
    void discard();
    QString m_target;
    QString m_temp;
    int m_fd = -1;
    int m_error = 0;
};

// The whole content of a file replaced in one step as ReplacingWriter does it; mode >= 0 gives
// the file that mode. 0 or errno.
int CommitFile(const QString &path, const QByteArray &bytes, int mode = -1);

// A write past the file-size limit fails with EFBIG instead of ending the program (SIGXFSZ);
// every program that writes files calls this at its start.
void IgnoreFileSizeSignal();

// Reads a whole file; 0 or errno.
int ReadWholeFile(const QString &path, QByteArray &bytes);
// Appends bytes; on a failure the file is cut back to its old length. 0 or errno (read-only: EACCES).
int AppendToFile(const QString &path, const QByteArray &bytes);
// Writes bytes at a 0-based offset without truncating. 0 or errno (read-only: EACCES).
int WriteAtOffset(const QString &path, qint64 offset, const QByteArray &bytes);
// Reads up to size bytes at a 0-based offset (the file's size in *fileSize). 0 or errno.
int ReadAtOffset(const QString &path, qint64 offset, qint64 size, QByteArray &bytes, qint64 *fileSize = nullptr);

int RemoveFileNative(const QString &path);
int RemoveFolderNative(const QString &path);
// Creates every missing level of a native folder path; 0 when it exists afterwards, else errno.
// *created tells whether the last level was made now.
int MakeFolderPath(const QString &folder, bool *created = nullptr);
// Gives path the modification time of another file; 0 or errno.
int CopyModificationTime(const QString &from, const QString &to);

// Renames without replacing an existing entry (EEXIST), as the system's rename does.
int RenameNoReplace(const QString &from, const QString &to);
// Renames, replacing an existing file.
int RenameReplace(const QString &from, const QString &to);

// One entry of a folder scan.
struct ScanEntry {
    QString name;
    QByteArray native;     // the name's bytes on disk
    bool folder = false;   // a folder, or a link to one
    bool link = false;     // a symbolic link
};

// Names of a folder in one pass (without "." and ".."), typed from the directory entry where
// the file system tells the type. Returns 0 or errno.
int ScanFolder(const QString &folder, std::vector<ScanEntry> &entries);
int ScanFolder(const FolderHandle &folder, std::vector<ScanEntry> &entries);

// Listing order: case-blind by name, ties by exact spelling.
bool ListingLess(const QString &a, const QString &b);

// The mount point of the file system that holds path (the "root of the current drive").
QString MountRootOf(const QString &path);

} // namespace velmo
