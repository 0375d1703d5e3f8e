// "Video" on clips made by GStreamer's test sources: the frames the display window shows (read
// as pixels), place and size in millimetres, running time, pause, resume, stop, Escape, and a
// window that goes away under a playing clip.
#include "display/display.h"
#include "display/view_window.h"
#include "media/media_control.h"
#include "media/video_view.h"
#include "media_fixture.h"
#include "runtime/environment.h"
#include "script_builder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// The alias under which the Video command's clip is looked up through the media layer.
const QString kAlias = QStringLiteral("AVIFile");

// Reports Escape as pressed once the test says so.
class EscapeDesktop : public Desktop {
public:
    // Reports key 27 (Escape) once for each time escape is set, then clears the flag, so one press
    // ends only one wait.
    bool keyPressedSinceLastQuery(int vk) override
    {
        if (vk != 27 || !escape)
            return false;
        escape = false;
        return true;
    }
    bool escape = false;
};

class VideoTest : public ::testing::Test {
protected:
    // Composes the interpreter with the Escape desktop and a display. The script's file name sits
    // in the temporary folder, next to the clips, so the relative clip names below are found
    // there.
    void SetUp() override
    {
        views = ComposeInterpreter(ip, {.desktop = &desktop, .display = true});
        ip.endsProgramOnStop = false;
        ip.script.header.FileName = dir.filePath(QStringLiteral("skript.vlm"));
        clip = dir.filePath(QStringLiteral("rot.avi"));
        // 10 frames at 10 fps make a one-second red clip. Every test is skipped when the clip
        // cannot be made.
        if (!makeClip(clip, 10, 10, QStringLiteral("red")))
            GTEST_SKIP() << "gst-launch-1.0 with the test sources and avimux is needed to make the clip";
    }

    void run(const QStringList &lines)
    {
        ip.script = makeScript(lines);
        // makeScript builds a new header, so the script's file name has to be set again.
        ip.script.header.FileName = dir.filePath(QStringLiteral("skript.vlm"));
        ip.run();
    }
    // The command on its own, outside a run, so that no run end closes the window under it.
    void video(const QString &params)
    {
        QString p = params;
        int at = 0;
        Exec exec{p, at};
        // Calls the Video entry of the interpreter's command table directly, as a script line
        // would reach it.
        ip.commandTable().run[Cmd::Video](ip, exec);
    }
    void pump(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        // Processes events in slices of up to 10 ms until the time has passed, so playback and
        // timers continue in tests that run no script.
        while (clock.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QString mci(const QString &command)
    {
        MediaError error = MediaError::None;
        const QString answer = MediaOf(ip).send(command, error);
        // Folds the answer and the error into one string: the error text when the send failed,
        // otherwise the answer.
        return error == MediaError::None ? answer : MediaErrorText(error);
    }
    VideoView *picture() { return MediaOf(ip).view(kAlias); }
    // The colour in the middle of what the picture shows.
    QRgb shownColour()
    {
        VideoView *v = picture();
        if (!v)
            return 0;
        // Grabs the widget as drawn and samples its centre pixel. Without a view the result is 0,
        // which reddish rejects.
        const QImage shot = v->grab().toImage();
        return shot.pixel(shot.width() / 2, shot.height() / 2);
    }
    // The loose bounds allow for JPEG encoding moving the colour away from pure red.
    static bool reddish(QRgb c) { return qRed(c) > 200 && qGreen(c) < 70 && qBlue(c) < 70; }

    QTemporaryDir dir;
    QString clip;
    EscapeDesktop desktop;
    ScriptedHost host;
    Interpreter ip{&host};
    ViewSystem *views = nullptr;
};

} // namespace

TEST_F(VideoTest, BackgroundClipShowsItsFramesAtThePlaceAndSizeGiven)
{
    // I goes on with the script at once: the clip still plays afterwards.
    video(QStringLiteral("rot.avi|IX'10'Y'10'B'40'H'30'"));
    ViewWindow *window = views->currentIfOpen();
    ASSERT_NE(window, nullptr);
    VideoView *v = picture();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->parentWidget(), window->clientArea());
    // The view is a child of the window's client area at the converted place and size.
    EXPECT_EQ(v->geometry(), QRect(window->pxX(10), window->pxY(10), window->pxX(40), window->pxY(30)));
    EXPECT_EQ(mci(QStringLiteral("status AVIFile mode")), QStringLiteral("playing"));
    // For a video the default time format is frames: 10 frames, a rate of 10 fps given times 1000,
    // and a source rectangle that is the clip's 64 by 48 pixels.
    EXPECT_EQ(mci(QStringLiteral("status AVIFile length")), QStringLiteral("10"));
    EXPECT_EQ(mci(QStringLiteral("status AVIFile frame rate")), QStringLiteral("10000"));
    EXPECT_EQ(mci(QStringLiteral("where AVIFile source")), QStringLiteral("0 0 64 48"));
    // VideoSpieldauer is the running time in seconds: 10 frames at 10 fps give 1.
    EXPECT_EQ(ip.GetVariable(QStringLiteral("VideoSpieldauer")), QStringLiteral("1"));
    pump(400);
    // After 400 ms of pumping, more than two frames have been drawn and the centre shows red.
    EXPECT_GT(v->framesShown(), 2);
    EXPECT_TRUE(reddish(shownColour())) << std::hex << shownColour();
    const int at = mci(QStringLiteral("status AVIFile position")).toInt();
    EXPECT_GE(at, 1);
    EXPECT_LE(at, 10);

