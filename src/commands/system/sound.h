// "Soundeffekt": beeps, wave files and media files, and StopSound.
#pragma once

#include "interpreter/interpreter.h"
#include "platform/sound_service.h"

namespace velmo {

// The sound output the commands use: Qt Multimedia unless another one was installed.
SoundService &SoundOf(Interpreter &ip);
// Installs a sound output (nullptr: back to Qt Multimedia); the caller keeps ownership.
void SetSoundService(SoundService *service);

// Stops the wave sound and closes the media device.
void StopSound(Interpreter &ip);
// Plays a sound file as the command's F option does.
void PlaySoundFile(Interpreter &ip, const QString &name, bool wait, bool repeat);

void ExecSoundeffekt(Interpreter &ip, Exec &exec);

} // namespace velmo
