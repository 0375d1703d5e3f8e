// "Taskleisten-Symbol": fields, tip and icon, and the click labels a script receives, driven
// through the icon's own click signal (the offscreen platform has no notification area, so the
// tests answer for its presence).
#include "display/tray_icon.h"
#include "runtime/environment.h"
#include "script_builder.h"
#include "test_util.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

const char *const kLabels[] = {"MaustasteLinks_unten",        "MaustasteLinks_oben",  "MaustasteLinks_Doppelklick",
                               "MaustasteRechts_unten",       "MaustasteRechts_oben", "MaustasteRechts_Doppelklick"};

class TrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ComposeInterpreter(ip, {});
        ip.endsProgramOnStop = false;
        SetTrayAvailability(ip, [] { return true; });
    }

    // Runs "Taskleisten-Symbol" lines, then waits for events; every click label appends its
    // name to [Log].
    void start(const QStringList &trayLines)
    {
        QStringList lines;
        for (const QString &l : trayLines)
            lines << line(Cmd::TaskleistenSymbol, l);
        lines << line(Cmd::Warte, QStringLiteral("E"));
        for (const char *label : kLabels) {
            lines << line(Cmd::Marke, QStringLiteral("Taskleiste_") + QLatin1String(label))
                  << line(Cmd::Setze, QStringLiteral("Log=[Log]%1,").arg(QLatin1String(label))) << line(Cmd::Zurueck);
        }
        lines << line(Cmd::Marke, QStringLiteral("Sprung")) << line(Cmd::Setze, QStringLiteral("Log=[Log]Sprung,"))
              << line(Cmd::Warte, QStringLiteral("E"));
        ip.script = makeScript(lines);
        ip.script.header.FileName = dir.filePath(QStringLiteral("skript.vlm"));
        ip.variables.clear();
        ip.run();
    }

    QString waitForLog(int entries)
    {
        QElapsedTimer clock;
        clock.start();
        while (ip.GetVariable(QStringLiteral("Log")).count(u',') < entries && clock.elapsed() < 3000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Anything beyond the expected entries would show up now.
        const qint64 settle = clock.elapsed() + 100;
        while (clock.elapsed() < settle)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        return ip.GetVariable(QStringLiteral("Log"));
    }

    void click(QSystemTrayIcon::ActivationReason reason)
    {
        QSystemTrayIcon *icon = TrayIconOf(ip);
        ASSERT_NE(icon, nullptr);
        emit icon->activated(reason);
    }

    QTemporaryDir dir;
    ScriptedHost host;
    Interpreter ip{&host};
};

QRgb iconColour(const QIcon &icon) { return icon.pixmap(16, 16).toImage().pixel(8, 8); }

} // namespace

TEST_F(TrayTest, FieldsTipAndRemoval)
{
    const QString longTip = QString(62, u'x') + QStringLiteral("😀") + QStringLiteral("mehr");
    const struct {
        const char *params;
        bool exists;
        QString tip;
    } cases[] = {
        {"Hallo|E|", true, QStringLiteral("Hallo")},
        {"Hallo|E", true, QStringLiteral("Hallo")}, // two fields: the last one is the options
        {"Hallo", false, QString()},
        {"Hallo|F|", false, QString()},
        {"Hallo||bild.ico", false, QString()},
        {"Hallo|I'E'|", false, QString()}, // E only as a letter, not inside a value
    };
    for (const auto &c : cases) {
        start({QString::fromUtf8(c.params)});
        QSystemTrayIcon *icon = TrayIconOf(ip);
        EXPECT_EQ(icon != nullptr, c.exists) << c.params;
        if (icon) {
            EXPECT_EQ(icon->toolTip(), c.tip) << c.params;
        }
        ip.StopRun(-1);
        EXPECT_EQ(TrayIconOf(ip), nullptr) << "the end of the run removes the icon";
    }

    // A second E changes only the tip, cut before a character that would not fit whole.
    start({QStringLiteral("Erst|E|"), longTip + QStringLiteral("|E|")});
    QSystemTrayIcon *icon = TrayIconOf(ip);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->toolTip(), QString(62, u'x'));
    start({QStringLiteral("Erst|E|"), QStringLiteral("Zweit|E|"), QStringLiteral("|F|")});
    EXPECT_EQ(TrayIconOf(ip), nullptr);
    EXPECT_TRUE(host.shown.isEmpty());
}

