// F_EditAnzeige: "Anzeigefenster", showing, placing and styling a display window.
#pragma once

#include "command_dialog.h"

class QCheckBox;

namespace velmo {

class EditAnzeigeDialog : public CommandDialog {
    Q_OBJECT
public:
    EditAnzeigeDialog(EditBuffers &buffers, const Script &script, Host &host, Beeper &beeper, Interpreter *interpreter,
                      QWidget *parent = nullptr);

protected:
    bool store() override;
    QWidget *mainBox() const override;

private:
    struct Entry {
        QChar letter;
        QCheckBox *check = nullptr;
        QLineEdit *box = nullptr;
    };
    QVector<Entry> m_entries; // in the order they are written
    QLineEdit *m_title = nullptr;
};

} // namespace velmo
