// File-system work for the file commands, with errno results: a copy that never leaves a
// half-written target, removal and renaming, and a one-pass folder scan.
#pragma once

#include <QString>
#include <vector>

namespace velmo {

struct CopyOptions {
    // Attribute bits the new file gets (ReadOnly comes with the mode); -1 keeps the source's mode only.
    int attributes = -1;
    // Flush the data to the disk before the new file takes its name (a move deletes the source next).
    bool durable = false;
    // False when the caller knows that no entry of the target's name exists (saves a lookup).
    bool mayExist = true;
};

// Copies source to target through a temporary name in the target's folder: the data in large
// kernel-side blocks, then mode, modification time and attributes, a size check, and the rename.
// A failure removes the temporary file and leaves an existing target as it was. A read-only
// target is refused (EACCES) as the attribute says, whoever runs the program. Returns 0 or errno.
int CopyFileSafely(const QString &source, const QString &target, const CopyOptions &options = {});

// A new name in folder that does not exist yet, created empty with mode 0600 (O_EXCL); the
// name starts with "." so listings pass over it. Returns the native path, or empty with *error.
QString CreateTemporaryIn(const QString &folder, const QString &hint, int *error);

// Writes a file anew without ever leaving it half-written under its name: the bytes go to a
// temporary file in the same folder, which takes the name on commit. A replaced file's mode and
// kept attributes carry over; a read-only one is refused (EACCES). Errors are errno values and
// stick: after the first one every call returns it and commit removes the temporary file.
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

private:
    void discard();
    QString m_target;
    QString m_temp;
    int m_fd = -1;
    int m_error = 0;
};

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
    bool folder = false;   // a folder, or a link to one
    bool link = false;     // a symbolic link
};

// Names of a folder in one pass (without "." and ".."), typed from the directory entry where
// the file system tells the type. Returns 0 or errno.
int ScanFolder(const QString &folder, std::vector<ScanEntry> &entries);

// Listing order: case-blind by name, ties by exact spelling.
bool ListingLess(const QString &a, const QString &b);

// The mount point of the file system that holds path (the "root of the current drive").
QString MountRootOf(const QString &path);

} // namespace velmo
