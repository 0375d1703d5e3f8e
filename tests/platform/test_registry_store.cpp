// The registry store on a real SQLite file: keys and values, deletion rules, the export text
// and its import, the drive map.
#include "platform/registry_store.h"
#include "platform/file_ops.h"
#include "test_util.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmo;

namespace {

// Short names for the two roots used below.
constexpr auto HCU = RegistryRootKey::CurrentUser;
constexpr auto HLM = RegistryRootKey::LocalMachine;

class Store : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The store file lies in a subfolder that does not exist yet, so the first successful write in
    // each test must also make that folder.
    QString file() const { return dir.filePath("sub/registry.sqlite"); }
};

RegistryValue text(const QString &name, const QString &value) { return {name, RegType::String, RegistryStringData(value)}; }

} // namespace

// Reads, key checks and a failed delete on an empty store leave no file behind.
TEST_F(Store, ReadingAnEmptyStoreCreatesNoFile)
{
    RegistryStore store(file());
    EXPECT_FALSE(store.value(HCU, "Software\\X", "Y").has_value());
    EXPECT_FALSE(store.keyExists(HCU, "Software"));
    EXPECT_FALSE(store.deleteKey(HCU, "Software"));
    EXPECT_FALSE(QFileInfo::exists(file()));
}

TEST_F(Store, KeysAndNamesAreCaseBlindAndKeepTheirFirstSpelling)
{
    RegistryStore store(file());
    // Leading and trailing backslashes are ignored. The second write's path and value name differ
    // only in case, so it updates the same value.
    ASSERT_TRUE(store.setValue(HCU, "\\Software\\Firma\\Prog", text("Pfad", "/opt/a"))) << store.lastError().toStdString();
    ASSERT_TRUE(store.setValue(HCU, "SOFTWARE\\firma\\PROG", text("PFAD", "/opt/b")));

    const auto v = store.value(HCU, "software\\FIRMA\\prog\\", "pfad");
    ASSERT_TRUE(v.has_value());
    // The value keeps the spelling of its first write, while its data comes from the second.
    EXPECT_EQ(v->name, "Pfad");
    EXPECT_EQ(RegistryStringText(v->data), "/opt/b");
    // Parents exist; roots are separate.
    EXPECT_TRUE(store.keyExists(HCU, "Software\\Firma"));
    // Writing a value under a path creates its parents, and subkeys lists them in their first
    // spelling.
    EXPECT_EQ(store.subkeys(HCU, "software"), QStringList{"Firma"});
    EXPECT_FALSE(store.value(HLM, "Software\\Firma\\Prog", "Pfad").has_value());
    // Empty parts make no key.
    EXPECT_FALSE(store.setValue(HCU, "Software\\\\Leer", text("a", "b")));
}

TEST_F(Store, TypedAndDefaultValuesRoundTrip)
{
    RegistryStore store(file());
    // The values cover several cases: an empty name, which is the key's default value; a DWORD of
    // -1; binary data holding 0x00 and 0xff; and empty binary data, which must come back as empty
    // rather than missing.
    const QList<RegistryValue> values = {
        text("", "Vorgabe"),
        {"Zahl", RegType::DWord, RegistryDWordData(-1)},
        {"Bytes", RegType::Binary, QByteArray("\x00\x01\xff", 3)},
        {"Leer", RegType::Binary, QByteArray()},
    };
    for (const auto &v : values)
        ASSERT_TRUE(store.setValue(HCU, "K", v));
    for (const auto &v : values) {
        const auto read = store.value(HCU, "k", v.name);
        ASSERT_TRUE(read.has_value()) << v.name.toStdString();
        EXPECT_EQ(read->type, v.type);
        EXPECT_EQ(read->data, v.data);
    }
    // Key "k" matches "K", and all four values are stored side by side.
    EXPECT_EQ(store.values(HCU, "K").size(), 4);
}

