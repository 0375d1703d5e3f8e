// F_Status: lays out the status window and draws its progress bar.
#include "status_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmo {

// Shape1 with Shape2 inside: the bar's width follows the frame's width.
class ProgressFrame : public QFrame {
public:
    // The blue bar is a child widget placed by hand inside the frame's contents rectangle, so the
    // frame border stays visible around it; the first placeBar call runs at 0 percent, which
    // leaves the bar hidden.
    explicit ProgressFrame(QWidget *parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("Shape1"));
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setFixedHeight(20);
        m_bar = new QWidget(this);
        m_bar->setObjectName(QStringLiteral("Shape2"));
        // Without auto-fill the palette's Window colour would not be painted, and the bar would
        // stay invisible at any width.
        m_bar->setAutoFillBackground(true);
        QPalette p = m_bar->palette();
        p.setColor(QPalette::Window, QColor(0, 0, 255));
        m_bar->setPalette(p);
        placeBar();
    }

    QWidget *bar() const { return m_bar; }
    int percent() const { return m_percent; }
    void setPercent(int percent)
    {
        // Out-of-range values are clamped rather than rejected: 150 becomes 100 and -5 becomes 0.
        m_percent = qBound(0, percent, 100);
        placeBar();
    }

protected:
    // The bar is placed again after every resize so its width keeps the same share of the new
    // frame width.
    void resizeEvent(QResizeEvent *event) override
    {
        QFrame::resizeEvent(event);
        placeBar();
    }

private:
    void placeBar()
    {
        const QRect inner = contentsRect();
        // Multiplying before dividing keeps small shares: a 300 px contents width at 3 percent
        // gives 9 px, while 3 / 100 first would give 0; integer truncation still turns 1 percent
        // of 80 px into 0.
        const int width = inner.width() * m_percent / 100;
        m_bar->setGeometry(inner.x(), inner.y(), width, inner.height());
        // A zero width also hides the bar, so an empty frame shows no sliver.
        m_bar->setVisible(width > 0);
    }

    QWidget *m_bar;
    int m_percent = 0;
};

StatusWindow::StatusWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Status"));
    setWindowTitle(QStringLiteral("Status"));
    // No close box: the cancel button is the one way to ask for a stop.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Modeless, so the script keeps running while the window is shown.
    setModal(false);

    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("L_Text"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("L_Status1"));
    m_progress->setTextFormat(Qt::PlainText);
    // Long file paths must not widen the window without end.
    m_progress->setMinimumWidth(1);
    // With an Ignored horizontal policy the label's text length no longer feeds the layout's
    // width.
    m_progress->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_frame = new ProgressFrame(this);
    m_cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    m_cancel->setObjectName(QStringLiteral("B_Cancel"));
    // Keeps the button from becoming the dialog's default, so Enter does not press cancel.
    m_cancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_progress);
    layout->addWidget(m_frame);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    setMaximumWidth(720);

    connect(m_cancel, &QPushButton::clicked, this, &StatusWindow::requestCancel);
}

QFrame *StatusWindow::barFrame() const { return m_frame; }
QWidget *StatusWindow::bar() const { return m_frame->bar(); }

void StatusWindow::setText(const QString &text) { m_text->setText(text); }

void StatusWindow::setProgressText(const QString &text)
{
    m_progress->setAlignment(text.isEmpty() ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    m_progress->setText(text);
}

void StatusWindow::setPercent(int percent) { m_frame->setPercent(percent); }
int StatusWindow::percent() const { return m_frame->percent(); }

void StatusWindow::lockCancel()
{
    m_locked = true;
    m_cancel->setEnabled(false);
}

// Once lockCancel has run, enable requests are ignored.
void StatusWindow::setCancelEnabled(bool enabled) { m_cancel->setEnabled(enabled && !m_locked); }

void StatusWindow::requestCancel()
{
    // Esc and the close box also pass through here, so they do nothing while the button is
    // disabled.
    if (m_cancel->isEnabled())
        emit cancelRequested();
}

// Replaces QDialog's reject, which would hide the window; Esc only requests a stop.
void StatusWindow::reject() { requestCancel(); }

void StatusWindow::closeEvent(QCloseEvent *event)
{
    // Only the script closes this window.
    event->ignore();
    requestCancel();
}

} // namespace velmo
