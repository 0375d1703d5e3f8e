// Media devices on Qt Multimedia: one QMediaPlayer per alias, video frames through a QVideoSink
// into a VideoView, and the parser of the usual media command strings.
#include "media_control.h"

#include "display/view_registry.h"
#include "display/view_window.h"
#include "interpreter/interpreter.h"
#include "script/paths.h"
#include "media_sound.h"
#include "video_view.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>
#include <cmath>

namespace velmo {

namespace {

// Open pumps events in 2 ms slices until the player leaves NoMedia and LoadingMedia; if it is
// still loading after this many milliseconds, open reports CannotPlay.
constexpr int kLoadTimeoutMs = 5000;
// After a clip with video is paused, open waits this long for its first frame. If none comes, the
// size comes from whatever the sink reports, and the frame rate can come only from an AVI header.
constexpr int kFirstFrameTimeoutMs = 2000;
// In waitForEnd, a player that has not reached PlayingState this many milliseconds after the wait
// began ends the wait.
constexpr int kStartGraceMs = 1000;
// Extra time waitForEnd allows past the expected remaining play time before it gives up on a
// player that never reports its end.
constexpr int kEndGraceMs = 3000;
// Send cuts every answer at its first NUL character and then to this many characters.
constexpr int kAnswerLength = 199; // the answer buffer holds 200 characters with the NUL

// The device types open accepts. Types are compared in lower case, so the caller lower-cases them
// first.
const QStringList &knownTypes()
{
    static const QStringList types = {QStringLiteral("waveaudio"), QStringLiteral("sequencer"),
                                      QStringLiteral("mpegvideo"), QStringLiteral("avivideo"),
                                      QStringLiteral("digitalvideo")};
    return types;
}

// Type names open recognises but cannot provide. They give DeviceType rather than BadParameter, so
// a script can tell them apart from an unknown word.
const QStringList &missingTypes()
{
    static const QStringList types = {QStringLiteral("cdaudio"), QStringLiteral("videodisc"), QStringLiteral("vcr"),
                                      QStringLiteral("overlay"), QStringLiteral("scanner"), QStringLiteral("dat"),
                                      QStringLiteral("other")};
    return types;
}

// The suffix is compared case-insensitively. Anything other than wav, mid/midi/rmi or avi falls to
// mpegvideo, and so does a file without a suffix, so "Clip.MP4" becomes mpegvideo.
QString typeForFile(const QString &file)
{
    const QString ext = QFileInfo(file).suffix().toLower();
    if (ext == QLatin1String("wav"))
        return QStringLiteral("waveaudio");
    if (ext == QLatin1String("mid") || ext == QLatin1String("midi") || ext == QLatin1String("rmi"))
        return QStringLiteral("sequencer");
    if (ext == QLatin1String("avi"))
        return QStringLiteral("avivideo");
    return QStringLiteral("mpegvideo");
}

// Frames per second from an AVI file's video stream header (rate / scale); 0 when none.
double aviFrameRate(const QString &file)
{
    // A file that cannot be opened or is no AVI gives 0, and open then falls back to the first
    // frame's duration.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // Only the first 64 KiB are searched, so a stream header beyond them is not found and the
    // result is 0.
    const QByteArray head = f.read(65536);
    // "RIFF" comes at offset 0, then a 4-byte size, then the form type at offset 8.
    if (!head.startsWith("RIFF") || head.mid(8, 4) != "AVI ")
        return 0;
    // Reads a little-endian unsigned 32-bit value. The loop's at + 36 bound keeps the last byte
    // read (at + 35) inside the buffer.
    auto u32 = [&head](qsizetype at) {
        return quint32(quint8(head[at])) | quint32(quint8(head[at + 1])) << 8 | quint32(quint8(head[at + 2])) << 16
               | quint32(quint8(head[at + 3])) << 24;
    };
    // Visits each "strh" in turn, searching again from four bytes on. A match too close to the end
    // for both fields stops the search.
    for (qsizetype at = head.indexOf("strh"); at >= 0 && at + 36 <= head.size(); at = head.indexOf("strh", at + 4)) {
        // Relative to the "strh" tag, the stream type sits at +8, after the tag and the chunk
        // size. Only video streams count.
        if (head.mid(at + 8, 4) != "vids")
            continue;
        const quint32 scale = u32(at + 28);
        const quint32 rate = u32(at + 32);
        // The first video stream decides. For example, rate 25 and scale 1 give 25 fps, and rate
        // 30000 and scale 1001 give about 29.97. A zero in either field gives 0 rather than a
        // division by zero.
        return scale && rate ? double(rate) / scale : 0;
    }
    return 0;
}

// Lets the players decode and paint for a moment; user input waits.
void pump(int ms)
{
    // A local event loop that quits after `ms` through the single-shot timer. Meanwhile timers,
    // player signals and paints run, while keys and clicks stay queued.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Words of a command string; a word in double quotes keeps its blanks.
QStringList commandWords(const QString &command)
{
    // Example: `play "my clip" wait` gives play, my clip and wait. A quote only counts at the
    // start of a word, so a"b stays one word with its quote. An empty pair of quotes gives an
    // empty word.
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = command.size();
    while (i < n) {
        while (i < n && command[i].isSpace())
            ++i;
        if (i >= n)
            break;
        if (command[i] == u'"') {
            // A quote with no partner takes the rest of the command as the word.
            const qsizetype end = command.indexOf(u'"', i + 1);
            words << command.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
        } else {
            const qsizetype start = i;
            while (i < n && !command[i].isSpace())
                ++i;
            words << command.mid(start, i - start);
        }
    }
    return words;
}

// The client area of the script's display window with this window handle.
QWidget *displayWindow(Interpreter &ip, quint64 handle)
{
    // Returns nullptr when the interpreter has no view system or no view has this native id. The
    // caller then reports BadParameter.
    ViewSystem *views = ip.findExtension<ViewSystem>();
    if (!views)
        return nullptr;
    for (ViewWindow *view : views->views()) {
        if (quint64(view->winId()) == handle)
            return view->clientArea();
    }
    return nullptr;
}

// Accepts only non-negative whole numbers. An empty word, "abc", "-1" or a number too large for
// qint64 gives nullopt.
std::optional<qint64> number(const QString &word)
{
    bool ok = false;
    const qint64 v = word.toLongLong(&ok);
    return ok && v >= 0 ? std::optional<qint64>(v) : std::nullopt;
}

// While the layer waits for a player, script events queue as while a handler runs (a handler
// must not close a device or its window under the wait); they run once the wait is over.
class ScriptEventsHeld {
public:
    // Keeps the earlier EventBusy value so that nested holders, such as a waitForEnd inside open,
    // restore it correctly.
    explicit ScriptEventsHeld(Interpreter &ip) : m_ip(ip), m_wasBusy(ip.state.EventBusy) { ip.state.EventBusy = true; }
    ~ScriptEventsHeld()
    {
        m_ip.state.EventBusy = m_wasBusy;
        // Only the outermost holder, the one that found EventBusy false, runs the queued events.
        // An inner holder leaves them for it.
        if (m_wasBusy)
            return;
        // Events are taken from the end of the list, and draining stops as soon as the run is no
        // longer Running.
        while (!m_ip.state.PendingEvents.isEmpty() && m_ip.state.Running)
            m_ip.FireEventLabel(m_ip.state.PendingEvents.takeLast(), EventPolicy::Nested);
    }
    ScriptEventsHeld(const ScriptEventsHeld &) = delete;
    ScriptEventsHeld &operator=(const ScriptEventsHeld &) = delete;

private:
    Interpreter &m_ip;
    bool m_wasBusy;
};

} // namespace

// The lambdas connected in open capture a raw pointer to this struct. That is sound because each
// connection's context is the sink, the player or the layer, and the sink and player die with the
// device, which breaks their connections.
struct MediaDevice {
    // Deleting the view emits destroyed. The handler open connected returns at once, because every
    // path that drops a device either sets closed first or clears view before the device goes.
    ~MediaDevice()
    {
        // The player goes before its sink and output; a window of the device's own goes too.
        player.reset();
        if (view)
            delete view.data();
    }

