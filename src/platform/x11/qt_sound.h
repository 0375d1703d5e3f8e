// Sound output through Qt Multimedia; beeps from the desktop's sound theme or the bell.
#pragma once

#include "platform/sound_service.h"

#include <memory>

namespace velmo {

class QtSound : public SoundService {
public:
    // bell: the plain beep used when the desktop's sound theme has no sound for a kind.
    explicit QtSound(std::function<void()> bell);
    ~QtSound() override;

    void beep(BeepKind kind) override;
    bool playWave(const QString &path, bool loop, bool wait, const std::function<bool()> &keepWaiting) override;
    bool openMedia(const QString &path, QString &error) override;
    bool mediaCanPlay() override;
    double mediaLength() override;
    void playMedia(bool wait, const std::function<bool()> &keepWaiting) override;
    void stop() override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace velmo
