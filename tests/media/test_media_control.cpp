// Media command strings through "MULTIMEDIA" on a wave file the test writes: answers, the German
// error texts, waiting plays, and "Soundeffekt" on the same layer. No audio device is needed.
#include "media/media_control.h"
#include "media_fixture.h"
#include "runtime/environment.h"
#include "script_builder.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// Each test gets a composed interpreter with default options and a one-second silent wave in a
// fresh temporary folder.
class MediaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ComposeInterpreter(ip, {});
        ip.endsProgramOnStop = false;
        wave = dir.filePath(QStringLiteral("ton.wav"));
        // 1000 ms of silence, which the length and position answers below are measured against.
        writeFile(wave, silentWave(1000));
    }

    // Sends a command string as a script's "MULTIMEDIA" write; answer and error text as read
    // back through the placeholders.
    std::pair<QString, QString> mci(const QString &command)
    {
        // Sends the command as a script write to MULTIMEDIA, then reads the answer and the error
        // back through their placeholders, as a script would.
        ip.SetVariable(QStringLiteral("MULTIMEDIA"), command);
        QString answer = QStringLiteral("[MULTIMEDIA]"), error = QStringLiteral("[MULTIMEDIAFEHLER]");
        ip.ExpandPlaceholders(answer, true);
        ip.ExpandPlaceholders(error, true);
        return {answer, error};
    }

    QTemporaryDir dir;
    QString wave;
    ScriptedHost host;
    Interpreter ip{&host};
};

} // namespace

// The cases run in order against one device, so each one relies on what the earlier ones left
// behind. The seek to 400 is read back as position 400, play is followed by "playing", and so on.
// Alias matching ignores case: "Ton", "ton" and "TON" all name one device.
TEST_F(MediaTest, CommandStringsAnswerOrNameTheirError)
{
    const QString ok;
    const struct {
        QString command;
        QString answer;
        QString error;
    } cases[] = {
        {QStringLiteral("open \"%1\" type waveaudio alias Ton").arg(wave), ok, ok},
        {QStringLiteral("status ton ready"), QStringLiteral("true"), ok},
        {QStringLiteral("STATUS TON MODE"), QStringLiteral("stopped"), ok},
        {QStringLiteral("status ton length"), QStringLiteral("1000"), ok},
        {QStringLiteral("status ton time format"), QStringLiteral("milliseconds"), ok},
        {QStringLiteral("capability ton can play"), QStringLiteral("true"), ok},
        {QStringLiteral("capability ton has video"), QStringLiteral("false"), ok},
        {QStringLiteral("capability ton device type"), QStringLiteral("waveaudio"), ok},
        {QStringLiteral("seek ton to 400"), ok, ok},
        {QStringLiteral("status ton position"), QStringLiteral("400"), ok},
        {QStringLiteral("seek ton to start"), ok, ok},
        {QStringLiteral("set ton audio all off"), ok, ok},
        {QStringLiteral("break ton on 27"), ok, ok},
        {QStringLiteral("break ton off"), ok, ok},
        {QStringLiteral("play ton notify"), ok, ok},
        {QStringLiteral("status ton mode"), QStringLiteral("playing"), ok},
        {QStringLiteral("pause ton"), ok, ok},
        {QStringLiteral("status ton mode"), QStringLiteral("paused"), ok},
        {QStringLiteral("resume ton"), ok, ok},
        {QStringLiteral("stop ton"), ok, ok},
        {QStringLiteral("status ton mode"), QStringLiteral("stopped"), ok},
        // Failures: the answer stays empty and the error is German text.
        {QStringLiteral("open \"%1\" alias TON").arg(wave), ok, QStringLiteral("Der Aliasname wird bereits verwendet.")},
        {QStringLiteral("open \"%1\" alias x").arg(dir.filePath(QStringLiteral("fehlt.wav"))), ok,
         QStringLiteral("Die Datei wurde nicht gefunden.")},
        {QStringLiteral("open cdaudio alias cd"), ok, QStringLiteral("Dieser Gerätetyp steht nicht zur Verfügung.")},
        {QStringLiteral("open \"%1\" alias y bunt").arg(wave), ok, QStringLiteral("Eine Angabe des Befehls ist ungültig.")},
        {QStringLiteral("set ton time format frames"), ok, QStringLiteral("Eine Angabe des Befehls ist ungültig.")},
        {QStringLiteral("where ton source"), ok, QStringLiteral("Das Gerät zeigt kein Bild.")},
        {QStringLiteral("status ton frame rate"), ok, QStringLiteral("Das Gerät kann diesen Befehl nicht ausführen.")},
        {QStringLiteral("set ton door open"), ok, QStringLiteral("Das Gerät kann diesen Befehl nicht ausführen.")},
        {QStringLiteral("play ton from 5000"), ok, QStringLiteral("Die Position liegt außerhalb des Mediums.")},
        {QStringLiteral("play ton from 600 to 200"), ok, QStringLiteral("Die Position liegt außerhalb des Mediums.")},
        {QStringLiteral("play ton from x"), ok, QStringLiteral("Eine Angabe des Befehls ist ungültig.")},
        {QStringLiteral("seek ton to -5"), ok, QStringLiteral("Eine Angabe des Befehls ist ungültig.")},
        {QStringLiteral("status ton"), ok, QStringLiteral("Dem Befehl fehlt eine Angabe.")},
        {QStringLiteral("play"), ok, QStringLiteral("Dem Befehl fehlt eine Angabe.")},
        {QStringLiteral("status nix mode"), ok, QStringLiteral("Das Gerät ist nicht geöffnet oder nicht bekannt.")},
        {QStringLiteral("record ton"), ok, QStringLiteral("Der Befehl ist unbekannt.")},
        {QString(), ok, QStringLiteral("Der Befehl ist unbekannt.")},
        {QStringLiteral("close ton"), ok, ok},
        {QStringLiteral("status ton ready"), ok, QStringLiteral("Das Gerät ist nicht geöffnet oder nicht bekannt.")},
        // Without an alias the file name is the alias; "device!file" gives the type.
        {QStringLiteral("open waveaudio!%1").arg(wave), ok, ok},
        {QStringLiteral("capability %1 device type").arg(wave), QStringLiteral("waveaudio"), ok},
        {QStringLiteral("close all"), ok, ok},
        {QStringLiteral("status %1 ready").arg(wave), ok, QStringLiteral("Das Gerät ist nicht geöffnet oder nicht bekannt.")},
    };
    // One failing case does not stop the rest, and the command text is attached to each failure
    // report.
    for (const auto &c : cases) {
        const auto [answer, error] = mci(c.command);
        EXPECT_EQ(answer, c.answer) << qPrintable(c.command);
        EXPECT_EQ(error, c.error) << qPrintable(c.command);
    }
    // None of the failures above opens a box: the errors only reach MULTIMEDIAFEHLER.
    EXPECT_TRUE(host.shown.isEmpty());
}

