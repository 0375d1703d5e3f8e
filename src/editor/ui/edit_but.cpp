// F_EditBut: text or picture, ID, type and the controls each type shows, in one write order.
#include "edit_but.h"

#include "display/colours.h"
#include "edit_dialog.h"
#include "script/catalogue.h"
#include "script/params.h"
#include "script/script.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>

namespace velmo {

QStringList ElementIds(const Script &script)
{
    QStringList ids;
    QSet<QString> seen;
    for (int i = 0; i < script.LineCount(); ++i) {
        const ScriptLine &line = script.line(i);
        if (line.Code != Cmd::AnzeigeElement)
            continue;
        // Params is copied because SplitOptions changes the text it is given, and the script is
        // read-only here.
        QString text = line.Params, options;
        SplitOptions(text, options, true);
        const QString id = GetOptionValue(options, u'I');
        if (id.isEmpty() || seen.contains(id.toCaseFolded()))
            continue;
        seen.insert(id.toCaseFolded());
        ids.append(id);
    }
    return ids;
}

EditButDialog::EditButDialog(EditBuffers &buffers, const Script &script, Host &host, Beeper &beeper,
                             Interpreter *interpreter, QWidget *parent)
    : CommandDialog("F_EditBut", QStringLiteral("Anzeige-Element erstellen"), buffers, script, host, beeper,
                    interpreter, parent)
{
    m_text = lineBox("T_Text", buffers.body);
    m_text->setMinimumWidth(300);
    m_textLabel = label("L_Text", QStringLiteral("&Text:"), m_text);
    m_searchPicture = button("B_Bild", QStringLiteral("Bilddatei s&uchen..."));
    connect(m_searchPicture, &QPushButton::clicked, this, [this] {
        searchFile(m_text, QStringLiteral("Bilddatei suchen"), QStringLiteral("*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.ico;*.wmf"));
    });
    m_id = new QComboBox(this);
    m_id->setObjectName(QStringLiteral("Co_ID"));
    m_id->setEditable(true);
    m_id->setInsertPolicy(QComboBox::NoInsert);
    m_id->setMinimumWidth(140);
    m_id->addItems(ElementIds(script));
    m_id->setCurrentIndex(-1);
    FieldLineEdit::guard(m_id->lineEdit(), ForbiddenFieldCharacters());

    auto check = [this](const char *name, const QString &caption) {
        auto *c = new QCheckBox(caption, this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto valueBox = [this](const char *name, int width) {
        QLineEdit *b = lineBox(name);
        b->setMaximumWidth(width);
        return b;
    };

    auto *typeFrame = new QGroupBox(QStringLiteral("Typ:"), this);
    typeFrame->setObjectName(QStringLiteral("Fr_Typ"));
    // These captions, the object names below and the type letters in store are all indexed by
    // Type, so they must keep the same order.
    const QString typeCaptions[TypeCount] = {QStringLiteral("&Button"),       QStringLiteral("S&chalter"),
                                             QStringLiteral("Bi&ld"),         QStringLiteral("&Eingabefeld"),
                                             QStringLiteral("Bezeich&ner"),   QStringLiteral("O&ptionsschalter")};
    const char *typeNames[TypeCount] = {"O_Button", "O_Schalter", "O_Bild", "O_Eingabefeld", "O_Bezeichner",
                                        "O_Optionsschalter"};
    auto *typeGrid = new QGridLayout(typeFrame);
    for (int i = 0; i < TypeCount; ++i) {
        m_types[i] = new QRadioButton(typeCaptions[i], typeFrame);
        m_types[i]->setObjectName(QLatin1String(typeNames[i]));
        // The option radio sits in its own row layout so placeOnBox can put the "Eingeschaltet"
        // box right beside it.
        if (i == Option) {
            m_optionRow = new QHBoxLayout;
            m_optionRow->addWidget(m_types[i]);
            m_optionRow->addStretch();
            typeGrid->addLayout(m_optionRow, i, 0);
        } else {
            typeGrid->addWidget(m_types[i], i, 0);
        }
        connect(m_types[i], &QRadioButton::toggled, this, &EditButDialog::updateType);
    }

    QCheckBox *activate = check("C_Aktivieren", QStringLiteral("nur a&ktivieren"));
    QLineEdit *x = valueBox("T_X", 70);
    QLineEdit *y = valueBox("T_Y", 70);
    QLineEdit *w = valueBox("T_Breit", 70);
    QLineEdit *h = valueBox("T_Hoch", 70);
    QCheckBox *centre = check("C_Zentrieren", QStringLiteral("&Zentrieren"));
    m_align = new QComboBox(this);
    m_align->setObjectName(QStringLiteral("Co_Ausrichtung"));
    m_align->addItems({QStringLiteral("Links"), QStringLiteral("Rechts"), QStringLiteral("Zentriert")});
    m_alignLabel = label("L_Ausrichtung", QStringLiteral("Ausrichtung:"), m_align);
    m_default = check("C_Vorgabe", QStringLiteral("Vor&gabe (Enter)"));
    m_cancelBox = check("C_Abbruch", QStringLiteral("Abbruc&h (Escape)"));
    QCheckBox *invisible = check("C_Unsichtbar", QStringLiteral("&Unsichtbar"));
    QCheckBox *disabled = check("C_Deaktiviert", QStringLiteral("&Deaktiviert"));
    m_numbers = check("C_Zahl", QStringLiteral("nur Za&hl"));
    m_readOnly = check("C_NurLesen", QStringLiteral("&nur Lesen"));
    m_on = check("C_Eingeschaltet", QStringLiteral("Ein&geschaltet"));
    m_multi = check("C_Mehrzeilig", QStringLiteral("&mehrzeilig"));
    m_scroll = check("C_Schieber", QStringLiteral("vertikaler &Schieber"));
    m_select = check("C_Markieren", QStringLiteral("a&utomatisch markieren"));
    m_border = check("C_Umrandet", QStringLiteral("U&mrandet"));
    m_length = valueBox("T_Laenge", 70);
    m_lengthLabel = label("L_Laenge", QStringLiteral("Max. L&änge:"), m_length);
    m_colour = valueBox("T_Farbe", 70);
    m_colourLabel = label("L_Farbe", QStringLiteral("&Farbe:"), m_colour);
    m_sample = label("P_Farbe", QString());
    m_sample->setFixedSize(24, 18);
    m_sample->setFrameShape(QFrame::Box);
    m_sample->setAutoFillBackground(true);
    m_colourButton = button("B_Farbe", QStringLiteral("&Wählen..."));
    QLineEdit *tooltip = lineBox("T_Tooltip");
    // Ticking "mehrzeilig" re-runs updateType, because the scroll bar box is shown only for
    // multi-line input.
    connect(m_multi, &QCheckBox::toggled, this, &EditButDialog::updateType);
    connect(m_colour, &QLineEdit::textChanged, this, &EditButDialog::updateSample);
    connect(m_colourButton, &QPushButton::clicked, this, [this] { chooseColour(m_colour); });

    m_head = {{u'I'}, {u'G', activate}, {u'X', nullptr, x}, {u'Y', nullptr, y}, {u'W', nullptr, w}, {u'H', nullptr, h},
              {u'Z', centre}};
    m_tail = {{u'U', invisible}, {u'A', disabled},    {u'R', m_numbers}, {u'O', m_readOnly},
              {u'V', m_on},      {u'M', m_multi},     {u'S', m_scroll},  {u'N', m_select},
              {u'J', m_border},  {u'E', nullptr, m_length}, {u'F', nullptr, m_colour}, {u'?', nullptr, tooltip}};

    // Type-specific controls beside the type frame.
    auto *typeSide = new QGridLayout;
    m_typeSide = typeSide;
    int r = 0;
    typeSide->addWidget(m_default, r++, 0, 1, 3);
    typeSide->addWidget(m_cancelBox, r++, 0, 1, 3);
    // "Eingeschaltet" is in row 2 here. placeOnBox puts it back in this same row when it leaves
    // the option row.
    typeSide->addWidget(m_on, r++, 0, 1, 3);
    typeSide->addWidget(m_border, r++, 0, 1, 3);
    typeSide->addWidget(m_numbers, r++, 0, 1, 3);
    typeSide->addWidget(m_readOnly, r++, 0, 1, 3);
    typeSide->addWidget(m_multi, r++, 0, 1, 3);
    typeSide->addWidget(m_scroll, r++, 0, 1, 3);
    typeSide->addWidget(m_select, r++, 0, 1, 3);
    typeSide->addWidget(m_lengthLabel, r, 0);
    typeSide->addWidget(m_length, r++, 1);
    typeSide->addWidget(m_alignLabel, r, 0);
    typeSide->addWidget(m_align, r++, 1, 1, 2);
    auto *colourRow = new QHBoxLayout;
    colourRow->addWidget(m_colour);
    colourRow->addWidget(m_sample);
    colourRow->addWidget(m_colourButton);
    colourRow->addStretch();
    typeSide->addWidget(m_colourLabel, r, 0);
    typeSide->addLayout(colourRow, r++, 1, 1, 2);
    typeSide->setRowStretch(r, 1);
    // The type-specific column spans every type row plus the stretch row, so it can grow beside
    // the radio buttons.
    typeGrid->addLayout(typeSide, 0, 1, TypeCount + 1, 1);
    typeGrid->setColumnMinimumWidth(1, 260);
    typeGrid->setRowStretch(TypeCount, 1);

    auto *place = new QGridLayout;
    place->addWidget(label("L_X", QStringLiteral("&X:"), x), 0, 0);
    place->addWidget(x, 0, 1);
    place->addWidget(label("L_Y", QStringLiteral("&Y:"), y), 0, 2);
    place->addWidget(y, 0, 3);
    place->addWidget(centre, 0, 4);
    place->addWidget(label("L_Breit", QStringLiteral("B&reit:"), w), 1, 0);
    place->addWidget(w, 1, 1);
    place->addWidget(label("L_Hoch", QStringLiteral("&Hoch:"), h), 1, 2);
    place->addWidget(h, 1, 3);
    place->setColumnStretch(5, 1);

    auto *flags = new QHBoxLayout;
    flags->addWidget(activate);
    flags->addWidget(invisible);
    flags->addWidget(disabled);
    flags->addStretch();

    auto *grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(m_textLabel, row, 0);
    grid->addWidget(label("L_ID", QStringLiteral("&ID:"), m_id), row++, 2);
    auto *textRow = new QHBoxLayout;
    textRow->addWidget(m_text, 1);
    textRow->addWidget(variableButton());
    textRow->addWidget(m_searchPicture);
    grid->addLayout(textRow, row, 0, 1, 2);
    grid->addWidget(m_id, row++, 2);
    grid->addWidget(typeFrame, row++, 0, 1, 3);
    grid->addLayout(place, row++, 0, 1, 3);
    grid->addLayout(flags, row++, 0, 1, 3);
    grid->addWidget(label("L_Tooltip", QStringLiteral("T&ooltip-Text:"), tooltip), row++, 0, 1, 3);
    grid->addWidget(tooltip, row++, 0, 1, 3);
    grid->addWidget(buttonStrip(), row++, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Load.
    Type type = Button;
    QChar letter;
    QString value;
    int position = 0;
    while (NextOption(buffers.options, letter, value, position)) {
        switch (letter.unicode()) {
        case u'I': m_id->setEditText(value); break;
        // The alignment is clamped to the three list entries: "5" gives 2, "Zentriert", and text
        // that is not a number reads as 0, "Links".
        case u'Q': m_align->setCurrentIndex(std::clamp(TrimBlanks(value).toInt(), 0, 2)); break;
        case u'D': m_default->setChecked(true); type = Button; break;
        case u'C': m_cancelBox->setChecked(true); type = Button; break;
        case u'K': type = Switch; break;
        case u'B': type = Picture; break;
        case u'T': type = Input; break;
        case u'L': type = Label; break;
        case u'P': type = Option; break;
        default:
            // Other letters are looked up in both lists. A letter found in neither is dropped when
            // store rebuilds the options.
            for (const QVector<Entry> *list : {&m_head, &m_tail}) {
                for (const Entry &e : *list) {
                    if (e.letter != letter)
                        continue;
                    if (e.check)
                        e.check->setChecked(true);
                    if (e.box)
                        e.box->setText(value);
                }
            }
            break;
        }
    }
    for (QLineEdit *b : {x, y, w, h, tooltip, m_length, m_colour})
        b->setCursorPosition(0);
    // These are run once directly so visibility and the colour sample match the loaded state. If
    // no F option was loaded, the colour box never sent textChanged.
    m_types[type]->setChecked(true);
    updateType();
    updateSample();
}

QWidget *EditButDialog::mainBox() const
{
    return m_text;
}

// The first ticked radio decides the type, and Button is the fallback when none is ticked.
EditButDialog::Type EditButDialog::type() const
{
    for (int i = 0; i < TypeCount; ++i)
        if (m_types[i]->isChecked())
            return Type(i);
    return Button;
}

// This only shows or hides controls. Hidden check boxes keep their state, and store still writes
// their tail letters, except S, which needs "mehrzeilig", and D and C, which need Button.
void EditButDialog::updateType()
{
    const Type t = type();
    m_textLabel->setText(t == Picture ? QStringLiteral("Bi&ld:") : QStringLiteral("&Text:"));
    m_searchPicture->setVisible(t == Picture);
    m_default->setVisible(t == Button);
    m_cancelBox->setVisible(t == Button);
    placeOnBox(t == Option);
    m_on->setVisible(t == Switch || t == Option);
    m_border->setVisible(t == Picture || t == Label);
    m_numbers->setVisible(t == Input);
    m_readOnly->setVisible(t == Input);
    m_multi->setVisible(t == Input);
    m_scroll->setVisible(t == Input && m_multi->isChecked());
    m_select->setVisible(t == Input);
    m_lengthLabel->setVisible(t == Input);
    m_length->setVisible(t == Input);
    const bool align = t == Input || t == Label;
    m_alignLabel->setVisible(align);
    m_align->setVisible(align);
    const bool colour = t == Switch || t == Input || t == Label || t == Option;
    for (QWidget *wdg : {static_cast<QWidget *>(m_colourLabel), static_cast<QWidget *>(m_colour),
                         static_cast<QWidget *>(m_sample), static_cast<QWidget *>(m_colourButton)})
        wdg->setVisible(colour);
}

// The flag stops the box from being moved twice into the same place. Index 1 puts it after the
// option radio and before that row's stretch.
void EditButDialog::placeOnBox(bool besideOption)
{
    if (besideOption == m_onBesideOption)
        return;
    m_onBesideOption = besideOption;
    if (besideOption) {
        m_typeSide->removeWidget(m_on);
        m_optionRow->insertWidget(1, m_on);
    } else {
        m_optionRow->removeWidget(m_on);
        m_typeSide->addWidget(m_on, 2, 0, 1, 3);
    }
}

// Text that is empty or contains "[" shows the dialog's own background colour in the sample, and
// any other text goes through ParseColour.
void EditButDialog::updateSample()
{
    QPalette p = m_sample->palette();
    const QString text = TrimBlanks(m_colour->text());
    // Placeholders have no colour before the run.
    p.setColor(QPalette::Window, text.isEmpty() || text.contains(u'[') ? palette().color(QPalette::Window)
                                                                        : toQColor(ParseColour(text)));
    m_sample->setPalette(p);
}

// The write order is the ID, the rest of m_head, Q, D and C for buttons, the type letter, then
// m_tail. For example, an input field with ID "Name", X "10", alignment "Rechts", and "mehrzeilig"
// and the scroll bar ticked gives "I'Name'X'10'Q'1'TMS".
bool EditButDialog::store()
{
    QString options;
    auto write = [&options](const Entry &e) {
        if (e.check) {
            if (e.check->isChecked())
                options += e.letter;
        } else if (e.box && !e.box->text().isEmpty()) {
            options += e.letter + QStringLiteral("'") + e.box->text() + u'\'';
        }
    };
    // The typed text of the editable list is used, not only an entry chosen from it.
    const QString id = m_id->currentText();
    if (!id.isEmpty())
        options += QStringLiteral("I'") + id + u'\'';
    for (const Entry &e : m_head)
        if (e.letter != u'I')
            write(e);
    // "Links" at index 0 is the default and is never written.
    if (m_align->currentIndex() == 1 || m_align->currentIndex() == 2)
        options += QStringLiteral("Q'") + QString::number(m_align->currentIndex()) + u'\'';
    const Type t = type();
    if (t == Button) {
        if (m_default->isChecked())
            options += u'D';
        if (m_cancelBox->isChecked())
            options += u'C';
    }
    // The Button slot holds 0 and is never written, since a line without a type letter loads as a
    // Button.
    const char16_t typeLetters[TypeCount] = {0, u'K', u'B', u'T', u'L', u'P'};
    if (t != Button)
        options += QChar(typeLetters[t]);
    for (const Entry &e : m_tail) {
        // The scroll bar letter is written only while "mehrzeilig" is ticked, even if its hidden
        // box stays ticked.
        if (e.letter == u'S' && !m_multi->isChecked())
            continue;
        write(e);
    }
    m_buffers.body = m_text->text();
    m_buffers.options = options;
    return true;
}

} // namespace velmo
