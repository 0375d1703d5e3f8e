// F_SelGroup: layout and buttons of the group choice.
#include "group_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace velmo {

// Sets up the bold prompt, the editable list and the two buttons. m_answer is set only by
// "&Weiter", so every other way out leaves it empty.
GroupDialog::GroupDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_SelGroup"));
    setWindowTitle(QStringLiteral("Gruppe wählen"));

    auto *label1 = new QLabel(QStringLiteral("&Bitte eine Gruppe für"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_appName = new QLabel(this);
    m_appName->setObjectName(QStringLiteral("L_AppName"));
    m_appName->setTextFormat(Qt::PlainText);
    m_appName->setWordWrap(true);
    // A long prompt wraps rather than widening the form beyond 640 pixels.
    m_appName->setMaximumWidth(640);
    QFont bold = m_appName->font();
    bold.setBold(true);
    m_appName->setFont(bold);
    auto *label2 = new QLabel(QStringLiteral("auswählen oder den neuen Gruppennamen übernehmen bzw. ändern:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setWordWrap(true);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("Combo1"));
    m_combo->setEditable(true);
    // The typed name is the answer; it does not join the list.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setMinimumWidth(320);
    // The "&B" mnemonic of the first label moves focus to the list.
    label1->setBuddy(m_combo);
    m_continue = new QPushButton(QStringLiteral("&Weiter"), this);
    m_continue->setObjectName(QStringLiteral("B_Weiter"));
    m_continue->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    m_cancel->setObjectName(QStringLiteral("B_NoIcon"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_continue);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addWidget(m_appName);
    layout->addWidget(label2);
    layout->addWidget(m_combo);
    layout->addLayout(buttons);

    // The text is taken before accept(), so answer() holds it once exec returns.
    connect(m_continue, &QPushButton::clicked, this, [this] {
        m_answer = m_combo->currentText();
        accept();
    });
    // Esc and the close box reject without an answer, like the cancel button.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the editable list must reach the default button, not only the list.
    connect(m_combo->lineEdit(), &QLineEdit::returnPressed, m_continue, &QPushButton::click);
}

// The prompt is shown bold and as plain text in L_AppName.
void GroupDialog::setPrompt(const QString &prompt) { m_appName->setText(prompt); }

// Sorts a copy without regard to case. The sort is stable, so names that differ only in case keep
// their given order. The index is cleared and the default is written as edit text, so a default
// that is not in the list still shows. The first entry equal to it, ignoring case, is then
// selected, and its spelling replaces the text. Example: the groups "beta" and "Alpha" with the
// default "ALPHA" give the list Alpha, beta, and the text "Alpha".
void GroupDialog::setGroups(const QStringList &groups, const QString &defaultGroup)
{
    QStringList sorted = groups;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    m_combo->clear();
    m_combo->addItems(sorted);
    m_combo->setCurrentIndex(-1);
    m_combo->setEditText(defaultGroup);
    for (int i = 0; i < sorted.size(); ++i) {
        if (QString::compare(sorted[i], defaultGroup, Qt::CaseInsensitive) == 0) {
            m_combo->setCurrentIndex(i);
            break;
        }
    }
}

} // namespace velmo
