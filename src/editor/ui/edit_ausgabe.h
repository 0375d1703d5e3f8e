// F_EditAusgabe: text output into a display window ("Ausgabe") or onto the printer ("Drucke").
#pragma once

#include "command_dialog.h"

class QCheckBox;

namespace velmo {

class FieldTextEdit;

class EditAusgabeDialog : public CommandDialog {
    Q_OBJECT
public:
    EditAusgabeDialog(int code, EditBuffers &buffers, const Script &script, Host &host, Beeper &beeper,
                      Interpreter *interpreter, QWidget *parent = nullptr);

protected:
    bool store() override;
    QWidget *mainBox() const override;

private:
    void chooseFont();

    // One option letter and its control: a check box, a value box, or both.
    struct Entry {
        QChar letter;
        QCheckBox *check = nullptr;
        QLineEdit *box = nullptr;
    };
    QVector<Entry> m_entries; // in the order they are written
    FieldTextEdit *m_text = nullptr;
    QLineEdit *m_angle = nullptr;
    QLineEdit *m_size = nullptr;
    QLineEdit *m_font = nullptr;
    QCheckBox *m_colourCheck = nullptr;
    QLineEdit *m_colour = nullptr;
    bool m_hadAngle = false;
};

} // namespace velmo
