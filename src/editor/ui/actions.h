// The one table of the main window's commands: every menu entry, toolbar button and
// context-menu entry with its caption, shortcut and handler.
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <QVector>
#include <array>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace velmo {

enum class ActionId {
    // "&Datei"
    NewScript, Open, Append, Save, SaveAs, ScriptSettings, BuildExe, ScriptToClipboard, Print, Quit,
    // "&Bearbeiten"
    Undo, EditLine, DeleteLines, Search, SearchNext, Replace, InsertCommand, InsertStandardDialog,
    InsertDialog, InsertMenu, Cut, Copy, Paste, Duplicate, InsertComment, InsertEmptyLine, InsertLabel,
    GoToLine,
    // "&Ansicht"
    ShowExecutedLine, ShowPalette, HideRare, ChooseRare, ShowVariables,
    // "A&usführen"
    Run, RunFromHere, SingleStep, Stop, SlowMotion, ToggleBreakpoint, ToggleComment, ClearVariables,
    // "&Extras"
    Record, MousePosition, Translate, Options,
    // "&Hilfe"
    Help, About,
    // only in the list's context menu
    JumpToEvent,
    Count
};
inline constexpr int kActionCount = int(ActionId::Count);

enum class MenuId { File, Edit, View, Run, Extras, Help, None };

struct ActionSpec {
    ActionId id;
    MenuId menu;
    const char *objectName;
    const char16_t *caption;
    const char *shortcut;     // QKeySequence portable text; empty = none
    bool separatorBefore;
    bool checkable;
    bool stopsRunFirst;       // a running script is stopped before the handler runs
};

// Entries of the list's context menu MT_Popup: each calls its main-menu twin.
struct ContextSpec {
    ActionId twin;            // ActionId::Count = separator
    const char *objectName;
    const char16_t *caption;
};

struct ToolSpec {
    int index;                // F_Icon(index)
    ActionId action;
    const char16_t *tooltip;
};

const std::array<ActionSpec, kActionCount> &ActionSpecs();
const QVector<ContextSpec> &ContextSpecs();
const std::array<ToolSpec, 17> &ToolSpecs();
QString MenuCaption(MenuId menu);

// Owns the QActions of one window. An entry is enabled only once a handler is registered, so
// work that is not built yet never pretends to succeed.
class ActionTable : public QObject {
    Q_OBJECT
public:
    explicit ActionTable(QWidget *window);

    QAction *action(ActionId id) const { return m_actions[size_t(id)]; }
    // The context-menu twins of an entry (same handler, own caption).
    QVector<QAction *> twins(ActionId id) const;
    QAction *contextAction(const char *objectName) const;

    void setHandler(ActionId id, std::function<void()> handler);
    bool hasHandler(ActionId id) const { return bool(m_handlers[size_t(id)]); }
    // Enables or disables an entry that has a handler (entries without one stay disabled).
    void setAvailable(ActionId id, bool available);
    // Called before every handler of an entry marked stopsRunFirst.
    void setStopRun(std::function<void()> stop) { m_stopRun = std::move(stop); }
    void trigger(ActionId id);

    // Menu bar entries in table order; returns the menus by MenuId.
    std::array<QMenu *, 6> buildMenuBar(QMenuBar *bar);
    QMenu *buildContextMenu(QWidget *parent);

private:
    void updateEnabled(ActionId id);

    std::array<QAction *, kActionCount> m_actions{};
    std::array<std::function<void()>, kActionCount> m_handlers{};
    std::array<bool, kActionCount> m_available{};
    QVector<std::pair<ActionId, QAction *>> m_context;
    std::function<void()> m_stopRun;
};

} // namespace velmo
