// The profile functions on a file kept as lines with their own line ends. Writers take an
// exclusive lock on a side file, read, change and replace the file through a temporary one,
// so two processes writing the same file at once lose nothing.
#include "private_profile.h"

#include "codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/file.h>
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

// Writers of one file take turns through a lock on a hidden file beside it.
class FileLock {
public:
    explicit FileLock(const QString &path)
    {
        const QFileInfo info(path);
        const QString lockPath = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock");
        m_fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0)
            return;
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    int m_fd = -1;
};

// Where the bytes go: a link's target, so the link stays a link.
QString targetPath(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.symLinkTarget();
        if (!target.isEmpty())
            return target;
    }
    return info.absoluteFilePath();
}

// Read, change, replace under the lock. change returns false when it changed nothing.
bool modifyProfile(const QString &file, bool createMissing, const std::function<bool(Profile &)> &change)
{
    const QString path = targetPath(file);
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return false;
    FileLock lock(path);
    const bool exists = QFileInfo::exists(path);
    if (!exists && !createMissing)
        return true;
    Profile profile;
    if (exists) {
        auto read = readProfile(path);
        if (!read)
            return false;
        profile = std::move(*read);
    }
    if (!change(profile))
        return true;
    QSaveFile out(path);
    // A folder we may not create files in still lets us rewrite a file we may write.
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (exists)
        out.setPermissions(QFile::permissions(path));
    const QByteArray bytes = profile.serialize();
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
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
    if (!p.lines.isEmpty() && !trimBlanks(p.lines.last().text).isEmpty())
        p.insertLine(p.lines.size(), QString());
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
