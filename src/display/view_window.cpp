// F_View: frame, backing image and the handlers that turn user actions into script events.
#include "view_window.h"

#include "canvas.h"
#include "colours.h"
#include "view_registry.h"

#include "interpreter/expression.h"
#include "interpreter/interpreter.h"
#include "platform/units.h"
#include "script/encoding.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

// Initial outer geometry in twips.
constexpr int kStartLeft = 1140, kStartTop = 1530, kStartWidth = 7245, kStartHeight = 6060;

// Shift gives 1, Ctrl 2 and Alt 4, combined by OR; Ctrl+Alt gives 6.
int shiftBits(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Focus moves caused by switching windows or opening menus are no element events.
bool ownFocusChange(QEvent *event)
{
    // Other reasons, such as Tab or a mouse click, count as the element's own focus change.
    const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

} // namespace

// The part of the window below the menu bar. Mouse events it does not take go on to the
// window, which handles the background.
class ClientArea : public QWidget {
public:
    explicit ClientArea(ViewWindow &view) : QWidget(&view), m_view(view)
    {
        // paintClient fills the whole client rectangle, so nothing behind the widget needs
        // painting first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Tracking sends moves without a pressed button on to the window, which reports
        // Anzeige_Mausbewegung.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        m_view.paintClient(p);
    }

private:
    ViewWindow &m_view;
};

int virtualKeyOf(int key, Qt::KeyboardModifiers modifiers)
{
    // Keypad keys are checked first, so keypad digits give 0x60 to 0x69 instead of the digit
    // codes, and keypad comma gives the same code as keypad period.
    if (modifiers & Qt::KeypadModifier) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return 0x60 + (key - Qt::Key_0);
        switch (key) {
        case Qt::Key_Asterisk: return 0x6A;
        case Qt::Key_Plus: return 0x6B;
        case Qt::Key_Minus: return 0x6D;
        case Qt::Key_Period:
        case Qt::Key_Comma: return 0x6E;
        case Qt::Key_Slash: return 0x6F;
        default: break;
        }
    }
    // Letters give the character code of the upper-case letter and digits that of the digit. F
    // keys count up from 0x70, so F3 gives 0x72. Keys not listed give 0.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0x70 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Clear: return 0x0C;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Print: return 0x2C;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Meta: return 0x5B;
    case Qt::Key_Menu: return 0x5D;
    case Qt::Key_NumLock: return 0x90;
    case Qt::Key_ScrollLock: return 0x91;
    case Qt::Key_Plus: return 0xBB;
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_Minus: return 0xBD;
    case Qt::Key_Period: return 0xBE;
    case Qt::Key_Adiaeresis: return 0xDE;
    case Qt::Key_Odiaeresis: return 0xC0;
    case Qt::Key_Udiaeresis: return 0xBA;
    case Qt::Key_ssharp: return 0xDB;
    case Qt::Key_NumberSign: return 0xBF;
    case Qt::Key_Less: return 0xE2;
    default: return 0;
    }
}

ViewWindow::ViewWindow(ViewSystem &views, const QString &id)
    : QWidget(nullptr), m_views(views), m_id(id), m_back(systemColour(15)), m_fore(systemColour(18))
{
    setWindowTitle(QStringLiteral("Velmo 2.0"));
    setWindowIcon(QApplication::windowIcon());
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSizeF(8.25);
    setFont(f);
    // The client area must exist before applyFlags and layoutClient, which size and place it.
    m_client = new ClientArea(*this);
    applyFlags();
    // Twips per pixel on each axis convert the starting twip values to pixels. If kTwipsPerInch is
    // 1440 at 96 dpi, tpx is 15 and the left edge 1140 becomes 76 px.
    const double tpx = kTwipsPerInch / interpreter().desktop().dpiX();
    const double tpy = kTwipsPerInch / interpreter().desktop().dpiY();
    setGeometry(qRound(kStartLeft / tpx), qRound(kStartTop / tpy), qRound(kStartWidth / tpx),
                qRound(kStartHeight / tpy));
    // Called after setGeometry so that a window without a sizing border is fixed at its starting
    // size.
    applySizeLock();
    layoutClient();
}

