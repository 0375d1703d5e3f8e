// "Soundeffekt": beeps, wave files and media files, and StopSound.
#pragma once

#include "interpreter/interpreter.h"
#include "platform/sound_service.h"

namespace velmo {

// The sound output the commands use: the interpreter's sound service, else Qt Multimedia.
SoundService &SoundOf(Interpreter &ip);

// Stops the wave sound and closes the media device.
void StopSound(Interpreter &ip);
// Plays a sound file as the command's F option does.
void PlaySoundFile(Interpreter &ip, const QString &name, bool wait, bool repeat);

void ExecSoundeffekt(Interpreter &ip, Exec &exec);

} // namespace velmo
