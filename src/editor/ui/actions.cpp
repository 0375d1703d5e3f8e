// The command table of the main window and the QActions built from it.
#include "actions.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace velmo {

namespace {

using A = ActionId;
using M = MenuId;

// Order = menu order. Every entry starts disabled until a handler is registered.
constexpr std::array<ActionSpec, kActionCount> kActions = {{
    {A::NewScript, M::File, "M_Neu", u"&Neues Skript", "Ctrl+N", false, false, true},
    {A::Open, M::File, "M_Oeffnen", u"Skript &öffnen...", "Ctrl+L", false, false, true},
    {A::Append, M::File, "M_Dazuladen", u"Skript da&zuladen...", "", false, false, true},
    {A::Save, M::File, "M_Speichern", u"Skript &speichern", "Ctrl+S", true, false, true},
    {A::SaveAs, M::File, "M_SpeichernUnter", u"Skript speichern &unter...", "Ctrl+U", false, false, true},
    {A::ScriptSettings, M::File, "M_Einstellungen", u"Skript-Eins&tellungen...", "Ctrl+T", true, false, true},
    {A::BuildExe, M::File, "M_Exe", u"E&XE-Datei erstellen...", "", false, false, true},
    {A::ScriptToClipboard, M::File, "M_Zwischenablage", u"Skript in &Zwischenablage", "", true, false, true},
    {A::Print, M::File, "M_Drucken", u"Skript &drucken...", "", false, false, true},
    {A::Quit, M::File, "M_Ende", u"&Ende", "", true, false, false},

    {A::Undo, M::Edit, "M_Undo", u"&Rückgängig", "Alt+Backspace", false, false, true},
    {A::EditLine, M::Edit, "M_Bearbeiten", u"Zeile &bearbeiten...", "", true, false, true},
    {A::DeleteLines, M::Edit, "M_Entfernen", u"Zeile &entfernen", "Del", false, false, true},
    {A::Search, M::Edit, "M_Suchen", u"&Suchen...", "F3", true, false, true},
    {A::SearchNext, M::Edit, "M_Weitersuchen", u"&Weitersuchen", "Shift+F3", false, false, true},
    {A::Replace, M::Edit, "M_Ersetzen", u"Suchen und E&rsetzen...", "", false, false, true},
    {A::InsertCommand, M::Edit, "M_BefehlEinfuegen", u"&Befehl einfügen", "", true, false, true},
    {A::InsertStandardDialog, M::Edit, "M_Standarddialog", u"S&tandarddialog einsetzen...", "", false, false, true},
    {A::InsertDialog, M::Edit, "M_Dialog", u"D&ialog einsetzen...", "Ctrl+I", false, false, true},
    {A::InsertMenu, M::Edit, "M_Menue", u"Men&ü einsetzen...", "Ctrl+P", false, false, true},
    {A::Cut, M::Edit, "M_Ausschneiden", u"&Ausschneiden", "Ctrl+X", true, false, true},
    {A::Copy, M::Edit, "M_Kopieren", u"&Kopieren", "Ctrl+C", false, false, true},
    {A::Paste, M::Edit, "M_Einfuegen", u"&Einfügen", "Ctrl+V", false, false, true},
    {A::Duplicate, M::Edit, "M_Duplizieren", u"&Duplizieren", "Ctrl+D", false, false, true},
    {A::InsertComment, M::Edit, "M_Kommentar", u"K&ommentar einfügen", "Ctrl+K", true, false, true},
    {A::InsertEmptyLine, M::Edit, "M_Leerzeile", u"&Leerzeile einfügen", "Ctrl+Z", false, false, true},
    {A::InsertLabel, M::Edit, "M_Marke", u"&Marke einfügen", "Ctrl+M", false, false, true},
    {A::GoToLine, M::Edit, "M_GeheZu", u"&Gehe zu Zeile...", "Ctrl+G", true, false, true},

    {A::ShowExecutedLine, M::View, "M_ZeigeZeile", u"&Ausgeführte Zeile anzeigen", "Ctrl+A", false, true, false},
    {A::ShowPalette, M::View, "M_Befehlsliste", u"Befehls&liste anzeigen", "Ctrl+F", false, true, false},
    {A::HideRare, M::View, "M_Ausblenden", u"Seltene &Befehle ausblenden", "Ctrl+B", false, true, false},
    {A::ChooseRare, M::View, "M_Waehlen", u"Seltene Befehle &wählen...", "", false, false, false},
    {A::ShowVariables, M::View, "M_Variablen", u"&Variablen anzeigen", "F2", true, false, false},

    {A::Run, M::Run, "M_Ausfuehren", u"&Ausführen", "F5", false, false, false},
    {A::RunFromHere, M::Run, "M_AbHier", u"Aus&führen ab hier", "Shift+F5", false, false, false},
    {A::SingleStep, M::Run, "M_Einzelschritt", u"&Einzelschritt", "F8", false, false, false},
    {A::Stop, M::Run, "M_Stop", u"&Stop", "", false, false, false},
    {A::SlowMotion, M::Run, "M_Zeitlupe", u"&Zeitlupe", "", true, true, false},
    {A::ToggleBreakpoint, M::Run, "M_Haltepunkt", u"&Haltepunkt ein/aus", "F9", true, false, false},
    {A::ToggleComment, M::Run, "M_Kommentierung", u"&Kommentierung ein/aus", "F4", false, false, true},
    {A::ClearVariables, M::Run, "M_VariablenLoeschen", u"Variablen &löschen", "Ctrl+R", true, false, true},

    {A::Record, M::Extras, "M_Aufzeichnen", u"&Maus-/Tastaturaktionen aufzeichnen...", "", false, false, true},
    {A::MousePosition, M::Extras, "M_Mausposition", u"Maus&position anzeigen", "", false, true, false},
    {A::Translate, M::Extras, "M_Uebersetzen", u"&Übersetzen...", "", true, false, true},
    {A::Options, M::Extras, "M_Optionen", u"&Optionen...", "Ctrl+O", true, false, true},

    {A::Help, M::Help, "M_Hilfe", u"Aktuelle &Hilfe...", "F1", false, false, false},
    {A::About, M::Help, "M_Ueber", u"&Über Velmo...", "", true, false, false},

    {A::JumpToEvent, M::None, "Mp_Ereignis", u"=> &zum Ereignis", "", false, false, true},
}};

// Checks that each row's id equals its position, so that kActions[size_t(id)], m_actions and the
// other per-id arrays all index the same entry. Adding an ActionId without a table row at the same
// place, or swapping two rows, makes the static_assert below fail at compile time instead of
// wiring a menu entry to the wrong handler.
constexpr bool tableInOrder()
{
    // The table has exactly kActionCount rows, so every row is checked.
    for (int i = 0; i < kActionCount; ++i)
        if (int(kActions[size_t(i)].id) != i)
            return false;
    return true;
}
static_assert(tableInOrder(), "the action table is indexed by ActionId");

// Toolbar buttons: index runs 0..16 in row order, the command comes from the referenced action,
// and only the tooltip is specific to the button.
constexpr std::array<ToolSpec, 17> kTools = {{
    {0, A::NewScript, u"Neues Skript anlegen"},
    {1, A::Open, u"Skript öffnen"},
    {2, A::Save, u"Skript speichern"},
    {3, A::Cut, u"Zeile ausschneiden"},
    {4, A::Copy, u"Zeile kopieren"},
    {5, A::Paste, u"Zeile einfügen"},
    {6, A::Search, u"Suchen... (rechte Maustaste: Weitersuchen)"},
    {7, A::EditLine, u"Zeile bearbeiten"},
    {8, A::ToggleComment, u"Zeile auskommentieren bzw. Kommentierung aufheben"},
    {9, A::Run, u"Skript ausführen"},
    {10, A::RunFromHere, u"Skript ab hier ausführen"},
    {11, A::SingleStep, u"Einzelschritt"},
    {12, A::Stop, u"Ausführung beenden"},
    {13, A::ToggleBreakpoint, u"Haltepunkt setzen bzw. entfernen"},
    {14, A::Help, u"Hilfe"},
    {15, A::Undo, u"Aktion rückgängig machen"},
    {16, A::ScriptSettings, u"Skript-Einstellungen"},
}};

// The captions are null-terminated char16_t literals, i.e. UTF-16, so fromUtf16 reads them up to
// the terminator without a length.
QString text(const char16_t *s) { return QString::fromUtf16(s); }

} // namespace

