// frmDesigner: drawing, selecting, moving and sizing elements on the mock-up, the keyboard,
// copy and paste, tab order, the property window and closing with the question.
#include "dialog_designer.h"

#include "display_preview.h"
#include "interpreter/expression.h"
#include "property_window.h"

#include "display/colours.h"
#include "display/view_window.h"
#include "display/elements.h"
#include "editor/core/beeper.h"
#include "editor/core/settings.h"
#include "platform/host.h"
#include "script/catalogue.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRubberBand>
#include <QScreen>
#include <QTimer>
#include <cmath>

namespace velmo {

namespace {

// Side length in pixels of each of the eight resize grips. gripRect places them just outside the
// selected control, and gripAt accepts a hit one pixel around them.
constexpr int kGripSize = 6;
// The smallest arrow-key step in twips. keyStepPx uses it when the grid is finer than this.
constexpr double kKeyStepTwips = 30;

// Turns every U+00B6 character of a parameter text into a real newline. Captions, text contents
// and list entries use it, and so does the window title, which keeps only the first line.
QString withLineBreaks(QString text)
{
    text.replace(QChar(0x00B6), u'\n');
    return text;
}

// Splits a list element's text into entries, one per line. An empty text gives no entries rather
// than one empty entry.
QStringList entriesOf(const QString &text)
{
    if (text.isEmpty())
        return {};
    return withLineBreaks(text).split(u'\n');
}

// Maps a designer kind to the widget kind the runtime would create. A List is a Combo only when
// its C option is set. Every kind not named here, Check and Window included, falls back to Button;
// displayForm then asks for a check-style button for Check.
ElementKind runtimeKind(int kind, bool combo)
{
    switch (kind) {
    case DesignKind::Label: return ElementKind::Label;
    case DesignKind::Text: return ElementKind::Text;
    case DesignKind::Picture: return ElementKind::Image;
    case DesignKind::Option: return ElementKind::Option;
    case DesignKind::List: return combo ? ElementKind::Combo : ElementKind::List;
    default: return ElementKind::Button;
    }
}

// Sets one palette role on a widget through a copy of its palette. The widget's other roles stay
// as they were.
void setColourRole(QWidget *w, QPalette::ColorRole role, const QColor &c)
{
    QPalette pal = w->palette();
    pal.setColor(role, c);
    w->setPalette(pal);
}

// A path inside the program folder is shortened to the part after it; whole folder names only.
QString shortenedPath(const QString &path, const QString &programDir)
{
    // Without a program folder there is nothing to shorten, and the path is returned unchanged.
    if (programDir.isEmpty())
        return path;
    // cleanPath drops a trailing slash, so one is added again. With programDir "/opt/v",
    // "/opt/vx/a.bmp" does not match, while "/opt/v/pics/a.bmp" becomes "pics/a.bmp".
    QString folder = QDir::cleanPath(programDir);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString clean = QDir::cleanPath(path);
    // The comparison ignores case. When it fails, the path comes back as given, not in its cleaned
    // form.
    if (clean.startsWith(folder, Qt::CaseInsensitive))
        return clean.mid(folder.size());
    return path;
}

} // namespace

// Lies above every element of the mock-up and takes the mouse and keys for the designer; it
// paints the selection and the grips.
class DesignSurface : public QWidget {
public:
    // The surface takes strong focus and mouse tracking. With tracking on, movedTo also runs with
    // no button held, which lets the cursor change over grips. WA_NoSystemBackground keeps the
    // surface from painting over the controls beneath it.
    DesignSurface(DialogDesigner &designer, QWidget *parent) : QWidget(parent), m_designer(designer)
    {
        setObjectName(QStringLiteral("DesignSurface"));
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    // Key presses reach the designer's key() before QWidget's own handling. Only a false return
    // lets the normal processing, focus changes included, go on.
    bool event(QEvent *event) override
    {
        // Tab selects the next element instead of moving the focus.
        if (event->type() == QEvent::KeyPress && m_designer.key(static_cast<QKeyEvent *>(event)))
            return true;
        return QWidget::event(event);
    }
    // Every mouse event goes straight to the designer. The element widgets are transparent to the
    // mouse, so all hit testing happens here by geometry.
    void mousePressEvent(QMouseEvent *event) override { m_designer.pressed(event); }
    void mouseMoveEvent(QMouseEvent *event) override { m_designer.movedTo(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { m_designer.released(event); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { m_designer.doubleClicked(event); }
    // First a dashed outline is drawn one pixel outside each selected control. Grips are added
    // only when exactly one element is selected, which matches gripRect returning an empty rect
    // otherwise.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QList<int> sel = m_designer.selection();
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
        for (int i : sel)
            if (QWidget *w = m_designer.control(i))
                p.drawRect(w->geometry().adjusted(-1, -1, 0, 0));
        if (sel.size() != 1)
            return;
        p.setPen(Qt::black);
        p.setBrush(palette().color(QPalette::Highlight));
        // There are eight grips, in the order gripRect defines: the top row from left to right,
        // then middle-left and middle-right, then the bottom row.
        for (int g = 0; g < 8; ++g)
            p.drawRect(m_designer.gripRect(g).adjusted(0, 0, -1, -1));
    }

private:
    DialogDesigner &m_designer;
};

// The block is read from the given lines once. From then on m_block is the single source: every
// edit changes it and rebuilds the widgets, and lines() writes it back.
DialogDesigner::DialogDesigner(const QVector<ScriptLine> &lines, const DesignerSetup &setup, QWidget *parent)
    : QWidget(parent, Qt::Window), m_setup(setup), m_block(ReadDialogBlock(lines))
{
    setObjectName(QStringLiteral("frmDesigner"));
    // Closing does not destroy the designer. It must stay alive to emit accepted and closed, and
    // its owner decides its lifetime.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Without a colour chooser, the fallback hands back the given text unchanged. chooseMore then
    // sees no change and returns early.
    if (!m_setup.chooseColour)
        m_setup.chooseColour = [](QWidget *, const QString &given) { return given; };
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("Client"));
    // The surface is a child of the client widget and is created before any element control.
    // displayForm raises it again after building the controls, so it stays on top.
    m_surface = new DesignSurface(*this, m_client);
    m_band = new QRubberBand(QRubberBand::Rectangle, m_surface);

    m_props = new PropertyWindow(this);
    connect(m_props, &PropertyWindow::setClicked, this, &DialogDesigner::applyProps);
    connect(m_props, &PropertyWindow::moreClicked, this, &DialogDesigner::chooseMore);
    connect(m_props, &PropertyWindow::toolChosen, this, &DialogDesigner::setTool);
    connect(m_props, &PropertyWindow::previewClicked, this, &DialogDesigner::showPreview);
    connect(m_props, &PropertyWindow::finishClicked, this, &DialogDesigner::finish);
    // The order matters. The window is placed first, because displayForm lays the elements out
    // against the client size. Selecting the window last fills the property window with the
    // window's rows.
    buildMenus();

    placeWindow();
    displayForm();
    selectWindow();
}

DialogDesigner::~DialogDesigner() = default;

QWidget *DialogDesigner::surface() const { return m_surface; }

QWidget *DialogDesigner::control(int index) const
{
    return index >= 0 && index < m_controls.size() ? m_controls.at(index) : nullptr;
}

int DialogDesigner::px(double mm) const
{
    // Converts millimetres to pixels through twips. With 15 twips per pixel, a length worth 30
    // twips gives 2 px.
    return int(std::lround(mm * kTwipsPerMm / m_setup.twipsPerPixel));
}

double DialogDesigner::mm(int px) const { return px * m_setup.twipsPerPixel / kTwipsPerMm; }

int DialogDesigner::snapPx(int pixels) const
{
    // The pixel value goes to twips, passes through TwipsRunden with the grid, and is converted
    // back to whole pixels. Dragged positions therefore follow the same grid the script values
    // use.
    const double twips = TwipsRunden(pixels * m_setup.twipsPerPixel, m_setup.grid);
    return int(std::lround(twips / m_setup.twipsPerPixel));
}

int DialogDesigner::keyStepPx() const
{
    // One grid step, at least 30 twips: a coarse grid would otherwise swallow every step.
    const double twips = std::max(kKeyStepTwips, m_setup.grid * kTwipsPerMm);
    // With a 0 grid and 15 twips per pixel, the step is 30 / 15 = 2 px. At 40 twips per pixel, 30
    // / 40 rounds to 1, and the max keeps the step from ever being 0.
    return std::max(1, int(std::lround(twips / m_setup.twipsPerPixel)));
}

// Calls the beeper only when the setup provides one, so a designer without a beeper stays silent.
void DialogDesigner::beep()
{
    if (m_setup.beeper)
        m_setup.beeper->beep();
}

void DialogDesigner::buildMenus()
{
    m_elementMenu = new QMenu(this);
    m_elementMenu->setObjectName(QStringLiteral("mnuElement"));
    // Each action gets an object name, through which the popups find their paste entries. Its
    // shortcut is shown in the menu, but the key itself is handled in key().
    auto add = [this](QMenu *menu, const char *name, const QString &caption, const QKeySequence &keys, auto slot) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WidgetShortcut); // shown in the menu, handled by the surface
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(m_elementMenu, "mnuVorne", QStringLiteral("nach &vorne"), {}, &DialogDesigner::toFront);
    add(m_elementMenu, "mnuHinten", QStringLiteral("nach &hinten"), {}, &DialogDesigner::toBack);
    m_elementMenu->addSeparator();
    add(m_elementMenu, "mnuKopieren", QStringLiteral("&Kopieren"), QKeySequence::Copy, &DialogDesigner::copySelection);
    add(m_elementMenu, "mnuAusschneiden", QStringLiteral("&Ausschneiden"), QKeySequence::Cut,
        &DialogDesigner::cutSelection);
    add(m_elementMenu, "mnuEinfuegen", QStringLiteral("&Einfügen"), QKeySequence::Paste, &DialogDesigner::paste);
    m_elementMenu->addSeparator();
    add(m_elementMenu, "mnuLoeschen", QStringLiteral("&Löschen"), QKeySequence::Delete,
        &DialogDesigner::deleteSelection);

    m_dialogMenu = new QMenu(this);
    m_dialogMenu->setObjectName(QStringLiteral("mnuDialog"));
    // The dialog menu has its own paste action, under a separate name. pressed enables or disables
    // each one according to hasClip before the popup opens.
    add(m_dialogMenu, "mnuDlgEinfuegen", QStringLiteral("&Einfügen"), QKeySequence::Paste, &DialogDesigner::paste);
    add(m_dialogMenu, "mnuZwischenablage", QStringLiteral("Dialog in &Zwischenablage"), {},
        &DialogDesigner::toClipboard);
    add(m_dialogMenu, "mnuVorschau", QStringLiteral("&Vorschau"), QKeySequence(Qt::Key_F5),
        &DialogDesigner::showPreview);
    m_dialogMenu->addSeparator();
    add(m_dialogMenu, "mnuFertig", QStringLiteral("&Fertig"), {}, &DialogDesigner::finish);
}

// ------------------------------------------------------------------------------ showing

void DialogDesigner::placeWindow()
{
    QString title, options;
    SplitDesignParams(m_block.window.params, title, options);
    // An empty title shows the fixed default caption. Otherwise only the first line of the title
    // is used.
    setWindowTitle(title.isEmpty() ? QStringLiteral("Velmo 2.0") : withLineBreaks(title).split(u'\n').first());
    const WindowPlacement p = WindowPlacementOf(m_block.window.params);
    QSize screen(1024, 768);
    if (QScreen *s = QGuiApplication::primaryScreen())
        screen = s->geometry().size();
    const double screenW = mm(screen.width()), screenH = mm(screen.height());
    // A missing X or Y falls back to fixed twips values converted to mm. A negative value counts
    // back from the right or bottom edge of the screen, and a screen of unknown size is taken as
    // 1024 by 768 pixels.
    double x = p.xGiven ? p.x : 1140 / kTwipsPerMm, y = p.yGiven ? p.y : 1530 / kTwipsPerMm;
    if (x < 0)
        x += screenW;
    if (y < 0)
        y += screenH;
    // A negative width or height is kept free at the far edge of the screen. With a 300 mm screen,
    // x 20 and w -30, the width becomes 300 - 30 - 20 = 250 mm.
    double w = p.widthGiven ? p.width : 7335 / kTwipsPerMm, h = p.heightGiven ? p.height : 6435 / kTwipsPerMm;
    if (w < 0)
        w = screenW + w - x;
    if (h < 0)
        h = screenH + h - y;
    // The client area is at least 40 by 30 pixels.
    QSize client(std::max(px(w), 40), std::max(px(h), 30));
    // Without clientSize, W and H describe the outer window, so the frame is taken off. Before the
    // first show, a 2 by 24 frame is assumed, and the result is clamped again to the minimum size.
    if (!p.clientSize) {
        // The outer size: without a frame known yet, a usual title bar and border.
        const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(2, 24);
        client -= frame;
        client = client.expandedTo(QSize(40, 30));
    }
    // The window is resized, then moved, then the client and surface are stretched over it. The
    // surface has to cover the whole window to receive every click.
    resize(client);
    move(px(x), px(y));
    m_client->setGeometry(rect());
    m_surface->setGeometry(m_client->rect());

    const QString back = OptionValue(options, u'B');
    // The B option decides the background. When it is present, the client fills with the parsed
    // colour. When it is absent, the palette is reset, so a colour from an earlier placeWindow
    // call disappears.
    if (HasOption(options, u'B')) {
        m_client->setAutoFillBackground(true);
        setColourRole(m_client, QPalette::Window, toQColor(ParseColour(back)));
    } else {
        m_client->setAutoFillBackground(false);
        m_client->setPalette(QPalette());
    }
}

void DialogDesigner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_client->setGeometry(rect());
    m_surface->setGeometry(m_client->rect());
    // Until the window is ready, resizes come from placing it and count as no change. Afterwards,
    // any user resize marks the dialog modified, and lines() then writes the window geometry.
    if (m_ready) {
        m_modified = true;
        m_geometryChanged = true;
    }
}

void DialogDesigner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // This setup runs once, on the first non-spontaneous show. Later shows, such as after
    // minimising, leave the property window where the user put it.
    if (m_ready || event->spontaneous())
        return;
    // The property window opens at the right edge of the screen, then where it was last.
    if (QScreen *s = screen()) {
        const QRect avail = s->availableGeometry();
        m_props->move(avail.right() - m_props->width() - 8, avail.top() + (avail.height() - m_props->height()) / 2);
    }
    if (!m_setup.settingsFile.isEmpty()) {
        // The settings store places in twips at 96 dpi. The current default place is passed in, so
        // it is used when nothing is stored.
        WindowPlace current{int(m_props->x() * kTwipsPerPixel96), int(m_props->y() * kTwipsPerPixel96),
                            int(m_props->width() * kTwipsPerPixel96), int(m_props->height() * kTwipsPerPixel96)};
        const WindowPlace place = ReadWindowPlace(QStringLiteral("Props"), current, m_setup.settingsFile);
        QRect r(int(place.x / kTwipsPerPixel96), int(place.y / kTwipsPerPixel96),
                int(place.width / kTwipsPerPixel96), int(place.height / kTwipsPerPixel96));
        // A stored place smaller than 100 pixels in either direction is ignored, and the default
        // place stays.
        if (r.width() > 100 && r.height() > 100)
            m_props->setGeometry(r);
    }
    // Whatever was kept, the window fits on the screen, buttons included.
    if (QScreen *s = screen()) {
        const QRect avail = s->availableGeometry();
        QRect r = m_props->geometry();
        const int titleBar = 32; // not known before the window is shown
        // The window is shrunk to fit the available area, less a margin and an assumed title bar.
        // Then it is clamped so that its left edge and top, below the title bar, lie on the
        // screen. The max guards keep each clamp range valid when the window is as large as the
        // area.
        r.setSize(r.size().boundedTo(avail.size() - QSize(16, titleBar + 16)));
        r.moveLeft(std::clamp(r.left(), avail.left(), std::max(avail.left(), avail.right() - r.width())));
        r.moveTop(std::clamp(r.top(), avail.top() + titleBar,
                             std::max(avail.top() + titleBar, avail.bottom() - r.height() - 8)));
        m_props->setGeometry(r);
    }
    m_props->show();
    m_surface->setFocus();
    // The position is recorded now, and once more 300 ms later unless something has already been
    // edited. A move by the window manager after showing therefore does not count as the user
    // moving the dialog.
    m_loadPos = pos();
    // A window manager may still place the window; what it does is not the user's change.
    QTimer::singleShot(300, this, [this] {
        if (!m_modified)
            m_loadPos = pos();
        m_ready = true;
    });
}

