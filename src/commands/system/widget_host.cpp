/*
 * Implements the Host's dialogs with Qt widgets. messageBox builds a QMessageBox from the
 * requested Buttons set, giving each Answer a Qt standard button with a German caption, and maps
 * the clicked standard button back to the Answer it came from. promptText fills the interpreter's
 * InputDialog, shows it centred and hands back the text only when the dialog ends with OK.
 */
#include "widget_host.h"

#include "input_dialog.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace velmo {

namespace {

// Answers and Qt buttons map one to one, which the search for the pressed answer in messageBox
// relies on; an unknown answer falls back to Ok.
QMessageBox::StandardButton standardButton(int answer)
{
    switch (answer) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Cancel: return QMessageBox::Cancel;
    case Answer::Abort: return QMessageBox::Abort;
    case Answer::Retry: return QMessageBox::Retry;
    case Answer::Ignore: return QMessageBox::Ignore;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon boxIcon(Icon icon)
{
    switch (icon) {
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// German accelerators for the buttons, so Alt+letter works as users expect.
QString buttonCaption(int answer)
{
    switch (answer) {
    case Answer::Ok: return QStringLiteral("OK");
    case Answer::Cancel: return QStringLiteral("Abbrechen");
    case Answer::Abort: return QStringLiteral("&Beenden");
    case Answer::Retry: return QStringLiteral("&Wiederholen");
    case Answer::Ignore: return QStringLiteral("&Ignorieren");
    case Answer::Yes: return QStringLiteral("&Ja");
    case Answer::No: return QStringLiteral("&Nein");
    }
    return {};
}

} // namespace

int WidgetHost::messageBox(const QString &text, const QString &title, Buttons buttons, Icon icon,
                           int defaultButton)
{
    QMessageBox box(boxIcon(icon), title, text);
    box.setObjectName(QStringLiteral("Meldung"));
    const QList<int> answers = AnswersOf(buttons);
    for (int a : answers) {
        QAbstractButton *b = box.addButton(standardButton(a));
        b->setText(buttonCaption(a));
    }
    // defaultButton is an index into the box's answers, clamped to their range: with three
    // answers, 5 selects the third and -1 the first.
    box.setDefaultButton(standardButton(answers.value(qBound(0, defaultButton, int(answers.size()) - 1))));
    // Escape gives Cancel when the box has one, otherwise the only button of a one-button box;
    // with several buttons and no Cancel, Escape is left to Qt.
    if (answers.contains(Answer::Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    else if (answers.size() == 1)
        box.setEscapeButton(standardButton(answers.first()));
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    // The clicked Qt button is turned back into its standard button and then into the answer with
    // that button.
    const auto pressed = clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
    for (int a : answers)
        if (standardButton(a) == pressed)
            return a;
    // Closed without a button: the box's cancel answer.
    return answers.contains(Answer::Cancel) ? int(Answer::Cancel) : answers.last();
}

bool WidgetHost::promptText(const QString &initial, const QString &prompt, const QString &caption,
                            bool password, QString &answer)
{
    InputDialog form;
    form.setWindowTitle(caption);
    form.label()->setText(prompt);
    form.textBox()->setText(initial);
    if (password)
        form.textBox()->setEchoMode(QLineEdit::Password);
    // The dialog is sized to its contents before centring, so CenterForm works with its final
    // size.
    form.adjustSize();
    CenterForm(&form);
    form.exec();
    // The dialog reports OK through its tag; any other ending counts as a cancel and leaves answer
    // unchanged.
    if (form.tag() != QLatin1String("OK"))
        return false;
    answer = form.textBox()->text();
    return true;
}

} // namespace velmo
