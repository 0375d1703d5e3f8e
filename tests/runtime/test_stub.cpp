// VelmoStub as a process: its messages, finding the runtime through the registration and
// through its own folder, and the arguments it hands on.
#include "process_util.h"
#include "platform/registry_store.h"
#include "script/executable.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

class StubProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nothing on PATH may answer for the runtime.
        box.env.insert(QStringLiteral("PATH"), box.path("none"));
        QDir(box.dir.path()).mkpath(QStringLiteral("app"));
    }

    // A small executable: a stub copy with a script appended.
    QString smallExe(const QString &name, const QStringList &lines)
    {
        Script s;
        s.header.Title = QStringLiteral("Klein");
        for (const QString &l : lines)
            s.appendLine({l.section(u'\t', 0, 0).toInt(), l.section(u'\t', 1), 0});
        const QString target = box.path("app") + u'/' + name;
        EXPECT_TRUE(AppendScriptToCopy(binPath("VelmoStub"), target, s, SearchContext()));
        return target;
    }

    // A stand-in runtime that writes down its arguments into path + ".out".
    static void writeFakeRuntime(const QString &path)
    {
        writeFile(path, "#!/bin/sh\nPATH=/usr/bin:/bin\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.out.tmp\"\n"
                        "mv \"$0.out.tmp\" \"$0.out\"\n");
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // The open command of the script file type, as the file-type registration writes it.
    void registerInStore(const QString &runtime)
    {
        RegistryStore store(box.path("data") + QStringLiteral("/velmo/registry.sqlite"));
        ASSERT_TRUE(store.setValue(RegistryRootKey::ClassesRoot, QStringLiteral("Velmo-Skript\\Shell\\Open\\Command"),
                                   {QString(), RegType::String,
                                    RegistryStringData(u'"' + runtime + QStringLiteral("\" \"%1\""))}));
    }

    // Polls a file that a detached process writes.
    static QByteArray waitForFile(const QString &path, const QByteArray &until)
    {
        QElapsedTimer t;
        t.start();
        QByteArray content;
        while (t.elapsed() < 15000) {
            content = readFile(path);
            if (content.contains(until))
                break;
            QThread::msleep(20);
        }
        return content;
    }

    Sandbox box;
};

TEST_F(StubProcess, MessagesWhenSomethingIsMissing)
{
    const QString bare = box.path("app") + "/leer.exe";
    QFile::copy(binPath("VelmoStub"), bare);
    const ProcessResult noScript = box.run(bare, {});
    EXPECT_EQ(noScript.exitCode, 1);
    EXPECT_TRUE(noScript.err.contains("[Fehler] Kein Skript enthalten!")) << noScript.err.toStdString();

    const ProcessResult noRuntime = box.run(smallExe("klein.exe", {"6\tx"}), {});
    EXPECT_EQ(noRuntime.exitCode, 1);
    EXPECT_TRUE(noRuntime.err.contains("[Fehler] Laufzeit-Modul nicht gefunden!")) << noRuntime.err.toStdString();
}

