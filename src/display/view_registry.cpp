// The display windows of one interpreter and the link into it.
#include "view_registry.h"

#include "colours.h"
#include "elements.h"
#include "printing.h"
#include "view_window.h"

#include "interpreter/expression.h"
#include "interpreter/interpreter.h"
#include "script/encoding.h"
#include "script/params.h"
#include "platform/file_ops.h"
#include "script/paths.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QBuffer>

namespace velmo {

namespace {

// [Anzeige.Farbe], [Anzeige.X] ... ; the name arrives upper case without "ANZEIGE".
QString readViewPlaceholder(ViewSystem &views, const QString &name, const QString &arg)
{
    // Element placeholders are checked first and printer settings second. Any other name goes
    // through CurrentView, which creates the main window when none exists, so reading [Anzeige.X]
    // and the like can bring that window into being.
    if (name.startsWith(u".ELEMENT"))
        return readElementPlaceholder(views, name, arg);
    if (name.startsWith(u"DRUCKER."))
        return readPrinterPlaceholder(views.interpreter(), name);
    Interpreter &ip = views.interpreter();
    ViewWindow *view = views.CurrentView();
    // Without an argument, the colour is read at the last recorded mouse position. That position
    // is stored in millimetres and is converted back to client pixels here. With an argument
    // "x,y", each part is calculated as a millimetre coordinate; for example "10,20" reads the
    // pixel at Calculate("10"), Calculate("20").
    if (name == u".FARBE") {
        QPoint at(view->pxX(ip.input.LastMouseX), view->pxY(ip.input.LastMouseY));
        if (!arg.isEmpty()) {
            const qsizetype comma = arg.indexOf(u',');
            // An argument without a comma gives -1, the same answer as a point outside the window.
            if (comma < 0)
                return QStringLiteral("-1");
            const double x = Calculate(arg.left(comma)), y = Calculate(arg.mid(comma + 1));
            // Values that are not finite or lie beyond one million millimetres are refused before
            // pxX/pxY turn them into int pixels.
            if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e6 || std::abs(y) > 1e6)
                return QStringLiteral("-1");
            at = QPoint(view->pxX(x), view->pxY(y));
        }
        // colourAt itself gives -1 for a point outside the client area or the backing image.
        return QString::number(view->colourAt(at));
    }
    // X and Y report the outer frame position. BREITE and Höhe report the client area, so they
    // exclude the frame and the menu bar.
    const QRect outer = view->outerGeometry();
    if (name == u".X")
        return NumberToText(view->mmX(outer.x()));
    if (name == u".Y")
        return NumberToText(view->mmY(outer.y()));
    if (name == u".BREITE")
        return NumberToText(view->clientWidthMm());
    // The name arrives upper case, so the umlaut literal is passed through the same UpperText
    // before the comparison.
    if (name == UpperText(u".Höhe"))
        return NumberToText(view->clientHeightMm());
    return {};
}

// "BILDSPEICHERN source" = file: the picture of the source saved as a bitmap file, or put on the
// clipboard when the value is "%CLIP%".
void savePicture(Interpreter &ip, const QString &source, const QString &value)
{
    // If the source cannot be loaded, nothing is saved and no error is raised. On success, TempPic
    // holds the picture.
    if (!LoadPictureSource(ip, source))
        return;
    const QImage image = TempPic(ip).image;
    // The value is trimmed and upper-cased, so "%clip%" and " %CLIP% " both go to the clipboard.
    if (UpperText(TrimBlanks(value)) == u"%CLIP%") {
        if (QClipboard *clip = QGuiApplication::clipboard())
            clip->setImage(image);
        return;
    }
    // The script path is mapped through the interpreter's drives. An empty result ends the call
    // without writing anything.
    const QString file = NativePath(TrimBlanks(value), ip.drives());
    if (file.isEmpty())
        return;
    // Written beside the target first, so a failed write leaves an old file as it was.
    QBuffer out;
    // The bitmap is encoded into memory. CommitFile receives the bytes only when BMP encoding
    // succeeded.
    out.open(QIODevice::WriteOnly);
    if (image.save(&out, "BMP"))
        CommitFile(file, out.data());
}

} // namespace

ViewSystem::ViewSystem(Interpreter &ip) : m_ip(ip) {}

ViewSystem::~ViewSystem()
{
    // The flag is set first so that closing and deleting the windows fires no script events:
    // closeEvent accepts silently and fire returns.
    m_shuttingDown = true;
    for (ViewWindow *view : views())
        delete view;
    // Windows already waiting for deleteLater are deleted now. Entries whose QPointer has gone
    // null give a delete of null, which does nothing.
    for (const QPointer<ViewWindow> &view : m_dying)
        delete view.data();
}