    // Pause holds the picture; R goes on in the background; O closes the clip and its picture.
    video(QStringLiteral("|P"));
    EXPECT_EQ(mci(QStringLiteral("status AVIFile mode")), QStringLiteral("paused"));
    video(QStringLiteral("|RI"));
    EXPECT_EQ(mci(QStringLiteral("status AVIFile mode")), QStringLiteral("playing"));
    // The QPointer turns null once the view is deleted, which shows that O removed the picture as
    // well as the device.
    QPointer<VideoView> gone = picture();
    video(QStringLiteral("|O"));
    EXPECT_FALSE(MediaOf(ip).isOpen(kAlias));
    EXPECT_TRUE(gone.isNull());
    EXPECT_TRUE(host.shown.isEmpty());
}

TEST_F(VideoTest, PlacesByDefaultCentredAndFromTheFarEdges)
{
    // The clip is opened in the background and placed inside a display window of 120 by 90
    // millimetres.
    run({line(Cmd::Anzeigefenster, QStringLiteral("|B'120'H'90'")), line(Cmd::Video, QStringLiteral("rot.avi|I")),
         line(Cmd::Warte, QStringLiteral("E"))});
    ViewWindow *window = views->currentIfOpen();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(picture(), nullptr);
    // With no place and no Z, the view is placed at the origin in the clip's own 64 by 48 size.
    EXPECT_EQ(picture()->geometry(), QRect(0, 0, 64, 48)) << "the media layer's place, the clip's own size";

    video(QStringLiteral("rot.avi|IZ"));
    const QSize client = window->clientSize();
    const QRect centred = picture()->geometry();
    EXPECT_EQ(centred.size(), QSize(64, 48));
    // Z centres the view in the client area, within 2 pixels of rounding.
    EXPECT_NEAR(centred.center().x(), client.width() / 2, 2);
    EXPECT_NEAR(centred.center().y(), client.height() / 2, 2);

    // Negative values count from the right and bottom edges.
    video(QStringLiteral("rot.avi|IX'-30'Y'-25'B'-100'H'-75'"));
    const double w = window->clientWidthMm(), h = window->clientHeightMm();
    // Each negative value is subtracted from the client's width or height in millimetres before
    // conversion, so X'-30' becomes the width minus 30.
    EXPECT_EQ(picture()->geometry(),
              QRect(window->pxX(w - 30), window->pxY(h - 25), window->pxX(w - 100), window->pxY(h - 75)));
}

TEST_F(VideoTest, WaitingPlayRunsToTheEndThenCloses)
{
    // The picture shows frames while the command waits.
    QRgb during = 0;
    int framesDuring = 0;
    // Samples the picture 600 ms in, while the one-second play still holds the run.
    QTimer::singleShot(600, &ip, [&] {
        during = shownColour();
        framesDuring = picture() ? picture()->framesShown() : -1;
    });
    QElapsedTimer clock;
    clock.start();
    run({line(Cmd::Video, QStringLiteral("rot.avi|")), line(Cmd::Setze, QStringLiteral("Danach=ja"))});
    const qint64 ms = clock.elapsed();
    // A waiting play of the whole one-second clip cannot return in under 800 ms.
    EXPECT_GE(ms, 800);
    EXPECT_LT(ms, 6000);
    EXPECT_TRUE(reddish(during)) << std::hex << during;
    EXPECT_GT(framesDuring, 2);
    EXPECT_FALSE(MediaOf(ip).isOpen(kAlias));
    EXPECT_EQ(ip.GetVariable(QStringLiteral("VideoSpieldauer")), QStringLiteral("1"));
    EXPECT_EQ(ip.GetVariable(QStringLiteral("Danach")), QStringLiteral("ja"));

    // An empty name with R: the paused clip resumes and plays to its end, waiting, then closes.
    video(QStringLiteral("rot.avi|I"));
    video(QStringLiteral("|P"));
    clock.restart();
    video(QStringLiteral("|R"));
    EXPECT_LT(clock.elapsed(), 6000);
    EXPECT_FALSE(MediaOf(ip).isOpen(kAlias));
}

