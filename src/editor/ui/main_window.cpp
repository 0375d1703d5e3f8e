// frmVelmo: layout, list behaviour, palette, file commands and the quit routine.
#include "main_window.h"

#include "help_window.h"
#include "editing_commands.h"
#include "run_commands.h"
#include "platform/units.h"
#include "script_model.h"
#include "editor/core/beeper.h"
#include "editor/core/collation.h"
#include "editor/core/paths.h"
#include "editor/core/render.h"
#include "host/input_dialog.h"
#include "interpreter/expression.h"
#include "interpreter/interpreter.h"
#include "platform/host.h"
#include "script/catalogue.h"
#include "script/paths.h"

#include "editor/ui/command_dialogs.h"
#include "editor/ui/options_dialog.h"
#include "editor/ui/script_chooser.h"
#include "editor/ui/script_settings.h"
#if __has_include("editor/ui/edit_dialog.h")
#include "editor/ui/edit_dialog.h"
// Defined only when the generic edit dialog header is present; EditCurrentLine then edits through
// EditWithTemplate instead of a raw parameter input box.
#define VELMO_HAS_EDIT_DIALOG 1
#endif

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

namespace velmo {

namespace {

// Used as the window title and as the caption of the editor's message boxes and file filters.
const QString kProduct = QStringLiteral("Velmo 2.0");

// Adds 0.5 before truncating, so non-negative values round to the nearest whole pixel or twip; the
// window place is stored in twips and converted both ways through these two helpers.
int twipsToPixels(double twips) { return int(twips / kTwipsPerPixel96 + 0.5); }
int pixelsToTwips(int pixels) { return int(pixels * kTwipsPerPixel96 + 0.5); }

QString programVersion()
{
    const QString v = QCoreApplication::applicationVersion();
    // Falls back to a fixed text when the application sets no version of its own.
    return v.isEmpty() ? QStringLiteral("1.2.0") : v;
}

// The first local file of a desktop drop, when it is a script.
QString droppedScript(const QMimeData *data)
{
    // Only the first URL of a drop counts; it must be a local file whose name ends in .VLM, in any
    // case, otherwise the result is empty and canDrop refuses the drop.
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return {};
    const QUrl url = data->urls().first();
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    return path.endsWith(QLatin1String(".VLM"), Qt::CaseInsensitive) ? path : QString();
}

// Pictures of the toolbar: drawn here, so the program needs no picture files.
QIcon drawnIcon(int index)
{
    // Drawn at twice the size, so they stay sharp on scaled screens.
    QPixmap p(32, 32);
    // With a ratio of 2 the 32-pixel map is painted in 16×16 logical coordinates, which is why
    // every shape below stays inside 0..16.
    p.setDevicePixelRatio(2);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 40, 40);
    g.setPen(QPen(ink, 1));
    // The cases follow the tool indexes of ToolSpecs; an index with no case here gives a
    // transparent, empty icon.
    switch (index) {
    case 3: // cut
        g.setBrush(Qt::white);
        g.drawRect(QRectF(2.5, 2.5, 9, 11));
        g.setPen(QPen(QColor(200, 30, 30), 2));
        g.drawLine(8, 8, 14, 14);
        g.drawLine(14, 8, 8, 14);
        break;
    case 4: // copy
        g.setBrush(Qt::white);
        g.drawRect(QRectF(1.5, 1.5, 8, 10));
        g.drawRect(QRectF(6.5, 4.5, 8, 10));
        break;
    case 5: // paste
        g.setBrush(QColor(200, 160, 90));
        g.drawRect(QRectF(2.5, 2.5, 10, 12));
        g.setBrush(Qt::white);
        g.drawRect(QRectF(5.5, 5.5, 8, 9));
        break;
    case 6: // search
        g.setPen(QPen(ink, 1.6));
        g.drawEllipse(QRectF(2, 2, 8, 8));
        g.drawLine(QPointF(9, 9), QPointF(14, 14));
        break;
    case 7: // edit
        g.setBrush(QColor(240, 200, 60));
        g.drawPolygon(QPolygonF({QPointF(3, 13), QPointF(4, 10), QPointF(12, 2), QPointF(14, 4), QPointF(6, 12)}));
        break;
    case 8: // comment
        g.setPen(QPen(QColor(30, 30, 160), 2));
        g.drawLine(2, 8, 6, 8);
        g.drawLine(9, 8, 13, 8);
        break;
    case 10: // run from here
        g.setBrush(QColor(30, 150, 30));
        g.setPen(Qt::NoPen);
        g.drawRect(2, 3, 2, 10);
        g.drawPolygon(QPolygonF({QPointF(6, 3), QPointF(14, 8), QPointF(6, 13)}));
        break;
    case 13: // breakpoint
        // The breakpoint tool returns the model's own stop icon, so the toolbar and the list's
        // icon column show the same picture.
        return ScriptModel::stopIcon();
    case 14: { // help
        g.setBrush(QColor(40, 100, 200));
        g.setPen(Qt::NoPen);
        g.drawEllipse(QRectF(1, 1, 14, 14));
        QFont f = g.font();
        f.setBold(true);
        f.setPixelSize(11);
        g.setFont(f);
        g.setPen(Qt::white);
        g.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case 16: // script settings
        g.setBrush(QColor(220, 220, 220));
        g.drawRect(QRectF(2.5, 2.5, 11, 11));
        g.drawLine(5, 6, 11, 6);
        g.drawLine(5, 9, 11, 9);
        g.drawLine(5, 12, 9, 12);
        break;
    default:
        break;
    }
    return QIcon(p);
}

QIcon toolIcon(QStyle *style, int index)
{
    // A few tools take the platform style's standard icons; all the others are drawn by drawnIcon.
    switch (index) {
    case 0: return style->standardIcon(QStyle::SP_FileIcon);
    case 1: return style->standardIcon(QStyle::SP_DialogOpenButton);
    case 2: return style->standardIcon(QStyle::SP_DialogSaveButton);
    case 9: return style->standardIcon(QStyle::SP_MediaPlay);
    case 11: return style->standardIcon(QStyle::SP_MediaSkipForward);
    case 12: return style->standardIcon(QStyle::SP_MediaStop);
    case 15: return style->standardIcon(QStyle::SP_ArrowBack);
    default: return drawnIcon(index);
    }
}

QIcon programIcon()
{
    // Unlike the tool icons this one has no device pixel ratio set, so it is drawn directly in
    // 32×32 device pixels.
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(30, 80, 170));
    g.setPen(Qt::NoPen);
    g.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    g.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.drawPolyline(QPolygonF({QPointF(8, 8), QPointF(16, 24), QPointF(24, 8)}));
    return QIcon(p);
}

// LV1: keys, presses, line drags and drops go to the window; rows come from ScriptModel.
class ScriptList : public QTreeView {
public:
    // Qt's built-in dragging is off because drags are started by hand in mouseMoveEvent with the
    // editor's own MIME format, and the drop indicator is off because drawRow paints its own
    // frame.
    ScriptList(MainWindow *window, QWidget *parent) : QTreeView(parent), m_window(window)
    {
        setMouseTracking(true);
        setAcceptDrops(true);
        setDragEnabled(false);
        setDropIndicatorShown(false);
    }

