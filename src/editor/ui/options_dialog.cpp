// F_Options and F_HideComm.
#include "options_dialog.h"

#include "colour_picker.h"
#include "host/input_dialog.h"
#include "display/colours.h"
#include "editor/core/beeper.h"
#include "editor/core/collation.h"
#include "editor/core/render.h"
#include "interpreter/expression.h"
#include "platform/host.h"
#include "platform/units.h"
#include "platform/user_locale.h"
#include "script/catalogue.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace velmo {

namespace {

// Creates a check box owned by parent and gives it an object name. The tooltip is set only when
// one is passed, so the default empty tip leaves the box without one.
QCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption, const QString &tip = QString())
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    if (!tip.isEmpty())
        c->setToolTip(tip);
    return c;
}

QString millimetres(double mm)
{
    // The value is rounded to three decimals, then printed with up to ten significant digits. For
    // example, 2.50049 becomes 2500.49, rounds to 2500, and is divided back to 2.5. The point is
    // then swapped for the user's decimal separator, so with a comma separator the field shows
    // 2,5.
    QString s = QString::number(std::round(mm * 1000) / 1000, 'g', 10);
    s.replace(u'.', UserNumberFormat().decimal);
    return s;
}

int twips(int pixels)
{
    // Converts pixels to twips at the 96-dpi rate, rounding to the nearest whole twip. pixels()
    // below is the inverse, so a value sent through both may shift by one unit of rounding.
    const double tpp = kTwipsPerPixel96;
    return int(std::lround(pixels * tpp));
}

int pixels(int twipsValue)
{
    const double tpp = kTwipsPerPixel96;
    return int(std::lround(twipsValue / tpp));
}

} // namespace

// ---------------------------------------------------------------------------------- F_Options

