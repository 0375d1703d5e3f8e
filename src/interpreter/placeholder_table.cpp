// The table of system placeholders: one handler per name, grouped by family, with whether
// its value depends on its text alone.
#include "placeholder_table.h"

#include "expression.h"
#include "platform/disks.h"
#include "platform/shell_association.h"
#include "platform/single_instance.h"
#include "platform/units.h"
#include "script/encoding.h"
#include "script/params.h"
#include "script/paths.h"
#include "value_format.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QVersionNumber>

#include <climits>
#include <cmath>

namespace velmo {

namespace {

// ---------------------------------------------------------------------------------------------
// Small conversions

// Rounds half to even as the language's whole-number conversions do; false when out of range.
bool toWhole(double value, qint64 &out, qint64 low = INT_MIN, qint64 high = INT_MAX)
{
    // NaN and infinities are turned away before rounding, because a NaN would slip through the
    // range comparisons below, which are both false for NaN.
    if (!std::isfinite(value))
        return false;
    // nearbyint follows the current rounding mode, which by default is round-half-to-even: 2.5
    // gives 2, 3.5 gives 4 and -0.5 gives 0.
    const double r = std::nearbyint(value);
    // The bounds are inclusive and are checked after rounding. With the default range,
    // 2147483647.4 rounds to 2147483647 and passes, while 2147483647.5 rounds to the even
    // 2147483648 and fails.
    if (r < double(low) || r > double(high))
        return false;
    out = qint64(r);
    return true;
}

// Truth in the language's numeric form: true is "-1" and false is "0".
QString flagText(bool on)
{
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}


// ---------------------------------------------------------------------------------------------
// The placeholder table

using Ph = PlaceholderCall;

// Makes the per-interpreter placeholder state on first use. Placeholders that keep data between
// calls, such as the listing behind "Dateien", then share one object for the interpreter's
// lifetime.
PlaceholderState &stateOf(Interpreter &ip)
{
    if (!ip.placeholderState)
        ip.placeholderState = std::make_shared<PlaceholderState>();
    return *ip.placeholderState;
}

QString zero(Ph &)
{
    return QStringLiteral("0");
}

QString ownName(Ph &p)
{
    return p.name;
}

// -- files and disks

QString resolvedArg(Ph &p)
{
    // Every file, disk and association placeholder resolves its argument through the interpreter's
    // script path lookup before mapping it to a native path.
    return p.ip.resolveFile(p.arg);
}

QString fileName(Ph &p)
{
    return resolvedArg(p);
}

QString fileLongName(Ph &p)
{
    // Linux has no 8.3 names: both forms are the path with the on-disk spelling.
    const QString native = NativePath(resolvedArg(p), p.ip.drives());
    // An unmappable path or a path with nothing behind it gives an empty value, not a constructed
    // name.
    return !native.isEmpty() && QFileInfo::exists(native) ? native : QString();
}

QFileInfo fileInfoOf(Ph &p)
{
    const QString native = NativePath(resolvedArg(p), p.ip.drives());
    // An empty QFileInfo for an unmappable path makes each caller's exists() or isFile() check
    // fail, so those placeholders answer empty or "0".
    return native.isEmpty() ? QFileInfo() : QFileInfo(native);
}

QString fileLength(Ph &p)
{
    const QFileInfo info = fileInfoOf(p);
    // A folder gives an empty value rather than a size.
    return info.exists() && !info.isDir() ? QString::number(info.size()) : QString();
}

QString fileDate(Ph &p)
{
    const QFileInfo info = fileInfoOf(p);
    if (!info.exists())
        return {};
    // The date of the last modification, in the current locale with the language's short date
    // format.
    return QLocale().toString(info.lastModified().date(), shortDateFormat());
}

QString fileTime(Ph &p)
{
    const QFileInfo info = fileInfoOf(p);
    if (!info.exists())
        return {};
    return QLocale().toString(info.lastModified().time(), QLocale::ShortFormat);
}

QString fileExists(Ph &p)
{
    // An empty argument is false at once, without resolving or touching the disk.
    return flagText(!p.arg.isEmpty() && PathExists(resolvedArg(p), p.ip.drives()));
}

// CR LF, LF and CR each end a line; a last line without an end counts too.
QString fileLineCount(Ph &p)
{
    const QFileInfo info = fileInfoOf(p);
    if (!info.isFile()) // devices and pipes would never end
        return QStringLiteral("0");
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("0");
    // Example: the bytes "a\r\nb\rc" count one for the first CR and skip the LF after it. They
    // count one for the second CR, and the unterminated "c" adds one at the end, for 3.
    qint64 lines = 0;
    // last carries over between buffer reads, so a CR LF pair split across two 64 KiB chunks is
    // still counted once.
    char last = 0;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n <= 0)
            break;
        for (qint64 k = 0; k < n; ++k) {
            const char c = buffer[k];
            if (c == '\n') {
                if (last != '\r')
                    ++lines;
            } else if (c == '\r') {
                ++lines;
            }
            last = c;
        }
    }
    // An empty file leaves last at 0 and counts no lines.
    if (last != 0 && last != '\n' && last != '\r')
        ++lines;
    return QString::number(lines);
}

