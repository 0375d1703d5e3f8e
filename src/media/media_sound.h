// The sound output of "Soundeffekt" on the media layer: beeps and wave files as before, other
// files on the media device "mysound", which "MULTIMEDIA" command strings can reach too.
#pragma once

#include "platform/sound_service.h"

#include <memory>

namespace velmo {

class MediaControl;
class QtSound;

class MediaSound : public SoundService {
public:
    explicit MediaSound(MediaControl &media);
    ~MediaSound() override;

    void beep(BeepKind kind) override;
    bool playWave(const QString &path, bool loop, bool wait, const std::function<bool()> &keepWaiting) override;
    bool openMedia(const QString &path, QString &error) override;
    bool mediaCanPlay() override;
    double mediaLength() override;
    void playMedia(bool wait, const std::function<bool()> &keepWaiting) override;
    void stop() override;

private:
    MediaControl &m_media;
    std::unique_ptr<QtSound> m_waves;
};

} // namespace velmo
