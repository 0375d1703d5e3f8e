// frmProps: the rows are made from the kind's row codes; a click on a caption ticks its box or
// selects its text.
#include "property_window.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QShortcut>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmo {

namespace {

// The tool names, indexed by tool id: id 0 is the selection tool and every other id is an element
// kind to draw. Each name is both the button text and part of its tooltip.
const char16_t *const kToolNames[kDesignKinds] = {u"Elemente bearbeiten", u"Bezeichner",      u"Eingabefeld",
                                                  u"Schaltfläche",        u"Bild",           u"Schalter",
                                                  u"Optionsschalter",     u"Liste"};

} // namespace

// The window is built with Qt::Tool, so it floats as a tool window. The palette buttons are
// checkable and sit in one QButtonGroup, which is exclusive by default. The property grid stays
// empty until the first showProps call builds rows for a kind.
PropertyWindow::PropertyWindow(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("frmProps"));
    setWindowTitle(QStringLiteral("Eigenschaften"));
    auto *layout = new QVBoxLayout(this);

    auto *toolGrid = new QGridLayout;
    toolGrid->setSpacing(2);
    m_tools = new QButtonGroup(this);
    for (int i = 0; i < kDesignKinds; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("Tool%1").arg(i));
        b->setText(QString::fromUtf16(kToolNames[i]));
        b->setToolTip(i == 0 ? QStringLiteral("Elemente auswählen, verschieben und in der Größe ändern")
                             : QStringLiteral("%1 zeichnen: auf dem Dialog mit der Maus aufziehen")
                                   .arg(QString::fromUtf16(kToolNames[i])));
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setFocusPolicy(Qt::TabFocus);
        m_tools->addButton(b, i);
        // Tool 0 spans both columns of the first grid row. The other tools fill two columns below
        // it: tool i goes to row 1 + (i - 1) / 2, column (i - 1) % 2, so tool 4 lands at row 2,
        // column 1 and tool 7 at row 4, column 0.
        if (i == 0)
            toolGrid->addWidget(b, 0, 0, 1, 2);
        else
            toolGrid->addWidget(b, 1 + (i - 1) / 2, (i - 1) % 2);
    }
    // The selection tool is checked from the start, so tool() reports 0 before any click.
    m_tools->button(0)->setChecked(true);
    // idClicked passes on the id given in addButton, which is the tool's index in kToolNames.
    connect(m_tools, &QButtonGroup::idClicked, this, &PropertyWindow::toolChosen);
    layout->addLayout(toolGrid);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::StyledPanel);
    // Every row widget that rebuild creates is a child of m_rowsWidget. setWidgetResizable lets
    // that widget widen with the scroll area's viewport.
    m_rowsWidget = new QWidget(scroll);
    m_grid = new QGridLayout(m_rowsWidget);
    m_grid->setContentsMargins(4, 4, 4, 4);
    m_grid->setVerticalSpacing(2);
    // Only the editor column takes extra width; the captions and "..." buttons keep their natural
    // size.
    m_grid->setColumnStretch(1, 1);
    scroll->setWidget(m_rowsWidget);
    layout->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    m_set = new QPushButton(QStringLiteral("&Setzen"), this);
    m_set->setObjectName(QStringLiteral("cmdSetzen"));
    m_set->setToolTip(QStringLiteral("Die Eigenschaften übernehmen (Eingabetaste)"));
    auto *preview = new QPushButton(QStringLiteral("&Vorschau"), this);
    preview->setObjectName(QStringLiteral("cmdVorschau"));
    preview->setToolTip(QStringLiteral("Den Dialog so zeigen, wie das Skript ihn zeigt (F5)"));
    auto *finish = new QPushButton(QStringLiteral("&Fertig"), this);
    finish->setObjectName(QStringLiteral("cmdFertig"));
    finish->setToolTip(QStringLiteral("Den Dialog-Designer schließen"));
    buttons->addWidget(m_set);
    buttons->addWidget(preview);
    buttons->addWidget(finish);
    layout->addLayout(buttons);
    connect(m_set, &QPushButton::clicked, this, &PropertyWindow::setClicked);
    connect(preview, &QPushButton::clicked, this, &PropertyWindow::previewClicked);
    connect(finish, &QPushButton::clicked, this, &PropertyWindow::finishClicked);

    // The shortcut belongs to the whole window, so F5 previews while focus is in any row.
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, &PropertyWindow::previewClicked);

    resize(340, 580);
}

// A spontaneous close, such as from the title bar, is refused and reported as finishClicked, so
// the designer decides what happens. A close() called from code is not spontaneous and goes
// through.
void PropertyWindow::closeEvent(QCloseEvent *event)
{
    if (!event->spontaneous()) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    emit finishClicked();
}

// checkedId() is -1 when no button is checked, which maps to the selection tool.
int PropertyWindow::tool() const { return m_tools->checkedId() < 0 ? 0 : m_tools->checkedId(); }

void PropertyWindow::setTool(int tool)
{
    // An id with no button gives null, and then nothing changes.
    if (QAbstractButton *b = m_tools->button(tool))
        b->setChecked(true);
}

QAbstractButton *PropertyWindow::toolButton(int tool) const { return m_tools->button(tool); }

