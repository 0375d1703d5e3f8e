// The script's settings for building executables (F_Settings "Skript-Einstellungen"), the choice
// of the files an executable carries (frmSetRessources "Ressourcen wählen"), and the editor's
// two entries that open the settings and build.
#pragma once

#include "script/script.h"

#include <QDialog>
#include <QObject>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace velmo {

class Beeper;
class EditorDocument;
class Host;
class MainWindow;
struct EditorSettings;

class ResourceChoiceDialog : public QDialog {
    Q_OBJECT
public:
    // The candidates of the script and the entries it carries already (ticked).
    ResourceChoiceDialog(Script &script, Host &host, QWidget *parent = nullptr);
    bool isEmpty() const;
    QListWidget *list() const { return m_list; }
    // "&OK": the ticked entries in list order become the carried files.
    void takeChoice();

private:
    void itemChanged(QListWidgetItem *item);

    Script &m_script;
    Host &m_host;
    QListWidget *m_list;
};

// Opens frmSetRessources; false when there was nothing to choose or it was cancelled. On OK the
// document is marked modified.
bool ChooseResources(QWidget *parent, EditorDocument &document, Host &host);

class ScriptSettingsDialog : public QDialog {
    Q_OBJECT
public:
    ScriptSettingsDialog(EditorDocument &document, EditorSettings &settings, Host &host, Beeper &beeper,
                         const QString &programDir, QWidget *parent = nullptr);

    // "&OK": command line, password, icon and CompileMini taken; Modified when one of the first
    // three changed.
    void takeValues();
    // "&Abbrechen" or closing: the header as it was on opening, version texts included.
    void restore();
    // "&Auswahl..." and a click on the picture.
    void chooseIcon();
    // "E&XE-Datei erstellen...": takes the values and builds (beeps with an empty script).
    void build();
    void chooseResources();

    void reject() override;

private:
    void showIcon();
    void versionSelected(int row);

    EditorDocument &m_document;
    EditorSettings &m_settings;
    Host &m_host;
    Beeper &m_beeper;
    QString m_programDir;
    ScriptHeader m_saved;
    QLineEdit *m_commandLine;
    QLineEdit *m_password;
    QLineEdit *m_icon;
    QLabel *m_picture;
    QCheckBox *m_small;
    QListWidget *m_versions;
    QLineEdit *m_versionText;
    bool m_closing = false;
};

// Builds the current script as the editor's menu entry does: beeps without lines; the name
// built is remembered in the script (marking it modified).
void BuildFromEditor(EditorDocument &document, const EditorSettings &settings, Host &host, Beeper &beeper,
                     const QString &programDir, QWidget *parent);

// Registers "Skript-Eins&tellungen..." and "E&XE-Datei erstellen..." in the window's action table.
class ScriptSettingsCommands : public QObject {
    Q_OBJECT
public:
    ScriptSettingsCommands(MainWindow &window, Host &host, Beeper &beeper, const QString &programDir);

private:
    MainWindow &m_window;
    Host &m_host;
    Beeper &m_beeper;
    QString m_programDir;
};

} // namespace velmo
