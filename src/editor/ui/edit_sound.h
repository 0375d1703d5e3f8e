// F_EditSound: "Soundeffekt", a beep or a sound file.
#pragma once

#include "command_dialog.h"

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace velmo {

class EditSoundDialog : public CommandDialog {
    Q_OBJECT
public:
    EditSoundDialog(EditBuffers &buffers, const Script &script, Host &host, Beeper &beeper, Interpreter *interpreter,
                    QWidget *parent = nullptr);
    // "&Test!": plays what the controls choose now.
    void test();

protected:
    bool store() override;
    QWidget *mainBox() const override;

private:
    void updateMode();
    QString options() const;

    QRadioButton *m_beep = nullptr;
    QComboBox *m_beepKind = nullptr;
    QRadioButton *m_file = nullptr;
    QLineEdit *m_path = nullptr;
    QPushButton *m_search = nullptr;
    QCheckBox *m_repeat = nullptr;
    QCheckBox *m_wait = nullptr;
    QCheckBox *m_stop = nullptr;
};

} // namespace velmo
