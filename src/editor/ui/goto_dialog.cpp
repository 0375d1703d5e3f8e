// The go-to dialog: a click on a label puts its line number into the box; "&Anzeigen" checks
// the number against the script, the trailing row included.
#include "goto_dialog.h"

#include "editor/core/collation.h"
#include "host/input_dialog.h"
#include "platform/host.h"
#include "script/catalogue.h"
#include "script/script.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace velmo {

GoToLineDialog::GoToLineDialog(const Script &script, Host &host, QWidget *parent)
    : QDialog(parent), m_script(script), m_host(host)
{
    setObjectName(QStringLiteral("F_GeheZu"));
    setWindowTitle(QStringLiteral("Sprung zu Zeile"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *listLabel = new QLabel(QStringLiteral("Im Skript enthaltene &Marken:"), this);
    listLabel->setObjectName(QStringLiteral("L_Marken"));
    layout->addWidget(listLabel);
    m_labels = new QListWidget(this);
    m_labels->setObjectName(QStringLiteral("List1"));
    listLabel->setBuddy(m_labels);
    layout->addWidget(m_labels, 1);

    QVector<std::pair<QString, int>> entries;
    for (int i = 0; i < script.LineCount(); ++i)
        if (script.line(i).Code == Cmd::Marke)
            entries.append({script.line(i).Params, i});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return CollateLess(a.first, b.first); });
    for (const auto &[name, index] : entries) {
        auto *item = new QListWidgetItem(name, m_labels);
        item->setData(Qt::UserRole, index);
    }

    auto *row = new QHBoxLayout;
    auto *numberLabel = new QLabel(QStringLiteral("Gehe zu &Zeile:"), this);
    numberLabel->setObjectName(QStringLiteral("L_Zeile"));
    m_number = new QLineEdit(QStringLiteral("1"), this);
    m_number->setObjectName(QStringLiteral("T_Zeile"));
    numberLabel->setBuddy(m_number);
    row->addWidget(numberLabel);
    row->addWidget(m_number, 1);
    layout->addLayout(row);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *show = new QPushButton(QStringLiteral("&Anzeigen"), this);
    show->setObjectName(QStringLiteral("B_OK"));
    show->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("B_Abbruch"));
    buttons->addWidget(show);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(m_labels, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        m_number->setText(QString::number(item->data(Qt::UserRole).toInt() + 1));
    });
    connect(m_labels, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (item)
            m_number->setText(QString::number(item->data(Qt::UserRole).toInt() + 1));
    });
    connect(m_labels, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        m_number->setText(QString::number(item->data(Qt::UserRole).toInt() + 1));
        showLine();
    });
    connect(show, &QPushButton::clicked, this, &GoToLineDialog::showLine);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    resize(sizeHint().expandedTo(QSize(320, 300)));
    CenterForm(this);
    m_number->setFocus();
    m_number->selectAll();
}

void GoToLineDialog::showLine()
{
    bool ok = false;
    const int index = m_number->text().trimmed().toInt(&ok) - 1;
    if (!ok || index < 0 || index > m_script.LineCount()) {
        m_host.messageBox(QStringLiteral("Die angegebene Zeilennummer liegt außerhalb des Skripts!"),
                          QStringLiteral("Ungültige Eingabe"), Buttons::Ok, Icon::Warning);
        m_number->setFocus();
        m_number->selectAll();
        return;
    }
    m_line = index;
    accept();
}

} // namespace velmo
