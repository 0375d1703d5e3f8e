// Reading and writing script files. Files are Windows-1252 text with CR LF line ends; lines
// are scrambled; a script with characters outside 1252 is written as UTF-8 instead.
#include "script.h"

#include "encoding.h"
#include "params.h"
#include "platform/file_ops.h"
#include "platform/host.h"
#include "platform/system_error.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>

namespace velmo {

namespace {

// Scrambling constants: bytes 32..255 are reflected onto themselves, and the rotation swaps
// the lower and upper halves of that range, so each step undoes itself.
constexpr int kReflect = 32 + 255;
// With the existing comment's numbers: reflection maps 32 to 255 and 255 to 32, and rotation moves
// 32..143 up by 112 to 144..255 and 144..255 down by 112 to 32..143; for example 'A' (65) reflects
// to 222 and then rotates to 110.
constexpr int kRotateThreshold = 144;
constexpr int kRotateStep = 112;
constexpr char kPlainMarker = '@';
constexpr char kRotatingMarker = char(0xB3); // "³"

// Applying it twice gives the original byte back, so the same function serves both ScrambleLine
// and UnscrambleLine.
inline unsigned char rotate(unsigned char c)
{
    return c < kRotateThreshold ? c + kRotateStep : c - kRotateStep;
}

// Value of the leading number of a text: blanks, an optional sign and digits.
qint32 leadingInteger(QStringView text)
{
    // Example: "  -12abc" gives -12, and "abc" or an empty text gives 0.
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 value = 0;
    // Only ASCII digits count, because isDigit alone would also accept other scripts' digits. The
    // value is capped at the qint32 maximum, so an overlong number cannot overflow, and a negative
    // one ends at minus that maximum.
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        if (value > std::numeric_limits<qint32>::max())
            value = std::numeric_limits<qint32>::max();
    }
    return qint32(negative ? -value : value);
}

// "1,2" and "1.2" both read as one point two.
double leadingDecimal(QString text)
{
    // The comma is swapped first because the format line is written with the current locale's
    // decimal separator, which may be a comma.
    text.replace(u',', u'.');
    text = TrimBlanks(text);
    qsizetype end = 0;
    if (end < text.size() && (text[end] == u'-' || text[end] == u'+'))
        ++end;
    bool dot = false;
    // The scan keeps an optional sign, digits and at most one dot. Example: "-3.5.1x" keeps
    // "-3.5".
    while (end < text.size() && ((text[end].isDigit() && text[end].unicode() < 128) || (!dot && text[end] == u'.'))) {
        dot = dot || text[end] == u'.';
        ++end;
    }
    bool ok = false;
    // A bare sign or an empty prefix fails to convert. That, like an infinite or NaN value, falls
    // back to 0.0.
    const double v = text.left(end).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

QString decodeLine(const QByteArray &bytes)
{
    // UTF-8 is used only for valid UTF-8 with at least one multibyte sequence. Pure ASCII decodes
    // the same either way, so it goes through FromAnsi with every other line.
    bool multibyte = false;
    if (IsValidUtf8(bytes, &multibyte) && multibyte)
        return QString::fromUtf8(bytes);
    return FromAnsi(bytes);
}

void showMessage(const LoadOptions &options, const QString &text, const QString &title, Icon icon)
{
    // Without a host the message is dropped silently.
    if (options.host)
        options.host->messageBox(text, title, Buttons::Ok, icon);
}

} // namespace

void Script::clear()
{
    header = ScriptHeader();
    header.FileName = QStringLiteral("NEU");
    clearLines();
}

void Script::touch()
{
    // One counter is shared by every Script, so no two states of any scripts get the same
    // revision. It is atomic so that scripts on different threads stay distinct.
    static std::atomic<quint64> counter{0};
    m_revision = ++counter;
}

bool Script::appendLine(const ScriptLine &line)
{
    // The check is on the count before adding, so a script already past kMaxLineIndex lines
    // refuses.
    if (LineCount() > kMaxLineIndex)
        return false;
    touch();
    // The new line takes the terminator's slot, and a fresh terminator is added after it, so the
    // empty line always stays last.
    m_lines.back() = line;
    m_lines.append(ScriptLine());
    return true;
}

bool Script::insertLine(int index, const ScriptLine &line)
{
    // An index equal to LineCount() inserts just before the terminator, which is the same as
    // appending.
    if (LineCount() > kMaxLineIndex || index < 0 || index > LineCount())
        return false;
    touch();
    m_lines.insert(index, line);
    return true;
}

void Script::removeLine(int index)
{
    if (index >= 0 && index < LineCount()) {
        touch();
        m_lines.remove(index);
    }
}

bool Script::insertLines(int index, const QVector<ScriptLine> &lines)
{
    // The sum is built in qint64 so a huge list cannot overflow the limit test. A refused call
    // inserts nothing.
    if (index < 0 || index > LineCount() || qint64(LineCount()) + lines.size() - 1 > kMaxLineIndex)
        return false;
    // An empty list succeeds without changing the revision.
    if (lines.isEmpty())
        return true;
    touch();
    // Default lines are inserted first and then overwritten, which puts the whole list in with one
    // shift of the tail.
    m_lines.insert(index, lines.size(), ScriptLine());
    std::copy(lines.begin(), lines.end(), m_lines.begin() + index);
    return true;
}

void Script::removeLines(int first, int count)
{
    if (first < 0 || count <= 0 || first >= LineCount())
        return;
    count = std::min(count, LineCount() - first);
    touch();
    m_lines.remove(first, count);
}

void Script::trimTrailingEmpty(bool keepFirst)
{
    int count = LineCount();
    // A line with Code 0 counts as empty, whatever its Params or Flags hold.
    while (count > 0 && m_lines[count - 1].Code == 0)
        --count;
    if (count == 0 && keepFirst && LineCount() > 0)
        count = 1;
    touch();
    // The revision changes even when nothing is dropped. The slot at count is reset because it may
    // be an empty-coded line that still carries text or flags, and it has to become a clean
    // terminator.
    m_lines.resize(count + 1);
    m_lines[count] = ScriptLine();
}

void ScrambleLine(QByteArray &text, bool rotating)
{
    // Lines under 4 bytes stay as they are. UnscrambleLine skips them by the same limit.
    if (text.size() < 4)
        return;
    // The marker records the mode so that UnscrambleLine can tell how to reverse it. Control bytes
    // below 32 pass through unchanged.
    text.prepend(rotating ? kRotatingMarker : kPlainMarker);
    char *d = text.data();
    for (qsizetype i = 1; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(d[i]);
        if (c > 31) {
            c = static_cast<unsigned char>(kReflect - c);
            if (rotating)
                c = rotate(c);
            d[i] = static_cast<char>(c);
        }
    }
}

void UnscrambleLine(QByteArray &text)
{
    // A line that is too short or has no marker is taken as plain text and left alone.
    if (text.size() < 4 || (text[0] != kPlainMarker && text[0] != kRotatingMarker))
        return;
    const bool rotating = text[0] == kRotatingMarker;
    char *d = text.data();
    for (qsizetype i = 1; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(d[i]);
        if (c > 31) {
            if (rotating)
                c = rotate(c);
            // Rotation is undone before reflection, the reverse of ScrambleLine. Each byte moves
            // one place left over the marker, and chop then drops the stale last byte.
            d[i - 1] = static_cast<char>(kReflect - c);
        } else {
            d[i - 1] = static_cast<char>(c);
        }
    }
    text.chop(1);
}

qint64 ParseScriptBytes(Script &script, QByteArrayView bytes, bool append, const LoadOptions &options,
                        const QString &resolvedPath, bool *passwordRejected, bool appendedToProgram)
{
    if (passwordRejected)
        *passwordRejected = false;
    // A script inside an executable starts at the current format version so that no upgrade below
    // runs. Otherwise the version stays 0 until a "°" line is read, and code lines read before
    // that line are treated as the oldest format.
    double formatVersion = appendedToProgram ? kFormatVersion : 0;
    const int linesBefore = script.LineCount();
    int index = append ? linesBefore : 0;
    int linesRead = 0;
    bool commandLineSeen = false; // only the first "$" line counts, even an empty one
    qint64 pos = 0;
    const qint64 size = bytes.size();
    // A byte-order mark left by a text editor is not part of the first line.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        pos = 3;

    while (pos < size && index <= kMaxLineIndex) {
        qint64 end = pos;
        while (end < size && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        QByteArray raw(bytes.data() + pos, end - pos);
        qint64 next = end;
        if (next < size) {
            // CR LF, a lone CR and a lone LF each count as one line end.
            next += (bytes[next] == '\r' && next + 1 < size && bytes[next + 1] == '\n') ? 2 : 1;
        }
        // The first empty line ends the script. pos is still moved past it, so the consumed count
        // includes its line end.
        if (raw.isEmpty()) {
            pos = next;
            break;
        }
        pos = next;

        UnscrambleLine(raw);
        const QString text = decodeLine(raw);
        const QChar first = text.isEmpty() ? QChar() : text[0];
        ScriptHeader &h = script.header;
        switch (first.unicode()) {
        case u'^':
            if (!append)
                h.Title = TrimBlanks(text.mid(1));
            continue;
        case u'#': {
            // The password is stored even when nobody is asked. Both sides are trimmed when
            // compared, because SerializeScript pads the stored text with blanks.
            h.Password = text.mid(1);
            if (!options.askPassword)
                continue;
            QString answer;
            // With no host the answer stays empty, so only a password that is blank after trimming
            // is accepted.
            if (options.host)
                AskText(*options.host, answer,
                        QStringLiteral("Bitte Passwort eingeben für das Skript\n") + resolvedPath,
                        QStringLiteral("Passwort?"), AskFlags::Password | AskFlags::AllowEmpty);
            if (TrimBlanks(answer) != TrimBlanks(h.Password)) {
                showMessage(options, QStringLiteral("Skript wird nicht geladen!"),
                            QStringLiteral("Ungültiges Passwort"), Icon::Error);
                if (append) {
                    // Adding a guarded file must not cost the lines the user already has.
                    while (script.LineCount() > linesBefore)
                        script.removeLine(script.LineCount() - 1);
                } else {
                    // The script itself is emptied, not just the newly read part. The early return
                    // skips trimTrailingEmpty.
                    script.clear();
                    script.header.ResourceFiles.clear();
                }
                if (passwordRejected)
                    *passwordRejected = true;
                return pos;
            }
            continue;
        }
        case u'$':
            if (!append && !commandLineSeen)
                h.CommandLine = text.mid(1);
            commandLineSeen = true;
            continue;
        case u'=':
            if (!append)
                h.ExeFileName = text.mid(1);
            continue;
        case u'I':
            if (!append)
                h.IconFile = TrimBlanks(text.mid(1));
            continue;
        case u'V':
            if (!append && text.size() >= 2 && QByteArrayView(kVersionLetters).contains(char(text[1].unicode())))
                h.VersionInfo[text[1]] = TrimBlanks(text.mid(2));
            continue;
        case u'\u00B0':
            formatVersion = leadingDecimal(text.mid(1));
            continue;
        case u':':
            // Resource lines are collected in append mode as well, unlike the other header lines.
            h.ResourceFiles.append(text.mid(1));
            continue;
        default:
            break;
        }

        ScriptLine line;
        QString body = text;
        // Code lines are tested for "-- " only after unscrambling, because the prefix is scrambled
        // together with the rest of the line.
        if (body.startsWith(QLatin1String("-- "))) {
            line.Flags = LineFlag::CommentedOut;
            body.remove(0, 3);
        }
        const qsizetype tab = body.indexOf(u'\t');
        if (tab >= 0) {
            // Text before the first tab is the code and the rest is Params. A line without a tab
            // has only a code, read by leadingInteger, so non-numeric text gives code 0.
            line.Code = leadingInteger(QStringView(body).left(tab));
            line.Params = body.mid(tab + 1);
        } else {
            line.Code = leadingInteger(body);
        }
        if (formatVersion == 0)
            line.Params.replace(u'~', u'\u00B6');
        // These upgrades are applied line by line on reading. Files with no "°" line get both the
        // '~' replacement and the code 36 change.
        if (formatVersion < 1.1 && line.Code == 36)
            line.Params += u'R';
        if (line.Code == 9) {
            line.Code = 3;
            // Code 9 becomes code 3, with the text after the first bar replaced by "F3". Example:
            // "a|b" becomes "a|F3" and "a" becomes "a|F3".
            const qsizetype bar = line.Params.indexOf(u'|');
            if (bar >= 0)
                line.Params = line.Params.left(bar + 1) + QStringLiteral("F3");
            else
                line.Params += QStringLiteral("|F3");
        }
        if (index < script.LineCount())
            script.editLine(index) = line;
        else
            script.appendLine(line);
        ++index;
        ++linesRead;
    }
    script.trimTrailingEmpty(linesRead > 1);
    return pos;
}

namespace {

// Whether the bytes hold an empty line, the end of a script: a line end right after another.
bool endsScript(QByteArrayView bytes)
{
    // The pairs LF LF, LF CR and CR CR can only occur where an empty line follows a line end. A
    // single CR LF never matches.
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
        const char a = bytes[i], b = bytes[i + 1];
        if ((a == '\n' && (b == '\n' || b == '\r')) || (a == '\r' && b == '\r'))
            return true;
    }
    return false;
}

bool startsEmpty(const QByteArray &bytes)
{
    // A script whose first line is already empty would stop the reading loop at once, and
    // endsScript cannot see that case.
    const qsizetype at = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    return bytes.size() > at && (bytes[at] == '\r' || bytes[at] == '\n');
}

} // namespace

bool LoadScript(Script &script, const QString &path, int &start, const LoadOptions &options)
{
    if (path.isEmpty())
        return false;
    const QString resolved = ResolveFile(path, options.search);
    const QString native = NativePath(resolved, DrivesOf(options.search));
    const QFileInfo info(native);
    if (native.isEmpty() || !info.exists() || info.isDir()) {
        showMessage(options, QStringLiteral("Skript\n") + path + QStringLiteral("\nnicht gefunden!"),
                    QStringLiteral("Ladefehler"), Icon::Warning);
        return false;
    }
    // A pipe would block the open for good, and a device never ends; neither holds a script.
    struct stat st;
    // If stat itself fails, the check is skipped and the open below reports the error.
    if (::stat(QFile::encodeName(native).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        showMessage(options, QStringLiteral("Skript\n") + path + QStringLiteral("\nist keine Datei, sondern ein Gerät oder eine Pipe!"),
                    QStringLiteral("Fehler beim Laden!"), Icon::Error);
        return false;
    }
    const bool append = start < 0;
    if (!append)
        script.clearLines();

    QFile file(native);
    errno = 0;
    // start 1 means offset 0, the whole file. Appending always reads from the beginning.
    const qint64 offset = append ? 0 : qint64(start) - 1;
    if (!file.open(QIODevice::ReadOnly) || offset > file.size() || !file.seek(offset)) {
        // A seek past the end leaves errno at 0, so EINVAL is reported instead.
        const SystemError err = ErrorFromErrno(errno ? errno : EINVAL);
        showMessage(options, err.text, QStringLiteral("Fehler beim Laden!"), Icon::Error);
        return false;
    }
    // A script inside an executable is followed by the carried files, which may be large: read
    // only up to its end, the first empty line. Read, not mapped: a file cut short while it is
    // read (an executable rebuilt meanwhile) then only gives fewer bytes.
    QByteArray read;
    if (offset > 0) {
        qint64 chunk = 64 * 1024;
        for (;;) {
            // Scanning again from the last byte of the earlier data catches a pair split across
            // two chunks without rescanning everything.
            const qsizetype from = qMax<qsizetype>(0, read.size() - 1);
            const QByteArray more = file.read(chunk);
            read += more;
            if (more.isEmpty() || endsScript(QByteArrayView(read).sliced(from)) || (from == 0 && startsEmpty(read)))
                break;
            // Chunks double in size, up to 16 MiB, so large carried files need few reads.
            chunk = qMin<qint64>(chunk * 2, 16 << 20);
        }
    } else {
        read = file.readAll();
    }
    const QByteArrayView bytes = read;

    const QString fullPath = info.absoluteFilePath();
    if (!append) {
        // The title defaults to the full path and is replaced only if a "^" line is present.
        script.header = ScriptHeader();
        script.header.FileName = fullPath;
        script.header.Title = fullPath;
    }
    bool rejected = false;
    // Only a script inside a built executable starts past the first byte.
    const qint64 consumed = ParseScriptBytes(script, bytes, append, options, fullPath, &rejected, offset > 0);
    file.close();
    if (options.stopPosition)
        *options.stopPosition = offset + consumed;
    return !rejected;
}

QByteArray SerializeScript(const Script &script, bool *usedUtf8)
{
    const ScriptHeader &h = script.header;
    QStringList plain;   // header lines, written as they are
    plain << QStringLiteral("^") + h.Title;
    QString password;
    if (!h.Password.isEmpty())
        password = (QStringLiteral("#") + h.Password).leftJustified(6, u' ');
    QStringList rest;
    if (!h.CommandLine.isEmpty())
        rest << QStringLiteral("$") + h.CommandLine;
    if (!h.ExeFileName.isEmpty())
        rest << QStringLiteral("=") + h.ExeFileName;
    for (const char letter : std::string_view(kVersionLetters)) {
        const QString value = h.VersionInfo.value(QChar(letter));
        if (!value.isEmpty())
            rest << QStringLiteral("V") + QChar(letter) + value;
    }
    if (!h.IconFile.isEmpty())
        rest << QStringLiteral("I") + h.IconFile;
    // The locale's decimal separator is used here. The reader accepts both comma and dot.
    rest << QStringLiteral("\u00B0") + QLocale().toString(kFormatVersion, 'f', 1);
    // Index 0 is skipped because it is the empty placeholder in ResourceFiles.
    for (qsizetype i = 1; i < h.ResourceFiles.size(); ++i)
        rest << QStringLiteral(":") + h.ResourceFiles[i];

    int last = 0;
    for (int i = 0; i < script.LineCount(); ++i)
        if (script.line(i).Code != 0)
            last = i;
    // A single text outside Windows-1252 switches the whole file to UTF-8. The reader then detects
    // UTF-8 line by line.
    bool fits = FitsAnsi(password);
    for (const QStringList *list : {&plain, &rest})
        for (const QString &s : *list)
            fits = fits && FitsAnsi(s);
    for (int i = 0; i <= last && fits; ++i)
        fits = FitsAnsi(script.line(i).Params);
    if (usedUtf8)
        *usedUtf8 = !fits;
    auto encode = [fits](const QString &s) { return fits ? ToAnsi(s) : s.toUtf8(); };

    QByteArray out;
    out.reserve(qsizetype(last + 16) * 48);
    auto put = [&out](const QByteArray &line) {
        out += line;
        out += "\r\n";
    };
    put(encode(plain.first()));
    if (!password.isEmpty()) {
        QByteArray b = encode(password);
        ScrambleLine(b, false);
        put(b);
    }
    for (const QString &s : rest)
        put(encode(s));
    QByteArray b;
    for (int i = 0; i <= last; ++i) {
        const ScriptLine &l = script.line(i);
        b.clear();
        // Only the CommentedOut flag is stored. Breakpoints are not written to the file.
        if (l.Flags & LineFlag::CommentedOut)
            b += "-- ";
        b += QByteArray::number(l.Code);
        b += '\t';
        b += encode(l.Params);
        // Code lines are always scrambled in plain mode, and header lines other than the password
        // are never scrambled.
        ScrambleLine(b, false);
        put(b);
    }
    return out;
}

bool SaveScript(const Script &script, Host *host, const DriveMap &drives)
{
    const QByteArray bytes = SerializeScript(script);
    // The new file replaces the old one only once it is completely written.
    const QString target = NativePath(script.header.FileName, drives);
    const QFileInfo info(target);
    int err = 0;
    // A missing folder is reported as ENOTDIR before any write is tried.
    if (!info.absoluteDir().exists())
        err = ENOTDIR;
    else if (info.exists()
             && !(info.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther)))
        err = EACCES; // a write-protected script stays as it is, for root too
    else
        err = CommitFile(target, bytes);
    const bool ok = err == 0;
    if (!ok && host) {
        const SystemError e = ErrorFromErrno(err ? err : EIO);
        host->messageBox(e.text, QStringLiteral("Fehler beim Speichern"), Buttons::Ok, Icon::Warning);
    }
    return ok;
}

} // namespace velmo
