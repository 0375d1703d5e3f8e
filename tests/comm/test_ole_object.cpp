// "OLEOBJEKT" in a VelmoRun process against a small object this test serves on a private bus.
#include "bus_fixture.h"
#include "comm/dbus_object.h"
#include "runtime/environment.h"
#include "script_builder.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QLocale>
#include <QScopeGuard>
#include <QThread>

using namespace velmo;
using namespace velmo::test;

namespace {

// Registered with ExportAllSlots and ExportAllProperties, each public slot becomes a D-Bus method
// of org.velmo.Probe and each Q_PROPERTY a property. Only Name has a setter, so Count and Ready
// are read-only. QDBusContext is inherited so that Hang can delay its reply.
class Probe : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.velmo.Probe")
    Q_PROPERTY(QString Name READ name WRITE setName)
    Q_PROPERTY(int Count READ count)
    Q_PROPERTY(bool Ready READ ready)
public:
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    int count() const { return 3; }
    bool ready() const { return true; }
    // Counts calls to Hang. The process test expects exactly one, so the script reached the hung
    // call once and did not repeat it.
    int hangs = 0;

public slots:
    QString Echo(const QString &text) { return QStringLiteral("Echo:") + text; }
    int Twice(int n) { return 2 * n; }
    double Half(int n) { return n / 2.0; }
    QStringList Parts() { return {QStringLiteral("a"), QStringLiteral("b")}; }
    // Never answers, as a service that hangs.
    QString Hang()
    {
        ++hangs;
        // With a delayed reply, QtDBus does not send the returned value. No reply is sent later
        // either, so the caller waits until its own call timeout.
        setDelayedReply(true);
        return {};
    }

private:
    // Starting value that the in-process test expects to read back through the script.
    QString m_name = QStringLiteral("Alt");
};

} // namespace

TEST(OleObject, ValuesBecomeTextByOneRule)
{
    {
        // With the German locale this guard sets for the block, booleans come out as the German
        // words and 2.5 with a decimal comma.
        LocaleGuard german(QLocale::German);
        EXPECT_EQ(DBusValueText(QVariant(true)), "Wahr");
        EXPECT_EQ(DBusValueText(QVariant(false)), "Falsch");
        EXPECT_EQ(DBusValueText(QVariant(42u)), "42");
        EXPECT_EQ(DBusValueText(QVariant(qlonglong(-7))), "-7");
        EXPECT_EQ(DBusValueText(QVariant(2.5)), "2,5");
        // A string list becomes its items joined by CR LF. In the process test this is why Parts
        // fills two lines of ole.txt.
        EXPECT_EQ(DBusValueText(QVariant(QStringList{"x", "y"})), "x\r\ny");
    }

    EXPECT_EQ(DBusValueFromText("Wahr", "b"), QVariant(true));
    EXPECT_EQ(DBusValueFromText("0", "b"), QVariant(false));
    // The second argument is a D-Bus signature. 300 does not fit the byte type y, -1 does not fit
    // the unsigned u, and the dictionary a{sv} has no text form, so each gives nullopt rather than
    // a clamped or partial value.
    EXPECT_EQ(DBusValueFromText("300", "y"), std::nullopt);
    EXPECT_EQ(DBusValueFromText("-1", "u"), std::nullopt);
    EXPECT_EQ(DBusValueFromText("12", "i"), QVariant(12));
    EXPECT_EQ(DBusValueFromText("x", "a{sv}"), std::nullopt);
}

