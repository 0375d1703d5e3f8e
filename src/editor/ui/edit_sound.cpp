// F_EditSound: "&Beep" with its kind, or "Sound-&Datei" with a file; wait and stop flags;
// "&Test!" plays through the sound command itself.
#include "edit_sound.h"

#include "commands/system/sound.h"
#include "edit_dialog.h"
#include "interpreter/interpreter.h"
#include "script/params.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace velmo {

namespace {
// The beep kinds in list order and the value each writes ("" = plain B).
const char16_t *const kBeepValues[] = {u"", u"A", u"E", u"H", u"Q"};
} // namespace

// The options buffer decides the mode and flags, and the body buffer holds the file path; store()
// writes back both, and test() plays the same options at once.
EditSoundDialog::EditSoundDialog(EditBuffers &buffers, const Script &script, Host &host, Beeper &beeper,
                                 Interpreter *interpreter, QWidget *parent)
    : CommandDialog("F_EditSound", QStringLiteral("Soundeffekt"), buffers, script, host, beeper, interpreter, parent)
{
    m_beep = new QRadioButton(QStringLiteral("&Beep"), this);
    m_beep->setObjectName(QStringLiteral("O_Beep"));
    m_beepKind = new QComboBox(this);
    m_beepKind->setObjectName(QStringLiteral("Co_Beep"));
    // The item order must match kBeepValues, because the index is used both to read and to write
    // the value.
    m_beepKind->addItems({QStringLiteral("Standard"), QStringLiteral("Stern"), QStringLiteral("Hinweis"),
                          QStringLiteral("Kritischer Abbruch"), QStringLiteral("Frage")});
    m_file = new QRadioButton(QStringLiteral("Sound-&Datei"), this);
    m_file->setObjectName(QStringLiteral("O_Datei"));
    m_path = lineBox("T_Datei", buffers.body);
    m_path->setMinimumWidth(300);
    m_search = button("B_Suchen", QStringLiteral("&Suchen..."));
    m_repeat = new QCheckBox(QStringLiteral("Ständig &wiederholen"), this);
    m_repeat->setObjectName(QStringLiteral("C_Wiederholen"));
    m_wait = new QCheckBox(QStringLiteral("&Warten, bis fertig"), this);
    m_wait->setObjectName(QStringLiteral("C_Warten"));
    m_stop = new QCheckBox(QStringLiteral("Nur sto&ppen"), this);
    m_stop->setObjectName(QStringLiteral("C_Stoppen"));
    QPushButton *testButton = button("B_Test", QStringLiteral("&Test!"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_beep, 0, 0);
    grid->addWidget(m_beepKind, 0, 1, 1, 2);
    grid->addWidget(m_file, 1, 0);
    grid->addWidget(m_path, 1, 1);
    grid->addWidget(m_search, 1, 2);
    grid->addWidget(m_repeat, 2, 1, 1, 2);
    grid->addWidget(m_wait, 3, 0, 1, 3);
    grid->addWidget(m_stop, 4, 0, 1, 3);
    grid->addWidget(buttonStrip(testButton), 5, 0, 1, 3);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_beep, &QRadioButton::toggled, this, &EditSoundDialog::updateMode);
    // After the search the file mode is selected, whatever the file dialog returned.
    connect(m_search, &QPushButton::clicked, this, [this] {
        searchFile(m_path, QStringLiteral("Sound-Datei: Datei suchen"), QStringLiteral("*.wav;*.mid;*.mp3;*.ogg"));
        m_file->setChecked(true);
    });
    connect(testButton, &QPushButton::clicked, this, &EditSoundDialog::test);

    bool file = false;
    QChar letter;
    QString value;
    int position = 0;
    // A B value is compared without regard to case against the table, and a value that matches
    // nothing leaves the first kind, "Standard". Without an F letter the dialog opens in beep
    // mode.
    while (NextOption(buffers.options, letter, value, position)) {
        switch (letter.unicode()) {
        case u'B':
            for (int i = 0; i < 5; ++i)
                if (value.compare(QString::fromUtf16(kBeepValues[i]), Qt::CaseInsensitive) == 0)
                    m_beepKind->setCurrentIndex(i);
            break;
        case u'F': file = true; break;
        case u'S': m_repeat->setChecked(true); break;
        case u'W': m_wait->setChecked(true); break;
        case u'P': m_stop->setChecked(true); break;
        default: break;
        }
    }
    (file ? m_file : m_beep)->setChecked(true);
    updateMode();
}

QWidget *EditSoundDialog::mainBox() const
{
    return m_path;
}

// Repeating applies only to files and the beep kind only to beeps, so each control is greyed out
// in the other mode.
void EditSoundDialog::updateMode()
{
    const bool file = m_file->isChecked();
    m_beepKind->setEnabled(!file);
    m_repeat->setEnabled(file);
}

// A file with repeat and wait gives "FSW"; the third beep kind with stop gives "B'E'P", and the
// first kind writes a bare "B".
QString EditSoundDialog::options() const
{
    QString options;
    if (m_file->isChecked()) {
        options = QStringLiteral("F");
        if (m_repeat->isChecked())
            options += u'S';
    } else {
        // The clamp to 0 covers a combo box with no current item (index -1).
        const QString value = QString::fromUtf16(kBeepValues[std::max(0, m_beepKind->currentIndex())]);
        options = value.isEmpty() ? QStringLiteral("B") : QStringLiteral("B'") + value + u'\'';
    }
    if (m_wait->isChecked())
        options += u'W';
    if (m_stop->isChecked())
        options += u'P';
    return options;
}

bool EditSoundDialog::store()
{
    // An empty path is accepted only with "Nur stoppen", since stopping needs no file.
    if (m_file->isChecked() && TrimBlanks(m_path->text()).isEmpty() && !m_stop->isChecked())
        return refuse(m_path);
    // The body keeps the path only in file mode; a beep line stores an empty body.
    m_buffers.body = m_file->isChecked() ? m_path->text() : QString();
    m_buffers.options = options();
    return true;
}

void EditSoundDialog::test()
{
    if (!m_interpreter)
        return;
    // Never waits: the dialog stays usable while the sound plays.
    QString opts = options();
    opts.remove(u'W');
    // The parameters are built as body, '|', options, with the path only in file mode, and then
    // handed straight to the sound command.
    QString params = (m_file->isChecked() ? m_path->text() : QString()) + u'|' + opts;
    int line = 0;
    Exec exec{params, line};
    ExecSoundeffekt(*m_interpreter, exec);
}

} // namespace velmo