ViewWindow::~ViewWindow() = default;

TextState &ViewWindow::textState()
{
    // Text state is created on first use, taking the window's current font family and size.
    if (!m_text) {
        m_text = std::make_unique<TextState>();
        m_text->fontName = font().family();
        m_text->fontSize = font().pointSizeF();
    }
    return *m_text;
}

QSize ViewWindow::clientSize() const { return m_client->size(); }

void ViewWindow::setMenuBar(QMenuBar *bar)
{
    m_menuBar = bar;
    layoutClient();
}

void ViewWindow::layoutClient()
{
    int top = 0;
    // The menu bar height comes from heightForWidth, so a wrapped bar gets its full height, with
    // sizeHint as a fallback. The client gets the rest, never a negative height.
    if (m_menuBar && m_menuBar->isVisibleTo(this)) {
        top = m_menuBar->heightForWidth(width());
        if (top <= 0)
            top = m_menuBar->sizeHint().height();
        m_menuBar->setGeometry(0, 0, width(), top);
    }
    m_client->setGeometry(0, top, width(), std::max(0, height() - top));
    // The backing image is enlarged to the new client size whenever the layout changes.
    resizeBacking(clientSize());
}

void ViewWindow::refresh() { m_client->update(); }

Interpreter &ViewWindow::interpreter() { return m_views.interpreter(); }

int ViewWindow::pxX(double mm) const
{
    // Millimetres become twips and are then divided by twips per pixel for this axis, rounded to
    // the nearest pixel. mmX and mmY below reverse this without rounding.
    return int(std::lround(mm * kTwipsPerMm / (kTwipsPerInch / m_views.interpreter().desktop().dpiX())));
}

int ViewWindow::pxY(double mm) const
{
    return int(std::lround(mm * kTwipsPerMm / (kTwipsPerInch / m_views.interpreter().desktop().dpiY())));
}

double ViewWindow::mmX(int px) const { return px * (kTwipsPerInch / m_views.interpreter().desktop().dpiX()) / kTwipsPerMm; }

double ViewWindow::mmY(int px) const { return px * (kTwipsPerInch / m_views.interpreter().desktop().dpiY()) / kTwipsPerMm; }

// ---------------------------------------------------------------- background and output

void ViewWindow::resizeBacking(QSize size)
{
    // The image only grows, so what was drawn outside a smaller window comes back with it.
    const QSize wanted = m_backing.size().expandedTo(size).expandedTo(QSize(1, 1));
    // When the image already covers the size, it is kept unchanged.
    if (wanted == m_backing.size())
        return;
    // The new image starts in the back colour with the background picture at the top left. The old
    // backing is drawn over it, so earlier drawing survives and the picture shows only in the
    // newly added area.
    QImage grown(wanted, QImage::Format_RGB32);
    grown.fill(toQColor(m_back));
    QPainter p(&grown);
    if (!m_picture.isNull())
        p.drawImage(0, 0, m_picture.image);
    if (!m_backing.isNull())
        p.drawImage(0, 0, m_backing);
    m_backing = grown;
}

void ViewWindow::clearOutput()
{
    // Clearing discards all drawing and restores the back colour and the picture at the top left.
    m_backing.fill(toQColor(m_back));
    if (!m_picture.isNull()) {
        QPainter p(&m_backing);
        p.drawImage(0, 0, m_picture.image);
    }
    refresh();
}

void ViewWindow::setBackColour(quint32 bgr)
{
    m_back = bgr;
    clearOutput();
}

void ViewWindow::setBackgroundPicture(const Picture &picture)
{
    m_picture = picture;
    clearOutput();
}

