// Velmo.INI: defaults, the round trip, odd stored values, window places, unwritable places;
// and the small helpers RelativePath and the recent-files list.
#include "editor/core/paths.h"
#include "editor/core/recent_files.h"
#include "editor/core/settings.h"
#include "platform/private_profile.h"
#include "platform/registry_store.h"
#include "test_util.h"

#include <QFile>
#include <functional>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace velmo;
using velmo::test::EnvGuard;
using velmo::test::readFile;
using velmo::test::writeFile;

namespace {

// Reads one key of the Velmo section straight from the INI file, without ReadSettings, so a test
// sees the stored text itself. "<fehlt>" comes back when the key is absent, and the buffer of
// 100000 characters keeps long values such as the 400-character script path whole.
QString entry(const QString &path, const QString &key)
{
    return GetProfileString(path, QStringLiteral("Velmo"), key, QStringLiteral("<fehlt>"), 100000);
}

} // namespace

TEST(EditorSettings, FileLivesInTheConfigFolder)
{
    QTemporaryDir dir;
    // EnvGuard points XDG_CONFIG_HOME at the temporary folder for this test only, so the settings
    // path is built from it as <dir>/velmo/Velmo.INI.
    EnvGuard env("XDG_CONFIG_HOME", dir.path());
    EXPECT_EQ(SettingsFilePath(), dir.path() + QStringLiteral("/velmo/Velmo.INI"));
}

TEST(EditorSettings, MissingFileGivesDefaults)
{
    QTemporaryDir dir;
    // The folder does not exist, so nothing can be read and every field must keep its default.
    const EditorSettings s = ReadSettings(dir.filePath(QStringLiteral("nicht/da/Velmo.INI")));
    EXPECT_TRUE(s.Skript.isEmpty());
    EXPECT_EQ(s.BlockIndent, 3);
    EXPECT_FALSE(s.Indent);
    EXPECT_TRUE(s.ZeigeBeschr);
    EXPECT_TRUE(s.Sicherheitsabfrage);
    EXPECT_TRUE(s.AutoAdd);
    // Slow is held negative in memory; the default -5 is written as "Slow=5" below, and reading
    // gives a negative value again.
    EXPECT_EQ(s.Slow, -5);
    EXPECT_FALSE(s.CompileMini);
    EXPECT_EQ(s.Hide, DefaultHideString());
    EXPECT_EQ(s.Hide.size(), 55);
    EXPECT_FALSE(s.DoHide);
    EXPECT_FALSE(s.AppendNew);
    EXPECT_FALSE(s.InsertAfter);
    EXPECT_DOUBLE_EQ(s.Raster, 0.5);
    EXPECT_EQ(s.ColorBreak, 4);
    EXPECT_EQ(s.ColorREM, 2);
    EXPECT_EQ(s.ColorComment, 1);
    EXPECT_EQ(s.ColorLabels, 8);
    EXPECT_EQ(s.ColorReturn, 8);
    EXPECT_FALSE(s.ZeigeZeile);
}