QString fileEnd(Ph &p)
{
    // Reports the interpreter's FileEnd flag as it stands, without reading anything.
    return flagText(p.ip.FileEnd);
}

// Folder of a drive argument: a letter ("C", "C:", "C:\"), a path, or the current folder.
QString driveFolder(const QString &arg, const DriveMap &drives)
{
    // No argument means the process's current folder.
    if (arg.isEmpty())
        return QDir::currentPath();
    // Any argument that starts with a letter and a colon reduces to that drive's root. "D:\Texte"
    // therefore gives the root of D and not the Texte folder, while "Texte" is mapped as a path.
    if (arg[0].isLetter() && (arg.size() == 1 || arg[1] == u':'))
        return NativePath(QString(arg[0]) + QStringLiteral(":/"), drives);
    return NativePath(arg, drives);
}

DiskInfo diskOf(Ph &p)
{
    // Each disk placeholder queries the disk afresh, so label, type, size and free space come from
    // separate queries.
    return QueryDisk(driveFolder(p.arg, p.ip.drives()));
}

QString diskName(Ph &p)
{
    return diskOf(p).label;
}

QString diskType(Ph &p)
{
    return QString::number(diskOf(p).type);
}

QString diskSize(Ph &p)
{
    return QString::number(diskOf(p).total);
}

QString diskFree(Ph &p)
{
    return QString::number(diskOf(p).available);
}

QString programFor(Ph &p)
{
    // Without an argument nothing is resolved and no association is looked up.
    if (p.arg.isEmpty())
        return {};
    return ProgramForFile(NativePath(resolvedArg(p), p.ip.drives()));
}

// Files only, as a listing without the folder attribute gives them.
QStringList matchingFiles(const QString &pattern, const DriveMap &drives)
{
    QStringList names;
    if (pattern.isEmpty())
        return names;
    // Entries that are folders are skipped, so counts and listings hold plain file names without
    // their folder part.
    for (const QFileInfo &info : ListEntries(pattern, drives)) {
        if (!info.isDir())
            names << info.fileName();
    }
    return names;
}

QString fileCount(Ph &p)
{
    return QString::number(matchingFiles(p.arg, p.ip.drives()).size());
}

QString files(Ph &p)
{
    // A call with a pattern takes a new listing and restarts at its first name. Calls without an
    // argument hand out the following names one per call, then an empty value once all are used.
    // Example: a pattern matching a.txt and b.txt gives a.txt; the next two calls without an
    // argument give b.txt and then empty.
    PlaceholderState &state = stateOf(p.ip);
    if (!p.arg.isEmpty()) {
        state.listing = matchingFiles(p.arg, p.ip.drives());
        state.next = 0;
    }
    if (state.next >= state.listing.size())
        return {};
    return state.listing[state.next++];
}

QString tempFolderText()
{
    // The TEMP environment variable wins when set, and Qt's temp path covers an unset or empty
    // one.
    const QString temp = qEnvironmentVariable("TEMP");
    return temp.isEmpty() ? QDir::tempPath() : temp;
}

QString tempPath(Ph &)
{
    return AddBackslash(tempFolderText());
}