TEST_F(TrayTest, IconFileOrTheProgramIcon)
{
    QPixmap programPixmap(16, 16);
    programPixmap.fill(Qt::blue);
    QApplication::setWindowIcon(QIcon(programPixmap));
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.filePath(QStringLiteral("rot.ico")), "ICO"));
    writeFile(dir.filePath(QStringLiteral("kaputt.ico")), "kein Bild");

    const struct {
        const char *file;
        QRgb colour;
    } cases[] = {
        {"rot.ico", qRgb(255, 0, 0)},      // found beside the script
        {"ROT.ICO", qRgb(255, 0, 0)},      // case-blind
        {"fehlt.ico", qRgb(0, 0, 255)},    // missing
        {"kaputt.ico", qRgb(0, 0, 255)},   // unreadable
        {"rot.png", qRgb(0, 0, 255)},      // only .ICO files are loaded
        {"", qRgb(0, 0, 255)},
    };
    for (const auto &c : cases) {
        start({QStringLiteral("Tip|E|") + QLatin1String(c.file)});
        QSystemTrayIcon *icon = TrayIconOf(ip);
        ASSERT_NE(icon, nullptr) << c.file;
        EXPECT_EQ(iconColour(icon->icon()) & 0xFFFFFF, c.colour & 0xFFFFFF) << c.file;
        ip.StopRun(-1);
    }
    QApplication::setWindowIcon(QIcon());
}

TEST_F(TrayTest, ClicksBecomeLabelsInOrderAndNoneIsLost)
{
    start({QStringLiteral("Tip|E|")});
    // All in one go, before any of them is delivered.
    click(QSystemTrayIcon::Trigger);
    click(QSystemTrayIcon::MiddleClick);
    click(QSystemTrayIcon::Context);
    EXPECT_EQ(waitForLog(4), QStringLiteral("MaustasteLinks_unten,MaustasteLinks_oben,MaustasteRechts_unten,"
                                            "MaustasteRechts_oben,"));

    // Double clicks as the icon reports them: click, double click, release; two right clicks.
    ip.SetVariable(QStringLiteral("Log"), QString());
    click(QSystemTrayIcon::Trigger);
    click(QSystemTrayIcon::DoubleClick);
    click(QSystemTrayIcon::Trigger);
    click(QSystemTrayIcon::Context);
    click(QSystemTrayIcon::Context);
    EXPECT_EQ(waitForLog(8), QStringLiteral("MaustasteLinks_unten,MaustasteLinks_oben,MaustasteLinks_Doppelklick,"
                                            "MaustasteLinks_oben,MaustasteRechts_unten,MaustasteRechts_oben,"
                                            "MaustasteRechts_Doppelklick,MaustasteRechts_oben,"));
    ip.StopRun(-1);
}

TEST_F(TrayTest, APendingJumpAndAClickBothHappen)
{
    start({QStringLiteral("Tip|E|")});
    const int jump = ip.FindLabel(QStringLiteral("Sprung"));
    ASSERT_GE(jump, 0);
    ip.deferEvent(QString::number(jump + 1));
    click(QSystemTrayIcon::Trigger);
    const QString log = waitForLog(3);
    EXPECT_TRUE(log.contains(QStringLiteral("Sprung,"))) << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral("MaustasteLinks_unten,MaustasteLinks_oben,"))) << qPrintable(log);
    ip.StopRun(-1);
}

TEST_F(TrayTest, ClicksAfterTheRunOrWithoutATrayDoNothing)
{
    start({QStringLiteral("Tip|E|")});
    QSystemTrayIcon *icon = TrayIconOf(ip);
    ASSERT_NE(icon, nullptr);
    click(QSystemTrayIcon::Trigger);
    ip.StopRun(-1); // removes the icon and what it had queued
    EXPECT_EQ(waitForLog(0), QString());

    SetTrayAvailability(ip, [] { return false; });
    start({QStringLiteral("Tip|E|")});
    EXPECT_EQ(TrayIconOf(ip), nullptr);
    EXPECT_TRUE(host.shown.isEmpty());
    ip.StopRun(-1);
}
