// F_EditBut: "Anzeige-Element", a button, switch, picture, input box, label or option button.
#pragma once

#include "command_dialog.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QRadioButton;

namespace velmo {

// The IDs the script's element lines use, each once (case-blind), in script order.
QStringList ElementIds(const Script &script);

class EditButDialog : public CommandDialog {
    Q_OBJECT
public:
    EditButDialog(EditBuffers &buffers, const Script &script, Host &host, Beeper &beeper, Interpreter *interpreter,
                  QWidget *parent = nullptr);

protected:
    bool store() override;
    QWidget *mainBox() const override;

private:
    enum Type { Button, Switch, Picture, Input, Label, Option, TypeCount };
    Type type() const;
    void updateType();
    void updateSample();
    // "Ein&geschaltet" sits beside "O&ptionsschalter" for that type, in the side column otherwise.
    void placeOnBox(bool besideOption);

    struct Entry {
        QChar letter;
        QCheckBox *check = nullptr;
        QLineEdit *box = nullptr;
    };
    QLabel *m_textLabel = nullptr;
    QLineEdit *m_text = nullptr;
    QPushButton *m_searchPicture = nullptr;
    QComboBox *m_id = nullptr;
    QRadioButton *m_types[TypeCount] = {};
    QComboBox *m_align = nullptr;
    QLabel *m_alignLabel = nullptr;
    QCheckBox *m_default = nullptr;
    QCheckBox *m_cancelBox = nullptr;
    QCheckBox *m_numbers = nullptr;
    QCheckBox *m_readOnly = nullptr;
    QCheckBox *m_on = nullptr;
    QGridLayout *m_typeSide = nullptr;
    QHBoxLayout *m_optionRow = nullptr;
    bool m_onBesideOption = false;
    QCheckBox *m_multi = nullptr;
    QCheckBox *m_scroll = nullptr;
    QCheckBox *m_select = nullptr;
    QCheckBox *m_border = nullptr;
    QLabel *m_lengthLabel = nullptr;
    QLineEdit *m_length = nullptr;
    QLabel *m_colourLabel = nullptr;
    QLineEdit *m_colour = nullptr;
    QLabel *m_sample = nullptr;
    QPushButton *m_colourButton = nullptr;
    QVector<Entry> m_head;  // I G X Y W H Z
    QVector<Entry> m_tail;  // U A R O V M S N J E F ?
};

} // namespace velmo
