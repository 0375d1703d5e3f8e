// frmVelmo, the editor's main window: the script list, the command palette, toolbar, menus,
// title box and status bar, and the file commands around the one current script.
#pragma once

#include "actions.h"
#include "help_window.h"
#include "editor/core/document.h"
#include "editor/core/recent_files.h"
#include "editor/core/settings.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMimeData;
class QPushButton;
class QScrollBar;
class QToolButton;
class QTreeView;

namespace velmo {

class Beeper;
class Host;
class Interpreter;
class ScriptModel;

// Where the window keeps what outlives it; tests point these at temporary files.
struct EditorPaths {
    QString settingsFile = SettingsFilePath();
    QString registryFile;  // empty: the registry store's own file
    QString programDir;    // captions and "Skript" are shortened relative to it
};

// Private drag formats: a palette command (its code) and a script line (its index).
inline constexpr char kCommandMime[] = "application/x-velmo-command";
inline constexpr char kLineMime[] = "application/x-velmo-line";

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(Interpreter &interpreter, Host &host, Beeper &beeper, const EditorPaths &paths = EditorPaths(),
               QWidget *parent = nullptr);
    ~MainWindow() override;
    Interpreter &interpreter() { return m_interpreter; }

    // The script to open at first activation (command line or the settings' "Skript").
    void setStartFile(const QString &fileName) { m_startFile = fileName; }
    // Runs once when the window is first shown; public for tests that never show it.
    void firstActivation();

    // ---- the list ----
    void ShowScript(int index, bool keepView = false);
    void ShowLineInfo();
    void SelectLine(int index);
    void ClearSelection();
    void DoSelectBlock(int firstRow, int lastRow);
    void UpdateSelection();
    // Index of the current row (the trailing row is LineCount()); -1 when there is none.
    int currentIndex() const;

    // ---- files ----
    bool OpenScript(const QString &path, int mode);
    bool ConfirmSaveChanges();
    bool SaveCurrentScript();
    bool SaveAs();
    void NewScript();
    void OpenCommand(bool append);
    void OpenRecent(int slot);
    // The quit routine: true when the program may end (settings are then written).
    bool requestQuit();

    // ---- palette and editing ----
    void FillCommandList();
    void ShowCommandInfo(int code);
    int paletteCode() const;
    void EditCurrentLine();
    void InsertPaletteCommand();
    void RevertCancelledInsert();
    // Drops on the list: a palette command, a moved line or script files from the desktop.
    bool canDrop(const QMimeData *data) const;
    bool dropOnList(const QMimeData *data, int targetRow);

    void showHelp();
    // After the settings were changed (options dialog): colours, indentation, palette, the
    // description box, and the list drawn anew.
    void settingsChanged();

    EditorDocument &document() { return m_document; }
    ActionTable &actions() { return *m_actions; }
    ScriptModel *model() const { return m_model; }
    EditorSettings &settings() { return m_settings; }
    const EditorPaths &paths() const { return m_paths; }
    RecentFiles &recentFiles() { return m_recent; }
    int helpTopic() const { return m_helpTopic; }
    HelpWindow *helpWindow() const { return m_help; }
    QString infoText() const;
    QTreeView *list() const { return m_list; }
    QListWidget *palette() const { return m_palette; }

    // Keys and mouse in the list (called by the list view).
    bool listKey(int key, Qt::KeyboardModifiers modifiers, const QString &text);
    void listDoubleClick(bool inIconColumn);
    void listRightPress(int row, const QPoint &globalPos, Qt::KeyboardModifiers modifiers);
    void showRowHover(int row);
    void stopRun();
    // While RunScript frames are on the stack the script must stay: the run is stopped (quit:
    // with "Programm_Abbruch") and request, or the quit routine, runs once they have returned.
    // False when no run is on the stack and the caller goes on at once.
    bool deferWhileRunning(std::function<void()> request, bool quit = false);
    bool hasDeferredRequest() const { return m_deferredQuit || bool(m_deferred); }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWidgets();
    void buildMenus();
    void registerHandlers();
    void updateUndo();
    void updateRecentMenu();
    void updateEditButton(QWidget *focus);
    void setScriptCaption();
    void setInfo(const QString &text);
    void refuseFullScript();
    bool insertAt(const ScriptLine &line, int index, int mode);
    void insertAndEdit(const ScriptLine &line, int index);
    void deleteLines();
    void copyLines();
    void pasteLines();
    void duplicateLine();
    void insertEmptyLine();
    void moveLine(int delta);
    void selectLabel(bool up);
    void editRawParameters(int row);
    void applyWindowPlace();
    void runDeferred();
    QString relative(const QString &path) const;

    Interpreter &m_interpreter;
    Host &m_host;
    Beeper &m_beeper;
    EditorPaths m_paths;
    EditorSettings m_settings;
    EditorDocument m_document;
    RecentFiles m_recent;
    std::unique_ptr<ActionTable> m_actions;
    ScriptModel *m_model = nullptr;

    QWidget *m_toolStrip = nullptr;
    QToolButton *m_tools[17] = {};
    QLineEdit *m_title = nullptr;
    QGroupBox *m_paletteFrame = nullptr;
    QListWidget *m_palette = nullptr;
    QLabel *m_description = nullptr;
    QGroupBox *m_scriptFrame = nullptr;
    QTreeView *m_list = nullptr;
    QLabel *m_lineCounter = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_start = nullptr;
    QScrollBar *m_upDown = nullptr;
    QLabel *m_info = nullptr;
    QLabel *m_status = nullptr;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_editMenu = nullptr;
    QMenu *m_popup = nullptr;
    QAction *m_recentSeparator = nullptr;
    QVector<QAction *> m_recentActions;
    QPointer<HelpWindow> m_help;

    QString m_startFile;
    int m_helpTopic = 1000;
    int m_lastRow = -1;  // the current row as last seen (a model reset forgets it)
    bool m_editInserts = false;  // B_Edit reads "&Einsetzen"
    bool m_activated = false;
    bool m_quitAllowed = false;
    std::function<void()> m_deferred; // waits for the run to unwind
    bool m_deferredQuit = false;
};

} // namespace velmo
