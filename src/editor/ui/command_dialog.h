// What the command-specific line dialogs share: the edit buffers, OK and Cancel, the "&V"
// button with F6, F8 for "[]", refusals with a beep and the focus on the box to fill.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QVector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmo {

class Beeper;
class FieldLineEdit;
class HelpWindow;
class Host;
class Interpreter;
class Script;

// A line's parameters cut for a dialog: a first field (label, source, variable name), the
// text between, and the options field.
struct EditBuffers {
    QString head;
    QString body;
    QString options;
};

class CommandDialog : public QDialog {
    Q_OBJECT
public:
    CommandDialog(const char *objectName, const QString &caption, EditBuffers &buffers, const Script &script,
                  Host &host, Beeper &beeper, Interpreter *interpreter, QWidget *parent);
    ~CommandDialog() override;

    // "OK" after "&OK", empty otherwise.
    QString tag() const { return m_tag; }
    // OK: writes the buffers and closes, or refuses (a beep, the focus on the box to fill).
    void confirm();

    // F1: the command's help page (the property "helpTopic").
    void showHelp();

    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    // Writes the controls into the buffers; false when the input is incomplete (call refuse()).
    virtual bool store() = 0;
    // The box F6 and "&V" insert into when no other text box of the dialog had the focus.
    virtual QWidget *mainBox() const = 0;

    bool refuse(QWidget *box);
    // A one-line box without "|" and "'"; F6/F8 work in it.
    FieldLineEdit *lineBox(const char *objectName, const QString &text = QString());
    // Watches a text box for F6 and F8.
    void watch(QWidget *box);
    QPushButton *variableButton();
    QPushButton *button(const char *objectName, const QString &caption);
    QLabel *label(const char *objectName, const QString &caption, QWidget *buddy = nullptr);
    // The bottom strip with OK and Cancel.
    QWidget *buttonStrip(QWidget *left = nullptr);
    // "&Suchen...": a file through the host, shortened to the program folder.
    void searchFile(QLineEdit *box, const QString &title, const QString &types);
    // "&Wählen...": the colour picker for a colour box.
    void chooseColour(QLineEdit *box);
    void chooseVariable(QWidget *box = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    EditBuffers &m_buffers;
    const Script &m_script;
    Host &m_host;
    Beeper &m_beeper;
    Interpreter *m_interpreter;

private:
    QString m_tag;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QVector<QWidget *> m_boxes;
    QPointer<QWidget> m_lastBox;
    QPointer<HelpWindow> m_help;
};

// Puts text at the cursor of a line or text box, filtered like typing.
void InsertIntoBox(QWidget *box, const QString &text);

} // namespace velmo