OptionsDialog::OptionsDialog(const EditorSettings &settings, Host &host, Beeper &beeper, const AssociationPaths &paths,
                             QWidget *parent)
    : QDialog(parent), m_settings(settings), m_host(host), m_beeper(beeper), m_paths(paths)
{
    setObjectName(QStringLiteral("F_Options"));
    setWindowTitle(QStringLiteral("Optionen"));

    m_indent = checkBox(this, "C_Einruecken", QStringLiteral("&Standardbefehle einrücken"),
                        QStringLiteral("Alle Zeilen außer Kommentare und Marken einrücken"));
    // Builds a horizontal bar whose starting value is clamped into its range. A number label
    // beside it follows valueChanged. The label is handed back through the reference so the caller
    // can place it in the grid. Its width fits two digits plus a small margin, which is enough for
    // the largest range used here.
    auto scrollBar = [this](const char *name, int min, int max, int value, QLabel *&shown) {
        auto *bar = new QScrollBar(Qt::Horizontal, this);
        bar->setObjectName(QLatin1String(name));
        bar->setRange(min, max);
        bar->setPageStep(2);
        bar->setSingleStep(1);
        bar->setValue(std::clamp(value, min, max));
        bar->setMinimumWidth(140);
        bar->setFocusPolicy(Qt::StrongFocus);
        shown = new QLabel(QString::number(bar->value()), this);
        shown->setObjectName(QLatin1String(name) + QStringLiteral("Wert"));
        shown->setMinimumWidth(shown->fontMetrics().horizontalAdvance(QStringLiteral("00")) + 4);
        QLabel *label = shown;
        connect(bar, &QScrollBar::valueChanged, label, [label](int v) { label->setText(QString::number(v)); });
        return bar;
    };
    QLabel *indentValue = nullptr, *slowValue = nullptr;
    // Block indent is limited to 0..12, so a stored 20 is shown as 12 and would be written back as
    // 12 on OK.
    m_blockIndent = scrollBar("HS_Einrueckung", 0, 12, settings.BlockIndent, indentValue);
    // Only the magnitude of Slow is shown. confirm later restores the stored sign, so -3 appears
    // as 3 and stays negative after OK. A stored 0 is clamped to 1.
    m_slow = scrollBar("HS_Zeitlupe", 1, 10, std::abs(settings.Slow), slowValue);
    m_description = checkBox(this, "C_Beschreibung", QStringLiteral("&Befehlsbeschreibung anzeigen"),
                             QStringLiteral("Beschreibung berührter Befehle anzeigen"));
    m_autoAdd = checkBox(this, "C_AutoAdd", QStringLiteral("&Automatisches Ergänzen von Strukturbefehlen"),
                         QStringLiteral("Eingefügte Strukturbefehle durch Abschlussbefehl ergänzen"));
    m_appendNew = checkBox(this, "C_Hinten", QStringLiteral("Neue Befehle &hinten anhängen"),
                           QStringLiteral("Hinzugefügte Befehle ans Ende des Skripts setzen"));
    m_insertAfter = checkBox(this, "C_Dahinter", QStringLiteral("Neue Befehle hinter aktuelle Zeile"),
                             QStringLiteral("Hinzugefügte Befehle hinter die aktuelle Zeile setzen (sonst davor)"));
    m_confirmQuit = checkBox(this, "C_Sicherheitsabfrage", QStringLiteral("S&icherheitsabfrage bei Programmende"));
    m_indent->setChecked(settings.Indent);
    m_description->setChecked(settings.ZeigeBeschr);
    m_autoAdd->setChecked(settings.AutoAdd);
    m_appendNew->setChecked(settings.AppendNew);
    m_insertAfter->setChecked(settings.InsertAfter);
    m_confirmQuit->setChecked(settings.Sicherheitsabfrage);

    auto *colours = new QGroupBox(QStringLiteral("Farben:"), this);
    colours->setObjectName(QStringLiteral("Fr_Farben"));
    auto *colourGrid = new QGridLayout(colours);
    const QString colourNames[5] = {QStringLiteral("Kommentare"), QStringLiteral("Kommentierung"),
                                    QStringLiteral("Haltepunkte"), QStringLiteral("Marken"),
                                    QStringLiteral("Zurück-Befehle")};
    // The five stored colour indices are read in the same order as colourNames. They are clamped
    // to 0..15 into m_colours, which holds the working choices until OK.
    const int start[5] = {settings.ColorREM, settings.ColorComment, settings.ColorBreak, settings.ColorLabels,
                          settings.ColorReturn};
    for (int i = 0; i < 5; ++i) {
        m_colours[i] = std::clamp(start[i], 0, 15);
        auto *name = new QLabel(colourNames[i], colours);
        name->setObjectName(QStringLiteral("L_Farbe%1").arg(i));
        m_samples[i] = new QLabel(QStringLiteral("Muster"), colours);
        m_samples[i]->setObjectName(QStringLiteral("L_Muster%1").arg(i));
        m_samples[i]->setFrameShape(QFrame::Box);
        m_samples[i]->setAlignment(Qt::AlignCenter);
        m_samples[i]->setMinimumWidth(70);
        auto *choose = new QPushButton(QStringLiteral("Wählen..."), colours);
        choose->setObjectName(QStringLiteral("B_Farbe%1").arg(i));
        choose->setAutoDefault(false);
        // The picker starts from the slot's current index, given as text. Its result is turned
        // back into an index through ColourStartIndex, and the sample is redrawn. The settings
        // themselves change only in confirm.
        connect(choose, &QPushButton::clicked, this, [this, i] {
            m_colours[i] = ColourStartIndex(ChooseColour(this, QString::number(m_colours[i])));
            showColour(i);
        });
        colourGrid->addWidget(name, i, 0);
        colourGrid->addWidget(m_samples[i], i, 1);
        colourGrid->addWidget(choose, i, 2);
        showColour(i);
    }

    // The raster is shown in the locale's number format. confirm reads it back through Calculate,
    // so the field may also hold an expression.
    m_raster = new QLineEdit(millimetres(settings.Raster), this);
    m_raster->setObjectName(QStringLiteral("T_Raster"));
    m_raster->setToolTip(QStringLiteral("Fangraster für Koordinaten in Millimeter"));
    m_raster->setMaximumWidth(80);

    auto *links = new QGroupBox(QStringLiteral("Skripts verknüpfen"), this);
    links->setObjectName(QStringLiteral("Fr_Verknuepfen"));
    m_run = checkBox(links, "C_Laufzeit", QStringLiteral("mit Laufzeitumgebung (Ausführen)"),
                     QStringLiteral("Automatischer Start und 'Ausführen'-Eintrag im Explorer-Kontextmenü"));
    m_edit = checkBox(links, "C_Editor", QStringLiteral("mit Editor (Bearbeiten)"),
                      QStringLiteral("'Bearbeiten'-Eintrag im Explorer-Kontextmenü"));
    // A box that is registered but not whole on the desktop shows a third state; OK repairs it.
    m_check = CheckAssociation(paths);
    // A box is tristate only when its verb is registered but incomplete, and then it starts
    // partially checked. Any click first advances the state, then switches tristate off, so the
    // partial state cannot be chosen again; only checked or unchecked remain.
    auto load = [](QCheckBox *box, bool registered, bool complete) {
        box->setTristate(registered && !complete);
        box->setCheckState(!registered ? Qt::Unchecked : complete ? Qt::Checked : Qt::PartiallyChecked);
        connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); });
    };
    load(m_run, m_check.registered.run, m_check.runComplete());
    load(m_edit, m_check.registered.edit, m_check.editComplete());
    m_linkStatus = new QLabel(links);
    m_linkStatus->setObjectName(QStringLiteral("L_Verknuepfung"));
    m_linkStatus->setTextFormat(Qt::PlainText);
    m_linkStatus->setWordWrap(true);
    // Each state change reads the registration again before redrawing the status text. The text
    // therefore always combines the current box with the current state of the system.
    for (QCheckBox *box : {m_run, m_edit})
        connect(box, &QCheckBox::stateChanged, this, [this] {
            m_check = CheckAssociation(m_paths);
            showAssociation();
        });
    showAssociation();
    auto *linkColumn = new QVBoxLayout(links);
    linkColumn->addWidget(m_run);
    linkColumn->addWidget(m_edit);
    linkColumn->addWidget(m_linkStatus);

    // OK runs confirm instead of accept, so a bad raster or a missing runtime can keep the dialog
    // open.
    auto *ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("B_OK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("B_Abbruch"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &OptionsDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(m_indent, row++, 0, 1, 3);
    auto *indentLabel = new QLabel(QStringLiteral("&Einrückung:"), this);
    indentLabel->setBuddy(m_blockIndent);
    grid->addWidget(indentLabel, row, 0);
    grid->addWidget(m_blockIndent, row, 1);
    grid->addWidget(indentValue, row++, 2);
    auto *slowLabel = new QLabel(QStringLiteral("&Zeitlupen-Faktor:"), this);
    slowLabel->setBuddy(m_slow);
    grid->addWidget(slowLabel, row, 0);
    grid->addWidget(m_slow, row, 1);
    grid->addWidget(slowValue, row++, 2);
    for (QCheckBox *c : {m_description, m_autoAdd, m_appendNew, m_insertAfter, m_confirmQuit})
        grid->addWidget(c, row++, 0, 1, 3);
    auto *rasterLabel = new QLabel(QStringLiteral("Raster im Dialog-Editor:"), this);
    rasterLabel->setBuddy(m_raster);
    auto *rasterRow = new QHBoxLayout;
    rasterRow->addWidget(m_raster);
    rasterRow->addWidget(new QLabel(QStringLiteral("mm"), this));
    rasterRow->addStretch();
    grid->addWidget(rasterLabel, row, 0);
    grid->addLayout(rasterRow, row++, 1, 1, 2);
    // The colour box fills column 3 beside every row built so far, because row counts them. The
    // association box and the buttons then span all four columns below it.
    grid->addWidget(colours, 0, 3, row, 1);
    grid->addWidget(links, row++, 0, 1, 4);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, row++, 0, 1, 4);
    // A fixed size constraint makes the dialog take the layout's size hint and stop the user from
    // resizing it.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Tab: the left column down to the grid, then the colours, then the association.
    QWidget::setTabOrder(m_confirmQuit, m_raster);
    QWidget *previous = m_raster;
    for (int i = 0; i < 5; ++i) {
        // The chooser buttons are found again by the object names given in the colour loop, so
        // those names and this lookup must stay in step.
        QWidget *choose = colours->findChild<QWidget *>(QStringLiteral("B_Farbe%1").arg(i));
        QWidget::setTabOrder(previous, choose);
        previous = choose;
    }
    QWidget::setTabOrder(previous, m_run);
    QWidget::setTabOrder(m_run, m_edit);
    QWidget::setTabOrder(m_edit, ok);
    QWidget::setTabOrder(ok, cancel);
}

