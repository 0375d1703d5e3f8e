// Two VelmoRun processes write different entries of one INI file and one registry key at the
// same time; afterwards every entry is there. Both wait at a start gate until the other runs
// too, so a slow start cannot let one finish before the other begins.
#include "platform/private_profile.h"
#include "platform/registry_store.h"
#include "runtime/process_util.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

TEST(IniRegistryProcesses, ConcurrentWritersLoseNothing)
{
    // Each writer makes 200 entries, so the INI section and the registry key must each end with
    // 400.
    constexpr int kWrites = 200;
    Sandbox box;
    ASSERT_TRUE(box.dir.isValid());
    QList<QProcess *> processes;
    for (const char *who : {"a", "b"}) {
        const QString script = box.path("work") + QStringLiteral("/%1.vlm").arg(QLatin1String(who));
        writeFile(script, scriptText({
                              QStringLiteral("28\tbereit.ini|Bereit|%1|1|").arg(QLatin1String(who)),
                              QStringLiteral("31\tA'[Datei.Existiert los.txt]=-1'"),
                              QStringLiteral("33\t|Z'I'S'1'E'%1'").arg(kWrites),
                              QStringLiteral("28\tgemeinsam.ini|Abschnitt|%1[I]|Wert [I]|").arg(QLatin1String(who)),
                              QStringLiteral("26\tSoftware\\Gemeinsam|%1[I]|[I]|U").arg(QLatin1String(who)),
                              QStringLiteral("34\t"),
                          }));
        // The processes are plain heap objects and are deleted in the loop that waits for them.
        auto *p = new QProcess;
        // box.env points the program's folders into the sandbox. Relative INI names then land in
        // config/velmo and the registry in data/velmo/registry.sqlite, which is where the checks
        // below look.
        p->setProcessEnvironment(box.env);
        p->setWorkingDirectory(box.path("work"));
        processes << p;
        p->start(binPath("VelmoRun"), {script});
    }
    const QString ready = box.path("config") + QStringLiteral("/velmo/bereit.ini");
    QElapsedTimer waited;
    waited.start();
    // Poll every 20 ms, for at most 30 s, until both names are in the gate section.
    while (ProfileEntries(ready, QStringLiteral("Bereit")).size() < 2 && waited.elapsed() < 30000)
        QThread::msleep(20);
    EXPECT_EQ(ProfileEntries(ready, QStringLiteral("Bereit")).size(), 2) << "both writers reach the start gate";
    // Creating los.txt releases both writers at about the same time.
    writeFile(box.path("work") + QStringLiteral("/los.txt"), "los");
    for (QProcess *p : processes) {
        // A process still running after 120 s is killed before delete, so no running QProcess is
        // destroyed.
        EXPECT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished();
        }
        delete p;
    }

    const QString ini = box.path("config") + QStringLiteral("/velmo/gemeinsam.ini");
    RegistryStore store(box.path("data") + QStringLiteral("/velmo/registry.sqlite"));
    // The totals show that neither process overwrote the other's entries. The per-entry checks
    // below then catch lost or mixed-up values.
    EXPECT_EQ(ProfileEntries(ini, QStringLiteral("Abschnitt")).size(), 2 * kWrites);
    EXPECT_EQ(store.values(RegistryRootKey::CurrentUser, QStringLiteral("Software\\Gemeinsam")).size(), 2 * kWrites);
    for (const char *who : {"a", "b"}) {
        for (int i = 1; i <= kWrites; ++i) {
            const QString name = QLatin1String(who) + QString::number(i);
            EXPECT_EQ(GetProfileString(ini, QStringLiteral("Abschnitt"), name, QString()),
                      QStringLiteral("Wert %1").arg(i));
            const auto v = store.value(RegistryRootKey::CurrentUser, QStringLiteral("Software\\Gemeinsam"), name);
            ASSERT_TRUE(v.has_value()) << name.toStdString();
            EXPECT_EQ(RegistryStringText(v->data), QString::number(i));
        }
    }
}

TEST(IniRegistryProcesses, DriveLettersComeFromTheRegistryAtStart)
{
    Sandbox box;
    {
        RegistryStore store(box.path("data") + QStringLiteral("/velmo/registry.sqlite"));
        // Drive K is mapped to the work folder under LocalMachine. The script's K:\laufwerk.ini
        // must resolve through this value, which VelmoRun reads when it starts.
        store.setValue(RegistryRootKey::LocalMachine, QStringLiteral("Software\\Velmo\\Laufwerke"),
                       {QStringLiteral("K"), RegType::String, RegistryStringData(box.path("work"))});
    }
    const QString script = box.path("work") + QStringLiteral("/k.vlm");
    writeFile(script, scriptText({QStringLiteral("28\tK:\\laufwerk.ini|S|e|w|")}));
    const ProcessResult r = box.run(binPath("VelmoRun"), {script});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The new file is written with CRLF line ends.
    EXPECT_EQ(readFile(box.path("work") + QStringLiteral("/laufwerk.ini")), "[S]\r\ne=w\r\n");
}
