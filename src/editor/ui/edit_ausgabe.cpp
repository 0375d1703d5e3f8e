// F_EditAusgabe: the text, font attributes, position, alignment and colour of an output line.
#include "edit_ausgabe.h"

#include "edit_dialog.h"
#include "platform/host.h"
#include "platform/user_locale.h"
#include "script/catalogue.h"
#include "script/params.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <cmath>

namespace velmo {

// The code chooses the variant. Drucke gets the print title and the caption "Neue Seite!" on the
// clear box, and it shows the three printer-only check boxes; Ausgabe hides them.
EditAusgabeDialog::EditAusgabeDialog(int code, EditBuffers &buffers, const Script &script, Host &host,
                                     Beeper &beeper, Interpreter *interpreter, QWidget *parent)
    : CommandDialog("F_EditAusgabe", code == Cmd::Drucke ? QStringLiteral("Text drucken") : QStringLiteral("Textausgabe"),
                    buffers, script, host, beeper, interpreter, parent)
{
    const bool print = code == Cmd::Drucke;
    m_text = new FieldTextEdit(this);
    m_text->setObjectName(QStringLiteral("T_Text"));
    // The stored text marks line breaks with "¶", and the edit shows them as real line breaks, so
    // "A¶B" appears as two lines; store turns them back.
    m_text->setPlainText(QString(buffers.body).replace(u'¶', u'\n'));
    m_text->setMinimumSize(420, 70);
    m_text->setMaximumHeight(90);
    watch(m_text);

    auto *frame = new QGroupBox(QStringLiteral("Attribute:"), this);
    frame->setObjectName(QStringLiteral("Fr_Attribute"));
    auto *attrs = new QGridLayout(frame);
    auto check = [&](const char *name, const QString &caption) {
        auto *c = new QCheckBox(caption, frame);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto box = [&](const char *name, int width) {
        QLineEdit *b = lineBox(name);
        // The line box is moved under the group box so it lays out inside the frame.
        b->setParent(frame);
        b->setMaximumWidth(width);
        return b;
    };
    auto boxLabel = [&](const char *name, const QString &caption, QWidget *buddy) {
        auto *l = new QLabel(caption, frame);
        l->setObjectName(QLatin1String(name));
        l->setBuddy(buddy);
        return l;
    };

    QCheckBox *printer = check("C_Drucker", QStringLiteral("Drucker auswählen"));
    m_angle = box("T_Winkel", 60);
    QCheckBox *clear = check("C_Loeschen", print ? QStringLiteral("&Neue Seite!") : QStringLiteral("Erst &löschen"));
    QCheckBox *bold = check("C_Fett", QStringLiteral("&Fettschrift"));
    QCheckBox *underline = check("C_Unterstrichen", QStringLiteral("&Unterstreichen"));
    QCheckBox *italic = check("C_Kursiv", QStringLiteral("&Kursivschrift"));
    QCheckBox *wrap = check("C_Umbruch", QStringLiteral("&Zeilenumbruch"));
    m_size = box("T_Groesse", 60);
    QCheckBox *middle = check("C_Seitenmitte", QStringLiteral("&Seitenmitte"));
    QCheckBox *right = check("C_Rechts", QStringLiteral("&rechtsbündig"));
    QCheckBox *centred = check("C_Zentriert", QStringLiteral("&zentriert"));
    QLineEdit *x = box("T_X", 60);
    QLineEdit *y = box("T_Y", 60);
    m_font = box("T_Schriftart", 200);
    QCheckBox *paper = check("C_Papier", QStringLiteral("&Papierposition!"));
    QCheckBox *start = check("C_Starten", QStringLiteral("&Druck danach starten"));
    // The colour check box and the colour box form one entry. C is written only when the box is
    // ticked and the value is non-empty.
    m_colourCheck = check("C_Farbe", QStringLiteral("&Farbe:"));
    m_colour = box("T_Farbe", 60);
    auto *colourButton = new QPushButton(QStringLiteral("&Wählen..."), frame);
    colourButton->setObjectName(QStringLiteral("B_Farbe"));
    colourButton->setAutoDefault(false);
    auto *fontButton = new QPushButton(QStringLiteral("&Schrift wählen..."), frame);
    fontButton->setObjectName(QStringLiteral("B_Schrift"));
    fontButton->setAutoDefault(false);
    // Picking a colour ticks the colour box. Without that, the chosen value would not be written
    // by store.
    connect(colourButton, &QPushButton::clicked, this, [this] {
        chooseColour(m_colour);
        if (!m_colour->text().isEmpty())
            m_colourCheck->setChecked(true);
    });
    connect(fontButton, &QPushButton::clicked, this, &EditAusgabeDialog::chooseFont);

    // The vector order is the write order used by store. The printer-only entries stay in it for
    // Ausgabe too, so letters loaded for them are kept even while their boxes are hidden.
    m_entries = {{u'A', printer}, {u'W', nullptr, m_angle}, {u'L', clear},    {u'F', bold},     {u'U', underline},
                 {u'K', italic},  {u'R', wrap},             {u'S', nullptr, m_size}, {u'Z', middle}, {u'B', right},
                 {u'T', centred}, {u'X', nullptr, x},       {u'Y', nullptr, y}, {u'N', nullptr, m_font},
                 {u'P', paper},   {u'E', start},            {u'C', m_colourCheck, m_colour}};

    // Left: the font; right: place and alignment.
    int row = 0;
    attrs->addWidget(bold, row, 0);
    attrs->addWidget(middle, row++, 2, 1, 2);
    attrs->addWidget(underline, row, 0);
    attrs->addWidget(right, row++, 2, 1, 2);
    attrs->addWidget(italic, row, 0);
    attrs->addWidget(centred, row++, 2, 1, 2);
    attrs->addWidget(wrap, row, 0);
    attrs->addWidget(clear, row++, 2, 1, 2);
    attrs->addWidget(boxLabel("L_Groesse", QStringLiteral("Schrift&größe:"), m_size), row, 0);
    attrs->addWidget(m_size, row, 1);
    attrs->addWidget(boxLabel("L_X", QStringLiteral("&X:"), x), row, 2);
    attrs->addWidget(x, row++, 3);
    attrs->addWidget(boxLabel("L_Schriftart", QStringLiteral("Schrift&art:"), m_font), row, 0);
    attrs->addWidget(m_font, row, 1);
    attrs->addWidget(boxLabel("L_Y", QStringLiteral("&Y:"), y), row, 2);
    attrs->addWidget(y, row++, 3);
    attrs->addWidget(fontButton, row, 1);
    attrs->addWidget(boxLabel("L_Winkel", QStringLiteral("Dreh&winkel in Grad:"), m_angle), row, 2);
    attrs->addWidget(m_angle, row++, 3);
    auto *colourRow = new QHBoxLayout;
    colourRow->addWidget(m_colourCheck);
    colourRow->addWidget(m_colour);
    colourRow->addWidget(colourButton);
    colourRow->addStretch();
    attrs->addLayout(colourRow, row++, 0, 1, 4);
    attrs->addWidget(printer, row, 0);
    attrs->addWidget(paper, row++, 2, 1, 2);
    attrs->addWidget(start, row++, 0, 1, 2);
    attrs->setColumnStretch(1, 1);
    // Only visibility changes here; the controls still exist and still take part in load and
    // store.
    printer->setVisible(print);
    paper->setVisible(print);
    start->setVisible(print);

    auto *grid = new QGridLayout(this);
    grid->addWidget(label("L_Text", QStringLiteral("&Text:"), m_text), 0, 0);
    grid->addWidget(m_text, 1, 0);
    grid->addWidget(variableButton(), 1, 1, Qt::AlignTop);
    grid->addWidget(frame, 2, 0, 1, 2);
    grid->addWidget(buttonStrip(), 3, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // The angle box is preset to 0 before loading, so a W option overwrites it. m_hadAngle records
    // whether the line really had W.
    m_angle->setText(QStringLiteral("0"));
    QChar letter;
    QString value;
    int position = 0;
    while (NextOption(buffers.options, letter, value, position)) {
        for (const Entry &e : m_entries) {
            if (e.letter != letter)
                continue;
            if (e.check)
                e.check->setChecked(true);
            if (e.box)
                e.box->setText(value);
        }
        if (letter == u'W')
            m_hadAngle = true;
    }
}

QWidget *EditAusgabeDialog::mainBox() const
{
    return m_text;
}

// The size box accepts a comma as the decimal sign: " 12,5 " is trimmed, becomes "12.5" and reads
// as 12.5. An unreadable value or one of 0 or less opens the font dialog at size 10.
void EditAusgabeDialog::chooseFont()
{
    QString family = m_font->text();
    bool ok = false;
    double size = TrimBlanks(m_size->text()).replace(u',', u'.').toDouble(&ok);
    if (!ok || size <= 0)
        size = 10;
    // If the host's font dialog is left without a choice, both boxes keep their text.
    if (!m_host.chooseFont(QStringLiteral("Schrift wählen"), family, size))
        return;
    // Characters forbidden in fields are filtered out of the chosen family name.
    m_font->setText(FilterFieldInput(family, ForbiddenFieldCharacters(), true));
    // The size is rounded to one decimal. 11.25 gives round(112.5) = 113, so 11.3, while 12.0
    // shows as "12", since the number keeps no trailing zeros. The dot is then swapped for the
    // user's decimal sign.
    QString shown = QString::number(std::round(size * 10) / 10);
    shown.replace(u'.', UserNumberFormat().decimal);
    m_size->setText(shown);
}

bool EditAusgabeDialog::store()
{
    // A ticked colour box with no value blocks saving, and the refusal points at the colour box.
    if (m_colourCheck->isChecked() && m_colour->text().isEmpty())
        return refuse(m_colour);
    QString options;
    for (const Entry &e : m_entries) {
        // An entry with a check box is skipped while it is unticked. An entry with only a check
        // box writes its bare letter, and a value box writes letter'value' only when the value is
        // non-empty.
        if (e.check && !e.check->isChecked())
            continue;
        if (!e.box) {
            options += e.letter;
            continue;
        }
        const QString value = e.box->text();
        if (value.isEmpty())
            continue;
        // The preset angle 0 does not turn a line without W into one with it.
        if (e.box == m_angle && !m_hadAngle && value == u"0")
            continue;
        options += e.letter + QStringLiteral("'") + value + u'\'';
    }
    // This reverses the conversion made when loading the text.
    m_buffers.body = m_text->toPlainText().replace(u'\n', u'¶');
    m_buffers.options = options;
    return true;
}

} // namespace velmo