    // The alias as written, only trimmed. The map key is its upper-case form. This text is the
    // top-level window title and the name sent with deviceLost.
    QString alias;
    // The lower-case device type, as reported by "capability … device type".
    QString type;
    QString file;
    std::unique_ptr<QVideoSink> sink;
    std::unique_ptr<QAudioOutput> audio;
    std::unique_ptr<QMediaPlayer> player;
    // A QPointer, so it turns null when the widget is deleted elsewhere, for instance together
    // with its parent window.
    QPointer<VideoView> view;
    // The clip's picture size as the sink reports it after the first frame. Audio clips leave it
    // default.
    QSize own;
    // Taken from the AVI header, otherwise computed as 1e6 / frameUs; 0 when neither is known.
    double fps = 0;
    // In microseconds, like QVideoFrame's start and end times.
    qint64 frameUs = 0; // the first frame's duration
    // Counts every valid frame. Open waits for the first one.
    int framesSeen = 0;
    // The layer keeps its own mode rather than asking the player. The signal handlers set Stopped
    // at the end of the media, on invalid media or on reaching toMs.
    enum class Mode { Stopped, Playing, Paused } mode = Mode::Stopped;
    // Open turns this on for avivideo and digitalvideo; "set … time format" changes it later.
    bool frames = false;  // time format frames, else milliseconds
    // In milliseconds; -1 means there is no end point.
    qint64 toMs = -1;     // a play with "to" ends here
    // A virtual key code from 1 to 255 that ends a wait; 0 means none.
    int breakKey = 0;
    // Set before the device leaves the map. It ends a running waitForEnd and silences the view's
    // destroyed handler.
    bool closed = false;

