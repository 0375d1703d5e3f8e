// F_EditCopy: "&Quelle", "&Ziel", six flags and three options with a value.
#include "edit_copy.h"

#include "edit_dialog.h"
#include "script/params.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace velmo {

namespace {
// One option the copy dialog offers: the letter written into the options text, the object name of
// its widget and its caption, where "&" marks the mnemonic.
struct Flag {
    char16_t letter;
    const char *name;
    const char16_t *caption;
};
// The six plain options. Each ticked box adds only its letter to the options text, in the order of
// this table.
const Flag kFlags[] = {
    {u'A', "C_Veraendert", u"Nur ver&änderte Dateien"},
    {u'S', "C_NichtUeberschreiben", u"Nicht &Überschreiben"},
    {u'M', "C_Verschieben", u"&Verschieben"},
    {u'R', "C_Unterverzeichnisse", u"&Unterverzeichnisse einschließen"},
    {u'U', "C_Status", u"A&ktuelle Datei in Status anzeigen"},
    {u'H', "C_Versteckt", u"Auch v&ersteckte Dateien"},
};
// The options that carry a value. The check box is named "C_" plus the name and the line box "T_"
// plus the name. A ticked one is stored as its letter and then its value in single quotes, so
// "Prozent" with 50 gives P'50'.
const Flag kValued[] = {
    {u'D', "Datum", u"Ab &Datum:"},
    {u'T', "Statustext", u"Status&text:"},
    {u'P', "Prozent", u"&Prozent:"},
};
} // namespace

EditCopyDialog::EditCopyDialog(EditBuffers &buffers, const Script &script, Host &host, Beeper &beeper,
                               Interpreter *interpreter, QWidget *parent)
    : CommandDialog("F_EditCopy", QStringLiteral("Datei(en) kopieren"), buffers, script, host, beeper, interpreter,
                    parent)
{
    // The source is edited in the head buffer and the target in the body buffer; store writes them
    // back to the same buffers.
    m_source = lineBox("T_Quelle", buffers.head);
    m_target = lineBox("T_Ziel", buffers.body);
    m_source->setMinimumWidth(380);

    auto *frame = new QGroupBox(QStringLiteral("Optionen:"), this);
    frame->setObjectName(QStringLiteral("Fr_Optionen"));
    auto *options = new QGridLayout(frame);
    // One row counter serves both tables. Plain flags span both columns; each valued option puts
    // its check box in column 0 and its line box in column 1 of the same row.
    int row = 0;
    for (const Flag &f : kFlags) {
        auto *box = new QCheckBox(QString::fromUtf16(f.caption), frame);
        box->setObjectName(QLatin1String(f.name));
        options->addWidget(box, row++, 0, 1, 2);
        m_flags.append({QChar(f.letter), box});
    }
    for (const Flag &f : kValued) {
        auto *check = new QCheckBox(QString::fromUtf16(f.caption), frame);
        check->setObjectName(QStringLiteral("C_") + QLatin1String(f.name));
        const QByteArray boxName = QByteArray("T_") + f.name;
        QLineEdit *box = lineBox(boxName.constData());
        box->setParent(frame);
        // Only the date box is limited, to ten characters.
        if (f.letter == u'D')
            box->setMaxLength(10);
        options->addWidget(check, row, 0);
        options->addWidget(box, row++, 1);
        m_valued.append({QChar(f.letter), check, box});
        // Typing a value ticks its box.
        connect(box, &QLineEdit::textEdited, check, [check](const QString &t) {
            // Clearing the text does not untick the box; only typing something ticks it.
            if (!t.isEmpty())
                check->setChecked(true);
        });
    }
    options->setColumnStretch(1, 1);

    // Reads the stored options one letter at a time. A letter from either table ticks its box, and
    // a valued letter also fills in its value; if a letter comes twice, the later value wins.
    // Letters in neither table tick nothing, and store rebuilds the options only from these
    // widgets, so such letters are gone after OK.
    QChar letter;
    QString value;
    int position = 0;
    while (NextOption(buffers.options, letter, value, position)) {
        for (const auto &[l, box] : m_flags)
            if (l == letter)
                box->setChecked(true);
        for (const Valued &v : m_valued) {
            if (v.letter == letter) {
                v.check->setChecked(true);
                v.box->setText(value);
            }
        }
    }

    auto *grid = new QGridLayout(this);
    grid->addWidget(label("L_Quelle", QStringLiteral("&Quelle"), m_source), 0, 0);
    grid->addWidget(m_source, 1, 0);
    grid->addWidget(variableButton(), 1, 1);
    grid->addWidget(label("L_Ziel", QStringLiteral("&Ziel"), m_target), 2, 0);
    grid->addWidget(m_target, 3, 0);
    grid->addWidget(frame, 4, 0, 1, 2);
    grid->addWidget(buttonStrip(), 5, 0, 1, 2);
    // The dialog stays at the size its layout asks for and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

QWidget *EditCopyDialog::mainBox() const
{
    // The source box is the dialog's main box.
    return m_source;
}

bool EditCopyDialog::store()
{
    // Checked before any buffer is written, so a refusal leaves head, body and options as they
    // were: a ticked valued option with an empty value is refused, with its box passed to refuse.
    for (const Valued &v : m_valued)
        if (v.check->isChecked() && v.box->text().isEmpty())
            return refuse(v.box);
    m_buffers.head = m_source->text();
    m_buffers.body = m_target->text();
    QString options;
    // Plain letters come first in table order, then the valued ones. For example, A and M ticked
    // and P ticked with 50 give "AMP'50'".
    for (const auto &[letter, box] : m_flags)
        if (box->isChecked())
            options += letter;
    for (const Valued &v : m_valued)
        if (v.check->isChecked())
            options += v.letter + QStringLiteral("'") + v.box->text() + u'\'';
    m_buffers.options = options;
    return true;
}

} // namespace velmo