TEST_F(Store, DeletingValuesAndKeys)
{
    RegistryStore store(file());
    ASSERT_TRUE(store.setValue(HCU, "A\\B", text("x", "1")));
    ASSERT_TRUE(store.setValue(HCU, "A", text("y", "2")));
    // "A B" sorts between "A" and "A\B" and is no subkey of "A".
    ASSERT_TRUE(store.createKey(HCU, "A B"));

    // The second delete of the same value returns false, since it is already gone.
    EXPECT_TRUE(store.deleteValue(HCU, "a\\b", "X"));
    EXPECT_FALSE(store.deleteValue(HCU, "a\\b", "X"));
    // A key that still has subkeys is refused, and its values stay.
    EXPECT_FALSE(store.deleteKey(HCU, "A")) << "a key with subkeys stays";
    EXPECT_TRUE(store.value(HCU, "A", "y").has_value());
    EXPECT_TRUE(store.deleteKey(HCU, "A\\B"));
    EXPECT_TRUE(store.deleteKey(HCU, "A"));
    EXPECT_FALSE(store.keyExists(HCU, "A"));
    EXPECT_FALSE(store.value(HCU, "A", "y").has_value());
    // Deleting "A" does not count "A B" as its subkey; "A B" survives.
    EXPECT_TRUE(store.keyExists(HCU, "A B"));
    // Recreating the key does not bring old values back.
    ASSERT_TRUE(store.createKey(HCU, "A"));
    // A recreated key starts empty, so deleteKey removed the old key's values with it.
    EXPECT_TRUE(store.values(HCU, "A").isEmpty());
}

TEST_F(Store, TwoConnectionsSeeEachOthersWrites)
{
    RegistryStore a(file());
    RegistryStore b(file());
    // Two stores on one file: each write is visible through the other connection.
    ASSERT_TRUE(a.setValue(HCU, "K", text("n", "eins")));
    ASSERT_TRUE(b.setValue(HCU, "K", text("m", "zwei")));
    EXPECT_EQ(a.values(HCU, "K").size(), 2);
}

