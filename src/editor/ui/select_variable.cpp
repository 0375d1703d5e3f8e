// F_SelVar: topics on the left, their placeholders on the right.
#include "select_variable.h"

#include "host/widget_host.h"
#include "editor/core/variable_names.h"
#include "interpreter/interpreter.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <memory>

namespace velmo {

SelectVariableDialog::SelectVariableDialog(const Script &script, Host &host, Interpreter *interpreter, QWidget *parent)
    : QDialog(parent), m_script(script), m_host(host), m_interpreter(interpreter)
{
    setObjectName(QStringLiteral("F_SelVar"));
    setWindowTitle(QStringLiteral("Platzhalter bzw. Variable einsetzen"));

    m_topics = new QListWidget(this);
    m_topics->setObjectName(QStringLiteral("List1"));
    for (const PlaceholderTopic &t : PlaceholderTopics())
        m_topics->addItem(t.name);
    // The topic list is as wide as its widest name plus 24 pixels, and may grow by at most 24
    // more.
    m_topics->setMinimumWidth(m_topics->sizeHintForColumn(0) + 24);
    m_topics->setMaximumWidth(m_topics->sizeHintForColumn(0) + 48);

    m_entries = new QListWidget(this);
    m_entries->setObjectName(QStringLiteral("List2"));
    m_entries->setMinimumWidth(220);

    auto *topicLabel = new QLabel(QStringLiteral("&Thema:"), this);
    topicLabel->setBuddy(m_topics);
    auto *entryLabel = new QLabel(QStringLiteral("&Platzhalter:"), this);
    entryLabel->setBuddy(m_entries);

    m_insert = new QPushButton(QStringLiteral("&Einsetzen"), this);
    m_insert->setObjectName(QStringLiteral("B_Einsetzen"));
    m_insert->setDefault(true);
    m_value = new QPushButton(QStringLiteral("&Inhalt?"), this);
    m_value->setObjectName(QStringLiteral("B_Inhalt"));
    m_value->setToolTip(QStringLiteral("Wert des gewählten Platzhalters anzeigen"));
    m_cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    m_cancel->setObjectName(QStringLiteral("B_Abbruch"));

    auto *grid = new QGridLayout;
    grid->addWidget(topicLabel, 0, 0);
    grid->addWidget(entryLabel, 0, 1);
    grid->addWidget(m_topics, 1, 0);
    grid->addWidget(m_entries, 1, 1);
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_insert);
    buttons->addWidget(m_value);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Connected before the first row is set below, so selecting row 0 fills the entries through
    // chooseTopic.
    connect(m_topics, &QListWidget::currentRowChanged, this, &SelectVariableDialog::chooseTopic);
    connect(m_entries, &QListWidget::currentRowChanged, this, &SelectVariableDialog::updateButtons);
    connect(m_entries, &QListWidget::itemDoubleClicked, this, &SelectVariableDialog::insertChosen);
    connect(m_insert, &QPushButton::clicked, this, &SelectVariableDialog::insertChosen);
    connect(m_value, &QPushButton::clicked, this, &SelectVariableDialog::showValue);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // An empty tag is how ChooseVariable learns that nothing was chosen.
        m_tag.clear();
        reject();
    });

    m_topics->setCurrentRow(0);
    // Focus goes to the entries, so arrow keys act there and Enter triggers the default Einsetzen
    // button.
    m_entries->setFocus();
    resize(460, 320);
}

SelectVariableDialog::~SelectVariableDialog() = default;

// The final updateButtons call also covers a topic without entries, where no row is selected and
// both buttons end up disabled.
void SelectVariableDialog::chooseTopic(int topic)
{
    m_entries->clear();
    m_entries->addItems(PlaceholderTopicEntries(m_script, topic));
    if (m_entries->count() > 0)
        m_entries->setCurrentRow(0);
    updateButtons();
}

// Einsetzen and Inhalt? are enabled only while an entry is selected.
void SelectVariableDialog::updateButtons()
{
    const bool chosen = m_entries->currentItem() != nullptr;
    m_insert->setEnabled(chosen);
    m_value->setEnabled(chosen);
}

void SelectVariableDialog::insertChosen()
{
    const QListWidgetItem *item = m_entries->currentItem();
    if (!item)
        return;
    // The entry is wrapped in brackets, so "Name" becomes "[Name]".
    m_tag = u'[' + item->text() + u']';
    accept();
}

void SelectVariableDialog::showValue()
{
    const QListWidgetItem *item = m_entries->currentItem();
    if (!item)
        return;
    // Expansion works on a copy that starts as the bracketed placeholder and is replaced by its
    // value.
    const QString placeholder = u'[' + item->text() + u']';
    QString value = placeholder;
    std::unique_ptr<Interpreter> own;
    Interpreter *ip = m_interpreter;
    // Without the caller's interpreter, a temporary one gets the host and the script's header and
    // is marked as running in the editor; it is destroyed when this function returns.
    if (!ip) {
        own = std::make_unique<Interpreter>(&m_host);
        own->inEditor = true;
        own->script.header = m_script.header;
        ip = own.get();
    }
    // Placeholders that would open a dialog of their own give nothing here.
    ip->ExpandPlaceholders(value, true);
    // An empty result is reported as empty; otherwise the message shows the placeholder and its
    // value.
    const QString text = value.isEmpty() ? placeholder + QStringLiteral("\n\nist leer!")
                                         : placeholder + QStringLiteral("\n\nergibt\n\n") + value;
    m_host.messageBox(text, QStringLiteral("Platzhalter-Inhalt"), Buttons::Ok, Icon::Information);
}

void SelectVariableDialog::placeBelow(QWidget *anchor)
{
    // The dialog is sized first, so the clamping below uses its real frame size.
    adjustSize();
    // The anchor's bottom-left corner in screen coordinates; without an anchor the dialog keeps
    // its current position.
    QPoint at = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : pos();
    QScreen *screen = anchor && anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        const QSize size = frameGeometry().size().expandedTo(sizeHint());
        // Clamped so the whole frame stays inside the available area, with the left and top edges
        // winning when the frame is larger. Example: in an area 1920 pixels wide starting at 0, a
        // width of 460 moves an x of 1700 to 1460.
        at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - size.width())));
        at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - size.height())));
    }
    move(at);
}

bool ChooseVariable(QWidget *anchor, const Script &script, QString &inserted, Host *host, Interpreter *interpreter)
{
    // A host is created only when none is given, and it lives for this call only.
    std::unique_ptr<WidgetHost> ownHost;
    if (!host) {
        ownHost = std::make_unique<WidgetHost>();
        host = ownHost.get();
    }
    SelectVariableDialog dialog(script, *host, interpreter, anchor ? anchor->window() : nullptr);
    dialog.placeBelow(anchor);
    dialog.exec();
    // Cancel, closing the window or no choice leave the tag empty, and inserted is then left
    // unchanged.
    if (dialog.tag().isEmpty())
        return false;
    inserted = dialog.tag();
    return true;
}

} // namespace velmo