TEST_F(VideoTest, EscapeAndStopEndAWaitingPlay)
{
    const QString longClip = dir.filePath(QStringLiteral("lang.avi"));
    // 100 frames at 10 fps make ten seconds of blue, far longer than the time allowed, so only
    // Escape or the stop can end the wait in time.
    ASSERT_TRUE(makeClip(longClip, 100, 10, QStringLiteral("blue")));
    // Escape is reported 400 ms into the command-only play.
    QTimer::singleShot(400, &ip, [this] { desktop.escape = true; });
    QElapsedTimer clock;
    clock.start();
    video(QStringLiteral("lang.avi|"));
    EXPECT_LT(clock.elapsed(), 7000);
    EXPECT_FALSE(MediaOf(ip).isOpen(kAlias));

    // The second time, the run itself is stopped. Danach staying empty shows that the line after
    // the play never ran.
    QTimer::singleShot(400, &ip, [this] { ip.StopRun(-1); });
    clock.restart();
    run({line(Cmd::Video, QStringLiteral("lang.avi|")), line(Cmd::Setze, QStringLiteral("Danach=ja"))});
    EXPECT_LT(clock.elapsed(), 7000);
    EXPECT_FALSE(MediaOf(ip).isOpen(kAlias));
    EXPECT_EQ(ip.GetVariable(QStringLiteral("Danach")), QString());
}

TEST_F(VideoTest, AWindowThatGoesTakesItsClipAlong)
{
    // In the background: the device closes with the window, and later commands find no clip.
    video(QStringLiteral("rot.avi|I"));
    ASSERT_TRUE(MediaOf(ip).isOpen(kAlias));
    // The window is deleted later, so the posted deferred deletes are sent at once to remove it
    // before the device is checked.
    views->destroyView(views->currentIfOpen());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pump(50);
    EXPECT_FALSE(MediaOf(ip).isOpen(kAlias));
    // With the clip gone, pause, resume and close find nothing, and the device stays closed.
    video(QStringLiteral("|P"));
    video(QStringLiteral("|RI"));
    video(QStringLiteral("|O"));
    EXPECT_FALSE(MediaOf(ip).isOpen(kAlias));

    // While a play waits: the wait ends instead of hanging.
    const QString longClip = dir.filePath(QStringLiteral("lang.avi"));
    ASSERT_TRUE(makeClip(longClip, 100, 10, QStringLiteral("blue")));
    // The window is destroyed 400 ms into a ten-second waiting play, and the wait has to end with
    // it.
    QTimer::singleShot(400, &ip, [this] {
        views->destroyView(views->currentIfOpen());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    QElapsedTimer clock;
    clock.start();
    video(QStringLiteral("lang.avi|"));
    EXPECT_LT(clock.elapsed(), 7000);
    EXPECT_FALSE(MediaOf(ip).isOpen(kAlias));
}

TEST_F(VideoTest, MissingFilesAndCommandsWithoutAClip)
{
    writeFile(dir.filePath(QStringLiteral("kaputt.avi")), "kein Film");
    const struct {
        QString params;
        QString message;
    } cases[] = {
        {QStringLiteral("fehlt.avi|"), QStringLiteral("Video-Datei nicht gefunden:\n") + QStringLiteral("fehlt.avi")},
        {dir.path() + QStringLiteral("\\|"), QStringLiteral("Video-Datei nicht gefunden:\n") + dir.path() + u'\\'},
        {QStringLiteral("|"), QStringLiteral("Video-Datei nicht gefunden:\n")},
        {QStringLiteral("|R"), QStringLiteral("Video-Datei nicht gefunden:\n")},
        {QStringLiteral("|P"), QString()},
        {QStringLiteral("|O"), QString()},
    };
    for (const auto &c : cases) {
        host.shown.clear();
        ip.SetVariable(QStringLiteral("VideoSpieldauer"), QStringLiteral("7"));
        video(c.params);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(host.shown.isEmpty()) << qPrintable(c.params);
            continue;
        }
        ASSERT_EQ(host.shown.size(), 1) << qPrintable(c.params);
        // Only the part after the last "/" is compared: the shown text may spell the folder
        // differently, but it has to end with the same name.
        EXPECT_TRUE(host.shown[0].text.endsWith(c.message.section(u'/', -1))) << qPrintable(host.shown[0].text);
        EXPECT_TRUE(host.shown[0].text.startsWith(QStringLiteral("Video-Datei nicht gefunden:\n")));
        EXPECT_EQ(host.shown[0].title, QStringLiteral("Fehler!"));
        EXPECT_EQ(host.shown[0].icon, Icon::Error);
        EXPECT_EQ(ip.GetVariable(QStringLiteral("VideoSpieldauer")), QStringLiteral("0"));
    }

    // Without error display a missing file says nothing.
    host.shown.clear();
    // FehlerZeigen Nein turns off error display for the run, so the missing clip passes in
    // silence.
    run({line(Cmd::FehlerZeigen, QStringLiteral("Nein")), line(Cmd::Video, QStringLiteral("fehlt.avi|"))});
    EXPECT_TRUE(host.shown.isEmpty());

    // A file the media layer cannot play: its own report, and nothing stays open.
    host.shown.clear();
    // The file exists but is not a clip. It gets the media layer's report rather than "not found",
    // and no device is left open.
    video(QStringLiteral("kaputt.avi|"));
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].title, QStringLiteral("Multimedia-Fehler"));
    EXPECT_FALSE(MediaOf(ip).isOpen(kAlias));
}

