// Export files as the platform's registry editors write them, imported with VelmoReg into the
// sandbox's store, then read back with "Reg. lesen" in a VelmoRun script and with "liste"; each
// store is exported and imported again into a second store, which must list the same.
#include "process_util.h"

#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// Exit code and both output channels of one VelmoReg run.
struct ToolRun {
    int exitCode = -1;
    QString out, err;
};

// Runs VelmoReg with the sandbox's environment. Closing the write channel at once gives the tool
// end of input if it reads standard input. After 30 s the process is killed and waited for.
ToolRun runReg(const Sandbox &box, const QStringList &args)
{
    QProcess p;
    p.setProcessEnvironment(box.env);
    p.start(binPath(QStringLiteral("VelmoReg")), args);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// A value of HKEY_CURRENT_USER\T and what "Reg. lesen" gives for it.
struct Read {
    // An empty name is the key's default value: @="Vorgabe" is read back with name "".
    const char *name;
    // An empty text means the value is not there, as for "weg", which a later line deletes.
    const char *text;
};

struct ImportCase {
    const char *title;
    QByteArray file;
    std::vector<Read> reads;
    const char *listing;     // "VelmoReg liste" after the import
    // An empty string means the import must succeed with nothing on standard error.
    const char *error = "";  // set: the import fails with this text and changes nothing
};

// Real files come as UTF-16 with its mark and CR LF line ends.
QByteArray utf16File(const char *text)
{
    // Line ends become CR LF before encoding. Each UTF-16 code unit is then written low byte
    // first, after the FF FE byte order mark of UTF-16LE.
    const QString lines = QString::fromUtf8(text).replace(u'\n', QStringLiteral("\r\n"));
    QByteArray out("\xFF\xFE");
    for (QChar c : lines) {
        out += char(c.unicode() & 0xff);
        out += char(c.unicode() >> 8);
    }
    return out;
}

// Puts many rules into one file, used both as UTF-8 and as UTF-16. It has a # line before the
// header, a ; comment ending in a backslash, tabs around =, comments after values, and hex data
// continued after a comment. It also sets a value and then deletes it. Its h reads back as "ABC"
// and lists as 41 42 43 00.
const char *const kMixed = "# Sicherung\n"
                           "Windows Registry Editor Version 5.00\n"
                           "\n"
                           "; Schl\xC3\xBCssel der Tests \\\n"
                           "[HKEY_CURRENT_USER\\T]\n"
                           "\"s\"=\"a;b\" ; Text\n"
                           "\"a\"\t=\t\"1\"\n"
                           "\"d\"=dword:\t0000000a ; zehn\n"
                           "\"h\"=hex:41,42,\\ ; weiter\n"
                           "  43,00,\n"
                           "\"v\"=hex(1):56,00,61,00,6c,00,75,00,65,00,00,00 ; Value\n"
                           "\"weg\"=\"alt\"\n"
                           "\"weg\"=- ; wieder weg\n";

// In each listing, names come sorted, the default value comes first as "(Standard)", and deleted
// values do not appear. Values with no read, such as q and m, are checked through the listing
// only.
const ImportCase kCases[] = {
    {"lines starting with # are comments",
     "# vorab\n"
     "Windows Registry Editor Version 5.00\n"
     "\n"
     "# Kommentar\n"
     "[HKEY_CURRENT_USER\\T]\n"
     "#\"a\"=\"nie\"\n"
     "\"b\"=\"1\"\n",
     {{"a", ""}, {"b", "1"}},
     "HKEY_CURRENT_USER\\T\n"
     "    b  REG_SZ  1\n"},
    {"a comment after a value; a \";\" in quotes is data",
     "Windows Registry Editor Version 5.00\n"
     "\n"
     "[HKEY_CURRENT_USER\\T]\n"
     "\"s\"=\"a;b\" ; Text mit \";\"\n"
     "\"x;y\"=\"C:\\\\Pfad;\\\"z\\\";\" ;\"Anf\xC3\xBChrung\"\n"
     "\"d\"=dword:0000000a ; zehn\n"
     "\"h\"=hex:41,42,00 ; AB\n"
     "@=\"alt\"\n"
     "\"weg\"=\"alt\"\n"
     "\"weg\"=- ; wieder weg\n"
     "@=-;\n",
     {{"s", "a;b"}, {"x;y", "C:\\Pfad;z;"}, {"d", "10"}, {"h", "AB"}, {"weg", ""}, {"", ""}},
     "HKEY_CURRENT_USER\\T\n"
     "    d  REG_DWORD  0x0000000a (10)\n"
     "    h  REG_BINARY  41 42 00\n"
     "    s  REG_SZ  a;b\n"
     "    x;y  REG_SZ  C:\\Pfad;\"z\";\n"},
    {"a comment line ending in a backslash ends there",
     "Windows Registry Editor Version 5.00\n"
     "\n"
     "[HKEY_CURRENT_USER\\T]\n"
     "; Ordner C:\\Temp\\\n"
     "\"a\"=\"1\"\n"
     "# auch hier \\\n"
     "\"b\"=\"2\"\n"
     "\"c\"=\"3\" ; nach dem Wert \\\n"
     "\"d\"=\"4\"\n",
     {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}},
     "HKEY_CURRENT_USER\\T\n"
     "    a  REG_SZ  1\n"
     "    b  REG_SZ  2\n"
     "    c  REG_SZ  3\n"
     "    d  REG_SZ  4\n"},
    {"blanks and tabs around = and after dword:",
     "Windows Registry Editor Version 5.00\n"
     "\n"
     "[HKEY_CURRENT_USER\\T]\n"
     "\"a\"\t=\"1\"\n"
     "\"b\" \t = \t\"2\"\n"
     "@\t=\"Vorgabe\"\n"
     "\"d\"=dword:\t0000002a\n"
     "\"e\"\t=dword:  ff  \n",
     {{"a", "1"}, {"b", "2"}, {"", "Vorgabe"}, {"d", "42"}, {"e", "255"}},
     "HKEY_CURRENT_USER\\T\n"
     "    (Standard)  REG_SZ  Vorgabe\n"
     "    a  REG_SZ  1\n"
     "    b  REG_SZ  2\n"
     "    d  REG_DWORD  0x0000002a (42)\n"
     "    e  REG_DWORD  0x000000ff (255)\n"},
    {"hex data with a closing comma and a comment after the continuation",
     "Windows Registry Editor Version 5.00\n"
     "\n"
     "[HKEY_CURRENT_USER\\T]\n"
     "\"h\"=hex:41,42,43,\\ ; weiter in der n\xC3\xA4" "chsten Zeile\n"
     "  44,00,\n"
     "\"q\"=hex(b):2a,00,00,00,\\\n"
     "  00,00,00,00, ; Ende\n",
     {{"h", "ABCD"}},
     "HKEY_CURRENT_USER\\T\n"
     "    h  REG_BINARY  41 42 43 44 00\n"
     "    q  REG_QWORD  2a 00 00 00 00 00 00 00\n"},
    {"hex texts of a version 5.00 file are UTF-16",
     "Windows Registry Editor Version 5.00\n"
     "\n"
     "[HKEY_CURRENT_USER\\T]\n"
     "\"v\"=hex(1):56,00,61,00,6c,00,75,00,65,00,00,00\n"
     "\"x\"=hex(2):43,00,3a,00,2f,00,c4,00,00,00\n"
     "\"m\"=hex(7):61,00,00,00,62,00,00,00,00,00\n",
     {{"v", "Value"}, {"x", "C:/\xC3\x84"}},
     "HKEY_CURRENT_USER\\T\n"
     "    m  REG_MULTI_SZ  61 00 62 00 00\n"
     "    v  REG_SZ  Value\n"
     "    x  REG_EXPAND_SZ  43 3a 2f c3 84 00\n"},
    {"hex texts of a REGEDIT4 file are ANSI",
     "REGEDIT4\n"
     "\n"
     "[HKEY_CURRENT_USER\\T]\n"
     "\"v\"=hex(1):56,c4,00\n",
     {{"v", "V\xC3\x84"}},
     "HKEY_CURRENT_USER\\T\n"
     "    v  REG_SZ  V\xC3\x84\n"},
    {"all rules in one UTF-8 file", kMixed,
     {{"s", "a;b"}, {"a", "1"}, {"d", "10"}, {"h", "ABC"}, {"v", "Value"}, {"weg", ""}},
     "HKEY_CURRENT_USER\\T\n"
     "    a  REG_SZ  1\n"
     "    d  REG_DWORD  0x0000000a (10)\n"
     "    h  REG_BINARY  41 42 43 00\n"
     "    s  REG_SZ  a;b\n"
     "    v  REG_SZ  Value\n"},
    {"all rules in one UTF-16 file", utf16File(kMixed),
     {{"s", "a;b"}, {"a", "1"}, {"d", "10"}, {"h", "ABC"}, {"v", "Value"}, {"weg", ""}},
     "HKEY_CURRENT_USER\\T\n"
     "    a  REG_SZ  1\n"
     "    d  REG_DWORD  0x0000000a (10)\n"
     "    h  REG_BINARY  41 42 43 00\n"
     "    s  REG_SZ  a;b\n"
     "    v  REG_SZ  Value\n"},
    {"one invalid line changes nothing",
     "Windows Registry Editor Version 5.00\n"
     "\n"
     "[HKEY_CURRENT_USER\\T]\n"
     "\"a\"=\"1\" ; gut\n"
     "; C:\\\n"
     "\"d\"=dword:0000000a zehn\n",
     {{"a", ""}, {"d", ""}},
     "",
     "Import abgebrochen, nichts ge\xC3\xA4ndert. Zeile 6: Ung\xC3\xBCltiger DWORD-Wert: 0000000a zehn"},
};

} // namespace

