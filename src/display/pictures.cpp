// Picture sources: files through Qt's image plugins, the current window's content, the
// clipboard, the whole screen, or a picture element of the current window.
#include "pictures.h"

#include "elements.h"
#include "view_registry.h"
#include "view_window.h"
#include "wmf.h"

#include "interpreter/interpreter.h"
#include "script/encoding.h"
#include "script/paths.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

namespace velmo {

// Returns the holder inside the view system attached to the interpreter, the same object
// LoadPictureSource empties and fills, so its content stays until the next load or until a caller
// resets it.
Picture &TempPic(Interpreter &ip) { return AttachDisplay(ip).tempPic; }

namespace {

// Used when no image plugin could read the file: reads it whole and, when its bytes pass
// looksLikeWmf, renders it at the desktop's dpi into holder with type 2; any failure leaves holder
// as it was.
void loadMetafile(Interpreter &ip, const QString &file, Picture &holder)
{
    QFile in(file);
    // Metafiles worth showing are small; a huge file is no picture of this kind.
    if (in.size() > 64 * 1024 * 1024 || !in.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = in.readAll();
    if (!looksLikeWmf(data))
        return;
    holder.image = renderWmf(data, ip.desktop().dpiX(), ip.desktop().dpiY());
    holder.type = 2;
}

} // namespace

bool LoadPictureSource(Interpreter &ip, const QString &source)
{
    ViewSystem &views = AttachDisplay(ip);
    Picture &holder = views.tempPic;
    // Emptied first so that a source yielding nothing reports false instead of the previous
    // picture.
    holder = Picture();
    // The three keywords match case-insensitively through the upper-cased text; element ids and
    // file names below use the trimmed original.
    const QString upper = UpperText(source.trimmed());
    if (upper == u"%ANZEIGE%") {
        ViewWindow *view = views.CurrentView();
        holder.image = view->backing().copy(QRect(QPoint(0, 0), view->clientSize()));
        holder.type = 1;
    } else if (upper == u"%CLIP%") {
        if (QClipboard *clip = QGuiApplication::clipboard())
            holder.image = clip->image();
        holder.type = 1;
    } else if (upper == u"%DESKTOP%") {
        if (QScreen *screen = QGuiApplication::primaryScreen())
            holder.image = screen->grabWindow(0).toImage();
        holder.type = 1;
    } else if (!upper.isEmpty()) {
        if (ViewWindow *view = views.currentIfOpen()) {
            // An element id wins over a file of the same name; the first matching picture element,
            // compared case-insensitively, is copied together with its type.
            for (auto &e : view->elements(ElementKind::Image)) {
                if (e->id.compare(source.trimmed(), Qt::CaseInsensitive) == 0) {
                    holder = e->picture;
                    break;
                }
            }
        }
        if (holder.isNull()) {
            const QString file = NativePath(ip.resolveFile(source.trimmed()), ip.drives());
            if (!file.isEmpty() && QFileInfo(file).isFile()) {
                QImageReader reader(file);
                reader.setDecideFormatFromContent(true);
                holder.image = reader.read();
                // Icons and cursors give type 3, every other format type 1; the type is set even
                // when reading fails, so the check below and the final reset undo it.
                holder.type = reader.format() == "ico" || reader.format() == "cur" ? 3 : 1;
                if (holder.image.isNull())
                    loadMetafile(ip, file, holder);
            }
        }
    }
    // A clipboard or screen grab can give a null image after type was set to 1; resetting keeps
    // type 0 whenever there is no picture.
    if (holder.image.isNull())
        holder = Picture();
    return !holder.isNull();
}

} // namespace velmo
