// Velmo.INI through the profile module: keys compare case-blind, foreign lines stay, and all
// keys are written in one locked rewrite.
#include "settings.h"

#include "platform/private_profile.h"
#include "script/paths.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <limits>

namespace velmo {

namespace {

const QString kSection = QStringLiteral("Velmo");
// "Skript" holds a path, which on Linux may be far longer than the old 200 characters.
constexpr int kLongValue = 32767;

// The leading integer of a text: blanks, a sign, digits; anything else reads as 0.
int leadingInt(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    // A sign with no digits after it, such as "-", leaves value at 0 and returns 0.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    // The value is capped at the int maximum while digits are read, so "99999999999" reads as
    // 2147483647 and "-99999999999" as -2147483647; " -12x" skips the blank, takes the sign, stops
    // at x and gives -12.
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<qint64>(value * 10 + (text[i].unicode() - u'0'), std::numeric_limits<int>::max());
    return int(negative ? -value : value);
}

// Text that is present but starts with no digits, such as "abc", reads as 0, not as the default.
int readInt(const QString &path, const QString &key, int defaultValue)
{
    const QString text = GetProfileString(path, kSection, key, QString());
    // GetProfileString cannot tell a missing key from an empty value; both give the default.
    return text.isEmpty() ? defaultValue : leadingInt(text);
}

// Any nonzero integer counts as on, so "2" and "-1" are true, while "yes" reads as 0 and is off.
bool readFlag(const QString &path, const QString &key, bool defaultValue)
{
    return readInt(path, key, defaultValue ? 1 : 0) != 0;
}

// Out-of-range values are pinned to the palette, so 20 becomes 15 and -3 becomes 0.
int readColour(const QString &path, const QString &key, int defaultValue)
{
    return std::clamp(readInt(path, key, defaultValue), 0, 15);
}

QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// These names mark an untitled script, which WriteSettings keeps out of the file.
bool isNewScriptName(const QString &fileName)
{
    return fileName.compare(QStringLiteral("NEU"), Qt::CaseInsensitive) == 0
           || fileName.compare(QStringLiteral("NEU.VLM"), Qt::CaseInsensitive) == 0;
}

// Creates the settings file's folder and any missing parents; a folder that already exists also
// counts as success.
bool makeFolder(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    return QDir().mkpath(folder);
}

} // namespace

// The value Hide falls back to when its key is missing or empty.
QString DefaultHideString()
{
    return QStringLiteral(".-.-.....1..-......--...----.-.-..-....4.--..-.--5-.---");
}

QString SettingsFilePath()
{
    return WindowsFolder() + QStringLiteral("Velmo.INI");
}

EditorSettings ReadSettings(const QString &path)
{
    EditorSettings s;
    s.Skript = GetProfileString(path, kSection, QStringLiteral("Skript"), QString(), kLongValue);
    // A stored 20 becomes 12 and -1 becomes 0.
    s.BlockIndent = std::clamp(readInt(path, QStringLiteral("BlockIndent"), 3), 0, 12);
    s.Indent = readFlag(path, QStringLiteral("Indent"), false);
    s.ZeigeBeschr = readFlag(path, QStringLiteral("ZeigeBeschr"), true);
    s.Sicherheitsabfrage = readFlag(path, QStringLiteral("Sicherheitsabfrage"), true);
    s.AutoAdd = readFlag(path, QStringLiteral("AutoAdd"), true);
    // Stored as the factor; read negated so slow motion is off at every start. 0 would leave
    // it impossible to switch on, so it means the default.
    int slow = std::abs(readInt(path, QStringLiteral("Slow"), 5));
    // Traces: "-7" gives abs 7 and Slow -7; "30" is clamped to 10 and gives -10; "0" or a missing
    // key gives -5.
    if (slow == 0)
        slow = 5;
    s.Slow = -std::clamp(slow, 1, 10);
    s.CompileMini = readFlag(path, QStringLiteral("CompileMini"), false);
    s.Hide = GetProfileString(path, kSection, QStringLiteral("Hide"), DefaultHideString(), kLongValue);
    s.DoHide = readFlag(path, QStringLiteral("DoHide"), false);
    s.AppendNew = readFlag(path, QStringLiteral("AppendNew"), false);
    s.InsertAfter = readFlag(path, QStringLiteral("InsertAfter"), false);
    // A grid of zero or less cannot snap anything; it means the default.
    const int raster = readInt(path, QStringLiteral("Raster"), 500);
    // Stored in thousandths, so 500 gives 0.5 and 250 gives 0.25; "-3" or "0" falls back to 500
    // and gives 0.5.
    s.Raster = (raster > 0 ? raster : 500) / 1000.0;
    s.ColorBreak = readColour(path, QStringLiteral("ColorBreak"), 4);
    s.ColorREM = readColour(path, QStringLiteral("ColorREM"), 2);
    s.ColorComment = readColour(path, QStringLiteral("ColorComment"), 1);
    s.ColorLabels = readColour(path, QStringLiteral("ColorLabels"), 8);
    s.ColorReturn = readColour(path, QStringLiteral("ColorReturn"), 8);
    s.ZeigeZeile = readFlag(path, QStringLiteral("ZeigeZeile"), false);
    return s;
}

// Returns false without writing if the folder cannot be made; otherwise the result is that of the
// single WriteProfileStrings call carrying every key.
bool WriteSettings(const EditorSettings &s, const QString &fileName, const QString &path)
{
    if (!makeFolder(path))
        return false;
    QList<QPair<QString, QString>> entries;
    // For an untitled script no Skript entry is written, so the last stored path stays in the
    // file.
    if (!isNewScriptName(fileName))
        entries.append({QStringLiteral("Skript"), fileName});
    const auto number = [](qint64 n) { return QString::number(n); };
    entries.append({QStringLiteral("BlockIndent"), number(s.BlockIndent)});
    entries.append({QStringLiteral("Indent"), flag(s.Indent)});
    entries.append({QStringLiteral("ZeigeBeschr"), flag(s.ZeigeBeschr)});
    entries.append({QStringLiteral("Sicherheitsabfrage"), flag(s.Sicherheitsabfrage)});
    entries.append({QStringLiteral("AutoAdd"), flag(s.AutoAdd)});
    // Written as the magnitude, so the negated value ReadSettings produces round-trips: Slow -7 is
    // stored as "7".
    entries.append({QStringLiteral("Slow"), number(std::abs(qint64(s.Slow)))});
    entries.append({QStringLiteral("Hide"), s.Hide});
    entries.append({QStringLiteral("DoHide"), flag(s.DoHide)});
    entries.append({QStringLiteral("AppendNew"), flag(s.AppendNew)});
    entries.append({QStringLiteral("InsertAfter"), flag(s.InsertAfter)});
    // Converted back to thousandths, so 0.25 writes "250"; a NaN or infinite grid writes 500, and
    // the clamp keeps llround inside the qint64 range; 0.0 writes "0", which the next read turns
    // back into 0.5.
    const double raster = std::isfinite(s.Raster) ? std::clamp(s.Raster * 1000.0, -2e9, 2e9) : 500.0;
    entries.append({QStringLiteral("Raster"), number(qint64(std::llround(raster)))});
    entries.append({QStringLiteral("ColorBreak"), number(s.ColorBreak)});
    entries.append({QStringLiteral("ColorREM"), number(s.ColorREM)});
    entries.append({QStringLiteral("ColorComment"), number(s.ColorComment)});
    entries.append({QStringLiteral("ColorLabels"), number(s.ColorLabels)});
    entries.append({QStringLiteral("ColorReturn"), number(s.ColorReturn)});
    entries.append({QStringLiteral("ZeigeZeile"), flag(s.ZeigeZeile)});
    return WriteProfileStrings(path, kSection, entries);
}

// Keys are the given key with _X, _Y, _B (width) and _H (height) appended; each missing or empty
// key keeps the matching field of current.
WindowPlace ReadWindowPlace(const QString &key, const WindowPlace &current, const QString &path)
{
    WindowPlace p;
    p.x = readInt(path, key + QStringLiteral("_X"), current.x);
    p.y = readInt(path, key + QStringLiteral("_Y"), current.y);
    p.width = readInt(path, key + QStringLiteral("_B"), current.width);
    p.height = readInt(path, key + QStringLiteral("_H"), current.height);
    return p;
}

bool WriteWindowPlace(const QString &key, const WindowPlace &place, bool minimised, bool normal, bool sizeable,
                      const QString &path)
{
    // A window closed while minimised keeps its old place.
    if (minimised)
        return true;
    if (!makeFolder(path))
        return false;
    QList<QPair<QString, QString>> entries{{key + QStringLiteral("_X"), QString::number(place.x)},
                                           {key + QStringLiteral("_Y"), QString::number(place.y)}};
    // Width and height are written only when both sizeable and normal are true; otherwise the
    // stored size is left as it was and only the position is updated.
    if (sizeable && normal) {
        entries.append({key + QStringLiteral("_B"), QString::number(place.width)});
        entries.append({key + QStringLiteral("_H"), QString::number(place.height)});
    }
    return WriteProfileStrings(path, kSection, entries);
}

} // namespace velmo
