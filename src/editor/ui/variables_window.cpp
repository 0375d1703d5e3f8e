// The variables window of the editor: a tool window beside the main window that stays open
// while a script runs, so values can be watched and changed between lines.
#include "variables_window.h"

#include "editor/core/collation.h"
#include "editor/core/settings.h"
#include "editor/core/variable_names.h"
#include "host/input_dialog.h"
#include "interpreter/interpreter.h"
#include "platform/host.h"
#include "platform/units.h"
#include "script/encoding.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

// Converts between window pixels and twips by the factor kTwipsPerPixel96, rounding to the nearest
// whole number. Placements go to the settings in twips and come back through pixels(), so a round
// trip can move a value by a pixel.
int twips(int pixels) { return int(std::lround(pixels * kTwipsPerPixel96)); }
int pixels(int twipsValue) { return int(std::lround(twipsValue / kTwipsPerPixel96)); }

// Sorted as the editor's other lists sort: letters before digits as a user reads them.
class Row : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Compares the texts in the tree's sort column by CollateCompare. When two texts are equal,
    // the names in column 0 decide, so rows with the same value still sort by name. A row that is
    // not yet in a tree compares by column 0.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const int c = CollateCompare(text(column), other.text(column));
        return c != 0 ? c < 0 : CollateCompare(text(0), other.text(0)) < 0;
    }
};

} // namespace

// Builds and wires the widgets, sets the starting size, then fills the list once and selects its
// first row. This gives "&Ändern..." a current row before the user clicks anything.
VariablesWindow::VariablesWindow(Interpreter &interpreter, Host &host, const QString &settingsFile, QWidget *parent)
    : QDialog(parent, Qt::Tool), m_ip(interpreter), m_host(host), m_settingsFile(settingsFile)
{
    setObjectName(QStringLiteral("F_Variablen"));
    setWindowTitle(QStringLiteral("Variablen"));
    setSizeGripEnabled(true);
    setModal(false);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("LV1"));
    m_list->setHeaderLabels({QStringLiteral("Variable"), QStringLiteral("Inhalt")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setStretchLastSection(true);
    // Only the name column gets a fixed starting width; the value column takes the rest because
    // the last section stretches.
    m_list->setColumnWidth(0, 110);
    // Qt's own sorting stays switched off, so header clicks do nothing by themselves. sortBy keeps
    // the column and the order so that refresh can sort again after each rebuild.
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &VariablesWindow::sortBy);
    // A double-click changes the row just as the "&Ändern..." button does.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { changeCurrent(); });

    m_expression = new QLineEdit(this);
    m_expression->setObjectName(QStringLiteral("T_ExVar"));
    m_expression->setToolTip(QStringLiteral("Beliebiger Ausdruck"));
    auto *equals = new QLabel(QStringLiteral("="), this);
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("L_ExVar"));
    m_result->setToolTip(QStringLiteral("Ergebnis des Ausdrucks"));
    m_result->setFrameShape(QFrame::StyledPanel);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_result->setMinimumWidth(60);
    m_result->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    m_refresh = new QPushButton(QStringLiteral("&Erneuern"), this);
    m_refresh->setObjectName(QStringLiteral("B_Erneuern"));
    m_refresh->setToolTip(QStringLiteral("Anzeige aktualisieren"));
    // Refresh is the default button, so Enter in the expression box evaluates it. The other two
    // buttons have autoDefault off so that focus on them does not take Enter away.
    m_refresh->setDefault(true);
    m_refresh->setAutoDefault(true);
    m_cyclic = new QCheckBox(QStringLiteral("&zyklisch"), this);
    m_cyclic->setObjectName(QStringLiteral("C_Zyklisch"));
    m_cyclic->setToolTip(QStringLiteral("Anzeige im Sekundentakt aktualisieren"));
    m_change = new QPushButton(QStringLiteral("&Ändern..."), this);
    m_change->setObjectName(QStringLiteral("B_Aendern"));
    m_change->setToolTip(QStringLiteral("Aktuellen Variableninhalt ändern"));
    m_change->setAutoDefault(false);
    m_done = new QPushButton(QStringLiteral("&Fertig"), this);
    m_done->setObjectName(QStringLiteral("B_Fertig"));
    m_done->setToolTip(QStringLiteral("Fenster entfernen"));
    m_done->setAutoDefault(false);
    connect(m_refresh, &QPushButton::clicked, this, &VariablesWindow::refresh);
    connect(m_change, &QPushButton::clicked, this, &VariablesWindow::changeCurrent);
    // Fertig rejects, and rejecting goes through done(), which stops the timer and saves the
    // placement.
    connect(m_done, &QPushButton::clicked, this, &QDialog::reject);
    // The timer runs only while "zyklisch" is checked, and each timeout is one full refresh.
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &VariablesWindow::refresh);
    connect(m_cyclic, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_timer.start();
        else
            m_timer.stop();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_list, 1);
    auto *expr = new QHBoxLayout;
    expr->addWidget(m_expression, 1);
    expr->addWidget(equals);
    expr->addWidget(m_result, 1);
    layout->addLayout(expr);
    auto *buttons = new QGridLayout;
    buttons->addWidget(m_refresh, 0, 0);
    buttons->addWidget(m_cyclic, 0, 1);
    buttons->addWidget(m_change, 1, 0);
    buttons->addWidget(m_done, 1, 1);
    layout->addLayout(buttons);

    setTabOrder(m_list, m_expression);
    setTabOrder(m_expression, m_refresh);
    setTabOrder(m_refresh, m_cyclic);
    setTabOrder(m_cyclic, m_change);
    setTabOrder(m_change, m_done);

    // The minimum width is the larger of 3400 twips and the layout's own minimum. The first size
    // is 4800 by 5400 twips, widened to the minimum if needed.
    setMinimumWidth(std::max(pixels(3400), minimumSizeHint().width()));
    resize(std::max(minimumWidth(), pixels(4800)), pixels(5400));
    refresh();
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
}