QString tempFile(Ph &p)
{
    QString folder = NativePath(tempFolderText(), p.ip.drives());
    // A TEMP value that cannot be mapped to a native path falls back to Qt's temp folder.
    if (folder.isEmpty())
        folder = QDir::tempPath();
    // Created exclusively with owner-only rights; QTemporaryFile uses O_EXCL and 0600.
    QTemporaryFile file(AddBackslash(folder) + QStringLiteral("TMPXXXXXX.tmp"));
    // Without this, the QTemporaryFile destructor would delete the file. The script receives the
    // name of an existing empty file.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    const QString name = file.fileName();
    file.close();
    // The interpreter keeps the last name handed out in TempFileHandedOut.
    p.ip.TempFileHandedOut = name;
    return name;
}

QString scriptFolder(Ph &p)
{
    QString folder, name;
    // The folder comes from the script's own file name. An unsaved or folderless script uses the
    // program directory, or the executable's folder when that is unset.
    SplitPath(p.ip.script.header.FileName, folder, name);
    if (folder.isEmpty())
        folder = p.ip.programDir.isEmpty() ? QCoreApplication::applicationDirPath() : p.ip.programDir;
    return AddBackslash(folder);
}

QString currentFolder(Ph &)
{
    return AddBackslash(QDir::currentPath());
}

QString windowsFolder(Ph &)
{
    return WindowsFolder();
}

QString systemFolder(Ph &)
{
    return SystemFolder();
}

