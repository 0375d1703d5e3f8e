// F_EditSet: "&Variable:" from the script's names and the special names, "&Inhalt:" and the
// frame "Aktion:" with one check box per option letter.
#include "edit_set.h"

#include "edit_dialog.h"
#include "editor/core/variable_names.h"
#include "script/params.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringListModel>

namespace velmo {

namespace {
// One entry per option letter: the letter written into the options field, the check box's object
// name and its caption with its & mnemonic.
struct Action {
    char16_t letter;
    const char *name;
    const char16_t *caption;
};
// In the order they are written.
const Action kActions[] = {
    {u'U', "C_Gross", u"&Großbuchstaben"},
    {u'L', "C_Klein", u"&Kleinbuchstaben"},
    {u'A', "C_Anhaengen", u"Hinten &anhängen"},
    {u'B', "C_BackslashDazu", u"\\ am Ende an&hängen"},
    {u'R', "C_BackslashWeg", u"\\ am Ende &entfernen"},
    {u'P', "C_DateinameWeg", u"&Dateinamen entfernen"},
    {u'F', "C_PfadWeg", u"&Pfad entfernen"},
    {u'C', "C_Berechnen", u"Ausdruck &berechnen"},
    {u'O', "C_DosText", u"D&OS- in Windows-Text"},
    {u'T', "C_Leerzeichen", u"&Leerzeichen entfernen"},
    {u'X', "C_Erweiterung", u"Dateierweiterung entfernen"},
};
} // namespace

// Fills the name box from the head buffer, the content box from the body buffer and one check box
// per option letter from the options buffer; store() writes all three back.
EditSetDialog::EditSetDialog(EditBuffers &buffers, const Script &script, Host &host, Beeper &beeper,
                             Interpreter *interpreter, QWidget *parent)
    : CommandDialog("F_EditSet", QStringLiteral("Variable setzen"), buffers, script, host, beeper, interpreter, parent)
{
    m_variable = new QComboBox(this);
    m_variable->setObjectName(QStringLiteral("Co_Variable"));
    m_variable->setEditable(true);
    m_variable->setInsertPolicy(QComboBox::NoInsert);
    // "=" ends the name, "|" the field.
    FieldLineEdit::guard(m_variable->lineEdit(), ForbiddenFieldCharacters() + u'=');
    const QString current = TrimBlanks(buffers.head);
    // The current name is passed along so the list can point at it; a selected index below zero
    // means the name is not among the entries, so it is put back as typed text instead.
    VariableListData data = VariableListEntries(script, true, current);
    m_variable->setModel(new QStringListModel(data.entries, m_variable));
    m_variable->setCurrentIndex(data.selected);
    if (data.selected < 0)
        m_variable->setEditText(current);
    m_content = lineBox("T_Inhalt", buffers.body);
    m_content->setMinimumWidth(360);

    auto *frame = new QGroupBox(QStringLiteral("Aktion:"), this);
    frame->setObjectName(QStringLiteral("Fr_Aktion"));
    auto *actions = new QGridLayout(frame);
    // Half the actions, rounded up, fill the first column. With the 11 entries, rows is 6: entries
    // 0 to 5 go down column 0 and 6 to 10 down column 1, so entry 7 lands in row 1, column 1.
    const qsizetype rows = (std::size(kActions) + 1) / 2;
    for (qsizetype i = 0; i < qsizetype(std::size(kActions)); ++i) {
        auto *box = new QCheckBox(QString::fromUtf16(kActions[i].caption), frame);
        box->setObjectName(QLatin1String(kActions[i].name));
        actions->addWidget(box, int(i % rows), int(i / rows));
        // The letter stays paired with its box, so loading and storing need no second lookup in
        // kActions.
        m_actions.append({QChar(kActions[i].letter), box});
    }
    QChar letter;
    QString value;
    int position = 0;
    // Each option letter found ticks the box with the same letter. Option values are not read, and
    // letters without a box are skipped.
    while (NextOption(buffers.options, letter, value, position))
        for (const auto &[l, box] : m_actions)
            if (l == letter)
                box->setChecked(true);

    auto *grid = new QGridLayout(this);
    grid->addWidget(label("L_Variable", QStringLiteral("&Variable:"), m_variable), 0, 0);
    grid->addWidget(m_variable, 1, 0, 1, 2);
    grid->addWidget(label("L_Inhalt", QStringLiteral("&Inhalt:"), m_content), 2, 0);
    grid->addWidget(m_content, 3, 0);
    grid->addWidget(variableButton(), 3, 1);
    grid->addWidget(frame, 4, 0, 1, 2);
    grid->addWidget(buttonStrip(), 5, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

QWidget *EditSetDialog::mainBox() const
{
    return m_content;
}

bool EditSetDialog::store()
{
    // A name written in brackets loses them and the blanks inside: "[ Zähler ]" becomes "Zähler".
    // The size check keeps a lone "[" as it is, and "[]" ends up empty and is refused.
    QString name = TrimBlanks(m_variable->currentText());
    if (name.size() >= 2 && name.startsWith(u'[') && name.endsWith(u']'))
        name = TrimBlanks(name.mid(1, name.size() - 2));
    // Without a name the line would set nothing; the separator line is no name either.
    if (name.isEmpty() || name == VariableListSeparator())
        return refuse(m_variable);
    m_buffers.head = name;
    m_buffers.body = m_content->text();
    QString options;
    // Letters are written in kActions order, whatever order they had when loaded, and without
    // values.
    for (const auto &[letter, box] : m_actions)
        if (box->isChecked())
            options += letter;
    m_buffers.options = options;
    return true;
}

} // namespace velmo