// The window counts as moved only after the ready delay, and only when its position differs from
// the recorded load position.
bool DialogDesigner::moved() const { return m_ready && pos() != m_loadPos; }

// Builds every element widget anew from m_block. Each edit calls this, so the widgets never hold
// state of their own, and indices in m_controls match m_block.elements.
void DialogDesigner::displayForm()
{
    for (QWidget *w : m_controls)
        delete w;
    m_controls.clear();
    const QSizeF clientMm(mm(m_client->width()), mm(m_client->height()));
    // LayoutElements works out each element's rectangle in mm against the current client size, one
    // per element in the same order.
    const QVector<QRectF> rects = LayoutElements(m_block, clientMm);
    QString title, windowOptions;
    SplitDesignParams(m_block.window.params, title, windowOptions);
    // The window's B colour is worked out once. Check and option buttons without their own colour
    // use it to fill their background.
    const QColor back = HasOption(windowOptions, u'B') ? toQColor(ParseColour(OptionValue(windowOptions, u'B')))
                                                        : QColor();
    for (int i = 0; i < m_block.elements.size(); ++i) {
        const DesignElement &e = m_block.elements.at(i);
        QString text, options;
        SplitDesignParams(e.params, text, options);
        const bool combo = e.kind == DesignKind::List && HasOption(options, u'C');
        QWidget *w = CreateElementWidget(m_client, runtimeKind(e.kind, combo), e.kind == DesignKind::Check);
        w->setObjectName(e.name);
        // Element widgets never take focus or mouse input, so the surface above them gets all
        // events.
        w->setFocusPolicy(Qt::NoFocus);
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        const QString colour = OptionValue(options, u'F');
        switch (e.kind) {
        case DesignKind::Label: {
            auto *l = static_cast<QLabel *>(w);
            l->setText(displayCaption(withLineBreaks(text)));
            if (HasOption(options, u'J'))
                l->setFrameStyle(QFrame::Box | QFrame::Plain);
            // Q selects the label alignment. 1 is right, 2 is centred, and anything else, an empty
            // option included, is left, always at the top.
            const int q = int(Calculate(OptionValue(options, u'Q')));
            l->setAlignment((q == 1 ? Qt::AlignRight : q == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
            setColourRole(l, QPalette::WindowText, toQColor(ParseColour(colour)));
            break;
        }
        case DesignKind::Text: {
            auto *t = static_cast<QPlainTextEdit *>(w);
            const bool multi = HasOption(options, u'M');
            t->setPlainText(withLineBreaks(text));
            t->setLineWrapMode(multi ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            // The vertical scroll bar shows only for a multi-line text that also has S. A
            // single-line text never wraps.
            t->setVerticalScrollBarPolicy(multi && HasOption(options, u'S') ? Qt::ScrollBarAlwaysOn
                                                                           : Qt::ScrollBarAlwaysOff);
            if (!colour.isEmpty())
                setColourRole(t, QPalette::Text, toQColor(ParseColour(colour)));
            break;
        }
        case DesignKind::Button: {
            auto *b = static_cast<QPushButton *>(w);
            b->setText(text);
            b->setDefault(HasOption(options, u'D'));
            break;
        }
        case DesignKind::Check:
        case DesignKind::Option: {
            auto *b = static_cast<QAbstractButton *>(w);
            b->setText(text);
            // Auto-exclusive is turned off so that each option button shows its own V state.
            // Otherwise Qt would uncheck the others within the same parent.
            b->setAutoExclusive(false);
            b->setChecked(HasOption(options, u'V'));
            // A given F colour that parses to a non-zero value wins. Otherwise the window
            // background applies, and with neither the default palette stays.
            const QColor c = !colour.isEmpty() && ParseColour(colour) != 0 ? toQColor(ParseColour(colour)) : back;
            if (c.isValid()) {
                setColourRole(b, QPalette::Window, c);
                setColourRole(b, QPalette::Button, c);
                b->setAutoFillBackground(true);
            }
            break;
        }
        case DesignKind::Picture: {
            auto *l = static_cast<QLabel *>(w);
            l->setScaledContents(false);
            l->setFrameStyle(QFrame::Box | QFrame::Plain);
            l->setAlignment(Qt::AlignCenter);
            l->setText(QFileInfo(text).fileName());
            setColourRole(l, QPalette::WindowText, Qt::gray);
            break;
        }
        case DesignKind::List:
            if (auto *c = qobject_cast<QComboBox *>(w)) {
                c->addItems(entriesOf(text));
            } else if (auto *list = qobject_cast<QListWidget *>(w)) {
                list->addItems(entriesOf(text));
            }
            break;
        default: break;
        }
        // For lists, D means disabled. For the other kinds, A does, because D on a button marks it
        // as the default button.
        const bool disabled = e.kind == DesignKind::List ? HasOption(options, u'D') : HasOption(options, u'A');
        w->setEnabled(!disabled);
        // Invisible at run time, but still there to be selected: shown faint.
        if (HasOption(options, u'U')) {
            auto *faint = new QGraphicsOpacityEffect(w);
            faint->setOpacity(0.35);
            w->setGraphicsEffect(faint);
        }
        const QRectF r = rects.at(i);
        // Sizes are at least one pixel, so that a tiny element can still be hit and selected.
        w->setGeometry(px(r.x()), px(r.y()), std::max(1, px(r.width())), std::max(1, px(r.height())));
        w->show();
        // Raising each widget as it is created stacks them in element order. Later elements lie on
        // top, which elementAt relies on when it searches from the end.
        w->raise();
        m_controls.append(w);
    }
    m_surface->raise();
    m_surface->update();
}

QRectF DialogDesigner::elementMm(int index) const
{
    const QWidget *w = control(index);
    if (!w)
        return {};
    return QRectF(mm(w->x()), mm(w->y()), mm(w->width()), mm(w->height()));
}

QRectF DialogDesigner::windowMm() const
{
    // Chooses between the client size and the frame size so that windowMm matches what placeWindow
    // reads back from W and H.
    const QString options = m_block.window.options();
    // W and H are written before E: with E they mean the client area.
    const QSize size = HasOption(options, u'E') ? this->size() : frameGeometry().size();
    return QRectF(mm(frameGeometry().x()), mm(frameGeometry().y()), mm(size.width()), mm(size.height()));
}

void DialogDesigner::writeGeometry(int index)
{
    // Any index outside the element list is ignored.
    if (index < 0 || index >= m_block.elements.size())
        return;
    const QRectF r = elementMm(index);
    const double g = m_setup.grid;
    // The control's current pixel rectangle, in mm, is written into the element's parameters with
    // the grid.
    m_block.elements[index].params = WithGeometry(m_block.elements[index], r, g);
    // The control goes where the line now says, so the next step starts from there.
    QWidget *w = control(index);
    // Without this step, the small pixel differences left by rounding would build up over repeated
    // key steps.
    w->setGeometry(px(Runden(r.x(), g)), px(Runden(r.y(), g)), std::max(1, px(Runden(r.width(), g))),
                   std::max(1, px(Runden(r.height(), g))));
    markModified();
}

QVector<ScriptLine> DialogDesigner::lines() const
{
    // The window parameters are rewritten only when the window was resized or moved by hand, so an
    // untouched window keeps its original text.
    DialogBlock block = m_block;
    if (m_geometryChanged || moved())
        block.window.params = WithGeometry(block.window, windowMm(), m_setup.grid);
    return WriteDialogBlock(block);
}

// ------------------------------------------------------------------------------ selection

QRect DialogDesigner::gripRect(int grip) const
{
    if (m_selection.size() != 1)
        return {};
    const QWidget *w = control(m_selection.first());
    if (!w)
        return {};
    const QRect r = w->geometry();
    // QRect right and bottom are inclusive, which is why right + 1 lies just outside. For a
    // control at 10,20 of size 30x40, the columns are 4, 21 and 40.
    const int xs[3] = {r.left() - kGripSize, r.center().x() - kGripSize / 2, r.right() + 1};
    const int ys[3] = {r.top() - kGripSize, r.center().y() - kGripSize / 2, r.bottom() + 1};
    // Each entry gives the column and row of one grip. The order, left to right and top to bottom
    // without the centre, is the one movedTo's tests of g rely on.
    static const int cells[8][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    if (grip < 0 || grip > 7)
        return {};
    return QRect(xs[cells[grip][0]], ys[cells[grip][1]], kGripSize, kGripSize);
}

void DialogDesigner::selectWindow()
{
    m_selection.clear();
    showProps();
    m_surface->update();
}

void DialogDesigner::selectElement(int index, bool add)
{
    if (index < 0 || index >= m_block.elements.size())
        return;
    if (!add)
        m_selection.clear();
    // Removing and then appending moves an element that is already selected to the end of the
    // list, and never lists it twice.
    m_selection.removeAll(index);
    m_selection.append(index);
    showProps();
    m_surface->update();
}

void DialogDesigner::showProps()
{
    if (!m_props)
        return;
    const int index = current();
    // A negative current index means no element is selected, and the window's own rows are shown.
    if (index < 0) {
        QStringList hints;
        const QStringList values = PropValues(m_block.window, windowMm(), 0, m_setup.grid, &hints);
        m_props->showProps(DesignKind::Window, values, hints);
        m_props->setWindowTitle(QStringLiteral("Eigenschaften: Anzeigefenster"));
    } else {
        const DesignElement &e = m_block.elements.at(index);
        QStringList hints;
        const QStringList values = PropValues(e, elementMm(index), index, m_setup.grid, &hints);
        m_props->showProps(e.kind, values, hints);
        // Indexed by the element kind. Entry 0 is the window and is never used here, because this
        // branch only handles elements.
        static const char16_t *const kinds[kDesignKinds] = {u"",     u"Bezeichner", u"Eingabefeld",    u"Schaltfläche",
                                                            u"Bild", u"Schalter",   u"Optionsschalter", u"Liste"};
        const QString id = e.id();
        m_props->setWindowTitle(id.isEmpty() ? QStringLiteral("Eigenschaften: %1").arg(QString::fromUtf16(kinds[e.kind]))
                                             : QStringLiteral("Eigenschaften: %1 „%2“")
                                                   .arg(QString::fromUtf16(kinds[e.kind]), id));
    }
}

int DialogDesigner::elementAt(QPoint p) const
{
    // Searches from the topmost control down, and the hit rect reaches one pixel further right and
    // down. A click on the outline drawn by paintEvent therefore still hits the element.
    for (int i = int(m_controls.size()) - 1; i >= 0; --i)
        if (m_controls.at(i)->geometry().adjusted(0, 0, 1, 1).contains(p))
            return i;
    return -1;
}

int DialogDesigner::gripAt(QPoint p) const
{
    // Each grip accepts a hit one pixel all around its drawn square.
    for (int g = 0; g < 8; ++g)
        if (gripRect(g).adjusted(-1, -1, 1, 1).contains(p))
            return g;
    return -1;
}

void DialogDesigner::setTool(int tool)
{
    // The tool is clamped to the range of kinds, where 0 means selecting rather than drawing. The
    // property window is only told when it differs, so a change that came from there does not echo
    // back.
    m_tool = std::clamp(tool, 0, kDesignKinds - 1);
    if (m_props && m_props->tool() != m_tool)
        m_props->setTool(m_tool);
    m_surface->setCursor(m_tool == 0 ? Qt::ArrowCursor : Qt::CrossCursor);
}

// ------------------------------------------------------------------------------ mouse

void DialogDesigner::pressed(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    m_pressPos = p;
    m_surface->setFocus();
    // With a drawing tool, a left press always starts a new rubber band, even over an existing
    // element.
    if (event->button() == Qt::LeftButton && m_tool != 0) {
        m_drag = Drag::Band;
        m_band->setGeometry(QRect(p, QSize()));
        m_band->show();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // Grips are tested before elements, because they lie partly outside the selected control.
        const int grip = gripAt(p);
        if (grip >= 0) {
            m_drag = Drag::Grip;
            m_grip = grip;
            m_gripStart = control(current())->geometry();
            return;
        }
    }
    const int hit = elementAt(p);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // A click on empty space selects the window, unless Ctrl is held to keep the selection. A
    // right click opens the dialog menu, and a left drag starts a selection band.
    if (hit < 0) {
        if (!ctrl)
            selectWindow();
        if (event->button() == Qt::RightButton) {
            m_dialogMenu->findChild<QAction *>(QStringLiteral("mnuDlgEinfuegen"))->setEnabled(hasClip());
            m_dialogMenu->popup(event->globalPosition().toPoint());
        } else if (event->button() == Qt::LeftButton) {
            m_drag = Drag::Select;
            m_band->setGeometry(QRect(p, QSize()));
            m_band->show();
        }
        return;
    }
    // A Ctrl left click on an element that is already selected takes it out of the selection and
    // starts no drag.
    if (ctrl && event->button() == Qt::LeftButton && m_selection.contains(hit)) {
        m_selection.removeAll(hit);
        showProps();
        m_surface->update();
        return;
    }
    if (!m_selection.contains(hit) || ctrl)
        selectElement(hit, ctrl);
    else
        selectElement(hit, true); // keeps the others, makes it the one the properties show
    if (event->button() == Qt::RightButton) {
        m_elementMenu->findChild<QAction *>(QStringLiteral("mnuEinfuegen"))->setEnabled(hasClip());
        m_elementMenu->popup(event->globalPosition().toPoint());
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_drag = Drag::Move;
        // The grab offset and the start rectangle of every selected control are recorded.
        // m_dragStart follows the order of m_selection, and movedTo indexes both in parallel.
        m_grabOffset = p - control(hit)->pos();
        m_dragStart.clear();
        for (int i : m_selection)
            m_dragStart.append(control(i)->geometry());
    }
}

void DialogDesigner::movedTo(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    switch (m_drag) {
    case Drag::Band:
    case Drag::Select:
        m_band->setGeometry(QRect(m_pressPos, p).normalized());
        break;
    case Drag::Move: {
        // The grabbed element goes to the pointer minus the grab offset, snapped; the others
        // of the selection follow it.
        const int lead = m_selection.indexOf(current());
        if (lead < 0)
            break;
        const QPoint target = p - m_grabOffset;
        // Only the lead is snapped to the grid. The others move by the same delta, so a group
        // keeps its spacing even when its members sit off the grid.
        const QPoint snapped(snapPx(target.x()), snapPx(target.y()));
        const QPoint delta = snapped - m_dragStart.at(lead).topLeft();
        // Only where the elements were and are now is drawn anew: a drag stays at screen rate
        // on a dialog of hundreds of elements.
        QRegion dirty;
        for (int k = 0; k < m_selection.size(); ++k) {
            QWidget *w = control(m_selection.at(k));
            dirty += w->geometry().adjusted(-kGripSize - 2, -kGripSize - 2, kGripSize + 2, kGripSize + 2);
            w->move(m_dragStart.at(k).topLeft() + delta);
            dirty += w->geometry().adjusted(-kGripSize - 2, -kGripSize - 2, kGripSize + 2, kGripSize + 2);
        }
        m_surface->update(dirty);
        break;
    }
    case Drag::Grip: {
        QRect r = m_gripStart;
        const QPoint d = p - m_pressPos;
        const int g = m_grip;
        // Top-row grips move the top edge, and bottom-row grips move the bottom. Right and bottom
        // snap their exclusive edge, right()+1 or bottom()+1, then step back by one, since QRect
        // stores those edges inclusively.
        if (g <= 2)
            r.setTop(snapPx(m_gripStart.top() + d.y()));
        if (g >= 5)
            r.setBottom(snapPx(m_gripStart.bottom() + 1 + d.y()) - 1);
        if (g == 0 || g == 3 || g == 5)
            r.setLeft(snapPx(m_gripStart.left() + d.x()));
        if (g == 2 || g == 4 || g == 7)
            r.setRight(snapPx(m_gripStart.right() + 1 + d.x()) - 1);
        // A side may not pass the opposite one.
        if (r.width() > 0 && r.height() > 0) {
            QWidget *w = control(current());
            const QRect before = w->geometry();
            w->setGeometry(r);
            const int m = kGripSize + 2;
            m_surface->update(QRegion(before.adjusted(-m, -m, m, m)) + r.adjusted(-m, -m, m, m));
        }
        break;
    }
    case Drag::None:
        // With no drag, the cursor follows what a press would do: a cross while drawing, a move
        // cursor over a grip, and an arrow otherwise.
        m_surface->setCursor(m_tool != 0 ? Qt::CrossCursor : gripAt(p) >= 0 ? Qt::SizeAllCursor : Qt::ArrowCursor);
        break;
    }
}

void DialogDesigner::released(QMouseEvent *event)
{
    // The drag is reset before anything else, so a failing step below cannot leave a drag running.
    const Drag drag = m_drag;
    m_drag = Drag::None;
    const QPoint p = event->position().toPoint();
    switch (drag) {
    case Drag::Band: {
        m_band->hide();
        addElement(m_tool, QRect(m_pressPos, p).normalized());
        // After one element is drawn, the tool goes back to selecting.
        setTool(0);
        break;
    }
    case Drag::Select: {
        m_band->hide();
        const QRect band = QRect(m_pressPos, p).normalized();
        // A band under 3 pixels in both directions counts as a click, and the selection is left as
        // pressed made it.
        if (band.width() < 3 && band.height() < 3)
            break;
        for (int i = 0; i < m_controls.size(); ++i)
            if (band.intersects(m_controls.at(i)->geometry()))
                m_selection.append(i);
        showProps();
        m_surface->update();
        break;
    }
    case Drag::Move: {
        const int lead = m_selection.indexOf(current());
        // Geometry is written back only when the lead really moved. A plain click therefore
        // neither rewrites the parameters nor marks the dialog modified.
        if (lead >= 0 && control(current())->geometry() != m_dragStart.at(lead)) {
            for (int i : m_selection)
                writeGeometry(i);
            showProps();
        }
        break;
    }
    case Drag::Grip:
        if (control(current())->geometry() != m_gripStart) {
            writeGeometry(current());
            showProps();
        }
        break;
    case Drag::None: break;
    }
}

void DialogDesigner::doubleClicked(QMouseEvent *event)
{
    const int hit = elementAt(event->position().toPoint());
    if (hit >= 0 && m_props) {
        selectElement(hit);
        m_props->activateWindow();
        // Row 1 of the property window is given focus and fully selected, ready for typing.
        if (auto *edit = qobject_cast<QLineEdit *>(m_props->editor(1))) {
            edit->setFocus();
            edit->selectAll();
        }
    }
}

void DialogDesigner::addElement(int kind, const QRect &rectPx)
{
    // Kind 0, the window, and any kind out of range cannot be added as an element.
    if (kind <= 0 || kind >= kDesignKinds)
        return;
    QRectF r(mm(rectPx.x()), mm(rectPx.y()), mm(rectPx.width()), mm(rectPx.height()));
    // A click without a drag gets the size the runtime would give.
    if (rectPx.width() < 3 || rectPx.height() < 3) {
        // A press without a real drag gives the size the runtime would use for that kind.
        const QSizeF size = BuiltInElementSize(runtimeKind(kind, false));
        r.setSize(size);
    }
    int number = 1;
    DesignElement e;
    e.kind = kind;
    // GeneratedName also reports the number it used through number. The caption takes the same
    // number, so the name and caption count together.
    e.name = GeneratedName(kind, UsedNames(m_block), &number);
    const QString caption = DesignKindName(kind) + QString::number(number);
    const double x = Runden(r.x(), m_setup.grid), y = Runden(r.y(), m_setup.grid);
    // The parameters follow the pattern caption|X..Y..W..H, with the position passed through
    // Runden and then the type letter of the kind, if it has one.
    e.params = caption + u'|' + OptionText(u'X', MmText(x, m_setup.grid)) + OptionText(u'Y', MmText(y, m_setup.grid))
               + OptionText(u'W', MmText(r.width(), m_setup.grid))
               + OptionText(u'H', MmText(r.height(), m_setup.grid));
    const QChar type = DesignTypeLetter(kind);
    if (!type.isNull())
        e.params += type;
    m_block.elements.append(e);
    markModified();
    displayForm();
    selectElement(int(m_block.elements.size()) - 1);
}

// ------------------------------------------------------------------------------ keys

void DialogDesigner::moveSelectionBy(int dxPx, int dyPx)
{
    // Every selected element moves by the same step and is written back right away. Each key press
    // is therefore a complete change.
    for (int i : m_selection) {
        QWidget *w = control(i);
        w->move(w->pos() + QPoint(dxPx, dyPx));
        writeGeometry(i);
    }
    showProps();
    m_surface->update();
}

void DialogDesigner::resizeCurrentBy(int dwPx, int dhPx)
{
    bool changed = false;
    for (int i : m_selection) {
        QWidget *w = control(i);
        QSize s = w->size();
        // Shrinking only while the size is larger than one step.
        if (dwPx > 0 || (dwPx < 0 && s.width() > -dwPx))
            s.rwidth() += dwPx;
        if (dhPx > 0 || (dhPx < 0 && s.height() > -dhPx))
            s.rheight() += dhPx;
        if (s != w->size()) {
            w->resize(s);
            writeGeometry(i);
            changed = true;
        }
    }
    if (!changed)
        beep();
    showProps();
    m_surface->update();
}

bool DialogDesigner::key(QKeyEvent *event)
{
    const int k = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // The standard copy, cut and paste keys are matched first, so they work whatever else would
    // apply to the key.
    if (event == QKeySequence::Copy) {
        copySelection();
        return true;
    }
    if (event == QKeySequence::Cut) {
        cutSelection();
        return true;
    }
    if (event == QKeySequence::Paste) {
        paste();
        return true;
    }
    if (k == Qt::Key_F5) {
        showPreview();
        return true;
    }
    if (k == Qt::Key_Escape) {
        setTool(0);
        selectWindow();
        return true;
    }
    const int count = int(m_block.elements.size());
    // Tab works with an empty selection as well. From the window it goes to the first element, or
    // with Backtab or Shift to the last. With 4 elements, backwards from 0 gives (0 + 3) % 4 = 3.
    if (k == Qt::Key_Tab || k == Qt::Key_Backtab) {
        if (count == 0)
            return true;
        const bool back = k == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
        const int from = current();
        const int next = from < 0 ? (back ? count - 1 : 0) : (from + (back ? count - 1 : 1)) % count;
        selectElement(next);
        return true;
    }
    // The remaining keys need a selection. Returning false hands the key back to QWidget.
    if (m_selection.isEmpty())
        return false;
    const int step = keyStepPx();
    const bool shift = mods & Qt::ShiftModifier;
    switch (k) {
    case Qt::Key_Left: shift ? resizeCurrentBy(-step, 0) : moveSelectionBy(-step, 0); return true;
    case Qt::Key_Right: shift ? resizeCurrentBy(step, 0) : moveSelectionBy(step, 0); return true;
    case Qt::Key_Up: shift ? resizeCurrentBy(0, -step) : moveSelectionBy(0, -step); return true;
    case Qt::Key_Down: shift ? resizeCurrentBy(0, step) : moveSelectionBy(0, step); return true;
    case Qt::Key_Delete: deleteSelection(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_props) {
            m_props->activateWindow();
            if (QWidget *edit = m_props->editor(1))
                edit->setFocus();
        }
        return true;
    default: return false;
    }
}

// ------------------------------------------------------------------------------ commands

void DialogDesigner::toFront()
{
    if (m_selection.isEmpty())
        return;
    QList<int> sel = m_selection;
    // Indices are sorted and taken from the highest down, so the ones still to take do not shift.
    // Prepending keeps their old order. For A B C D E with B and D selected, the result is A C E B
    // D with selection 3 and 4.
    std::sort(sel.begin(), sel.end());
    QVector<DesignElement> moving;
    for (int k = int(sel.size()) - 1; k >= 0; --k)
        moving.prepend(m_block.elements.takeAt(sel.at(k)));
    m_block.elements += moving;
    m_selection.clear();
    for (int k = 0; k < moving.size(); ++k)
        m_selection.append(int(m_block.elements.size() - moving.size()) + k);
    markModified();
    displayForm();
    showProps();
}

void DialogDesigner::toBack()
{
    if (m_selection.isEmpty())
        return;
    QList<int> sel = m_selection;
    std::sort(sel.begin(), sel.end());
    QVector<DesignElement> moving;
    for (int k = int(sel.size()) - 1; k >= 0; --k)
        moving.prepend(m_block.elements.takeAt(sel.at(k)));
    // The same taking as in toFront, but the moved elements go to the front, so they are drawn
    // first, under the others.
    m_block.elements = moving + m_block.elements;
    m_selection.clear();
    for (int k = 0; k < moving.size(); ++k)
        m_selection.append(k);
    markModified();
    displayForm();
    showProps();
}

void DialogDesigner::copySelection()
{
    if (m_selection.isEmpty()) {
        beep();
        return;
    }
    QList<int> sel = m_selection;
    // The clipboard holds element copies in list order, together with their current rectangles in
    // mm. It lives only inside this designer.
    std::sort(sel.begin(), sel.end());
    m_clip.clear();
    m_clipRects.clear();
    for (int i : sel) {
        m_clip.append(m_block.elements.at(i));
        m_clipRects.append(elementMm(i));
    }
}

void DialogDesigner::cutSelection()
{
    copySelection();
    deleteSelection();
}

void DialogDesigner::paste()
{
    if (m_clip.isEmpty()) {
        beep();
        return;
    }
    // The copies keep their arrangement, with the group at the client area's top-left corner.
    double left = m_clipRects.first().x(), top = m_clipRects.first().y();
    for (const QRectF &r : m_clipRects) {
        left = std::min(left, r.x());
        top = std::min(top, r.y());
    }
    m_selection.clear();
    for (int k = 0; k < m_clip.size(); ++k) {
        DesignElement e = m_clip.at(k);
        e.params = WithGeometry(e, m_clipRects.at(k).translated(-left, -top), m_setup.grid);
        // Each copy gets a fresh name, computed against the names in use at that moment, so copies
        // pasted together do not collide.
        e.name = GeneratedName(e.kind, UsedNames(m_block));
        m_block.elements.append(e);
        m_selection.append(int(m_block.elements.size()) - 1);
    }
    markModified();
    displayForm();
    showProps();
}

void DialogDesigner::deleteSelection()
{
    if (m_selection.isEmpty()) {
        beep();
        return;
    }
    QList<int> sel = m_selection;
    std::sort(sel.begin(), sel.end());
    // Removal runs from the highest index down, so each index still points at the intended
    // element.
    for (int k = int(sel.size()) - 1; k >= 0; --k)
        m_block.elements.removeAt(sel.at(k));
    m_selection.clear();
    markModified();
    displayForm();
    selectWindow();
}

void DialogDesigner::applyProps()
{
    if (!m_props)
        return;
    const int index = current();
    DesignElement &e = index < 0 ? m_block.window : m_block.elements[index];
    // The values only apply to the item whose kind the property window shows. If the selection
    // changed to another kind, they are dropped.
    if (m_props->kind() != e.kind)
        return;
    QString params, error;
    int tab = index;
    // ApplyPropValues builds the new parameter text and may change the tab position. On failure,
    // the designer beeps, shows the error and leaves everything as it was.
    if (!ApplyPropValues(e, m_props->values(), params, &tab, &error)) {
        beep();
        if (m_setup.host)
            m_setup.host->messageBox(error, QStringLiteral("Eigenschaften"), Buttons::Ok, Icon::Warning);
        return;
    }
    if (params != e.params)
        markModified();
    e.params = params;
    if (index < 0) {
        // The window's place and size are now what the rows say.
        m_geometryChanged = false;
        const bool wasReady = m_ready;
        // m_ready is held false during placeWindow, so that the resize the rows cause is not taken
        // for a user resize. Resetting m_loadPos then makes moved() false at the new place.
        m_ready = false;
        placeWindow();
        m_ready = wasReady;
        m_loadPos = pos();
    } else {
        const int count = int(m_block.elements.size());
        // The tab value becomes a list index. Moving the element there changes its stacking as
        // well, and names are reassigned afterwards.
        tab = std::clamp(tab, 0, count - 1);
        if (tab != index) {
            m_block.elements.move(index, tab);
            markModified();
        }
        AssignNames(m_block);
        m_selection = {tab};
    }
    displayForm();
    showProps();
}

void DialogDesigner::chooseMore(int row)
{
    if (!m_props)
        return;
    const QVector<PropRow> rows = PropRows(m_props->kind());
    if (row < 0 || row >= rows.size())
        return;
    auto *edit = qobject_cast<QLineEdit *>(m_props->editor(row));
    if (!edit)
        return;
    // C rows get the colour chooser. F rows get a file dialog that starts in the script's folder,
    // and the path is shortened against the program folder. Either way, a cancelled choice leaves
    // the row alone.
    if (rows.at(row).field == u'C') {
        const QString given = edit->text();
        const QString chosen = m_setup.chooseColour(m_props, given);
        if (chosen == given)
            return;
        edit->setText(chosen);
    } else if (rows.at(row).field == u'F') {
        if (!m_setup.host)
            return;
        FileRequest request;
        request.title = QStringLiteral("Bild wählen");
        request.filters = {{QStringLiteral("Bilddateien"),
                            QStringLiteral("*.BMP;*.RLE;*.WMF;*.EMF;*.GIF;*.JPG;*.ICO;*.CUR")}};
        request.mustExist = true;
        request.folder = QFileInfo(m_setup.scriptFile).absolutePath();
        QString path;
        if (m_setup.host->chooseFile(request, path) != FileResult::Chosen || path.isEmpty())
            return;
        edit->setText(shortenedPath(path, m_setup.programDir));
    }
    // The chosen value is applied at once, just as if Set had been clicked.
    applyProps();
}

void DialogDesigner::showPreview()
{
    if (!m_setup.host)
        return;
    // The preview is created on first use and kept, so later previews reuse the same window.
    if (!m_preview)
        m_preview = std::make_unique<DisplayPreview>(*m_setup.host, m_setup.desktop, m_setup.scriptFile,
                                                     m_setup.programDir);
    m_preview->show(lines(), false);
}

void DialogDesigner::toClipboard() { emit linesToClipboard(lines()); }

void DialogDesigner::closeEvent(QCloseEvent *event)
{
    // A close that arrives after the question has already been answered goes through without
    // asking again.
    if (m_closing) {
        event->accept();
        return;
    }
    if ((m_modified || moved()) && m_setup.host) {
        const int answer = m_setup.host->messageBox(m_setup.existing
                                                        ? QStringLiteral("Veränderten Dialog in das Skript einsetzen?")
                                                        : QStringLiteral("Erstellten Dialog in das Skript einfügen?"),
                                                    QStringLiteral("Dialog übernehmen"), Buttons::YesNoCancel,
                                                    Icon::Question);
        // Cancel, or any answer other than Yes or No, keeps the designer open. No closes without
        // emitting accepted.
        if (answer != Answer::Yes && answer != Answer::No) {
            event->ignore();
            return;
        }
        if (answer == Answer::Yes)
            emit accepted(lines());
    }
    m_closing = true;
    if (m_preview)
        m_preview->close();
    if (m_props) {
        // The property window's place is saved in twips at 96 dpi under the same name showEvent
        // reads, so the next designer opens it there.
        if (!m_setup.settingsFile.isEmpty()) {
            const QRect g = m_props->geometry();
            WriteWindowPlace(QStringLiteral("Props"),
                             {int(g.x() * kTwipsPerPixel96), int(g.y() * kTwipsPerPixel96),
                              int(g.width() * kTwipsPerPixel96), int(g.height() * kTwipsPerPixel96)},
                             false, true, true, m_setup.settingsFile);
        }
        m_props->hide();
    }
    event->accept();
    emit closed();
}

} // namespace velmo