TEST_F(MediaTest, AnswersFitTheReturnBuffer)
{
    // The folder path plus 180 letters plus ".wav" is longer than 199 characters, so the info
    // answer has to be shortened.
    const QString longName = dir.filePath(QString(180, u'a') + QStringLiteral(".wav"));
    writeFile(longName, silentWave(100));
    ASSERT_EQ(mci(QStringLiteral("open \"%1\" alias lang").arg(longName)).second, QString());
    const QString answer = mci(QStringLiteral("info lang file")).first;
    // The answer is cut to its first 199 characters, so it is a prefix of the full path.
    EXPECT_EQ(answer.size(), 199);
    EXPECT_TRUE(longName.startsWith(answer));
}

TEST_F(MediaTest, PlayFromToWaitsAndStopsThere)
{
    ASSERT_EQ(mci(QStringLiteral("open \"%1\" alias ton").arg(wave)).second, QString());
    // Timers go on while the play waits.
    int ticks = 0;
    // The timer ticks every 20 ms. More than 5 ticks during the wait shows that the event loop
    // kept running while the play waited.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(20);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(mci(QStringLiteral("play ton from 200 to 600 wait")).second, QString());
    const qint64 ms = clock.elapsed();
    // The 200 to 600 span lasts 400 ms, so at least 300 ms allows for timing slack, and the upper
    // bound catches a wait that never ends.
    EXPECT_GE(ms, 300);
    EXPECT_LT(ms, 5000);
    EXPECT_GT(ticks, 5);
    EXPECT_EQ(mci(QStringLiteral("status ton mode")).first, QStringLiteral("stopped"));
    const int at = mci(QStringLiteral("status ton position")).first.toInt();
    // The stop point may land a little past 600 because end detection is polled, hence the allowed
    // range of 550 to 800.
    EXPECT_GE(at, 550);
    EXPECT_LE(at, 800);

    // To the end.
    clock.restart();
    EXPECT_EQ(mci(QStringLiteral("play ton from 0 wait")).second, QString());
    // Playing from 0 runs to the end of the 1000 ms file, so the wait takes at least 800 ms.
    EXPECT_GE(clock.elapsed(), 800);
    EXPECT_LT(clock.elapsed(), 6000);
    EXPECT_EQ(mci(QStringLiteral("status ton mode")).first, QStringLiteral("stopped"));
}

