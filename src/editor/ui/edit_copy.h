// F_EditCopy: "Datei kopieren", source, target and the copy options.
#pragma once

#include "command_dialog.h"

class QCheckBox;

namespace velmo {

// The dialog for the copy command. It loads the source, the target and the options from
// EditBuffers, and store writes all three back.
class EditCopyDialog : public CommandDialog {
    Q_OBJECT
public:
    EditCopyDialog(EditBuffers &buffers, const Script &script, Host &host, Beeper &beeper, Interpreter *interpreter,
                   QWidget *parent = nullptr);

protected:
    bool store() override;
    QWidget *mainBox() const override;

private:
    // One valued option: its letter, the box that switches it on and the line box that holds its
    // value.
    struct Valued {
        QChar letter;
        QCheckBox *check;
        QLineEdit *box;
    };
    QLineEdit *m_source = nullptr;
    QLineEdit *m_target = nullptr;
    // Each plain option's letter paired with its check box, in the order of the flag table; store
    // builds the options text in this order.
    QVector<QPair<QChar, QCheckBox *>> m_flags;
    QVector<Valued> m_valued;
};

} // namespace velmo