// Deleting a null "..." pointer does nothing, so rows without one are removed cleanly. One row is
// made per PropRow of the kind. Field 'B' gets a checkbox and every other field a line edit; 'C'
// and 'F' also get a "..." button.
void PropertyWindow::rebuild(int kind)
{
    for (Row &r : m_rows) {
        delete r.caption;
        delete r.editor;
        delete r.more;
    }
    m_rows.clear();
    m_kind = kind;
    const QVector<PropRow> rows = PropRows(kind);
    QWidget *previous = nullptr;
    for (int i = 0; i < rows.size(); ++i) {
        const PropRow &spec = rows.at(i);
        Row r;
        r.caption = new QLabel(spec.caption, m_rowsWidget);
        r.caption->setObjectName(QStringLiteral("Caption%1").arg(i));
        // The filter lets a mouse press on the caption act on that row's editor; see eventFilter.
        r.caption->installEventFilter(this);
        if (spec.field == u'B') {
            auto *box = new QCheckBox(m_rowsWidget);
            r.editor = box;
        } else {
            auto *edit = new QLineEdit(m_rowsWidget);
            // Return in any text row triggers the same signal as the Setzen button.
            connect(edit, &QLineEdit::returnPressed, this, &PropertyWindow::setClicked);
            r.editor = edit;
            if (spec.field == u'C' || spec.field == u'F') {
                r.more = new QPushButton(QStringLiteral("..."), m_rowsWidget);
                r.more->setObjectName(QStringLiteral("More%1").arg(i));
                r.more->setToolTip(spec.field == u'C' ? QStringLiteral("Farbe wählen") : QStringLiteral("Bild wählen"));
                r.more->setFixedWidth(r.more->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
                // The row index is captured, so moreClicked tells which row's button was pressed.
                // The connection goes away when the button is deleted by the next rebuild.
                connect(r.more, &QPushButton::clicked, this, [this, i] { emit moreClicked(i); });
            }
        }
        r.editor->setObjectName(QStringLiteral("Prop%1").arg(i));
        r.caption->setBuddy(r.editor);
        // The window's name row only says what is selected.
        if (kind == DesignKind::Window && i == 0)
            r.editor->setEnabled(false);
        m_grid->addWidget(r.caption, i, 0);
        m_grid->addWidget(r.editor, i, 1);
        if (r.more)
            m_grid->addWidget(r.more, i, 2);
        // Each editor follows the previous row's last widget in tab order, and a "..." button
        // follows its own editor. The chain therefore runs down the rows and then ends at Setzen.
        if (previous)
            setTabOrder(previous, r.editor);
        previous = r.more ? r.more : r.editor;
        if (r.more)
            setTabOrder(r.editor, r.more);
        m_rows.append(r);
    }
    // A stretch in the row after the last one keeps the rows packed at the top.
    m_grid->setRowStretch(int(rows.size()), 1);
    if (previous)
        setTabOrder(previous, m_set);
}

// Rebuilding happens only when the kind changes, so reselecting an element of the same kind
// refills the existing widgets. Rows beyond the given values are emptied, and hints apply only to
// text rows.
void PropertyWindow::showProps(int kind, const QStringList &values, const QStringList &hints)
{
    if (kind != m_kind)
        rebuild(kind);
    for (int i = 0; i < m_rows.size(); ++i) {
        setValue(i, i < values.size() ? values.at(i) : QString());
        if (auto *edit = qobject_cast<QLineEdit *>(m_rows[i].editor))
            edit->setPlaceholderText(i < hints.size() ? hints.at(i) : QString());
    }
}

void PropertyWindow::setValue(int row, const QString &value)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // Any non-empty text ticks the box.
    if (auto *box = qobject_cast<QCheckBox *>(m_rows[row].editor))
        box->setChecked(!value.isEmpty());
    else if (auto *edit = qobject_cast<QLineEdit *>(m_rows[row].editor))
        edit->setText(value);
}

// Returns one entry per row, in row order: a checkbox gives "1" or an empty string. This matches
// setValue, so a values() list fed back row by row restores the same state.
QStringList PropertyWindow::values() const
{
    QStringList out;
    for (const Row &r : m_rows) {
        if (auto *box = qobject_cast<QCheckBox *>(r.editor))
            out << (box->isChecked() ? QStringLiteral("1") : QString());
        else
            out << static_cast<QLineEdit *>(r.editor)->text();
    }
    return out;
}

QWidget *PropertyWindow::editor(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row].editor : nullptr; }
QLabel *PropertyWindow::caption(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row].caption : nullptr; }
QPushButton *PropertyWindow::moreButton(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row].more : nullptr; }

// Only a mouse press on a caption whose editor is enabled is taken, so the disabled window-name
// row lets the press through. A taken press toggles the checkbox, or focuses the line edit and
// selects all its text. Returning true consumes the press.
bool PropertyWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        for (const Row &r : m_rows) {
            if (r.caption != watched || !r.editor->isEnabled())
                continue;
            if (auto *box = qobject_cast<QCheckBox *>(r.editor)) {
                box->toggle();
            } else if (auto *edit = qobject_cast<QLineEdit *>(r.editor)) {
                edit->setFocus(Qt::MouseFocusReason);
                edit->selectAll();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velmo
