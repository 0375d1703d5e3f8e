// Command "Anzeige-Menü": top-level menus, items, check marks, greyed items and submenus of a
// window's menu bar; choosing an item raises "Anzeige_Menü_" + its ID.
#include "menus.h"

#include "view_registry.h"
#include "view_window.h"

#include "interpreter/interpreter.h"
#include "script/params.h"

#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace velmo {

namespace {

struct MenuItem {
    QString id;
    int menu = 0; // 0: in a submenu
    QPointer<QAction> action;
    bool checked = false;
};

struct TopMenu {
    QString name;
    QPointer<QMenu> menu;
};

// Numbering shared by every window of an interpreter; reset when a bar is shown anew.
struct MenuState {
    std::vector<TopMenu> menus; // menu number j at index j - 1
    std::vector<std::pair<QString, QPointer<QMenu>>> subMenus;
    std::vector<std::shared_ptr<MenuItem>> items;

    void reset()
    {
        menus.clear();
        subMenus.clear();
        items.clear();
    }
};

MenuState &stateOf(ViewSystem &views) { return views.interpreter().extension<MenuState>(); }

QMenuBar *barOf(ViewWindow &view) { return view.menuBar(); }

QMenuBar *showBar(ViewWindow &view, MenuState &state)
{
    QMenuBar *bar = barOf(view);
    if (bar && bar->isVisibleTo(&view))
        return bar;
    state.reset();
    if (!bar) {
        bar = new QMenuBar(&view);
        bar->setNativeMenuBar(false);
    }
    bar->show();
    // The client area shrinks below the bar; the window keeps its outer size.
    view.setMenuBar(bar);
    return bar;
}

bool conditionTrue(Interpreter &ip, const QString &text)
{
    return !text.isEmpty() && ip.EvaluateCondition(text) == Condition::True;
}

void applyLook(MenuItem &item, bool checked, bool greyed)
{
    item.checked = checked;
    item.action->setCheckable(checked);
    item.action->setChecked(checked);
    item.action->setEnabled(!greyed);
}

} // namespace

void buildMenuItem(Interpreter &ip, ViewWindow &view, const QString &params)
{
    ViewSystem &views = view.views();
    MenuState &state = stateOf(views);

    // Menu | caption | ID | options; the ID is what remains between.
    QString rest = params, options, menuField, caption;
    SplitOptions(rest, options, true);
    TakeFirst(rest, menuField, QStringLiteral("|"), true);
    TakeFirst(rest, caption, QStringLiteral("|"), true);
    QString id = rest;
    if (id.isEmpty())
        id = QString::number(state.items.size() + 1);

    bool checked = false, greyed = false, opensSubmenu = false;
    QChar letter;
    QString value;
    int position = 0;
    while (NextOption(options, letter, value, position)) {
        switch (letter.unicode()) {
        case 'C': checked = checked || conditionTrue(ip, value); break;
        case 'D': greyed = greyed || conditionTrue(ip, value); break;
        case 'S': opensSubmenu = true; break;
        default: break;
        }
    }

    QPointer<ViewWindow> guard(&view);
    QMenuBar *bar = showBar(view, state);
    const bool separator = caption == u"-";
    if (separator)
        caption.clear();

    // Menu number: a short positive number, a menu's name, or a submenu's ID (0).
    int j = 0;
    QMenu *target = nullptr;
    bool numeric = false;
    const int number = menuField.toInt(&numeric);
    if (numeric && menuField.size() <= 2 && number > 0) {
        j = number;
    } else {
        for (size_t k = 0; k < state.menus.size(); ++k)
            if (state.menus[k].menu && state.menus[k].name.compare(menuField, Qt::CaseInsensitive) == 0) {
                j = int(k) + 1;
                break;
            }
        if (j == 0) {
            for (auto &[subId, sub] : state.subMenus)
                if (sub && subId.compare(menuField, Qt::CaseInsensitive) == 0) {
                    target = sub;
                    break;
                }
            if (!target)
                j = int(state.menus.size()) + 1;
        }
    }

    // An item with this ID in that menu is changed, not added.
    for (auto &item : state.items) {
        if (!item->action || item->id.compare(id, Qt::CaseInsensitive) != 0)
            continue;
        if (!menuField.isEmpty() && item->menu != j)
            continue;
        if (separator) {
            item->action->setSeparator(true);
        } else {
            if (!caption.isEmpty())
                item->action->setText(caption);
            item->action->setSeparator(false);
            applyLook(*item, checked, greyed);
        }
        return;
    }

    if (!target) {
        if (j > int(state.menus.size()) || !state.menus[j - 1].menu) {
            // A new top-level menu goes before the next higher one already in this bar.
            auto *menu = new QMenu(menuField, bar);
            QAction *before = nullptr;
            for (size_t k = j; k < state.menus.size() && !before; ++k)
                if (state.menus[k].menu && state.menus[k].menu->parent() == bar)
                    before = state.menus[k].menu->menuAction();
            bar->insertMenu(before, menu);
            view.layoutClient(); // a fuller bar may wrap into a second row
            if (j > int(state.menus.size()))
                state.menus.resize(j);
            state.menus[j - 1] = {menuField, menu};
        }
        target = state.menus[j - 1].menu;
    }

    auto item = std::make_shared<MenuItem>();
    item->id = id;
    item->menu = j;
    state.items.push_back(item);
    if (opensSubmenu) {
        QMenu *sub = target->addMenu(caption);
        item->action = sub->menuAction();
        state.subMenus.emplace_back(id, sub);
        return;
    }
    QAction *action = target->addAction(caption);
    // The ID rides along, so a window can tell which item was chosen without a script run.
    action->setData(id);
    item->action = action;
    Interpreter *interpreter = &ip;
    ViewSystem *system = &views;
    std::weak_ptr<MenuItem> weak = item;
    QObject::connect(action, &QAction::triggered, action, [interpreter, system, weak] {
        auto chosen = weak.lock();
        if (!chosen)
            return;
        // Choosing does not toggle: the script decides the check mark.
        chosen->action->setChecked(chosen->checked);
        if (interpreter->state.EventsSuppressed || system->shuttingDown())
            return;
        interpreter->input.LastElementId = chosen->id;
        interpreter->FireEventLabel(QStringLiteral("Anzeige_Menü_") + chosen->id, EventPolicy::Queue);
    });
    if (separator || caption.isEmpty())
        action->setSeparator(true);
    else
        applyLook(*item, checked, greyed);
    (void)guard;
}

void ExecAnzeigeMenue(Interpreter &ip, Exec &exec)
{
    ViewSystem &views = AttachDisplay(ip);
    buildMenuItem(ip, *views.CurrentView(), exec.params);
}

} // namespace velmo