// Script names come first, in the order CollectVariableNames gives them, and seen holds them
// upper-cased. A store name is added only when it is non-empty and not already in seen, which also
// stops a name from being added twice. Example: the script names "a" and "B", and the store holds
// "A" and "C". Then seen is {A, B}, the store's "A" is skipped and the result is a, B, C.
QStringList VariablesWindow::Names(Interpreter &interpreter)
{
    QStringList names;
    CollectVariableNames(interpreter.script, names);
    QSet<QString> seen;
    for (const QString &n : names)
        seen.insert(UpperText(n));
    // Variables a run made that no line names (the first pair is the store's empty one).
    for (const VariableStore::Pair &p : interpreter.variables.pairs()) {
        if (!p.name.isEmpty() && !seen.contains(p.name)) {
            seen.insert(p.name);
            names.append(p.name);
        }
    }
    return names;
}

// Gets the value by having the interpreter expand "[name]" in place, as a script line would.
// ExpandQuietly does the expansion.
QString VariablesWindow::valueOf(const QString &name)
{
    QString text = u'[' + name + u']';
    m_ip.ExpandQuietly(text);
    return text;
}

// When there are no names, the list is left as it was. Otherwise the list is rebuilt from scratch
// in Names order. The remembered sort is applied again and the row with the same name is selected
// again.
void VariablesWindow::refresh()
{
    const QStringList names = Names(m_ip);
    if (!names.isEmpty()) {
        const QTreeWidgetItem *current = m_list->currentItem();
        const QString selected = current ? current->text(0) : QString();
        // Drawing is switched off while the rows are rebuilt, because this can happen every
        // second.
        m_list->setUpdatesEnabled(false);
        m_list->setSortingEnabled(false);
        m_list->clear();
        QList<QTreeWidgetItem *> rows;
        rows.reserve(names.size());
        for (const QString &name : names) {
            auto *row = new Row;
            row->setText(0, name);
            row->setText(1, valueOf(name));
            rows.append(row);
        }
        m_list->addTopLevelItems(rows);
        // A sort column of -1 keeps the Names order, that is, script order first.
        if (m_sortColumn >= 0)
            m_list->sortItems(m_sortColumn, m_sortOrder);
        // clear() deleted the old items, so the selection is found again by the name text. The
        // first row with that name wins.
        if (!selected.isEmpty()) {
            for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
                if (m_list->topLevelItem(i)->text(0) == selected) {
                    m_list->setCurrentItem(m_list->topLevelItem(i));
                    break;
                }
            }
        }
        m_list->setUpdatesEnabled(true);
    }
    QString expression = m_expression->text();
    // A bare expression gets brackets so that it is expanded. "x+1" becomes "[x+1]", while "[a]
    // und [b]" is expanded as it stands. An empty box clears the result.
    if (!expression.isEmpty()) {
        if (!expression.startsWith(u'['))
            expression = u'[' + expression + u']';
        m_ip.ExpandQuietly(expression);
        m_result->setText(expression);
    } else {
        m_result->clear();
    }
}

