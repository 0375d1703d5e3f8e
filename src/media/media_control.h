// The media devices of an interpreter, reached by alias: the command strings that scripts send
// through "MULTIMEDIA", and the typed calls that "Soundeffekt" (alias "mysound") and "Video"
// (alias "AVIFile") use, so that a file name never turns into command words.
#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QWidget;

namespace velmo {

class Interpreter;
class SoundService;
class VideoView;
struct MediaDevice;

enum class MediaError {
    None,
    UnknownCommand,
    NotOpen,
    FileNotFound,
    CannotPlay,
    MissingParameter,
    BadParameter,
    DeviceType,
    DuplicateAlias,
    OutOfRange,
    NoWindow,
    Unsupported,
};

// The German text of an error; empty for None.
QString MediaErrorText(MediaError error);

class MediaControl : public QObject {
    Q_OBJECT
public:
    explicit MediaControl(Interpreter &ip);
    ~MediaControl() override;

    // One command string ("open ... alias x", "status x mode", ...): the answer, at most 199
    // characters, and the error (None on success).
    QString send(const QString &command, MediaError &error);

    // ---- typed calls; aliases compare without regard to case ----
    // type: "waveaudio", "sequencer", "mpegvideo", "avivideo", "digitalvideo"; empty: by the
    // file's extension. A video device shows its frames in a child of parent, or in a window of
    // its own without one.
    MediaError open(const QString &file, const QString &alias, const QString &type = QString(),
                    QWidget *parent = nullptr);
    bool isOpen(const QString &alias) const;
    MediaError close(const QString &alias);
    void closeAll();
    // from/to in the device's time format. With wait: returns when the media has played to its
    // end or to `to`, on the break key, on a stop request, or when the device is closed.
    MediaError play(const QString &alias, std::optional<qint64> from = std::nullopt,
                    std::optional<qint64> to = std::nullopt, bool wait = false);
    MediaError pause(const QString &alias);
    MediaError resume(const QString &alias);
    MediaError stop(const QString &alias);
    MediaError seek(const QString &alias, qint64 position);
    MediaError seekToEnd(const QString &alias);
    MediaError setFramesFormat(const QString &alias, bool frames);
    MediaError setAudio(const QString &alias, bool on);
    MediaError setBreakKey(const QString &alias, int virtualKey); // 0: off

    // "playing", "paused", "stopped"; empty when not open.
    QString mode(const QString &alias) const;
    // In the device's time format; 0 when unknown or not open.
    qint64 length(const QString &alias) const;
    qint64 position(const QString &alias) const;
    qint64 lengthMs(const QString &alias) const;
    // Frames per 1000 seconds; 0 when not open. Without a known frame rate one frame is a
    // millisecond (1000000).
    qint64 frameRate(const QString &alias) const;
    bool hasVideo(const QString &alias) const;
    bool hasAudio(const QString &alias) const;
    // The clip's own picture size in pixels; empty without video.
    QSize sourceSize(const QString &alias) const;
    // The video's place in its parent (or its own window); 0 width or height: the clip's own.
    MediaError putWindow(const QString &alias, const QRect &rect);
    VideoView *view(const QString &alias) const;

    // The "Soundeffekt" output with the media device "mysound" on this layer.
    SoundService &sound();

    // Whether a waiting play goes on; by default until the run is asked to stop.
    std::function<bool()> keepWaiting;

signals:
    // A device closed itself because its window went away.
    void deviceLost(const QString &alias);

private:
    std::shared_ptr<MediaDevice> find(const QString &alias) const;
    MediaError waitForEnd(const std::shared_ptr<MediaDevice> &device);
    QString sendParsed(const QStringList &words, MediaError &error);

    Interpreter &m_ip;
    std::map<QString, std::shared_ptr<MediaDevice>> m_devices; // by upper-case alias
    std::unique_ptr<SoundService> m_sound;
};

// The interpreter's media layer, made on first use.
MediaControl &MediaOf(Interpreter &ip);
// Connects "MULTIMEDIA" to the layer and makes it the sound output unless one is set.
void AttachMedia(Interpreter &ip);

} // namespace velmo
