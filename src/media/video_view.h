// The picture of a video device: the latest frame, painted scaled to the widget. Frames come
// from a QVideoSink, so the picture exists offscreen and under any X server alike.
#pragma once

#include <QImage>
#include <QWidget>

namespace velmo {

class VideoView : public QWidget {
    Q_OBJECT
public:
    explicit VideoView(QWidget *parent = nullptr);

    void setFrame(const QImage &frame);
    const QImage &frame() const { return m_frame; }
    int framesShown() const { return m_frames; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_frame;
    int m_frames = 0;
};

} // namespace velmo