    int dropRow() const { return m_dropRow; }
    void setDropRow(int row)
    {
        // Repaints only when the row really changes, since dragMoveEvent calls this for every
        // mouse move during a drag.
        if (row == m_dropRow)
            return;
        m_dropRow = row;
        viewport()->update();
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // The window gets each key first; only keys it leaves unhandled reach the view's default
        // navigation.
        if (m_window->listKey(e->key(), e->modifiers(), e->text()))
            return;
        QTreeView::keyPressEvent(e);
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        // Any press in the list stops a running script first, before the selection can change
        // under it.
        m_window->stopRun();
        const QModelIndex at = indexAt(e->position().toPoint());
        // A right press never reaches the base class; listRightPress does the selecting itself so
        // a multi-row selection can survive the press.
        if (e->button() == Qt::RightButton) {
            m_window->listRightPress(at.isValid() ? at.row() : -1, e->globalPosition().toPoint(), e->modifiers());
            return;
        }
        QTreeView::mousePressEvent(e);
        if (e->button() != Qt::LeftButton)
            return;
        setDropRow(-1);
        // Recorded at the press because the double-click event that follows uses it to choose
        // between the breakpoint and the editor.
        m_inIconColumn = e->position().x() <= columnWidth(0);
        m_dragSource = -1;
        const int last = model()->rowCount() - 1;
        // A drag candidate needs a left press on a real script line: not the last row, not the
        // icon column, and without Shift, which extends the selection instead.
        if (at.isValid() && at.row() != last && !m_inIconColumn && !(e->modifiers() & Qt::ShiftModifier)) {
            m_dragSource = at.row();
            m_dragStart = e->position().toPoint();
        }
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        // While a drag candidate exists, small moves are swallowed so the base class does not
        // start extending the selection.
        if ((e->buttons() & Qt::LeftButton) && m_dragSource >= 0) {
            // 60 twips, as the list always measured it.
            const int threshold = std::max(1, twipsToPixels(60));
            const QPoint d = e->position().toPoint() - m_dragStart;
            if (std::abs(d.x()) > threshold || std::abs(d.y()) > threshold) {
                const int source = m_dragSource;
                // Cleared before exec, which blocks until the drop, so no second drag can start
                // from the same press.
                m_dragSource = -1;
                auto *drag = new QDrag(this);
                auto *mime = new QMimeData;
                // The MIME data holds the source row as decimal text; dropOnList parses it back
                // and refuses anything that is not a valid row.
                mime->setData(QLatin1String(kLineMime), QByteArray::number(source));
                drag->setMimeData(mime);
                drag->exec(Qt::MoveAction);
                return;
            }
            return;
        }
        // Hover text in the status bar is shown only when no button is held, so a drag does not
        // keep rewriting it.
        if (!(e->buttons() & Qt::LeftButton)) {
            const QModelIndex at = indexAt(e->position().toPoint());
            m_window->showRowHover(at.isValid() ? at.row() : -1);
        }
        QTreeView::mouseMoveEvent(e);
    }

    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // A release ends any pending drag candidate, so a later move without a press cannot start
        // a drag.
        m_dragSource = -1;
        QTreeView::mouseReleaseEvent(e);
    }

    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        // Only a double click on a row acts; the base handler is skipped, so the view never opens
        // its own editor.
        if (e->button() == Qt::LeftButton && indexAt(e->position().toPoint()).isValid())
            m_window->listDoubleClick(m_inIconColumn);
    }

    void dragEnterEvent(QDragEnterEvent *e) override
    {
        if (m_window->canDrop(e->mimeData())) {
            // Dropped files are copied in while rows and palette commands are moved, which sets
            // the cursor shown during the drag.
            e->setDropAction(e->mimeData()->hasUrls() ? Qt::CopyAction : Qt::MoveAction);
            e->accept();
        } else {
            e->ignore();
        }
    }

    void dragMoveEvent(QDragMoveEvent *e) override
    {
        if (!m_window->canDrop(e->mimeData())) {
            e->ignore();
            return;
        }
        const QModelIndex at = indexAt(e->position().toPoint());
        setDropRow(at.isValid() ? at.row() : -1);
        e->setDropAction(e->mimeData()->hasUrls() ? Qt::CopyAction : Qt::MoveAction);
        e->accept();
    }

    void dragLeaveEvent(QDragLeaveEvent *e) override
    {
        setDropRow(-1);
        e->accept();
    }

    void dropEvent(QDropEvent *e) override
    {
        const QModelIndex at = indexAt(e->position().toPoint());
        // The target is the highlighted row if one is set, else the row under the pointer, else
        // the last row of the model.
        const int row = m_dropRow >= 0 ? m_dropRow : at.isValid() ? at.row() : model()->rowCount() - 1;
        setDropRow(-1);
        if (!m_window->canDrop(e->mimeData())) {
            e->ignore();
            return;
        }
        e->setDropAction(e->mimeData()->hasUrls() ? Qt::CopyAction : Qt::MoveAction);
        e->accept();
        // The drop ends the drag first; opening boxes inside it would block the source.
        const QMimeData *data = e->mimeData();
        // The drag's MIME data is no longer available once this event returns, so a full copy is
        // made and handed to the queued call, which deletes it afterwards.
        auto *copy = new QMimeData;
        for (const QString &f : data->formats())
            copy->setData(f, data->data(f));
        if (data->hasUrls())
            copy->setUrls(data->urls());
        // Running on the next pass of the event loop lets drag->exec in the source return before
        // dropOnList may open dialogs or message boxes.
        QTimer::singleShot(0, m_window, [w = m_window, copy, row] {
            w->dropOnList(copy, row);
            delete copy;
        });
    }

    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QTreeView::drawRow(painter, option, index);
        // The drop target gets a 2-pixel frame in the highlight colour, inset by one pixel so the
        // neighbouring rows do not cover it.
        if (index.row() == m_dropRow) {
            painter->save();
            painter->setPen(QPen(palette().highlight().color(), 2));
            painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
            painter->restore();
        }
    }

private:
    MainWindow *m_window;
    int m_dragSource = -1;
    QPoint m_dragStart;
    bool m_inIconColumn = false;
    int m_dropRow = -1;
};

// L_Commands: a move with the button down drags the command onto the list.
class CommandPalette : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        // The base class runs first so the pressed item becomes current; a non-left press or a
        // press on empty space gives row -1 and so no drag.
        QListWidget::mousePressEvent(e);
        m_pressRow = e->button() == Qt::LeftButton ? indexAt(e->position().toPoint()).row() : -1;
        m_pressAt = e->position().toPoint();
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        if ((e->buttons() & Qt::LeftButton) && m_pressRow >= 0) {
            // Uses the platform's drag distance as a Manhattan length, unlike the script list,
            // which uses its own twip threshold per axis.
            if ((e->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
                QListWidgetItem *it = item(m_pressRow);
                m_pressRow = -1;
                if (!it)
                    return;
                auto *drag = new QDrag(this);
                auto *mime = new QMimeData;
                // The MIME data carries the command code from the item's UserRole, which
                // dropOnList turns into a new line.
                mime->setData(QLatin1String(kCommandMime), QByteArray::number(it->data(Qt::UserRole).toInt()));
                drag->setMimeData(mime);
                drag->exec(Qt::CopyAction | Qt::MoveAction);
            }
            // Moves with the button down on an item are swallowed until a drag starts, so the
            // palette's selection does not follow the mouse.
            return;
        }
        QListWidget::mouseMoveEvent(e);
    }

private:
    int m_pressRow = -1;
    QPoint m_pressAt;
};

} // namespace

// ------------------------------------------------------------------------------------------

MainWindow::MainWindow(Interpreter &interpreter, Host &host, Beeper &beeper, const EditorPaths &paths,
                       QWidget *parent)
    : QMainWindow(parent),
      m_interpreter(interpreter),
      m_host(host),
      m_beeper(beeper),
      m_paths(paths),
      m_settings(ReadSettings(paths.settingsFile)),
      m_document(interpreter.script),
      m_recent(8, paths.registryFile)
{
    setObjectName(QStringLiteral("frmVelmo"));
    setWindowTitle(kProduct);
    setWindowIcon(programIcon());
    setAcceptDrops(false);
    // The interpreter is told it runs inside the editor, and that stopping a run must not end the
    // program.
    m_interpreter.inEditor = true;
    m_interpreter.endsProgramOnStop = false;
    // Without a given program folder, the executable's folder is used for relative paths and the
    // association paths.
    if (m_paths.programDir.isEmpty())
        m_paths.programDir = QCoreApplication::applicationDirPath();
    // The document's AutoAdd follows the settings; insertAt and settingsChanged copy it again, so
    // a change in the options takes effect on the next insert.
    m_document.AutoAdd = m_settings.AutoAdd;

    // The order matters: the action table must exist before buildWidgets connects the tool buttons
    // to its actions, the model before the list is given it, and the menus before registerHandlers
    // fills in what they trigger.
    m_actions = std::make_unique<ActionTable>(this);
    m_actions->setStopRun([this] { stopRun(); });
    m_model = new ScriptModel(m_document, this);
    m_model->setSettings(m_settings);
    buildWidgets();
    buildMenus();
    registerHandlers();

    m_recent.load();
    updateRecentMenu();
    m_document.clearUndo();
    // The internal line clipboard starts with a single empty line, and Paste stays unavailable
    // until copyLines fills the clipboard and enables it.
    m_document.LineClipboard = {ScriptLine()};
    m_actions->setAvailable(ActionId::Paste, false);
    m_actions->action(ActionId::ShowExecutedLine)->setChecked(m_settings.ZeigeZeile);
    m_actions->action(ActionId::ShowPalette)->setChecked(true);
    m_actions->action(ActionId::HideRare)->setChecked(m_settings.DoHide);
    connect(&m_document, &EditorDocument::undoChanged, this, &MainWindow::updateUndo);
    // From the event loop, once every RunScript frame has returned.
    connect(&m_interpreter, &Interpreter::runUnwound, this, &MainWindow::runDeferred, Qt::QueuedConnection);
    // The focus decides whether the edit button edits the current line or inserts the palette
    // command.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { updateEditButton(now); });
    updateUndo();
    // Runs after buildWidgets, so the window's minimum size is known when the saved place is
    // checked against it.
    applyWindowPlace();
    FillCommandList();
    setScriptCaption();
}

MainWindow::~MainWindow()
{
    // The help window is created without a parent, so the main window has to delete it itself if
    // it still exists.
    if (m_help)
        delete m_help;
}