const std::array<ActionSpec, kActionCount> &ActionSpecs() { return kActions; }

const std::array<ToolSpec, 17> &ToolSpecs() { return kTools; }

// Built once, on the first call, as a function-local static, and kept in context-menu order.
// A::Count rows are separators. JumpToEvent has no twin QAction of its own: the constructor skips
// it and contextAction falls back to the main JumpToEvent action, whose object name is also
// "Mp_Ereignis".
const QVector<ContextSpec> &ContextSpecs()
{
    static const QVector<ContextSpec> specs = {
        {A::EditLine, "Mp_Bearbeiten", u"&Bearbeiten..."},
        {A::DeleteLines, "Mp_Entfernen", u"&Entfernen"},
        {A::ToggleComment, "Mp_Kommentierung", u"&Kommentierung ein/aus"},
        {A::ToggleBreakpoint, "Mp_Haltepunkt", u"&Haltepunkt ein/aus"},
        {A::Count, "", u""},
        {A::SingleStep, "Mp_Einzelschritt", u"Einzel&schritt"},
        {A::Count, "", u""},
        {A::Cut, "Mp_Ausschneiden", u"Auss&chneiden"},
        {A::Copy, "Mp_Kopieren", u"Ko&pieren"},
        {A::Paste, "Mp_Einfuegen", u"Ein&fügen"},
        {A::Duplicate, "Mp_Duplizieren", u"&Duplizieren"},
        {A::Count, "", u""},
        {A::InsertEmptyLine, "Mp_Leerzeile", u"&Leerzeile einfügen"},
        {A::InsertComment, "Mp_Kommentar", u"K&ommentar einfügen..."},
        {A::JumpToEvent, "Mp_Ereignis", u"=> &zum Ereignis"},
    };
    return specs;
}