void ViewWindow::drawGradient(bool vertical)
{
    const QColor start = toQColor(m_back), end = toQColor(m_fore);
    // Equal colours give one band over the whole length. Otherwise 128 bands are drawn, band i in
    // start plus i steps, so band 128 reaches the end colour and band 1 is already one step from
    // the start.
    const int bands = m_back == m_fore ? 1 : 128;
    const double stepR = (end.red() - start.red()) / 128.0;
    const double stepG = (end.green() - start.green()) / 128.0;
    const double stepB = (end.blue() - start.blue()) / 128.0;
    const QSize client = clientSize();
    const int length = vertical ? client.height() : client.width();
    const int across = vertical ? client.width() : client.height();
    QPainter p(&m_backing);
    for (int i = 1; i <= bands; ++i) {
        const QColor c(int(std::lround(start.red() + i * stepR)), int(std::lround(start.green() + i * stepG)),
                       int(std::lround(start.blue() + i * stepB)));
        // Band i covers (i - 1) * S / 128 - 1 to i * S / 128, both ends drawn.
        int from = 0, to = length;
        // Band 1 first covers the whole length and later bands paint over it. For a length of 256,
        // band 2 runs from lround(1) = 1 to lround(4) + 1 = 5, a 4 pixel strip that overlaps its
        // neighbours.
        if (i > 1) {
            from = std::max(0, int(std::lround((i - 1) * double(length) / 128.0 - 1)));
            to = int(std::lround(i * double(length) / 128.0)) + 1;
        }
        p.fillRect(vertical ? QRect(0, from, across, to - from) : QRect(from, 0, to - from, across), c);
    }
    refresh();
}

void ViewWindow::tileBackground()
{
    // Without a background picture, tiling does nothing.
    if (m_picture.isNull())
        return;
    const QImage &pic = m_picture.image;
    // Whole millimetres decide how many copies go across and down, as the original counts.
    const long picW = std::lround(mmX(pic.width())), picH = std::lround(mmY(pic.height()));
    // If the picture rounds to 0 mm, the count is taken in pixels instead. The loops run from 0 to
    // the count inclusive, so a 100 mm client with a 30 mm picture gives cols 3 and draws 4 copies
    // across.
    const long cols = picW > 0 ? std::lround(clientWidthMm()) / picW : clientSize().width() / pic.width();
    const long rows = picH > 0 ? std::lround(clientHeightMm()) / picH : clientSize().height() / pic.height();
    QPainter p(&m_backing);
    for (long c = 0; c <= cols; ++c)
        for (long r = 0; r <= rows; ++r)
            p.drawImage(int(c * pic.width()), int(r * pic.height()), pic);
    refresh();
}

long ViewWindow::colourAt(QPoint px) const
{
    // Both rectangles are checked because the backing only grows and can be larger than the client
    // area.
    if (!m_client->rect().contains(px) || !m_backing.rect().contains(px))
        return -1;
    return long(toBgr(QColor(m_backing.pixel(px))));
}

void ViewWindow::paintClient(QPainter &p)
{
    p.fillRect(m_client->rect(), toQColor(m_back));
    p.drawImage(0, 0, m_backing);
}

// ---------------------------------------------------------------- frame

void ViewWindow::addStyle(Style style)
{
    // Styles are only added here; no call shown clears one.
    m_styles |= style;
    applyFlags();
    applySizeLock();
}

void ViewWindow::setTopmost(bool on)
{
    if (m_topmost == on)
        return;
    m_topmost = on;
    applyFlags();
}

