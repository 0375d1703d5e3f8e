// F_SelScript: the editor's own window for opening and appending scripts: the scripts of one
// folder with their titles; renaming, deleting and searching them.
#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmo {

class Beeper;
class Host;

// The script's title as the chooser shows it: the first line of at most a few kilobytes, from
// its second character on, trimmed. False when the file cannot be read.
bool ReadScriptDescription(const QString &nativePath, QString &description);

// "Skripts" beside the program when that folder exists, else $XDG_DATA_HOME/velmo/Skripts
// (created on first use).
QString ScriptHomeFolder(const QString &programDir);

class ScriptChooser : public QDialog {
    Q_OBJECT
public:
    // fileName: the current script's path; it follows when that file is renamed here.
    ScriptChooser(const QString &caption, const QString &fileName, const QString &programDir, Host &host,
                  Beeper &beeper, const QString &settingsFile, QWidget *parent = nullptr);
    ~ScriptChooser() override;

    QTreeWidget *list() const { return m_list; }
    QTreeWidget *folders() const { return m_dirs; }
    QString folder() const { return m_folder; }
    // Makes a folder current and fills the list; false (and nothing changed) when it cannot be read.
    bool setFolder(const QString &nativeFolder);
    void fill();

    void goHome();
    void goUp();
    void browse();
    // The drive list's entry; failure: a beep, a message and the list back on the old drive.
    void chooseDrive(int index);
    // Renames a row's file; the rules of the chooser apply. False with the error box on failure.
    bool renameRow(QTreeWidgetItem *item, const QString &newName);
    bool renameFile(const QString &oldName, const QString &newName);
    void deleteSelected();
    // F3 (again = false) and Shift+F3.
    void search(bool again);
    void open();

    QString rememberedPath() const { return m_remembered; }
    QString fileName() const { return m_fileName; }
    bool confirmed() const { return m_confirmed; }
    // The path chosen with "&Öffnen".
    QString chosenPath() const { return m_chosen; }
    QString infoText() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rowChosen(QTreeWidgetItem *item);
    // Whether a file name is being edited in the list.
    bool renaming() const;
    void itemEdited(QTreeWidgetItem *item, int column);
    // Dir1: the folder tree from the drive's root down to the current folder, with the current
    // folder's subfolders; other branches are listed only when opened.
    void showDirectories();
    void loadSubfolders(QTreeWidgetItem *item);
    QTreeWidgetItem *subfolderItem(QTreeWidgetItem *parent, const QString &name);
    void selectDriveFor(const QString &folder);
    void updateButtons();

    Host &m_host;
    Beeper &m_beeper;
    QString m_programDir;
    QString m_settingsFile;
    QString m_folder;
    QString m_remembered;
    QString m_fileName;
    QString m_chosen;
    QString m_term;
    bool m_confirmed = false;
    bool m_filling = false;
    bool m_placed = false;
    int m_driveIndex = -1;

    QTreeWidget *m_list = nullptr;
    QComboBox *m_drives = nullptr;
    QTreeWidget *m_dirs = nullptr;
    QLabel *m_folderLabel = nullptr;
    QLabel *m_info = nullptr;
    QToolButton *m_home = nullptr;
    QToolButton *m_up = nullptr;
    QToolButton *m_net = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_cancel = nullptr;
    QMenu *m_popup = nullptr;
    QAction *m_searchAction = nullptr;
    QAction *m_againAction = nullptr;
};

// Shows F_SelScript. True when a script was chosen (chosen holds its path); fileName follows a
// rename of the current script either way.
bool ChooseScript(QWidget *parent, const QString &caption, QString &fileName, const QString &programDir, Host &host,
                  Beeper &beeper, const QString &settingsFile, QString &chosen);

} // namespace velmo
