// Command "Anzeige-Liste": makes, fills, sorts, marks and empties the list boxes and drop-down
// lists of the current window, and turns the user's choices into list events.
#include "lists.h"

#include "elements.h"
#include "view_registry.h"
#include "view_window.h"

#include "interpreter/expression.h"
#include "interpreter/interpreter.h"
#include "script/encoding.h"
#include "script/params.h"
#include "script/paths.h"

#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QTextDocument>
#include <cmath>

namespace velmo {

namespace {

// A list box that reports a current entry moved by the keyboard, as a click would.
class ScriptList : public QListWidget {
public:
    using QListWidget::QListWidget;
    // Set by newList; while it is empty, key moves report nothing.
    std::function<void()> movedByKey;

protected:
    // Compares the current row before and after the normal key handling, so only keys that really
    // move the current entry report it; Down on the last entry reports nothing.
    void keyPressEvent(QKeyEvent *event) override
    {
        const int before = currentRow();
        QListWidget::keyPressEvent(event);
        if (currentRow() != before && movedByKey)
            movedByKey();
    }
};

// Queues the event instead of running it, and drops it (not defers it) while events are suppressed
// or the display shuts down. ID "Farben" with suffix "_DoppelKlick" raises
// "Anzeige_Liste_Farben_DoppelKlick". A double click passes setsId false, so LastElementId keeps
// its value.
void fireList(ViewWindow &view, Element &e, const QString &suffix, bool setsId)
{
    Interpreter &ip = view.interpreter();
    if (ip.state.EventsSuppressed || view.views().shuttingDown())
        return;
    if (setsId)
        ip.input.LastElementId = e.id;
    ip.FireEventLabel(QStringLiteral("Anzeige_Liste_") + e.id + suffix, EventPolicy::Queue);
}

// Index is the list's position in its kind's array before it is added, so the third list of a kind
// gets index 2.
Element &newList(ViewWindow &view, ElementKind kind)
{
    auto &array = view.elements(kind);
    auto e = std::make_unique<Element>();
    e->kind = kind;
    e->index = int(array.size());
    QWidget *w = nullptr;
    if (kind == ElementKind::Combo) {
        w = new QComboBox(view.clientArea());
    } else {
        auto *list = new ScriptList(view.clientArea());
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        w = list;
    }
    e->widget = w;
    // The first list of a kind gets the built-in font and a 34.1 by 14.8 mm box, and a drop-down
    // list keeps its own natural height. Later lists copy the first one's font and geometry, so
    // they sit on top of it until the script places them.
    if (array.empty()) {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPointSizeF(8.25);
        w->setFont(f);
        const bool combo = kind == ElementKind::Combo;
        w->setGeometry(0, 0, view.pxX(34.1), combo ? w->sizeHint().height() : view.pxY(14.8));
    } else {
        w->setGeometry(array.front()->widget->geometry());
        w->setFont(array.front()->widget->font());
    }
    // Stays hidden until ExecAnzeigeListe decides its visibility at the end of the command.
    w->hide();
    view.adopt(*e);
    Element *element = e.get();
    // The lambdas keep a raw Element pointer. It stays valid when the array grows because each
    // unique_ptr keeps its heap object in place. The QPointer makes a signal that arrives after
    // the window is gone do nothing.
    QPointer<ViewWindow> owner(&view);
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        QObject::connect(combo, &QComboBox::activated, &view, [owner, element](int) {
            if (owner)
                fireList(*owner, *element, QString(), true);
        });
    } else {
        auto *list = static_cast<ScriptList *>(w);
        QObject::connect(list, &QListWidget::itemClicked, &view, [owner, element](QListWidgetItem *) {
            if (owner)
                fireList(*owner, *element, QString(), true);
        });
        QObject::connect(list, &QListWidget::itemDoubleClicked, &view, [owner, element](QListWidgetItem *) {
            if (owner)
                fireList(*owner, *element, QStringLiteral("_DoppelKlick"), false);
        });
        list->movedByKey = [owner, element] {
            if (owner)
                fireList(*owner, *element, QString(), true);
        };
    }
    // Pushed only after all wiring is done; the returned reference is the stored element.
    array.push_back(std::move(e));
    return *array.back();
}

// Gives an empty list for any widget that is neither a list box nor a drop-down list.
QStringList entriesOf(const Element &e)
{
    QStringList entries;
    if (auto *list = qobject_cast<QListWidget *>(e.widget))
        for (int i = 0; i < list->count(); ++i)
            entries << list->item(i)->text();
    else if (auto *combo = qobject_cast<QComboBox *>(e.widget))
        for (int i = 0; i < combo->count(); ++i)
            entries << combo->itemText(i);
    return entries;
}

int entryCount(const Element &e)
{
    if (auto *list = qobject_cast<QListWidget *>(e.widget))
        return list->count();
    if (auto *combo = qobject_cast<QComboBox *>(e.widget))
        return combo->count();
    return 0;
}

void insertEntry(Element &e, int row, const QString &text)
{
    if (auto *list = qobject_cast<QListWidget *>(e.widget)) {
        list->insertItem(row, text);
    } else if (auto *combo = qobject_cast<QComboBox *>(e.widget)) {
        // Filling a drop-down list chooses nothing.
        const bool none = combo->currentIndex() < 0;
        combo->insertItem(row, text);
        if (none)
            combo->setCurrentIndex(-1);
    }
}

void clearEntries(Element &e)
{
    if (auto *list = qobject_cast<QListWidget *>(e.widget))
        list->clear();
    else if (auto *combo = qobject_cast<QComboBox *>(e.widget))
        combo->clear();
}

// Without sorting the entry is appended. With sorting, entries "Apfel", "Birne" and new "birne"
// compare by UpperText: "APFEL" and "BIRNE" are both <= "BIRNE", so row becomes 2 and the new
// entry lands after the equal one.
void addEntry(Element &e, const QString &text, bool sorted)
{
    int row = entryCount(e);
    if (sorted) {
        // Before the first greater entry, after all equal ones.
        const QString key = UpperText(text);
        const QStringList entries = entriesOf(e);
        row = 0;
        while (row < entries.size() && UpperText(entries[row]).compare(key) <= 0)
            ++row;
    }
    insertEntry(e, row, text);
}

// n counts from 1, and the caller keeps it within 0..count. For a drop-down, n 0 sets index -1,
// which means no choice. In multi-select mode Select adds to the marks already there; otherwise
// ClearAndSelect leaves only entry n marked.
void markEntry(Element &e, int n)
{
    if (auto *combo = qobject_cast<QComboBox *>(e.widget)) {
        combo->setCurrentIndex(n - 1);
    } else if (auto *list = qobject_cast<QListWidget *>(e.widget)) {
        if (n == 0) {
            list->setCurrentRow(-1);
            list->clearSelection();
            return;
        }
        list->setCurrentRow(n - 1, e.multiSelect ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
        list->item(n - 1)->setSelected(true);
    }
}

void removeEntry(Element &e, int n)
{
    // takeItem only detaches the item from the list, so it is deleted here.
    if (auto *list = qobject_cast<QListWidget *>(e.widget))
        delete list->takeItem(n - 1);
    else if (auto *combo = qobject_cast<QComboBox *>(e.widget))
        combo->removeItem(n - 1);
}

void unmark(Element &e)
{
    if (auto *list = qobject_cast<QListWidget *>(e.widget)) {
        list->setCurrentRow(-1);
        list->clearSelection();
    } else if (auto *combo = qobject_cast<QComboBox *>(e.widget)) {
        combo->setCurrentIndex(-1);
    }
}

// Names of the files (no folders, nothing hidden) that match a pattern, in listing order.
QStringList fileEntries(const QString &pattern, const DriveMap &drives)
{
    QStringList names;
    // An empty pattern gives no names and lists nothing.
    if (pattern.isEmpty())
        return names;
    for (const QFileInfo &info : ListEntries(pattern, drives))
        if (!info.isDir() && !info.fileName().startsWith(u'.'))
            names << info.fileName();
    return names;
}

// Rounds to the nearest whole number, so "2.5" gives 3. Non-finite or huge values give -1, which
// the range checks in ExecAnzeigeListe then reject.
int entryNumber(const QString &value)
{
    const double n = Calculate(value);
    return std::isfinite(n) && std::abs(n) < 1e9 ? int(std::lround(n)) : -1;
}

} // namespace

void ExecAnzeigeListe(Interpreter &ip, Exec &exec)
{
    ViewSystem &views = AttachDisplay(ip);
    // Marking, clearing and filling below raise no list events while this scope lives.
    const EventsSuppressedScope quiet(ip);

    QString text = exec.params, options;
    // After the split, text holds the entries, or the file pattern when R is given.
    SplitOptions(text, options, true);
    QPointer<ViewWindow> view = views.CurrentView();
    const double clientW = view->clientWidthMm(), clientH = view->clientHeightMm();

    Placement place;
    // Aliases to the placement fields; they give the fields short names for the size and position
    // code below.
    double &left = place.left, &top = place.top, &width = place.width, &height = place.height;
    bool &leftGiven = place.leftGiven, &topGiven = place.topGiven;
    QString id, tooltip;
    bool tooltipGiven = false;
    bool L = false, D = false, S = false, U = false, R = false, C = false, M = false, N = false;
    int select = -1, remove = 0;

    QChar letter;
    QString value;
    int position = 0;
    while (NextOption(options, letter, value, position)) {
        if (place.take(letter, value, clientW, clientH))
            continue;
        switch (letter.unicode()) {
        case 'I': id = value; break;
        case 'L': L = true; break;
        case 'D': D = true; break;
        case 'S': S = true; break;
        case 'U': U = true; break;
        case 'R': R = true; break;
        case 'C': C = true; break;
        case 'M': M = true; break;
        case 'N': N = true; break;
        case 'A': select = entryNumber(value); break;
        case 'E': remove = entryNumber(value); break;
        case '?':
            tooltip = value;
            tooltipGiven = true;
            break;
        default: break;
        }
    }
    // Sizes between 0 and 3 mm become 2 mm, so W 1 and W 2.9 both give 2.
    if (width > 0 && width < 3)
        width = 2;
    if (height > 0 && height < 3)
        height = 2;

    // A list with this ID is reused. Every call sets M, D, U and the tooltip anew. Leaving out M
    // turns multi-select off, leaving out D enables the list, and leaving out ? clears the
    // tooltip.
    Element *found = FindListElement(ip, id);
    if (!found) {
        found = &newList(*view, C ? ElementKind::Combo : ElementKind::List);
        // An unnamed list is named by its number; the third list of its kind gets ID "3".
        if (id.isEmpty())
            id = QString::number(found->index + 1);
    }
    Element &e = *found;
    e.id = id;
    e.widget->setObjectName(id);
    e.multiSelect = M;
    if (auto *list = qobject_cast<QListWidget *>(e.widget))
        list->setSelectionMode(M ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    e.widget->setToolTip(tooltipGiven && !tooltip.isEmpty()
                             ? Qt::convertFromPlainText(tooltip, Qt::WhiteSpaceNormal)
                             : QString());

    QWidget *w = e.widget;
    if (width > 0 && std::isfinite(width))
        w->resize(view->pxX(width), w->height());
    // H never changes a drop-down list's height.
    if (height > 0 && std::isfinite(height) && e.kind != ElementKind::Combo)
        w->resize(w->width(), view->pxY(height));
    // A coordinate that was not given keeps its current value.
    w->move(leftGiven && std::isfinite(left) ? view->pxX(left) : w->x(),
            topGiven && std::isfinite(top) ? view->pxY(top) : w->y());
    w->setEnabled(!D);

    // Without L or R, new entries are added to the ones already there.
    if (L || R)
        clearEntries(e);
    if (R) {
        for (const QString &name : fileEntries(text, ip.drives()))
            addEntry(e, name, S);
    } else if (!text.isEmpty()) {
        QString lines = text;
        // "a\r\nb\rc" becomes three lines: a, b and c.
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        for (const QString &entry : lines.split(u'\n'))
            addEntry(e, entry, S);
    }

    // Count is taken before the removal. A marks first, then E removes, then N clears all marks. A
    // 0 unmarks, and an E outside 1..count does nothing.
    const int count = entryCount(e);
    if (select >= 0 && select <= count)
        markEntry(e, select);
    if (remove >= 1 && remove <= count)
        removeEntry(e, remove);
    if (N)
        unmark(e);

    w->setVisible(!U);
    // Recomputed on every call as 5 plus the window's counters over all seven kinds, and then
    // applied by rebuildTabOrder.
    int sequence = 5;
    for (int k = 0; k < kElementKinds; ++k)
        sequence += view->counter(ElementKind(k));
    e.tabIndex = sequence;
    view->rebuildTabOrder();
    // Lifts the list above overlapping siblings, such as the first list a new one was stacked on.
    w->raise();
}

} // namespace velmo