TEST_F(MediaTest, ScriptEventsWaitForTheEndOfAWaitingPlay)
{
    // The script opens the wave, plays it with wait, copies Log into Nachher and ends. The label
    // Ereignis sets Log, which only happens if the event is handled.
    ip.script = makeScript({line(Cmd::Setze, QStringLiteral("MULTIMEDIA=open \"%1\" alias ton").arg(wave)),
                            line(Cmd::Setze, QStringLiteral("MULTIMEDIA=play ton wait")),
                            line(Cmd::Setze, QStringLiteral("Nachher=[Log]")), line(Cmd::Beende, QStringLiteral("C")),
                            line(Cmd::Marke, QStringLiteral("Ereignis")), line(Cmd::Setze, QStringLiteral("Log=Ereignis")),
                            line(Cmd::Zurueck)});
    // Once the play waits: the event comes, and a moment later the log is looked at.
    int ticks = 0;
    QTimer watcher;
    // The watcher acts only while the device reports "playing". On its first tick it queues the
    // event. About 180 ms later, at tick 10, it records Log in brackets.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (MediaOf(ip).mode(QStringLiteral("ton")) != QLatin1String("playing"))
            return;
        if (++ticks == 1)
            ip.FireEventLabel(QStringLiteral("Ereignis"), EventPolicy::Queue);
        else if (ticks == 10)
            ip.SetVariable(QStringLiteral("Waehrenddessen"), QStringLiteral("[") + ip.GetVariable(QStringLiteral("Log")) + u']');
    });
    watcher.start(20);
    ip.run();
    watcher.stop();
    // "[]" shows that the queued event had not run during the wait. Nachher reading "Ereignis"
    // shows it ran after the play ended, before the next line.
    EXPECT_EQ(ip.GetVariable(QStringLiteral("Waehrenddessen")), QStringLiteral("[]"));
    EXPECT_EQ(ip.GetVariable(QStringLiteral("Nachher")), QStringLiteral("Ereignis"));
}

TEST_F(MediaTest, AWaitEndsOnStop)
{
    // A 10-second wave, so only the stop can end the wait within the time limit.
    writeFile(wave, silentWave(10000));
    ip.script = makeScript({line(Cmd::Setze, QStringLiteral("MULTIMEDIA=open \"%1\" alias lang").arg(wave)),
                            line(Cmd::Setze, QStringLiteral("MULTIMEDIA=play lang wait")),
                            line(Cmd::Setze, QStringLiteral("Nachher=ja"))});
    // StopRun fires 300 ms in, while the run is inside the waiting play.
    QTimer::singleShot(300, &ip, [this] { ip.StopRun(-1); });
    QElapsedTimer clock;
    clock.start();
    ip.run();
    EXPECT_LT(clock.elapsed(), 6000);
    // The line after the play never ran, so Nachher stays empty.
    EXPECT_EQ(ip.GetVariable(QStringLiteral("Nachher")), QString());
    // The stopped run closed the device.
    EXPECT_FALSE(MediaOf(ip).isOpen(QStringLiteral("lang")));
}

TEST_F(MediaTest, SoundCommandUsesTheSameDevice)
{
    LocaleGuard german(QLocale::German);
    const QString media = dir.filePath(QStringLiteral("ton.snd"));
    // 1500 ms of sound under a .snd name. SoundSpieldauer reports it in seconds as "1,5" under the
    // German locale.
    writeFile(media, silentWave(1500));
    // The sound command's device is reachable as "mysound" through MULTIMEDIA. After "|P" the same
    // alias is reported as not open.
    ip.script = makeScript({line(Cmd::Soundeffekt, media + QStringLiteral("|F")),
                            line(Cmd::Setze, QStringLiteral("MULTIMEDIA=status mysound length")),
                            line(Cmd::Setze, QStringLiteral("Laenge=[MULTIMEDIA]")),
                            line(Cmd::Soundeffekt, QStringLiteral("|P")),
                            line(Cmd::Setze, QStringLiteral("MULTIMEDIA=status mysound ready")),
                            line(Cmd::Setze, QStringLiteral("Danach=[MULTIMEDIAFEHLER]"))});
    ip.run();
    EXPECT_EQ(ip.GetVariable(QStringLiteral("SoundSpieldauer")), QStringLiteral("1,5"));
    EXPECT_EQ(ip.GetVariable(QStringLiteral("Laenge")), QStringLiteral("1500"));
    EXPECT_EQ(ip.GetVariable(QStringLiteral("Danach")), QStringLiteral("Das Gerät ist nicht geöffnet oder nicht bekannt."));
    EXPECT_TRUE(host.shown.isEmpty());

    // A file the layer cannot play: the sound command's own box, with the reason.
    const QString junk = dir.filePath(QStringLiteral("kaputt.snd"));
    writeFile(junk, "kein Ton");
    ip.script = makeScript({line(Cmd::Soundeffekt, junk + QStringLiteral("|F"))});
    ip.run();
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].title, QStringLiteral("Multimedia-Fehler"));
    // The text has two lines: the file name, then the media layer's own reason.
    EXPECT_EQ(host.shown[0].text,
              QStringLiteral("Die Datei \"kaputt.snd\" kann nicht abgespielt werden.\nDie Datei kann nicht abgespielt werden."));
}
