// F_EditSleep: "Warte", endless, a pause, a key or an event.
#pragma once

#include "command_dialog.h"

#include <QLineEdit>

class QCheckBox;
class QRadioButton;

namespace velmo {

// Read-only box that takes the key code of the key pressed in it; Tab and Escape keep their
// usual meaning.
class KeyCodeBox : public QLineEdit {
    Q_OBJECT
public:
    explicit KeyCodeBox(QWidget *parent = nullptr);
signals:
    // code: virtual-key code; shift/ctrl/alt: held with it (AltGr counts as Ctrl+Alt).
    void keyTaken(int code, bool shift, bool ctrl, bool alt);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

class EditSleepDialog : public CommandDialog {
    Q_OBJECT
public:
    EditSleepDialog(EditBuffers &buffers, const Script &script, Host &host, Beeper &beeper, Interpreter *interpreter,
                    QWidget *parent = nullptr);

protected:
    bool store() override;
    QWidget *mainBox() const override;

private:
    void updateMode();
    void takeKey(int code, bool shift, bool ctrl, bool alt);

    QRadioButton *m_endless = nullptr;
    QRadioButton *m_pause = nullptr;
    QRadioButton *m_key = nullptr;
    QRadioButton *m_event = nullptr;
    QLineEdit *m_seconds = nullptr;
    QCheckBox *m_shift = nullptr;
    QCheckBox *m_ctrl = nullptr;
    QCheckBox *m_alt = nullptr;
    QCheckBox *m_anyModifier = nullptr;
    KeyCodeBox *m_keyCode = nullptr;
    QCheckBox *m_anyKey = nullptr;
    QLineEdit *m_expression = nullptr;
    QCheckBox *m_compare = nullptr;
    QLineEdit *m_time = nullptr;
    QLineEdit *m_date = nullptr;
    QCheckBox *m_noWindow = nullptr;
    QLineEdit *m_window = nullptr;
};

} // namespace velmo
