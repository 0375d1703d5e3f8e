// Media files made by the tests: a silent wave file, and a small video clip from GStreamer's
// test sources (skipped where gst-launch-1.0 is missing).
#pragma once

#include "test_util.h"

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace velmo::test {

// Silent 8 kHz mono 8-bit wave of the given length.
inline QByteArray silentWave(int ms)
{
    const quint32 samples = quint32(8 * ms);
    QByteArray b;
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](quint16 v) {
        b.append(char(v & 0xFF));
        b.append(char(v >> 8));
    };
    b += "RIFF";
    u32(36 + samples);
    b += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(8000);
    u16(1);
    u16(8);
    b += "data";
    u32(samples);
    b += QByteArray(int(samples), char(0x80));
    return b;
}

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
