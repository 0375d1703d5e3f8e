// "Soundeffekt": options against a recording sound output, and the Qt Multimedia output on
// real files, which must stay silent rather than hang when there is no audio device.
#include "commands/system/sound.h"
#include "platform/x11/qt_sound.h"
#include "runtime/environment.h"
#include "test_util.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// Exercises Soundeffekt against a SoundService fake that logs each call as a short text, and the
// real QtSound on generated wave files. The fake's playWave always succeeds, mediaLength always
// reports 2500, and openMedia always sets error to "kaputt" but returns opens, so tests steer the
// media path through that flag alone. The fixture writes ding.wav and a header-only lied.mid into
// a temporary folder and puts the script's file name there, so names in the parameters are found
// in that folder. run swaps the script's lines for one Soundeffekt line and returns that run's
// log.
class RecordingSound : public SoundService {
public:
    void beep(BeepKind kind) override { log << QStringLiteral("beep %1").arg(int(kind)); }
    bool playWave(const QString &path, bool loop, bool wait, const std::function<bool()> &) override
    {
        log << QStringLiteral("wave %1 loop=%2 wait=%3").arg(QFileInfo(path).fileName()).arg(loop).arg(wait);
        return true;
    }
    bool openMedia(const QString &path, QString &error) override
    {
        log << QStringLiteral("open %1").arg(QFileInfo(path).fileName());
        error = QStringLiteral("kaputt");
        return opens;
    }
    bool mediaCanPlay() override { return true; }
    double mediaLength() override { return 2500; }
    void playMedia(bool wait, const std::function<bool()> &) override { log << QStringLiteral("play wait=%1").arg(wait); }
    void stop() override { log << QStringLiteral("stop"); }

    QStringList log;
    bool opens = true;
};

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ip.services.sound = &sound;
        ComposeInterpreter(ip, {});
        writeFile(dir.filePath(QStringLiteral("ding.wav")), silentWave(100));
        writeFile(dir.filePath(QStringLiteral("lied.mid")), "MThd");
        ip.script.header.FileName = dir.filePath(QStringLiteral("skript.vlm"));
    }

    QStringList run(const QString &params)
    {
        sound.log.clear();
        // A copy of the current script keeps its header with the file name while the loop drops
        // the lines of the previous run.
        Script s = ip.script;
        while (s.LineCount() > 0)
            s.removeLine(0);
        ScriptLine line;
        line.Code = Cmd::Soundeffekt;
        line.Params = params;
        s.appendLine(line);
        ip.script = s;
        ip.run();
        return sound.log;
    }

    QTemporaryDir dir;
    RecordingSound sound;
    ScriptedHost host;
    Interpreter ip{&host};
};

} // namespace

TEST_F(SoundTest, OptionsInStoredOrder)
{
    const struct {
        const char *params;
        const char *log;
    } cases[] = {
        {"|B", "beep 0"},
        {"|B'A'", "beep 1"},
        {"|B'E'", "beep 2"},
        {"|B'H'", "beep 3"},
        {"|B'Q'", "beep 4"},
        {"|B'X'", "beep 0"},
        {"ding|B'E'F", "beep 2"},
        {"ding|P", "stop"},
        {"ding|", ""},
        {"ding|F", "stop,wave ding.wav loop=0 wait=0"},
        {"ding|FS", "stop,wave ding.wav loop=1 wait=0"},
        {"ding|FW", "stop,wave ding.wav loop=0 wait=1"},
        {"ding|FSW", "stop,wave ding.wav loop=0 wait=1"},
        {"ding|FWS", "stop,wave ding.wav loop=1 wait=1"},
        {"DING.WAV|F", "stop,wave ding.wav loop=0 wait=0"},
        {"fehlt|F", "beep 0"},
        {"lied.mid|F", "stop,open lied.mid,play wait=0"},
        {"lied.mid|FS", "stop,open lied.mid,play wait=1"},
    };
    for (const auto &c : cases) {
        QStringList log = run(QString::fromLatin1(c.params));
        // The end of the program stops what plays.
        const QStringList expected = QString::fromLatin1(c.log).split(u',', Qt::SkipEmptyParts);
        // At least one extra entry is required, and every entry past the expected ones must be a
        // stop.
        ASSERT_GT(log.size(), expected.size()) << c.params;
        for (qsizetype i = expected.size(); i < log.size(); ++i)
            EXPECT_EQ(log[i], QStringLiteral("stop")) << c.params;
        log = log.mid(0, expected.size());
        EXPECT_EQ(log.join(u','), QString::fromLatin1(c.log)) << c.params;
    }
    EXPECT_TRUE(host.shown.isEmpty());
}

TEST_F(SoundTest, MediaLengthAndOpenFailure)
{
    ip.SetVariable(QStringLiteral("SoundSpieldauer"), QStringLiteral("9"));
    run(QStringLiteral("lied.mid|F"));
    // SoundSpieldauer receives the media length in seconds, here 2500 / 1000 = 2.5, replacing the
    // 9 set before.
    EXPECT_EQ(ip.GetVariable(QStringLiteral("SoundSpieldauer")).toDouble(), 2.5);

    sound.opens = false;
    run(QStringLiteral("lied.mid|F"));
    // A failed open sets the duration to 0 and shows the service's error text once.
    EXPECT_EQ(ip.GetVariable(QStringLiteral("SoundSpieldauer")), QStringLiteral("0"));
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, QStringLiteral("kaputt"));
}

TEST_F(SoundTest, TheEndOfARunStopsTheSound)
{
    EXPECT_EQ(run(QStringLiteral("ding|F")).last(), QStringLiteral("stop"));
}

TEST(QtSoundOutput, PlaysOrStaysSilentButAlwaysReturns)
{
    QTemporaryDir dir;
    const QString wave = dir.filePath(QStringLiteral("kurz.wav"));
    writeFile(wave, silentWave(200));
    int bells = 0;
    QtSound sound([&bells] { ++bells; });
    // Both a waiting play and a looping one that doesn't wait must return, with or without an
    // audio device.
    sound.playWave(wave, false, true, [] { return true; });
    sound.playWave(wave, true, false, [] { return true; });
    sound.stop();

    // A wave file under another name is media: its length comes from the media player.
    const QString media = dir.filePath(QStringLiteral("kurz.snd"));
    writeFile(media, silentWave(1500));
    QString error;
    // Without a usable media backend opening may fail; then only a non-empty error is required,
    // otherwise the length must be within 100 of 1500.
    if (sound.openMedia(media, error)) {
        EXPECT_TRUE(sound.mediaCanPlay());
        EXPECT_NEAR(sound.mediaLength(), 1500, 100);
        sound.playMedia(true, [] { return true; });
    } else {
        EXPECT_FALSE(error.isEmpty());
    }
    sound.stop();
    EXPECT_FALSE(sound.openMedia(dir.filePath(QStringLiteral("fehlt.snd")), error));
    // The message names only the file name, not its folder.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Die Datei \"fehlt.snd\" kann nicht abgespielt werden.")));
}
