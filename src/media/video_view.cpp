// VideoView: black until the first frame arrives.
#include "video_view.h"

#include <QPainter>

namespace velmo {

VideoView::VideoView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The picture takes no input: clicks reach the display window below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void VideoView::setFrame(const QImage &frame)
{
    if (frame.isNull())
        return;
    m_frame = frame;
    ++m_frames;
    update();
}

void VideoView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_frame.isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    p.drawImage(rect(), m_frame);
}

} // namespace velmo
