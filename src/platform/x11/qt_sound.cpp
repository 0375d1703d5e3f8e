// Sound output with QSoundEffect (wave files) and QMediaPlayer (the media device). Every wait
// has a deadline from the sound's length, so a missing audio device means silence, not a hang.
#include "qt_sound.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>

namespace velmo {

namespace {

// These caps bound the waits: 5000 ms for loading, 500 ms for a sound to start, and 1500 ms added
// to the expected length before giving up.
constexpr int kLoadTimeoutMs = 5000;
constexpr int kStartGraceMs = 500;
constexpr int kEndGraceMs = 1500;

// Duration of a RIFF wave file from its header, in ms; 0 when it cannot be read.
qint64 waveDuration(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // A 44.1 kHz stereo 16-bit file has a byteRate of 176400, so a data chunk of 352800 bytes
    // comes out as 2000 ms.
    const QByteArray head = f.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return 0;
    quint32 byteRate = 0;
    quint64 dataSize = 0;
    while (!f.atEnd()) {
        const QByteArray chunk = f.read(8);
        if (chunk.size() < 8)
            break;
        // Chunk sizes are little-endian, and odd-sized chunks carry one pad byte that must be
        // skipped to reach the next header.
        const quint32 size = quint8(chunk[4]) | quint8(chunk[5]) << 8 | quint8(chunk[6]) << 16 | quint32(quint8(chunk[7])) << 24;
        if (chunk.startsWith("fmt ")) {
            const QByteArray fmt = f.read(size);
            if (fmt.size() >= 12)
                byteRate = quint8(fmt[8]) | quint8(fmt[9]) << 8 | quint8(fmt[10]) << 16 | quint32(quint8(fmt[11])) << 24;
            if (size & 1)
                f.read(1);
        } else if (chunk.startsWith("data")) {
            dataSize = size;
            break;
        } else if (!f.seek(f.pos() + size + (size & 1))) {
            break;
        }
    }
    // When no fmt chunk comes before the data chunk, byteRate stays 0 and so does the result. The
    // caller's deadline then shrinks to the end grace alone.
    return byteRate ? qint64(dataSize * 1000 / byteRate) : 0;
}

// Lets window messages through while waiting; false once the caller wants to stop.
bool pause(const std::function<bool()> &keepWaiting)
{
    // Events are processed for up to 10 ms and then the thread sleeps 5 ms. A null keepWaiting
    // means waiting goes on.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
    return !keepWaiting || keepWaiting();
}

QString themeSound(BeepKind kind)
{
    QString name;
    switch (kind) {
    case BeepKind::Information: name = QStringLiteral("dialog-information"); break;
    case BeepKind::Exclamation: name = QStringLiteral("dialog-warning"); break;
    case BeepKind::Error: name = QStringLiteral("dialog-error"); break;
    case BeepKind::Question: name = QStringLiteral("dialog-question"); break;
    case BeepKind::Default: name = QStringLiteral("bell"); break;
    }
    // The first existing extension wins. An empty result sends beep() to the bell callback.
    for (const QString &dir : {QStringLiteral("/usr/share/sounds/freedesktop/stereo/")}) {
        for (const QString &ext : {QStringLiteral(".oga"), QStringLiteral(".ogg"), QStringLiteral(".wav")}) {
            if (QFileInfo::exists(dir + name + ext))
                return dir + name + ext;
        }
    }
    return {};
}

} // namespace

struct QtSound::Private {
    std::function<void()> bell;
    std::unique_ptr<QSoundEffect> wave;
    std::unique_ptr<QMediaPlayer> media;
    std::unique_ptr<QAudioOutput> mediaOutput;
    std::unique_ptr<QMediaPlayer> beepPlayer;
    std::unique_ptr<QAudioOutput> beepOutput;
};

QtSound::QtSound(std::function<void()> bell) : d(std::make_unique<Private>()) { d->bell = std::move(bell); }

QtSound::~QtSound() = default;

void QtSound::beep(BeepKind kind)
{
    const QString file = themeSound(kind);
    if (file.isEmpty()) {
        if (d->bell)
            d->bell();
        return;
    }
    // The beep player is created on first use and reused. Stopping it before setting the source
    // restarts the sound on rapid repeats.
    if (!d->beepPlayer) {
        d->beepPlayer = std::make_unique<QMediaPlayer>();
        d->beepOutput = std::make_unique<QAudioOutput>();
        d->beepPlayer->setAudioOutput(d->beepOutput.get());
    }
    d->beepPlayer->stop();
    d->beepPlayer->setSource(QUrl::fromLocalFile(file));
    d->beepPlayer->play();
}

bool QtSound::playWave(const QString &path, bool loop, bool wait, const std::function<bool()> &keepWaiting)
{
    // Replacing d->wave destroys any previous effect and so stops it.
    d->wave = std::make_unique<QSoundEffect>();
    QSoundEffect &effect = *d->wave;
    effect.setSource(QUrl::fromLocalFile(path));
    QElapsedTimer clock;
    clock.start();
    while (effect.status() == QSoundEffect::Loading || effect.status() == QSoundEffect::Null) {
        if (clock.elapsed() > kLoadTimeoutMs || !pause(nullptr))
            break;
    }
    if (effect.status() != QSoundEffect::Ready) {
        d->wave.reset();
        return false;
    }
    // Looping forever is allowed only without wait, since a wait on an endless loop would run
    // until the deadline.
    effect.setLoopCount(loop && !wait ? QSoundEffect::Infinite : 1);
    effect.play();
    if (!wait)
        return true;
    const qint64 deadline = waveDuration(path) + kEndGraceMs;
    clock.restart();
    bool started = false;
    // If the effect never starts playing, the wait ends after the start grace. Once it has
    // started, the wait ends as soon as it stops. An interrupted or timed-out wait still returns
    // true.
    while (clock.elapsed() < deadline) {
        started = started || effect.isPlaying();
        if (!effect.isPlaying() && (started || clock.elapsed() > kStartGraceMs))
            break;
        if (!pause(keepWaiting))
            break;
    }
    return true;
}

bool QtSound::openMedia(const QString &path, QString &error)
{
    // Opening closes any previous media, and the wave sound too.
    stop();
    d->media = std::make_unique<QMediaPlayer>();
    d->mediaOutput = std::make_unique<QAudioOutput>();
    d->media->setAudioOutput(d->mediaOutput.get());
    d->media->setSource(QUrl::fromLocalFile(path));
    QElapsedTimer clock;
    clock.start();
    auto loading = [this] {
        const QMediaPlayer::MediaStatus s = d->media->mediaStatus();
        return s == QMediaPlayer::NoMedia || s == QMediaPlayer::LoadingMedia;
    };
    // pause(nullptr) never asks to stop, so this loop ends only on load, error or timeout.
    while (loading() && d->media->error() == QMediaPlayer::NoError && clock.elapsed() < kLoadTimeoutMs)
        pause(nullptr);
    // The length may follow a moment after the media has loaded.
    while (d->media->mediaStatus() == QMediaPlayer::LoadedMedia && d->media->duration() <= 0 && clock.elapsed() < kLoadTimeoutMs
           && (d->media->hasAudio() || d->media->hasVideo()))
        pause(nullptr);
    // A load still pending at the timeout counts as failure, like an error. Both players are
    // dropped so mediaCanPlay and playMedia see no device.
    if (d->media->error() != QMediaPlayer::NoError || d->media->mediaStatus() == QMediaPlayer::InvalidMedia || loading()) {
        error = QStringLiteral("Die Datei \"%1\" kann nicht abgespielt werden.").arg(QFileInfo(path).fileName());
        if (!d->media->errorString().isEmpty())
            error += u'\n' + d->media->errorString();
        d->media.reset();
        d->mediaOutput.reset();
        return false;
    }
    return true;
}

bool QtSound::mediaCanPlay()
{
    return d->media && (d->media->hasAudio() || d->media->hasVideo());
}

double QtSound::mediaLength()
{
    // A negative duration means unknown and is reported as 0.
    return d->media ? double(std::max<qint64>(0, d->media->duration())) : 0.0;
}

void QtSound::playMedia(bool wait, const std::function<bool()> &keepWaiting)
{
    if (!d->media)
        return;
    QMediaPlayer &player = *d->media;
    player.play();
    if (!wait)
        return;
    // An unknown length gives a deadline of just the end grace. The loop also ends at end of
    // media, on an error, or when playback has not begun after the start grace.
    const qint64 deadline = std::max<qint64>(0, player.duration()) + kEndGraceMs;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < deadline) {
        if (player.mediaStatus() == QMediaPlayer::EndOfMedia || player.error() != QMediaPlayer::NoError)
            break;
        if (player.playbackState() != QMediaPlayer::PlayingState && clock.elapsed() > kStartGraceMs)
            break;
        if (!pause(keepWaiting))
            break;
    }
}

void QtSound::stop()
{
    // The beep player is left untouched, so a running beep finishes.
    if (d->wave) {
        d->wave->stop();
        d->wave.reset();
    }
    if (d->media) {
        d->media->stop();
        d->media.reset();
        d->mediaOutput.reset();
    }
}

} // namespace velmo
