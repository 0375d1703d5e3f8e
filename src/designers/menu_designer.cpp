// frmMenuDesigner: editing rows, levels and order, the check, the test window, inserting and
// the question on cancel.
#include "menu_designer.h"

#include "display_preview.h"

#include "display/view_window.h"
#include "editor/core/beeper.h"
#include "platform/host.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velmo {

namespace {

// autoDefault is off so that Enter in a field does not press whichever button last had focus; only
// the insert button is made the default.
QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QString &tooltip = {})
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    if (!tooltip.isEmpty())
        b->setToolTip(tooltip);
    return b;
}

// A small scroll bar that reports single steps: it springs back to the middle.
QScrollBar *stepBar(Qt::Orientation orientation, QWidget *parent)
{
    // A range of 0 to 2 resting at 1 means every step moves the bar to 0 or 2. The handlers set it
    // back to 1 and pass value − 1, which is −1 or +1.
    auto *bar = new QScrollBar(orientation, parent);
    bar->setRange(0, 2);
    bar->setValue(1);
    bar->setPageStep(1);
    if (orientation == Qt::Horizontal)
        bar->setFixedWidth(48);
    else
        bar->setFixedHeight(48);
    return bar;
}

} // namespace

MenuDesigner::MenuDesigner(const QVector<ScriptLine> &lines, bool existing, Host &host, Beeper &beeper,
                           Desktop *desktop, QWidget *parent)
    : QDialog(parent), m_rows(MenuRowsFromLines(lines)), m_existing(existing), m_host(host), m_beeper(beeper),
      m_desktop(desktop)
{
    setObjectName(QStringLiteral("frmMenuDesigner"));
    setWindowTitle(QStringLiteral("Menü-Designer"));
    setModal(true);
    // The first row must be a menu row. moveRow and deleteRow never touch row 0, and the level
    // rules assume every item sits below a menu, so an empty list or a list that starts with an
    // item gets a default row placed in front.
    if (m_rows.isEmpty() || m_rows.first().level != 0)
        m_rows.prepend(MenuRow{});

    auto *fields = new QFormLayout;
    m_caption = new QLineEdit(this);
    m_caption->setObjectName(QStringLiteral("txtCaption"));
    m_id = new QLineEdit(this);
    m_id->setObjectName(QStringLiteral("txtID"));
    m_id->setToolTip(QStringLiteral("Menüeintragskennung"));
    m_check = new QCheckBox(QStringLiteral("&Checkhäkchen"), this);
    m_check->setObjectName(QStringLiteral("chkChecked"));
    m_check->setToolTip(QStringLiteral("Häkchen vor dem Menü anzeigen"));
    auto *captionLabel = new QLabel(QStringLiteral("&Beschriftung:"), this);
    captionLabel->setBuddy(m_caption);
    auto *idLabel = new QLabel(QStringLiteral("&ID:"), this);
    idLabel->setBuddy(m_id);
    fields->addRow(captionLabel, m_caption);
    fields->addRow(idLabel, m_id);
    fields->addRow(QString(), m_check);

    auto *addMenuButton = button(this, "cmdHauptmenue", QStringLiteral("&Hauptmenü hinzufügen"),
                                 QStringLiteral("Ein neues Menü der Menüleiste unter der gewählten Zeile"));
    auto *addItemButton = button(this, "cmdUntermenue", QStringLiteral("&Untermenü hinzufügen"),
                                 QStringLiteral("Einen neuen Menüeintrag unter der gewählten Zeile"));
    m_delete = button(this, "cmdLoeschen", QStringLiteral("Eintrag &löschen"),
                      QStringLiteral("Aktuellen Menüeintrag löschen"));
    auto *test = button(this, "cmdTesten", QStringLiteral("Menü &testen"), QStringLiteral("Definiertes Menü anzeigen"));
    auto *insert = button(this, "cmdEinsetzen", QStringLiteral("&Einsetzen"),
                          QStringLiteral("Menübefehle in das Skript einsetzen"));
    auto *clip = button(this, "cmdZwischenablage", QStringLiteral("in &Zwischenablage"),
                        QStringLiteral("Menübefehle in die Zwischenablage kopieren"));
    auto *cancel = button(this, "cmdAbbrechen", QStringLiteral("&Abbrechen"),
                          QStringLiteral("Bearbeitung verwerfen und Ende"));
    insert->setDefault(true);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstMenu"));
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({QStringLiteral("Text"), QStringLiteral("ID"), QStringLiteral("Check")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    m_list->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_list->setColumnWidth(1, 120);

    m_levelBar = stepBar(Qt::Horizontal, this);
    m_levelBar->setObjectName(QStringLiteral("hsbEbene"));
    m_levelBar->setToolTip(QStringLiteral("Ebene der Zeile ändern (Alt+Links, Alt+Rechts)"));
    m_moveBar = stepBar(Qt::Vertical, this);
    m_moveBar->setObjectName(QStringLiteral("vsbPosition"));
    m_moveBar->setToolTip(QStringLiteral("Zeile nach oben oder unten verschieben (Alt+Auf, Alt+Ab)"));
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("lblHinweis"));
    // The hint label is drawn in dark red; refuseBar fills it and clears it again.
    QPalette warn = m_hint->palette();
    warn.setColor(QPalette::WindowText, QColor(170, 0, 0));
    m_hint->setPalette(warn);

    auto *top = new QHBoxLayout;
    top->addLayout(fields, 1);
    auto *editButtons = new QVBoxLayout;
    editButtons->addWidget(addMenuButton);
    editButtons->addWidget(addItemButton);
    editButtons->addWidget(m_delete);
    editButtons->addStretch();
    top->addLayout(editButtons);

    auto *middle = new QHBoxLayout;
    middle->addWidget(m_list, 1);
    auto *bars = new QVBoxLayout;
    auto *moveLabel = new QLabel(QStringLiteral("Position"), this);
    auto *levelLabel = new QLabel(QStringLiteral("Ebene"), this);
    bars->addWidget(moveLabel, 0, Qt::AlignHCenter);
    bars->addWidget(m_moveBar, 0, Qt::AlignHCenter);
    bars->addSpacing(8);
    bars->addWidget(levelLabel, 0, Qt::AlignHCenter);
    bars->addWidget(m_levelBar, 0, Qt::AlignHCenter);
    bars->addStretch();
    middle->addLayout(bars);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(test);
    bottom->addStretch();
    bottom->addWidget(insert);
    bottom->addWidget(clip);
    bottom->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addWidget(m_hint);
    layout->addLayout(bottom);

    setTabOrder(m_caption, m_id);
    setTabOrder(m_id, m_check);
    setTabOrder(m_check, m_list);

    connect(m_list, &QTreeWidget::currentItemChanged, this, &MenuDesigner::rowChanged);
    connect(m_caption, &QLineEdit::textEdited, this, &MenuDesigner::captionEdited);
    connect(m_id, &QLineEdit::textEdited, this, &MenuDesigner::idEdited);
    // Row 0, a missing selection (−1) and menu rows are ignored, because only items carry a check
    // mark.
    connect(m_check, &QCheckBox::clicked, this, [this](bool on) {
        const int row = currentRow();
        if (row < 1 || m_rows[row].level == 0)
            return;
        m_rows[row].checked = on;
        m_rows[row].checkKept = false; // a changed check mark is written as C'1'
        updateRow(row);
        m_modified = true;
    });
    connect(addMenuButton, &QPushButton::clicked, this, &MenuDesigner::addMenu);
    connect(addItemButton, &QPushButton::clicked, this, &MenuDesigner::addItem);
    connect(m_delete, &QPushButton::clicked, this, &MenuDesigner::deleteRow);
    connect(test, &QPushButton::clicked, this, &MenuDesigner::testMenu);
    connect(insert, &QPushButton::clicked, this, &MenuDesigner::insertIntoScript);
    connect(clip, &QPushButton::clicked, this, &MenuDesigner::copyToClipboard);
    connect(cancel, &QPushButton::clicked, this, &MenuDesigner::reject);
    // The blocker stops setValue(1) from firing this handler again. A step left (value 0) lowers
    // the level by one; a step right (value 2) raises it by one.
    connect(m_levelBar, &QScrollBar::valueChanged, this, [this](int value) {
        const QSignalBlocker block(m_levelBar);
        m_levelBar->setValue(1);
        changeLevel(value - 1);
    });
    connect(m_moveBar, &QScrollBar::valueChanged, this, [this](int value) {
        const QSignalBlocker block(m_moveBar);
        m_moveBar->setValue(1);
        moveRow(value - 1);
    });
    // Each Alt+arrow shortcut calls the same step as the matching bar, one step at a time.
    auto shortcut = [this](QKeyCombination keys, auto slot) {
        auto *s = new QShortcut(QKeySequence(keys), this);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(Qt::ALT | Qt::Key_Left, [this] { changeLevel(-1); });
    shortcut(Qt::ALT | Qt::Key_Right, [this] { changeLevel(1); });
    shortcut(Qt::ALT | Qt::Key_Up, [this] { moveRow(-1); });
    shortcut(Qt::ALT | Qt::Key_Down, [this] { moveRow(1); });

    // Builds the list first and then selects row 0, so the fields show the first menu when the
    // dialog opens.
    fillList();
    selectRow(0);
    resize(560, 440);
}

MenuDesigner::~MenuDesigner() = default;

void MenuDesigner::beep() { m_beeper.beep(); }

void MenuDesigner::fillList()
{
    // m_filling keeps rowChanged from loading fields while clear() and the new items move the
    // current item. Each item is appended at the index of its row and then filled by updateRow.
    m_filling = true;
    m_list->clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        auto *item = new QTreeWidgetItem(m_list);
        Q_UNUSED(item);
        updateRow(i);
    }
    m_filling = false;
}

void MenuDesigner::updateRow(int row)
{
    // A row without an item is skipped. Menu rows (level 0) are shown bold and never show an ID or
    // a check mark, whatever their fields hold.
    QTreeWidgetItem *item = m_list->topLevelItem(row);
    if (!item)
        return;
    const MenuRow &r = m_rows.at(row);
    item->setText(0, r.text());
    item->setText(1, r.level == 0 ? QString() : r.id);
    item->setText(2, r.level > 0 && r.checked ? QStringLiteral("X") : QString());
    QFont f = item->font(0);
    f.setBold(r.level == 0);
    item->setFont(0, f);
}

int MenuDesigner::currentRow() const
{
    // Returns −1 when no item is current; callers treat that as "no row".
    QTreeWidgetItem *item = m_list->currentItem();
    return item ? m_list->indexOfTopLevelItem(item) : -1;
}

void MenuDesigner::selectRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_list->setCurrentItem(m_list->topLevelItem(row));
    showRow(row);
}