void OptionsDialog::showColour(int slot)
{
    // Only the sample's text colour changes. The index is also stored as the colourIndex property,
    // so it can be read back from the widget.
    QPalette p = m_samples[slot]->palette();
    p.setColor(QPalette::WindowText, toQColor(paletteColour(m_colours[slot])));
    m_samples[slot]->setPalette(p);
    m_samples[slot]->setProperty("colourIndex", m_colours[slot]);
}

QString OptionsDialog::associationStatus() const
{
    // Returns exactly what showAssociation last wrote into the status label.
    return m_linkStatus->text();
}

void OptionsDialog::showAssociation()
{
    // Unchecked boxes report removal, leftovers or nothing. Any other state, including partially
    // checked, goes to the registration branch. For example, a checked box whose verb is
    // registered but has missing parts lists them and promises to re-register on OK.
    auto line = [](const QString &verb, Qt::CheckState box, bool registered, const QStringList &missing,
                   bool leftovers) {
        const QString head = verb + QStringLiteral(": ");
        if (box == Qt::Unchecked) {
            if (registered)
                return head + QStringLiteral("wird mit OK entfernt.");
            if (leftovers)
                return head + QStringLiteral("nicht eingetragen; OK entfernt die Reste.");
            return head + QStringLiteral("nicht eingetragen.");
        }
        if (!registered)
            return head + QStringLiteral("wird mit OK eingetragen.");
        if (!missing.isEmpty())
            return head + QStringLiteral("unvollständig (") + missing.join(QStringLiteral(", "))
                   + QStringLiteral("); OK trägt sie neu ein.");
        return head + QStringLiteral("eingetragen.");
    };
    // One line for "Ausführen" and one for "Bearbeiten", separated by a newline, each built from
    // its box state and the last CheckAssociation result.
    m_linkStatus->setText(line(QStringLiteral("Ausführen"), m_run->checkState(), m_check.registered.run,
                               m_check.runMissing, m_check.runLeftovers)
                          + u'\n'
                          + line(QStringLiteral("Bearbeiten"), m_edit->checkState(), m_check.registered.edit,
                                 m_check.editMissing, m_check.editLeftovers));
}