void ViewWindow::applyFlags()
{
    // The flags are rebuilt from the styles and the topmost setting each time. Identical flags
    // return early, which avoids re-creating the native window.
    Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint;
    if (m_styles & NoTitle)
        f |= Qt::FramelessWindowHint;
    else
        f |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (m_styles & MaximizeBox)
        f |= Qt::WindowMaximizeButtonHint;
    if (m_styles & MinimizeBox)
        f |= Qt::WindowMinimizeButtonHint;
    if (m_topmost)
        f |= Qt::WindowStaysOnTopHint;
    if (f == windowFlags())
        return;
    // New flags re-create the native window; put it back where it was, without activating it.
    const bool visible = isVisible();
    const QRect geometry = this->geometry();
    const bool quiet = testAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setWindowFlags(f);
    setGeometry(geometry);
    if (visible)
        show();
    // The attribute is restored to what it was before, so later shows activate as before.
    setAttribute(Qt::WA_ShowWithoutActivating, quiet);
}

void ViewWindow::applySizeLock()
{
    // Without a sizing border the user cannot size the window; the script still can.
    const bool normal = !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    // A normal state without SizingBorder fixes the current size. Maximised, minimised or full
    // screen lift the limits so the state change can resize the window.
    if (normal && !(m_styles & SizingBorder)) {
        setFixedSize(size());
    } else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void ViewWindow::setClientGeometry(const QRect &rect)
{
    // The limits are lifted first because a fixed size would block the new geometry; applySizeLock
    // then fixes the window again at its new size.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setGeometry(rect);
    applySizeLock();
}

QRect ViewWindow::outerGeometry() const
{
    return frameGeometry();
}

void ViewWindow::setOuterGeometry(const QRect &outer)
{
    // The frame size is the outer size minus the inner one. For an outer 800x600 around an inner
    // 784x561 it is 16x39, so asking for 1000x700 resizes the inner part to 984x661, at least 1x1.
    const QSize frame = frameGeometry().size() - size();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    move(outer.topLeft());
    resize((outer.size() - frame).expandedTo(QSize(1, 1)));
    applySizeLock();
}

void ViewWindow::showModal()
{
    // Any show can run script handlers that delete the window, so self is checked after show and
    // again after the loop.
    QPointer<ViewWindow> self(this);
    // Hiding before the modality change makes the new modality take effect when the window is
    // shown again.
    hide();
    setWindowModality(Qt::ApplicationModal);
    show();
    if (!self)
        return;
    raise();
    activateWindow();
    // The local loop ends when the window is hidden, closed or destroyed. It runs only if the
    // window is still visible after showing.
    QEventLoop loop;
    connect(this, &ViewWindow::hiddenOrClosed, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (isVisible())
        loop.exec();
    // Modality is reset only when the window survived and is hidden, so a later plain show is not
    // modal.
    if (self && !isVisible())
        setWindowModality(Qt::NonModal);
}

void ViewWindow::closeByScript()
{
    // The flag makes closeEvent accept without raising Anzeige_Schließen.
    m_scriptClose = true;
    close();
}

void ViewWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // This signal ends the loop in showModal.
    emit hiddenOrClosed();
}

void ViewWindow::closeEvent(QCloseEvent *event)
{
    // A close by script or during shutdown is accepted silently. Otherwise FensterNichtSchließen
    // is reset to 0 before the event, so the handler can set it to keep the window open.
    if (m_scriptClose || m_views.shuttingDown()) {
        event->accept();
        return;
    }
    Interpreter &ip = interpreter();
    QPointer<ViewWindow> self(this);
    ip.SetVariable(QStringLiteral("FensterNichtSchließen"), QStringLiteral("0"));
    fire(QStringLiteral("Anzeige_Schließen"), EventPolicy::Queue);
    // If the handler deleted this window or closed it by script, the close goes ahead.
    if (!self || m_scriptClose) {
        event->accept();
        return;
    }
    // The veto counts only while a run is active, and the variable is reset so the next close
    // starts from 0.
    if (ip.state.Running && ParseNumber(ip.GetVariable(QStringLiteral("FensterNichtSchließen"))) != 0) {
        ip.SetVariable(QStringLiteral("FensterNichtSchließen"), QStringLiteral("0"));
        event->ignore();
        return;
    }
    event->accept();
    // After a close by the user, the system forgets the window. Closing the last window of an
    // active run stops the run with mode 1.
    m_views.forget(this);
    if (ip.state.Running && m_views.views().isEmpty())
        ip.StopRun(1);
}

// ---------------------------------------------------------------- window events

void ViewWindow::fire(const QString &label, int policy)
{
    // During shutdown, no window event reaches the interpreter.
    if (m_views.shuttingDown())
        return;
    interpreter().FireEventLabel(label, policy);
}

void ViewWindow::fireElement(Element &element, const QString &suffix, bool setsId, int policy)
{
    Interpreter &ip = interpreter();
    // EventsSuppressed blocks element events only; window events through fire still pass.
    if (ip.state.EventsSuppressed || m_views.shuttingDown())
        return;
    // Lists and combos use the Anzeige_Liste_ prefix. A list "L1" that is clicked fires
    // "Anzeige_Liste_L1", while a drop on it fires "Anzeige_Element_L1_Drop".
    const bool list = element.kind == ElementKind::List || element.kind == ElementKind::Combo;
    // Drops on a list count as element events.
    const bool listEvent = list && suffix != QLatin1String("_Drag") && suffix != QLatin1String("_Drop");
    // The element ID is stored before firing so the handler can read which element it was.
    if (setsId)
        ip.input.LastElementId = element.id;
    fire((listEvent ? QStringLiteral("Anzeige_Liste_") : QStringLiteral("Anzeige_Element_")) + element.id + suffix,
         policy);
}

void ViewWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout runs before the event, so handlers already see the new client size and backing.
    layoutClient();
    fire(QStringLiteral("Anzeige_Größe"), EventPolicy::Drop);
}

void ViewWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (m_views.shuttingDown())
        return;
    if (event->type() == QEvent::WindowStateChange) {
        const auto old = static_cast<QWindowStateChangeEvent *>(event)->oldState();
        // Every state change reapplies the size lock: maximising lifts a fixed size, and restoring
        // fixes it again.
        applySizeLock();
        // Minimising changes no size, yet scripts learn of it as a resize.
        if ((old ^ windowState()) & Qt::WindowMinimized)
            fire(QStringLiteral("Anzeige_Größe"), EventPolicy::Drop);
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // The window the user activates becomes the current one, and AktivesFenster receives its
        // ID, which is empty for the main window.
        m_views.setCurrent(this);
        interpreter().SetVariable(QStringLiteral("AktivesFenster"), m_id);
    }
}

void ViewWindow::mousePressEvent(QMouseEvent *event)
{
    // The press is remembered for the click test on release. The button is recorded as 1 for left,
    // 2 for right, 4 for middle and 0 for any other.
    m_pressedOnBackground = true;
    const Qt::MouseButton b = event->button();
    interpreter().input.LastMouseButton = b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : b == Qt::MiddleButton ? 4 : 0;
}

void ViewWindow::mouseReleaseEvent(QMouseEvent *event)
{
    // A click fires only when the press began on the window, no double-click came just before, and
    // the release lies inside the client area, measured after shifting by the client offset below
    // the menu bar.
    const bool pressed = std::exchange(m_pressedOnBackground, false);
    const QPoint at = event->position().toPoint() - m_client->pos();
    if (std::exchange(m_afterDoubleClick, false) || !pressed || !m_client->rect().contains(at))
        return;
    fire(QStringLiteral("Anzeige_Klick"), EventPolicy::Queue);
}

void ViewWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The press path records the button and sets the press flag. m_afterDoubleClick then keeps the
    // following release from also firing a click.
    mousePressEvent(event);
    m_afterDoubleClick = true;
    fire(QStringLiteral("Anzeige_DoppelKlick"), EventPolicy::Queue);
}

