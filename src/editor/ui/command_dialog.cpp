// The common frame of the command-specific line dialogs.
#include "command_dialog.h"

#include "colour_picker.h"
#include "host/input_dialog.h"
#include "edit_dialog.h"
#include "editor/core/beeper.h"
#include "editor/core/paths.h"
#include "help_window.h"
#include "platform/host.h"
#include "script/paths.h"
#include "script/script.h"
#include "select_variable.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace velmo {

// QLineEdit is tested first. Any other widget type is left unchanged.
void InsertIntoBox(QWidget *box, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(box))
        line->insert(FilterFieldInput(text, ForbiddenFieldCharacters(), true));
    else if (auto *multi = qobject_cast<FieldTextEdit *>(box))
        multi->insertFiltered(text);
}

// Creates OK and Cancel without placing them; buttonStrip puts them into the layout. The buffers,
// script, host and beeper are kept as references, so they must outlive the dialog.
CommandDialog::CommandDialog(const char *objectName, const QString &caption, EditBuffers &buffers,
                             const Script &script, Host &host, Beeper &beeper, Interpreter *interpreter,
                             QWidget *parent)
    : QDialog(parent), m_buffers(buffers), m_script(script), m_host(host), m_beeper(beeper),
      m_interpreter(interpreter)
{
    setObjectName(QLatin1String(objectName));
    setWindowTitle(caption);
    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("B_OK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    m_cancel->setObjectName(QStringLiteral("B_Abbruch"));
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &CommandDialog::confirm);
    // Clearing the tag makes tag() empty after Cancel, even after an earlier OK was refused.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_tag.clear();
        reject();
    });
}

CommandDialog::~CommandDialog() = default;

// store() may write some buffers before finding a missing field. Restoring the snapshot undoes
// those partial writes, and the dialog stays open.
void CommandDialog::confirm()
{
    // The buffers change only when everything needed is there.
    const EditBuffers before = m_buffers;
    if (!store()) {
        m_buffers = before;
        return;
    }
    m_tag = QStringLiteral("OK");
    accept();
}

// Returns false so that store() can end with "return refuse(box);". A null box only beeps.
bool CommandDialog::refuse(QWidget *box)
{
    m_beeper.beep();
    if (box) {
        box->setFocus(Qt::OtherFocusReason);
        if (auto *line = qobject_cast<QLineEdit *>(box))
            line->selectAll();
    }
    return false;
}

// The cursor goes to 0 so a long value shows its beginning. The box is also watched for F6, F8 and
// focus tracking.
FieldLineEdit *CommandDialog::lineBox(const char *objectName, const QString &text)
{
    auto *box = new FieldLineEdit(this);
    box->setObjectName(QLatin1String(objectName));
    box->setText(text);
    box->setCursorPosition(0);
    watch(box);
    return box;
}

void CommandDialog::watch(QWidget *box)
{
    m_boxes.append(box);
    box->installEventFilter(this);
}

// The minimum width is 32, or the width of "VV" plus 12 if that is larger. The button always
// inserts into mainBox().
QPushButton *CommandDialog::variableButton()
{
    QPushButton *b = button("B_Variable", QStringLiteral("&V"));
    b->setToolTip(QStringLiteral("Platzhalter wählen"));
    b->setMaximumWidth(std::max(32, b->fontMetrics().horizontalAdvance(QStringLiteral("VV")) + 12));
    connect(b, &QPushButton::clicked, this, [this] { chooseVariable(mainBox()); });
    return b;
}

// autoDefault is off so Enter never presses this button and OK stays the default.
QPushButton *CommandDialog::button(const char *objectName, const QString &caption)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(QLatin1String(objectName));
    b->setAutoDefault(false);
    return b;
}