void MainWindow::buildWidgets()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("Client"));
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->setSpacing(4);

    // Toolbar strip with the title box.
    m_toolStrip = new QWidget(central);
    m_toolStrip->setObjectName(QStringLiteral("Rahmen"));
    // The event filter shows the status-bar info text when the mouse enters the strip.
    m_toolStrip->installEventFilter(this);
    auto *strip = new QHBoxLayout(m_toolStrip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(1);
    // Buttons are square and at least 315 twips wide, or larger when the font needs more room.
    const int buttonSize = std::max(twipsToPixels(315), fontMetrics().height() + 6);
    for (const ToolSpec &t : ToolSpecs()) {
        auto *b = new QToolButton(m_toolStrip);
        b->setObjectName(QStringLiteral("F_Icon%1").arg(t.index));
        b->setToolTip(QString::fromUtf16(t.tooltip));
        b->setIcon(toolIcon(style(), t.index));
        b->setIconSize(QSize(16, 16));
        b->setAutoRaise(true);
        b->setFixedSize(buttonSize, buttonSize);
        b->setFocusPolicy(Qt::NoFocus);
        // Each button starts disabled and from then on follows its action's enabledChanged signal.
        b->setEnabled(false);
        QAction *a = m_actions->action(t.action);
        // Clicks go through the action table's trigger, the same path as the menus and keys.
        connect(b, &QToolButton::clicked, this, [this, id = t.action] { m_actions->trigger(id); });
        connect(a, &QAction::enabledChanged, b, &QWidget::setEnabled);
        // The buttons are kept by tool index, because the search button and the undo button are
        // reached later through m_tools[6] and m_tools[15].
        m_tools[t.index] = b;
        strip->addWidget(b);
        // Extra gaps after these indexes split the toolbar into groups.
        if (t.index == 2 || t.index == 5 || t.index == 8 || t.index == 13 || t.index == 15)
            strip->addSpacing(6);
    }
    // Right mouse press on the search button: search next.
    m_tools[6]->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tools[6], &QWidget::customContextMenuRequested, this,
            [this] { m_actions->trigger(ActionId::SearchNext); });
    strip->addSpacing(8);
    auto *titleLabel = new QLabel(QStringLiteral("&Titel:"), m_toolStrip);
    titleLabel->setObjectName(QStringLiteral("L_Titel"));
    strip->addWidget(titleLabel);
    m_title = new QLineEdit(m_toolStrip);
    m_title->setObjectName(QStringLiteral("T_Titel"));
    m_title->installEventFilter(this);
    titleLabel->setBuddy(m_title);
    strip->addWidget(m_title, 1);
    // textEdited fires only on the user's typing, not on setText, so loading a script's title
    // never marks the script modified; typing the same text again also leaves it unmodified.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_document.script().header.Title != text) {
            m_document.script().header.Title = text;
            m_document.setModified(true);
        }
    });
    outer->addWidget(m_toolStrip);

    auto *frames = new QHBoxLayout;
    frames->setSpacing(6);
    outer->addLayout(frames, 1);

    // Palette frame.
    m_paletteFrame = new QGroupBox(QStringLiteral("Be&fehle"), central);
    m_paletteFrame->setObjectName(QStringLiteral("Fr_Commands"));
    m_paletteFrame->installEventFilter(this);
    auto *pl = new QVBoxLayout(m_paletteFrame);
    pl->setContentsMargins(6, 6, 6, 6);
    m_palette = new CommandPalette(m_paletteFrame);
    m_palette->setObjectName(QStringLiteral("L_Commands"));
    m_palette->setMouseTracking(true);
    m_palette->setDragEnabled(false);
    m_palette->installEventFilter(this);
    pl->addWidget(m_palette, 1);
    m_description = new QLabel(m_paletteFrame);
    m_description->setObjectName(QStringLiteral("L_Beschr"));
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_description->setFrameShape(QFrame::StyledPanel);
    m_description->setMinimumHeight(fontMetrics().lineSpacing() * 3 + 8);
    m_description->installEventFilter(this);
    m_description->setVisible(m_settings.ZeigeBeschr);
    pl->addWidget(m_description);
    int widest = 0;
    // The width is taken from all command codes, hidden ones included, so refilling the palette
    // never changes the frame's width; the scroll bar and 40 pixels of margin are added.
    for (int code = 1; code <= Cmd::Last; ++code)
        widest = std::max(widest, fontMetrics().horizontalAdvance(CommandName(code)));
    m_paletteFrame->setFixedWidth(widest + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 40);
    frames->addWidget(m_paletteFrame);
    connect(m_palette, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 comes while the list is cleared; every other row sets the help topic (1000 +
        // code) and the description.
        if (row < 0)
            return;
        const int code = m_palette->item(row)->data(Qt::UserRole).toInt();
        m_helpTopic = 1000 + code;
        ShowCommandInfo(code);
    });
    connect(m_palette, &QListWidget::itemDoubleClicked, this, [this] { m_actions->trigger(ActionId::InsertCommand); });
    // itemEntered needs the mouse tracking switched on above; it shows the hovered command in the
    // status bar without changing the selection.
    connect(m_palette, &QListWidget::itemEntered, this, [this](QListWidgetItem *it) {
        const CommandInfo info = GetCommandInfo(it->data(Qt::UserRole).toInt());
        setInfo(info.Name + QStringLiteral(": ") + info.Description);
    });

    // Script frame.
    m_scriptFrame = new QGroupBox(QStringLiteral("&Skript"), central);
    m_scriptFrame->setObjectName(QStringLiteral("Fr_Script"));
    m_scriptFrame->installEventFilter(this);
    auto *sl = new QGridLayout(m_scriptFrame);
    sl->setContentsMargins(6, 4, 6, 6);
    m_lineCounter = new QLabel(m_scriptFrame);
    m_lineCounter->setObjectName(QStringLiteral("L_Zeile"));
    m_lineCounter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The line counter is made to look clickable; the event filter turns a press on it into the
    // go-to action.
    m_lineCounter->setCursor(Qt::PointingHandCursor);
    m_lineCounter->setToolTip(QStringLiteral("Gehe zu Zeile"));
    m_lineCounter->installEventFilter(this);
    sl->addWidget(m_lineCounter, 0, 0, 1, 3);
    auto *list = new ScriptList(this, m_scriptFrame);
    m_list = list;
    m_list->setObjectName(QStringLiteral("LV1"));
    m_list->setModel(m_model);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setItemsExpandable(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->header()->setStretchLastSection(true);
    m_list->header()->setMinimumSectionSize(8);
    // Column 0 holds only the 16-pixel line icons; ScriptList uses this column's width to tell a
    // press in the icon column from one in the text.
    m_list->setColumnWidth(0, 22);
    m_list->setIconSize(QSize(16, 16));
    m_list->installEventFilter(this);
    sl->addWidget(m_list, 1, 0, 1, 3);
    // Every selection change is mirrored into the document's SelFirst and SelLast, which the
    // editing commands read.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateSelection(); });
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &now) {
        // The last valid current row is remembered, because a model reset clears the view's
        // current index and ShowScript then falls back to m_lastRow.
        if (now.isValid())
            m_lastRow = now.row();
        UpdateSelection();
        ShowLineInfo();
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_edit = new QPushButton(QStringLiteral("B&earbeiten"), m_scriptFrame);
    m_edit->setObjectName(QStringLiteral("B_Edit"));
    m_edit->setDefault(true);
    connect(m_edit, &QPushButton::clicked, this, [this] {
        // One button with two roles: updateEditButton sets m_editInserts when the palette has
        // focus, so the button inserts the command instead of editing the line.
        if (m_editInserts)
            m_actions->trigger(ActionId::InsertCommand);
        else
            m_actions->trigger(ActionId::EditLine);
    });
    buttons->addWidget(m_edit);
    m_start = new QPushButton(QStringLiteral("[F5] = Start"), m_scriptFrame);
    m_start->setObjectName(QStringLiteral("B_Start"));
    m_start->setEnabled(false);
    connect(m_start, &QPushButton::clicked, this, [this] { m_actions->trigger(ActionId::Run); });
    connect(m_actions->action(ActionId::Run), &QAction::enabledChanged, m_start, &QWidget::setEnabled);
    buttons->addWidget(m_start);
    buttons->addStretch(1);
    sl->addLayout(buttons, 2, 0, 1, 2);
    m_upDown = new QScrollBar(Qt::Vertical, m_scriptFrame);
    m_upDown->setObjectName(QStringLiteral("VS_UpDown"));
    // The scroll bar rests at 0 in the range -1..1, so a click on an arrow only ever gives -1 or
    // +1.
    m_upDown->setRange(-1, 1);
    m_upDown->setValue(0);
    m_upDown->setFixedHeight(m_edit->sizeHint().height());
    m_upDown->setToolTip(QStringLiteral("Zeile nach oben / unten verschieben"));
    m_upDown->setFocusPolicy(Qt::NoFocus);
    connect(m_upDown, &QScrollBar::valueChanged, this, [this](int v) {
        if (v == 0)
            return;
        // Setting the value back to 0 is blocked from re-entering this handler; then the line
        // moves by the arrow's value, e.g. the down arrow gives 1 and moveLine(1).
        QSignalBlocker block(m_upDown);
        m_upDown->setValue(0);
        moveLine(v);
    });
    sl->addWidget(m_upDown, 2, 2, Qt::AlignRight);
    sl->setRowStretch(1, 1);
    frames->addWidget(m_scriptFrame, 1);

    setCentralWidget(central);

    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("P_Status"));
    m_info = new QLabel(bar);
    m_info->setObjectName(QStringLiteral("Info"));
    m_status = new QLabel(bar);
    m_status->setObjectName(QStringLiteral("Status"));
    // Wide enough for its longest expected state text, so the status bar does not jump when the
    // text changes.
    m_status->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Unterbrechung ")) + 16);
    bar->addWidget(m_info, 1);
    bar->addPermanentWidget(m_status);
    setStatusBar(bar);

    // Minimum size given in twips and converted to pixels.
    setMinimumSize(twipsToPixels(7100), twipsToPixels(3300));
    setTabOrder(m_title, m_palette);
    setTabOrder(m_palette, m_list);
    setTabOrder(m_list, m_edit);
    setTabOrder(m_edit, m_start);
}

void MainWindow::buildMenus()
{
    const auto menus = m_actions->buildMenuBar(menuBar());
    m_fileMenu = menus[size_t(MenuId::File)];
    m_editMenu = menus[size_t(MenuId::Edit)];
    // The recent scripts stand above "&Ende".
    QAction *quit = m_actions->action(ActionId::Quit);
    // The separator is placed directly above "&Ende", and the recent-script actions go in before
    // it one by one, so slot 0 ends up at the top.
    m_recentSeparator = m_fileMenu->insertSeparator(quit);
    for (int i = 0; i < m_recent.MaxMRU(); ++i) {
        auto *a = new QAction(m_fileMenu);
        a->setObjectName(QStringLiteral("M_Recent%1").arg(i));
        // Hidden until updateRecentMenu has a caption for the slot.
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, i] { OpenRecent(i); });
        m_fileMenu->insertAction(m_recentSeparator, a);
        m_recentActions.append(a);
    }
    // A second separator above the first slot closes the recent-script block off from the commands
    // above it.
    m_fileMenu->insertSeparator(m_recentActions.first());
    // Opening the File or Edit menu stops a running script.
    connect(m_fileMenu, &QMenu::aboutToShow, this, [this] { stopRun(); });
    connect(m_editMenu, &QMenu::aboutToShow, this, [this] {
        stopRun();
        // Paste is re-checked whenever the Edit menu opens, since the line clipboard can change
        // without the menu knowing.
        m_actions->setAvailable(ActionId::Paste, m_document.hasClipboardLines());
    });
    m_popup = m_actions->buildContextMenu(this);
    // The default action is shown bold and is offered at the pointer when the popup opens.
    m_popup->setDefaultAction(m_actions->contextAction("Mp_Bearbeiten"));
}

