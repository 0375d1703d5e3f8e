// F_EditIf: condition type, text, true/false, background check and, for jumps and calls, the
// label.
#include "edit_if.h"

#include "edit_dialog.h"
#include "editor/core/variable_names.h"
#include "script/catalogue.h"
#include "script/params.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringListModel>
#include <QVBoxLayout>

namespace velmo {

namespace {
// Condition types in the order of the option buttons; the letter each writes.
const char16_t kTypeLetters[5] = {0, u'J', u'N', u'E', u'T'};
} // namespace

// Builds the controls first and loads them afterwards, so the toggled connections already exist
// while loading. The window title and the frame caption are picked the same way: one text for
// Cmd::GeheZu, one for Cmd::Aufruf, and a third for every other code.
EditIfDialog::EditIfDialog(int code, EditBuffers &buffers, const Script &script, Host &host, Beeper &beeper,
                           Interpreter *interpreter, QWidget *parent)
    : CommandDialog("F_EditIf",
                    code == Cmd::GeheZu   ? QStringLiteral("Sprung, wenn Bedingung...")
                    : code == Cmd::Aufruf ? QStringLiteral("Unterprogramm-Aufruf, wenn Bedingung...")
                                          : QStringLiteral("Block, wenn Bedingung..."),
                    buffers, script, host, beeper, interpreter, parent),
      m_code(code)
{
    // Only Cmd::GeheZu and Cmd::Aufruf keep the label combo visible, and store writes buffers.head
    // only while that combo is not hidden.
    const bool jump = code == Cmd::GeheZu || code == Cmd::Aufruf;

    auto *typeFrame = new QGroupBox(QStringLiteral("Bedingung:"), this);
    typeFrame->setObjectName(QStringLiteral("Fr_Bedingung"));
    const QString typeCaptions[5] = {QStringLiteral("A&usdruck"), QStringLiteral("\"&Ja\""),
                                     QStringLiteral("\"&Nein\""), QStringLiteral("&Datei existiert"),
                                     QStringLiteral("&Text leer")};
    const char *typeNames[5] = {"O_Ausdruck", "O_Ja", "O_Nein", "O_Datei", "O_Leer"};
    auto *typeColumn = new QVBoxLayout(typeFrame);
    // The five buttons share one parent and so exclude one another. Index i matches the letter at
    // kTypeLetters[i] and the type number set while loading. A toggle fires for both the button
    // turned off and the one turned on, and updateType reads the checked state afresh each time.
    for (int i = 0; i < 5; ++i) {
        m_types[i] = new QRadioButton(typeCaptions[i], typeFrame);
        m_types[i]->setObjectName(QLatin1String(typeNames[i]));
        typeColumn->addWidget(m_types[i]);
        connect(m_types[i], &QRadioButton::toggled, this, &EditIfDialog::updateType);
    }

    m_text = lineBox("Text1");
    m_textLabel = label("L_Text", QStringLiteral("Ausdruck:"), m_text);
    m_compare = new QCheckBox(QStringLiteral("&Textvergleich"), this);
    m_compare->setObjectName(QStringLiteral("C_Textvergleich"));

    auto *blockFrame = new QGroupBox(code == Cmd::GeheZu   ? QStringLiteral("Sprung, wenn Bedingung")
                                     : code == Cmd::Aufruf ? QStringLiteral("Unterprogramm, wenn Bedingung")
                                                           : QStringLiteral("Block ausführen, wenn Bedingung"),
                                     this);
    blockFrame->setObjectName(QStringLiteral("Fr_Block"));
    m_true = new QRadioButton(QStringLiteral("&Wahr"), blockFrame);
    m_true->setObjectName(QStringLiteral("O_Wahr"));
    m_false = new QRadioButton(QStringLiteral("&Unwahr"), blockFrame);
    m_false->setObjectName(QStringLiteral("O_Unwahr"));
    m_background = new QCheckBox(QStringLiteral("im &Hintergrund"), blockFrame);
    m_background->setObjectName(QStringLiteral("C_Hintergrund"));
    m_always = new QCheckBox(QStringLiteral("st&ändig"), blockFrame);
    m_always->setObjectName(QStringLiteral("C_Staendig"));
    // Starts at "1", the same value that store leaves out of the options.
    m_interval = lineBox("T_Intervall", QStringLiteral("1"));
    m_interval->setParent(blockFrame);
    m_interval->setMaximumWidth(60);
    m_intervalLabel = new QLabel(QStringLiteral("&Intervall"), blockFrame);
    m_intervalLabel->setObjectName(QStringLiteral("L_Intervall"));
    m_intervalLabel->setBuddy(m_interval);
    m_seconds = new QLabel(QStringLiteral("Sekunden"), blockFrame);
    m_seconds->setObjectName(QStringLiteral("L_Sekunden"));
    auto *blockGrid = new QGridLayout(blockFrame);
    blockGrid->addWidget(m_true, 0, 0);
    blockGrid->addWidget(m_false, 1, 0);
    blockGrid->addWidget(m_background, 2, 0);
    blockGrid->addWidget(m_always, 3, 0, 1, 3);
    blockGrid->addWidget(m_intervalLabel, 4, 0);
    blockGrid->addWidget(m_interval, 4, 1);
    blockGrid->addWidget(m_seconds, 4, 2);
    // The empty column 3 and row 5 take the stretch, so the controls stay packed at the top left
    // when the frame grows.
    blockGrid->setColumnStretch(3, 1);
    blockGrid->setRowStretch(5, 1);
    connect(m_background, &QCheckBox::toggled, this, &EditIfDialog::updateBackground);

    m_label = new QComboBox(this);
    m_label->setObjectName(QStringLiteral("Co_Label"));
    m_label->setEditable(true);
    // With NoInsert a typed name never joins the list; store reads it back through currentText.
    // The guard keeps the forbidden field characters out of the edit part, as in the other text
    // boxes.
    m_label->setInsertPolicy(QComboBox::NoInsert);
    FieldLineEdit::guard(m_label->lineEdit(), ForbiddenFieldCharacters());
    m_labelCaption = label("L_Sprungmarke", QStringLiteral("&Sprungmarke:"), m_label);

    auto *grid = new QGridLayout(this);
    grid->addWidget(typeFrame, 0, 0);
    grid->addWidget(blockFrame, 0, 1);
    auto *textRow = new QHBoxLayout;
    textRow->addWidget(m_text, 1);
    textRow->addWidget(variableButton());
    grid->addWidget(m_textLabel, 1, 0, 1, 2);
    grid->addLayout(textRow, 2, 0, 1, 2);
    grid->addWidget(m_compare, 3, 0, 1, 2);
    grid->addWidget(m_labelCaption, 4, 0, 1, 2);
    grid->addWidget(m_label, 5, 0, 1, 2);
    grid->addWidget(buttonStrip(), 6, 0, 1, 2);
    // The dialog follows the layout's size hint, so hiding the label row, the comparison box or
    // the interval row also shrinks the window.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    m_text->setMinimumWidth(360);

    // Load.
    if (jump) {
        const QStringList labels = LabelNames(script);
        m_label->setModel(new QStringListModel(labels, m_label));
        // A head starting with "`" is loaded as an empty name rather than shown as a label.
        const QString head = buffers.head.startsWith(u'`') ? QString() : buffers.head;
        // A head found in the list is selected. Otherwise index -1 clears the selection and
        // setEditText shows the head anyway, so a label the script does not define still loads and
        // is written back unchanged.
        const int at = int(labels.indexOf(head));
        m_label->setCurrentIndex(at);
        if (at < 0)
            m_label->setEditText(head);
    } else {
        m_labelCaption->hide();
        m_label->hide();
    }
    // Together with the check when loading and the code test in store, this keeps "I" out of a
    // Cmd::Wenn line.
    if (code == Cmd::Wenn)
        m_background->hide();

    int type = 0;
    bool negate = false, background = false, always = false;
    QString interval = QStringLiteral("1");
    QChar letter;
    QString value;
    int position = 0;
    // Options are read letter by letter, and a later letter overrides an earlier one. For example,
    // "JE" ends with type 3 (file exists). Letters not listed here are skipped, and store rebuilds
    // the options without them.
    while (NextOption(buffers.options, letter, value, position)) {
        switch (letter.unicode()) {
        case u'F': negate = true; break;
        case u'J': type = 1; break;
        case u'N': type = 2; break;
        case u'E': type = 3; break;
        case u'T': type = 4; break;
        case u'I': background = true; break;
        case u'S': always = true; break;
        case u'V': interval = value; break;
        default: break;
        }
    }
    m_types[type]->setChecked(true);
    (negate ? m_false : m_true)->setChecked(true);
    m_background->setChecked(background && code != Cmd::Wenn);
    m_always->setChecked(always);
    m_interval->setText(interval);
    QString body = buffers.body;
    // A leading double quote in the body marks text comparison. It ticks the box and is cut from
    // the shown text, so a body of "a=b preceded by a quote shows a=b; store puts the quote back
    // while the box stays ticked.
    if (body.startsWith(u'"')) {
        m_compare->setChecked(true);
        body.remove(0, 1);
    }
    m_text->setText(body);
    // Moves the cursor to the start, so a long condition is shown from its beginning.
    m_text->setCursorPosition(0);
    updateType();
    // Needed because setChecked(false) on a box that is already unchecked emits nothing. Without
    // this call, a line without "I" would keep the always, interval and seconds controls visible.
    updateBackground();
    // Tab goes from the condition text straight to the comparison box.
    setTabOrder(m_text, m_compare);
}

QWidget *EditIfDialog::mainBox() const
{
    return m_text;
}

// The last checked button decides the type. Types 1 and 2 label the box as query text, type 3 as a
// file name, and types 0 and 4 as an expression. The comparison box shows only for type 0, but its
// checked state is kept and still written when hidden.
void EditIfDialog::updateType()
{
    int type = 0;
    for (int i = 0; i < 5; ++i)
        if (m_types[i]->isChecked())
            type = i;
    m_textLabel->setText(type == 1 || type == 2 ? QStringLiteral("Abfragetext:")
                         : type == 3            ? QStringLiteral("Dateiname:")
                                                : QStringLiteral("Ausdruck:"));
    m_compare->setVisible(type == 0);
}

void EditIfDialog::updateBackground()
{
    // isHidden reports an explicit hide and works before the dialog is shown, where isVisible
    // would be false. It keeps the interval row hidden for Cmd::Wenn.
    const bool shown = m_background->isChecked() && !m_background->isHidden();
    m_always->setVisible(shown);
    m_intervalLabel->setVisible(shown);
    m_interval->setVisible(shown);
    m_seconds->setVisible(shown);
}

// Rebuilds body, head and options from the controls and always returns true. The options come in a
// fixed order: F, type letter, I, S, then V with the interval in quotes. For example, a jump set
// to "Unwahr", file exists, background and interval 5 gives FEIV'5'.
bool EditIfDialog::store()
{
    int type = 0;
    for (int i = 0; i < 5; ++i)
        if (m_types[i]->isChecked())
            type = i;
    // Hidden boxes keep their state and are written as they stand, so an unusual line comes
    // back unchanged.
    m_buffers.body = (m_compare->isChecked() ? QStringLiteral("\"") : QString()) + m_text->text();
    // For commands without the label combo the head stays as it was loaded.
    if (!m_label->isHidden())
        m_buffers.head = m_label->currentText();
    QString options;
    if (m_false->isChecked())
        options += u'F';
    // Type 0 writes no letter; its slot in kTypeLetters is 0.
    if (type > 0)
        options += QChar(kTypeLetters[type]);
    if (m_background->isChecked() && m_code != Cmd::Wenn)
        options += u'I';
    if (m_always->isChecked())
        options += u'S';
    const QString interval = m_interval->text();
    // An empty interval or "1" is left out, matching the default used when loading.
    if (!interval.isEmpty() && interval != u"1")
        options += QStringLiteral("V'") + interval + u'\'';
    m_buffers.options = options;
    return true;
}

} // namespace velmo