// Does nothing when there is no current row. The prompt starts with the value shown in the row.
// When promptText returns false, the variable is left untouched. Otherwise the answer is stored,
// and the list is refreshed to show it.
void VariablesWindow::changeCurrent()
{
    const QTreeWidgetItem *row = m_list->currentItem();
    if (!row)
        return;
    const QString name = row->text(0);
    QString answer;
    // A cancel is told apart from an answer of "~~", which is a value like any other.
    if (!m_host.promptText(row->text(1), QStringLiteral("Variableninhalt eingeben:"),
                           QStringLiteral("Variable: ") + name, false, answer))
        return;
    m_ip.SetVariable(name, answer);
    refresh();
}

// A click on the same column flips the order, and a click on another column starts it ascending.
// Example: clicking "Inhalt" twice sorts the values descending.
void VariablesWindow::sortBy(int column)
{
    if (column == m_sortColumn)
        m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else
        m_sortOrder = Qt::AscendingOrder;
    m_sortColumn = column;
    m_list->header()->setSortIndicatorShown(true);
    m_list->sortItems(column, m_sortOrder);
}

// Only the first show places the window; m_placed guards against later shows. The window is
// centred first, so the centred geometry is the default that ReadWindowPlace falls back to under
// the key "Vars". The stored width and height are kept at least at the minimum.
void VariablesWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    CenterForm(this);
    const QRect g = geometry();
    const WindowPlace p = ReadWindowPlace(QStringLiteral("Vars"), {twips(g.x()), twips(g.y()), twips(g.width()),
                                                                   twips(g.height())},
                                          m_settingsFile);
    QRect wanted(pixels(p.x), pixels(p.y), std::max(pixels(p.width), minimumWidth()),
                 std::max(pixels(p.height), minimumSizeHint().height()));
    // At the right edge of the screen the editor is on, out of the list's way.
    QScreen *screen = parentWidget() ? parentWidget()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect avail = screen->availableGeometry();
        // The size is capped to the available area. The left edge is set so that the outer frame
        // touches the right edge of the area, so the stored x is not used. The top is clamped
        // inside the area. Example: the area spans 0..1919, the width is 400 and the frame adds
        // 16, so the left edge is 1920 - 400 - 16 = 1504.
        wanted.setSize(wanted.size().boundedTo(avail.size()));
        const int frame = frameGeometry().width() - geometry().width();
        wanted.moveLeft(avail.right() + 1 - wanted.width() - frame);
        wanted.moveTop(qBound(avail.top(), wanted.top(), avail.bottom() + 1 - wanted.height()));
    }
    setGeometry(wanted);
    m_list->setFocus(Qt::OtherFocusReason);
}

// Every accept or reject ends here. The timer is stopped first, so no refresh runs after the
// window closes. The placement is written in twips only when the window was placed, that is, shown
// at least once.
void VariablesWindow::done(int result)
{
    m_timer.stop();
    if (m_placed) {
        const QRect g = geometry();
        WriteWindowPlace(QStringLiteral("Vars"), {twips(g.x()), twips(g.y()), twips(g.width()), twips(g.height())},
                         isMinimized(), !isMaximized() && !isMinimized(), true, m_settingsFile);
    }
    QDialog::done(result);
}

} // namespace velmo