void MainWindow::registerHandlers()
{
    ActionTable &a = *m_actions;
    // These objects are not stored here; by their declarations they register their own handlers in
    // the window's action table.
    new EditingCommands(*this, m_host, m_beeper, m_paths.programDir);
    new RunCommands(*this, m_interpreter, m_host, m_beeper);
    new ScriptSettingsCommands(*this, m_host, m_beeper, m_paths.programDir);
    a.setHandler(ActionId::NewScript, [this] { NewScript(); });
    a.setHandler(ActionId::Open, [this] { OpenCommand(false); });
    a.setHandler(ActionId::Append, [this] { OpenCommand(true); });
    a.setHandler(ActionId::Save, [this] { SaveCurrentScript(); });
    a.setHandler(ActionId::SaveAs, [this] { SaveAs(); });
    a.setHandler(ActionId::Quit, [this] {
        // During a run, quitting waits until the run has unwound; runDeferred then calls
        // requestQuit.
        if (deferWhileRunning({}, true))
            return;
        // requestQuit sets m_quitAllowed, so the closeEvent that close() sends accepts without
        // asking a second time.
        if (requestQuit())
            close();
    });
    a.setHandler(ActionId::Undo, [this] {
        int line = 0;
        // DoUndo reports the line to show, and the list is redrawn only when something was undone.
        if (m_document.DoUndo(&line))
            ShowScript(line);
        m_list->setFocus();
    });
    a.setHandler(ActionId::EditLine, [this] { EditCurrentLine(); });
    a.setHandler(ActionId::DeleteLines, [this] { deleteLines(); });
    a.setHandler(ActionId::InsertCommand, [this] { InsertPaletteCommand(); });
    a.setHandler(ActionId::Cut, [this] {
        // Cut is a copy followed by a delete; without a current row neither runs.
        if (currentIndex() < 0)
            return;
        copyLines();
        deleteLines();
    });
    a.setHandler(ActionId::Copy, [this] { copyLines(); });
    a.setHandler(ActionId::ScriptToClipboard, [this] {
        const Script &s = m_document.script();
        // Gives the title, a tab and the file name in parentheses, a blank line, then every model
        // row including the last one, each ending in CR LF.
        QString text = s.header.Title + QStringLiteral("\t(") + s.header.FileName + QStringLiteral(")\r\n\r\n");
        for (int row = 0; row < m_model->rowCount(); ++row)
            text += m_model->rowText(row) + QStringLiteral("\r\n");
        QApplication::clipboard()->setText(text);
    });
    a.setHandler(ActionId::Paste, [this] { pasteLines(); });
    a.setHandler(ActionId::Duplicate, [this] { duplicateLine(); });
    a.setHandler(ActionId::InsertEmptyLine, [this] { insertEmptyLine(); });
    a.setHandler(ActionId::InsertComment, [this] {
        const int index = currentIndex();
        // A comment or label line with a default text is inserted above the current row and its
        // editor opened; insertAndEdit removes it again if that edit is cancelled.
        if (index >= 0)
            insertAndEdit(ScriptLine{Cmd::Kommentar, QStringLiteral("Kommentar"), 0}, index);
    });
    a.setHandler(ActionId::InsertLabel, [this] {
        const int index = currentIndex();
        if (index >= 0)
            insertAndEdit(ScriptLine{Cmd::Marke, QStringLiteral("Marke"), 0}, index);
    });
    a.setHandler(ActionId::ShowExecutedLine, [this] {
        // The handler runs after the check state has toggled, so isChecked() is already the new
        // value.
        m_settings.ZeigeZeile = m_actions->action(ActionId::ShowExecutedLine)->isChecked();
    });
    a.setHandler(ActionId::ShowPalette, [this] {
        m_paletteFrame->setVisible(m_actions->action(ActionId::ShowPalette)->isChecked());
    });
    a.setHandler(ActionId::HideRare, [this] {
        m_settings.DoHide = m_actions->action(ActionId::HideRare)->isChecked();
        FillCommandList();
    });
    a.setHandler(ActionId::Options, [this] {
        // The association paths given to the options dialog are built from the program folder, the
        // running executable and the registry file.
        const AssociationPaths links{AssociatedRuntimePath(m_paths.programDir),
                                     AssociatedEditorPath(m_paths.programDir, QCoreApplication::applicationFilePath()),
                                     m_paths.registryFile};
        if (ShowOptionsDialog(this, m_settings, m_host, m_beeper, links))
            settingsChanged();
    });
    a.setHandler(ActionId::ChooseRare, [this] {
        // The palette is refilled only when the choice of rarely used commands was confirmed.
        if (ChooseRareCommands(this, m_settings, m_host, m_beeper, m_paths.settingsFile))
            FillCommandList();
    });
    a.setHandler(ActionId::Help, [this] { showHelp(); });
    a.setHandler(ActionId::About, [this] {
        m_host.messageBox(kProduct + QStringLiteral("\nVersion ") + programVersion()
                              + QStringLiteral("\n\nSkripteditor für Velmo-Skripte (.VLM)"),
                          QStringLiteral("Über Velmo"), Buttons::Ok, Icon::Information);
    });
}

// ------------------------------------------------------------------------------- the list

int MainWindow::currentIndex() const
{
    const QModelIndex i = m_list->currentIndex();
    // -1 when the view has no current row.
    return i.isValid() ? i.row() : -1;
}

void MainWindow::ShowScript(int index, bool keepView)
{
    // A rebuild after lines came or went has reset the view's current row: the one it had
    // before is remembered.
    if (index < 0)
        index = currentIndex() >= 0 ? currentIndex() : m_lastRow;
    // When no row is known at all, the scroll position is kept as well as when the caller asks for
    // it.
    const bool keep = keepView || index < 0;
    // The position is read before refresh, because the model reset moves the scroll bar.
    const int scroll = m_list->verticalScrollBar()->value();
    m_model->refresh();
    const int rows = m_model->rowCount();
    if (keep) {
        // After a reset the view lays its rows out lazily; the old position needs them now.
        m_list->doItemsLayout();
        m_list->verticalScrollBar()->setValue(scroll);
    }
    // The last row of the model is never selected here; it falls back to the row above it.
    // Example: with 5 rows, index 4 selects row 3, while index 2 selects row 2.
    if (index >= 0 && index + 1 < rows)
        SelectLine(index);
    else
        SelectLine(rows - 2);
    // With an empty script rows - 2 is -1, which SelectLine ignores, so the only row left, row 0,
    // is selected instead.
    if (currentIndex() < 0 && rows > 0)
        SelectLine(0);
    ShowLineInfo();
}

void MainWindow::SelectLine(int index)
{
    // Accepts every model row, the last one included; out-of-range indexes do nothing.
    if (index < 0 || index > m_model->rowCount() - 1)
        return;
    // Column 1 is the text column; with row selection the whole row is selected anyway.
    const QModelIndex i = m_model->index(index, 1);
    QItemSelectionModel *sel = m_list->selectionModel();
    sel->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // SelFirst and SelLast are set directly, since the selection is now this single row.
    m_document.SelFirst = m_document.SelLast = index;
    m_list->scrollTo(i);
}

void MainWindow::ClearSelection()
{
    m_list->selectionModel()->clearSelection();
    // Clears a drop frame that may still be showing.
    static_cast<ScriptList *>(m_list)->setDropRow(-1);
}

