// "Video": one clip at a time in the current display window, on the media device "AVIFile".
#include "video.h"

#include "display/view_registry.h"
#include "display/view_window.h"
#include "interpreter/interpreter.h"
#include "interpreter/expression.h"
#include "media_control.h"
#include "script/params.h"
#include "script/paths.h"

#include <QFileInfo>
#include <QPointer>
#include <cmath>

namespace velmo {

namespace {

const QString kAlias = QStringLiteral("AVIFile");
constexpr int kEscape = 27;

double finiteOr0(double v) { return std::isfinite(v) ? v : 0.0; }

} // namespace

void ExecVideo(Interpreter &ip, Exec &exec)
{
    MediaControl &media = MediaOf(ip);
    QString file = exec.params;
    QString options;
    SplitOptions(file, options);

    ViewSystem &views = AttachDisplay(ip);
    QPointer<ViewWindow> view;
    // The current view is looked up lazily and only once. The QPointer turns null if that window
    // is destroyed, and the next call then fetches the current view again.
    auto window = [&]() -> ViewWindow * {
        if (!view)
            view = views.CurrentView();
        return view;
    };

    bool mute = false, background = false, centred = false;
    double left = 0, top = 0, width = 0, height = 0;
    QChar letter;
    QString value;
    int pos = 0;
    while (NextOption(options, letter, value, pos)) {
        switch (letter.unicode()) {
        // P pauses and returns at once, so the file and any later options are ignored.
        case u'P':
            if (media.isOpen(kAlias))
                media.pause(kAlias);
            return;
        case u'O':
            media.close(kAlias);
            return;
        // R resumes without returning. An empty file name with the clip open then plays it again
        // below.
        case u'R':
            if (media.isOpen(kAlias))
                media.resume(kAlias);
            break;
        case u'S': mute = true; break;
        case u'I': background = true; break;
        case u'Z': centred = true; break;
        case u'X':
        case u'B': {
            // A negative value counts back from the right edge of the client area: X=-50 in a 200
            // mm wide area gives 150.
            double v = finiteOr0(ip.Calculate(value));
            if (v < 0 && window())
                v += view->clientWidthMm();
            (letter == u'X' ? left : width) = v;
            break;
        }
        case u'Y':
        case u'H': {
            double v = finiteOr0(ip.Calculate(value));
            if (v < 0 && window())
                v += view->clientHeightMm();
            (letter == u'Y' ? top : height) = v;
            break;
        }
        default:
            break;
        }
    }

    const QString given = file;
    const QString resolved = file.isEmpty() ? QString() : ip.resolveFile(file);
    // The running time is reset to 0 before any early return, so a failed call never leaves the
    // last clip's value.
    ip.SetVariable(QStringLiteral("VideoSpieldauer"), QStringLiteral("0"));
    if (given.isEmpty() && media.isOpen(kAlias)) {
        // The open clip again.
    } else {
        const QString native = NativePath(resolved, ip.drives());
        // A name ending in a slash or backslash is taken as a folder and fails here. The message
        // appears only when error display is on.
        if (given.isEmpty() || given.endsWith(u'\\') || given.endsWith(u'/') || native.isEmpty() || !QFileInfo(native).isFile()) {
            if (ip.state.ErrorDisplay)
                ip.messageBox(QStringLiteral("Video-Datei nicht gefunden:\n") + resolved, QStringLiteral("Fehler!"),
                              Buttons::Ok, Icon::Error);
            return;
        }
        // The old clip is closed before the window check. Without a window, the call ends with
        // nothing open.
        media.close(kAlias);
        if (!window())
            return;
        const MediaError error = media.open(native, kAlias, QString(), view->clientArea());
        if (error != MediaError::None) {
            // The media layer's own report, as for the sound command's media files.
            ip.messageBox(QStringLiteral("Die Datei \"%1\" kann nicht abgespielt werden.").arg(QFileInfo(native).fileName())
                              + u'\n' + MediaErrorText(error),
                          QStringLiteral("Multimedia-Fehler"), Buttons::Ok, Icon::Error);
            return;
        }
    }

    // Audio is set on each call, so a call without S turns the sound back on after a muted one.
    media.setAudio(kAlias, !mute);
    if (window()) {
        if (centred) {
            // Centring uses the clip's own size and overrides any X and Y given.
            const QSize own = media.sourceSize(kAlias);
            // The horizontal ratio serves both ways, as the clip's pixels are square.
            left = (view->clientWidthMm() - view->mmX(own.width())) / 2.0;
            top = (view->clientHeightMm() - view->mmX(own.height())) / 2.0;
        }
        // The clip is placed only when left, top or left plus width rounds to nonzero. A width or
        // height of 0 keeps the clip's own size.
        if (std::lround(left) != 0 || std::lround(top) != 0 || std::lround(left + width) != 0)
            media.putWindow(kAlias, QRect(view->pxX(left), view->pxY(top), view->pxX(width), view->pxY(height)));
    }

    // Running time: frames divided by frames per second; a rate of 0 leaves it at 0.
    media.setFramesFormat(kAlias, true);
    const qint64 frames = media.length(kAlias);
    const qint64 rate = media.frameRate(kAlias);
    // The rate is frames per 1000 seconds: 250 frames at 25000 gives 250 / 25 = 10 seconds.
    if (rate > 0 && frames > 0)
        ip.SetVariable(QStringLiteral("VideoSpieldauer"), NumberToText(double(frames) / (double(rate) / 1000.0)));

    media.setBreakKey(kAlias, kEscape);
    // In the background the clip plays without waiting and stays open for later P, R or O calls.
    if (background) {
        media.play(kAlias);
        return;
    }
    media.play(kAlias, std::nullopt, std::nullopt, true);
    // After a waiting play ends, whether by end of clip, Escape or stop request, the device is
    // closed.
    media.close(kAlias);
}

} // namespace velmo
