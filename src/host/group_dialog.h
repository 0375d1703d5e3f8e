// F_SelGroup, the form on which the user picks a start-menu group or types a new one.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace velmo {

class GroupDialog : public QDialog {
    Q_OBJECT
public:
    explicit GroupDialog(QWidget *parent = nullptr);

    // Fills the list (sorted) and sets the text; an entry equal to it is selected.
    void setGroups(const QStringList &groups, const QString &defaultGroup);
    void setPrompt(const QString &prompt);

    QLabel *promptLabel() const { return m_appName; } // L_AppName
    QComboBox *comboBox() const { return m_combo; }   // Combo1
    QPushButton *continueButton() const { return m_continue; }
    QPushButton *cancelButton() const { return m_cancel; }
    // Combo1's text after "&Weiter", empty after "&Abbrechen" or the close box.
    QString answer() const { return m_answer; }

private:
    QLabel *m_appName;
    QComboBox *m_combo;
    QPushButton *m_continue;
    QPushButton *m_cancel;
    QString m_answer;
};

} // namespace velmo