TEST_F(Store, ExportAndImportKeepEveryByte)
{
    RegistryStore store(file());
    store.setValue(HCU, "Software\\Firma", text("", "Standard"));
    store.setValue(HCU, "Software\\Firma", text("Pfad", "C:\\Daten \"neu\""));
    store.setValue(HCU, "Software\\Firma", text("Zeilen", "a\r\nb"));
    store.setValue(HCU, "Software\\Firma", text("Umlaut", "Größe €"));
    store.setValue(HCU, "Software\\Firma", {"Zahl", RegType::DWord, RegistryDWordData(10)});
    store.setValue(HCU, "Software\\Firma", {"Lang", RegType::Binary, QByteArray(60, '\x7f')});
    store.setValue(HLM, "Software\\Velmo", {"Q", RegType::QWord, QByteArray(8, '\x01')});
    store.setValue(HLM, "Software\\Velmo", {"Pfad", RegType::ExpandString, QByteArray("%TEMP%/\xC3\x84", 10)});
    store.setValue(HLM, "Software\\Velmo", {"Liste", RegType::MultiString, QByteArray("a\0b\0\0", 5)});
    store.createKey(HCU, "Leer");

    const QString text = ExportRegistryText(store);
    EXPECT_TRUE(text.startsWith("Windows Registry Editor Version 5.00\r\n\r\n"));
    // Quoted texts escape backslashes and quotes, and non-ASCII characters stay as they are. A
    // DWORD is written as eight lowercase hex digits: 10 becomes 0000000a. The empty value name is
    // written as "@", and a key without values still gets its section.
    for (const char *line : {"[HKEY_CURRENT_USER\\Software\\Firma]\r\n", "@=\"Standard\"\r\n",
                             "\"Pfad\"=\"C:\\\\Daten \\\"neu\\\"\"\r\n", "\"Zahl\"=dword:0000000a\r\n",
                             "\"Umlaut\"=\"Größe €\"\r\n", "[HKEY_CURRENT_USER\\Leer]\r\n",
                             "\"Q\"=hex(b):01,01,01,01,01,01,01,01\r\n",
                             // Texts in hex form are UTF-16, as the header's version says.
                             "\"Zeilen\"=hex(1):61,00,0d,00,0a,00,62,00,00,00\r\n",
                             "\"Pfad\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,2f,00,c4,00,00,00\r\n",
                             "\"Liste\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
    // Long hex lists go on over several lines.
    EXPECT_TRUE(text.contains("\"Lang\"=hex:7f,") && text.contains(",\\\r\n  7f"));

    RegistryStore copy(dir.filePath("copy.sqlite"));
    QString error;
    ASSERT_TRUE(ImportRegistryText(copy, text, &error)) << error.toStdString();
    // Importing into a fresh store and exporting again gives the same text, so the export order is
    // fixed and the import keeps every type and byte.
    EXPECT_EQ(ExportRegistryText(copy), text);
}

TEST_F(Store, ImportDeletesAndRefusesBrokenFilesWhole)
{
    RegistryStore store(file());
    store.setValue(HCU, "Alt\\Unter", text("a", "1"));
    store.setValue(HCU, "Bleibt", text("weg", "1"));
    store.setValue(HCU, "Bleibt", text("da", "1"));

    QString error;
    // The import accepts a byte-order mark and LF line ends. "[-key]" removes the key together
    // with its subkeys, so Alt\Unter goes too. Deleting a missing key or a missing value ("nie")
    // is not an error, and comment lines are skipped.
    ASSERT_TRUE(ImportRegistryText(store,
                                   "\xEF\xBB\xBF" "Windows Registry Editor Version 5.00\n\n[-HKCU\\Alt]\n"
                                   "[-HKEY_CURRENT_USER\\Gibt\\Es\\Nicht]\n"
                                   "[HKEY_CURRENT_USER\\Bleibt]\n\"weg\"=-\n\"nie\"=-\n; Kommentar\n",
                                   &error))
        << error.toStdString();
    EXPECT_FALSE(store.keyExists(HCU, "Alt"));
    EXPECT_FALSE(store.value(HCU, "Bleibt", "weg").has_value());
    EXPECT_TRUE(store.value(HCU, "Bleibt", "da").has_value());

    struct Case {
        const char *text;
        const char *error;
    };
    // Each error names the failing 1-based line, and "REGEDIT4" counts as a valid header.
    // 123456789 has nine hex digits, too many for a DWORD. Empty hex items such as "01,," or ","
    // are refused.
    const Case broken[] = {
        {"[HKEY_CURRENT_USER\\X]\n", "Zeile 1: Die Kopfzeile"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\Neu]\n\"a\"=\"1\"\n[HKEY_NIRGENDS\\X]\n", "Zeile 4: Unbekannter Hauptschlüssel"},
        {"REGEDIT4\n\"a\"=\"1\"\n", "Zeile 2: Wert ohne Schlüssel"},
        {"REGEDIT4\n[HKCU\\Neu]\n\"a\"=dword:123456789\n", "Zeile 3: Ungültiger DWORD-Wert"},
        {"REGEDIT4\n[HKCU\\Neu]\n\"a\"=hex:01,zz\n", "Zeile 3: Ungültige Hex-Daten"},
        {"REGEDIT4\n[HKCU\\Neu]\n\"a\"=\"offen\n", "Zeile 3: Die Zeichenfolge"},
        // Only a comment may follow a text.
        {"REGEDIT4\n[HKCU\\Neu]\n\"a\"=\"x\" y\n", "Zeile 3: Die Zeichenfolge"},
        // A comment line ending in "\" hides no line from the check.
        {"REGEDIT4\n[HKCU\\Neu]\n\"a\"=\"1\"\n; C:\\\n\"b\"=hex:zz\n", "Zeile 5: Ungültige Hex-Daten"},
        {"REGEDIT4\n[HKCU\\Neu]\n\"a\"=hex:01,,\n", "Zeile 3: Ungültige Hex-Daten"},
        {"REGEDIT4\n[HKCU\\Neu]\n\"a\"=hex:,\n", "Zeile 3: Ungültige Hex-Daten"},
        {"REGEDIT4\n[HKCU\\Neu]\n\"a\"=dword:1 2\n", "Zeile 3: Ungültiger DWORD-Wert"},
    };
    for (const Case &c : broken) {
        EXPECT_FALSE(ImportRegistryText(store, QString::fromUtf8(c.text), &error)) << c.text;
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << error.toStdString();
        // Several broken texts had valid lines that make "Neu" before the error, so a broken
        // import changes nothing at all.
        EXPECT_FALSE(store.keyExists(HCU, "Neu")) << c.text;
    }
}

TEST_F(Store, DriveMapComesFromTheLaufwerkeKey)
{
    QTemporaryDir home;
    const bool hadData = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    // XDG_DATA_HOME points at a temporary home, so RegistryStore::DefaultPath lies inside it. The
    // old setting is restored right after the last load.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const QMap<QChar, QString> defaults{{QChar('C'), "/"}};
    // With no registry file, the defaults come back unchanged and no file is made.
    EXPECT_EQ(LoadDriveMapFromRegistry(defaults), defaults);
    EXPECT_FALSE(QFileInfo::exists(RegistryStore::DefaultPath()));
    {
        // The inner block ends the store before the map is loaded.
        RegistryStore store;
        const QString key = "Software\\Velmo\\Laufwerke";
        store.setValue(HLM, key, text("d", "\\media\\daten"));
        store.setValue(HLM, key, text("C", ""));
        store.setValue(HLM, key, text("EF", "/nie"));
        store.setValue(HLM, key, {"G", RegType::DWord, RegistryDWordData(1)});
    }
    const auto drives = LoadDriveMapFromRegistry(defaults);
    if (hadData)
        qputenv("XDG_DATA_HOME", oldData);
    else
        qunsetenv("XDG_DATA_HOME");
    // Only D remains: the lowercase "d" becomes 'D' and its backslashes become slashes. C is
    // absent, not even from the defaults. The two-letter name "EF" and the DWORD value "G" are
    // left out.
    EXPECT_EQ(drives, (QMap<QChar, QString>{{QChar('D'), "/media/daten"}}));
}

// A full disk (here the file-size limit of a child process) keeps SQLite from making the files
// a reader of the log-mode store needs: the values are still read, and a write afterwards, with
// room again, still works on the same connection.
TEST_F(Store, ValuesStayReadableOnAFullDisk)
{
    {
        RegistryStore store(file());
        ASSERT_TRUE(store.setValue(HCU, "Software\\Voll", text("K7", "da")));
    }
    const QString dirPath = QFileInfo(file()).path();
    for (const QString &f : QDir(dirPath).entryList({"*-shm", "*-wal"}, QDir::Files))
        QFile::remove(dirPath + u'/' + f); // as after the last connection closed
    // The file-size limit is set only in the child, so the parent's own file writes are
    // unaffected.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // With the signal ignored, writes over the limit fail with an error instead of ending the
        // child.
        IgnoreFileSizeSignal();
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t hard = limit.rlim_max;
        // 1024 bytes leaves no room to make the "-shm" and "-wal" files.
        limit.rlim_cur = 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        RegistryStore store(file());
        const auto v = store.value(HCU, "Software\\Voll", "K7");
        const bool read = v && RegistryStringText(v->data) == QLatin1String("da") && store.keyExists(HCU, "Software\\Voll");
        // The limit lifted again (as after freeing space): the same store writes.
        limit.rlim_cur = hard;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool written = store.setValue(HCU, "Software\\Voll", text("K8", "neu"));
        ::_exit(read ? (written ? 0 : 2) : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // A new connection in the parent sees K8, so the child's write reached the file.
    RegistryStore store(file());
    const auto v = store.value(HCU, "Software\\Voll", "K8");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(RegistryStringText(v->data), "neu");
}
