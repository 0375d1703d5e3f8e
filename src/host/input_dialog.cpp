// F_Eingabe: layout and buttons, and the form helpers CenterForm and SelectAllText.
#include "input_dialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace velmo {

void CenterForm(QWidget *form)
{
    QScreen *screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = form->frameGeometry().size().isValid() ? form->frameGeometry().size() : form->sizeHint();
    form->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void SelectAllText(QLineEdit *box) { box->selectAll(); }

InputDialog::InputDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Eingabe"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    // Prompts are script text, never markup.
    m_label->setTextFormat(Qt::PlainText);
    // A long word must not stretch the form beyond the screen.
    m_label->setMaximumWidth(640);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setMinimumWidth(320);
    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("B_OK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    m_cancel->setObjectName(QStringLiteral("B_Abbruch"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_text);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, [this] {
        m_tag = QStringLiteral("OK");
        accept();
    });
    // Esc and the close box reject without a tag, like the cancel button.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void InputDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    SelectAllText(m_text);
    m_text->setFocus();
}

} // namespace velmo
