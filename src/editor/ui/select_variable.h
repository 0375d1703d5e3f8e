// F_SelVar: the placeholder and variable chooser of the line dialogs.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

namespace velmo {

class Host;
class Interpreter;
class Script;

class SelectVariableDialog : public QDialog {
    Q_OBJECT
public:
    // interpreter: whose values "&Inhalt?" shows; without one a fresh interpreter answers
    // (system values only).
    SelectVariableDialog(const Script &script, Host &host, Interpreter *interpreter, QWidget *parent = nullptr);
    ~SelectVariableDialog() override;

    QListWidget *topicList() const { return m_topics; }
    QListWidget *entryList() const { return m_entries; }
    // "[" + entry + "]" after "&Einsetzen", empty otherwise.
    QString tag() const { return m_tag; }
    // Shows the topic's entries and selects the first.
    void chooseTopic(int topic);
    // Places the form just below the anchor's left edge, kept on the screen.
    void placeBelow(QWidget *anchor);

private:
    void insertChosen();
    void showValue();
    void updateButtons();

    const Script &m_script;
    Host &m_host;
    Interpreter *m_interpreter;
    QListWidget *m_topics;
    QListWidget *m_entries;
    QPushButton *m_insert;
    QPushButton *m_value;
    QPushButton *m_cancel;
    QString m_tag;
};

// Opens F_SelVar below anchor (a text box); true with inserted = "[" + name + "]" when a name
// was chosen. The caller puts it into the box.
bool ChooseVariable(QWidget *anchor, const Script &script, QString &inserted, Host *host = nullptr,
                    Interpreter *interpreter = nullptr);

} // namespace velmo
