// Shared by the X11 tests: the fixture's display, the desktop on it, real X clients and
// waiting for what they show.
#pragma once

#include "interpreter/expression.h"
#include "platform/x11/x11_desktop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace velmo::test {

// Waits for a condition, letting events through; true when it came true in time.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// Runs a helper program on the test display and returns its standard output.
inline QByteArray runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished();
    }
    return p.readAllStandardOutput();
}

class X11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString state = qEnvironmentVariable("VELMO_X11_STATE");
        if (state.isEmpty())
            GTEST_SKIP() << "needs the Xvfb fixture (run through ctest)";
        QFile file(state + QStringLiteral("/display"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the Xvfb fixture did not start";
        display = file.readAll().trimmed();
        qputenv("DISPLAY", display);
        // The terminals the tests start speak UTF-8.
        qputenv("LC_ALL", "C.UTF-8");
        desktop = X11Desktop::open(LikeMatch, display);
        ASSERT_TRUE(desktop);
        runTool(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
    }

    void TearDown() override
    {
        for (QProcess *p : std::as_const(clients)) {
            p->kill();
            p->waitForFinished(5000);
            delete p;
        }
        clients.clear();
    }

    // Starts an X client and waits until a window with that title is listed.
    WindowId startClient(const QString &program, const QStringList &args, const QString &title)
    {
        auto *p = new QProcess;
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(program, args);
        clients.append(p);
        WindowId found = 0;
        waitUntil([&] {
            for (const WindowInfo &w : desktop->windows()) {
                if (w.title == title)
                    found = w.id;
            }
            return found != 0;
        });
        return found;
    }

    // An xterm whose shell copies every byte typed into it to the file.
    WindowId startRecorder(const QString &title, const QString &file)
    {
        return startClient(QStringLiteral("xterm"),
                           {QStringLiteral("-u8"), QStringLiteral("-T"), title, QStringLiteral("-geometry"),
                            QStringLiteral("80x24+100+100"), QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                            QStringLiteral("stty -icanon -echo -isig -ixon -iexten min 1; exec cat > '%1'").arg(file)},
                           title);
    }

    QByteArray display;
    std::unique_ptr<X11Desktop> desktop;
    QList<QProcess *> clients;
};

} // namespace velmo::test
