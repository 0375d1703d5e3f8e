// Sound output: system beeps, wave files and the one media device of the sound command.
// The Qt Multimedia player lives with the display code; tests record through a fake.
#pragma once

#include <QString>
#include <functional>

namespace velmo {

enum class BeepKind { Default, Information, Exclamation, Error, Question };

class SoundService {
public:
    virtual ~SoundService() = default;

    virtual void beep(BeepKind kind) = 0;

    // Plays a wave file; with wait it returns when the sound has ended or keepWaiting says
    // stop (it is called between short waits and should let window messages through).
    // False when the file cannot be played.
    virtual bool playWave(const QString &path, bool loop, bool wait, const std::function<bool()> &keepWaiting) = 0;

    // The media device: open, ask, play, close. open gives an error text on failure.
    virtual bool openMedia(const QString &path, QString &error) = 0;
    virtual bool mediaCanPlay() = 0;
    // Length in milliseconds, 0 when unknown.
    virtual double mediaLength() = 0;
    virtual void playMedia(bool wait, const std::function<bool()> &keepWaiting) = 0;

    // Stops the wave sound and closes the media device; nothing when nothing plays.
    virtual void stop() = 0;
};

} // namespace velmo
