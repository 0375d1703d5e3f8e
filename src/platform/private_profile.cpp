// The profile functions on a file kept as lines with their own line ends. Writers lock the
// file itself, read, change and replace it through a temporary one, so two processes writing
// the same file at once lose nothing and a failed write leaves the old file whole.
#include "private_profile.h"

#include "codepage.h"
#include "file_ops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QStringDecoder>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

QString trimBlanks(QStringView text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return text.mid(from, to - from).toString();
}

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

struct Line {
    QString text;
    QString end; // "\r\n", "\n", "\r" or empty for a last line without one
};

// A file as lines; encoding and the line end new lines get are those the file already has.
struct Profile {
    QList<Line> lines;
    bool utf8 = true;
    bool bom = false;
    QString newline = QStringLiteral("\r\n");

    static Profile parse(const QByteArray &raw)
    {
        Profile p;
        QByteArray bytes = raw;
        if (bytes.startsWith(kBom)) {
            p.bom = true;
            bytes.remove(0, kBom.size());
        }
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = decoder.decode(bytes);
        if (decoder.hasError()) {
            p.utf8 = false;
            p.bom = false;
            text = FromCodePage(CodePage::Windows1252, raw);
        }
        bool firstEnd = true;
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c != u'\r' && c != u'\n')
                continue;
            const qsizetype endLength = c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
            const QString end = text.mid(i, endLength);
            p.lines.append({text.mid(start, i - start), end});
            if (firstEnd)
                p.newline = end;
            firstEnd = false;
            i += endLength - 1;
            start = i + 1;
        }
        if (start < text.size())
            p.lines.append({text.mid(start), QString()});
        return p;
    }

    QByteArray serialize() const
    {
        QString text;
        for (const Line &l : lines)
            text += l.text + l.end;
        if (!utf8)
            return ToCodePage(CodePage::Windows1252, text);
        return bom ? kBom + text.toUtf8() : text.toUtf8();
    }

    // Section name of a header line.
    static std::optional<QString> sectionOf(const QString &line)
    {
        const QString t = trimBlanks(line);
        if (!t.startsWith(u'['))
            return std::nullopt;
        const qsizetype close = t.indexOf(u']');
        return trimBlanks(QStringView(t).mid(1, close < 0 ? -1 : close - 1));
    }

    // Entry name and the position of its "=" in an entry line.
    static std::optional<std::pair<QString, qsizetype>> entryOf(const QString &line)
    {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            return std::nullopt;
        const QString t = trimBlanks(line);
        if (t.startsWith(u';') || t.startsWith(u'['))
            return std::nullopt;
        return std::make_pair(trimBlanks(QStringView(line).left(eq)), eq);
    }

    // [first, end) line ranges of every section of that name; the first index is the header.
    QList<std::pair<qsizetype, qsizetype>> sections(const QString &name) const
    {
        QList<std::pair<qsizetype, qsizetype>> found;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const auto s = sectionOf(lines[i].text);
            if (!s)
                continue;
            if (!found.isEmpty() && found.last().second < 0)
                found.last().second = i;
            if (sameName(*s, name))
                found.append({i, -1});
        }
        if (!found.isEmpty() && found.last().second < 0)
            found.last().second = lines.size();
        return found;
    }

    QList<qsizetype> entryLines(const QString &section, const QString &entry) const
    {
        QList<qsizetype> found;
        for (const auto &[first, end] : sections(section)) {
            for (qsizetype i = first + 1; i < end; ++i) {
                const auto e = entryOf(lines[i].text);
                if (e && sameName(e->first, entry))
                    found << i;
            }
        }
        return found;
    }

    void insertLine(qsizetype at, const QString &text)
    {
        // The line before gets a line end when it had none (the file's last line).
        if (at > 0 && lines[at - 1].end.isEmpty())
            lines[at - 1].end = newline;
        lines.insert(at, Line{text, newline});
    }
};

QString valueText(const QString &line, qsizetype eq)
{
    QString v = trimBlanks(QStringView(line).mid(eq + 1));
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

std::optional<Profile> readProfile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return Profile::parse(f.readAll());
}

QByteArray readAllFrom(int fd)
{
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return {};
    return f.readAll();
}

bool writeAllAt(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += n;
    }
    return true;
}

