// The editor's beep: many refusals are only a beep, and tests count them.
#pragma once

namespace velmo {

class SoundService;

class Beeper {
public:
    // With a sound service the beep goes there, else the terminal bell on stderr.
    explicit Beeper(SoundService *sound = nullptr) : m_sound(sound) {}
    virtual ~Beeper();
    virtual void beep();

private:
    SoundService *m_sound;
};

// Counts instead of ringing.
class CountingBeeper : public Beeper {
public:
    void beep() override { ++count; }
    int count = 0;
};

} // namespace velmo