void MainWindow::DoSelectBlock(int firstRow, int lastRow)
{
    // The rows are 1-based and inclusive: the first is clamped to 1..rows and the last to
    // first..rows. Example: pasteLines at index 4 with 3 lines passes 5 and 7, which selects
    // zero-based rows 4 to 6.
    const int rows = m_model->rowCount();
    firstRow = qBound(1, firstRow, rows);
    lastRow = qBound(firstRow, lastRow, rows);
    QItemSelectionModel *sel = m_list->selectionModel();
    // The current index moves without NoUpdate touching the selection, which the next call then
    // replaces as a whole.
    sel->setCurrentIndex(m_model->index(firstRow - 1, 1), QItemSelectionModel::NoUpdate);
    sel->select(QItemSelection(m_model->index(firstRow - 1, 0), m_model->index(lastRow - 1, 1)),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Scrolling to the last row first and then the first leaves the top of the block in view when
    // it does not fit.
    m_list->scrollTo(m_model->index(lastRow - 1, 1));
    m_list->scrollTo(m_model->index(firstRow - 1, 1));
    UpdateSelection();
}

void MainWindow::UpdateSelection()
{
    const int current = currentIndex();
    // Both ends start at the current row (-1 when there is none), and each selection range widens
    // them. With no current row and no selection both stay -1.
    int first = current, last = current;
    for (const QItemSelectionRange &r : m_list->selectionModel()->selection()) {
        first = first < 0 ? r.top() : std::min(first, r.top());
        last = std::max(last, r.bottom());
    }
    m_document.SelFirst = first;
    m_document.SelLast = last;
}

void MainWindow::ShowLineInfo()
{
    const int row = currentIndex();
    const int rows = m_model->rowCount();
    // Nothing changes without a current row, so the counter keeps its last text.
    if (rows <= 0 || row < 0)
        return;
    // The count includes the model's last row, e.g. a 10-line script shows "Zeile 3 von 11".
    m_lineCounter->setText(QStringLiteral("Zeile %1 von %2").arg(row + 1).arg(rows));
    const int code = m_model->data(m_model->index(row, 1), ScriptModel::CodeRole).toInt();
    // The help topic follows the current line's command, using the same 1000 + code numbering as
    // HelpPage.
    m_helpTopic = 1000 + code;
    ShowCommandInfo(code);
}

void MainWindow::ShowCommandInfo(int code) { m_description->setText(GetCommandInfo(code).Description); }

void MainWindow::showRowHover(int row)
{
    const Script &s = m_document.script();
    // Rows outside the script, the last row included, clear the info text; a command without a
    // name shows only its description.
    if (row < 0 || row >= s.LineCount()) {
        setInfo(QString());
        return;
    }
    const CommandInfo info = GetCommandInfo(s.line(row).Code);
    setInfo(info.Name.isEmpty() ? info.Description : info.Name + QStringLiteral(": ") + info.Description);
}

void MainWindow::setInfo(const QString &text)
{
    // Only a real change is set, because this runs on every mouse move over the list and palette.
    if (m_info->text() != text)
        m_info->setText(text);
}

QString MainWindow::infoText() const { return m_info->text(); }

// ------------------------------------------------------------------------------- palette

void MainWindow::FillCommandList()
{
    // Keeps the menu check in line when the settings change from the options dialog.
    m_actions->action(ActionId::HideRare)->setChecked(m_settings.DoHide);
    m_paletteFrame->setTitle(m_settings.DoHide ? QStringLiteral("Gängige Befehle") : QStringLiteral("Befehle"));
    QList<int> codes;
    for (int code = 1; code <= Cmd::Last; ++code) {
        if (!IsCatalogueCode(code) || CommandName(code).isEmpty())
            continue;
        // Hide has one character per command, at code - 1; a '-' there hides the command while
        // DoHide is on, and codes beyond the string's end are always shown. Example: Hide "+-+"
        // hides code 2.
        if (m_settings.DoHide && code - 1 < m_settings.Hide.size() && m_settings.Hide[code - 1] == u'-')
            continue;
        codes.append(code);
    }
    std::stable_sort(codes.begin(), codes.end(),
                     [](int a, int b) { return CollateLess(CommandName(a), CommandName(b)); });
    // Without the blocker, clearing and refilling would emit currentRowChanged for each change; it
    // is still in force at setCurrentRow(0), so that call does not update the description or help
    // topic either.
    QSignalBlocker block(m_palette);
    m_palette->clear();
    for (int code : codes) {
        auto *it = new QListWidgetItem(CommandName(code), m_palette);
        it->setData(Qt::UserRole, code);
    }
    if (m_palette->count() > 0)
        m_palette->setCurrentRow(0);
}

int MainWindow::paletteCode() const
{
    const QListWidgetItem *it = m_palette->currentItem();
    // 0 when no item is current, which the insertion code treats as "nothing to insert".
    return it ? it->data(Qt::UserRole).toInt() : 0;
}

void MainWindow::refuseFullScript()
{
    // Any failed insert is reported this way; both insertAt and pasteLines come here.
    m_beeper.beep();
    m_host.messageBox(QStringLiteral("Das Skript hat die größte mögliche Zeilenzahl erreicht.\n"
                                     "Es kann keine weitere Zeile eingefügt werden."),
                      kProduct, Buttons::Ok, Icon::Warning);
}

bool MainWindow::insertAt(const ScriptLine &line, int index, int mode)
{
    // AutoAdd is refreshed before every insert so the document uses the current setting.
    m_document.AutoAdd = m_settings.AutoAdd;
    if (!m_document.InsertLine(line, index, mode)) {
        refuseFullScript();
        return false;
    }
    return true;
}

void MainWindow::insertAndEdit(const ScriptLine &line, int index)
{
    if (!insertAt(line, index, -1))
        return;
    // An index past the last line, such as one on the last row, shows the last line instead, so
    // the new line is current before its editor opens.
    ShowScript(index >= m_document.script().LineCount() ? m_document.script().LineCount() - 1 : index, true);
    EditCurrentLine();
    RevertCancelledInsert();
}

void MainWindow::InsertPaletteCommand()
{
    const int code = paletteCode();
    if (code <= 0)
        return;
    const int current = currentIndex();
    int index;
    // Three placements. Example with the current row 3: AppendNew puts the line after the last
    // line, InsertAfter puts it at 4, and otherwise it goes at 3, above the current line; with no
    // current row it goes at 0.
    if (m_settings.AppendNew)
        index = m_document.script().LineCount();
    else if (m_settings.InsertAfter)
        index = current < 0 ? 0 : current + 1;
    else
        index = std::max(current, 0);
    if (!insertAt(EditorDocument::NewLineFromCommand(code), index, -1))
        return;
    // Behind the trailing row (InsertAfter) the trailing row first became an empty line, so
    // the command stands at index all the same.
    ShowScript(index);
    EditCurrentLine();
    RevertCancelledInsert();
}

void MainWindow::RevertCancelledInsert()
{
    // EditCurrentLine sets EditCancelled when the user cancels, so only a cancelled edit of a
    // freshly inserted line removes it again.
    if (!m_document.EditCancelled)
        return;
    m_document.RevertCancelledInsert();
    // Redrawn from the current or last remembered row, with no scroll position kept.
    ShowScript(-1, false);
}

void MainWindow::EditCurrentLine()
{
    // Cleared first: a line that cannot be edited, or the last row, returns with it false, so a
    // just-inserted line stays.
    m_document.EditCancelled = false;
    const int index = currentIndex();
    Script &script = m_document.script();
    if (index < 0 || index >= script.LineCount())
        return;
    const ScriptLine old = script.line(index);
    const CommandInfo info = GetCommandInfo(old.Code, &m_interpreter.services.plugins);
    // Only commands whose kind is editable get a dialog; for others the focus just returns to the
    // list.
    if (!(info.Kind & (Kind::EditableMayBeEmpty | Kind::Editable))) {
        m_list->setFocus();
        return;
    }
    // A run must not go on while the line it may be executing is being edited.
    stopRun();
    QString params = old.Params;
    if (old.Code == Cmd::Kommentar) {
        AskText(m_host, params, QStringLiteral("Kommentar"), QStringLiteral("Kommentar"), AskFlags::AllowEmpty);
    } else if (old.Code == Cmd::FehlerZeigen) {
        // Yes stores "Ja" and No stores "Nein"; closing the box counts as cancelling.
        const int answer = m_host.messageBox(QStringLiteral("Fehler melden?"), QStringLiteral("Fehleranzeige"),
                                             Buttons::YesNoCancel, Icon::Question);
        if (answer == Answer::Yes)
            params = QStringLiteral("Ja");
        else if (answer == Answer::No)
            params = QStringLiteral("Nein");
        else
            m_document.EditCancelled = true;
    } else if (HasCommandDialog(old.Code)) {
        // A cancelled command dialog puts back the old parameters, so nothing below changes.
        if (!EditLineWithCommandDialog(this, old.Code, params, script, m_host, m_beeper, &m_interpreter)) {
            params = old.Params;
            m_document.EditCancelled = true;
        }
    } else if (m_interpreter.services.plugins.find(old.Code)
               && m_interpreter.services.plugins.edit(old.Code, params) != 0) {
        // the plug-in edited the parameters itself
    } else {
#ifdef VELMO_HAS_EDIT_DIALOG
        if (!EditWithTemplate(this, old.Code, params, script, m_host, &m_interpreter)) {
            params = old.Params;
            m_document.EditCancelled = true;
        }
#else
        // Until the generic dialog exists: the raw parameter text in an input box.
        QString answer;
        if (m_host.promptText(params, QStringLiteral("Parameter"), info.Description, false, answer))
            params = answer;
        else
            m_document.EditCancelled = true;
#endif
    }
    // The line is written back only when its parameters really changed; mode 0 puts the edited
    // line in place at its own index and the list keeps its scroll position.
    if (params != old.Params) {
        ScriptLine changed = old;
        changed.Params = params;
        m_document.InsertLine(changed, index, 0);
        ShowScript(index, true);
    }
    m_list->setFocus();
}

// ------------------------------------------------------------------------------- editing

void MainWindow::deleteLines()
{
    // The document's selection is refreshed from the view first, since the delete works on
    // SelFirst..SelLast.
    UpdateSelection();
    const int count = m_document.script().LineCount();
    if (currentIndex() < 0)
        return;
    // A selection that begins on the last row holds no script line, so there is nothing to delete
    // and the editor beeps.
    if (std::min(m_document.SelFirst, m_document.SelLast) >= count) {
        m_beeper.beep();
        return;
    }
    const int first = std::min(m_document.SelFirst, m_document.SelLast);
    m_document.DeleteSelection();
    // The row where the deleted block began becomes current.
    ShowScript(first, true);
    m_list->setFocus();
}

void MainWindow::copyLines()
{
    if (currentIndex() < 0)
        return;
    UpdateSelection();
    const Script &s = m_document.script();
    const int first = std::min(m_document.SelFirst, m_document.SelLast);
    const int last = std::min(std::max(m_document.SelFirst, m_document.SelLast), s.LineCount() - 1);
    if (first >= s.LineCount() || last < first) {
        m_beeper.beep();
        return;
    }
    QVector<ScriptLine> lines;
    QString text;
    for (int i = first; i <= last; ++i) {
        lines.append(s.line(i));
        text += m_model->rowText(i).trimmed() + QStringLiteral("\r\n");
    }
    // The lines go both into the internal clipboard, which Paste uses, and as trimmed text with CR
    // LF line ends onto the system clipboard.
    m_document.LineClipboard = lines;
    m_actions->setAvailable(ActionId::Paste, true);
    QApplication::clipboard()->setText(text);
}

void MainWindow::pasteLines()
{
    const int index = currentIndex();
    if (index < 0 || !m_document.hasClipboardLines())
        return;
    const QVector<ScriptLine> lines = m_document.LineClipboard;
    // The lines go in above the current row, with one undo step per line.
    if (!m_document.InsertLines(index, lines, UndoRecord::StepPerLine)) {
        refuseFullScript();
        return;
    }
    ShowScript(index, true);
    // The pasted block is selected afterwards; DoSelectBlock takes 1-based rows, hence the + 1.
    DoSelectBlock(index + 1, index + int(lines.size()));
}

void MainWindow::duplicateLine()
{
    const int index = currentIndex();
    if (index < 0)
        return;
    // The last row has no script line to copy.
    if (index >= m_document.script().LineCount()) {
        m_beeper.beep();
        return;
    }
    // The copy is inserted at the same index, pushing the original down, and the selection follows
    // to index + 1.
    if (insertAt(m_document.script().line(index), index, -1))
        ShowScript(index + 1, true);
}

void MainWindow::insertEmptyLine()
{
    const int index = currentIndex();
    if (index < 0)
        return;
    // The empty line goes in above the current row, and the selection follows that row down to
    // index + 1.
    if (insertAt(ScriptLine(), index, -1))
        ShowScript(index + 1, true);
}

void MainWindow::moveLine(int delta)
{
    // Also reached from VS_UpDown, which no action guards: a run must not go on over moved lines.
    stopRun();
    const int index = currentIndex();
    if (index < 0)
        return;
    // MoveLine refuses a move it cannot make, for example past either end of the script, and the
    // editor then beeps.
    if (!m_document.MoveLine(index, delta)) {
        m_beeper.beep();
        return;
    }
    // The moved line stays selected at its new place.
    ShowScript(index + delta, true);
    m_list->setFocus();
}

void MainWindow::selectLabel(bool up)
{
    const Script &s = m_document.script();
    const int current = currentIndex();
    if (current < 0)
        return;
    if (up) {
        // Upward, the search starts just above the current row (or above the last line when the
        // last row is current); with no label above, row 0 is selected without a beep.
        int found = 0;
        for (int i = std::min(current, s.LineCount()) - 1; i >= 0; --i) {
            if (s.line(i).Code == Cmd::Marke) {
                found = i;
                break;
            }
        }
        SelectLine(found);
        return;
    }
    // Downward, a missing label beeps and leaves the selection where it was.
    for (int i = current + 1; i < s.LineCount(); ++i) {
        if (s.line(i).Code == Cmd::Marke) {
            SelectLine(i);
            return;
        }
    }
    m_beeper.beep();
}

bool MainWindow::listKey(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    // Only Shift, Control and Alt count, so other modifiers such as keypad do not stop the keys
    // below from matching.
    const Qt::KeyboardModifiers mods = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mods == Qt::ShiftModifier && key >= Qt::Key_A && key <= Qt::Key_Z) {
        m_palette->setFocus();
        // Shift plus a letter moves the focus to the palette and type-searches there; the event's
        // text already holds the capital letter.
        m_palette->keyboardSearch(text.isEmpty() ? QString(QChar(key)) : text);
        return true;
    }
    if (mods == Qt::NoModifier && key == Qt::Key_Space) {
        // Space inserts an empty line above the current row, through the action so it is guarded
        // like the menu item.
        m_actions->trigger(ActionId::InsertEmptyLine);
        return true;
    }
    if (mods == Qt::ControlModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        stopRun();
        moveLine(key == Qt::Key_Up ? -1 : 1);
        return true;
    }
    if (mods == Qt::AltModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        selectLabel(key == Qt::Key_Up);
        return true;
    }
    if (mods == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // Return works through the edit button, so it edits or inserts according to which widget
        // had the focus last.
        m_edit->click();
        return true;
    }
    return false;
}

