// The beep behind the editor's refusals.
#include "beeper.h"

#include "platform/sound_service.h"

#include <cstdio>

namespace velmo {

Beeper::~Beeper() = default;

void Beeper::beep()
{
    if (m_sound) {
        m_sound->beep(BeepKind::Default);
        return;
    }
    std::fputc('\a', stderr);
    std::fflush(stderr);
}

} // namespace velmo
