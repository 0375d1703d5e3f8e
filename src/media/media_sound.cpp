// MediaSound: the device "mysound" is one alias of the media layer.
#include "media_sound.h"

#include "media_control.h"
#include "platform/x11/qt_sound.h"

#include <QApplication>
#include <QFileInfo>

namespace velmo {

namespace {
const QString kAlias = QStringLiteral("mysound");
}

// The beep fallback sounds only when the running application is a QApplication; in a core-only
// application it does nothing.
MediaSound::MediaSound(MediaControl &media)
    : m_media(media), m_waves(std::make_unique<QtSound>([] {
          if (qobject_cast<QApplication *>(QCoreApplication::instance()))
              QApplication::beep();
      }))
{
}

MediaSound::~MediaSound() = default;

void MediaSound::beep(BeepKind kind) { m_waves->beep(kind); }

bool MediaSound::playWave(const QString &path, bool loop, bool wait, const std::function<bool()> &keepWaiting)
{
    return m_waves->playWave(path, loop, wait, keepWaiting);
}

bool MediaSound::openMedia(const QString &path, QString &error)
{
    // Any earlier "mysound" device is closed first, so each open starts a fresh device under the
    // same alias.
    m_media.close(kAlias);
    const MediaError e = m_media.open(path, kAlias);
    if (e == MediaError::None)
        return true;
    // The message names only the file, not its folder, and adds the media layer's own error text.
    error = QStringLiteral("Die Datei \"%1\" kann nicht abgespielt werden.").arg(QFileInfo(path).fileName()) + u'\n'
            + MediaErrorText(e);
    return false;
}

bool MediaSound::mediaCanPlay() { return m_media.hasAudio(kAlias) || m_media.hasVideo(kAlias); }

double MediaSound::mediaLength()
{
    // A length the layer does not know, or a device that is not open, gives 0.
    return double(m_media.lengthMs(kAlias));
}

void MediaSound::playMedia(bool wait, const std::function<bool()> &keepWaiting)
{
    // Only for this one play, the caller's stop test replaces the layer's. Afterwards the old one
    // is restored. An empty function leaves the layer's own.
    const std::function<bool()> before = m_media.keepWaiting;
    if (keepWaiting)
        m_media.keepWaiting = keepWaiting;
    m_media.play(kAlias, std::nullopt, std::nullopt, wait);
    m_media.keepWaiting = before;
}

void MediaSound::stop()
{
    m_waves->stop();
    // Stopping also closes the media device, so the next playMedia needs a new openMedia first.
    m_media.close(kAlias);
}

} // namespace velmo
