// F_Options: the editor's settings and the ".vlm" file association; F_HideComm: the rare
// commands the palette can hide.
#pragma once

#include "editor/core/file_association.h"
#include "editor/core/settings.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QScrollBar;

namespace velmo {

class Beeper;
class Host;

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    OptionsDialog(const EditorSettings &settings, Host &host, Beeper &beeper, const AssociationPaths &paths,
                  QWidget *parent = nullptr);

    // "&OK": the settings and the association, or a refusal that keeps the dialog open.
    void confirm();
    // The settings after "&OK".
    const EditorSettings &settings() const { return m_settings; }
    bool confirmed() const { return m_confirmed; }
    // The association as installed, read again when a box changes.
    const AssociationCheck &associationCheck() const { return m_check; }
    QString associationStatus() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showColour(int slot);
    void showAssociation();

    EditorSettings m_settings;
    Host &m_host;
    Beeper &m_beeper;
    AssociationPaths m_paths;
    bool m_confirmed = false;
    QCheckBox *m_indent = nullptr;
    QScrollBar *m_blockIndent = nullptr;
    QScrollBar *m_slow = nullptr;
    QCheckBox *m_description = nullptr;
    QCheckBox *m_autoAdd = nullptr;
    QCheckBox *m_appendNew = nullptr;
    QCheckBox *m_insertAfter = nullptr;
    QCheckBox *m_confirmQuit = nullptr;
    QLabel *m_samples[5] = {};
    int m_colours[5] = {};
    QLineEdit *m_raster = nullptr;
    QCheckBox *m_run = nullptr;
    QCheckBox *m_edit = nullptr;
    QLabel *m_linkStatus = nullptr;
    AssociationCheck m_check;
};

// Shows F_Options; true after "&OK", with settings changed.
bool ShowOptionsDialog(QWidget *parent, EditorSettings &settings, Host &host, Beeper &beeper,
                       const AssociationPaths &paths);

class HideCommandsDialog : public QDialog {
    Q_OBJECT
public:
    HideCommandsDialog(const QString &hide, Host &host, Beeper &beeper, const QString &settingsFile,
                       QWidget *parent = nullptr);
    ~HideCommandsDialog() override;

    QListWidget *list() const { return m_list; }
    void confirm();
    bool confirmed() const { return m_confirmed; }
    // 56 characters: "-" at the chosen codes, "." elsewhere.
    QString hide() const { return m_hide; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    Host &m_host;
    Beeper &m_beeper;
    QString m_settingsFile;
    QString m_hide;
    bool m_confirmed = false;
    bool m_placed = false;
    QListWidget *m_list = nullptr;
};

// Shows F_HideComm; true after "&OK", with settings.Hide changed.
bool ChooseRareCommands(QWidget *parent, EditorSettings &settings, Host &host, Beeper &beeper,
                        const QString &settingsFile);

} // namespace velmo
