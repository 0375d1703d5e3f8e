// "Taskleisten-Symbol" on the fixture's Xvfb: VelmoRun puts its icon into a real tray host
// (trayer, XEmbed), xdotool clicks it, and the script's click labels write a log.
#include "runtime/process_util.h"
#include "script/catalogue.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// Reads the display name from the file "display" in the folder named by VELMO_X11_STATE; an unset
// variable or unreadable file gives an empty name, on which both tests skip.
QString fixtureDisplay()
{
    const QString state = qEnvironmentVariable("VELMO_X11_STATE");
    if (state.isEmpty())
        return {};
    QFile f(state + QStringLiteral("/display"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().trimmed()) : QString();
}

// Runs a program against the given X display, waits up to 5 s and returns its trimmed standard
// output; a failed start or timeout gives whatever was read, often nothing.
QString x11(const QString &display, const QString &program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(e);
    p.start(program, args);
    p.waitForFinished(5000);
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

// Appends a word to the log file from a label.
QStringList handler(const QString &label, const QString &log)
{
    // Three script lines: the label, appending the label's own name to the log, and the return, so
    // the log shows which labels ran in order.
    return {QStringLiteral("%1\t%2").arg(Cmd::Marke).arg(label),
            QStringLiteral("%1\t%2|%3|A").arg(Cmd::SchreibeInDatei).arg(log, label),
            QStringLiteral("%1\t").arg(Cmd::Zurueck)};
}

// Ends a process when the scope ends, so a failing ASSERT leaves neither trayer nor VelmoRun
// running: terminate first, then kill if it is still alive after 5 s.
class Stopper {
public:
    explicit Stopper(QProcess &p) : m_p(p) {}
    ~Stopper()
    {
        if (m_p.state() == QProcess::NotRunning)
            return;
        m_p.terminate();
        if (!m_p.waitForFinished(5000)) {
            m_p.kill();
            m_p.waitForFinished(5000);
        }
    }

private:
    QProcess &m_p;
};

} // namespace

TEST(TrayX11, ClicksOnTheIconInATrayHostReachTheScript)
{
    const QString display = fixtureDisplay();
    if (display.isEmpty())
        GTEST_SKIP() << "needs the Xvfb fixture (run through ctest)";
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (trayer.isEmpty())
        GTEST_SKIP() << "needs trayer as the tray host";

    Sandbox box;
    const QString log = box.path("work") + QStringLiteral("/klicks.txt");
    // The script shows the icon, writes "bereit" and waits for events; "bereit" in the log tells
    // the test the icon command has run.
    QStringList lines = {QStringLiteral("%1\tVelmo-Test|E|").arg(Cmd::TaskleistenSymbol),
                         QStringLiteral("%1\t%2|bereit|A").arg(Cmd::SchreibeInDatei).arg(log),
                         QStringLiteral("%1\tE").arg(Cmd::Warte)};
    for (const char *label : {"Taskleiste_MaustasteLinks_unten", "Taskleiste_MaustasteLinks_oben",
                              "Taskleiste_MaustasteRechts_unten", "Taskleiste_MaustasteRechts_oben"})
        lines += handler(QLatin1String(label), log);
    writeFile(box.path("work") + QStringLiteral("/tray.vlm"), scriptText(lines));

    QProcessEnvironment env = box.env;
    env.remove(QStringLiteral("VELMO_CONSOLE"));
    // The run must use the X11 display below rather than the platform set for the tests.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")); // the XEmbed tray, not a StatusNotifier host
    env.insert(QStringLiteral("DISPLAY"), display);

    QProcess host;
    // Declared after host, so it is destroyed first and stops the process while the QProcess still
    // exists.
    Stopper stopHost(host);
    host.setProcessEnvironment(env);
    // trayer at the top right, sized to its contents, 32 pixels high.
    host.start(trayer, {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                        QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"),
                        QStringLiteral("32"), QStringLiteral("--SetDockType"), QStringLiteral("false")});
    ASSERT_TRUE(host.waitForStarted(5000));
    auto panel = [&] {
        return x11(display, QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"), QStringLiteral("trayer")})
            .section(u'\n', 0, 0);
    };
    // Polls up to 10 s for a visible trayer window; only the first window id of the search is
    // used.
    for (QDeadlineTimer d(10000); panel().isEmpty() && !d.hasExpired();)
        QThread::msleep(100);
    ASSERT_FALSE(panel().isEmpty()) << "trayer did not come up";

    QProcess run;
    Stopper stopRun(run);
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(box.path("work"));
    // Started in the work folder so the relative tray.vlm is found.
    run.start(binPath(QStringLiteral("VelmoRun")), {QStringLiteral("tray.vlm")});
    ASSERT_TRUE(run.waitForStarted(10000));
    auto logText = [&] { return QString::fromUtf8(readFile(log)).simplified(); };
    for (QDeadlineTimer d(15000); !logText().contains(QStringLiteral("bereit")) && !d.hasExpired();)
        QThread::msleep(100);
    ASSERT_TRUE(logText().contains(QStringLiteral("bereit"))) << run.readAllStandardError().toStdString();

    // The panel sizes itself to its one icon: its middle is the icon.
    QString geometry;
    // Polls every 200 ms for up to 10 s until the panel is at least 16 pixels wide, taken as a
    // sign the icon is embedded; on timeout the last geometry is used anyway.
    for (QDeadlineTimer d(10000); !d.hasExpired(); QThread::msleep(200)) {
        geometry = x11(display, QStringLiteral("xdotool"),
                       {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), panel()});
        // mid(w + 6) skips "WIDTH=" and section keeps that line only.
        const qsizetype w = geometry.indexOf(QStringLiteral("WIDTH="));
        if (w >= 0 && geometry.mid(w + 6).section(u'\n', 0, 0).toInt() >= 16)
            break;
    }
    // Gives 0 for a field missing from the geometry.
    auto field = [&geometry](const char *name) {
        for (const QString &l : geometry.split(u'\n')) {
            if (l.startsWith(QLatin1String(name) + u'='))
                return l.section(u'=', 1).toInt();
        }
        return 0;
    };
    const int x = field("X") + field("WIDTH") / 2, y = field("Y") + field("HEIGHT") / 2;
    // A click that comes before the embedded icon takes input is lost as a whole: try again.
    for (int attempt = 0; attempt < 3 && !logText().contains(QStringLiteral("Links_oben")); ++attempt) {
        QThread::msleep(500);
        x11(display, QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(x), QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
        for (QDeadlineTimer d(2000); !logText().contains(QStringLiteral("Links_oben")) && !d.hasExpired();)
            QThread::msleep(100);
    }
    // Wait beyond the double-click time, so the next click is a click of its own.
    QThread::msleep(700);
    // No mousemove: the pointer is still over the icon from the left click.
    x11(display, QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("3")});
    for (QDeadlineTimer d(5000); !logText().contains(QStringLiteral("Rechts_oben")) && !d.hasExpired();)
        QThread::msleep(100);
    // Each button must give exactly one press and one release label, in order, after "bereit".
    EXPECT_EQ(logText(), QStringLiteral("bereit Taskleiste_MaustasteLinks_unten Taskleiste_MaustasteLinks_oben "
                                        "Taskleiste_MaustasteRechts_unten Taskleiste_MaustasteRechts_oben"))
        << geometry.toStdString() << "\n" << qPrintable(logText());
}

TEST(TrayX11, WithoutATrayHostTheCommandDoesNothing)
{
    const QString display = fixtureDisplay();
    if (display.isEmpty())
        GTEST_SKIP() << "needs the Xvfb fixture (run through ctest)";
    // A running trayer, such as one left by the other test, would give the command a tray host.
    if (!x11(display, QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("trayer")}).isEmpty())
        GTEST_SKIP() << "a tray host runs on the display";
    Sandbox box;
    const QString log = box.path("work") + QStringLiteral("/log.txt");
    // Shows the icon, changes its tip and removes it, then writes "weiter"; without a tray host
    // each command must pass and the run must reach the last line.
    writeFile(box.path("work") + QStringLiteral("/tray.vlm"),
              scriptText({QStringLiteral("%1\tVelmo-Test|E|").arg(Cmd::TaskleistenSymbol),
                          QStringLiteral("%1\tNeuer Tip|E|").arg(Cmd::TaskleistenSymbol),
                          QStringLiteral("%1\t|F|").arg(Cmd::TaskleistenSymbol),
                          QStringLiteral("%1\t%2|weiter|A").arg(Cmd::SchreibeInDatei).arg(log)}));
    box.env.remove(QStringLiteral("VELMO_CONSOLE"));
    box.env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    box.env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    box.env.insert(QStringLiteral("DISPLAY"), display);
    // The run is expected to finish by itself with exit code 0.
    const ProcessResult r = box.run(binPath(QStringLiteral("VelmoRun")), {QStringLiteral("tray.vlm")});
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(readFile(log)).trimmed(), QStringLiteral("weiter"));
}
