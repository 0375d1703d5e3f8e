// "Schreibe in Datei" and "Lese aus Datei": text files as lines (UTF-8 when the whole file is
// valid UTF-8, else Windows-1252; CR LF, LF and CR end lines) and byte positions through 1252.
#include "file_commands.h"

#include "interpreter/expression.h"
#include "platform/device_files.h"
#include "platform/file_ops.h"
#include "script/encoding.h"
#include "script/params.h"
#include "script/paths.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <unistd.h>

namespace velmo {

namespace {

constexpr qsizetype kMaxLines = 100000;
const QByteArray kNewLineEnd = QByteArrayLiteral("\r\n");

// A file's bytes with what its lines need: the character set (decided once, when first needed)
// and the line end that new lines get.
class TextBytes {
public:
    explicit TextBytes(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    const QByteArray &bytes() const { return m_bytes; }

    bool utf8()
    {
        if (m_utf8 < 0)
            m_utf8 = IsValidUtf8(m_bytes) ? 1 : 0;
        return m_utf8 == 1;
    }
    bool hasBom() const { return m_bytes.startsWith("\xEF\xBB\xBF"); }

    // The first line end of the file; CR LF for a file without one.
    QByteArray lineEnd() const
    {
        for (qsizetype i = 0; i < m_bytes.size(); ++i) {
            if (m_bytes[i] == '\n')
                return QByteArrayLiteral("\n");
            if (m_bytes[i] == '\r')
                return i + 1 < m_bytes.size() && m_bytes[i + 1] == '\n' ? kNewLineEnd : QByteArrayLiteral("\r");
        }
        return kNewLineEnd;
    }

    QString decode(QByteArrayView line)
    {
        bool ascii = true;
        for (char c : line) {
            if (uchar(c) >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (ascii)
            return QString::fromLatin1(line);
        return utf8() ? QString::fromUtf8(line) : FromAnsi(line);
    }

    // Where the first line starts: after a byte-order mark, which stays where it is.
    qsizetype textStart() { return hasBom() && utf8() ? 3 : 0; }

    QByteArray encode(const QString &text)
    {
        return utf8() ? text.toUtf8() : ToAnsi(text);
    }

private:
    QByteArray m_bytes;
    int m_utf8 = -1;
};

// A text that holds line breaks of its own ("¶" gives CR LF) gets the file's line ends.
QByteArray withLineEnds(QByteArray encoded, const QByteArray &eol)
{
    if (eol != kNewLineEnd)
        encoded.replace(kNewLineEnd, eol);
    return encoded;
}

// One line: its text runs from begin to end, its line end (if any) to next.
struct Line {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype next = 0;
};

// The line starting at pos; false at the end of the data.
bool nextLine(const QByteArray &d, qsizetype pos, Line &line)
{
    if (pos >= d.size())
        return false;
    const char *p = d.constData();
    qsizetype i = pos;
    const qsizetype n = d.size();
    while (i < n && p[i] != '\n' && p[i] != '\r')
        ++i;
    line.begin = pos;
    line.end = i;
    if (i < n)
        i += (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') ? 2 : 1;
    line.next = i;
    return true;
}

// Whether LikeMatch can read the pattern: lists closed, ranges ascending.
bool patternValid(const QString &pattern)
{
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'[')
            continue;
        const qsizetype close = pattern.indexOf(u']', i + 1);
        if (close < 0)
            return false;
        QStringView list = QStringView(pattern).sliced(i + 1, close - i - 1);
        if (list.startsWith(u'!'))
            list = list.sliced(1);
        for (qsizetype k = 0; k + 2 < list.size(); ++k) {
            if (list[k + 1] == u'-') {
                if (list[k + 2] < list[k])
                    return false;
                k += 2;
            }
        }
        i = close;
    }
    return true;
}

// Whole line against the pattern, both in capitals.
bool lineMatches(const QString &line, const QString &upperPattern)
{
    return LikeMatch(UpperText(line), upperPattern);
}

qint64 wholeNumber(const QString &value)
{
    const double v = Calculate(value);
    if (!std::isfinite(v))
        return 0;
    return qint64(std::llround(qBound(-9e15, v, 9e15)));
}

// A file's lines, read in blocks: finding one line holds no more of the file than that line.
// CR LF, LF and CR end lines.
class LineReader {
public:
    explicit LineReader(const QString &native) : m_file(native) {}
    bool open() { return m_file.open(QIODevice::ReadOnly); }

    // The next line without its end; false at the end of the file.
    bool next(QByteArray &line)
    {
        for (;;) {
            const qsizetype n = m_buf.size();
            const char *d = m_buf.constData();
            qsizetype i = m_scan;
            while (i < n && d[i] != '\n' && d[i] != '\r')
                ++i;
            // A CR that ends the block may be the first half of CR LF: look at the next block first.
            if (i < n && !(d[i] == '\r' && i + 1 == n && !m_eof)) {
                line = m_buf.mid(m_pos, i - m_pos);
                m_pos = m_scan = (d[i] == '\r' && i + 1 < n && d[i + 1] == '\n') ? i + 2 : i + 1;
                return true;
            }
            m_scan = i;
            if (fill())
                continue;
            if (m_scan < m_buf.size())
                continue; // the CR at the very end, now known to stand alone
            if (m_pos < m_buf.size()) {
                line = m_buf.mid(m_pos);
                m_pos = m_scan = m_buf.size();
                return true;
            }
            return false;
        }
    }

    // Whether every byte has been taken.
    bool atEnd() { return m_pos >= m_buf.size() && !fill(); }

private:
    bool fill()
    {
        if (m_eof)
            return false;
        if (m_pos > 0) {
            m_buf.remove(0, m_pos);
            m_scan -= m_pos;
            m_pos = 0;
        }
        const QByteArray block = m_file.read(1 << 16);
        if (block.isEmpty()) {
            m_eof = true; // a read error ends the reading like the end of the file
            return false;
        }
        m_buf += block;
        return true;
    }

    QFile m_file;
    QByteArray m_buf;
    qsizetype m_pos = 0;  // start of the next line
    qsizetype m_scan = 0; // bytes before this hold no line end
    bool m_eof = false;
};

// Whether the whole file is valid UTF-8, checked block by block.
bool fileIsUtf8(const QString &native)
{
    QFile file(native);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray carry;
    for (;;) {
        const QByteArray block = file.read(1 << 16);
        if (block.isEmpty())
            return IsValidUtf8(carry);
        const QByteArray data = carry + block;
        // A character cut by the block's end goes on in the next block.
        qsizetype cut = data.size();
        for (qsizetype k = 1; k <= 3 && k <= data.size(); ++k) {
            const uchar c = uchar(data[data.size() - k]);
            if ((c & 0xC0) == 0x80)
                continue;
            if (c >= 0xC0)
                cut = data.size() - k;
            break;
        }
        if (!IsValidUtf8(QByteArrayView(data).first(cut)))
            return false;
        carry = data.mid(cut);
    }
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

// "Lese aus Datei" by line number or pattern: the first line that is line Z or matches the
// pattern, or empty. atEnd tells whether the reading went up to the end of the file.
QString readLine(const QString &native, qint64 lineNumber, const QString &pattern, bool &atEnd)
{
    // Devices and pipes have no end to read up to.
    if (!QFileInfo(native).isFile())
        return {};
    LineReader reader(native);
    if (!reader.open())
        return {};
    // The character set needs the whole file; it is looked at only when a line is not ASCII.
    int utf8 = -1;
    const auto isUtf8 = [&]() {
        if (utf8 < 0)
            utf8 = fileIsUtf8(native) ? 1 : 0;
        return utf8 == 1;
    };
    const auto decode = [&](const QByteArray &line) {
        if (isAscii(line))
            return QString::fromLatin1(line);
        return isUtf8() ? QString::fromUtf8(line) : FromAnsi(line);
    };
    const QString upperPattern = UpperText(pattern);
    const bool usePattern = !pattern.isEmpty();
    // A pattern that cannot be read fails at the first line it meets: the reading ends there
    // with an empty result, and nothing is reported.
    const bool badPattern = usePattern && !patternValid(upperPattern);
    QString result;
    QByteArray line;
    qint64 count = 0;
    while (count < kMaxLines && reader.next(line)) {
        ++count;
        if (badPattern)
            break;
        // A byte-order mark stays out of the first line's text.
        if (count == 1 && line.startsWith("\xEF\xBB\xBF") && isUtf8())
            line.remove(0, 3);
        if (count == lineNumber) {
            result = decode(line);
            break;
        }
        if (usePattern) {
            const QString text = decode(line);
            if (lineMatches(text, upperPattern)) {
                result = text;
                break;
            }
        }
    }
    atEnd = reader.atEnd();
    return result;
}

enum class Mode { New, Append, Before, After, Instead, Patch };

// Modes V, H and R: the file with the text inserted at, or put in place of, the target line.
// Under the lock that appenders take too, so no line they add is lost in the rewrite.
int editLines(const QString &native, const QString &text, Mode mode, qint64 lineNumber, const QString &pattern)
{
    FileLock lock;
    int locked = 0;
    if (lock.acquire(native, false, &locked) == FileLock::Result::Failed)
        return locked;
    QByteArray bytes;
    if (const int e = ReadWholeFile(native, bytes))
        return e;
    TextBytes file(std::move(bytes));
    const QByteArray &d = file.bytes();
    const QString upperPattern = UpperText(pattern);
    const bool matchAll = !patternValid(upperPattern); // a pattern that cannot be read matches

    // Find the target line among the first lines; the lines after the limit are kept as they are.
    qsizetype count = 0;
    qsizetype pos = file.textStart();
    Line line;
    std::optional<Line> target;
    while (count < kMaxLines && nextLine(d, pos, line)) {
        ++count;
        pos = line.next;
        bool hit;
        if (lineNumber != 0)
            hit = count == lineNumber;
        else if (pattern.isEmpty())
            hit = line.begin == line.end; // an empty pattern finds only an empty line
        else
            hit = matchAll || lineMatches(file.decode(QByteArrayView(d).sliced(line.begin, line.end - line.begin)), upperPattern);
        if (hit) {
            target = line;
            break;
        }
    }
    const bool appendAtEnd = !target && lineNumber != 0 && lineNumber == count + 1 && pos >= d.size();
    if (!target && !appendAtEnd)
        return 0; // no target line: the file stays as it is

    const QByteArray eol = file.lineEnd();
    const QByteArray encoded = withLineEnds(file.encode(text), eol);
    ReplacingWriter out(native);
    if (const int e = out.open())
        return e;
    if (appendAtEnd) {
        out.write(d);
        if (!d.isEmpty() && !d.endsWith('\n') && !d.endsWith('\r'))
            out.write(eol);
        out.write(encoded + eol);
        return out.commit();
    }
    const Line &t = *target;
    QByteArrayView lineWithEnd = QByteArrayView(d).sliced(t.begin, t.next - t.begin);
    const bool hasEnd = t.next > t.end;
    out.write(d.constData(), t.begin);
    switch (mode) {
    case Mode::Before:
        out.write(encoded + eol);
        out.write(lineWithEnd.data(), lineWithEnd.size());
        break;
    case Mode::After:
        out.write(lineWithEnd.data(), lineWithEnd.size());
        if (!hasEnd)
            out.write(eol);
        out.write(encoded + eol);
        break;
    default: { // Instead
        const QByteArray ending = d.mid(t.end, t.next - t.end);
        if (!text.isEmpty()) {
            out.write(encoded + ending);
        } else if (t.next >= d.size()) {
            // An empty text drops the line, but an empty last line stays as an empty line.
            out.write(hasEnd ? ending : eol);
        }
        break;
    }
    }
    out.write(d.constData() + t.next, d.size() - t.next);
    return out.commit();
}

int writeNew(const QString &native, const QString &text)
{
    FileLock lock;
    int locked = 0;
    // A file we may write but not read is still replaced, only without the lock.
    if (lock.acquire(native, false, &locked) == FileLock::Result::Failed && locked != EACCES)
        return locked;
    ReplacingWriter out(native);
    if (const int e = out.open())
        return e;
    out.write(text.toUtf8() + kNewLineEnd);
    return out.commit();
}

int appendLine(const QString &native, const QString &text)
{
    // A log grows line by line: plain ASCII text needs only the file's start (its line end)
    // and last byte, not the whole file that decides the character set.
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    // Appenders take turns: whether the file ends with a line end is known only under the lock,
    // and the first writers of a new file must all write into the same one.
    FileLock lock;
    int locked = 0;
    if (lock.acquire(native, true, &locked) == FileLock::Result::Failed)
        return locked;
    QByteArray head, last;
    qint64 size = 0;
    if (const int e = ReadAtOffset(native, 0, 65536, head, &size))
        return e;
    if (size > 0 && ReadAtOffset(native, size - 1, 1, last) != 0)
        last.clear();
    const bool headHasEnd = head.contains('\n') || head.contains('\r');
    QByteArray bytes = head;
    if (!ascii || (!headHasEnd && size > head.size())) {
        if (const int e = ReadWholeFile(native, bytes))
            return e;
    }
    TextBytes file(std::move(bytes));
    const QByteArray eol = file.lineEnd();
    QByteArray add;
    if (!last.isEmpty() && last != "\n" && last != "\r")
        add += eol; // the text becomes a line of its own
    add += withLineEnds(ascii ? text.toLatin1() : file.encode(text), eol) + eol;
    const int e = AppendToFile(native, add);
    if (e && lock.created())
        ::unlink(QFile::encodeName(native).constData()); // nothing of a failed first line stays
    return e;
}

} // namespace

void ExecSchreibeInDatei(Interpreter &ip, Exec &exec)
{
    const QString &params = exec.params;
    const qsizetype first = params.indexOf(u'|');
    const QString fileName = first < 0 ? params : params.left(first);
    const qsizetype second = first < 0 ? -1 : params.indexOf(u'|', first + 1);
    const QString text = first < 0 ? QString() : params.mid(first + 1, second < 0 ? -1 : second - first - 1);
    const QString options = second < 0 ? QString() : params.mid(second + 1);

    Mode mode = Mode::Before;
    qint64 lineNumber = 0;
    QString pattern;
    std::optional<qint64> patchPosition;
    QChar letter;
    QString value;
    int position = 0;
    while (NextOption(options, letter, value, position)) {
        switch (letter.unicode()) {
        case u'L': mode = Mode::New; break;
        case u'A': mode = Mode::Append; break;
        case u'V': mode = Mode::Before; break;
        case u'H': mode = Mode::After; break;
        case u'R': mode = Mode::Instead; break;
        case u'P': mode = Mode::Patch; break;
        case u'Z': lineNumber = wholeNumber(value); break;
        case u'T': pattern = value; break;
        case u'O': patchPosition = wholeNumber(value); break;
        default: break;
        }
    }

    ip.clearError();
    const QString native = NativePath(fileName, ip.drives());
    QString target;
    int error = 0;
    if (native.isEmpty()) {
        error = ENOENT;
    } else if (IsDeviceOrPipe(native)) {
        // A device or pipe has no lines to edit and must never be replaced by a file: every
        // mode writes the text as a line to it, a patch its bytes.
        error = WriteToDevice(native, mode == Mode::Patch ? ToAnsi(text) : text.toUtf8() + kNewLineEnd);
    } else if (const int e = WriteTargetOf(native, target)) {
        error = e; // a link another user planted in a shared folder
    } else if (mode == Mode::New) {
        error = writeNew(target, text);
    } else if (mode == Mode::Append || (mode != Mode::Patch && !QFileInfo::exists(target))) {
        // A missing file gets the line as its first, made under the appenders' lock.
        error = appendLine(target, text);
    } else if (mode == Mode::Patch && !QFileInfo::exists(target)) {
        error = writeNew(target, text);
    } else if (mode == Mode::Patch) {
        if (patchPosition && *patchPosition >= 1)
            error = WriteAtOffset(target, *patchPosition - 1, ToAnsi(text));
    } else {
        error = editLines(target, text, mode, lineNumber, pattern);
    }
    if (error)
        ip.setErrorFromErrno(error);
    if (ip.pendingError().number != 0)
        exec.after = After::ReportWriteFailure;
}

void ExecLeseAusDatei(Interpreter &ip, Exec &exec)
{
    QString fileName = exec.params;
    QString variable;
    SplitResultVariable(fileName, variable);
    QString options;
    SplitOptions(fileName, options);
    variable = TrimBlanks(variable);
    ip.clearError();

    const QString resolved = ip.resolveFile(fileName);
    const QString native = NativePath(resolved, ip.drives());
    QString result;
    bool failed = false;
    const QFileInfo info(native);
    if (native.isEmpty() || !info.exists() || info.isDir()) {
        ip.setError(53);
        failed = true;
    } else {
        qint64 lineNumber = 0, offset = 0, length = 0;
        QString pattern;
        QChar letter;
        QString value;
        int position = 0;
        while (NextOption(options, letter, value, position)) {
            switch (letter.unicode()) {
            case u'Z': lineNumber = wholeNumber(value); break;
            case u'T': pattern = value; break;
            case u'O': offset = wholeNumber(value); break;
            case u'L': length = wholeNumber(value); break;
            default: break;
            }
        }
        if (offset > 0 && length > 0) {
            // Bytes through 1252: one byte is one character whatever the file's character set.
            // The count is cut to the rest of the file before anything is read, so that a
            // count far beyond the file asks for no more memory than the file holds.
            const qint64 known = info.size();
            if (offset <= known)
                length = qMin(length, known - offset + 1);
            else
                length = 0;
            QByteArray bytes;
            qint64 size = 0;
            const int e = ReadAtOffset(native, offset - 1, length, bytes, &size);
            if (e == 0 && offset > size) {
                ip.setError(62);
                failed = true;
                ip.FileEnd = true;
            } else if (e == 0) {
                result = FromAnsi(bytes);
                ip.FileEnd = offset - 1 + bytes.size() >= size;
            }
        } else {
            result = readLine(native, lineNumber, pattern, ip.FileEnd);
        }
    }
    ip.SetVariable(variable, result);
    if (failed)
        exec.after = After::ReportReadFailure;
}

} // namespace velmo
