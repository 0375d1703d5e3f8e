// The parts of DDE, dialling and joysticks that need no bus: bus names, the Program Manager's
// command language, "DDE senden" to the built-in Program Manager, "NUMMERWÄHLEN" through a
// tel: handler of the test, and joystick records read from a file.
#include "bus_fixture.h"
#include "comm/dde_names.h"
#include "comm/telephony.h"
#include "commands/system/dialog_test_util.h"
#include "commands/system/progman_server.h"
#include "commands/system/start_menu.h"
#include "commands/system/start_menu_groups.h"
#include "commands/system/test_xdg_sandbox.h"
#include "platform/joystick.h"

#include <QDir>
#include <QFile>
#include <linux/joystick.h>

using namespace velmo;
using namespace velmo::test;

TEST(DdeNames, ElementsAreCaseBlindAndValidOnTheBus)
{
    // Each case pairs a name with the bus element expected for it; the empty name becomes a lone
    // underscore, so an element is never empty.
    const struct {
        const char *name;
        const char *element;
    } cases[] = {
        {"VelmoRun", "VELMORUN"},      {"velmo", "VELMO"},         {"Zweites Thema", "ZWEITES_0020THEMA"},
        {"Größe", "GR_00D6_00DFE"},       {"9Leben", "_9LEBEN"},      {"", "_"},
        {"a_b", "A_005FB"},            {"x.y", "X_002EY"},
    };
    // Upper-cased letters pass through, and everything else becomes an underscore plus four hex
    // digits of its code point, e.g. the space in "Zweites Thema" gives _0020. The underscore
    // itself is escaped ("a_b" gives A_005FB), so an escape can never be misread, and a leading
    // digit gets an underscore in front ("9Leben" gives _9LEBEN).
    for (const auto &c : cases)
        EXPECT_EQ(DdeNameElement(QString::fromUtf8(c.name)), QString::fromUtf8(c.element)) << c.name;
    // The per-process name is the shared name of program and topic followed by ".P" and the
    // process id, here 42.
    EXPECT_EQ(DdeProcessBusName("VelmoRun", "Velmo", 42), "org.velmo.Dde.VELMORUN.VELMO.P42");
}

TEST(ProgmanCommands, ParseQuotesAndRejectsBrokenText)
{
    // Covers leading blanks, no blanks between brackets, an argument without parentheses, and
    // blanks after a quoted argument.
    const auto parsed = ParseProgmanCommands(
        QStringLiteral(" [CreateGroup(Zubehör, gruppe.grp)] [AddItem(\"\"\"/opt/mein prog\"\" -x\", \"a, (b)\" )][Reload]"));
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->size(), 3);
    EXPECT_EQ((*parsed)[0].name, "CreateGroup");
    EXPECT_EQ((*parsed)[0].args, (QStringList{"Zubehör", "gruppe.grp"}));
    // Inside quotes a doubled quote stands for one quote, and commas and parentheses stay part of
    // the argument.
    EXPECT_EQ((*parsed)[1].args, (QStringList{"\"/opt/mein prog\" -x", "a, (b)"}));
    EXPECT_TRUE((*parsed)[2].args.isEmpty());

    // Refused in order: empty text, no brackets, an unclosed parenthesis, a missing command name,
    // an unterminated quote and trailing text after the last bracket.
    for (const char *broken : {"", "CreateGroup(x)", "[CreateGroup(x]", "[(x)]", "[A(\"offen)]", "[A(x)] rest"})
        EXPECT_FALSE(ParseProgmanCommands(QString::fromUtf8(broken)).has_value()) << broken;

    // What the commands write is read back unchanged, whatever it holds.
    const QStringList args{"a\"b", "c,d", " e ", ""};
    // Quotes, commas, surrounding blanks and an empty argument must all survive being written and
    // parsed again.
    const auto round = ParseProgmanCommands(ProgmanCommandText("AddItem", args));
    ASSERT_TRUE(round.has_value());
    EXPECT_EQ(round->first().args, args);
}

namespace {

class InProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No bus at all: only the built-in server can answer.
        m_busAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // Removing the address makes any bus-based DDE impossible, so whatever answers must come
        // from inside the process.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    void TearDown() override
    {
        // An address that was unset before the test stays unset afterwards.
        if (!m_busAddress.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress);
    }

    XdgSandbox sandbox;
    ScriptedHost host;
    // Declared after host, so it is built after host and can use it.
    ScriptRun r{host};

private:
    QByteArray m_busAddress;
};

} // namespace