// Index matches MenuId, the same order buildMenuBar relies on. M::None has no menu and yields an
// empty string; listing it keeps the switch covering every enumerator.
QString MenuCaption(MenuId menu)
{
    switch (menu) {
    case M::File: return QStringLiteral("&Datei");
    case M::Edit: return QStringLiteral("&Bearbeiten");
    case M::View: return QStringLiteral("&Ansicht");
    case M::Run: return QStringLiteral("A&usführen");
    case M::Extras: return QStringLiteral("&Extras");
    case M::Help: return QStringLiteral("&Hilfe");
    case M::None: break;
    }
    return {};
}

// One QAction per table row, all parented to the window. The table itself is a child of the
// window, so both are destroyed with it.
ActionTable::ActionTable(QWidget *window) : QObject(window)
{
    for (const ActionSpec &s : kActions) {
        auto *a = new QAction(text(s.caption), window);
        a->setObjectName(QLatin1String(s.objectName));
        // An empty shortcut "" starts with the terminator, so no key sequence is set.
        if (*s.shortcut)
            a->setShortcut(QKeySequence(QLatin1String(s.shortcut)));
        a->setCheckable(s.checkable);
        // The entry stays disabled until setHandler runs, because updateEnabled needs both a
        // handler and availability.
        a->setEnabled(false);
        const ActionId id = s.id;
        // The click goes through trigger() rather than straight to the handler, so the handler and
        // availability are checked again at click time and stopsRunFirst is applied.
        connect(a, &QAction::triggered, this, [this, id] { trigger(id); });
        m_actions[size_t(id)] = a;
        // Available by default: registering a handler alone is enough to enable the entry.
        m_available[size_t(id)] = true;
        // Shortcuts work while the menu bar is closed, wherever the focus is in the window.
        window->addAction(a);
    }
    // The second pass creates the context-menu twins. Separators and JumpToEvent get none, since
    // JumpToEvent's main action already serves the context menu.
    for (const ContextSpec &c : ContextSpecs()) {
        if (c.twin == A::Count || c.twin == A::JumpToEvent)
            continue;
        auto *a = new QAction(text(c.caption), window);
        a->setObjectName(QLatin1String(c.objectName));
        a->setEnabled(false);
        const ActionId id = c.twin;
        connect(a, &QAction::triggered, this, [this, id] { trigger(id); });
        // Kept in ContextSpecs order. twins() and contextAction() scan this list linearly.
        m_context.append({id, a});
    }
}

