// F_EditSleep: one option button per wait mode; the whole line is the options field.
#include "edit_sleep.h"

#include "display/view_window.h"
#include "edit_dialog.h"
#include "script/params.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace velmo {

// Read-only, so the user cannot type text into it; only keyPressEvent sets its text.
KeyCodeBox::KeyCodeBox(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
}

// Keys that are ignored here travel on to the parent widget. That keeps Tab and Backtab moving the
// focus and Escape reaching the dialog, and F6 and F8 are passed on the same way.
void KeyCodeBox::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape || key == Qt::Key_F6 ||
        key == Qt::Key_F8) {
        event->ignore();
        return;
    }
    // Keys without a code (zero or less) are swallowed, so they neither change the box nor reach
    // the dialog.
    const int code = virtualKeyOf(key, event->modifiers());
    if (code <= 0) {
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers m = event->modifiers();
    // AltGr, either as the key itself or as the group switch modifier, is reported as Ctrl and Alt
    // together; AltGr+Q therefore emits ctrl=true and alt=true.
    const bool altGr = key == Qt::Key_AltGr || (m & Qt::GroupSwitchModifier);
    // The box shows only the number; the modifiers go out through the signal alone.
    setText(QString::number(code));
    emit keyTaken(code, m & Qt::ShiftModifier, (m & Qt::ControlModifier) || altGr, (m & Qt::AltModifier) || altGr);
    event->accept();
}

