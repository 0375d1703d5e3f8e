// "Sprung zu Zeile": the script's labels, sorted, and a line number to go to.
#pragma once

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace velmo {

class Host;
class Script;

class GoToLineDialog : public QDialog {
    Q_OBJECT
public:
    GoToLineDialog(const Script &script, Host &host, QWidget *parent = nullptr);

    // The 0-based row chosen (LineCount() = the trailing row); valid after accept().
    int line() const { return m_line; }

    QListWidget *labels() const { return m_labels; }
    QLineEdit *number() const { return m_number; }

    // "&Anzeigen": accepts a number from 1 to LineCount() + 1, else warns.
    void showLine();

private:
    const Script &m_script;
    Host &m_host;
    QListWidget *m_labels = nullptr;
    QLineEdit *m_number = nullptr;
    int m_line = -1;
};

} // namespace velmo