ViewWindow *ViewSystem::create(const QString &id)
{
    // The window is registered but not shown. Its position in m_views is the creation order that
    // views() reports.
    auto *view = new ViewWindow(*this, id);
    m_views.append(view);
    return view;
}

ViewWindow *ViewSystem::mainView()
{
    // The main window has an empty ID and is made on first use.
    if (!m_main)
        m_main = create(QString());
    return m_main;
}

ViewWindow *ViewSystem::CurrentView()
{
    // A null m_current, or one cleared because its window was deleted, falls back to the main
    // window, creating it if needed.
    return m_current ? m_current.data() : mainView();
}

void ViewSystem::setCurrent(ViewWindow *view) { m_current = view; }

void ViewSystem::makeMainCurrent() { m_current = nullptr; }

ViewWindow *ViewSystem::currentIfOpen() const
{
    return m_current ? m_current.data() : m_main.data();
}

ViewWindow *ViewSystem::viewById(const QString &id)
{
    // An empty ID always means the main window. Any other ID must match exactly, and an unknown ID
    // creates a new window under that ID.
    if (id.isEmpty())
        return mainView();
    for (ViewWindow *view : views())
        if (view->viewId() == id)
            return view;
    return create(id);
}

QList<ViewWindow *> ViewSystem::views() const
{
    // m_views can keep null QPointers for windows Qt already deleted; they are filtered out here.
    QList<ViewWindow *> open;
    for (const QPointer<ViewWindow> &view : m_views)
        if (view)
            open.append(view);
    return open;
}

void ViewSystem::destroyView(ViewWindow *view)
{
    // References are cleared before closing, so no command addresses the closing window.
    // closeByScript makes closeEvent accept without firing Anzeige_Schließen.
    m_views.removeAll(view);
    if (m_main == view)
        m_main = nullptr;
    if (m_current == view)
        m_current = nullptr;
    view->closeByScript();
    // The window may be inside one of its own handlers: it goes once control returns.
    m_dying.append(view);
    view->deleteLater();
}

void ViewSystem::UnloadAllViews()
{
    // views() returns a copy, so destroyView may remove entries from m_views during the loop.
    for (ViewWindow *view : views())
        destroyView(view);
    m_current = nullptr;
}

void ViewSystem::forget(ViewWindow *view)
{
    // Unlike destroyView, the current window moves on to the first remaining open window in
    // creation order, or to null when none is left.
    m_views.removeAll(view);
    if (m_main == view)
        m_main = nullptr;
    const QList<ViewWindow *> open = views();
    m_current = open.isEmpty() ? nullptr : open.first();
    m_dying.append(view);
    view->deleteLater();
}

ViewSystem &AttachDisplay(Interpreter &ip)
{
    // A second call returns the existing system without reconnecting, so no handler is installed
    // or connected twice.
    if (auto *views = ip.findExtension<ViewSystem>())
        return *views;
    ViewSystem *views = &ip.extension<ViewSystem>();
    // The third argument of the placeholder callback is not used.
    ip.display.readPlaceholder = [views](const QString &name, const QString &arg, const QString &) {
        return readViewPlaceholder(*views, name, arg);
    };
    ip.display.parseColour = ParseColour;
    // The callback returns whether it handled the name. Printer settings report their own result,
    // and names it does not know return false.
    ip.display.writeSpecial = [views](const QString &name, const QString &value) {
        if (name.startsWith(u"DRUCKER."))
            return writePrinterSetting(views->interpreter(), name, value);
        if (name == u"BILDSPEICHERN" || name.startsWith(u"BILDSPEICHERN ")) {
            // "BILDSPEICHERN" is 13 characters, so mid(13) is the picture source after the word;
            // for the bare name it is empty.
            savePicture(views->interpreter(), TrimBlanks(name.mid(13)), value);
            return true;
        }
        if (!name.startsWith(u".ELEMENT"))
            return false;
        writeElement(*views, name, value);
        return true;
    };
    // A pause keeps the windows; every other stop closes them.
    QObject::connect(&ip, &Interpreter::runStopped, views, [views](int mode) {
        if (mode != 0)
            views->UnloadAllViews();
    });
    QObject::connect(&ip, &Interpreter::closeRunWindows, views, &ViewSystem::UnloadAllViews);
    // Each run starts with the main window as the current one.
    QObject::connect(&ip, &Interpreter::runStarting, views, &ViewSystem::makeMainCurrent);
    return *views;
}

} // namespace velmo