void MainWindow::listDoubleClick(bool inIconColumn)
{
    if (inIconColumn)
        m_actions->trigger(ActionId::ToggleBreakpoint);
    else
        m_actions->trigger(ActionId::EditLine);
}

void MainWindow::listRightPress(int row, const QPoint &globalPos, Qt::KeyboardModifiers modifiers)
{
    QItemSelectionModel *sel = m_list->selectionModel();
    if (row >= 0) {
        const QModelIndex i = m_model->index(row, 1);
        // A right press on an unselected row selects it alone; on a row that is already selected
        // it only moves the current index, so a multi-line selection stays for the menu.
        if (!sel->isRowSelected(row, QModelIndex()))
            sel->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        else
            sel->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
        m_list->scrollTo(i);
    }
    static_cast<ScriptList *>(m_list)->setDropRow(-1);
    ShowLineInfo();
    const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
    // Control, Shift and Alt held together open the raw parameter editor instead of the menu.
    if ((modifiers & all) == all) {
        editRawParameters(currentIndex());
        return;
    }
    const int index = currentIndex();
    const Script &s = m_document.script();
    // The breakpoint and comment items name the state they will switch to, read from the current
    // line's flags; on the last row they keep their previous texts.
    if (index >= 0 && index < s.LineCount()) {
        const quint16 flags = s.line(index).Flags;
        m_actions->contextAction("Mp_Haltepunkt")
            ->setText(flags & LineFlag::Breakpoint ? QStringLiteral("&Haltepunkt aus") : QStringLiteral("&Haltepunkt ein"));
        m_actions->contextAction("Mp_Kommentierung")
            ->setText(flags & LineFlag::CommentedOut ? QStringLiteral("&Kommentierung aus")
                                                     : QStringLiteral("&Kommentierung ein"));
    }
    m_actions->setAvailable(ActionId::Paste, m_document.hasClipboardLines());
    // The popup opens with its default action under the pointer, so a second click runs
    // "Bearbeiten".
    m_popup->popup(globalPos, m_popup->defaultAction());
}

void MainWindow::editRawParameters(int row)
{
    Script &s = m_document.script();
    if (row < 0 || row >= s.LineCount())
        return;
    const ScriptLine line = s.line(row);
    QString text = m_model->rowText(row);
    // Leading blanks of the row text are removed before it goes into the prompt with the command
    // number.
    while (text.startsWith(u' '))
        text.remove(0, 1);
    QString answer;
    // A cancelled prompt or an empty answer changes nothing.
    if (!m_host.promptText(line.Params, text + QStringLiteral("\nBefehlsnr. ") + QString::number(line.Code),
                           QStringLiteral("Befehlscode Zeile ") + QString::number(row + 1), false, answer)
        || answer.isEmpty())
        return;
    ScriptLine changed = line;
    changed.Params = answer;
    // No undo step, but the change is a change: it must not be lost on quitting.
    m_document.InsertLine(changed, row, 0, true);
    ShowScript(row, true);
}

// ------------------------------------------------------------------------------- drops

bool MainWindow::canDrop(const QMimeData *data) const
{
    if (!data)
        return false;
    // Palette commands and dragged lines are always accepted; other data only when it carries a
    // local .VLM file.
    if (data->hasFormat(QLatin1String(kCommandMime)) || data->hasFormat(QLatin1String(kLineMime)))
        return true;
    return !droppedScript(data).isEmpty();
}

bool MainWindow::dropOnList(const QMimeData *data, int targetRow)
{
    if (!canDrop(data))
        return false;
    stopRun();
    const int rows = m_model->rowCount();
    // A target outside the model becomes the last row.
    if (targetRow < 0 || targetRow >= rows)
        targetRow = rows - 1;

    if (!data->hasFormat(QLatin1String(kCommandMime)) && !data->hasFormat(QLatin1String(kLineMime))) {
        const QString file = droppedScript(data);
        // A dropped script replaces the current one; during a run the open is queued until the run
        // has unwound, and the unsaved-changes question is asked then.
        if (deferWhileRunning([this, file] {
                if (ConfirmSaveChanges()) {
                    m_document.clearUndo();
                    OpenScript(file, 1);
                }
            }))
            return true;
        if (!ConfirmSaveChanges())
            return false;
        m_document.clearUndo();
        return OpenScript(file, 1);
    }

    // The target row is selected first, so the list shows where the line or command arrives even
    // if the drop is then refused.
    SelectLine(targetRow);
    int target = targetRow;
    if (data->hasFormat(QLatin1String(kLineMime))) {
        bool ok = false;
        const int source = data->data(QLatin1String(kLineMime)).toInt(&ok);
        const Script &s = m_document.script();
        // An unreadable source row, one outside the script, or a drop on its own row moves
        // nothing.
        if (!ok || source < 0 || source >= s.LineCount() || source == target) {
            ShowLineInfo();
            return false;
        }
        // DragMoveLine reports through target the row the line ends up on, which is then selected.
        if (!m_document.DragMoveLine(source, target, &target))
            return false;
        ShowScript(target, true);
    } else {
        const int code = data->data(QLatin1String(kCommandMime)).toInt();
        // A dropped command is inserted at the target and its editor opened at once, just like an
        // insert from the palette.
        if (code <= 0 || !insertAt(EditorDocument::NewLineFromCommand(code), target, -1)) {
            ShowLineInfo();
            return false;
        }
        ShowScript(target, true);
        EditCurrentLine();
        RevertCancelledInsert();
    }
    ShowLineInfo();
    return true;
}

// ------------------------------------------------------------------------------- files

QString MainWindow::relative(const QString &path) const { return RelativePath(path, m_paths.programDir); }

