// VelmoReg as a process: listing, export to a file and import into another store.
#include "platform/registry_store.h"
#include "runtime/process_util.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// Runs the VelmoReg binary as a child process in a Sandbox environment and checks exit codes,
// output and exported files. ToolResult holds what runTool collects; runTool closes the tool's
// input at once and kills a process still running after 30 seconds. The test seeds the default
// store, lists one root, exports everything, imports into a second store chosen with --datei and
// compares a re-export byte for byte.
struct ToolResult {
    int exitCode = -1;
    QString out, err;
};

ToolResult runTool(const Sandbox &box, const QStringList &args)
{
    QProcess p;
    p.setProcessEnvironment(box.env);
    p.start(binPath("VelmoReg"), args);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(RegistryTool, ListsExportsAndImports)
{
    Sandbox box;
    // The tool finds the store through XDG_DATA_HOME like VelmoRun.
    const QString storePath = box.path("data") + "/velmo/registry.sqlite";
    {
        RegistryStore store(storePath);
        store.setValue(RegistryRootKey::CurrentUser, "Software\\Firma", {"Name", RegType::String, RegistryStringData("Größe")});
        store.setValue(RegistryRootKey::LocalMachine, "Software\\Velmo\\Laufwerke", {"D", RegType::String, RegistryStringData("/media")});
        store.setValue(RegistryRootKey::CurrentUser, "Software\\Firma", {"Zahl", RegType::DWord, RegistryDWordData(10)});
    }

    // The lowercase path is printed in stored casing with the full root name; LocalMachine data is
    // left out because only HKCU was asked for.
    const ToolResult list = runTool(box, {"liste", "HKCU\\software"});
    EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_EQ(list.out, "HKEY_CURRENT_USER\\Software\n"
                        "HKEY_CURRENT_USER\\Software\\Firma\n"
                        "    Name  REG_SZ  Größe\n"
                        "    Zahl  REG_DWORD  0x0000000a (10)\n");

    const QString exported = box.path("work") + "/sicherung.reg";
    // Without a root the export covers every root and writes CRLF lines.
    ASSERT_EQ(runTool(box, {"export", exported}).exitCode, 0);
    const QByteArray text = readFile(exported);
    EXPECT_TRUE(text.startsWith("Windows Registry Editor Version 5.00\r\n"));
    EXPECT_TRUE(text.contains("[HKEY_LOCAL_MACHINE\\Software\\Velmo\\Laufwerke]\r\n\"D\"=\"/media\"\r\n"));

    const QString other = box.path("work") + "/andere.sqlite";
    const ToolResult imported = runTool(box, {"--datei", other, "import", exported});
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    // Export without a file name writes to standard output.
    EXPECT_EQ(runTool(box, {"--datei", other, "export"}).out.toUtf8(), text);

    writeFile(box.path("work") + "/kaputt.reg", "REGEDIT4\n[HKCU\\Neu]\n\"a\"=dword:zz\n");
    const ToolResult broken = runTool(box, {"--datei", other, "import", box.path("work") + "/kaputt.reg"});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_TRUE(broken.err.contains("Import abgebrochen, nichts geändert. Zeile 3: Ungültiger DWORD-Wert")) << broken.err.toStdString();

    EXPECT_EQ(runTool(box, {"hilfe"}).exitCode, 0);
    const ToolResult unknown = runTool(box, {"loeschen"});
    // An unknown command exits with 2, apart from the 1 of a failed import.
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.startsWith("Unbekannter Befehl: loeschen")) << unknown.err.toStdString();
}