void MenuDesigner::rowChanged()
{
    if (!m_filling)
        showRow(currentRow());
}

void MenuDesigner::showRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // For a menu row, the ID field and the check box are cleared and disabled; delete is disabled
    // only on row 0.
    const MenuRow &r = m_rows.at(row);
    const bool item = r.level > 0;
    m_caption->setText(r.caption);
    m_id->setText(item ? r.id : QString());
    m_check->setChecked(item && r.checked);
    m_id->setEnabled(item);
    m_check->setEnabled(item);
    m_delete->setEnabled(row > 0);
}

bool MenuDesigner::refuseBar(QLineEdit *edit, const QString &text)
{
    // Returns false and clears the hint when the text has no "|". Otherwise it removes every "|",
    // beeps, shows the hint and returns true. The cursor moves back by one, which fits a single
    // typed bar: "ab|" with the cursor at 3 becomes "ab" with the cursor at 2.
    if (!text.contains(u'|')) {
        m_hint->clear();
        return false;
    }
    // "|" separates the fields of a menu line.
    const int cursor = edit->cursorPosition();
    QString cleaned = text;
    cleaned.remove(u'|');
    edit->setText(cleaned);
    edit->setCursorPosition(std::max(0, cursor - 1));
    beep();
    m_hint->setText(QStringLiteral("Das Zeichen „|“ trennt die Felder einer Zeile und ist hier nicht erlaubt."));
    return true;
}