void ViewWindow::mouseMoveEvent(QMouseEvent *event)
{
    Interpreter &ip = interpreter();
    const QPoint at = event->position().toPoint() - m_client->pos();
    // The mouse position is stored in millimetres relative to the client area.
    ip.input.LastMouseX = mmX(at.x());
    ip.input.LastMouseY = mmY(at.y());
    // The label is looked up once per window, not on every move.
    if (!MouseMoveChecked) {
        // The first move only records the position and looks up the label; events fire from the
        // second move on.
        MouseMoveChecked = true;
        MouseMoveLabelExists = ip.FindLabel(QStringLiteral("Anzeige_Mausbewegung")) >= 0;
        return;
    }
    if (MouseMoveLabelExists)
        fire(QStringLiteral("Anzeige_Mausbewegung"), EventPolicy::Drop);
}

void ViewWindow::keyDown(QKeyEvent *event)
{
    Interpreter::InputState &in = interpreter().input;
    const int vk = virtualKeyOf(event->key(), event->modifiers());
    // When the key maps to a code, or it has no text, the code and the modifier bits are stored
    // and the text becomes that code's character. A key with text but code 0 keeps the previous
    // code and modifier bits.
    if (vk != 0 || event->text().isEmpty()) {
        in.LastKeyCode = vk;
        in.LastShift = shiftBits(event->modifiers());
        in.LastKeyText = vk > 0 ? QString(QChar(vk)) : QString();
    }
    // Typed text then takes precedence, so "a" without Shift stores code 'A' but text "a".
    if (!event->text().isEmpty())
        in.LastKeyText = event->text().left(1);
    // The pending flag pairs each key press with one event on release.
    KeyPending = true;
}

void ViewWindow::keyUp(QKeyEvent *event)
{
    // Auto-repeat releases are ignored, so holding a key fires one Anzeige_Taste on the first real
    // release.
    if (event->isAutoRepeat() || !KeyPending)
        return;
    KeyPending = false;
    fire(QStringLiteral("Anzeige_Taste"), EventPolicy::Queue);
}

void ViewWindow::keyPressEvent(QKeyEvent *event)
{
    // Keys of elements were seen by the filter already; they arrive here only when ignored.
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus != this && isAncestorOf(focus))
        return;
    keyDown(event);
    // Enter clicks the first visible, enabled default button in element order, and Escape the
    // first visible, enabled cancel button.
    if (isEnter(event->key()) || event->key() == Qt::Key_Escape) {
        for (auto &e : elements(ElementKind::Button)) {
            auto *button = qobject_cast<QAbstractButton *>(e->widget);
            if (button && button->isVisible() && button->isEnabled()
                && (isEnter(event->key()) ? e->isDefault : e->isCancel)) {
                button->click();
                return;
            }
        }
    }
}

void ViewWindow::keyReleaseEvent(QKeyEvent *event)
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus != this && isAncestorOf(focus))
        return;
    keyUp(event);
}

// ---------------------------------------------------------------- element events

void ViewWindow::adopt(Element &element)
{
    QWidget *w = element.widget;
    // QPlainTextEdit receives its mouse events on its viewport, so the viewport is filtered as
    // well.
    w->installEventFilter(this);
    if (auto *edit = qobject_cast<QPlainTextEdit *>(w)) {
        edit->viewport()->installEventFilter(this);
        // The lambdas hold the element by reference, so the element must live as long as its
        // widget's connections.
        connect(edit, &QPlainTextEdit::textChanged, this, [this, &element] { textChanged(element); });
    }
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        connect(button, &QAbstractButton::clicked, this, [this, &element] { elementClicked(element); });
}

Element *ViewWindow::elementOf(QObject *widget)
{
    // Every element of every kind is searched. A text edit's viewport maps back to the element of
    // that edit.
    for (auto &kind : m_elements) {
        for (auto &e : kind) {
            if (e->widget == widget)
                return e.get();
            if (auto *edit = qobject_cast<QPlainTextEdit *>(e->widget); edit && edit->viewport() == widget)
                return e.get();
        }
    }
    return nullptr;
}

