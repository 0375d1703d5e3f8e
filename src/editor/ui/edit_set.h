// F_EditSet: "Setze", a variable, its new content and the actions on it.
#pragma once

#include "command_dialog.h"

class QCheckBox;
class QComboBox;

namespace velmo {

class EditSetDialog : public CommandDialog {
    Q_OBJECT
public:
    EditSetDialog(EditBuffers &buffers, const Script &script, Host &host, Beeper &beeper, Interpreter *interpreter,
                  QWidget *parent = nullptr);

protected:
    bool store() override;
    QWidget *mainBox() const override;

private:
    QComboBox *m_variable = nullptr;
    QLineEdit *m_content = nullptr;
    QVector<QPair<QChar, QCheckBox *>> m_actions;
};

} // namespace velmo
