// F_Dialog: the line dialog built at run time from a command's field format and option
// template, for every command without a dialog of its own.
#pragma once

#include "editor/core/option_template.h"

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

namespace velmo {

class HelpWindow;
class Host;
class Interpreter;
class Script;

// Characters no text box of the line dialogs may receive: "|" separates fields, "'" ends an
// option value.
QString ForbiddenFieldCharacters();
// text without the forbidden characters; a one-line box also keeps only the first line.
QString FilterFieldInput(const QString &text, const QString &forbidden, bool oneLine);

// One-line box whose typed, pasted, dropped and inserted text is filtered (text put in
// with setText is shown as it is, so a loaded line keeps every character).
class FieldLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FieldLineEdit(QWidget *parent = nullptr, const QString &forbidden = ForbiddenFieldCharacters());
    // Filters what reaches the box through the user or insert(); for the editable combo too.
    static void guard(QLineEdit *edit, const QString &forbidden);
};

// Multi-line box with the same filter; line breaks are allowed.
class FieldTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit FieldTextEdit(QWidget *parent = nullptr);
    // Inserts at the cursor (replacing the selection), filtered.
    void insertFiltered(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
};

class EditDialog : public QDialog {
    Q_OBJECT
public:
    // interpreter: whose values the placeholder chooser shows (may be null).
    EditDialog(int code, const QString &params, const Script &script, Host &host, Interpreter *interpreter,
               QWidget *parent = nullptr);
    ~EditDialog() override;

    // "OK" after "&OK", empty otherwise.
    QString tag() const { return m_tag; }
    // The parameter string the controls give now.
    QString result();
    const TemplateEdit &model() const { return m_model; }

    // The text boxes in tab order (fields, message title, option text boxes).
    QVector<QWidget *> textBoxes() const { return m_textBoxes; }
    // Puts text at the cursor of a text box of this dialog, filtered like typing.
    static void insertIntoBox(QWidget *box, const QString &text);
    // F6 and "&Variable wählen": the chooser for the text box that last had the focus.
    void chooseVariable();
    // F1: the command's help page (topic 1000 + code).
    void showHelp();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct FieldWidgets {
        int field = -1;        // index into the model's fields
        QLabel *label = nullptr;
        QLineEdit *line = nullptr;
        FieldTextEdit *multi = nullptr;
        QPushButton *search = nullptr;
    };
    struct OptionWidgets {
        QLabel *label = nullptr;
        QWidget *control = nullptr; // QLineEdit, QCheckBox, QRadioButton or QComboBox
    };

    void createFields();
    void createMessageFrame();
    void createOptions();
    void createButtons();
    void arrange();
    int arrangeOptions(int width);
    void watchTextBox(QWidget *box);
    void searchFile(const FieldWidgets &w);
    void updateNoStop();
    void readControls();
    void updateMousePosition();
    int px(int twips) const;

    TemplateEdit m_model;
    const Script &m_script;
    Host &m_host;
    Interpreter *m_interpreter;
    QString m_tag;

    QLabel *m_comboLabel = nullptr;
    QComboBox *m_combo = nullptr;
    QString m_comboText; // the last name that was not the separator
    QVector<FieldWidgets> m_fields;
    QGroupBox *m_messageFrame = nullptr;
    QComboBox *m_symbol = nullptr;
    QComboBox *m_buttonSet = nullptr;
    QCheckBox *m_noStop = nullptr;
    QLineEdit *m_title = nullptr;
    QGroupBox *m_optionFrame = nullptr;
    QVector<OptionWidgets> m_options;
    QGroupBox *m_variableFrame = nullptr;
    QPushButton *m_variableButton = nullptr;
    QLabel *m_mouseBox = nullptr;
    QTimer *m_mouseTimer = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QVector<QWidget *> m_textBoxes;
    QVector<QWidget *> m_tabOrder;
    QPointer<QWidget> m_lastBox;
    QPointer<HelpWindow> m_help;
};

// Opens F_Dialog for a generic command line. Returns true on OK; params then holds the new
// parameter text. Cancel (or any failure) leaves params alone.
bool EditWithTemplate(QWidget *parent, int code, QString &params, const Script &script, Host &host,
                      Interpreter *interpreter = nullptr);

} // namespace velmo
