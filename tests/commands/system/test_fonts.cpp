// "Windows-Schrift": install, temporary install and removal in a temporary font folder.
#include "commands/system/fonts.h"
#include "dialog_test_util.h"
#include "test_util.h"
#include "test_xdg_sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>

using namespace velmo;
using namespace velmo::test;

namespace {

// Every test copies this system font; SetUp skips the test when the file is absent.
const QString kSystemFont = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

class Fonts : public ::testing::Test {
protected:
    // The tests work on a copy inside the sandbox, so removal never touches the system font.
    void SetUp() override
    {
        if (!QFileInfo::exists(kSystemFont))
            GTEST_SKIP() << "no DejaVu font (fonts-dejavu-core)";
        source = sandbox.dir.filePath("Quelle/Probe.ttf");
        QDir().mkpath(QFileInfo(source).absolutePath());
        ASSERT_TRUE(QFile::copy(kSystemFont, source));
    }
    // RegisteredFontId is negative for a path that is not registered; that case yields an empty
    // list.
    QStringList families(const QString &path) const
    {
        const int id = RegisteredFontId(path);
        return id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    }

    // Declared first, so the sandbox is built before host and r and destroyed after them.
    XdgSandbox sandbox;
    ScriptedHost host;
    ScriptRun r{host};
    QString source;
};

} // namespace

TEST_F(Fonts, InstallCopiesAndRegistersRemoveUndoesIt)
{
    const QString copy = FontsFolder() + "Probe.ttf";
    // Without an extension ".TTF" is added; the file is found case-blind.
    r.run({"32\tProbe|" + sandbox.dir.filePath("Quelle/probe") + "|I"});
    ASSERT_TRUE(QFileInfo::exists(copy));
    EXPECT_EQ(readFile(copy), readFile(source));
    EXPECT_TRUE(families(copy).contains("DejaVu Sans"));
    // Hidden files are listed too, so nothing but the one copy may appear in the folder.
    EXPECT_EQ(QDir(FontsFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"Probe.ttf"});

    // Already in the font folder: registered again, not copied onto itself.
    const QDateTime copied = QFileInfo(copy).lastModified();
    r.run({"32\tProbe|" + copy + "|I"});
    EXPECT_EQ(QFileInfo(copy).lastModified(), copied);
    EXPECT_EQ(readFile(copy), readFile(source));

    // D deletes the installed copy and unregisters it, while the source file stays.
    r.run({"32\tProbe|" + source + "|D"});
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(QFileInfo::exists(source));
    EXPECT_EQ(RegisteredFontId(copy), -1);
}

TEST_F(Fonts, TemporaryInstallWinsAndCopiesNothing)
{
    // With T the source file itself is registered and the font folder is never created. A later D
    // unregisters it without deleting the source.
    r.run({"32\tProbe|" + source + "|ITD"});
    EXPECT_FALSE(QFileInfo::exists(FontsFolder()));
    EXPECT_TRUE(families(source).contains("DejaVu Sans"));
    r.run({"32\tProbe|" + source + "|D"});
    EXPECT_EQ(RegisteredFontId(source), -1);
    EXPECT_TRUE(QFileInfo::exists(source));
}

TEST_F(Fonts, MissingFileDoesNothing)
{
    // A missing source neither ends the run nor creates the font folder.
    r.run({"32\tProbe|" + sandbox.dir.filePath("fehlt.ttf") + "|I"});
    EXPECT_TRUE(r.ranToEnd());
    EXPECT_FALSE(QFileInfo::exists(FontsFolder()));
}
