// Two interpreters in one process share nothing: the screen ratio, the drive letters, the
// plug-ins and the per-run state of the layers above belong to the interpreter given them.
#include "interpreter/interpreter.h"
#include "platform/host.h"
#include "script_builder.h"
#include "test_util.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmo;
using velmo::test::line;
using velmo::test::makeScript;
using velmo::test::writeFile;

namespace {

// Counts its own Execute calls; it is registered under command number 57 on interpreter a alone,
// so a count of one after both probes shows that b's run of the same line never reached it.
class CountingPlugin : public PluginCommand {
public:
    void Execute(QString &) override { ++runs; }
    int runs = 0;
};

struct CommandState {
    int value = 0;
};

struct Probe {
    QString pixel;
    QString exists;
};

// Runs three lines on the given interpreter: a pixel-to-twips conversion through Rechne, a check
// for D:\da.txt and command 57. It returns P and E as the store holds them after the run.
Probe runProbe(Interpreter &ip)
{
    ip.script = makeScript({line(Cmd::Setze, "P=[Rechne 100PIXEL]"), line(Cmd::Setze, "E=[Datei.Existiert D:\\da.txt]"),
                            line(57)});
    ip.run();
    return {ip.GetVariable("P"), ip.GetVariable("E")};
}

} // namespace

TEST(Services, TwoInterpretersDoNotSeeEachOthersSettings)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    writeFile(folder.filePath("da.txt"), "x");
    ScriptedHost hostA, hostB;
    Interpreter a(&hostA), b(&hostB);
    a.setTwipsPerPixel(12);
    a.services.drives.setDrives({{QChar('C'), "/"}, {QChar('D'), folder.path()}});
    auto plugin = std::make_shared<CountingPlugin>();
    a.services.plugins.add(57, plugin);
    a.services.pdfFolder = folder.path();
    a.extension<CommandState>().value = 7;

    // b runs first, so anything a had leaked into shared state would already show in b's probe.
    const Probe seenByB = runProbe(b);
    const Probe seenByA = runProbe(a);

    // 100 pixels times twips per pixel over 56.692913. a was set to 12, while b is expected to
    // give 15 without any setting.
    EXPECT_EQ(seenByA.pixel, NumberToText(100 * 12 / 56.692913));
    EXPECT_EQ(seenByB.pixel, NumberToText(100 * 15 / 56.692913));
    // "-1" is true and "0" is false. Only a maps D: to the folder that holds da.txt.
    EXPECT_EQ(seenByA.exists, "-1");
    EXPECT_EQ(seenByB.exists, "0");
    EXPECT_EQ(plugin->runs, 1);
    EXPECT_TRUE(b.services.plugins.isEmpty());
    EXPECT_TRUE(b.services.pdfFolder.isEmpty());
    // b holds no CommandState until extension is asked for, and the one it then yields starts at 0
    // while a keeps its 7.
    EXPECT_EQ(b.findExtension<CommandState>(), nullptr);
    EXPECT_EQ(b.extension<CommandState>().value, 0);
    EXPECT_EQ(a.extension<CommandState>().value, 7);
}