QString withoutTrailingSlash(QString path)
{
    // Trailing slashes are stripped, but a lone "/" is kept so the root stays the root.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// The shell's special folder numbers mapped to their XDG counterparts.
QString specialFolder(Ph &p)
{
    qint64 n = -1;
    // A missing argument, or one that does not compute to a whole number, gives an empty value.
    if (p.arg.isEmpty() || !toWhole(p.ip.Calculate(p.arg), n))
        return {};
    const auto location = [](QStandardPaths::StandardLocation l) {
        return withoutTrailingSlash(QStandardPaths::writableLocation(l));
    };
    const QString data = location(QStandardPaths::GenericDataLocation);
    const QString config = location(QStandardPaths::GenericConfigLocation);
    // Numbers not listed give an empty value. 0 and 16 both give the desktop, and several numbers
    // are built from the generic data or config folder plus a fixed subfolder name.
    switch (n) {
    case 0:
    case 16: return location(QStandardPaths::DesktopLocation);
    case 2: return data + QStringLiteral("/applications");
    case 5: return location(QStandardPaths::DocumentsLocation);
    case 7: return config + QStringLiteral("/autostart");
    case 13: return location(QStandardPaths::MusicLocation);
    case 14: return location(QStandardPaths::MoviesLocation);
    case 20: return data + QStringLiteral("/fonts");
    case 26: return config;
    case 28: return data;
    case 32: return location(QStandardPaths::GenericCacheLocation);
    case 36: return withoutTrailingSlash(WindowsFolder());
    case 37: return withoutTrailingSlash(SystemFolder());
    case 39: return location(QStandardPaths::PicturesLocation);
    case 40: return location(QStandardPaths::HomeLocation);
    default: return {};
    }
}

// -- screen, mouse and keyboard

QString screenWidth(Ph &p)
{
    const QSize size = p.ip.desktop().screenSize();
    // With no screen size available, the value is empty rather than a division result.
    if (size.isEmpty())
        return {};
    // Converts the last pixel index to millimetres. Example: 1920 pixels at 96 dpi gives 1919 *
    // 25.4 / 96, about 507.74.
    return twoDecimals((size.width() - 1) * 25.4 / p.ip.desktop().dpiX());
}

QString screenHeight(Ph &p)
{
    const QSize size = p.ip.desktop().screenSize();
    if (size.isEmpty())
        return {};
    return twoDecimals((size.height() - 1) * 25.4 / p.ip.desktop().dpiY());
}

QString screenColours(Ph &p)
{
    const int depth = p.ip.desktop().colourDepth();
    if (depth <= 0)
        return {};
    // A depth of 1 is reported as 16 colours; other depths give 2 to the power of the depth.
    if (depth == 1)
        return QStringLiteral("16");
    // Depths below 63 are shifted as whole numbers, so 24 gives 16777216. Larger depths go through
    // ldexp so that the 64-bit shift cannot overflow.
    return depth < 63 ? QString::number(qint64(1) << depth) : NumberToText(std::ldexp(1.0, depth));
}

QString mouseX(Ph &p)
{
    // The pointer's pixel position converted to millimetres with the horizontal dpi. Y below uses
    // the vertical dpi.
    return twoDecimals(p.ip.desktop().pointerPosition().x() * 25.4 / p.ip.desktop().dpiX());
}

QString mouseY(Ph &p)
{
    return twoDecimals(p.ip.desktop().pointerPosition().y() * 25.4 / p.ip.desktop().dpiY());
}

QString mouseButtons(Ph &p)
{
    return QString::number(p.ip.desktop().mouseButtons());
}

QString keyDown(Ph &p)
{
    return QString::number(p.ip.desktop().keyDown());
}

QString shiftState(Ph &p)
{
    return QString::number(p.ip.desktop().shiftState());
}

QString pixelPerMm(Ph &p)
{
    // Scales dots per inch to dots per millimetre through the twip constants instead of dividing
    // by 25.4 directly.
    return NumberToText(p.ip.desktop().dpiX() * kTwipsPerMm / kTwipsPerInch);
}

QString screenColour(Ph &p)
{
    Desktop &desktop = p.ip.desktop();
    QPoint at = desktop.pointerPosition();
    // Without an argument the colour under the pointer is read. With "x,y" in millimetres, each
    // part is computed, so expressions are allowed, and converted to pixels.
    if (!p.arg.isEmpty()) {
        const qsizetype comma = p.arg.indexOf(u',');
        if (comma < 0)
            return {};
        qint64 x = 0, y = 0;
        // Example at 96 dpi: "25.4,50.8" becomes pixel 96,192. A missing comma or a part outside
        // the int range gives an empty value.
        if (!toWhole(p.ip.Calculate(p.arg.left(comma)) * desktop.dpiX() / 25.4, x)
            || !toWhole(p.ip.Calculate(p.arg.mid(comma + 1)) * desktop.dpiY() / 25.4, y))
            return {};
        at = QPoint(int(x), int(y));
    }
    return QString::number(desktop.pixelColour(at));
}

QString activeWindow(Ph &p)
{
    // The title is cut to its first 100 characters.
    return p.ip.desktop().foregroundTitle().left(100);
}

QString windowExists(Ph &p)
{
    // Unlike flagText, this answers "1" rather than "-1" for true.
    return p.ip.desktop().windowExists(p.arg) ? QStringLiteral("1") : QStringLiteral("0");
}

// -- display window and its events

QString viewKey(Ph &p)
{
    // The display placeholders below read the last values that display events left in the
    // interpreter's input record. No event is awaited.
    return p.ip.input.LastKeyText;
}

QString viewKeyCode(Ph &p)
{
    return QString::number(p.ip.input.LastKeyCode);
}

QString viewShift(Ph &p)
{
    return QString::number(p.ip.input.LastShift);
}

QString viewMouseX(Ph &p)
{
    return NumberToText(p.ip.input.LastMouseX);
}

QString viewMouseY(Ph &p)
{
    return NumberToText(p.ip.input.LastMouseY);
}

QString viewMouseButton(Ph &p)
{
    return QString::number(p.ip.input.LastMouseButton);
}

QString viewElement(Ph &p)
{
    // Window and element values come from the display library when one is attached.
    if (p.ip.display.readPlaceholder) {
        // Names arrive as "ANZEIGE.X" or ".X". mid(7) drops "ANZEIGE" but keeps the dot, so the
        // library sees ".X" in both cases.
        const QString name = p.name.startsWith(u"ANZEIGE.") ? p.name.mid(7) : p.name;
        return p.ip.display.readPlaceholder(name, p.argUpper, p.arg);
    }
    // Without a display library, only ".Element" with no argument gives a value, the id of the
    // last element; every other name is empty.
    return p.argUpper.isEmpty() && p.name.endsWith(u".ELEMENT") ? p.ip.input.LastElementId : QString();
}

// Printer properties come from the display library's print service.
QString printer(Ph &p)
{
    // The full placeholder name is passed on, so one handler serves every printer entry.
    return p.ip.display.readPlaceholder ? p.ip.display.readPlaceholder(p.name, p.argUpper, p.arg) : QString();
}

QString popupChoice(Ph &p)
{
    return p.ip.input.PopupChoice;
}

// -- text and numbers

QString calculate(Ph &p)
{
    // The argument is evaluated as a condition expression and its numeric result is formatted as
    // text.
    return NumberToText(p.ip.TestCondition(p.arg, 0));
}

// "n,text": the count (computed) and the text; false when there is no comma or no count.
bool countAndText(const Ph &p, qint64 &n, QString &text)
{
    const qsizetype comma = p.arg.indexOf(u',');
    // The count must be a whole number from 0 to INT_MAX. Only the first comma splits, so
    // "3,a,b,c" gives Links = "a,b".
    if (comma < 0 || !toWhole(p.ip.Calculate(p.arg.left(comma)), n, 0))
        return false;
    text = p.arg.mid(comma + 1);
    return true;
}

QString leftPart(Ph &p)
{
    qint64 n = 0;
    QString text;
    return countAndText(p, n, text) ? text.left(n) : QString();
}

QString rightPart(Ph &p)
{
    qint64 n = 0;
    QString text;
    return countAndText(p, n, text) ? text.right(n) : QString();
}

QString middlePart(Ph &p)
{
    // Takes "start,length,text" or "start,text" with a 1-based start. Any second comma is read as
    // ending a length, so in the two-part form the text must not contain a comma.
    const qsizetype first = p.arg.indexOf(u',');
    if (first < 0)
        return {};
    const qsizetype second = p.arg.indexOf(u',', first + 1);
    // A length of -1 makes mid() run to the end of the text. Example: "2,3,abcdef" gives "bcd" and
    // "2,abcdef" gives "bcdef".
    qint64 start = 0, length = -1;
    if (!toWhole(p.ip.Calculate(p.arg.left(first)), start, 1))
        return {};
    if (second >= 0 && !toWhole(p.ip.Calculate(p.arg.mid(first + 1, second - first - 1)), length, 0))
        return {};
    const QString text = p.arg.mid(second >= 0 ? second + 1 : first + 1);
    // A start past the end gives an empty value, and a start equal to the length gives the last
    // character.
    return start > text.size() ? QString() : text.mid(start - 1, length);
}

QString asciiChar(Ph &p)
{
    qint64 n = 0;
    if (!toWhole(p.ip.Calculate(p.arg), n))
        return {};
    // Only the low 8 bits count: 321 gives the character for 65, and -1 gives the one for 255.
    return QString(AnsiChar(static_cast<unsigned char>(n & 255)));
}

// Digits of a 32-bit whole number (negative numbers in two's complement).
QString radixDigits(Ph &p, int base)
{
    qint64 n = 0;
    if (!toWhole(p.ip.Calculate(p.arg), n))
        return {};
    // Negative numbers show their 32-bit two's complement, so Hex of -1 gives "FFFFFFFF".
    const quint32 u = quint32(qint32(n));
    if (base == 2) {
        // Binary output is padded to 16 digits unless a width is set. Example: 5 gives
        // "0000000000000101". A narrower width shows only the low bits, and positions past bit 31
        // stay "0".
        const int width = p.param > 0 ? p.param : 16;
        QString bits(width, u'0');
        for (int k = 0; k < width; ++k) {
            if (k < 32 && (u >> k) & 1u)
                bits[width - 1 - k] = u'1';
        }
        return bits;
    }
    QString digits = QString::number(u, base).toUpper();
    if (p.param > 0)
        digits = digits.size() < p.param ? QString(p.param - digits.size(), u'0') + digits : digits.right(p.param);
    return digits;
}

QString hexDigits(Ph &p)
{
    return radixDigits(p, 16);
}

QString octDigits(Ph &p)
{
    return radixDigits(p, 8);
}

QString binDigits(Ph &p)
{
    return radixDigits(p, 2);
}

QString pi(Ph &)
{
    // Pi is computed from atan, so it has full double precision.
    return NumberToText(4.0 * std::atan(1.0));
}

QString degreesToRadians(Ph &)
{
    // A fixed constant, not derived from pi, so it keeps exactly these digits.
    return NumberToText(0.017453292);
}

QString ticks(Ph &)
{
    // The monotonic clock counts from the system's start.
    QElapsedTimer timer;
    // The timer is started only to fix its reference point; no interval is measured.
    timer.start();
    return QString::number(timer.msecsSinceReference());
}

QString secondsToday(Ph &)
{
    // Seconds since midnight with the milliseconds as a fraction: 00:01:01.500 gives 61.5.
    return NumberToText(QTime::currentTime().msecsSinceStartOfDay() / 1000.0);
}

QString today(Ph &p)
{
    const QDate d = QDate::currentDate();
    // Day, month and year without zero padding, so single-digit days and months stay one digit.
    const QString plain = QStringLiteral("%1.%2.%3").arg(d.day()).arg(d.month()).arg(d.year());
    if (p.format) {
        const QDateTime dt(d, QTime(0, 0));
        QString out;
        // formatted is set before the attempt. The caller therefore sees it set even when
        // formatDateTimeValue fails and the plain date is returned.
        p.formatted = true;
        if (formatDateTimeValue(dt, *p.format, out))
            return out;
    }
    return plain;
}

QString now(Ph &p)
{
    const QTime t = QTime::currentTime();
    const QString plain = t.toString(QStringLiteral("HH:mm:ss"));
    if (p.format) {
        // The time is attached to dayZero(), so only the time of day feeds the format.
        const QDateTime dt(dayZero(), t);
        QString out;
        p.formatted = true;
        if (formatDateTimeValue(dt, *p.format, out))
            return out;
        return plain;
    }
    return plain;
}

QString answer(Ph &p)
{
    // The last dialog answer as a number. AntwortText below gives its text form.
    return QString::number(p.ip.state.LastAnswer);
}

QString answerText(Ph &p)
{
    return AnswerText(p.ip.state.LastAnswer);
}

QString clipboard(Ph &p)
{
    return p.ip.desktop().clipboardText();
}

QString fontName(Ph &p)
{
    qint64 n = 0;
    const QStringList fonts = p.ip.desktop().screenFonts();
    // Fonts are numbered from 1. Zero, a number beyond the count, or an empty font list gives an
    // empty value.
    if (!toWhole(p.ip.Calculate(p.arg), n, 1, fonts.size()))
        return {};
    return fonts[n - 1];
}

QString fontCount(Ph &p)
{
    return QString::number(p.ip.desktop().screenFonts().size());
}

// -- program and system

QString commandLine(Ph &p)
{
    return p.ip.script.header.CommandLine;
}

QString commandWord(Ph &p)
{
    qint64 n = 0;
    if (p.arg.isEmpty() || !toWhole(p.ip.Calculate(p.arg), n) || n <= 0)
        return {};
    const QStringList words = p.ip.script.header.CommandLine.split(u' ');
    // The command line is split on single spaces, so repeated spaces yield empty words. A number
    // past the last word gives the last word: word 5 of "a b c" is "c".
    return words[qMin<qint64>(n, words.size()) - 1];
}

QString inEditor(Ph &p)
{
    return flagText(p.ip.inEditor);
}

QString appVersion(Ph &)
{
    const QVersionNumber v = QVersionNumber::fromString(QCoreApplication::applicationVersion());
    // An application version that is unset or cannot be parsed falls back to the fixed string.
    if (v.isNull())
        return QStringLiteral("1.2.0");
    // Missing parts read as 0, so "1.5" gives "1.5.0".
    return QStringLiteral("%1.%2.%3").arg(v.majorVersion()).arg(v.minorVersion()).arg(v.microVersion());
}

// Uses the same -1/0 truth values as flagText.
QString alreadyRunning(Ph &) { return OtherInstanceRunning() ? QStringLiteral("-1") : QStringLiteral("0"); }

QString systemVersion(Ph &)
{
    static const QRegularExpression re(QStringLiteral("^(\\d+)\\.(\\d+)"));
    // Only the first two numbers of the kernel version are used, joined by the locale's decimal
    // point: "6.8.0" gives "6,8" under a German locale.
    const QRegularExpressionMatch m = re.match(QSysInfo::kernelVersion());
    if (!m.hasMatch())
        return {};
    return m.captured(1) + QLocale().decimalPoint() + m.captured(2);
}

QString ntFamily(Ph &)
{
    // Always true; only the word changes with the locale.
    return isGermanLocale() ? QStringLiteral("Wahr") : QStringLiteral("True");
}

QString ddeText(Ph &p)
{
    return p.ip.DdeText;
}

QString ddeName(Ph &p)
{
    return p.ip.DdeName;
}

QString multimediaResult(Ph &p)
{
    return p.ip.MultimediaResult;
}

QString multimediaError(Ph &p)
{
    return p.ip.MultimediaError;
}

// -- dialogs

QString colourChoice(Ph &p)
{
    // With dialogs turned off, the value is empty and no dialog opens.
    if (p.noDialogs)
        return {};
    quint32 colour = p.ip.display.parseColour ? p.ip.display.parseColour(p.arg) : 0;
    // The starting colour is parsed by the display library when one is attached and is 0
    // otherwise. Cancelling returns the argument unchanged.
    if (!p.ip.host().chooseColour(colour))
        return p.arg;
    return QString::number(colour);
}

QString folderChoice(Ph &p)
{
    if (p.noDialogs)
        return {};
    // The argument is "prompt;start folder". Without a semicolon, all of it is the prompt and
    // there is no start folder.
    const qsizetype semicolon = p.arg.indexOf(u';');
    const QString prompt = semicolon < 0 ? p.arg : p.arg.left(semicolon);
    const QString start = semicolon < 0 ? QString() : p.arg.mid(semicolon + 1);
    return p.ip.host().browseForFolder(start, QString(), prompt, p.ip.drives().drives());
}

} // namespace