// A file rewritten in place keeps its old content here until the rewrite is complete, so an
// interrupted rewrite can be undone: the next writer of the file puts the old content back.
QString journalOf(const QByteArray &path)
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!state.startsWith(u'/'))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/velmo/ini-journal/")
           + QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex())
           + QStringLiteral(".ini");
}

// The journal holds the file's path on its first line, then the old bytes.
bool putBack(int fd, const QByteArray &old)
{
    return writeAllAt(fd, old) && ::ftruncate(fd, off_t(old.size())) == 0 && ::fdatasync(fd) == 0;
}

void recoverFromJournal(const QByteArray &path, const FileLock &lock)
{
    QByteArray journal;
    const QString name = journalOf(path);
    if (ReadWholeFile(name, journal) != 0)
        return;
    const qsizetype nl = journal.indexOf('\n');
    if (nl < 0 || journal.left(nl) != path)
        return;
    const int fd = ::open(path.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat a;
    if (fd >= 0 && ::fstat(fd, &a) == 0 && a.st_ino == lock.inode() && a.st_dev == lock.device()
        && putBack(fd, journal.mid(nl + 1)))
        RemoveFileNative(name);
    if (fd >= 0)
        ::close(fd);
}

// The last resort for a file in a folder the user may not create files in: written over in
// place, under the lock, with the old content journaled first.
bool rewriteInPlace(const QByteArray &path, const FileLock &lock, const QByteArray &old, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && st.st_ino == lock.inode() && st.st_dev == lock.device();
    const QString journal = journalOf(path);
    if (ok) {
        const QString folder = QFileInfo(journal).path();
        ok = MakeFolderPath(folder) == 0 && ::chmod(QFile::encodeName(folder).constData(), 0700) == 0
             && CommitFile(journal, path + '\n' + old, 0600) == 0;
    }
    if (ok) {
        ok = writeAllAt(fd, bytes) && ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fdatasync(fd) == 0;
        // A failed rewrite (a full disk) puts the old content back at once.
        if (ok || putBack(fd, old))
            RemoveFileNative(journal);
    }
    ::close(fd);
    return ok;
}

// Read, change, replace under the lock. change returns false when it changed nothing.
bool modifyProfile(const QString &file, bool createMissing, const std::function<bool(Profile &)> &change)
{
    QString target;
    if (WriteTargetOf(QFileInfo(file).absoluteFilePath(), target) != 0)
        return false;
    const QByteArray path = QFile::encodeName(target);
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir())
        return false;
    FileLock lock;
    const FileLock::Result locked = lock.acquire(target, createMissing);
    if (locked != FileLock::Result::Locked)
        return locked == FileLock::Result::Missing;
    // Whatever goes wrong from here, a file made only for the lock does not stay.
    const auto dropCreated = [&] {
        if (lock.created())
            ::unlink(path.constData());
    };
    recoverFromJournal(path, lock);
    const QByteArray old = lock.created() ? QByteArray() : readAllFrom(lock.descriptor());
    Profile profile = Profile::parse(old);
    if (!change(profile)) {
        dropCreated();
        return true;
    }
    const QByteArray bytes = profile.serialize();
    if (!lock.writable()) {
        dropCreated();
        return false; // read-only, also for root
    }
    ReplacingWriter out(target);
    int e = out.open();
    if (e == EACCES || e == EPERM) {
        if (rewriteInPlace(path, lock, old, bytes))
            return true;
        dropCreated();
        return false;
    }
    if (e == 0) {
        out.write(bytes);
        e = out.commit();
    }
    if (e != 0)
        dropCreated();
    return e == 0;
}

bool hasLineBreak(const QString &text) { return text.contains(u'\r') || text.contains(u'\n'); }

} // namespace

QString GetProfileString(const QString &file, const QString &section, const QString &entry,
                         const QString &defaultValue, int maxChars)
{
    QString result = defaultValue;
    if (const auto profile = readProfile(file)) {
        const QString name = trimBlanks(entry);
        const auto found = profile->entryLines(trimBlanks(section), name);
        if (!found.isEmpty()) {
            const QString &line = profile->lines[found.first()].text;
            result = valueText(line, Profile::entryOf(line)->second);
        }
    }
    return result.left(maxChars);
}