TEST(EditorSettings, DefaultsWrittenAtQuit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmo/Velmo.INI")); // folder made on write
    // The velmo folder under the temporary folder does not exist yet; WriteSettings creates it and
    // returns true.
    ASSERT_TRUE(WriteSettings(EditorSettings(), QStringLiteral("NEU.VLM"), path));
    // The keys appear in this order, each on a CRLF line under one [Velmo] header. There is no
    // Skript line because NEU.VLM counts as a new script, and CompileMini is not written. Slow is
    // stored as the positive 5, and Raster in thousandths, so 0.5 gives 500.
    const QStringList expected{"BlockIndent=3", "Indent=0", "ZeigeBeschr=1", "Sicherheitsabfrage=1", "AutoAdd=1",
                               "Slow=5", "Hide=" + DefaultHideString(), "DoHide=0", "AppendNew=0", "InsertAfter=0",
                               "Raster=500", "ColorBreak=4", "ColorREM=2", "ColorComment=1", "ColorLabels=8",
                               "ColorReturn=8", "ZeigeZeile=0"};
    const QString text = QString::fromUtf8(readFile(path));
    EXPECT_EQ(text, "[Velmo]\r\n" + expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

TEST(EditorSettings, RoundTripKeepsEveryValueAndTurnsSlowMotionOff)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Velmo.INI"));
    EditorSettings s;
    s.BlockIndent = 7;
    s.Indent = true;
    s.ZeigeBeschr = false;
    s.Sicherheitsabfrage = false;
    s.AutoAdd = false;
    s.Slow = 8; // slow motion on at quit
    s.CompileMini = true;
    s.Hide = QStringLiteral("--x");
    s.DoHide = true;
    s.AppendNew = true;
    s.InsertAfter = true;
    s.Raster = 1.2345;
    s.ColorBreak = 12;
    s.ColorREM = 3;
    s.ColorComment = 5;
    s.ColorLabels = 6;
    s.ColorReturn = 15;
    s.ZeigeZeile = true;
    // A path of more than 400 characters with spaces and an ampersand checks that the Skript value
    // is written and read back unchanged.
    const QString script = QStringLiteral("/home/nutzer/") + QString(400, u'a') + QStringLiteral("/Skript & Co.VLM");
    ASSERT_TRUE(WriteSettings(s, script, path));
    // Raster is stored as rounded thousandths: 1.2345 * 1000 = 1234.5 becomes 1235, which reads
    // back as 1.235 rather than the value that was set.
    EXPECT_EQ(entry(path, QStringLiteral("Raster")), QStringLiteral("1235"));
    // The file holds 8, but ReadSettings returns -8: the value read back is negative and keeps its
    // speed.
    EXPECT_EQ(entry(path, QStringLiteral("Slow")), QStringLiteral("8"));
    EXPECT_EQ(entry(path, QStringLiteral("CompileMini")), QStringLiteral("<fehlt>"));

    const EditorSettings r = ReadSettings(path);
    EXPECT_EQ(r.Skript, script); // read whole, not cut at 200 characters
    EXPECT_EQ(r.BlockIndent, 7);
    EXPECT_TRUE(r.Indent);
    EXPECT_FALSE(r.ZeigeBeschr);
    EXPECT_FALSE(r.Sicherheitsabfrage);
    EXPECT_FALSE(r.AutoAdd);
    EXPECT_EQ(r.Slow, -8);
    EXPECT_FALSE(r.CompileMini); // never written
    EXPECT_EQ(r.Hide, QStringLiteral("--x"));
    EXPECT_TRUE(r.DoHide);
    EXPECT_TRUE(r.AppendNew);
    EXPECT_TRUE(r.InsertAfter);
    EXPECT_DOUBLE_EQ(r.Raster, 1.235);
    EXPECT_EQ(r.ColorBreak, 12);
    EXPECT_EQ(r.ColorREM, 3);
    EXPECT_EQ(r.ColorComment, 5);
    EXPECT_EQ(r.ColorLabels, 6);
    EXPECT_EQ(r.ColorReturn, 15);
    EXPECT_TRUE(r.ZeigeZeile);

    // A new script leaves the last real one in the file.
    for (const QString &name : {QStringLiteral("NEU"), QStringLiteral("neu.vlm"), QStringLiteral("Neu.Vlm")}) {
        // NEU, neu.vlm and Neu.Vlm count as an unsaved new script whatever their case and
        // extension, so the stored path stays. NEU2.VLM is a real name and replaces it.
        ASSERT_TRUE(WriteSettings(r, name, path));
        EXPECT_EQ(ReadSettings(path).Skript, script) << name.toStdString();
    }
    ASSERT_TRUE(WriteSettings(r, QStringLiteral("NEU2.VLM"), path));
    EXPECT_EQ(ReadSettings(path).Skript, QStringLiteral("NEU2.VLM"));
}

TEST(EditorSettings, OddStoredValuesAreBroughtIntoRange)
{
    // Each case stores one key and value, with a predicate on the settings read back. Only that
    // key is in the file, so every other field stays at its default.
    struct Case {
        const char *key;
        const char *stored;
        std::function<bool(const EditorSettings &)> check;
    };
    // BlockIndent is cut to 0..12 and takes the leading number of the text, while "abc" gives 0.
    // Slow keeps a magnitude of 1 to 10, negated: 0 falls back to -5 and 99 is cut to -10. Any
    // non-zero boolean counts as true, and colours are cut to 0..15 even past the int range.
    // Raster is in thousandths, so 250 gives 0.25, while 0 or less gives 0.5.
    const Case cases[] = {
        {"BlockIndent", "100000", [](const EditorSettings &s) { return s.BlockIndent == 12; }},
        {"BlockIndent", "-4", [](const EditorSettings &s) { return s.BlockIndent == 0; }},
        {"BlockIndent", "5 Leerzeichen", [](const EditorSettings &s) { return s.BlockIndent == 5; }},
        {"BlockIndent", "abc", [](const EditorSettings &s) { return s.BlockIndent == 0; }},
        {"Slow", "0", [](const EditorSettings &s) { return s.Slow == -5; }},
        {"Slow", "99", [](const EditorSettings &s) { return s.Slow == -10; }},
        {"Slow", "-3", [](const EditorSettings &s) { return s.Slow == -3; }},
        {"Slow", "1", [](const EditorSettings &s) { return s.Slow == -1; }},
        {"AutoAdd", "-1", [](const EditorSettings &s) { return s.AutoAdd; }},
        {"AutoAdd", "0", [](const EditorSettings &s) { return !s.AutoAdd; }},
        {"AutoAdd", "7", [](const EditorSettings &s) { return s.AutoAdd; }},
        {"CompileMini", "-1", [](const EditorSettings &s) { return s.CompileMini; }},
        {"ColorBreak", "16", [](const EditorSettings &s) { return s.ColorBreak == 15; }},
        {"ColorREM", "-2", [](const EditorSettings &s) { return s.ColorREM == 0; }},
        {"ColorLabels", "99999999999", [](const EditorSettings &s) { return s.ColorLabels == 15; }},
        {"Raster", "250", [](const EditorSettings &s) { return s.Raster == 0.25; }},
        {"Raster", "0", [](const EditorSettings &s) { return s.Raster == 0.5; }},
        {"Raster", "-100", [](const EditorSettings &s) { return s.Raster == 0.5; }},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Velmo.INI"));
    for (const Case &c : cases) {
        // The section header is written in lowercase, so the section name is matched without
        // regard to case. Each case overwrites the whole file.
        writeFile(path, QByteArray("[velmo]\r\n") + c.key + "=" + c.stored + "\r\n");
        EXPECT_TRUE(c.check(ReadSettings(path))) << c.key << "=" << c.stored;
    }
}

TEST(EditorSettings, ForeignLinesAndOtherSectionsStay)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Velmo.INI"));
    // A comment line, another section and an unknown key surround the Velmo key, which is spelled
    // in lowercase.
    writeFile(path, "; eigene Notiz\r\n[Andere]\r\nA=1\r\n[Velmo]\r\nblockindent=5\r\nEigenerSchluessel=x\r\n");
    EditorSettings s = ReadSettings(path);
    EXPECT_EQ(s.BlockIndent, 5);
    s.BlockIndent = 2;
    // The write updates the existing lines in place: the lowercase key keeps its spelling with the
    // new value, and the lines before the section are untouched.
    ASSERT_TRUE(WriteSettings(s, QStringLiteral("NEU"), path));
    const QString text = QString::fromUtf8(readFile(path));
    EXPECT_TRUE(text.startsWith(QStringLiteral("; eigene Notiz\r\n[Andere]\r\nA=1\r\n[Velmo]\r\nblockindent=2\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("EigenerSchluessel=x\r\n")));
    // A single header shows that the write merges into the existing section instead of appending a
    // second one.
    EXPECT_EQ(text.count(QStringLiteral("[Velmo]")), 1);
}

TEST(EditorSettings, UnwritablePlaceFailsWithoutHarm)
{
    QTemporaryDir dir;
    // A file where the folder should be: nothing can be created below it, whoever runs the test.
    const QString blocker = dir.filePath(QStringLiteral("velmo"));
    // A plain file takes the name the settings folder needs, so no folder can be made there.
    writeFile(blocker, "kein Ordner");
    const QString path = blocker + QStringLiteral("/Velmo.INI");
    // Both writers report failure by returning false, and reading the unreachable path still
    // yields the default 3.
    EXPECT_FALSE(WriteSettings(EditorSettings(), QStringLiteral("a.VLM"), path));
    EXPECT_FALSE(WriteWindowPlace(QStringLiteral("Main"), WindowPlace{1, 2, 3, 4}, false, true, true, path));
    EXPECT_EQ(ReadSettings(path).BlockIndent, 3);

    if (geteuid() == 0)
        return; // root writes into read-only folders anyway
    const QString readOnly = dir.filePath(QStringLiteral("nurlesen"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    // With only read and execute rights for the owner, creating Velmo.INI inside fails for a
    // normal user.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(WriteSettings(EditorSettings(), QStringLiteral("a.VLM"), readOnly + QStringLiteral("/Velmo.INI")));
    // Write permission is given back so that QTemporaryDir can delete the folder at the end.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(WindowPlace, ReadWriteAndMinimisedKeepsTheOldPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Velmo.INI"));
    const WindowPlace current{10, 20, 30, 40};
    // With no stored place, the given current place comes back unchanged.
    const WindowPlace missing = ReadWindowPlace(QStringLiteral("Main"), current, path);
    EXPECT_EQ(missing.x, 10);
    EXPECT_EQ(missing.height, 40);

    // The three flags work like this. The first set to true leaves the stored place as it is
    // (minimised). The second set to false stores the position only (maximised). The third set to
    // false stores no size (fixed size). Here all four values are stored.
    ASSERT_TRUE(WriteWindowPlace(QStringLiteral("Main"), WindowPlace{1500, 900, 9000, 6000}, false, true, true, path));
    // Because the first flag is true, the place 1,2,3,4 is ignored and 1500,900,9000,6000 stays.
    ASSERT_TRUE(WriteWindowPlace(QStringLiteral("Main"), WindowPlace{1, 2, 3, 4}, true, false, true, path));
    WindowPlace p = ReadWindowPlace(QStringLiteral("Main"), current, path);
    EXPECT_EQ(p.x, 1500);
    EXPECT_EQ(p.y, 900);
    EXPECT_EQ(p.width, 9000);
    EXPECT_EQ(p.height, 6000);

    // Maximised: only the position; fixed-size windows never write a size.
    ASSERT_TRUE(WriteWindowPlace(QStringLiteral("Main"), WindowPlace{7, 8, 1, 1}, false, false, true, path));
    ASSERT_TRUE(WriteWindowPlace(QStringLiteral("Vars"), WindowPlace{5, 6, 1, 1}, false, true, false, path));
    p = ReadWindowPlace(QStringLiteral("Main"), current, path);
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.width, 9000);
    EXPECT_EQ(entry(path, QStringLiteral("Vars_X")), QStringLiteral("5"));
    EXPECT_EQ(entry(path, QStringLiteral("Vars_B")), QStringLiteral("<fehlt>"));
}

TEST(RelativePath, StripsTheProgramFolderCaseSensitively)
{
    struct Case {
        const char *path, *dir, *expected;
    };
    // The folder and the slash after it are cut off only when the path starts with exactly that
    // folder, case included, and the match ends at a separator. So "velmoX" does not match
    // "velmo", the folder itself comes back whole, and an empty folder leaves the path as it is. A
    // trailing slash on the folder is accepted.
    const Case cases[] = {
        {"/opt/velmo/skripte/a.VLM", "/opt/velmo", "skripte/a.VLM"},
        {"/opt/velmo/a.VLM", "/opt/velmo/", "a.VLM"},
        {"/Opt/velmo/a.VLM", "/opt/velmo", "/Opt/velmo/a.VLM"},
        {"/opt/velmoX/a.VLM", "/opt/velmo", "/opt/velmoX/a.VLM"},
        {"/opt/velmo", "/opt/velmo", "/opt/velmo"},
        {"a.VLM", "", "a.VLM"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RelativePath(QString::fromUtf8(c.path), QString::fromUtf8(c.dir)), QString::fromUtf8(c.expected)) << c.path;
}

TEST(RecentFiles, MatchedByPathStoredAndCaptioned)
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("registry.sqlite"));
    // A list of eight slots, kept in the given store file.
    RecentFiles mru(8, store);
    mru.SetMRUItem(QStringLiteral("Neues Skript"), QStringLiteral("/a.VLM"));
    mru.SetMRUItem(QStringLiteral("Neues Skript"), QStringLiteral("/b.VLM"));
    mru.SetMRUItem(QStringLiteral("Kopie & Sicherung"), QStringLiteral("/c.VLM"));
    // /a.VLM is already listed, so it moves to the top under the new caption instead of adding a
    // fourth entry.
    mru.SetMRUItem(QStringLiteral("Neu benannt"), QStringLiteral("/a.VLM")); // same path moves up
    ASSERT_EQ(mru.visibleEntries().size(), 3);
    // Captions number the slots from 1 with "&" before the digit and double every "&" in the name,
    // so "Kopie & Sicherung" becomes "Kopie && Sicherung".
    EXPECT_EQ(mru.captions(), (QStringList{"&1. Neu benannt", "&2. Kopie && Sicherung", "&3. Neues Skript"}));
    EXPECT_EQ(mru.visibleEntries()[2].path, QStringLiteral("/b.VLM"));
    ASSERT_TRUE(mru.save());

    RecentFiles loaded(8, store);
    // A second list over the same store reads back what save wrote, in the same order.
    ASSERT_TRUE(loaded.load());
    EXPECT_EQ(loaded.captions(), mru.captions());
    EXPECT_EQ(loaded.visibleEntries()[0].path, QStringLiteral("/a.VLM"));
    RegistryStore reg(store);
    // The raw store value named "1C" holds the caption as given, with its single "&".
    const auto v = reg.value(RegistryRootKey::CurrentUser, RecentFiles::RegistryKey(), QStringLiteral("1C"));
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(RegistryStringText(v->data), QStringLiteral("Kopie & Sicherung"));

    // Removing by path closes the gap and renumbers the remaining slots.
    loaded.RemoveItem(QStringLiteral("/c.VLM"));
    EXPECT_EQ(loaded.captions(), (QStringList{"&1. Neu benannt", "&2. Neues Skript"}));

    // A full list drops the last slot.
    RecentFiles small(2, store);
    // With two slots, adding z drops x, the oldest entry.
    small.SetMRUItem(QStringLiteral("x"), QStringLiteral("/x"));
    small.SetMRUItem(QStringLiteral("y"), QStringLiteral("/y"));
    small.SetMRUItem(QStringLiteral("z"), QStringLiteral("/z"));
    EXPECT_EQ(small.captions(), (QStringList{"&1. z", "&2. y"}));
    // The sizes 0 and 21 are not accepted and fall back to 5 slots.
    EXPECT_EQ(RecentFiles(0).MaxMRU(), 5);
    EXPECT_EQ(RecentFiles(21).MaxMRU(), 5);
}