void MenuDesigner::captionEdited(const QString &text)
{
    refuseBar(m_caption, text);
    const int row = currentRow();
    if (row < 0)
        return;
    // Reads the field again instead of using text, because refuseBar may have removed bars from
    // it.
    m_rows[row].caption = m_caption->text();
    updateRow(row);
    m_modified = true;
}

void MenuDesigner::idEdited(const QString &text)
{
    refuseBar(m_id, text);
    const int row = currentRow();
    // The ID of a menu row is never stored, because menu rows have no ID.
    if (row < 0 || m_rows[row].level == 0)
        return;
    m_rows[row].id = m_id->text();
    updateRow(row);
    m_modified = true;
}

void MenuDesigner::addMenu()
{
    // A new row goes below the current row. With nothing selected, max(0, −1) + 1 puts it at 1,
    // right after the first menu. The row and its list item are inserted at the same index to keep
    // m_rows and the list aligned.
    const int at = std::max(0, currentRow()) + 1;
    MenuRow r;
    r.caption = QStringLiteral("MENÜ NEU");
    m_rows.insert(at, r);
    m_list->insertTopLevelItem(at, new QTreeWidgetItem);
    updateRow(at);
    m_modified = true;
    selectRow(at);
    m_caption->setFocus();
    m_caption->selectAll();
}

void MenuDesigner::addItem()
{
    const int at = std::max(0, currentRow()) + 1;
    MenuRow r;
    // A new item starts at level 1, directly below a menu; changeLevel can move it deeper.
    r.level = 1;
    r.caption = QStringLiteral("NEU");
    m_rows.insert(at, r);
    m_list->insertTopLevelItem(at, new QTreeWidgetItem);
    updateRow(at);
    m_modified = true;
    selectRow(at);
    m_caption->setFocus();
    m_caption->selectAll();
}

