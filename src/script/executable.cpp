// Writing and finding the script appended to a built executable.
#include "executable.h"

#include "encoding.h"
#include "platform/system_error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <cerrno>

namespace velmo {

namespace {

constexpr qint64 kCopyBlock = 60000;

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
                        const SearchContext &search, QString *errorText, const MissingFileHandler &missing)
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
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return fail(errno);
    if (!copyInto(out, base) || !WriteAppendedPart(out, script, quint32(base.size()), search, missing))
        return fail(errno);
    out.setPermissions(base.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther
                       | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!out.commit())
        return fail(errno);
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

} // namespace velmo
