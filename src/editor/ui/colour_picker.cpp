// F_SelColor: 16 horizontal bars, mouse and arrow keys choose, OK or a double-click confirms.
#include "colour_picker.h"

#include "host/input_dialog.h"
#include "display/colours.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace velmo {

namespace {
// The number of palette colours, and therefore of bars.
constexpr int kColours = 16;
// Bar height in pixels at the size hint. Later, bars are sized from the actual widget height.
constexpr int kBarHeight = 16;
} // namespace

// Examples: "12abc" gives 12, " -3" clamps to 0, "99" clamps to 15, and "abc" or "" gives 0.
int ColourStartIndex(const QString &given)
{
    // The leading number, as a number box would read it ("12abc" is 12).
    const QString t = given.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+'))
        negative = t.at(i++) == u'-';
    qint64 n = 0;
    bool digits = false;
    // The unicode() < 128 check takes ASCII digits only, because isDigit also accepts digits from
    // other scripts.
    while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128) {
        // The cap at 1000 keeps very long digit runs from overflowing. Anything that large is
        // clamped to 15 anyway.
        n = std::min<qint64>(n * 10 + (t.at(i).unicode() - u'0'), 1000);
        digits = true;
        ++i;
    }
    if (!digits)
        return 0;
    return int(std::clamp<qint64>(negative ? -n : n, 0, kColours - 1));
}

ColourBars::ColourBars(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("P_Farben"));
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(sizeHint());
}

QSize ColourBars::sizeHint() const
{
    // 160 by 16*16 + 4 = 260, a 2-pixel margin above and below the bars.
    return QSize(160, kColours * kBarHeight + 4);
}

void ColourBars::setIndex(int index)
{
    // Wraps instead of clamping: -1 becomes 15 and 16 becomes 0, so Up on the first bar jumps to
    // the last.
    m_index = ((index % kColours) + kColours) % kColours;
    update();
}

int ColourBars::rowAt(int y) const
{
    // Example: height 260 gives h = 16, and y = 50 gives (50 - 2) / 16 = row 3. Clicks in the
    // margins clamp to the first or last bar.
    const int h = std::max(1, (height() - 4) / kColours);
    return std::clamp((y - 2) / h, 0, kColours - 1);
}

void ColourBars::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The same formula as rowAt, so what is painted and what is hit-tested agree.
    const int h = std::max(1, (height() - 4) / kColours);
    for (int i = 0; i < kColours; ++i)
        p.fillRect(QRect(2, 2 + i * h, width() - 4, h), toQColor(paletteColour(i)));
    // A black and a white frame, so the mark shows on every colour.
    const QRect mark(1, 1 + m_index * h, width() - 3, h + 1);
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(mark);
    p.setPen(QPen(Qt::white, 1, hasFocus() ? Qt::DotLine : Qt::SolidLine));
    p.drawRect(mark.adjusted(2, 2, -2, -2));
}

// A single click only moves the mark. Confirming needs OK, Enter or a double-click.
void ColourBars::mousePressEvent(QMouseEvent *event)
{
    setIndex(rowAt(int(event->position().y())));
}

void ColourBars::mouseDoubleClickEvent(QMouseEvent *event)
{
    setIndex(rowAt(int(event->position().y())));
    emit chosen();
}

void ColourBars::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Down) {
        setIndex(m_index + 1);
    } else if (event->key() == Qt::Key_Up) {
        setIndex(m_index - 1);
    } else {
        // Other keys are ignored here and reach the dialog, where Enter presses the default OK
        // button.
        QWidget::keyPressEvent(event);
    }
}

ColourPicker::ColourPicker(const QString &given, QWidget *parent) : QDialog(parent), m_given(given)
{
    setObjectName(QStringLiteral("F_SelColor"));
    setWindowTitle(QStringLiteral("Farbe wählen"));
    m_bars = new ColourBars(this);
    m_bars->setIndex(ColourStartIndex(given));
    auto *ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("B_OK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("B_Abbruch"));
    cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_bars, 1);
    layout->addLayout(buttons);
    // The dialog is fixed at its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The only place m_confirmed becomes true. Cancel, Escape or closing the window leave it
    // false.
    auto confirm = [this] {
        m_confirmed = true;
        accept();
    };
    connect(ok, &QPushButton::clicked, this, confirm);
    connect(m_bars, &ColourBars::chosen, this, confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString ColourPicker::result() const
{
    // Unconfirmed returns the given text verbatim, even text like "abc" that showed as index 0.
    return m_confirmed ? QString::number(m_bars->index()) : m_given;
}

void ColourPicker::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CenterForm(this);
    // Focus on the bars so the arrow keys work immediately.
    m_bars->setFocus(Qt::OtherFocusReason);
}

QString ChooseColour(QWidget *parent, const QString &given)
{
    // The return value of exec is not used; result() alone decides between the chosen index and
    // the given text.
    ColourPicker picker(given, parent);
    picker.exec();
    return picker.result();
}

} // namespace velmo
