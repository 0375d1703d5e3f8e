// "Soundeffekt": wave files through the wave player, everything else through the media
// device whose length lands in [SoundSpieldauer].
#include "sound.h"

#include "interpreter/expression.h"
#include "platform/x11/qt_sound.h"
#include "script/paths.h"
#include "script/params.h"
#include "windows.h"

#include <QApplication>
#include <QFileInfo>
#include <memory>

namespace velmo {

namespace {

// Only the first letter of the B option's value counts, case-blind. An empty or unknown value
// gives the default beep.
BeepKind beepKind(const QString &value)
{
    switch (value.isEmpty() ? 0 : value.at(0).toUpper().unicode()) {
    case u'A': return BeepKind::Information;
    case u'E': return BeepKind::Exclamation;
    case u'H': return BeepKind::Error;
    case u'Q': return BeepKind::Question;
    default: return BeepKind::Default;
    }
}

// The sound command's part of a run: what is playing stops with the run, and the Qt
// Multimedia output is made when the interpreter was given no other.
class SoundLink {
public:
    // Both lambdas use the interpreter as their context object, so the connections end together
    // with it.
    explicit SoundLink(Interpreter &ip)
    {
        // A run that ends or is stopped silences what it started; a pause does not.
        QObject::connect(&ip, &Interpreter::runStopped, &ip, [&ip](int mode) {
            if (mode != 0)
                StopSound(ip);
        });
        QObject::connect(&ip, &Interpreter::programEnding, &ip, [&ip] { StopSound(ip); });
    }

    // The interpreter's own sound service takes precedence. The Qt output is built only on first
    // need and then reused by later calls.
    SoundService &output(Interpreter &ip)
    {
        if (ip.services.sound)
            return *ip.services.sound;
        if (!m_qtSound) {
            // The beep callback only calls QApplication::beep when the application object is a
            // widgets application; in any other run it makes no sound.
            m_qtSound = std::make_unique<QtSound>([] {
                if (qobject_cast<QApplication *>(QCoreApplication::instance()))
                    QApplication::beep();
            });
        }
        return *m_qtSound;
    }

private:
    std::unique_ptr<QtSound> m_qtSound;
};

} // namespace

SoundService &SoundOf(Interpreter &ip) { return ip.extension<SoundLink>().output(ip); }

void StopSound(Interpreter &ip) { SoundOf(ip).stop(); }

void PlaySoundFile(Interpreter &ip, const QString &name, bool wait, bool repeat)
{
    SoundService &sound = SoundOf(ip);
    QString file = name;
    QString folder, bare;
    SplitPath(file, folder, bare);
    // Only a name whose last path part has no dot gets .wav: "ding" becomes "ding.wav", and so
    // does "dir.x/ding", because the folder part is not checked.
    if (!bare.contains(u'.'))
        file += QStringLiteral(".wav");
    const QString resolved = ip.resolveFile(file);
    const QString native = NativePath(resolved, ip.drives());
    // A missing or unresolvable file gives the default beep instead of an error.
    if (native.isEmpty() || !QFileInfo(native).isFile()) {
        sound.beep(BeepKind::Default);
        return;
    }
    // Whatever is playing stops before the new sound starts.
    sound.stop();
    auto keepWaiting = [&ip] { return !ip.state.StopRequested; };
    if (resolved.toUpper().endsWith(QStringLiteral(".WAV"))) {
        sound.playWave(native, repeat, wait, keepWaiting);
        return;
    }
    // SoundSpieldauer is zeroed first, so it reads 0 whenever the media cannot be opened or
    // played.
    ip.SetVariable(QStringLiteral("SoundSpieldauer"), QStringLiteral("0"));
    QString error;
    if (!sound.openMedia(native, error)) {
        PointerGuard normal(ip.host(), Pointer::Normal);
        ip.host().messageBox(error, QStringLiteral("Multimedia-Fehler"), Buttons::Ok, Icon::Error);
        return;
    }
    if (!sound.mediaCanPlay())
        return;
    // mediaLength() is divided by 1000: a length of 2500 gives 2.5.
    ip.SetVariable(QStringLiteral("SoundSpieldauer"), NumberToText(sound.mediaLength() / 1000.0));
    // Media plays with waiting when either wait or repeat is set. The repeat flag itself is not
    // passed to playMedia.
    sound.playMedia(wait || repeat, keepWaiting);
}

void ExecSoundeffekt(Interpreter &ip, Exec &exec)
{
    SoundService &sound = SoundOf(ip);
    QString file = exec.params;
    QString options;
    SplitOptions(file, options);
    bool play = false, wait = false, repeat = false;
    QChar letter;
    QString value;
    int pos = 0;
    // Options are taken in order. B or P acts at once and returns, so later letters are ignored. W
    // clears an earlier S, but a later S sets repeat again.
    while (NextOption(options, letter, value, pos)) {
        switch (letter.unicode()) {
        case u'B':
            sound.beep(beepKind(value));
            return;
        case u'P':
            StopSound(ip);
            return;
        case u'F': play = true; break;
        case u'W': wait = true; repeat = false; break;
        case u'S': repeat = true; break;
        default: break;
        }
    }
    // Without F nothing plays, even when W or S is given.
    if (play)
        PlaySoundFile(ip, file, wait, repeat);
}

} // namespace velmo