void MainWindow::setScriptCaption()
{
    QString name = m_document.script().header.FileName;
    // NEU.VLM is the name of a script not saved yet; the caption shows it as NEU, and
    // SaveCurrentScript sends such a script to SaveAs.
    if (name.compare(QLatin1String("NEU.VLM"), Qt::CaseInsensitive) == 0)
        name = QStringLiteral("NEU");
    m_scriptFrame->setTitle(QStringLiteral("&Skript: ") + relative(name));
}

bool MainWindow::OpenScript(const QString &path, int mode)
{
    Script &s = m_document.script();
    // The header is saved because only mode 1 keeps the header that was loaded; for any other
    // mode, as used to append, the current title and file name come back.
    const ScriptHeader saved = s.header;
    // The command line is cleared before the load so nothing left from the previous script is
    // kept.
    s.header.CommandLine.clear();
    int start = mode == 1 ? 1 : -1;
    const bool ok = m_interpreter.loadScript(path, start, true);
    if (mode != 1)
        s.header = saved;
    if (!ok && mode == 1 && s.LineCount() == 0) {
        // A read that failed half-way emptied the lines: they must not be saved under the
        // old name later, so the editor starts a new script instead.
        m_document.newScript();
    }
    // The document learns that its script was replaced before the list is rebuilt and row 0
    // selected.
    m_document.scriptReplaced();
    ShowScript(0);
    m_title->setText(s.header.Title);
    if (mode == 1 && ok) {
        // Only a full open records the absolute file name in the caption and the recent-scripts
        // list.
        s.header.FileName = QFileInfo(NativePath(s.header.FileName)).absoluteFilePath();
        setScriptCaption();
        m_recent.SetMRUItem(s.header.Title, s.header.FileName);
        updateRecentMenu();
    }
    // Always left unmodified here; OpenCommand marks an appended script modified afterwards.
    m_document.setModified(false);
    return ok;
}

bool MainWindow::ConfirmSaveChanges()
{
    // An unmodified script needs no question.
    if (!m_document.modified())
        return true;
    const int answer = m_host.messageBox(QStringLiteral("Änderungen am Skript speichern?"), kProduct,
                                         Buttons::YesNoCancel, Icon::Question);
    // No discards the changes and the caller goes on; Cancel, or closing the box, stops the
    // caller.
    if (answer == Answer::No)
        return true;
    if (answer != Answer::Yes)
        return false;
    // Going on after a failed or cancelled save would lose the changes.
    return SaveCurrentScript() && !m_document.modified();
}

bool MainWindow::SaveCurrentScript()
{
    QString &name = m_document.script().header.FileName;
    // Only the name part decides: folders with dots are common here.
    if (!QFileInfo(name).fileName().contains(u'.'))
        name += QStringLiteral(".VLM");
    // A script still called NEU.VLM has no file of its own, so it goes to SaveAs and its chooser.
    if (name.compare(QLatin1String("NEU.VLM"), Qt::CaseInsensitive) == 0)
        return SaveAs();
    // The modified flag is cleared only after the file was written, so a failed save keeps asking
    // on quit.
    if (!SaveScript(m_document.script(), &m_host))
        return false;
    m_document.setModified(false);
    return true;
}

bool MainWindow::SaveAs()
{
    Script &s = m_document.script();
    // An empty script is not saved; the editor beeps.
    if (s.LineCount() == 0) {
        m_beeper.beep();
        return false;
    }
    const QString old = s.header.FileName;
    const QFileInfo info(old);
    FileRequest r;
    r.save = true;
    r.title = QStringLiteral("Skript speichern als");
    // The chooser starts in the folder of the current file when its name is absolute, else in the
    // home folder.
    r.folder = info.isAbsolute() ? info.absolutePath() : QDir::homePath();
    r.fileName = info.fileName();
    r.filters = {{kProduct + QStringLiteral("-Skript"), QStringLiteral("*.VLM")}};
    QString path;
    if (m_host.chooseFile(r, path) != FileResult::Chosen || path.isEmpty()) {
        m_list->setFocus();
        return false;
    }
    // A name without a dot gets .VLM, as in SaveCurrentScript.
    if (!QFileInfo(path).fileName().contains(u'.'))
        path += QStringLiteral(".VLM");
    path = QFileInfo(path).absoluteFilePath();
    // Replacing an existing file is asked about only when it is not the script's own file.
    if (path != old && QFileInfo::exists(path)
        && m_host.messageBox(QStringLiteral("Die Datei\n") + path
                                 + QStringLiteral("\nist bereits vorhanden. Soll sie ersetzt werden?"),
                             QStringLiteral("Skript speichern als"), Buttons::YesNo, Icon::Warning)
               != Answer::Yes) {
        m_list->setFocus();
        return false;
    }
    s.header.FileName = path;
    if (!SaveScript(s, &m_host)) {
        // After a failed save the old name is put back, so the caption and later saves keep
        // pointing to the previous file.
        s.header.FileName = old;
        return false;
    }
    m_document.setModified(false);
    setScriptCaption();
    return true;
}

void MainWindow::NewScript()
{
    // During a run, the whole command repeats itself once the run has unwound.
    if (deferWhileRunning([this] { NewScript(); }))
        return;
    if (!ConfirmSaveChanges())
        return;
    m_document.newScript();
    m_title->setText(QStringLiteral("Neues Skript"));
    setScriptCaption();
    ShowScript(0);
    m_list->setFocus();
}

void MainWindow::OpenCommand(bool append)
{
    if (deferWhileRunning([this, append] { OpenCommand(append); }))
        return;
    // Appending keeps the current script, so only a full open asks about unsaved changes.
    if (!append && !ConfirmSaveChanges())
        return;
    const Script &s = m_document.script();
    const QFileInfo info(s.header.FileName);
    FileRequest r;
    r.title = append ? QStringLiteral("Skript dazuladen") : QStringLiteral("Skript öffnen");
    r.folder = info.isAbsolute() ? info.absolutePath() : QDir::currentPath();
    r.filters = {{kProduct + QStringLiteral("-Skript"), QStringLiteral("*.VLM")}};
    r.mustExist = true;
    QString path;
    // With a display, the editor's own chooser is used; otherwise the host's plain file request r
    // is used.
    if (m_host.hasDisplay()) {
        // The editor's own chooser; a rename of the open script there moves its name along.
        QString current = m_document.script().header.FileName;
        const bool chosen = ChooseScript(this, r.title, current, m_paths.programDir, m_host, m_beeper,
                                         m_paths.settingsFile, path);
        // A rename in the chooser of the script that is open has changed current, so the new name
        // is taken over.
        if (current != m_document.script().header.FileName) {
            m_document.script().header.FileName = current;
            setScriptCaption();
        }
        if (!chosen)
            return;
    } else if (m_host.chooseFile(r, path) != FileResult::Chosen || path.isEmpty()) {
        return;
    }
    // Opening or appending clears the undo history first.
    m_document.clearUndo();
    if (!append) {
        OpenScript(path, 1);
    } else {
        // The line count and header are taken before the load, because OpenScript appends the
        // file's lines after the existing ones.
        const int oldCount = s.LineCount();
        const ScriptHeader header = s.header;
        OpenScript(path, -1);
        // The title and file name of the original script stay; the appended lines make it
        // modified, and the first of them is selected at oldCount.
        m_document.script().header = header;
        m_document.setModified(true);
        m_title->setText(header.Title);
        SelectLine(oldCount);
    }
    m_list->setFocus();
}

void MainWindow::OpenRecent(int slot)
{
    if (deferWhileRunning([this, slot] { OpenRecent(slot); }))
        return;
    const QVector<RecentFiles::Entry> shown = m_recent.visibleEntries();
    // The slot indexes the entries that are visible, the same order as the menu actions.
    if (slot < 0 || slot >= shown.size())
        return;
    const QString path = shown[slot].path;
    // stopRun covers the Running and Waiting states it tests, besides the run depth checked above.
    stopRun();
    if (!ConfirmSaveChanges())
        return;
    if (PathExists(path)) {
        m_document.clearUndo();
        OpenScript(path, 1);
    } else {
        // A recent script that no longer exists is taken off the list without a message.
        m_recent.RemoveItem(path);
        updateRecentMenu();
    }
}

void MainWindow::updateRecentMenu()
{
    const QStringList captions = m_recent.captions();
    const QVector<RecentFiles::Entry> shown = m_recent.visibleEntries();
    // Captions and visible entries are taken to match by index; slots beyond the captions are
    // hidden.
    for (int i = 0; i < m_recentActions.size(); ++i) {
        QAction *a = m_recentActions[i];
        const bool visible = i < captions.size();
        a->setVisible(visible);
        if (visible) {
            a->setText(captions[i]);
            a->setData(shown[i].path);
            a->setStatusTip(shown[i].path);
        }
    }
    // The separator above "&Ende" shows only when there is at least one recent script.
    m_recentSeparator->setVisible(!captions.isEmpty());
}

bool MainWindow::requestQuit()
{
    // Once allowed, later calls pass at once, so the close that follows the Quit action does not
    // ask again.
    if (m_quitAllowed)
        return true;
    if (m_interpreter.state.Running)
        m_interpreter.StopRun(1);
    // The confirmation is asked only when the safety question is on in the settings.
    if (m_settings.Sicherheitsabfrage
        && m_host.messageBox(kProduct + QStringLiteral(" beenden?"), QStringLiteral("Programmende"), Buttons::YesNo,
                             Icon::Question)
               != Answer::Yes)
        return false;
    if (!ConfirmSaveChanges())
        return false;
    WriteSettings(m_settings, m_document.script().header.FileName, m_paths.settingsFile);
    // When maximized, normalGeometry gives the restored size, so the window reopens at its normal
    // place; the values are saved in twips.
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    WindowPlace place{pixelsToTwips(g.x()), pixelsToTwips(g.y()), pixelsToTwips(g.width()),
                      pixelsToTwips(g.height())};
    WriteWindowPlace(QStringLiteral("Main"), place, isMinimized(), !isMaximized() && !isMinimized(), true,
                     m_paths.settingsFile);
    m_recent.save();
    // Set before the help window closes, so nothing reached from here asks a second time.
    m_quitAllowed = true;
    if (m_help)
        m_help->close();
    return true;
}