TEST_F(VideoTest, AClipWithoutAFrameRateNeitherCrashesNorHangs)
{
    // The stream header's rate set to 0: the decoder picks a rate of its own, the layer takes
    // the frames' durations, and the running time follows the player's length.
    const QString odd = dir.filePath(QStringLiteral("ohnerate.avi"));
    ASSERT_TRUE(makeClip(odd, 2, 10, QStringLiteral("green")));
    QByteArray bytes = readFile(odd);
    // Finds the stream header whose type, 8 bytes after the "strh" tag, is "vids". The search
    // moves past each non-video match.
    qsizetype strh = bytes.indexOf("strh");
    while (strh >= 0 && bytes.mid(strh + 8, 4) != "vids")
        strh = bytes.indexOf("strh", strh + 4);
    ASSERT_GE(strh, 0);
    // Bytes 32 to 35 after the tag are the stream header's rate field of the AVI format. They are
    // zeroed there.
    for (int i = 0; i < 4; ++i)
        bytes[strh + 32 + i] = 0;
    writeFile(odd, bytes);

    video(QStringLiteral("ohnerate.avi|I"));
    // The checks apply only if the layer accepts the clip. Either way, the waiting play below has
    // to finish in time and close.
    if (MediaOf(ip).isOpen(kAlias)) {
        EXPECT_GT(mci(QStringLiteral("status AVIFile frame rate")).toLongLong(), 0);
        const double seconds = ip.GetVariable(QStringLiteral("VideoSpieldauer")).replace(u',', u'.').toDouble();
        // The running time in seconds, with the comma turned into a point for parsing, has to
        // follow the player's length within 0.15 s.
        EXPECT_NEAR(seconds, MediaOf(ip).lengthMs(kAlias) / 1000.0, 0.15);
    }
    QElapsedTimer clock;
    clock.start();
    video(QStringLiteral("ohnerate.avi|"));
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_FALSE(MediaOf(ip).isOpen(kAlias));
}

TEST_F(VideoTest, CommandStringsDriveAVideoInADisplayWindow)
{
    ViewWindow *window = views->CurrentView();
    ASSERT_NE(window, nullptr);
    // The native window id in decimal, used as the parent in the open command.
    const QString id = QString::number(quint64(window->winId()));
    const struct {
        QString command;
        QString answer;
    } cases[] = {
        {QStringLiteral("open \"%1\" style child parent %2 alias film").arg(clip, id), QString()},
        {QStringLiteral("capability film has video"), QStringLiteral("true")},
        {QStringLiteral("status film time format"), QStringLiteral("frames")},
        {QStringLiteral("status film length"), QStringLiteral("10")},
        {QStringLiteral("set film time format ms"), QString()},
        {QStringLiteral("status film length"), QStringLiteral("1000")},
        {QStringLiteral("put film window at 5 6 32 24"), QString()},
        {QStringLiteral("where film destination"), QStringLiteral("5 6 32 24")},
        {QStringLiteral("put film window at 1 2 0 0"), QString()},
        {QStringLiteral("where film destination"), QStringLiteral("1 2 64 48")},
        {QStringLiteral("open \"%1\" style child parent 12345 alias anders").arg(clip),
         QStringLiteral("Eine Angabe des Befehls ist ungültig.")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mci(c.command), c.answer) << qPrintable(c.command);
    VideoView *v = MediaOf(ip).view(QStringLiteral("film"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->parentWidget(), window->clientArea());
    // The first frame is there before any play.
    EXPECT_TRUE(reddish(v->grab().toImage().pixel(16, 12))) << std::hex << v->grab().toImage().pixel(16, 12);
    EXPECT_EQ(mci(QStringLiteral("close film")), QString());
    // Closing the device removes its view.
    EXPECT_EQ(MediaOf(ip).view(QStringLiteral("film")), nullptr);
}