namespace {

// Such names would be read back as another entry, a comment or a new section.
bool validNames(const QString &sectionName, const QString &entryName)
{
    return !(hasLineBreak(sectionName) || sectionName.contains(u']') || hasLineBreak(entryName)
             || entryName.contains(u'=') || entryName.startsWith(u';') || entryName.startsWith(u'['));
}

QString oneLine(const QString &value)
{
    QString text = value;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
    return text;
}

// Sets one entry in the parsed file; false when the file already held exactly that.
bool setEntry(Profile &p, const QString &sectionName, const QString &entryName, const QString &text)
{
    const auto found = p.entryLines(sectionName, entryName);
    if (!found.isEmpty()) {
        // Keep the entry's spelling and the blanks around "=" as the file has them.
        Line &line = p.lines[found.first()];
        const qsizetype eq = Profile::entryOf(line.text)->second;
        qsizetype valueStart = eq + 1;
        while (valueStart < line.text.size() && isBlank(line.text[valueStart]))
            ++valueStart;
        const QString updated = line.text.left(valueStart) + text;
        if (updated == line.text)
            return false;
        line.text = updated;
        return true;
    }
    const QString newLine = entryName + u'=' + text;
    const auto sections = p.sections(sectionName);
    if (!sections.isEmpty()) {
        const auto [first, end] = sections.first();
        qsizetype at = first + 1;
        for (qsizetype i = first + 1; i < end; ++i) {
            if (Profile::entryOf(p.lines[i].text))
                at = i + 1;
        }
        p.insertLine(at, newLine);
        return true;
    }
    // Appended as the classic functions do it: no empty line before the new section.
    p.insertLine(p.lines.size(), u'[' + sectionName + u']');
    p.insertLine(p.lines.size(), newLine);
    return true;
}

} // namespace

bool WriteProfileString(const QString &file, const QString &section, const QString &entry, const QString &value)
{
    return WriteProfileStrings(file, section, {{entry, value}});
}

bool WriteProfileStrings(const QString &file, const QString &section, const QList<QPair<QString, QString>> &entries)
{
    const QString sectionName = trimBlanks(section);
    QList<QPair<QString, QString>> cleaned;
    for (const auto &[entry, value] : entries) {
        const QString entryName = trimBlanks(entry);
        if (!validNames(sectionName, entryName))
            return false;
        cleaned.append({entryName, oneLine(value)});
    }
    return modifyProfile(file, true, [&](Profile &p) {
        bool changed = false;
        for (const auto &[entryName, text] : cleaned)
            changed = setEntry(p, sectionName, entryName, text) || changed;
        return changed;
    });
}

bool DeleteProfileEntry(const QString &file, const QString &section, const QString &entry)
{
    const QString sectionName = trimBlanks(section);
    const QString entryName = trimBlanks(entry);
    return modifyProfile(file, false, [&](Profile &p) {
        const auto found = p.entryLines(sectionName, entryName);
        for (qsizetype i = found.size() - 1; i >= 0; --i)
            p.lines.removeAt(found[i]);
        return !found.isEmpty();
    });
}

bool DeleteProfileSection(const QString &file, const QString &section)
{
    const QString sectionName = trimBlanks(section);
    return modifyProfile(file, false, [&](Profile &p) {
        const auto found = p.sections(sectionName);
        for (qsizetype i = found.size() - 1; i >= 0; --i)
            p.lines.remove(found[i].first, found[i].second - found[i].first);
        return !found.isEmpty();
    });
}

QStringList ProfileSections(const QString &file)
{
    QStringList names;
    if (const auto profile = readProfile(file)) {
        for (const Line &l : profile->lines) {
            const auto s = Profile::sectionOf(l.text);
            if (s && !names.contains(*s, Qt::CaseInsensitive))
                names << *s;
        }
    }
    return names;
}

QStringList ProfileEntries(const QString &file, const QString &section)
{
    QStringList names;
    if (const auto profile = readProfile(file)) {
        for (const auto &[first, end] : profile->sections(trimBlanks(section))) {
            for (qsizetype i = first + 1; i < end; ++i) {
                const auto e = Profile::entryOf(profile->lines[i].text);
                if (e && !names.contains(e->first, Qt::CaseInsensitive))
                    names << e->first;
            }
        }
    }
    return names;
}

} // namespace velmo