void MainWindow::applyWindowPlace()
{
    // The default place is a fixed twip size, never below the minimum, centred on the screen;
    // ReadWindowPlace returns it when nothing was saved.
    resize(std::max(minimumWidth(), twipsToPixels(13500)), std::max(minimumHeight(), twipsToPixels(9750)));
    CenterForm(this);
    const QRect g = geometry();
    const WindowPlace current{pixelsToTwips(g.x()), pixelsToTwips(g.y()), pixelsToTwips(g.width()),
                              pixelsToTwips(g.height())};
    const WindowPlace p = ReadWindowPlace(QStringLiteral("Main"), current, m_paths.settingsFile);
    QRect wanted(twipsToPixels(p.x), twipsToPixels(p.y), twipsToPixels(p.width), twipsToPixels(p.height));
    wanted.setSize(wanted.size().expandedTo(minimumSize()));
    // A place saved on a screen that is gone comes back onto one that exists.
    QScreen *screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect avail = screen->availableGeometry();
        // The size is first cut to the available area, which keeps qBound's upper limit at or
        // above its lower one; then the window is pushed inside that area. Example: a window 200
        // pixels past the right edge moves left until its right edge meets the edge.
        wanted.setSize(wanted.size().boundedTo(avail.size()));
        wanted.moveLeft(qBound(avail.left(), wanted.left(), avail.right() - wanted.width() + 1));
        wanted.moveTop(qBound(avail.top(), wanted.top(), avail.bottom() - wanted.height() + 1));
    }
    resize(wanted.size());
    move(wanted.topLeft());
}

// ------------------------------------------------------------------------------- start-up

void MainWindow::firstActivation()
{
    // Runs only once; showEvent queues it so the window is already visible when message boxes or
    // the chooser appear.
    if (m_activated)
        return;
    m_activated = true;
    FillCommandList();
    QString file = m_startFile;
    // A new script is set up first, so the editor has a valid script even when the file below
    // cannot be found.
    m_document.newScript();
    m_title->setText(m_document.script().header.Title);
    if (!file.isEmpty()) {
        // The start file is resolved through the interpreter's search context; a name that cannot
        // be resolved, or that is not a file, is reported and dropped.
        const QString resolved = NativePath(ResolveFile(file, m_interpreter.searchContext()));
        if (resolved.isEmpty() || !QFileInfo(resolved).isFile()) {
            m_host.messageBox(QStringLiteral("Das zuvor geladene Skript\n") + file
                                  + QStringLiteral("\nkonnte nicht gefunden werden."),
                              QStringLiteral("Skript nicht gefunden"), Buttons::Ok, Icon::Warning);
            file.clear();
        } else {
            file = QFileInfo(resolved).absoluteFilePath();
        }
    }
    if (!file.isEmpty()) {
        OpenScript(file, 1);
    } else {
        setScriptCaption();
        ShowScript(0);
        // Without a start file the editor shows the empty script and opens the file chooser at
        // once.
        OpenCommand(false);
    }
    m_list->setFocus();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Queued until the show has been handled.
    if (!m_activated)
        QTimer::singleShot(0, this, &MainWindow::firstActivation);
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // On regaining activation the first row is selected if none is current, so the counter and
    // description are never left without a line.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_activated) {
        if (m_model->rowCount() > 0 && currentIndex() < 0)
            SelectLine(0);
        ShowLineInfo();
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Closing during a run is turned into a deferred quit and this close is refused; runDeferred
    // closes again once the run has unwound.
    if (!m_quitAllowed && deferWhileRunning({}, true)) {
        event->ignore();
        return;
    }
    if (m_quitAllowed || requestQuit())
        event->accept();
    else
        event->ignore();
}

bool MainWindow::deferWhileRunning(std::function<void()> request, bool quit)
{
    // false tells the caller that no run is active, so it goes on at once.
    if (m_interpreter.runDepth() == 0)
        return false;
    // One request waits; quitting outranks the others.
    if (quit) {
        // A pending quit replaces any waiting request, and while it waits, later requests are not
        // stored.
        m_deferredQuit = true;
        m_deferred = {};
    } else if (!m_deferredQuit) {
        m_deferred = std::move(request);
    }
    // The run is stopped with 1 for a quit and -1 otherwise. Example: Open during a run stores the
    // request and stops the run; runUnwound then calls runDeferred, which calls OpenCommand again
    // with no run active.
    m_interpreter.StopRun(quit ? 1 : -1);
    return true;
}

void MainWindow::runDeferred()
{
    // A run started meanwhile: its end comes with another signal.
    if (m_interpreter.runDepth() != 0)
        return;
    // The flags are cleared before acting, so a request that ends in another deferral does not run
    // twice.
    if (std::exchange(m_deferredQuit, false)) {
        m_deferred = {};
        if (requestQuit())
            close();
        return;
    }
    if (const std::function<void()> request = std::exchange(m_deferred, {}))
        request();
}

void MainWindow::stopRun()
{
    // Only a running or waiting script is stopped.
    if (m_interpreter.state.Running || m_interpreter.state.Waiting)
        m_interpreter.StopRun(-1);
}

void MainWindow::showHelp()
{
    // The help window is created once and stays until it is closed, since it deletes itself then.
    if (!m_help) {
        m_help = new HelpWindow(nullptr);
        m_help->setAttribute(Qt::WA_DeleteOnClose);
        m_help->setWindowIcon(windowIcon());
        // Beside the list rather than over it, as far as the screen allows.
        const QRect g = frameGeometry();
        // The help window overhangs the main window's right edge by 40 pixels and sits 60 pixels
        // below its top, then is clamped inside the screen's available area.
        QPoint at(g.right() - m_help->width() + 40, g.top() + 60);
        if (const QScreen *screen = this->screen()) {
            const QRect avail = screen->availableGeometry();
            at.setX(qBound(avail.left(), at.x(), avail.right() - m_help->width()));
            at.setY(qBound(avail.top(), at.y(), avail.bottom() - m_help->height()));
        }
        m_help->move(at);
    }
    // Shows the page of m_helpTopic, set by the current line or the current palette item.
    m_help->showTopic(m_helpTopic);
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

void MainWindow::settingsChanged()
{
    // Each place that copied a setting is updated, then the palette is refilled and the list
    // redrawn around the current row.
    m_document.AutoAdd = m_settings.AutoAdd;
    m_model->setSettings(m_settings);
    m_description->setVisible(m_settings.ZeigeBeschr);
    m_actions->action(ActionId::ShowExecutedLine)->setChecked(m_settings.ZeigeZeile);
    FillCommandList();
    ShowScript(-1, false);
}

void MainWindow::updateUndo()
{
    const UndoStore &u = m_document.undo();
    QAction *a = m_actions->action(ActionId::Undo);
    // The menu text and the tooltip of tool 15 name the action that the next undo reverts; with
    // nothing to undo the action is made unavailable.
    if (u.isEmpty()) {
        a->setText(QStringLiteral("&Rückgängig"));
        m_tools[15]->setToolTip(QStringLiteral("Aktion rückgängig machen"));
    } else {
        a->setText(QStringLiteral("&Rückgängig: ") + u.NextUndoAction());
        m_tools[15]->setToolTip(QStringLiteral("Rückgängig: ") + u.NextUndoAction());
    }
    m_actions->setAvailable(ActionId::Undo, !u.isEmpty());
}

void MainWindow::updateEditButton(QWidget *focus)
{
    // Focus elsewhere, for example the title box or no widget, leaves the button's role as it was.
    if (focus == m_list) {
        m_editInserts = false;
        m_edit->setText(QStringLiteral("B&earbeiten"));
    } else if (focus == m_palette) {
        m_editInserts = true;
        m_edit->setText(QStringLiteral("&Einsetzen"));
    }
    // The delete action is unavailable while the title box has the focus.
    m_actions->setAvailable(ActionId::DeleteLines, focus != m_title);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Entering the title box, the description or a frame sets a fixed info text or clears it; the
    // list and palette set their own text when hovered.
    if (event->type() == QEvent::Enter) {
        if (watched == m_title)
            setInfo(QStringLiteral("Skriptbeschreibung"));
        else if (watched == m_description)
            setInfo(QStringLiteral("Erläuterung des aktuellen Skriptbefehls"));
        else if (watched == m_toolStrip || watched == m_paletteFrame || watched == m_scriptFrame)
            setInfo(QString());
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // A double click on the palette frame switches the hiding of rare commands, on the script
        // frame the palette itself, and on the description hides the description and clears its
        // setting, which is saved on quit.
        if (watched == m_paletteFrame) {
            m_actions->action(ActionId::HideRare)->trigger();
            return true;
        }
        if (watched == m_scriptFrame) {
            m_actions->action(ActionId::ShowPalette)->trigger();
            return true;
        }
        if (watched == m_description) {
            m_settings.ZeigeBeschr = false;
            m_description->setVisible(false);
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress && watched == m_lineCounter) {
        // A press on the line counter opens the go-to dialog; the press is still passed on.
        m_actions->trigger(ActionId::GoToLine);
    } else if (event->type() == QEvent::KeyPress && watched == m_palette) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Return in the palette clicks the edit button, which in the palette's role inserts the
        // command.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            m_edit->click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace velmo