TEST_F(InProcess, DdeToTheProgramManagerMakesGroupsAndListsThem)
{
    // The server and topic are written in different cases on the first two lines and still reach
    // the same Program Manager, which shows the names are compared case-blind.
    r.run({
        "48\tShowGroup(Zubehör,1)|X'ProgMan'T'ProgMan'KE",
        "48\tCreateGroup(\"Zweite, Gruppe\")|X'PROGMAN'T'progman'KE",
        "22\tVorher=[DDE]",
        "48\t|X'ProgMan'T'ProgMan'I'ProgMan'R",
    });
    EXPECT_TRUE(r.ranToEnd());
    EXPECT_TRUE(host.shown.isEmpty()) << host.shown.value(0).text.toStdString();
    // ShowGroup of a group that did not yet exist leaves it in the start menu as well.
    EXPECT_EQ(StartMenuGroups().value_or(QStringList()), (QStringList{"Zubehör", "Zweite, Gruppe"}));
    // The value read before the request is still empty, so nothing is filled in until the request
    // is made.
    EXPECT_EQ(r.var("Vorher"), "");
    // The request on item ProgMan lists the groups, each ended by CRLF.
    EXPECT_EQ(r.ip.DdeText, "Zubehör\r\nZweite, Gruppe\r\n");
    // The answer is also what this program offers from now on.
    EXPECT_EQ(r.ip.DdeItem, r.ip.DdeText);
}

TEST_F(InProcess, FailingStepsGiveOneDdeErrorAfterTheRest)
{
    // Answers the single error dialog that the failing first step is expected to raise.
    host.queueAnswer(Answer::Ignore);
    r.run({
        "48\tUnsinn()|X'Gibt'T'Es nicht'I'L_DDE'KEPR",
        "48\tCreateGroup(Danach)|X'ProgMan'T'ProgMan'KE",
    });
    EXPECT_TRUE(r.ranToEnd());
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_TRUE(host.shown[0].text.startsWith("DDE-Fehler"));
    EXPECT_EQ(host.shown[0].title, "Fehler ");
    // The second step still ran after the first one failed.
    EXPECT_EQ(StartMenuGroups().value_or(QStringList()), QStringList{"Danach"});

    // An unknown Program Manager command fails too; with "Fehler zeigen" off nothing is shown.
    host.shown.clear();
    // The first line switches "Fehler zeigen" off before both failing steps.
    r.run({"25\tNein", "48\tUnsinn()|X'ProgMan'T'ProgMan'KE", "48\tx|X'Gibt'T'Es nicht'E"});
    EXPECT_TRUE(r.ranToEnd());
    EXPECT_TRUE(host.shown.isEmpty());
}

// "Startmenü-Eintrag" through the same server: a group that cannot be made gets no entry, and
// the entry does not land in the group that was active before either.
TEST_F(InProcess, StartMenuEntryOfAGroupThatCannotBeMadeGoesNowhere)
{
    // A folder takes the path of the group's .directory file, so creating group Neu must fail.
    QDir().mkpath(DesktopDirectoriesFolder() + "/velmo-Neu.directory"); // a folder where the file belongs
    // The third entry names no group, so it goes to the current group, which must still be Alt
    // after Neu failed.
    r.run({"43\t/bin/sh|Eins|Alt|alt.grp|N", "43\t/bin/sh|Zwei|Neu|neu.grp|N", "43\t/bin/sh|Drei|||N"});
    EXPECT_TRUE(r.ranToEnd());
    const QStringList entries = Progman::GroupEntries("Alt");
    // Exactly two entries, in creation order, prove that Zwei landed neither in Alt nor anywhere
    // else.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(QString::fromUtf8(readFile(entries[0])).contains("\nName=Eins\n"));
    EXPECT_TRUE(QString::fromUtf8(readFile(entries[1])).contains("\nName=Drei\n"));
    EXPECT_FALSE(StartMenuGroups().value_or(QStringList()).contains("Neu"));
}

namespace {

// A tel: handler of the test, found through mimeapps.list; it writes its arguments to a file.
class Dialling : public InProcess {
protected:
    void SetUp() override
    {
        InProcess::SetUp();
        // Pointing the system XDG folders at a folder that does not exist keeps the machine's own
        // tel: handlers from being found; only the sandbox's home folders remain.
        for (const char *name : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
            m_saved.append({name, qgetenv(name)});
            qputenv(name, sandbox.path("none").toUtf8());
        }
        out = sandbox.dir.filePath("called.txt");
        const QString handler = sandbox.dir.filePath("wählen.sh");
        // The handler writes to a .tmp file and renames it, so called() never sees a half-written
        // file.
        writeFile(handler, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + out.toUtf8() + ".tmp\"\nmv \"" + out.toUtf8()
                               + ".tmp\" \"" + out.toUtf8() + "\"\n");
        // Without the owner's execute bit the handler could not be started.
        QFile::setPermissions(handler, QFile::permissions(handler) | QFileDevice::ExeOwner);
        const QString apps = sandbox.path("XDG_DATA_HOME") + "/applications";
        QDir().mkpath(apps);
        // Exec passes --anruf and then the tel: URL (%u) as two separate arguments.
        writeFile(apps + "/telefon.desktop", "[Desktop Entry]\nType=Application\nName=Telefon\nExec=\"" + handler.toUtf8()
                                                 + "\" --anruf %u\n");
        mimeapps = sandbox.path("XDG_CONFIG_HOME") + "/mimeapps.list";
        QDir().mkpath(sandbox.path("XDG_CONFIG_HOME"));
        writeFile(mimeapps, "[Default Applications]\nx-scheme-handler/tel=telefon.desktop\n");
    }
    void TearDown() override
    {
        for (const auto &[name, value] : std::as_const(m_saved))
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
        InProcess::TearDown();
    }