TEST(OleObject, ScriptSetsCallsAndReadsAndAHungServiceOnlyCostsTheTimeout)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.ok());
    Probe probe;
    // Both export flags are needed, because the script sets and reads properties and calls slots
    // on the same path.
    ASSERT_TRUE(bus.connection->registerObject("/probe", &probe,
                                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(bus.connection->registerService("org.velmo.Probe"));

    Sandbox box;
    // The child process formats under German rules, which gives the Half 1,5 and Ready Wahr lines.
    box.env.insert("LC_ALL", "de_DE.UTF-8");
    // The script binds the object, sets Name through the lowercase name and writes each result to
    // ole.txt. It then rebinds to a target without the dbus: prefix, times the hung call with
    // Ticks and finally clears the binding. Member names match regardless of case, and an unknown
    // member gives empty text. The rejected rebinding leaves the previous object bound, as the
    // Noch line shows.
    writeFile(box.path("work") + "/ole.vlm", scriptText({
        "22\tOLEOBJEKT=dbus:org.velmo.Probe/probe#org.velmo.Probe",
        "22\tOLEOBJEKT.name=Neu",
        "8\tole.txt|Name [OLEOBJEKT.Name]|A",
        "8\tole.txt|Echo [OLEOBJEKT.echo hallo Welt]|A",
        "8\tole.txt|Twice [OLEOBJEKT.Twice 21]|A",
        "8\tole.txt|Half [OLEOBJEKT.Half 3]|A",
        "8\tole.txt|Count [OLEOBJEKT.Count] Ready [OLEOBJEKT.Ready]|A",
        "8\tole.txt|Parts [OLEOBJEKT.Parts]|A",
        "8\tole.txt|Fehlt [OLEOBJEKT.Gibtsnicht]|A",
        "22\tOLEOBJEKT=Word.Application",
        "8\tole.txt|Noch [OLEOBJEKT.Name]|A",
        "22\tStart=[Ticks]",
        "8\tole.txt|Hang [OLEOBJEKT.Hang]|A",
        "22\tDauer=[Rechne [Ticks]-[Start]]",
        "8\tole.txt|Dauer [Dauer]|A",
        "22\tOLEOBJEKT=",
        "8\tole.txt|Frei [OLEOBJEKT.Name]|A",
    }));
    VelmoProcess run(box, bus, "ole.vlm");
    // The bound is generous because the run includes one hung call that lasts a whole call
    // timeout.
    ASSERT_TRUE(run.waitForEnd(30000));
    EXPECT_EQ(run.process.exitCode(), 0);
    const QString err = QString::fromUtf8(run.process.readAllStandardError());
    // The rejected target is reported on standard error, not in ole.txt.
    EXPECT_TRUE(err.contains("OLEOBJEKT Word.Application")) << err.toStdString();

    // Splitting on CR LF turns the two-item Parts result into two lines. SkipEmptyParts drops only
    // empty strings, so lines such as "Fehlt " with a trailing space stay.
    QStringList lines = QString::fromUtf8(readFile(box.path("work") + "/ole.txt")).split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(probe.name(), "Neu");
    EXPECT_EQ(probe.hangs, 1);
    // That is 11 fixed lines plus the timing line, which sits at index 10 because Parts takes two
    // lines.
    ASSERT_EQ(lines.size(), 12) << lines.join(" / ").toStdString();
    const QString duration = lines.takeAt(10);
    // mid(6) skips the six characters of "Dauer " and leaves the milliseconds.
    const double ms = duration.mid(6).toDouble();
    // The hung call must cost about one call timeout: at least 4 s and less than 9 s.
    EXPECT_GE(ms, 4000) << duration.toStdString();
    EXPECT_LT(ms, 9000) << duration.toStdString();
    EXPECT_EQ(lines, (QStringList{"Name Neu", "Echo Echo:hallo Welt", "Twice 42", "Half 1,5", "Count 3 Ready Wahr",
                                  "Parts a", "b", "Fehlt ", "Noch Neu", "Hang ", "Frei "}));
}

// In one process with its interpreter: the end of a run releases the object, as a stop does.
// The only test here on this process's own session bus connection, made for it.
TEST(OleObject, TheEndOfARunReleasesIt)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.ok());
    // The object answers from a thread of its own, as the interpreter's calls block this one.
    QThread service;
    service.start();
    Probe probe;
    // With the object on the service thread, QtDBus dispatches calls to it there while this thread
    // is blocked inside ip.run().
    probe.moveToThread(&service);
    ASSERT_TRUE(bus.connection->registerObject("/probe", &probe, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(bus.connection->registerService("org.velmo.Probe"));
    // The guard is declared after probe and service, so it is destroyed first and the thread has
    // stopped before either goes away.
    const auto stopService = qScopeGuard([&service] {
        service.quit();
        service.wait();
    });
    // The interpreter makes its session bus connection in this process, so pointing the session
    // address at the private bus lets it find org.velmo.Probe.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());

    ScriptedHost host;
    Interpreter ip(&host);
    ComposeInterpreter(ip, {});
    // Keeps the end of a run from ending the program, so the same interpreter can run a second
    // script.
    ip.endsProgramOnStop = false;
    // This target has no #interface part, and reading Name still works.
    ip.script = makeScript({"22\tOLEOBJEKT=dbus:org.velmo.Probe/probe", "22\tA=[OLEOBJEKT.Name]"});
    ip.run();
    EXPECT_EQ(ip.GetVariable("A"), "Alt");
    ip.script = makeScript({"22\tB=[OLEOBJEKT.Name]"});
    ip.run();
    // The result is empty, not Alt, because the binding from the first run did not outlive that
    // run.
    EXPECT_EQ(ip.GetVariable("B"), "");
    // Unset so later tests in this process do not inherit the private bus address.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

#include "test_ole_object.moc"