void ViewWindow::rebuildTabOrder()
{
    // Elements without a widget or without focus are left out. The stable sort keeps creation
    // order among equal tab indexes, and each pair is then chained.
    std::vector<Element *> order;
    for (auto &kind : m_elements)
        for (auto &e : kind)
            if (e->widget && e->widget->focusPolicy() != Qt::NoFocus)
                order.push_back(e.get());
    std::stable_sort(order.begin(), order.end(),
                     [](const Element *a, const Element *b) { return a->tabIndex < b->tabIndex; });
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1]->widget, order[i]->widget);
}

void ViewWindow::elementClicked(Element &element)
{
    fireElement(element, QString(), true, EventPolicy::Queue);
}

void ViewWindow::textChanged(Element &element)
{
    auto *edit = qobject_cast<QPlainTextEdit *>(element.widget);
    if (!edit)
        return;
    QString text = edit->toPlainText();
    bool rewrite = false;
    // Single-line text turns newlines into ¶, and a positive maxLength truncates the text.
    if (!element.multiLine && text.contains(u'\n')) {
        text.replace(u'\n', u'¶');
        rewrite = true;
    }
    if (element.maxLength > 0 && text.size() > element.maxLength) {
        text.truncate(element.maxLength);
        rewrite = true;
    }
    if (rewrite) {
        // The text is rewritten with signals blocked, so this handler is not re-entered, and the
        // cursor is clamped to the new length. With maxLength 5, pasting "abcdefg" with the cursor
        // at 7 leaves "abcde" with the cursor at 5.
        const int position = std::min<int>(edit->textCursor().position(), int(text.size()));
        const QSignalBlocker block(edit);
        edit->setPlainText(text);
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(position);
        edit->setTextCursor(cursor);
    }
    // Change events use the Drop policy and do not set the element ID.
    fireElement(element, QStringLiteral("_Verändert"), false, EventPolicy::Drop);
}

bool ViewWindow::elementKey(Element &element, QKeyEvent *event)
{
    // A true result consumes the key; false lets the widget handle it.
    keyDown(event);
    const int key = event->key();
    auto *asButton = qobject_cast<QPushButton *>(element.widget);
    // Enter on a push button clicks that button directly.
    if (isEnter(key) && asButton) {
        asButton->click();
        return true;
    }
    const bool multiLineText = element.kind == ElementKind::Text && element.multiLine;
    // In a multi-line text, Enter stays a newline instead of pressing the default button.
    if ((isEnter(key) && !multiLineText) || key == Qt::Key_Escape) {
        for (auto &e : elements(ElementKind::Button)) {
            auto *button = qobject_cast<QAbstractButton *>(e->widget);
            if (button && button->isVisible() && button->isEnabled() && (isEnter(key) ? e->isDefault : e->isCancel)) {
                button->click();
                return true;
            }
        }
    }
    if (element.kind != ElementKind::Text)
        return false;
    const QString typed = event->text();
    // Single-line texts swallow Enter.
    if (!element.multiLine && (isEnter(key) || typed == QLatin1String("\n")))
        return true;
    // With numbersOnly, control characters below a space pass through, except '\r'. Any other
    // character outside "0123456789.,-:" beeps and is consumed: "7" passes, "a" beeps.
    if (element.numbersOnly && !typed.isEmpty() && (typed.at(0) >= u' ' || typed.at(0) == u'\r')
        && !QStringLiteral("0123456789.,-:").contains(typed.at(0))) {
        QApplication::beep();
        return true;
    }
    return false;
}

