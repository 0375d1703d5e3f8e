// The media layer: a status query, opening a wave file, opening a clip up to its first painted
// frame, and the processor time a 320x240 clip takes while it plays (share of one core).
#include "media/media_control.h"
#include "media/video_view.h"
#include "runtime/environment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <ctime>

using namespace velmo;

namespace {

QTemporaryDir &files()
{
    // One directory for the whole process, so the wave and clip files are made once and reused by
    // later benchmarks.
    static QTemporaryDir dir;
    return dir;
}

QString wave()
{
    const QString path = files().filePath(QStringLiteral("ton.wav"));
    // The file is built only when it is absent.
    if (!QFile::exists(path)) {
        const quint32 samples = 8000;
        QByteArray b = "RIFF";
        // Appends v as four bytes, lowest first: 8000 becomes 0x40, 0x1F, 0x00, 0x00.
        auto u32 = [&b](quint32 v) {
            for (int i = 0; i < 4; ++i)
                b.append(char((v >> (8 * i)) & 0xFF));
        };
        // For 8000 samples this writes 8036.
        u32(36 + samples);
        b += "WAVEfmt ";
        u32(16);
        b += QByteArray::fromHex("01000100");
        u32(8000);
        u32(8000);
        b += QByteArray::fromHex("01000800");
        b += "data";
        u32(samples);
        // The data part: samples bytes, all of the same value.
        b += QByteArray(int(samples), char(0x80));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(b);
    }
    return path;
}

// A motion-JPEG AVI from GStreamer's test sources; empty when it cannot be made.
QString clip(int width, int height, int frames)
{
    // The name encodes size and frame count, as in clip320x240_50.avi, so different clips do not
    // collide and an existing one is reused.
    const QString path = files().filePath(QStringLiteral("clip%1x%2_%3.avi").arg(width).arg(height).arg(frames));
    if (QFile::exists(path))
        return path;
    QProcess p;
    // If findExecutable finds nothing, the start fails and waitForFinished returns false, so an
    // empty string comes back.
    p.start(QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")),
            {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=%1").arg(frames),
             QStringLiteral("!"), QStringLiteral("video/x-raw,width=%1,height=%2,framerate=25/1").arg(width).arg(height),
             QStringLiteral("!"), QStringLiteral("jpegenc"), QStringLiteral("!"), QStringLiteral("avimux"), QStringLiteral("!"),
             QStringLiteral("filesink"), QStringLiteral("location=%1").arg(path)});
    // Waits up to 60 seconds; a timeout or a nonzero exit code also gives an empty string.
    return p.waitForFinished(60000) && p.exitCode() == 0 ? path : QString();
}

struct Layer {
    Layer() { ComposeInterpreter(ip, {}); }
    ScriptedHost host;
    Interpreter ip{&host};
    MediaControl &media = MediaOf(ip);
};

void BM_StatusQuery(benchmark::State &st)
{
    Layer l;
    MediaError e;
    // The wave is opened once under the alias ton, outside the loop, so only the status command is
    // timed.
    l.media.send(QStringLiteral("open \"%1\" alias ton").arg(wave()), e);
    for (auto _ : st)
        benchmark::DoNotOptimize(l.media.send(QStringLiteral("status ton mode"), e));
}
BENCHMARK(BM_StatusQuery)->Unit(benchmark::kMicrosecond);

void BM_OpenWave(benchmark::State &st)
{
    Layer l;
    const QString file = wave();
    for (auto _ : st) {
        if (l.media.open(file, QStringLiteral("ton")) != MediaError::None)
            st.SkipWithError("open failed");
        // Closing inside the loop frees the alias for the next open, and its cost is part of the
        // time.
        l.media.close(QStringLiteral("ton"));
    }
}
BENCHMARK(BM_OpenWave)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_OpenClipToFirstFrame(benchmark::State &st)
{
    const QString file = clip(320, 240, 50);
    if (file.isEmpty()) {
        st.SkipWithError("gst-launch-1.0 could not make the clip");
        return;
    }
    Layer l;
    QWidget parent;
    parent.resize(400, 300);
    for (auto _ : st) {
        // A frame count of zero right after open means open returned before any frame was painted.
        if (l.media.open(file, QStringLiteral("AVIFile"), QString(), &parent) != MediaError::None
            || l.media.view(QStringLiteral("AVIFile"))->framesShown() == 0)
            st.SkipWithError("no frame");
        l.media.close(QStringLiteral("AVIFile"));
    }
}
BENCHMARK(BM_OpenClipToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// Processor time of the whole process while a 2-second clip plays, waiting, as a share of one
// core; the wall time is the iteration's time.
void BM_PlayClip320x240(benchmark::State &st)
{
    // 50 frames at framerate 25/1 make the two-second clip.
    const QString file = clip(320, 240, 50);
    if (file.isEmpty()) {
        st.SkipWithError("gst-launch-1.0 could not make the clip");
        return;
    }
    Layer l;
    QWidget parent;
    parent.resize(400, 300);
    double share = 0;
    int shown = 0;
    for (auto _ : st) {
        st.PauseTiming();
        // Opening stays out of the timing, while the close below is timed.
        l.media.open(file, QStringLiteral("AVIFile"), QString(), &parent);
        st.ResumeTiming();
        // std::clock counts processor time of the whole process across all threads. Dividing it by
        // wall seconds gives the share: 0.3 s over 2.0 s gives 0.15.
        const std::clock_t cpu = std::clock();
        QElapsedTimer wall;
        wall.start();
        l.media.play(QStringLiteral("AVIFile"), std::nullopt, std::nullopt, true);
        share = double(std::clock() - cpu) / CLOCKS_PER_SEC / (wall.nsecsElapsed() / 1e9);
        shown = l.media.view(QStringLiteral("AVIFile"))->framesShown();
        l.media.close(QStringLiteral("AVIFile"));
    }
    // Both counters hold the last iteration's values, since each iteration overwrites them.
    st.counters["cpu_share_of_one_core"] = share;
    st.counters["frames_shown"] = shown;
}
BENCHMARK(BM_PlayClip320x240)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    // Left alone when already set, so a real display can be chosen from outside.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