QLabel *CommandDialog::label(const char *objectName, const QString &caption, QWidget *buddy)
{
    auto *l = new QLabel(caption, this);
    l->setObjectName(QLatin1String(objectName));
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// OK and Cancel get a common minimum width of at least 88, with the optional widget at the left
// edge.
QWidget *CommandDialog::buttonStrip(QWidget *left)
{
    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("uxFrame"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    if (left)
        row->addWidget(left);
    row->addStretch();
    const int width = std::max({m_ok->sizeHint().width(), m_cancel->sizeHint().width(), 88});
    m_ok->setMinimumWidth(width);
    m_cancel->setMinimumWidth(width);
    row->addWidget(m_ok);
    row->addWidget(m_cancel);
    return strip;
}

// The dialog starts in the script's folder only when the script file name contains a path
// separator; otherwise it starts in the program folder. On cancel or an empty path the box is
// untouched. The chosen path is stored relative to the program folder and filtered like typing.
void CommandDialog::searchFile(QLineEdit *box, const QString &title, const QString &types)
{
    FileRequest request;
    request.title = title;
    const QString scriptFile = m_script.header.FileName;
    if (scriptFile.contains(u'/') || scriptFile.contains(u'\\'))
        request.folder = QFileInfo(NativePath(scriptFile)).absolutePath();
    if (request.folder.isEmpty())
        request.folder = QCoreApplication::applicationDirPath();
    if (!types.isEmpty())
        request.filters.append({QStringLiteral("Passende Dateien"), types});
    request.filters.append({QStringLiteral("Alle Dateien"), QStringLiteral("*.*")});
    request.mustExist = true;
    QString path;
    if (m_host.chooseFile(request, path) != FileResult::Chosen || path.isEmpty())
        return;
    box->setText(FilterFieldInput(RelativePath(path, QCoreApplication::applicationDirPath()),
                                  ForbiddenFieldCharacters(), true));
    box->setFocus();
}

void CommandDialog::chooseColour(QLineEdit *box)
{
    const QString chosen = ChooseColour(this, box->text());
    if (chosen != box->text())
        box->setText(chosen);
    box->setFocus();
}

// Target order: the given box, then the last focused watched box, then mainBox(). Without any of
// them nothing happens.
void CommandDialog::chooseVariable(QWidget *box)
{
    if (!box)
        box = m_lastBox ? m_lastBox.data() : mainBox();
    if (!box)
        return;
    QString inserted;
    if (ChooseVariable(box, m_script, inserted, &m_host, m_interpreter))
        InsertIntoBox(box, inserted);
    box->setFocus(Qt::ActiveWindowFocusReason);
}

// Handles only boxes registered through watch(). F6 inserts into mainBox(), not necessarily the
// focused box; F8 inserts into the focused box. Returning true keeps the key from reaching the
// box.
bool CommandDialog::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QWidget *>(watched);
    if (box && m_boxes.contains(box)) {
        if (event->type() == QEvent::FocusIn) {
            m_lastBox = box;
        } else if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->modifiers() == Qt::NoModifier && key->key() == Qt::Key_F6) {
                chooseVariable(mainBox());
                return true;
            }
            if (key->modifiers() == Qt::NoModifier && key->key() == Qt::Key_F8) {
                InsertIntoBox(box, QStringLiteral("[]"));
                // After inserting "[]" the cursor sits after "]", so one step back puts it between
                // the brackets.
                if (auto *line = qobject_cast<QLineEdit *>(box))
                    line->setCursorPosition(line->cursorPosition() - 1);
                else if (auto *multi = qobject_cast<QPlainTextEdit *>(box))
                    multi->moveCursor(QTextCursor::PreviousCharacter);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CommandDialog::showHelp()
{
    // A missing or non-positive "helpTopic" property shows nothing.
    const int topic = property("helpTopic").toInt();
    if (topic <= 0)
        return;
    // A window of the dialog's own, so the modal dialog does not block it.
    if (!m_help) {
        m_help = new HelpWindow(this);
        m_help->setWindowFlag(Qt::Window);
    }
    // The help window is created once and reused by later F1 presses.
    m_help->showTopic(topic);
    m_help->show();
    m_help->raise();
}

// Runs for keys that the event filter did not consume, for example when focus is on a button. F1
// works wherever the focus is.
void CommandDialog::keyPressEvent(QKeyEvent *event)
{
    // Key preview: F6 wherever the focus is.
    if (event->key() == Qt::Key_F6 && event->modifiers() == Qt::NoModifier && mainBox()) {
        chooseVariable(mainBox());
        return;
    }
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        showHelp();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CommandDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CenterForm(this);
    // Selecting all lets typing replace the current value of the main box.
    if (QWidget *first = mainBox()) {
        first->setFocus(Qt::OtherFocusReason);
        if (auto *line = qobject_cast<QLineEdit *>(first))
            line->selectAll();
    }
}

} // namespace velmo
