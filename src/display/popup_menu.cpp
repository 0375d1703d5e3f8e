// Command "Popup-Menü": builds the menu from the entry lines, shows it at the pointer, waits for
// the choice and raises its event.
#include "popup_menu.h"

#include "view_registry.h"
#include "view_window.h"

#include "interpreter/interpreter.h"
#include "platform/host.h"
#include "script/params.h"

#include <QCursor>
#include <QMenu>
#include <QPointer>

namespace velmo {

void ExecPopupMenue(Interpreter &ip, Exec &exec)
{
    ViewSystem &views = AttachDisplay(ip);
    QString text = exec.params, options;
    SplitOptions(text, options, true);
    const QString id = GetOptionValue(options, u'I');

    // Held as a QPointer so the parent can be checked as gone after the menu's own event loop has
    // run.
    QPointer<ViewWindow> view = views.currentIfOpen();
    QMenu menu(view);
    menu.setObjectName(QStringLiteral("PopupMenue"));
    QList<QAction *> items;
    QStringList entries;
    // CRLF is replaced before lone CR, so each line ending becomes one split point instead of
    // adding an empty entry, which would turn into a separator.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    for (QString caption : text.split(u'\n')) {
        // Separators are kept in items and entries so positions match choice numbers: "A\n-\nB"
        // makes B choice 3.
        if (caption.isEmpty() || caption == u"-") {
            items << menu.addSeparator();
            entries << QStringLiteral("-");
            continue;
        }
        bool checked = false, greyed = false;
        // ">" checks, "@" greys; either order.
        for (int i = 0; i < 2 && !caption.isEmpty(); ++i) {
            if (caption.startsWith(u'>') && !checked) {
                checked = true;
                caption.remove(0, 1);
            } else if (caption.startsWith(u'@') && !greyed) {
                greyed = true;
                caption.remove(0, 1);
            }
        }
        QAction *action = menu.addAction(caption);
        if (checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        action->setEnabled(!greyed);
        items << action;
        entries << caption;
    }

    ip.input.PopupChoice = QStringLiteral("0");
    // The host receives the plain captions and decides how the menu is shown; the lambda is the
    // widget path, mapping the chosen action to its 1-based position and a dismissed menu to 0.
    const int choice = ip.host().popupMenu(entries, [&] {
        QAction *chosen = menu.exec(QCursor::pos());
        return chosen ? int(items.indexOf(chosen)) + 1 : 0;
    });
    ip.input.PopupChoice = QString::number(choice);
    // No event label is fired while the display is shutting down.
    if (views.shuttingDown())
        return;
    ip.FireEventLabel(QStringLiteral("PopupMenü_") + (id.isEmpty() ? QString() : id + u'_') + QString::number(choice),
                      EventPolicy::Queue);
}

} // namespace velmo