    QString called() const
    {
        // Waits up to 10 s, because the handler runs as a separate process.
        if (!QTest::qWaitFor([this] { return QFile::exists(out); }, 10000))
            return QStringLiteral("(nicht aufgerufen)");
        const QString text = QString::fromUtf8(readFile(out));
        // Removing the file lets the next case wait for a fresh call.
        QFile::remove(out);
        return text;
    }

    QString out;
    QString mimeapps;

private:
    QList<std::pair<const char *, QByteArray>> m_saved;
};

} // namespace

TEST_F(Dialling, NumbersAreCheckedEncodedAndHandedToTheHandlerWithoutAShell)
{
    const struct {
        const char *value;
        const char *passed; // nullptr: refused as invalid
    } cases[] = {
        {"0123 45678, Amt, Kommentar, App", "tel:0123%2045678"},
        {" +49 (30) 123-45/6.7*8#9p1w2 ", "tel:+49%20(30)%20123-45%2F6.7*8%239p1w2"},
        {"0123; touch gehackt", nullptr},
        {"$(reboot)", nullptr},
        {"", nullptr},
        {"+-()", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        host.shown.clear();
        r.run({QStringLiteral("22\tNummerWählen=") + QString::fromUtf8(c.value)});
        EXPECT_TRUE(r.ranToEnd());
        if (c.passed) {
            EXPECT_TRUE(host.shown.isEmpty());
            EXPECT_EQ(called(), "--anruf\n" + QString::fromUtf8(c.passed) + "\n");
        } else {
            ASSERT_EQ(host.shown.size(), 1);
            EXPECT_TRUE(host.shown[0].text.startsWith("Ungültige Telefonnummer."));
            EXPECT_EQ(host.shown[0].title, "Fehler Fehler beim Wählen");
        }
    }
    // Even the refused cases must not have run "touch", which shows no shell was involved.
    EXPECT_FALSE(QFile::exists(sandbox.dir.filePath("gehackt")));
}

TEST_F(Dialling, WithoutAHandlerTheMessageSaysSo)
{
    QFile::remove(mimeapps);
    r.run({"22\tNummerWählen=0123"});
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_TRUE(host.shown[0].text.startsWith("Keine Wählanwendung gefunden."));
    host.shown.clear();
    r.run({"25\tNein", "22\tNummerWählen=0123"});
    // With error display off, the missing handler shows nothing and creates no NUMMERWÄHLEN
    // variable.
    EXPECT_TRUE(host.shown.isEmpty());
    EXPECT_FALSE(r.ip.variables.contains("NUMMERWÄHLEN"));
}

TEST(Joystick, StateFromTheDeviceRecords)
{
    QTemporaryDir dir;
    const QString device = dir.filePath("js0");
    QByteArray records;
    const auto add = [&records](quint8 type, quint8 number, qint16 value) {
        js_event e{};
        e.type = type;
        e.number = number;
        e.value = value;
        records.append(reinterpret_cast<const char *>(&e), sizeof e);
    };
    // An axis value v is reported as v + 32768: -32767 gives 1, 0 gives 32768 and 32767 gives
    // 65535.
    add(JS_EVENT_AXIS | JS_EVENT_INIT, 0, -32767);
    add(JS_EVENT_AXIS | JS_EVENT_INIT, 1, 0);
    add(JS_EVENT_AXIS | JS_EVENT_INIT, 2, 32767);
    add(JS_EVENT_AXIS | JS_EVENT_INIT, 3, 100); // a fourth axis has no placeholder
    // Buttons 0, 1 and 2 pressed give the bits 1 + 2 + 4 = 7.
    add(JS_EVENT_BUTTON | JS_EVENT_INIT, 0, 1);
    add(JS_EVENT_BUTTON | JS_EVENT_INIT, 1, 1);
    add(JS_EVENT_BUTTON | JS_EVENT_INIT, 2, 1);
    // The later release of button 1 clears bit 2, so the expected mask is 7 - 2 = 5.
    add(JS_EVENT_BUTTON, 1, 0); // released after opening
    writeFile(device, records);

    const std::optional<JoystickState> s = ReadJoystick(device);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->x, 1);
    EXPECT_EQ(s->y, 32768);
    EXPECT_EQ(s->z, 65535);
    EXPECT_EQ(s->buttons, 5u);
    // A device that does not exist gives no state at all instead of zeros.
    EXPECT_FALSE(ReadJoystick(dir.filePath("js9")).has_value());
}

TEST_F(InProcess, JoystickPlaceholdersAreZeroWithoutOne)
{
    // A real joystick would make the placeholders nonzero, so the test only runs on machines
    // without one.
    if (QFile::exists(JoystickDevice(1)))
        GTEST_SKIP() << "this machine has a joystick";
    // Covers the count, the default joystick, joystick 2, an out-of-range number 99 and the
    // buttons, all of which must read 0.
    r.run({"22\tJ=[Joystick.Anzahl] [Joystick.X] [Joystick.Y 2] [Joystick.Z 99] [Joystick.Buttons]"});
    EXPECT_EQ(r.var("J"), "0 0 0 0 0");
}
