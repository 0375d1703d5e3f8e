// F_EditAnzeige: title, window flags, size and place, picture, colours, icon and ID.
#include "edit_anzeige.h"

#include "edit_dialog.h"
#include "script/params.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace velmo {

EditAnzeigeDialog::EditAnzeigeDialog(EditBuffers &buffers, const Script &script, Host &host, Beeper &beeper,
                                     Interpreter *interpreter, QWidget *parent)
    : CommandDialog("F_EditAnzeige", QStringLiteral("Fenster anzeigen"), buffers, script, host, beeper, interpreter,
                    parent)
{
    // The body buffer holds the window title; everything else comes from the option letters loaded
    // further down.
    m_title = lineBox("T_Titel", buffers.body);
    m_title->setMinimumWidth(360);
    auto check = [this](const char *name, const QString &caption) {
        auto *c = new QCheckBox(caption, this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    // A width of 0 leaves the box without a maximum width, which the picture and icon path boxes
    // use.
    auto box = [this](const char *name, int width) {
        QLineEdit *b = lineBox(name);
        if (width > 0)
            b->setMaximumWidth(width);
        return b;
    };
    QCheckBox *print = check("C_Drucken", QStringLiteral("Fenster nur aus&drucken"));
    QCheckBox *remove = check("C_Entfernen", QStringLiteral("Fenster e&ntfernen"));
    QCheckBox *maximise = check("C_Maximieren", QStringLiteral("&Maximieren"));
    QCheckBox *clear = check("C_Loeschen", QStringLiteral("Inhalt &löschen"));
    QCheckBox *top = check("C_Oben", QStringLiteral("Immer &oben"));
    QLineEdit *w = box("T_Breit", 70);
    QLineEdit *h = box("T_Hoch", 70);
    QCheckBox *centre = check("C_Zentrieren", QStringLiteral("&Zentrieren"));
    QLineEdit *x = box("T_X", 70);
    QLineEdit *y = box("T_Y", 70);
    QLineEdit *picture = box("T_Bild", 0);
    QLineEdit *back = box("T_Hintergrund", 70);
    QLineEdit *fore = box("T_Vordergrund", 70);
    QLineEdit *icon = box("T_Icon", 0);
    QLineEdit *id = box("T_ID", 120);
    QCheckBox *tiled = check("C_Gekachelt", QStringLiteral("ge&kachelt"));
    QCheckBox *gradient = check("C_Farbverlauf", QStringLiteral("Fa&rbverlauf"));
    QCheckBox *horizontal = check("C_Horizontal", QStringLiteral("...horizontal"));
    QCheckBox *minimise = check("C_Minimieren", QStringLiteral("M&inimieren"));
    QCheckBox *allowMax = check("C_Maximierung", QStringLiteral("Ma&ximierung,"));
    QCheckBox *allowMin = check("C_Minimierung", QStringLiteral("Mi&nimierung,"));
    QCheckBox *resize = check("C_Groesse", QStringLiteral("&Größenänderung ermöglichen"));
    QCheckBox *inner = check("C_Innen", QStringLiteral("Inn&enabmessungen"));
    QCheckBox *activate = check("C_Aktivieren", QStringLiteral("Akti&vieren"));
    QCheckBox *frameless = check("C_Randlos", QStringLiteral("&Randlos"));
    QCheckBox *modal = check("C_Modal", QStringLiteral("&Modal schalten"));
    QPushButton *searchPicture = button("B_Bild", QStringLiteral("S&uchen..."));
    QPushButton *searchIcon = button("B_Icon", QStringLiteral("S&uchen..."));
    QPushButton *chooseBack = button("B_Hintergrund", QStringLiteral("&Wählen..."));
    QPushButton *chooseFore = button("B_Vordergrund", QStringLiteral("&Wählen..."));
    connect(searchPicture, &QPushButton::clicked, this, [this, picture] {
        searchFile(picture, QStringLiteral("Bild: Datei suchen"), QStringLiteral("*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.wmf"));
    });
    connect(searchIcon, &QPushButton::clicked, this,
            [this, icon] { searchFile(icon, QStringLiteral("Icon: Datei suchen"), QStringLiteral("*.ico;*.png")); });
    connect(chooseBack, &QPushButton::clicked, this, [this, back] { chooseColour(back); });
    connect(chooseFore, &QPushButton::clicked, this, [this, fore] { chooseColour(fore); });
    // The horizontal option only makes sense with a gradient, so it follows the gradient box.
    // Toggled fires only on a change, so the state after loading is set separately at the end of
    // the constructor.
    connect(gradient, &QCheckBox::toggled, horizontal, &QWidget::setEnabled);

    // Each entry ties one option letter to either a check box, which is written as the bare
    // letter, or a value box, which is written as letter'value'. This vector's order is the order
    // store writes, independent of the layout. Letters not listed here are dropped when store
    // rebuilds the options.
    m_entries = {{u'D', print},       {u'U', remove},      {u'M', maximise},    {u'L', clear},
                 {u'T', top},         {u'W', nullptr, w},  {u'H', nullptr, h},  {u'Z', centre},
                 {u'X', nullptr, x},  {u'Y', nullptr, y},  {u'P', nullptr, picture}, {u'B', nullptr, back},
                 {u'R', nullptr, fore}, {u'I', nullptr, icon}, {u'G', nullptr, id}, {u'K', tiled},
                 {u'V', gradient},    {u'O', horizontal},  {u'J', minimise},    {u'A', allowMax},
                 {u'N', allowMin},    {u'S', resize},      {u'E', inner},       {u'C', activate},
                 {u'F', frameless},   {u'Q', modal}};

    auto *grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(label("L_Titel", QStringLiteral("&Titel:"), m_title), row++, 0, 1, 6);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(m_title, 1);
    titleRow->addWidget(variableButton());
    grid->addLayout(titleRow, row++, 0, 1, 6);

    auto *show = new QGroupBox(QStringLiteral("Fenster:"), this);
    show->setObjectName(QStringLiteral("Fr_Fenster"));
    auto *showGrid = new QGridLayout(show);
    int r = 0;
    // The layout order of the check boxes differs from their order in m_entries, which only
    // affects the display, not the written text.
    for (QCheckBox *c : {print, remove, maximise, minimise, clear, top, activate, modal, frameless})
        showGrid->addWidget(c, r++, 0);
    auto *allow = new QGroupBox(QStringLiteral("Erlauben:"), this);
    allow->setObjectName(QStringLiteral("Fr_Erlauben"));
    auto *allowGrid = new QGridLayout(allow);
    r = 0;
    for (QCheckBox *c : {allowMax, allowMin, resize, inner, centre})
        allowGrid->addWidget(c, r++, 0);
    // The stretch row sits between the check boxes and the size and place grid, which is added one
    // row below it.
    allowGrid->setRowStretch(r, 1);

    auto *place = new QGridLayout;
    place->addWidget(label("L_Breit", QStringLiteral("&Breit:"), w), 0, 0);
    place->addWidget(w, 0, 1);
    place->addWidget(label("L_Hoch", QStringLiteral("&Hoch:"), h), 0, 2);
    place->addWidget(h, 0, 3);
    place->addWidget(label("L_X", QStringLiteral("&X:"), x), 1, 0);
    place->addWidget(x, 1, 1);
    place->addWidget(label("L_Y", QStringLiteral("&Y:"), y), 1, 2);
    place->addWidget(y, 1, 3);
    place->setColumnStretch(4, 1);
    // The size and place boxes sit inside the "Erlauben" group, under its check boxes.
    allowGrid->addLayout(place, r + 1, 0);

    auto *look = new QGridLayout;
    int lr = 0;
    look->addWidget(label("L_Bild", QStringLiteral("Bil&d:"), picture), lr, 0);
    look->addWidget(picture, lr, 1, 1, 2);
    look->addWidget(searchPicture, lr, 3);
    look->addWidget(tiled, lr++, 4);
    look->addWidget(label("L_Hintergrund", QStringLiteral("Hintergrund&farbe:"), back), lr, 0);
    look->addWidget(back, lr, 1);
    look->addWidget(chooseBack, lr, 2);
    look->addWidget(gradient, lr++, 4);
    look->addWidget(label("L_Vordergrund", QStringLiteral("Vordergrund&farbe:"), fore), lr, 0);
    look->addWidget(fore, lr, 1);
    look->addWidget(chooseFore, lr, 2);
    look->addWidget(horizontal, lr++, 4);
    look->addWidget(label("L_Icon", QStringLiteral("&Icon:"), icon), lr, 0);
    look->addWidget(icon, lr, 1, 1, 2);
    look->addWidget(searchIcon, lr++, 3);
    look->addWidget(label("L_ID", QStringLiteral("&ID:"), id), lr, 0);
    look->addWidget(id, lr++, 1, 1, 2);
    look->setColumnMinimumWidth(1, 70);

    grid->addWidget(show, row, 0, 1, 3);
    grid->addWidget(allow, row++, 3, 1, 3);
    grid->addLayout(look, row++, 0, 1, 6);
    grid->addWidget(buttonStrip(), row++, 0, 1, 6);
    // The dialog keeps the size its layout asks for and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    QChar letter;
    QString value;
    int position = 0;
    // For each option read, every entry with that letter is set: a check box gets ticked and a
    // value box gets the value. A letter with no entry is read and ignored.
    while (NextOption(buffers.options, letter, value, position)) {
        for (const Entry &e : m_entries) {
            if (e.letter != letter)
                continue;
            if (e.check)
                e.check->setChecked(true);
            if (e.box)
                e.box->setText(value);
        }
    }
    // Long values such as file paths then show their start rather than their end.
    for (const Entry &e : m_entries)
        if (e.box)
            e.box->setCursorPosition(0);
    // This must come after loading, since loading may have ticked the gradient box before or
    // without a toggled signal reaching the horizontal box's initial state.
    horizontal->setEnabled(gradient->isChecked());
}

QWidget *EditAnzeigeDialog::mainBox() const
{
    return m_title;
}

// Entries are walked in m_entries order. For example, with "Maximieren" ticked, width "640" and
// all else empty, the options become "MW'640'". Entries without a check box must carry a value
// box, because the else branch reads e.box directly. The function always accepts.
bool EditAnzeigeDialog::store()
{
    QString options;
    for (const Entry &e : m_entries) {
        if (e.check) {
            if (e.check->isChecked())
                options += e.letter;
        } else if (!e.box->text().isEmpty()) {
            options += e.letter + QStringLiteral("'") + e.box->text() + u'\'';
        }
    }
    // The title box goes back into body and the rebuilt options replace the old ones completely.
    m_buffers.body = m_title->text();
    m_buffers.options = options;
    return true;
}

} // namespace velmo