EditSleepDialog::EditSleepDialog(EditBuffers &buffers, const Script &script, Host &host, Beeper &beeper,
                                 Interpreter *interpreter, QWidget *parent)
    : CommandDialog("F_EditSleep", QStringLiteral("Warten, bis..."), buffers, script, host, beeper, interpreter, parent)
{
    // Every mode button reruns updateMode when it toggles.
    auto radio = [this](const char *name, const QString &caption) {
        auto *r = new QRadioButton(caption, this);
        r->setObjectName(QLatin1String(name));
        connect(r, &QRadioButton::toggled, this, &EditSleepDialog::updateMode);
        return r;
    };
    auto check = [this](const char *name, const QString &caption) {
        auto *c = new QCheckBox(caption, this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    m_endless = radio("O_Endlos", QStringLiteral("&Endlos!"));
    m_pause = radio("O_Pause", QStringLiteral("&Pause für"));
    m_key = radio("O_Taste", QStringLiteral("&System-Tastendruck:"));
    m_event = radio("O_Ereignis", QStringLiteral("E&reignis:"));
    m_seconds = lineBox("T_Sekunden");
    m_seconds->setMaximumWidth(80);
    m_shift = check("C_Umschalt", QStringLiteral("mit [Umschalt]"));
    m_ctrl = check("C_Strg", QStringLiteral("[Strg]"));
    m_alt = check("C_Alt", QStringLiteral("[Alt]"));
    m_anyModifier = check("C_BeliebigeUmschalttaste", QStringLiteral("beliebige Umschalttaste"));
    m_keyCode = new KeyCodeBox(this);
    m_keyCode->setObjectName(QStringLiteral("T_Taste"));
    m_keyCode->setMaximumWidth(80);
    m_keyCode->setToolTip(QStringLiteral("Gewünschte Taste hier drücken"));
    m_anyKey = check("C_BeliebigeTaste", QStringLiteral("beliebige Taste"));
    m_expression = lineBox("T_Ausdruck");
    m_compare = check("C_Textvergleich", QStringLiteral("&Textvergleich"));
    m_time = lineBox("T_Zeit");
    m_time->setMaximumWidth(100);
    m_date = lineBox("T_Datum");
    m_date->setMaximumWidth(100);
    m_noWindow = check("C_KeinFenster", QStringLiteral("Warte, bis kein solches Fenster vorhanden"));
    m_window = lineBox("T_Fenster");
    connect(m_keyCode, &KeyCodeBox::keyTaken, this, &EditSleepDialog::takeKey);
    connect(m_anyModifier, &QCheckBox::toggled, this, &EditSleepDialog::updateMode);
    // textEdited fires only on user edits and never on setText, so loading the fields below does
    // not switch the mode, while typing into any event field selects the event mode.
    for (QLineEdit *box : {m_expression, m_time, m_date, m_window})
        connect(box, &QLineEdit::textEdited, m_event, [this] { m_event->setChecked(true); });
    // clicked, unlike toggled, is not emitted by setChecked, so the load below leaves the mode
    // alone.
    for (QCheckBox *c : {m_compare, m_noWindow})
        connect(c, &QCheckBox::clicked, m_event, [this] { m_event->setChecked(true); });
    for (QCheckBox *c : {m_shift, m_ctrl, m_alt, m_anyModifier, m_anyKey})
        connect(c, &QCheckBox::clicked, m_key, [this] { m_key->setChecked(true); });
    connect(m_seconds, &QLineEdit::textEdited, m_pause, [this] { m_pause->setChecked(true); });
    // Together with the anyModifier connection above, this keeps the enabled states in step with
    // the two "beliebige" boxes.
    connect(m_anyKey, &QCheckBox::toggled, this, &EditSleepDialog::updateMode);

    auto *grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(m_endless, row++, 0, 1, 4);
    grid->addWidget(m_pause, row, 0);
    auto *secondsRow = new QHBoxLayout;
    secondsRow->addWidget(m_seconds);
    secondsRow->addWidget(label("L_Sekunden", QStringLiteral("Sekunden")));
    secondsRow->addStretch();
    grid->addLayout(secondsRow, row++, 1, 1, 3);
    grid->addWidget(m_key, row, 0);
    grid->addWidget(m_keyCode, row, 1);
    grid->addWidget(m_anyKey, row++, 2, 1, 2);
    auto *mods = new QHBoxLayout;
    mods->addWidget(m_shift);
    mods->addWidget(m_ctrl);
    mods->addWidget(m_alt);
    mods->addWidget(m_anyModifier);
    mods->addStretch();
    grid->addLayout(mods, row++, 1, 1, 3);
    grid->addWidget(m_event, row++, 0, 1, 4);
    grid->addWidget(label("L_Ausdruck", QStringLiteral("&Ausdruck wahr:"), m_expression), row, 0);
    grid->addWidget(m_expression, row, 1, 1, 2);
    grid->addWidget(variableButton(), row++, 3);
    grid->addWidget(m_compare, row++, 1, 1, 3);
    grid->addWidget(label("L_Zeit", QStringLiteral("&Zeit:"), m_time), row, 0);
    auto *timeRow = new QHBoxLayout;
    timeRow->addWidget(m_time);
    timeRow->addWidget(label("L_Uhr", QStringLiteral("Uhr")));
    timeRow->addStretch();
    grid->addLayout(timeRow, row++, 1, 1, 3);
    grid->addWidget(label("L_Datum", QStringLiteral("&Datum:"), m_date), row, 0);
    grid->addWidget(m_date, row++, 1);
    grid->addWidget(label("L_Fenster", QStringLiteral("Aktuelles &Fenster:"), m_window), row, 0);
    grid->addWidget(m_window, row++, 1, 1, 3);
    grid->addWidget(m_noWindow, row++, 1, 1, 3);
    grid->addWidget(buttonStrip(), row++, 0, 1, 4);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    m_expression->setMinimumWidth(260);

    // Load: the first mode letter decides; an empty line waits endlessly.
    QRadioButton *mode = nullptr;
    QChar letter;
    QString value;
    int position = 0;
    // The first mode letter picks the mode button, but every later letter still fills its own
    // controls. "P'5'A'x'" opens in pause mode with 5 seconds, and the expression box still shows
    // x.
    while (NextOption(buffers.options, letter, value, position)) {
        switch (letter.unicode()) {
        case u'E':
            if (!mode)
                mode = m_endless;
            break;
        case u'P':
            if (!mode)
                mode = m_pause;
            m_seconds->setText(value);
            break;
        case u'Q': {
            if (!mode)
                mode = m_key;
            bool ok = false;
            // The value is a bit mask: 1 Shift, 2 Ctrl, 4 Alt, so 6 ticks Ctrl and Alt. A negative
            // number ticks "beliebige Umschalttaste", and a value that is not a number leaves all
            // four boxes as they are.
            const int q = TrimBlanks(value).toInt(&ok);
            if (ok && q < 0) {
                m_anyModifier->setChecked(true);
            } else if (ok) {
                m_shift->setChecked(q & 1);
                m_ctrl->setChecked(q & 2);
                m_alt->setChecked(q & 4);
            }
            break;
        }
        case u'K':
            if (!mode)
                mode = m_key;
            m_keyCode->setText(value);
            break;
        case u'Y':
            if (!mode)
                mode = m_key;
            m_anyKey->setChecked(true);
            break;
        case u'A':
            if (!mode)
                mode = m_event;
            // A leading double quote marks a text comparison; it is removed here, and store() adds
            // it back when the box is ticked.
            if (value.startsWith(u'"')) {
                m_compare->setChecked(true);
                value.remove(0, 1);
            }
            m_expression->setText(value);
            break;
        case u'T':
            if (!mode)
                mode = m_event;
            m_time->setText(value);
            break;
        case u'D':
            if (!mode)
                mode = m_event;
            m_date->setText(value);
            break;
        case u'L':
            if (!mode)
                mode = m_event;
            m_noWindow->setChecked(true);
            break;
        case u'C':
            if (!mode)
                mode = m_event;
            m_window->setText(value);
            break;
        default:
            break;
        }
    }
    (mode ? mode : m_endless)->setChecked(true);
    // Moves the cursor back to the start, so long loaded texts show their beginning.
    for (QLineEdit *box : {m_expression, m_time, m_date, m_window})
        box->setCursorPosition(0);
    // Called once more because the enabled states change through toggles only, and the load may
    // have toggled neither box.
    updateMode();
}

QWidget *EditSleepDialog::mainBox() const
{
    return m_expression;
}

// The code is already shown in the box, so only the mode and the modifier boxes are handled here.
void EditSleepDialog::takeKey(int, bool shift, bool ctrl, bool alt)
{
    m_key->setChecked(true);
    // A key pressed with modifiers brings them along; a bare key leaves the boxes alone.
    if ((shift || ctrl || alt) && !m_anyModifier->isChecked()) {
        m_shift->setChecked(shift);
        m_ctrl->setChecked(ctrl);
        m_alt->setChecked(alt);
    }
}

// The three single modifier boxes are greyed out while any modifier is accepted, and the key box
// while any key is accepted.
void EditSleepDialog::updateMode()
{
    // Every control stays usable; using one chooses its mode.
    for (QWidget *w : {static_cast<QWidget *>(m_shift), static_cast<QWidget *>(m_ctrl), static_cast<QWidget *>(m_alt)})
        w->setEnabled(!m_anyModifier->isChecked());
    m_keyCode->setEnabled(!m_anyKey->isChecked());
}

// Only the controls of the checked mode are written; values in the other modes are dropped. quoted
// wraps a value in single quotes, so Shift+Alt with key 65 gives "Q'5'K'65'".
bool EditSleepDialog::store()
{
    QString options;
    auto quoted = [](QChar letter, const QString &value) { return letter + QStringLiteral("'") + value + u'\''; };
    if (m_endless->isChecked()) {
        options = QStringLiteral("E");
    } else if (m_pause->isChecked()) {
        // The seconds must not be blank, but they are written exactly as typed, untrimmed.
        if (TrimBlanks(m_seconds->text()).isEmpty())
            return refuse(m_seconds);
        options = quoted(u'P', m_seconds->text());
    } else if (m_key->isChecked()) {
        // -1 stands for any modifier, which the load reads back through its negative-value case.
        const int q = m_anyModifier->isChecked()
                          ? -1
                          : (m_shift->isChecked() ? 1 : 0) + (m_ctrl->isChecked() ? 2 : 0) + (m_alt->isChecked() ? 4 : 0);
        if (m_anyKey->isChecked()) {
            // Any key still writes the modifier mask, so the modifier choices survive along with
            // it.
            options = quoted(u'Q', QString::number(q)) + u'Y';
        } else {
            // Without a key the line would wait for key code nothing.
            if (m_keyCode->text().isEmpty())
                return refuse(m_keyCode);
            options = quoted(u'Q', QString::number(q)) + quoted(u'K', m_keyCode->text());
        }
    } else {
        // Each event field that is filled in adds its letter, always in the order A, T, D, L, C.
        // If none is set, the line is refused and the focus goes to the expression box.
        if (!m_expression->text().isEmpty())
            options += quoted(u'A', (m_compare->isChecked() ? QStringLiteral("\"") : QString()) + m_expression->text());
        if (!m_time->text().isEmpty())
            options += quoted(u'T', m_time->text());
        if (!m_date->text().isEmpty())
            options += quoted(u'D', m_date->text());
        if (m_noWindow->isChecked())
            options += u'L';
        if (!m_window->text().isEmpty())
            options += quoted(u'C', m_window->text());
        if (options.isEmpty())
            return refuse(m_expression);
    }
    m_buffers.options = options;
    return true;
}

} // namespace velmo