TEST(RegistryImport, ExportFilesReadBackInScriptsAndListing)
{
    // For each case: import, read the values in a script, list the store, then export it and
    // import it again into a second store.
    for (const ImportCase &c : kCases) {
        SCOPED_TRACE(c.title);
        Sandbox box;
        const QString file = box.path("work") + QStringLiteral("/import.reg");
        writeFile(file, c.file);
        const ToolRun imported = runReg(box, {QStringLiteral("import"), file});
        // The first character tells whether the case expects an error. If so, exit code 1 and the
        // message at the start of standard error are checked.
        if (*c.error) {
            EXPECT_EQ(imported.exitCode, 1);
            EXPECT_TRUE(imported.err.startsWith(QString::fromUtf8(c.error))) << imported.err.toStdString();
        } else {
            EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
            EXPECT_EQ(imported.err, QString());
        }

        QStringList script;
        QString shown, expected;
        for (size_t i = 0; i < c.reads.size(); ++i) {
            // One read per value into V0, V1 and so on. For two reads, the display line gets
            // "<[V0]><[V1]>" and the expected text gets each value in angle brackets, such as
            // "<a;b><1>".
            script << QStringLiteral("13\tV%1=HCU\\T|%2|U").arg(i).arg(QString::fromUtf8(c.reads[i].name));
            shown += QStringLiteral("<[V%1]>").arg(i);
            expected += u'<' + QString::fromUtf8(c.reads[i].text) + u'>';
        }
        script << QStringLiteral("3\t") + shown + QStringLiteral("|N");
        const QString scriptFile = box.path("work") + QStringLiteral("/lesen.VLM");
        writeFile(scriptFile, scriptText(script));
        const ProcessResult run = box.run(binPath(QStringLiteral("VelmoRun")), {scriptFile});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("[] ") + expected + u'\n')) << run.err.toStdString();

        // The listing is compared in full, so no extra key or value may be in the store.
        const ToolRun listed = runReg(box, {QStringLiteral("liste")});
        EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
        EXPECT_EQ(listed.out, QString::fromUtf8(c.listing));

        // VelmoReg's own export brings the same store back.
        const QString exported = box.path("work") + QStringLiteral("/export.reg");
        const QString copy = box.path("work") + QStringLiteral("/kopie.sqlite");
        // An ASSERT here leaves the whole test, so the remaining cases do not run if the export
        // fails.
        ASSERT_EQ(runReg(box, {QStringLiteral("export"), exported}).exitCode, 0);
        // --datei points VelmoReg at a second store file, so the first store is only read from
        // here on.
        const ToolRun again = runReg(box, {QStringLiteral("--datei"), copy, QStringLiteral("import"), exported});
        EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
        EXPECT_EQ(runReg(box, {QStringLiteral("--datei"), copy, QStringLiteral("liste")}).out, listed.out);
        // An export given no file name writes to standard output. That output must equal the first
        // export byte for byte.
        EXPECT_EQ(runReg(box, {QStringLiteral("--datei"), copy, QStringLiteral("export")}).out.toUtf8(),
                  readFile(exported));
    }
}
