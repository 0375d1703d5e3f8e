// Writing and finding the script appended to a built executable.
#include "executable.h"

#include "encoding.h"
#include "platform/file_ops.h"
#include "platform/system_error.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cerrno>
#include <sys/stat.h>

// The slots the builder fills in copies of the programs that hold this file.
[[gnu::used, gnu::section(".velmo_version")]] const char16_t kVelmoVersionTexts[] =
    u"Comments\0" u"Velmo 2.0                          \0"
    u"CompanyName\0" u"                                   \0"
    u"FileDescription\0" u"Velmo 2.0                          \0"
    u"LegalCopyright\0" u"                                   \0"
    u"LegalTrademarks\0" u"                                   \0"
    u"ProductName\0" u"Velmo 2.0                          \0"
    u"FileVersion\0" u"2.0      \0"
    u"ProductVersion\0" u"2.0      \0";

// Empty until the builder puts a script's icon into a copy.
[[gnu::used, gnu::section(".velmo_icon")]] const unsigned char kVelmoIcon[766] = {};

namespace velmo {

namespace {

constexpr qint64 kCopyBlock = 60000;
constexpr qint64 kVersionSearch = 1500;

QByteArray lineBytes(const QString &text)
{
    // Per line: the reader takes a line that is valid multi-byte UTF-8 as UTF-8.
    return FitsAnsi(text) ? ToAnsi(text) : text.toUtf8();
}

QByteArray le32(quint32 value)
{
    QByteArray b(4, Qt::Uninitialized);
    qToLittleEndian(value, b.data());
    return b;
}

bool copyInto(QIODevice &out, QFile &in)
{
    QByteArray block;
    while (!in.atEnd()) {
        block = in.read(kCopyBlock);
        if (block.isEmpty() || out.write(block) != block.size())
            return false;
    }
    return true;
}

} // namespace

bool WriteAppendedPart(QIODevice &out, const Script &script, quint32 baseLength, const SearchContext &search,
                       const MissingFileHandler &missing)
{
    const ScriptHeader &h = script.header;
    // No format line: the reader knows an appended script is in the current form.
    QByteArray text = lineBytes(QStringLiteral("^") + h.Title) + "\r\n";
    for (const ScriptLine &l : script.lines()) {
        if (l.Code == 0 || l.Code == 1 || (l.Flags & LineFlag::CommentedOut))
            continue;
        QByteArray b = lineBytes(QString::number(l.Code) + u'\t' + l.Params);
        ScrambleLine(b, true);
        text += b + "\r\n";
    }
    const QStringList &resources = h.ResourceFiles;
    for (qsizetype i = 1; i < resources.size(); ++i) {
        QByteArray b = lineBytes(QStringLiteral(":") + resources[i]);
        ScrambleLine(b, true);
        text += b + "\r\n";
    }
    text += "\r\n";
    if (out.write(text) != text.size())
        return false;

    for (qsizetype i = 1; i < resources.size(); ++i) {
        QFile in(NativePath(ResolveFile(resources[i], search), DrivesOf(search)));
        const bool present = !in.fileName().isEmpty() && QFileInfo(in.fileName()).isFile()
                             && in.open(QIODevice::ReadOnly) && in.size() <= 0xFFFFFFFFLL;
        const quint32 length = present ? quint32(in.size()) : 0;
        if (!present && missing)
            missing(resources[i]);
        if (out.write(le32(length)) != 4)
            return false;
        if (present && !copyInto(out, in))
            return false;
    }
    return out.write(le32(baseLength) + "VLM") == kTrailerSize;
}

bool AppendScriptToCopy(const QString &baseProgram, const QString &target, const Script &script,
                        const SearchContext &search, QString *errorText, const MissingFileHandler &missing,
                        const QList<BytePatch> &patches)
{
    auto fail = [errorText](int err) {
        if (errorText)
            *errorText = ErrorFromErrno(err ? err : EIO).text;
        return false;
    };
    errno = 0;
    QFile base(baseProgram);
    if (!base.open(QIODevice::ReadOnly))
        return fail(errno);
    if (base.size() > 0xFFFFFFFFLL)
        return fail(EFBIG);
    // Written beside the target and flushed to the disk before it takes the name, so a failed
    // build (a full disk) leaves an older executable as it was.
    ReplacingWriter commit(target);
    if (const int e = commit.open())
        return fail(e);
    QFile out;
    // Unbuffered: every failing write is seen where it happens, not lost in a late flush.
    if (!out.open(commit.descriptor(), QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return fail(EIO);
    if (!copyInto(out, base))
        return fail(errno);
    for (const BytePatch &p : patches) {
        if (p.offset < 0 || p.offset + p.bytes.size() > base.size() || !out.seek(p.offset)
            || out.write(p.bytes) != p.bytes.size())
            return fail(errno);
    }
    if (!out.seek(base.size()) || !WriteAppendedPart(out, script, quint32(base.size()), search, missing))
        return fail(errno);
    // The base program's mode, runnable by everyone and writable by its owner.
    struct stat st;
    if (::fstat(base.handle(), &st) != 0 || ::fchmod(commit.descriptor(), (st.st_mode & 0777) | 0711 | 0600) != 0)
        return fail(errno);
    out.close();
    if (const int e = commit.commit())
        return fail(e);
    return true;
}

std::optional<quint32> ReadTrailer(const QString &path, bool *marked)
{
    if (marked)
        *marked = false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = f.size();
    if (size < kTrailerSize || !f.seek(size - kTrailerSize))
        return std::nullopt;
    const QByteArray t = f.read(kTrailerSize);
    if (t.size() != kTrailerSize || t.mid(4).compare("VLM", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (marked)
        *marked = true;
    const quint32 offset = qFromLittleEndian<quint32>(t.constData());
    if (qint64(offset) >= size - kTrailerSize)
        return std::nullopt;
    // The title line always comes first: an offset into the program or at other bytes would
    // run whatever digits and tabs happen to stand there as commands.
    if (!f.seek(offset) || f.read(1) != "^")
        return std::nullopt;
    return offset;
}

namespace {

// Position of the key as UTF-16 followed by a zero character, in characters; -1 when missing.
qsizetype findKey(const VersionSection &section, const QString &key)
{
    QByteArray pattern;
    for (QChar c : key + QChar(0)) {
        pattern += char(c.unicode() & 0xFF);
        pattern += char(c.unicode() >> 8);
    }
    // Only whole characters count: a match at an odd byte would straddle two of them.
    for (qsizetype at = section.bytes.indexOf(pattern); at >= 0; at = section.bytes.indexOf(pattern, at + 1))
        if (at % 2 == 0)
            return at / 2;
    return -1;
}

char16_t charAt(const QByteArray &bytes, qsizetype index)
{
    return char16_t(quint8(bytes[2 * index]) | (quint8(bytes[2 * index + 1]) << 8));
}

// The value's slot: first character and length, both in characters.
std::optional<std::pair<qsizetype, qsizetype>> slotOf(const VersionSection &section, const QString &key)
{
    const qsizetype at = findKey(section, key);
    if (at < 0)
        return std::nullopt;
    const qsizetype count = section.bytes.size() / 2;
    qsizetype start = at + key.size() + 1;
    if (start < count && charAt(section.bytes, start) == 0)
        ++start;  // an alignment filler
    qsizetype end = start;
    while (end < count && charAt(section.bytes, end) != 0)
        ++end;
    if (end >= count)
        return std::nullopt;  // a value running past what was read is no slot
    return std::make_pair(start, end - start);
}

template <typename T> std::optional<T> readAt(const QByteArray &b, qint64 offset)
{
    if (offset < 0 || offset + qint64(sizeof(T)) > b.size())
        return std::nullopt;
    return qFromLittleEndian<T>(b.constData() + offset);
}

std::optional<VersionSection> readSection(const QString &program, const char *wanted, qint64 maxBytes)
{
    QFile f(program);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = f.read(64);
    // 64-bit little-endian ELF only: the programs this system builds.
    if (head.size() < 64 || !head.startsWith("\x7f" "ELF") || head[4] != 2 || head[5] != 1)
        return std::nullopt;
    const auto shoff = readAt<quint64>(head, 0x28);
    const auto shentsize = readAt<quint16>(head, 0x3A);
    const auto shnum = readAt<quint16>(head, 0x3C);
    const auto shstrndx = readAt<quint16>(head, 0x3E);
    if (!shoff || !shentsize || !shnum || !shstrndx || *shentsize < 64 || *shstrndx >= *shnum
        || *shoff > quint64(f.size()) || !f.seek(qint64(*shoff)))
        return std::nullopt;
    const QByteArray table = f.read(qint64(*shentsize) * *shnum);
    if (table.size() != qint64(*shentsize) * *shnum)
        return std::nullopt;
    auto field = [&](int index, int at) { return readAt<quint64>(table, qint64(index) * *shentsize + at); };
    const auto namesOffset = field(*shstrndx, 24);
    const auto namesSize = field(*shstrndx, 32);
    if (!namesOffset || !namesSize || *namesSize > (1u << 24) || !f.seek(qint64(*namesOffset)))
        return std::nullopt;
    const QByteArray names = f.read(qint64(*namesSize));
    for (int i = 0; i < *shnum; ++i) {
        const auto name = readAt<quint32>(table, qint64(i) * *shentsize);
        if (!name || *name >= quint64(names.size()))
            continue;
        const char *text = names.constData() + *name;
        if (QByteArray(text, qstrnlen(text, uint(names.size() - qsizetype(*name)))) != wanted)
            continue;
        const auto type = readAt<quint32>(table, qint64(i) * *shentsize + 4);
        const auto offset = field(i, 24);
        const auto size = field(i, 32);
        const quint64 fileSize = quint64(f.size());
        // Bytes in the file only (type 1); a damaged table never points past the end.
        if (type != 1u || !offset || !size || *offset > fileSize || *size > fileSize - *offset
            || !f.seek(qint64(*offset)))
            return std::nullopt;
        VersionSection s;
        s.offset = qint64(*offset);
        s.bytes = f.read(std::min<qint64>(qint64(*size), maxBytes));
        return s;
    }
    return std::nullopt;
}

} // namespace

std::optional<VersionSection> ReadVersionSection(const QString &program)
{
    auto s = readSection(program, ".velmo_version", kVersionSearch);
    if (s)
        s->bytes.chop(s->bytes.size() % 2);
    return s;
}

std::optional<VersionSection> ReadIconSection(const QString &program)
{
    auto s = readSection(program, ".velmo_icon", kIconFileSize);
    if (!s || s->bytes.size() != kIconFileSize)
        return std::nullopt;
    return s;
}

bool SetVersionText(VersionSection &section, const QString &key, const QString &text)
{
    const auto slot = slotOf(section, key);
    if (!slot)
        return false;
    const QString value = text.left(slot->second).leftJustified(slot->second, u' ');
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        section.bytes[2 * (slot->first + i)] = char(c & 0xFF);
        section.bytes[2 * (slot->first + i) + 1] = char(c >> 8);
    }
    return true;
}

std::optional<QString> VersionText(const VersionSection &section, const QString &key)
{
    const auto slot = slotOf(section, key);
    if (!slot)
        return std::nullopt;
    QString value;
    for (qsizetype i = 0; i < slot->second; ++i)
        value += QChar(charAt(section.bytes, slot->first + i));
    while (value.endsWith(u' '))
        value.chop(1);
    return value;
}

} // namespace velmo