bool ViewWindow::elementDrag(Element &element, QEvent *event)
{
    // Leaving is consumed without an event.
    if (event->type() == QEvent::DragLeave)
        return true;
    auto *drop = static_cast<QDropEvent *>(event);
    Interpreter &ip = interpreter();
    QString first;
    // Only the first URL's local file is tested. It is compared upper case with the DropDateiMaske
    // pattern through LikeMatch, and an empty mask refuses every drop.
    if (const QMimeData *mime = drop->mimeData(); mime && mime->hasUrls() && !mime->urls().isEmpty())
        first = mime->urls().constFirst().toLocalFile();
    const QString mask = ip.GetVariable(QStringLiteral("DropDateiMaske"));
    if (first.isEmpty() || mask.isEmpty() || !LikeMatch(UpperText(first), UpperText(mask))) {
        drop->setDropAction(Qt::IgnoreAction);
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    // One event when the drag comes over the element, not one per pointer move.
    if (event->type() == QEvent::DragEnter) {
        // DragMove events are accepted here but fire nothing.
        ip.SetVariable(QStringLiteral("DragDateiname"), first);
        fireElement(element, QStringLiteral("_Drag"), false, EventPolicy::Queue);
    } else if (event->type() == QEvent::Drop) {
        ip.SetVariable(QStringLiteral("DropDateiname"), first);
        fireElement(element, QStringLiteral("_Drop"), false, EventPolicy::Queue);
    }
    return true;
}

bool ViewWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (m_views.shuttingDown())
        return false;
    // Widgets that belong to no element get the base class filter.
    Element *element = elementOf(watched);
    if (!element)
        return QWidget::eventFilter(watched, event);
    // Labels and images consume their mouse events, so those do not reach the window. Text
    // elements record clicks but let the events pass on.
    const bool still = element->kind == ElementKind::Label || element->kind == ElementKind::Image;
    const bool clickable = still || element->kind == ElementKind::Text;
    switch (event->type()) {
    case QEvent::KeyPress:
        return elementKey(*element, static_cast<QKeyEvent *>(event));
    case QEvent::KeyRelease:
        keyUp(static_cast<QKeyEvent *>(event));
        return false;
    case QEvent::FocusIn:
        if (ownFocusChange(event)) {
            // Focus on a text with selectOnFocus selects all its text. Only Option elements store
            // their ID on activation.
            if (element->kind == ElementKind::Text && element->selectOnFocus)
                if (auto *edit = qobject_cast<QPlainTextEdit *>(element->widget))
                    edit->selectAll();
            fireElement(*element, QStringLiteral("_Aktiviert"), element->kind == ElementKind::Option,
                        EventPolicy::Queue);
        }
        return false;
    case QEvent::FocusOut:
        // InLostFocus keeps a handler that moves focus again from raising nested _Deaktiviert
        // events. It is reset only while the window still exists.
        if (ownFocusChange(event) && !InLostFocus) {
            InLostFocus = true;
            QPointer<ViewWindow> self(this);
            fireElement(*element, QStringLiteral("_Deaktiviert"), false, EventPolicy::Queue);
            if (self)
                InLostFocus = false;
        }
        return false;
    case QEvent::MouseButtonPress:
        if (clickable)
            element->pressed = true;
        return still;
    case QEvent::MouseButtonRelease:
        if (clickable) {
            const bool wasPressed = std::exchange(element->pressed, false);
            const bool inside = static_cast<QWidget *>(watched)->rect().contains(
                static_cast<QMouseEvent *>(event)->position().toPoint());
            // A click fires only if the press happened on this element, the release is inside it,
            // and no double-click came just before.
            if (!std::exchange(element->afterDoubleClick, false) && wasPressed && inside)
                fireElement(*element, QString(), true, EventPolicy::Queue);
        }
        return still;
    case QEvent::MouseButtonDblClick:
        if (clickable) {
            element->afterDoubleClick = true;
            fireElement(*element, QStringLiteral("_DoppelKlick"), true, EventPolicy::Queue);
        }
        return still;
    case QEvent::MouseMove:
        return still;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        // Drag and drop events are handled only for elements with dropMode set.
        return element->dropMode ? elementDrag(*element, event) : false;
    default:
        return false;
    }
}

} // namespace velmo
