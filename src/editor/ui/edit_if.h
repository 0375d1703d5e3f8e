// F_EditIf: conditions of "Wenn", "Sonst", "GeheZu" and "Aufruf".
#pragma once

#include "command_dialog.h"

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace velmo {

class EditIfDialog : public CommandDialog {
    Q_OBJECT
public:
    EditIfDialog(int code, EditBuffers &buffers, const Script &script, Host &host, Beeper &beeper,
                 Interpreter *interpreter, QWidget *parent = nullptr);

protected:
    // Writes the controls back into the buffers and returns true.
    bool store() override;
    QWidget *mainBox() const override;

private:
    void updateType();
    void updateBackground();

    // Decides the titles, whether the label combo shows, and whether "I" may be written.
    int m_code;
    // Indexed 0 to 4 like kTypeLetters; index 0 writes no letter.
    QRadioButton *m_types[5] = {};
    QLabel *m_textLabel = nullptr;
    QLineEdit *m_text = nullptr;
    QCheckBox *m_compare = nullptr;
    QRadioButton *m_true = nullptr;
    QRadioButton *m_false = nullptr;
    QCheckBox *m_background = nullptr;
    QCheckBox *m_always = nullptr;
    QLabel *m_intervalLabel = nullptr;
    QLineEdit *m_interval = nullptr;
    QLabel *m_seconds = nullptr;
    QLabel *m_labelCaption = nullptr;
    // Editable list of the script's labels, shown only for Cmd::GeheZu and Cmd::Aufruf.
    QComboBox *m_label = nullptr;
};

} // namespace velmo