// Exposes ownName outside this file for callers that answer with the placeholder's own name.
QString placeholderOwnName(PlaceholderCall &p) { return ownName(p); }

const QHash<QString, PlaceholderEntry> &placeholderTable()
{
    // Built once on the first call; initialising a function-local static is done only once.
    static const QHash<QString, PlaceholderEntry> table = [] {
        // Entries marked pure depend on their text alone, while the rest read files, devices,
        // clocks or interpreter state at each call. The four marked acts do more than read: they
        // advance the listing, create a file or open a dialog.
        const std::initializer_list<std::pair<const char16_t *, PlaceholderEntry>> entries = {
            {u"Datei.Name", {fileName}},
            {u"Datei.LangerName", {fileLongName}},
            {u"Datei.KurzerName", {fileLongName}},
            {u"Datei.Länge", {fileLength}},
            {u"Datei.Datum", {fileDate}},
            {u"Datei.Zeit", {fileTime}},
            {u"Datei.Existiert", {fileExists}},
            {u"Datei.ZeilenAnzahl", {fileLineCount}},
            {u"Datei.Ende", {fileEnd}},
            {u"DiskName", {diskName}},
            {u"DiskTyp", {diskType}},
            {u"DiskGröße", {diskSize}},
            {u"DiskFrei", {diskFree}},
            {u"AnzahlDateien", {fileCount}},
            {u"Dateien", {.fn = files, .acts = true}},
            {u"ProgrammFür", {programFor}},
            {u"TempPfad", {tempPath}},
            {u"TempDatei", {.fn = tempFile, .acts = true}},
            {u"Pfad", {scriptFolder}},
            {u"AKTPFAD", {currentFolder}},
            {u"WinDir", {windowsFolder}},
            {u"WinSysDir", {systemFolder}},
            {u"SpezialVerzeichnis", {specialFolder}},
            {u"Drucker.Name", {printer}},
            {u"Drucker.Treiber", {printer}},
            {u"Drucker.Anschluss", {printer}},
            {u"Drucker.Schrift", {printer}},
            {u"Drucker.Ausrichtung", {printer}},
            {u"Drucker.Kopien", {printer}},
            {u"Drucker.Einzug", {printer}},
            {u"Drucker.Doppelseitig", {printer}},
            {u"Drucker.Zoom", {printer}},
            {u"Drucker.Seite", {printer}},
            {u"Drucker.Breite", {printer}},
            {u"Drucker.Höhe", {printer}},
            {u"Drucker.PixelPerMM", {printer}},
            {u"Drucker.Farben", {printer}},
            {u"Bildschirm.Breite", {screenWidth}},
            {u"Bildschirm.Höhe", {screenHeight}},
            {u"Bildschirm.Farben", {screenColours}},
            {u"Farben", {screenColours}},
            {u"Bildschirm.MausX", {mouseX}},
            {u"Bildschirm.MausY", {mouseY}},
            {u"Bildschirm.MausKnopf", {mouseButtons}},
            {u"Bildschirm.Taste", {keyDown}},
            {u"Bildschirm.UmschaltTaste", {shiftState}},
            {u"Bildschirm.PixelPerMM", {pixelPerMm}},
            {u"PixelPerMM", {pixelPerMm}},
            {u"Bildschirm.Farbe", {screenColour}},
            {u"AktFenster", {activeWindow}},
            {u"FENSTERDA", {windowExists}},
            // No joystick service yet: none connected.
            {u"Joystick.Anzahl", {.fn = zero, .pure = true}},
            {u"Joystick.X", {.fn = zero, .pure = true}},
            {u"Joystick.Y", {.fn = zero, .pure = true}},
            {u"Joystick.Z", {.fn = zero, .pure = true}},
            {u"Joystick.Buttons", {.fn = zero, .pure = true}},
            // Display names are stored without "Anzeige", as the prefix may be left out.
            {u".Taste", {viewKey}},
            {u".TastenCode", {viewKeyCode}},
            {u".Umschalt", {viewShift}},
            {u".UmschaltTaste", {viewShift}},
            {u".MausX", {viewMouseX}},
            {u".MausY", {viewMouseY}},
            {u".MausKnopf", {viewMouseButton}},
            {u".Farbe", {viewElement}},
            {u".X", {viewElement}},
            {u".Y", {viewElement}},
            {u".Breite", {viewElement}},
            {u".Höhe", {viewElement}},
            {u".Element", {viewElement}},
            {u"PopupMenü", {popupChoice}},
            {u"Rechne", {.fn = calculate, .pure = true}},
            {u"Links", {.fn = leftPart, .pure = true}},
            {u"Rechts", {.fn = rightPart, .pure = true}},
            {u"Mitte", {.fn = middlePart, .pure = true}},
            {u"ASCII", {.fn = asciiChar, .pure = true}},
            {u"Hex", {.fn = hexDigits, .pure = true}},
            {u"Oct", {.fn = octDigits, .pure = true}},
            {u"Bin", {.fn = binDigits, .pure = true}},
            {u"Pi", {.fn = pi, .pure = true}},
            {u"GRADINRAD", {.fn = degreesToRadians, .pure = true}},
            {u"Ticks", {ticks}},
            {u"lfdZeit", {secondsToday}},
            {u"Datum", {today}},
            {u"Zeit", {now}},
            {u"Antwort", {answer}},
            {u"AntwortText", {answerText}},
            {u"Clipboard", {clipboard}},
            {u"Schrift", {fontName}},
            {u"AnzahlSchriften", {fontCount}},
            {u"CmdLine", {commandLine}},
            {u"CmdPara", {commandWord}},
            {u"ImEditor", {inEditor}},
            {u"APPVERSION", {appVersion}},
            {u"SchonDa", {alreadyRunning}},
            {u"WinVersion", {systemVersion}},
            {u"WinNT", {ntFamily}},
            {u"DDE", {ddeText}},
            {u"DDENAME", {ddeName}},
            {u"MULTIMEDIA", {multimediaResult}},
            {u"MULTIMEDIAFEHLER", {multimediaError}},
            {u"Farbwahl", {.fn = colourChoice, .acts = true}},
            {u"Verzeichniswahl", {.fn = folderChoice, .acts = true}},
        };
        QHash<QString, PlaceholderEntry> t;
        // Keys are stored in upper case, so a lookup must upper-case the name the same way before
        // searching.
        for (const auto &[name, entry] : entries)
            t.insert(UpperText(QString::fromUtf16(name)), entry);
        // HEX1 to HEX8, OCT1 to OCT8 and BIN1 to BIN8 carry their digit count as the width.
        // Example: BIN8 of 5 gives "00000101".
        for (int d = 1; d <= 8; ++d) {
            t.insert(QStringLiteral("HEX%1").arg(d), {.fn = hexDigits, .param = d, .pure = true});
            t.insert(QStringLiteral("OCT%1").arg(d), {.fn = octDigits, .param = d, .pure = true});
            t.insert(QStringLiteral("BIN%1").arg(d), {.fn = binDigits, .param = d, .pure = true});
        }
        return t;
    }();
    return table;
}

} // namespace velmo
