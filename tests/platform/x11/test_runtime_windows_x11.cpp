// VelmoRun's own windows on the X server as other programs see them: titles, class, stacking.
#include "runtime/process_util.h"
#include "x11_test_util.h"

#include <QRegularExpression>

using namespace velmo;
using namespace velmo::test;

namespace {

class RuntimeWindowsX11 : public X11Test {
protected:
    void TearDown() override
    {
        if (run.state() != QProcess::NotRunning) {
            run.kill();
            run.waitForFinished(5000);
        }
        X11Test::TearDown();
    }

    // Starts VelmoRun on the script with the fixture's display (not in console mode).
    void start(const QStringList &lines, const QString &title)
    {
        test::writeFile(box.path("work") + QStringLiteral("/fenster.vlm"), scriptText(lines, title));
        QProcessEnvironment env = box.env;
        env.remove(QStringLiteral("VELMO_CONSOLE"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        run.setProcessEnvironment(env);
        run.setWorkingDirectory(box.path("work"));
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(binPath(QStringLiteral("VelmoRun")), {QStringLiteral("fenster.vlm")});
        ASSERT_TRUE(run.waitForStarted(10000));
    }

    WindowId windowTitled(const QString &title)
    {
        WindowId found = 0;
        waitUntil([&] {
            for (const WindowInfo &w : desktop->windows())
                if (w.title == title)
                    found = w.id;
            return found != 0 || run.state() == QProcess::NotRunning;
        }, 20000);
        return found;
    }

    // Every title of a window the run has on the screen.
    QStringList titlesOfRun()
    {
        QStringList titles;
        for (const WindowInfo &w : desktop->windows())
            if (property(w.id, "_NET_WM_PID").contains(QString::number(run.processId())))
                titles << w.title;
        return titles;
    }

    QString property(WindowId id, const char *name)
    {
        return QString::fromUtf8(runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id),
                                                                  QString::fromLatin1(name)}))
            .trimmed();
    }

    Sandbox box;
    QProcess run;
};

// Short titles used to come out as "Ungültig !! — Titeltest", cut off in small boxes and no
// longer found by scripts that look for the window.
TEST_F(RuntimeWindowsX11, WindowTitlesAreTheScriptsOwn)
{
    start({QStringLiteral("39\tUngültig !!|C"), QStringLiteral("3\tText der Meldung|I0TKurz")},
          QStringLiteral("Titeltest"));
    const WindowId view = windowTitled(QStringLiteral("Ungültig !!"));
    const WindowId message = windowTitled(QStringLiteral("Kurz"));
    EXPECT_NE(view, 0u) << titlesOfRun().join(u'|').toStdString();
    EXPECT_NE(message, 0u) << titlesOfRun().join(u'|').toStdString();
    for (const QString &t : titlesOfRun())
        EXPECT_FALSE(t.contains(QStringLiteral("Titeltest"))) << t.toStdString();
    // The task goes by the script's title through the window class instead.
    for (const WindowId id : {view, message}) {
        const QString wmClass = id != 0 ? property(id, "WM_CLASS") : QString();
        EXPECT_TRUE(id == 0 || wmClass.endsWith(QStringLiteral("\"Titeltest\""))) << wmClass.toStdString();
    }
}

// A message box raised while a display window is kept on top used to open behind it, and the
// program looked frozen.
TEST_F(RuntimeWindowsX11, MessageBoxOpensAboveAnAlwaysOnTopWindow)
{
    start({QStringLiteral("39\tOben|W'120'H'90'TC"), QStringLiteral("3\tVorne?|I0TDavor")}, QStringLiteral("Stapel"));
    const WindowId view = windowTitled(QStringLiteral("Oben"));
    const WindowId message = windowTitled(QStringLiteral("Davor"));
    ASSERT_NE(view, 0u);
    ASSERT_NE(message, 0u);
    // Bottom to top, as the window manager stacks them.
    const auto stacking = [&] {
        const QString out = QString::fromLatin1(runTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}));
        QList<WindowId> ids;
        for (const QRegularExpressionMatch &m : QRegularExpression(QStringLiteral("0x[0-9a-f]+")).globalMatch(out))
            ids << m.captured().toULong(nullptr, 16);
        return ids;
    };
    EXPECT_TRUE(waitUntil([&] {
        const QList<WindowId> ids = stacking();
        return ids.contains(view) && ids.indexOf(message) > ids.indexOf(view);
    }, 5000)) << property(view, "_NET_WM_STATE").toStdString() << " / " << property(message, "_NET_WM_STATE").toStdString();
}

} // namespace