void OptionsDialog::showEvent(QShowEvent *event)
{
    // Centring runs after the base class handles the event, and on every showing, not only the
    // first.
    QDialog::showEvent(event);
    CenterForm(this);
}

void OptionsDialog::confirm()
{
    // A grid of 0 or less would divide by zero when the designer snaps to it.
    const QString rasterText = m_raster->text().trimmed();
    // Empty text is treated as 0 and so is refused like any non-positive or non-finite result. The
    // user then gets a beep, focus and the text selected, and the dialog stays open.
    const double raster = rasterText.isEmpty() ? 0.0 : Calculate(rasterText);
    if (!std::isfinite(raster) || raster <= 0) {
        m_beeper.beep();
        m_raster->setFocus(Qt::OtherFocusReason);
        m_raster->selectAll();
        return;
    }
    // A partially checked box counts as wanted, so pressing OK on an incomplete registration
    // writes it again in full.
    const bool run = m_run->checkState() != Qt::Unchecked, edit = m_edit->checkState() != Qt::Unchecked;
    // Asking for the run verb without the runtime file resets that box to unchecked and keeps the
    // dialog open. The user must press OK again, and nothing has been written yet.
    if (run && !QFileInfo(m_paths.runtime).isFile()) {
        m_host.messageBox(QStringLiteral("Laufzeit-Modul ") + m_paths.runtime + QStringLiteral(" nicht gefunden!"),
                          QStringLiteral("Installationsfehler"), Buttons::Ok, Icon::Warning);
        m_run->setTristate(false);
        m_run->setChecked(false);
        m_run->setFocus(Qt::OtherFocusReason);
        return;
    }
    QStringList failures;
    // A partial failure only warns. The settings below are still applied and the dialog still
    // closes.
    if (!WriteAssociation({run, edit}, m_paths, &failures)) {
        m_host.messageBox(QStringLiteral("Die Verknüpfung der Skripts konnte nicht vollständig eingetragen werden (")
                              + failures.join(QStringLiteral(", ")) + QStringLiteral(")."),
                          QStringLiteral("Skripts verknüpfen"), Buttons::Ok, Icon::Warning);
    }

    m_settings.Indent = m_indent->isChecked();
    m_settings.BlockIndent = m_blockIndent->value();
    // The stored sign of Slow survives, and only its magnitude comes from the bar.
    m_settings.Slow = m_settings.Slow < 0 ? -m_slow->value() : m_slow->value();
    m_settings.ZeigeBeschr = m_description->isChecked();
    m_settings.AutoAdd = m_autoAdd->isChecked();
    m_settings.AppendNew = m_appendNew->isChecked();
    m_settings.InsertAfter = m_insertAfter->isChecked();
    m_settings.Sicherheitsabfrage = m_confirmQuit->isChecked();
    m_settings.ColorREM = m_colours[0];
    m_settings.ColorComment = m_colours[1];
    m_settings.ColorBreak = m_colours[2];
    m_settings.ColorLabels = m_colours[3];
    m_settings.ColorReturn = m_colours[4];
    m_settings.Raster = raster;
    // m_confirmed is the only signal the wrapper checks. It is set just before accept, after every
    // setting has been copied.
    m_confirmed = true;
    accept();
}

