// Media files made by the tests: silent wave files (test_util.h), and a small video clip from GStreamer's
// test sources (skipped where gst-launch-1.0 is missing).
#pragma once

#include "test_util.h"

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace velmo::test {

// A motion-JPEG AVI of `frames` frames of one colour (a GStreamer test-source pattern such as
// "red", "green", "blue", "white"); false when the clip could not be made.
inline bool makeClip(const QString &path, int frames, int fps, const QString &pattern = QStringLiteral("red"),
                     int width = 64, int height = 48)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (tool.isEmpty())
        return false;
    QProcess p;
    p.start(tool, {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=%1").arg(frames),
                   QStringLiteral("pattern=%1").arg(pattern), QStringLiteral("!"),
                   QStringLiteral("video/x-raw,width=%1,height=%2,framerate=%3/1").arg(width).arg(height).arg(fps),
                   QStringLiteral("!"), QStringLiteral("jpegenc"), QStringLiteral("!"), QStringLiteral("avimux"),
                   QStringLiteral("!"), QStringLiteral("filesink"), QStringLiteral("location=%1").arg(path)});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace velmo::test