void MenuDesigner::deleteRow()
{
    const int row = currentRow();
    // Row 0 and "no selection" both beep instead of deleting.
    if (row <= 0) {
        beep();
        return;
    }
    m_rows.removeAt(row);
    delete m_list->takeTopLevelItem(row);
    m_modified = true;
    // Selects the row that moved into the deleted place, or the new last row when the deleted row
    // was the last one.
    selectRow(std::min(row, int(m_rows.size()) - 1));
}

void MenuDesigner::changeLevel(int delta)
{
    const int row = currentRow();
    if (row < 0 || delta == 0)
        return;
    MenuRow &r = m_rows[row];
    // Menu rows have no level; items stay below their menu.
    if (r.level == 0 || r.level + delta < 1 || r.level + delta > 20) {
        beep();
        return;
    }
    r.level += delta;
    updateRow(row);
    m_modified = true;
}

void MenuDesigner::moveRow(int delta)
{
    const int row = currentRow();
    const int target = row + delta;
    // The first row stays first.
    if (row <= 0 || delta == 0 || target <= 0 || target >= m_rows.size()) {
        beep();
        return;
    }
    // For a step of one, move swaps two neighbouring rows. Refreshing the two items at those
    // indexes then shows the new order without rebuilding the list.
    m_rows.move(row, target);
    updateRow(row);
    updateRow(target);
    m_modified = true;
    selectRow(target);
}

bool MenuDesigner::check()
{
    // Only the first problem CheckMenu finds is reported. Its row is selected, and for a missing
    // submenu ID the focus goes to the ID field.
    const std::optional<MenuProblem> problem = CheckMenu(m_rows);
    if (!problem)
        return true;
    selectRow(problem->row);
    m_host.messageBox(problem->text, QStringLiteral("Ungültige Zeile"), Buttons::Ok, Icon::Warning);
    if (problem->focusId)
        m_id->setFocus();
    return false;
}

ViewWindow *MenuDesigner::testWindow() const { return m_test ? m_test->window() : nullptr; }

void MenuDesigner::testMenu()
{
    if (!check())
        return;
    // The preview interpreter is created on the first test and reused afterwards; an empty script
    // file and program directory are passed.
    if (!m_test)
        m_test = std::make_unique<DisplayPreview>(m_host, m_desktop, QString(), QString());
    ViewWindow *w = m_test->emptyWindow(QStringLiteral("Menütest"));
    if (!w)
        return;
    w->setObjectName(QStringLiteral("frmMenuTest"));
    // The menu lines run into the empty window through the display's own menu code, as in a real
    // run.
    for (const ScriptLine &line : lines())
        m_test->runLine(line);
    auto *close = new QPushButton(QStringLiteral("Fenster &schließen"), w->clientArea());
    close->setObjectName(QStringLiteral("cmdSchliessen"));
    close->adjustSize();
    close->setDefault(true);
    // The button sits 12 pixels from the top left of the client area. The 24 in the height below
    // is that margin above and below it.
    close->move(12, 12);
    close->show();
    connect(close, &QPushButton::clicked, w, &QWidget::close);
    if (QMenuBar *bar = w->menuBar())
        connect(bar, &QMenuBar::triggered, this, [this](QAction *action) {
            m_host.messageBox(QStringLiteral("Es wurde das Menü mit der ID\n%1\nangeklickt.").arg(action->data().toString()),
                              QStringLiteral("Menü angeklickt"), Buttons::Ok, Icon::Information);
        });
    // Across the screen at its left edge, in the middle from top to bottom.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        // The window height is the button plus its margins plus the menu bar. For example, a
        // 30-pixel button and a 22-pixel bar give 30 + 24 + 22 = 76 pixels, spread over the full
        // available width.
        const int height = close->height() + 24 + (w->menuBar() ? w->menuBar()->sizeHint().height() : 0);
        w->setOuterGeometry(QRect(avail.left(), avail.top() + (avail.height() - height) / 2, avail.width(), height));
    }
    // The test window is application modal, so the designer cannot be edited while it is open.
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    w->activateWindow();
    close->setFocus();
}

void MenuDesigner::insertIntoScript()
{
    if (!check())
        return;
    // The lines are sent only after the check passes. m_modified is cleared so that modified()
    // reads false once they are inserted.
    emit insertRequested(lines());
    m_modified = false;
    QDialog::accept();
}

void MenuDesigner::copyToClipboard()
{
    if (!check())
        return;
    // The dialog stays open, and m_modified stays as it was.
    emit clipboardRequested(lines());
}

void MenuDesigner::reject()
{
    // Every path to reject asks first when something changed; only Yes discards the changes and
    // closes. An open test window is closed together with the dialog.
    if (m_modified
        && m_host.messageBox(QStringLiteral("Änderungen im Menü verwerfen?"), QStringLiteral("Schließen"),
                             Buttons::YesNo, Icon::Question)
               != Answer::Yes)
        return;
    if (m_test)
        m_test->close();
    QDialog::reject();
}

} // namespace velmo
