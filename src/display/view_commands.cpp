// Command "Anzeigefenster": chooses, places, styles, shows and removes display windows.
#include "view_commands.h"

#include "colours.h"
#include "pictures.h"
#include "printing.h"
#include "view_registry.h"
#include "view_window.h"

#include "interpreter/expression.h"
#include "interpreter/interpreter.h"
#include "script/encoding.h"
#include "script/params.h"
#include "script/paths.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>

namespace velmo {

namespace {

// Falls back to the primary screen when the desktop reports an empty size; the result stays empty
// when neither gives one.
QSize screenPixels(Interpreter &ip)
{
    QSize size = ip.desktop().screenSize();
    if (size.isEmpty())
        if (QScreen *screen = QGuiApplication::primaryScreen())
            size = screen->size();
    return size;
}

// The client area as the window shows it: backing image and elements, not the menu bar.
QImage clientAreaPicture(ViewWindow &view)
{
    // Rendered at the device pixel ratio so a scaled display keeps full resolution; the white fill
    // shows under transparent parts.
    QWidget *client = view.clientArea();
    const qreal ratio = view.devicePixelRatioF();
    QImage picture(client->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    client->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter.end();
    return picture;
}

// "-" gives a transparent 16-pixel icon; an .ICO file that resolves and loads is used; anything
// else, including an empty request, gives the application's icon.
QIcon windowIconFor(Interpreter &ip, const QString &request)
{
    if (request == u"-") {
        QPixmap none(16, 16);
        none.fill(Qt::transparent);
        return QIcon(none);
    }
    if (UpperText(request).endsWith(u".ICO")) {
        const QString file = NativePath(ip.resolveFile(request), ip.drives());
        if (!file.isEmpty() && QFileInfo(file).isFile()) {
            const QIcon icon(file);
            if (!icon.availableSizes().isEmpty())
                return icon;
        }
    }
    return QApplication::windowIcon();
}

} // namespace

// Options apply in the order written: "W100 Z" centres a 100 mm wide window, while "Z W100"
// centres with the old width.
void ExecAnzeigefenster(Interpreter &ip, Exec &exec)
{
    ViewSystem &views = AttachDisplay(ip);
    QString title = exec.params, options;
    SplitOptions(title, options);

    bool hasId = false;
    const QString id = GetOptionValue(options, u'G', &hasId);
    // G picks a window by id, otherwise the main one; it becomes current for the following
    // commands.
    views.makeMainCurrent();
    QPointer<ViewWindow> view = hasId ? views.viewById(id) : views.mainView();
    views.setCurrent(view);

    const QSize screenPx = screenPixels(ip);
    // Geometry is worked in mm: screen size and current frame are converted so option values can
    // replace them.
    const double screenW = view->mmX(screenPx.width()), screenH = view->mmY(screenPx.height());
    const QRect outer = view->outerGeometry();
    double left = view->mmX(outer.x()), top = view->mmY(outer.y());
    double width = view->mmX(outer.width()), height = view->mmY(outer.height());
    if (!title.isEmpty())
        view->setWindowTitle(title);

    enum class Effect { None, Vertical, Horizontal, Tile } effect = Effect::None;
    enum class Show { Normal, Activate, Modal } show = Show::Normal;
    std::optional<Qt::WindowState> wanted;
    bool topmost = false;
    QString iconRequest;

    QChar letter;
    QString value;
    int position = 0;
    while (NextOption(options, letter, value, position)) {
        switch (letter.unicode()) {
        // U destroys the window and ends the command, ignoring later options; the first remaining
        // window, or the main one, becomes current.
        case 'U':
            views.destroyView(view);
            {
                const QList<ViewWindow *> open = views.views();
                if (open.isEmpty())
                    views.makeMainCurrent();
                else
                    views.setCurrent(open.first());
            }
            return;
        case 'L': view->clearOutput(); break;
        case 'M':
            if (!(view->windowState() & Qt::WindowMaximized))
                view->setWindowState(Qt::WindowMaximized);
            wanted = Qt::WindowMaximized;
            break;
        case 'J':
            if (!(view->windowState() & Qt::WindowMinimized))
                view->setWindowState(Qt::WindowMinimized);
            wanted = Qt::WindowMinimized;
            break;
        case 'A': view->addStyle(ViewWindow::MaximizeBox); break;
        case 'N': view->addStyle(ViewWindow::MinimizeBox); break;
        case 'S': view->addStyle(ViewWindow::SizingBorder); break;
        case 'F': view->addStyle(ViewWindow::NoTitle); break;
        case 'X': {
            const double v = ip.Calculate(value);
            // Negative values count from the right screen edge: X-50 on a 300 mm wide screen puts
            // the left edge at 250 mm.
            left = v < 0 ? screenW + v : v;
            break;
        }
        case 'Y': {
            const double v = ip.Calculate(value);
            top = v < 0 ? screenH + v : v;
            break;
        }
        case 'W': width = ip.Calculate(value); break;
        case 'H': height = ip.Calculate(value); break;
        case 'T': topmost = true; break;
        case 'Z':
            left = (screenW - width) / 2;
            top = (screenH - height) / 2;
            break;
        case 'B': view->setBackColour(ParseColour(value)); break;
        case 'R': view->setForeColour(ParseColour(value)); break;
        case 'P':
            // The command stops if the window no longer exists after loading; otherwise the
            // holder's picture becomes the background.
            LoadPictureSource(ip, value);
            if (!view)
                return;
            view->setBackgroundPicture(views.tempPic);
            break;
        case 'V': effect = Effect::Vertical; break;
        case 'K': effect = Effect::Tile; break;
        // O only turns an earlier V horizontal: "V O" gives a horizontal gradient, "O V" a
        // vertical one.
        case 'O':
            if (effect == Effect::Vertical)
                effect = Effect::Horizontal;
            break;
        case 'E': {
            // E treats the sizes given so far as the client area: negative sizes are resolved
            // first, then the frame's extra size is added to reach the outer size.
            if (width < 0)
                width = screenW + width - left;
            if (height < 0)
                height = screenH + height - top;
            const QRect frame = view->outerGeometry();
            width += view->mmX(frame.width() - view->clientSize().width());
            height += view->mmY(frame.height() - view->clientSize().height());
            break;
        }
        case 'C': show = Show::Activate; break;
        case 'Q': show = Show::Modal; break;
        case 'D':
            // The client area is printed as it stands at this point, at its mm size, and the print
            // job is ended.
            printWindowPicture(ip, clientAreaPicture(*view), QSizeF(view->clientWidthMm(), view->clientHeightMm()));
            break;
        case 'I': iconRequest = value; break;
        default: break;
        }
    }

    view->setWindowIcon(windowIconFor(ip, iconRequest));

    // Maximised, minimised or full-screen windows keep their geometry; a negative size reaches
    // that far from the far screen edge: W-10 with left 20 on 300 mm gives 270.
    if (!(view->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
        if (width < 0)
            width = screenW + width - left;
        if (height < 0)
            height = screenH + height - top;
        // Values no window can take (huge, not a number) leave the geometry as it is.
        const double limit = 1e5;
        if (std::isfinite(left) && std::isfinite(top) && std::isfinite(width) && std::isfinite(height)
            && std::abs(left) < limit && std::abs(top) < limit && std::abs(width) < limit && std::abs(height) < limit)
            view->setOuterGeometry(QRect(view->pxX(left), view->pxY(top), std::max(1, view->pxX(width)),
                                         std::max(1, view->pxY(height))));
    }
    // The state from M or J is set again when the window lost it during the geometry change.
    if (wanted && !(view->windowState() & *wanted))
        view->setWindowState(*wanted);
    view->setTopmost(topmost);

    // A visible window is left alone unless C or Q was given, so gradient and tile effects are
    // drawn only when the window is shown here.
    if (view->isVisible() && show == Show::Normal)
        return;
    view->show();
    // The command stops when the window was destroyed during show.
    if (!view)
        return;
    view->raise();
    view->activateWindow();
    switch (effect) {
    case Effect::Vertical: view->drawGradient(true); break;
    case Effect::Horizontal: view->drawGradient(false); break;
    case Effect::Tile: view->tileBackground(); break;
    case Effect::None: break;
    }
    // Q shows the window modally after the effects are drawn.
    if (show == Show::Modal)
        view->showModal();
}

} // namespace velmo