    bool video() const { return player && player->hasVideo(); }
    // Frames per second the time format uses; a millisecond per frame when unknown.
    double unitRate() const { return frames && fps > 0 ? fps : 1000.0; }
    // Example: in frames at 25 fps, 2000 ms become 50 units. In milliseconds the rate is 1000, so
    // the value passes through unchanged.
    qint64 toUnits(qint64 ms) const { return qint64(std::llround(double(ms) * unitRate() / 1000.0)); }
    // The reverse of toUnits, rounded to the nearest millisecond: 50 frames at 25 fps give 2000
    // ms.
    qint64 toMsec(qint64 units) const { return qint64(std::llround(double(units) * 1000.0 / unitRate())); }
    // A player's negative or unknown duration counts as 0. Callers treat 0 as "no bound to check".
    qint64 durationMs() const { return player ? std::max<qint64>(0, player->duration()) : 0; }
};

// Returns an empty text for None, so AttachMedia hands back an empty error text on success.
QString MediaErrorText(MediaError error)
{
    switch (error) {
    case MediaError::None: return {};
    case MediaError::UnknownCommand: return QStringLiteral("Der Befehl ist unbekannt.");
    case MediaError::NotOpen: return QStringLiteral("Das Gerät ist nicht geöffnet oder nicht bekannt.");
    case MediaError::FileNotFound: return QStringLiteral("Die Datei wurde nicht gefunden.");
    case MediaError::CannotPlay: return QStringLiteral("Die Datei kann nicht abgespielt werden.");
    case MediaError::MissingParameter: return QStringLiteral("Dem Befehl fehlt eine Angabe.");
    case MediaError::BadParameter: return QStringLiteral("Eine Angabe des Befehls ist ungültig.");
    case MediaError::DeviceType: return QStringLiteral("Dieser Gerätetyp steht nicht zur Verfügung.");
    case MediaError::DuplicateAlias: return QStringLiteral("Der Aliasname wird bereits verwendet.");
    case MediaError::OutOfRange: return QStringLiteral("Die Position liegt außerhalb des Mediums.");
    case MediaError::NoWindow: return QStringLiteral("Das Gerät zeigt kein Bild.");
    case MediaError::Unsupported: return QStringLiteral("Das Gerät kann diesen Befehl nicht ausführen.");
    }
    return {};
}

MediaControl::MediaControl(Interpreter &ip) : m_ip(ip)
{
    // By default a wait ends when the interpreter asks to stop. waitForEnd checks this only when
    // it is set.
    keepWaiting = [&ip] { return !ip.state.StopRequested; };
    // A stopped run leaves nothing playing; the editor's pause does not count.
    connect(&ip, &Interpreter::runStopped, this, [this](int mode) {
        // Any mode other than 0 closes every device.
        if (mode != 0)
            closeAll();
    });
    connect(&ip, &Interpreter::programEnding, this, &MediaControl::closeAll);
}

MediaControl::~MediaControl()
{
    // Marks each device closed before the map is cleared. The destroyed handlers of their views,
    // which run as the devices delete them, then return early instead of touching m_devices.
    for (auto &[key, device] : m_devices)
        device->closed = true;
    m_devices.clear();
}

std::shared_ptr<MediaDevice> MediaControl::find(const QString &alias) const
{
    // Lookup ignores case and surrounding blanks: " Clip " and "clip" both find the key "CLIP".
    const auto it = m_devices.find(alias.trimmed().toUpper());
    return it == m_devices.end() ? nullptr : it->second;
}

MediaError MediaControl::open(const QString &file, const QString &alias, const QString &type, QWidget *parent)
{
    const QString key = alias.trimmed().toUpper();
    if (key.isEmpty())
        return MediaError::MissingParameter;
    // An alias already in the map is refused, whatever its file.
    if (m_devices.count(key))
        return MediaError::DuplicateAlias;
    // An explicit type wins, lower-cased; otherwise the file's suffix decides.
    const QString kind = type.isEmpty() ? typeForFile(file) : type.toLower();
    // The checks run in this order: alias, duplicate, type, file. So an unknown type is reported
    // even when the file is also missing.
    if (!knownTypes().contains(kind))
        return missingTypes().contains(kind) ? MediaError::DeviceType : MediaError::BadParameter;
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return MediaError::FileNotFound;

    // Held for the whole of open, because loading pumps the event loop and a script event must not
    // close the parent window under it.
    const ScriptEventsHeld held(m_ip);
    // Notices if the parent window is deleted while the clip loads.
    const QPointer<QWidget> window = parent;
    auto d = std::make_shared<MediaDevice>();
    d->alias = alias.trimmed();
    d->type = kind;
    d->file = file;
    // AVI and digital video start in frames; every other type starts in milliseconds.
    d->frames = kind == QLatin1String("avivideo") || kind == QLatin1String("digitalvideo");
    d->sink = std::make_unique<QVideoSink>();
    d->audio = std::make_unique<QAudioOutput>();
    d->player = std::make_unique<QMediaPlayer>();
    // Without an audio output the player refuses sound files; without a device it stays silent.
    d->player->setAudioOutput(d->audio.get());
    d->player->setVideoSink(d->sink.get());
    MediaDevice *dev = d.get();
    // Frames may come from the decoder's thread: the sink as context queues them here.
    connect(d->sink.get(), &QVideoSink::videoFrameChanged, d->sink.get(), [dev](const QVideoFrame &frame) {
        if (!frame.isValid())
            return;
        // Only the first frame's duration is recorded, and only if that duration is positive.
        if (dev->framesSeen++ == 0 && frame.endTime() > frame.startTime())
            dev->frameUs = frame.endTime() - frame.startTime();
        // Frames that arrive before the view exists are counted but not shown.
        if (dev->view)
            dev->view->setFrame(frame.toImage());
    });
    connect(d->player.get(), &QMediaPlayer::mediaStatusChanged, d->player.get(), [dev](QMediaPlayer::MediaStatus s) {
        // End of media or invalid media stop the device, which also ends a waitForEnd loop.
        if (s == QMediaPlayer::EndOfMedia || s == QMediaPlayer::InvalidMedia) {
            dev->mode = MediaDevice::Mode::Stopped;
            dev->toMs = -1;
        }
    });
    connect(d->player.get(), &QMediaPlayer::positionChanged, d->player.get(), [dev](qint64 ms) {
        // A play with "to" pauses rather than stops, so the position stays near the end point. For
        // example, "play from 0 to 2000" pauses at the first reported position of 2000 ms or more.
        if (dev->toMs >= 0 && ms >= dev->toMs && dev->mode == MediaDevice::Mode::Playing) {
            dev->player->pause();
            dev->mode = MediaDevice::Mode::Stopped;
            dev->toMs = -1;
        }
    });

    d->player->setSource(QUrl::fromLocalFile(file));
    QElapsedTimer clock;
    clock.start();
    auto loading = [dev] {
        const QMediaPlayer::MediaStatus s = dev->player->mediaStatus();
        return s == QMediaPlayer::NoMedia || s == QMediaPlayer::LoadingMedia;
    };
    // Short slices: a wave file loads in a few of them, and the command waits for it.
    while (loading() && d->player->error() == QMediaPlayer::NoError && clock.elapsed() < kLoadTimeoutMs)
        pump(2);
    // The device still loading after the timeout, an error, invalid media, or neither audio nor
    // video: all give CannotPlay. The device is dropped and the map stays unchanged.
    if (loading() || d->player->error() != QMediaPlayer::NoError || d->player->mediaStatus() == QMediaPlayer::InvalidMedia
        || !(d->player->hasAudio() || d->player->hasVideo()))
        return MediaError::CannotPlay;

    if (d->player->hasVideo()) {
        // Paused, the first frame arrives: the clip's own size and, failing the file's header,
        // the frame rate.
        d->player->pause();
        // Restarted so the first-frame wait gets its own full timeout.
        clock.restart();
        while (d->framesSeen == 0 && clock.elapsed() < kFirstFrameTimeoutMs)
            pump(2);
        d->own = d->sink->videoSize();
        d->fps = aviFrameRate(file);
        // Example: a first frame of 40000 µs gives 25 fps.
        if (d->fps <= 0 && d->frameUs > 0)
            d->fps = 1e6 / double(d->frameUs);
        // A parent that was given but has been deleted since leaves the QPointer null.
        if (parent && !window)
            return MediaError::NoWindow; // the window went while the clip loaded
        // A child of the display window when a parent is given; otherwise a top-level window of
        // its own.
        auto *view = new VideoView(parent);
        if (!parent) {
            view->setWindowTitle(d->alias);
            // With this attribute off, closing the device's own window only hides it and keeps the
            // device open; play shows it again.
            view->setAttribute(Qt::WA_DeleteOnClose, false);
        }
        // Placed at the top left, at the clip's size, or at 160 × 120 when no size is known.
        view->setGeometry(QRect(QPoint(0, 0), d->own.isValid() ? d->own : QSize(160, 120)));
        // Shows the paused first frame straight away.
        view->setFrame(d->sink->videoFrame().toImage());
        // Only a child view shows at once. A top-level view waits for play.
        if (parent)
            view->show();
        d->view = view;
        // The window that holds the picture goes: the device closes with it.
        connect(view, &QObject::destroyed, this, [this, key, dev] {
            if (dev->closed)
                return; // closed first, or the layer itself goes
            // The map entry may by now belong to a new device opened under the same alias. Only
            // this device is removed.
            const auto it = m_devices.find(key);
            if (it != m_devices.end() && it->second.get() == dev) {
                // The picture is half gone already: the device must not delete it again.
                dev->view.clear();
                dev->closed = true;
                // Keeps the device alive past the erase so its alias can still be read for
                // deviceLost. With view cleared, its destructor deletes nothing.
                const std::shared_ptr<MediaDevice> keep = std::move(it->second);
                m_devices.erase(it);
                emit deviceLost(keep->alias);
            }
        });
    }
    // Stored only on success, so any earlier failure leaves the map as it was.
    m_devices[key] = std::move(d);
    return MediaError::None;
}

bool MediaControl::isOpen(const QString &alias) const { return find(alias) != nullptr; }

MediaError MediaControl::close(const QString &alias)
{
    // "all" matches in any case and closes every device, so a device with the alias "all" cannot
    // be closed by name alone.
    if (alias.trimmed().compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        closeAll();
        return MediaError::None;
    }
    const auto it = m_devices.find(alias.trimmed().toUpper());
    if (it == m_devices.end())
        return MediaError::NotOpen;
    // A waitForEnd further up the stack holds its own shared_ptr. closed ends its loop, and the
    // device, with its view, is destroyed when the last reference goes.
    std::shared_ptr<MediaDevice> d = std::move(it->second);
    m_devices.erase(it);
    d->closed = true;
    if (d->player)
        d->player->stop();
    return MediaError::None;
}

void MediaControl::closeAll()
{
    // Swapped out first, so m_devices is already empty while the devices close and are destroyed.
    std::map<QString, std::shared_ptr<MediaDevice>> devices;
    devices.swap(m_devices);
    for (auto &[key, d] : devices) {
        d->closed = true;
        if (d->player)
            d->player->stop();
    }
}

MediaError MediaControl::play(const QString &alias, std::optional<qint64> from, std::optional<qint64> to, bool wait)
{
    const std::shared_ptr<MediaDevice> d = find(alias);
    if (!d)
        return MediaError::NotOpen;
    const qint64 duration = d->durationMs();
    // Both ends are converted from the current time format; -1 means the end was not given.
    const qint64 fromMs = from ? d->toMsec(*from) : -1;
    const qint64 toMs = to ? d->toMsec(*to) : -1;
    // Example: with a duration of 10000 ms, "to 12000" is out of range, and so is "from 5000 to
    // 3000". An unknown duration of 0 skips only the bounds check.
    if ((duration > 0 && (fromMs > duration || toMs > duration)) || (from && to && toMs < fromMs))
        return MediaError::OutOfRange;
    // Without "from", play continues from the current position.
    if (fromMs >= 0)
        d->player->setPosition(fromMs);
    // Set even when it is -1, so a play without "to" clears an earlier end point.
    d->toMs = toMs;
    // Shows a top-level view again after the user has closed it.
    if (d->view && !d->view->parentWidget())
        d->view->show();
    d->player->play();
    d->mode = MediaDevice::Mode::Playing;
    return wait ? waitForEnd(d) : MediaError::None;
}

MediaError MediaControl::waitForEnd(const std::shared_ptr<MediaDevice> &d)
{
    const ScriptEventsHeld held(m_ip);
    // Reading the key once clears a press made before the wait began.
    if (d->breakKey)
        m_ip.desktop().keyPressedSinceLastQuery(d->breakKey); // an earlier press does not count
    // Example: a duration of 10000 ms at position 4000 with no "to" gives 6000, so the wait gives
    // up after 9000 ms. An unknown duration gives -1 and no end deadline.
    const qint64 remaining = d->durationMs() > 0 ? (d->toMs >= 0 ? d->toMs : d->durationMs()) - d->player->position() : -1;
    QElapsedTimer clock;
    clock.start();
    while (!d->closed && d->mode == MediaDevice::Mode::Playing) {
        // Leaves the mode as it is, so the clip keeps playing after the wait is abandoned.
        if (keepWaiting && !keepWaiting())
            break;
        // The break key pauses the clip and marks it stopped, keeping its position.
        if (d->breakKey && m_ip.desktop().keyPressedSinceLastQuery(d->breakKey)) {
            d->player->pause();
            d->mode = MediaDevice::Mode::Stopped;
            break;
        }
        // A player that never starts (no device for its output) or never ends has a deadline.
        const bool started = d->player->playbackState() == QMediaPlayer::PlayingState;
        // Both deadlines are measured from the start of the wait.
        if ((!started && clock.elapsed() > kStartGraceMs) || (remaining >= 0 && clock.elapsed() > remaining + kEndGraceMs)) {
            d->mode = MediaDevice::Mode::Stopped;
            break;
        }
        pump(10);
    }
    // Returns None whichever way the wait ended.
    return MediaError::None;
}

MediaError MediaControl::pause(const QString &alias)
{
    const std::shared_ptr<MediaDevice> d = find(alias);
    if (!d)
        return MediaError::NotOpen;
    // Pausing a device that is not playing does nothing and still succeeds.
    if (d->mode == MediaDevice::Mode::Playing) {
        d->player->pause();
        d->mode = MediaDevice::Mode::Paused;
    }
    return MediaError::None;
}

MediaError MediaControl::resume(const QString &alias)
{
    const std::shared_ptr<MediaDevice> d = find(alias);
    if (!d)
        return MediaError::NotOpen;
    // Resumes only from Paused; a stopped device stays stopped.
    if (d->mode == MediaDevice::Mode::Paused) {
        d->player->play();
        d->mode = MediaDevice::Mode::Playing;
    }
    return MediaError::None;
}

MediaError MediaControl::stop(const QString &alias)
{
    const std::shared_ptr<MediaDevice> d = find(alias);
    if (!d)
        return MediaError::NotOpen;
    // The position stays where it is, ready for the next play.
    d->player->pause();
    d->mode = MediaDevice::Mode::Stopped;
    d->toMs = -1;
    return MediaError::None;
}

MediaError MediaControl::seek(const QString &alias, qint64 position)
{
    const std::shared_ptr<MediaDevice> d = find(alias);
    if (!d)
        return MediaError::NotOpen;
    // The position is in the current time format's units.
    const qint64 ms = d->toMsec(position);
    // Only positions past a known duration are refused; an unknown duration of 0 accepts any
    // position.
    if (ms > d->durationMs() && d->durationMs() > 0)
        return MediaError::OutOfRange;
    // A seek leaves the device stopped at the new position and drops any "to".
    d->player->pause();
    d->player->setPosition(ms);
    d->mode = MediaDevice::Mode::Stopped;
    d->toMs = -1;
    return MediaError::None;
}

MediaError MediaControl::seekToEnd(const QString &alias)
{
    const std::shared_ptr<MediaDevice> d = find(alias);
    // Goes by way of the current time format's units and then back to milliseconds.
    return d ? seek(alias, d->toUnits(d->durationMs())) : MediaError::NotOpen;
}

MediaError MediaControl::setFramesFormat(const QString &alias, bool frames)
{
    const std::shared_ptr<MediaDevice> d = find(alias);
    if (!d)
        return MediaError::NotOpen;
    // Frames need video; milliseconds are always allowed.
    if (frames && !d->video())
        return MediaError::BadParameter;
    d->frames = frames;
    return MediaError::None;
}

MediaError MediaControl::setAudio(const QString &alias, bool on)
{
    const std::shared_ptr<MediaDevice> d = find(alias);
    if (!d)
        return MediaError::NotOpen;
    // Muting leaves the volume as it is, so "audio on" restores the same level.
    d->audio->setMuted(!on);
    return MediaError::None;
}

MediaError MediaControl::setBreakKey(const QString &alias, int virtualKey)
{
    const std::shared_ptr<MediaDevice> d = find(alias);
    if (!d)
        return MediaError::NotOpen;
    // 0 turns the break key off.
    d->breakKey = virtualKey;
    return MediaError::None;
}

QString MediaControl::mode(const QString &alias) const
{
    // An unknown alias gives an empty text rather than an error.
    const std::shared_ptr<MediaDevice> d = find(alias);
    if (!d)
        return {};
    switch (d->mode) {
    case MediaDevice::Mode::Playing: return QStringLiteral("playing");
    case MediaDevice::Mode::Paused: return QStringLiteral("paused");
    case MediaDevice::Mode::Stopped: break;
    }
    return QStringLiteral("stopped");
}

qint64 MediaControl::length(const QString &alias) const
{
    const std::shared_ptr<MediaDevice> d = find(alias);
    // In the current time format's units; 0 for an unknown alias.
    return d ? d->toUnits(d->durationMs()) : 0;
}

qint64 MediaControl::lengthMs(const QString &alias) const
{
    const std::shared_ptr<MediaDevice> d = find(alias);
    return d ? d->durationMs() : 0;
}

qint64 MediaControl::position(const QString &alias) const
{
    const std::shared_ptr<MediaDevice> d = find(alias);
    // A negative player position counts as 0.
    return d ? d->toUnits(std::max<qint64>(0, d->player->position())) : 0;
}

qint64 MediaControl::frameRate(const QString &alias) const
{
    const std::shared_ptr<MediaDevice> d = find(alias);
    if (!d)
        return 0;
    // Frames per second times 1000, so 25 fps gives 25000. With the rate unknown, 1000 frames per
    // second gives 1000000.
    return qint64(std::llround((d->fps > 0 ? d->fps : 1000.0) * 1000.0));
}

bool MediaControl::hasVideo(const QString &alias) const
{
    const std::shared_ptr<MediaDevice> d = find(alias);
    return d && d->video();
}

bool MediaControl::hasAudio(const QString &alias) const
{
    const std::shared_ptr<MediaDevice> d = find(alias);
    return d && d->player->hasAudio();
}

QSize MediaControl::sourceSize(const QString &alias) const
{
    const std::shared_ptr<MediaDevice> d = find(alias);
    // Audio-only devices give an invalid size.
    return d && d->video() ? d->own : QSize();
}

MediaError MediaControl::putWindow(const QString &alias, const QRect &rect)
{
    const std::shared_ptr<MediaDevice> d = find(alias);
    if (!d)
        return MediaError::NotOpen;
    if (!d->view)
        return MediaError::NoWindow;
    // A width or height of zero or less takes the clip's own size, or else the view's current one.
    // Example: "at 10 20 0 0" with a 320 × 240 clip gives 10, 20, 320, 240.
    QSize size = rect.size();
    if (size.width() <= 0)
        size.setWidth(d->own.width() > 0 ? d->own.width() : d->view->width());
    if (size.height() <= 0)
        size.setHeight(d->own.height() > 0 ? d->own.height() : d->view->height());
    d->view->setGeometry(QRect(rect.topLeft(), size));
    return MediaError::None;
}

VideoView *MediaControl::view(const QString &alias) const
{
    const std::shared_ptr<MediaDevice> d = find(alias);
    return d ? d->view.data() : nullptr;
}

SoundService &MediaControl::sound()
{
    // Created on first use and owned by the layer, so it lives as long as the layer.
    if (!m_sound)
        m_sound = std::make_unique<MediaSound>(*this);
    return *m_sound;
}

// ---------------------------------------------------------------- command strings

QString MediaControl::send(const QString &command, MediaError &error)
{
    error = MediaError::None;
    // An error wipes any answer, so a failing command always answers with empty text.
    QString answer = sendParsed(commandWords(command), error);
    if (error != MediaError::None)
        return {};
    const qsizetype nul = answer.indexOf(QChar(0));
    if (nul >= 0)
        answer.truncate(nul);
    return answer.left(kAnswerLength);
}

QString MediaControl::sendParsed(const QStringList &words, MediaError &error)
{
    // fail(MediaError::None) stores None and gives an empty answer, so it also ends successful
    // commands that return no text.
    auto fail = [&error](MediaError e) {
        error = e;
        return QString();
    };
    if (words.isEmpty())
        return fail(MediaError::UnknownCommand);
    const QString verb = words[0].toLower();
    static const QStringList verbs = {
        QStringLiteral("open"),   QStringLiteral("close"),      QStringLiteral("play"),  QStringLiteral("pause"),
        QStringLiteral("resume"), QStringLiteral("stop"),       QStringLiteral("seek"),  QStringLiteral("status"),
        QStringLiteral("set"),    QStringLiteral("capability"), QStringLiteral("where"), QStringLiteral("put"),
        QStringLiteral("break"),  QStringLiteral("info")};
    // The verb is checked before the alias, so an unknown verb wins over a missing alias.
    if (!verbs.contains(verb))
        return fail(MediaError::UnknownCommand);
    if (words.size() < 2)
        return fail(MediaError::MissingParameter);
    // The alias keeps its case; lookups ignore it anyway.
    const QString alias = words[1];
    // The rest in lower case, without what changes nothing here.
    QStringList args;
    // "notify" is dropped for every verb. Words keep their case only for open, where file names
    // and aliases are given.
    for (qsizetype i = 2; i < words.size(); ++i) {
        const QString w = words[i].toLower();
        if (w != QLatin1String("notify"))
            args << (verb == QLatin1String("open") ? words[i] : w);
    }

    if (verb == QLatin1String("open")) {
        QString element = alias, type, name, parentId;
        bool child = false;
        // "waveaudio!c:\a.wav" splits into type and file. A leading "!" (bang at 0) is not split.
        if (const qsizetype bang = element.indexOf(u'!'); bang > 0) {
            type = element.left(bang);
            element = element.mid(bang + 1);
        }
        for (qsizetype i = 0; i < args.size(); ++i) {
            const QString w = args[i].toLower();
            // A keyword at the end with no value falls through to BadParameter; only "shareable"
            // and "wait" may stand alone.
            const bool hasValue = i + 1 < args.size();
            if (w == QLatin1String("type") && hasValue)
                type = args[++i];
            else if (w == QLatin1String("alias") && hasValue)
                name = args[++i];
            else if (w == QLatin1String("parent") && hasValue)
                parentId = args[++i];
            else if (w == QLatin1String("style") && hasValue)
                child = args[++i].compare(QLatin1String("child"), Qt::CaseInsensitive) == 0 || child;
            else if (w != QLatin1String("shareable") && w != QLatin1String("wait"))
                return fail(MediaError::BadParameter);
        }
        // A bare device name with no file and no type: "open cdaudio" gives DeviceType, and "open
        // waveaudio" gives MissingParameter.
        if (type.isEmpty() && (knownTypes().contains(element.toLower()) || missingTypes().contains(element.toLower())))
            return fail(missingTypes().contains(element.toLower()) ? MediaError::DeviceType : MediaError::MissingParameter);
        QWidget *parent = nullptr;
        // "style child" without a parent id gives BadParameter, because number("") yields nullopt.
        if (!parentId.isEmpty() || child) {
            const std::optional<qint64> id = number(parentId);
            if (!id || !(parent = displayWindow(m_ip, quint64(*id))))
                return fail(MediaError::BadParameter);
        }
        // The interpreter resolves the element to a file and NativePath maps it through the
        // script's drives.
        const QString file = NativePath(m_ip.resolveFile(element), m_ip.drives());
        // With no alias given, the element as written, not the resolved path, becomes the alias.
        const MediaError e = open(file, name.isEmpty() ? element : name, type, parent);
        return e == MediaError::None ? QString() : fail(e);
    }

    if (verb == QLatin1String("close"))
        return fail(close(alias));

    if (verb == QLatin1String("info")) {
        // info looks up the device itself; the verbs after it share the single lookup below.
        const std::shared_ptr<MediaDevice> d = find(alias);
        if (!d)
            return fail(MediaError::NotOpen);
        if (args.value(0) == QLatin1String("product"))
            return QStringLiteral("Velmo Medien");
        if (args.value(0) == QLatin1String("file"))
            return d->file;
        return fail(args.isEmpty() ? MediaError::MissingParameter : MediaError::BadParameter);
    }

    // Every verb from here on needs an open device.
    const std::shared_ptr<MediaDevice> d = find(alias);
    if (!d)
        return fail(MediaError::NotOpen);
    // Joining with single blanks makes multi-word items compare as one text: "time   format"
    // becomes "time format".
    const QString item = args.join(u' ');

    if (verb == QLatin1String("play")) {
        std::optional<qint64> from, to;
        bool wait = false;
        for (qsizetype i = 0; i < args.size(); ++i) {
            // A repeated from or to overrides the earlier one. A from or to at the end with no
            // number falls to BadParameter.
            if ((args[i] == QLatin1String("from") || args[i] == QLatin1String("to")) && i + 1 < args.size()) {
                const std::optional<qint64> v = number(args[i + 1]);
                if (!v)
                    return fail(MediaError::BadParameter);
                (args[i] == QLatin1String("from") ? from : to) = v;
                ++i;
            } else if (args[i] == QLatin1String("wait")) {
                wait = true;
            } else {
                return fail(MediaError::BadParameter);
            }
        }
        return fail(play(alias, from, to, wait));
    }
    if (verb == QLatin1String("pause") || verb == QLatin1String("resume") || verb == QLatin1String("stop")) {
        // "wait" is the only word accepted after these verbs, and it changes nothing.
        if (!args.isEmpty() && item != QLatin1String("wait"))
            return fail(MediaError::BadParameter);
        return fail(verb == QLatin1String("pause") ? pause(alias) : verb == QLatin1String("resume") ? resume(alias) : stop(alias));
    }
    if (verb == QLatin1String("seek")) {
        // Only "to" followed by start, end or a non-negative number is accepted.
        if (args.size() < 2 || args[0] != QLatin1String("to"))
            return fail(args.isEmpty() ? MediaError::MissingParameter : MediaError::BadParameter);
        if (args[1] == QLatin1String("start"))
            return fail(seek(alias, 0));
        if (args[1] == QLatin1String("end"))
            return fail(seekToEnd(alias));
        const std::optional<qint64> v = number(args[1]);
        return v ? fail(seek(alias, *v)) : fail(MediaError::BadParameter);
    }
    if (verb == QLatin1String("status")) {
        // Always "true", because open returns only after loading has finished.
        if (item == QLatin1String("ready"))
            return QStringLiteral("true");
        if (item == QLatin1String("mode"))
            return mode(alias);
        if (item == QLatin1String("length"))
            return QString::number(length(alias));
        if (item == QLatin1String("position"))
            return QString::number(position(alias));
        if (item == QLatin1String("start position"))
            return QStringLiteral("0");
        // Only devices with video report a frame rate; the others get Unsupported.
        if (item == QLatin1String("frame rate"))
            return d->video() ? QString::number(frameRate(alias)) : fail(MediaError::Unsupported);
        if (item == QLatin1String("time format"))
            return d->frames ? QStringLiteral("frames") : QStringLiteral("milliseconds");
        if (item == QLatin1String("media present"))
            return QStringLiteral("true");
        if (item == QLatin1String("number of tracks") || item == QLatin1String("current track"))
            return QStringLiteral("1");
        return fail(item.isEmpty() ? MediaError::MissingParameter : MediaError::BadParameter);
    }
    if (verb == QLatin1String("set")) {
        if (item == QLatin1String("time format milliseconds") || item == QLatin1String("time format ms"))
            return fail(setFramesFormat(alias, false));
        if (item == QLatin1String("time format frames"))
            return fail(setFramesFormat(alias, true));
        // Only the first and last words are checked: "audio all off" and "audio off" both mute.
        if (args.size() >= 2 && args[0] == QLatin1String("audio")
            && (args.last() == QLatin1String("on") || args.last() == QLatin1String("off")))
            return fail(setAudio(alias, args.last() == QLatin1String("on")));
        // Any other non-empty set item gives Unsupported rather than BadParameter.
        return fail(item.isEmpty() ? MediaError::MissingParameter : MediaError::Unsupported);
    }
    if (verb == QLatin1String("capability")) {
        auto truth = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
        if (item == QLatin1String("can play"))
            return truth(d->player->hasAudio() || d->player->hasVideo());
        if (item == QLatin1String("has audio"))
            return truth(d->player->hasAudio());
        if (item == QLatin1String("has video"))
            return truth(d->video());
        if (item == QLatin1String("can stretch"))
            return truth(d->video());
        if (item == QLatin1String("uses files") || item == QLatin1String("compound device"))
            return truth(true);
        if (item == QLatin1String("can record") || item == QLatin1String("can eject") || item == QLatin1String("can save")
            || item == QLatin1String("can freeze") || item == QLatin1String("can reverse"))
            return truth(false);
        if (item == QLatin1String("device type"))
            return d->type;
        return fail(item.isEmpty() ? MediaError::MissingParameter : MediaError::BadParameter);
    }
    if (verb == QLatin1String("where")) {
        // Only video devices have a view, so audio devices answer NoWindow.
        if (!d->view)
            return fail(MediaError::NoWindow);
        if (item == QLatin1String("source"))
            return QStringLiteral("0 0 %1 %2").arg(d->own.width()).arg(d->own.height());
        if (item == QLatin1String("destination") || item == QLatin1String("window")) {
            const QRect r = d->view->geometry();
            return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        }
        return fail(item.isEmpty() ? MediaError::MissingParameter : MediaError::BadParameter);
    }
    if (verb == QLatin1String("put")) {
        // put <alias> window|destination at x y w h
        if (args.size() != 6 || (args[0] != QLatin1String("window") && args[0] != QLatin1String("destination"))
            || args[1] != QLatin1String("at"))
            return fail(args.isEmpty() ? MediaError::MissingParameter : MediaError::BadParameter);
        // Negative x and y stay as given. Width and height are clamped to 0, which makes putWindow
        // use the clip's own size.
        int v[4];
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            v[i] = args[2 + i].toInt(&ok);
            if (!ok)
                return fail(MediaError::BadParameter);
        }
        return fail(putWindow(alias, QRect(v[0], v[1], std::max(0, v[2]), std::max(0, v[3]))));
    }
    if (verb == QLatin1String("break")) {
        if (item == QLatin1String("off"))
            return fail(setBreakKey(alias, 0));
        if (args.size() == 2 && args[0] == QLatin1String("on")) {
            const std::optional<qint64> vk = number(args[1]);
            // Only key codes from 1 to 255 are accepted; 0 is reached through "break … off".
            return vk && *vk > 0 && *vk < 256 ? fail(setBreakKey(alias, int(*vk))) : fail(MediaError::BadParameter);
        }
        return fail(item.isEmpty() ? MediaError::MissingParameter : MediaError::BadParameter);
    }
    return fail(MediaError::UnknownCommand);
}

// Each interpreter has one MediaControl, obtained through its extension table.
MediaControl &MediaOf(Interpreter &ip) { return ip.extension<MediaControl>(); }

void AttachMedia(Interpreter &ip)
{
    MediaControl &media = MediaOf(ip);
    // The lambda holds a reference to the extension, which the interpreter owns.
    ip.mediaCommand = [&media](const QString &command, QString &errorText) {
        MediaError error = MediaError::None;
        const QString answer = media.send(command, error);
        errorText = MediaErrorText(error);
        return answer;
    };
    // An existing sound service stays; the media layer's own is created only when none is set.
    if (!ip.services.sound)
        ip.services.sound = &media.sound();
}

} // namespace velmo