// Returns zero or more actions: EditLine has one (Mp_Bearbeiten), and JumpToEvent or Save have
// none.
QVector<QAction *> ActionTable::twins(ActionId id) const
{
    QVector<QAction *> result;
    for (const auto &[twin, a] : m_context)
        if (twin == id)
            result.append(a);
    return result;
}

// Returns the first twin with that object name. "Mp_Ereignis" is not among the twins, so it
// resolves to the main JumpToEvent action. Any other unknown name gives nullptr.
QAction *ActionTable::contextAction(const char *objectName) const
{
    for (const auto &entry : m_context)
        if (entry.second->objectName() == QLatin1String(objectName))
            return entry.second;
    if (qstrcmp(objectName, "Mp_Ereignis") == 0)
        return action(A::JumpToEvent);
    return nullptr;
}

// An empty std::function clears the handler, which disables the entry and its twins again.
void ActionTable::setHandler(ActionId id, std::function<void()> handler)
{
    m_handlers[size_t(id)] = std::move(handler);
    updateEnabled(id);
}

// Stored even while there is no handler, so it takes effect as soon as a handler is registered.
void ActionTable::setAvailable(ActionId id, bool available)
{
    m_available[size_t(id)] = available;
    updateEnabled(id);
}

// The main entry and all its twins always share one enabled state.
void ActionTable::updateEnabled(ActionId id)
{
    const bool on = hasHandler(id) && m_available[size_t(id)];
    action(id)->setEnabled(on);
    for (QAction *a : twins(id))
        a->setEnabled(on);
}

// Guards again because trigger is public and can be called for an entry whose QAction is disabled.
// Example: Save has stopsRunFirst set, so m_stopRun runs before the save handler; Run does not, so
// it does not stop itself.
void ActionTable::trigger(ActionId id)
{
    const auto &handler = m_handlers[size_t(id)];
    if (!handler || !m_available[size_t(id)])
        return;
    // With no stop callback set, the handler runs without stopping anything.
    if (kActions[size_t(id)].stopsRunFirst && m_stopRun)
        m_stopRun();
    // A copy: the handler may replace itself.
    const std::function<void()> run = handler;
    run();
}

// Creates the six menus in MenuId order 0..5, then places the actions in table order. Rows with
// M::None (JumpToEvent) get no menu entry.
std::array<QMenu *, 6> ActionTable::buildMenuBar(QMenuBar *bar)
{
    std::array<QMenu *, 6> menus{};
    // Indexed by MenuId, in step with MenuCaption.
    static const char *const names[] = {"MT_Datei", "MT_Bearbeiten", "MT_Ansicht", "MT_Ausfuehren", "MT_Extras",
                                        "MT_Hilfe"};
    for (int m = 0; m < 6; ++m) {
        menus[size_t(m)] = bar->addMenu(MenuCaption(MenuId(m)));
        menus[size_t(m)]->setObjectName(QLatin1String(names[m]));
    }
    for (const ActionSpec &s : kActions) {
        if (s.menu == M::None)
            continue;
        QMenu *menu = menus[size_t(s.menu)];
        // The isEmpty check keeps any menu from starting with a separator. Example: Quit has
        // separatorBefore, so a line appears between Print and Quit.
        if (s.separatorBefore && !menu->isEmpty())
            menu->addSeparator();
        // The same QAction that was added to the window, so menu entry and shortcut share one
        // enabled and checked state.
        menu->addAction(action(s.id));
    }
    return menus;
}

// Each call creates a new QMenu owned by parent, but all of them reuse the same twin QActions.
QMenu *ActionTable::buildContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("MT_Popup"));
    for (const ContextSpec &c : ContextSpecs()) {
        if (c.twin == A::Count)
            menu->addSeparator();
        else
            menu->addAction(contextAction(c.objectName));
    }
    return menu;
}

} // namespace velmo