bool ShowOptionsDialog(QWidget *parent, EditorSettings &settings, Host &host, Beeper &beeper,
                       const AssociationPaths &paths)
{
    // The dialog copies the settings at construction, because its constructor takes them by const
    // reference and confirm assigns to that copy. The caller's settings are replaced only after
    // confirm has run, so Cancel or closing the window leaves them untouched.
    OptionsDialog dialog(settings, host, beeper, paths, parent);
    dialog.exec();
    if (!dialog.confirmed())
        return false;
    settings = dialog.settings();
    return true;
}

// -------------------------------------------------------------------------------- F_HideComm

HideCommandsDialog::HideCommandsDialog(const QString &hide, Host &host, Beeper &beeper, const QString &settingsFile,
                                       QWidget *parent)
    : QDialog(parent), m_host(host), m_beeper(beeper), m_settingsFile(settingsFile), m_hide(hide)
{
    setObjectName(QStringLiteral("F_HideComm"));
    setWindowTitle(QStringLiteral("Auszublendende Befehle wählen"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("L_Befehle"));
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    QList<std::pair<QString, int>> names;
    // Only catalogue codes 1..56 with a non-empty name appear, sorted with CollateLess instead of
    // by code. Each item keeps its code in UserRole, so list order and code are independent.
    for (int code = 1; code <= 56; ++code) {
        const QString name = IsCatalogueCode(code) ? CommandName(code) : QString();
        if (!name.isEmpty())
            names.append({name, code});
    }
    std::sort(names.begin(), names.end(), [](const auto &a, const auto &b) { return CollateLess(a.first, b.first); });
    for (const auto &[name, code] : names) {
        auto *item = new QListWidgetItem(name, m_list);
        item->setData(Qt::UserRole, code);
        // Position code-1 of the hide string holds '-' for a hidden command. A string shorter than
        // the code leaves it unselected. For example, "..-" selects only code 3.
        item->setSelected(code - 1 < hide.size() && hide.at(code - 1) == u'-');
    }
    auto *ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("B_OK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("B_Abbruch"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &HideCommandsDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Width is given as 4000 twips, converted to pixels. The same value is the floor that
    // showEvent keeps when restoring a stored place.
    setMinimumWidth(pixels(4000));
    resize(pixels(4000), 420);
}

HideCommandsDialog::~HideCommandsDialog()
{
    // The place is written in twips only if showEvent placed the dialog. A dialog that was never
    // shown writes nothing, so it cannot overwrite the stored place with its construction size.
    if (m_placed) {
        const QRect g = geometry();
        WriteWindowPlace(QStringLiteral("HideComm"), {twips(g.x()), twips(g.y()), twips(g.width()), twips(g.height())},
                         isMinimized(), !isMaximized() && !isMinimized(), true, m_settingsFile);
    }
}

void HideCommandsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_placed makes the placing run only on the first show. Later shows keep wherever the user
    // moved the dialog.
    if (m_placed)
        return;
    CenterForm(this);
    const QRect g = geometry();
    const WindowPlace current{twips(g.x()), twips(g.y()), twips(g.width()), twips(g.height())};
    // The centred geometry, converted to twips, is the default when nothing is stored. The stored
    // place is then applied with the width held at the minimum width and the height at 120 pixels
    // or more.
    const WindowPlace p = ReadWindowPlace(QStringLiteral("HideComm"), current, m_settingsFile);
    setGeometry(pixels(p.x), pixels(p.y), std::max(pixels(p.width), minimumWidth()), std::max(pixels(p.height), 120));
    m_placed = true;
}

void HideCommandsDialog::confirm()
{
    int selected = 0;
    // The result always has 56 characters and starts all '.'. Only selected items become '-', so
    // codes with no catalogue entry stay '.'. Selecting codes 3 and 10 sets positions 2 and 9.
    QString hide(56, u'.');
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        if (!item->isSelected())
            continue;
        ++selected;
        const int code = item->data(Qt::UserRole).toInt();
        hide[code - 1] = u'-';
    }
    // Hiding every listed command is refused with a beep and an error message. The dialog stays
    // open and m_hide is unchanged.
    if (selected == m_list->count()) {
        m_beeper.beep();
        m_host.messageBox(QStringLiteral("Es können nicht alle Befehle ausgeblendet werden!"),
                          QStringLiteral("Alles ausblenden?"), Buttons::Ok, Icon::Error);
        return;
    }
    m_hide = hide;
    m_confirmed = true;
    accept();
}

bool ChooseRareCommands(QWidget *parent, EditorSettings &settings, Host &host, Beeper &beeper,
                        const QString &settingsFile)
{
    // settings.Hide is replaced only when the dialog was confirmed. The dialog's destructor stores
    // its window place when the function returns, whether or not it was confirmed.
    HideCommandsDialog dialog(settings.Hide, host, beeper, settingsFile, parent);
    dialog.exec();
    if (!dialog.confirmed())
        return false;
    settings.Hide = dialog.hide();
    return true;
}

} // namespace velmo