TEST_F(StubProcess, RegisteredRuntimeGetsOwnFilePositionAndArguments)
{
    // A stand-in runtime that writes down its arguments, in a folder with a blank.
    QDir(box.dir.path()).mkpath(QStringLiteral("mein rt"));
    const QString fake = box.path("mein rt") + "/fake run";
    writeFakeRuntime(fake);
    QDir(box.path("data")).mkpath(QStringLiteral("applications"));
    writeFile(box.path("data") + "/applications/velmo-run.desktop",
              "[Desktop Entry]\nType=Application\nName=VelmoRun\nExec=\"" + fake.toUtf8() + "\" %f\n");
    writeFile(box.path("config") + "/mimeapps.list",
              "[Added Associations]\napplication/x-velmo-script=other.desktop\n"
              "[Default Applications]\napplication/x-velmo-script=fehlt.desktop;velmo-run.desktop;\n");

    const QString exe = smallExe("klein.exe", {"6\tx"});
    const ProcessResult r = box.run(exe, {"a b", "/Gx", "c"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const qint64 base = QFileInfo(binPath("VelmoStub")).size();
    const QByteArray expected = exe.toUtf8() + "\n/O" + QByteArray::number(base + 1) + "\na b\n/Gx\nc\n";
    EXPECT_EQ(waitForFile(fake + ".out", "\nc\n"), expected);
}

TEST_F(StubProcess, RegistryEntryOfTheFileTypeComesFirst)
{
    QDir(box.dir.path()).mkpath(QStringLiteral("mein rt"));
    const QString fake = box.path("mein rt") + "/fake run";
    writeFakeRuntime(fake);
    // Both a desktop default and a runtime next to the executable are passed over.
    writeFile(box.path("config") + "/mimeapps.list",
              "[Default Applications]\napplication/x-velmo-script=fehlt.desktop;\n");
    QFile::copy(binPath("VelmoRun"), box.path("app") + "/VelmoRun");
    registerInStore(fake);

    const QString exe = smallExe("klein.exe", {"6\tx"});
    const ProcessResult r = box.run(exe, {"p"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const qint64 base = QFileInfo(binPath("VelmoStub")).size();
    EXPECT_EQ(waitForFile(fake + ".out", "\np\n"), exe.toUtf8() + "\n/O" + QByteArray::number(base + 1) + "\np\n");

    // A registered runtime that is gone is reported, not replaced by another one.
    registerInStore(box.path("weg") + "/VelmoRun");
    const ProcessResult gone = box.run(exe, {});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_TRUE(gone.err.contains("[Fehler] Laufzeit-Modul nicht gefunden!")) << gone.err.toStdString();
}

TEST_F(StubProcess, RuntimeInTheProgramFolderRunsTheScript)
{
    QFile::copy(binPath("VelmoRun"), box.path("app") + "/VelmoRun");
    const QString exe = smallExe("klein.SCR", {"6\t[CmdLine]"});
    QProcess p;
    p.setProcessEnvironment(box.env);
    p.setWorkingDirectory(box.path("work"));
    // The detached runtime inherits this file as its error output.
    p.setStandardErrorFile(box.path("stderr.txt"));
    p.start(exe, {"/s", "x y"});
    ASSERT_TRUE(p.waitForFinished(15000));
    EXPECT_EQ(p.exitCode(), 0);
    const QByteArray err = waitForFile(box.path("stderr.txt"), "nicht gefunden!");
    // The arguments after "/O" end the runtime's switches and reach the script unchanged.
    EXPECT_TRUE(QString::fromUtf8(err).contains(jumpMessage("/s \"x y\""))) << err.toStdString();
}

TEST_F(StubProcess, PlantedRuntimesInTheCurrentFolderOrUnderOtherNamesNeverRun)
{
    // Look-alikes in the folder the stub is started from, in a relative search-path entry and
    // under the Windows name along the path; the genuine runtime lies beside the stub.
    const QString work = box.path("work");
    const QString bin = box.path("bin");
    QDir().mkpath(bin);
    const QStringList planted{work + "/velmorun.exe", work + "/VELMORUN", work + "/VelmoRun.EXE",
                              work + "/VelmoRun", bin + "/VelmoRun.EXE"};
    for (const QString &f : planted)
        writeFakeRuntime(f);
    box.env.insert(QStringLiteral("PATH"), QStringLiteral(".:") + bin);
    const QString genuine = box.path("app") + "/VelmoRun";
    writeFakeRuntime(genuine);
    const QString exe = smallExe("klein.exe", {"6\tx"});

    ProcessResult r = box.run(exe, {"eins"}, work);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(waitForFile(genuine + ".out", "\neins\n").endsWith("\neins\n"));

    // Without one beside the stub: the exact name along the path, still nothing planted.
    QFile::remove(genuine);
    const QString onPath = bin + "/VelmoRun";
    writeFakeRuntime(onPath);
    r = box.run(exe, {"zwei"}, work);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(waitForFile(onPath + ".out", "\nzwei\n").endsWith("\nzwei\n"));

    QFile::remove(onPath);
    r = box.run(exe, {}, work);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("[Fehler] Laufzeit-Modul nicht gefunden!")) << r.err.toStdString();
    for (const QString &f : planted)
        EXPECT_FALSE(QFileInfo::exists(f + ".out")) << f.toStdString();
}

} // namespace
