// VelmoReg: shows what scripts wrote into the registry store and backs it up or restores it
// as an export text.
#include "platform/file_ops.h"
#include "platform/registry_store.h"
#include "script/encoding.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QtEndian>
#include <cstdio>

using namespace velmo;

namespace {

// Printed as it stands for hilfe, --hilfe, -h and --help; the text is UTF-8 and is decoded as such
// before printing.
const char *kHelp =
    "Aufruf: VelmoReg [--datei DATENBANK] BEFEHL [ARGUMENTE]\n"
    "\n"
    "Zeigt, sichert und übernimmt die Registrierung, in die Velmo-Skripte schreiben.\n"
    "\n"
    "Befehle:\n"
    "  liste [SCHLÜSSEL]           Schlüssel und Werte anzeigen (alles oder ab SCHLÜSSEL)\n"
    "  export [DATEI [SCHLÜSSEL]]  als Exportdatei schreiben (ohne DATEI oder mit \"-\"\n"
    "                              auf die Standardausgabe)\n"
    "  import DATEI                eine Exportdatei übernehmen (\"-\" liest die Standardeingabe);\n"
    "                              bei einem Fehler bleibt alles unverändert\n"
    "  hilfe                       diese Hilfe\n"
    "\n"
    "SCHLÜSSEL beginnt mit dem Hauptschlüssel, z. B. HKEY_CURRENT_USER\\Software\\Firma\n"
    "oder kurz HKCU\\Software\\Firma (auch HCU\\Software\\Firma).\n"
    "\n"
    "--datei DATENBANK  eine andere Datenbank als die übliche\n"
    "                   ($XDG_DATA_HOME/velmo/registry.sqlite)\n";

// Writes UTF-8 bytes directly, with no newline added, so umlauts in messages come out the same on
// any locale.
void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// Every wrong call ends here: the message plus a hint go to stderr, and main returns the 2
// directly.
int usageError(const QString &text)
{
    print(stderr, text + QStringLiteral("\n\"VelmoReg hilfe\" zeigt die Aufrufarten.\n"));
    return 2;
}

// "HKCU\Software\X" -> root and key; the script's prefixes "HCU\" etc. count too.
bool splitKey(const QString &text, std::optional<RegistryRootKey> &root, QString &key)
{
    // Without a backslash the whole text is the root name and the key stays empty; for example,
    // "HKCU" alone selects everything under that root.
    const qsizetype slash = text.indexOf(u'\\');
    const QString head = slash < 0 ? text : text.left(slash);
    root = RegistryRootFromName(head);
    if (!root) {
        // The short names match case-insensitively and by position: the array index is taken as
        // the RegistryRootKey value, so "hcu" gives RegistryRootKey(1).
        static const char *const prefixes[] = {"HCR", "HCU", "HLM", "HKU", "HCC", "HDD"};
        for (int i = 0; i < kRegistryRootCount; ++i) {
            if (head.compare(QLatin1String(prefixes[i]), Qt::CaseInsensitive) == 0)
                root = RegistryRootKey(i);
        }
    }
    if (!root)
        return false;
    key = slash < 0 ? QString() : text.mid(slash + 1);
    // A key that NormalizeKey rejects makes the whole name unknown, even when the root matched.
    return RegistryStore::NormalizeKey(key).has_value();
}

QString typeName(int type)
{
    // Types without a REG_ name show their number instead, so type 99 becomes "Typ 99".
    switch (type) {
    case RegType::String: return QStringLiteral("REG_SZ");
    case RegType::ExpandString: return QStringLiteral("REG_EXPAND_SZ");
    case RegType::Binary: return QStringLiteral("REG_BINARY");
    case RegType::DWord: return QStringLiteral("REG_DWORD");
    case RegType::MultiString: return QStringLiteral("REG_MULTI_SZ");
    case RegType::QWord: return QStringLiteral("REG_QWORD");
    default: return QStringLiteral("Typ %1").arg(type);
    }
}

QString shownValue(const RegistryValue &v)
{
    // A DWORD is read little-endian only when it has exactly 4 bytes, and it is shown in hex and
    // decimal: bytes 2a 00 00 00 give "0x0000002a (42)". Shorter or longer data falls through to
    // the hex dump.
    if (v.type == RegType::DWord && v.data.size() == 4) {
        const quint32 n = qFromLittleEndian<quint32>(v.data.constData());
        return QString::asprintf("0x%08x (%u)", n, n);
    }
    if (v.type == RegType::String)
        return RegistryStringText(v.data);
    // Everything else, ExpandString included, is shown as hex bytes separated by blanks, such as
    // "01 ff".
    return QString::fromLatin1(v.data.toHex(' '));
}

QString listing(RegistryStore &store, std::optional<RegistryRootKey> root, const QString &key)
{
    QString out;
    // The callback gets each key's full name and its values. Each value goes on an indented line,
    // and the value with an empty name shows as "(Standard)".
    ForEachRegistryKey(store, root, key, [&out](const QString &fullName, const QList<RegistryValue> &values) {
        out += fullName + u'\n';
        for (const RegistryValue &v : values) {
            const QString name = v.name.isEmpty() ? QStringLiteral("(Standard)") : v.name;
            out += QStringLiteral("    %1  %2  %3\n").arg(name, typeName(v.type), shownValue(v));
        }
    });
    return out;
}

// Export files come as UTF-16 (with its mark), UTF-8 or Windows-1252.
QString decodeExport(const QByteArray &bytes)
{
    // Only the little-endian mark is recognized. The body is cut to an even length and read two
    // bytes per character, so 7 bytes after the mark give 3 characters and the last byte is
    // dropped.
    if (bytes.startsWith("\xFF\xFE")) {
        QByteArray body = bytes.mid(2);
        body.truncate(body.size() & ~qsizetype(1));
        QString text(body.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(qFromLittleEndian<quint16>(body.constData() + 2 * i));
        return text;
    }
    QByteArray body = bytes;
    // A UTF-8 mark is dropped; bytes that are not valid UTF-8 are decoded with FromAnsi instead.
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    return IsValidUtf8(body) ? QString::fromUtf8(body) : FromAnsi(body);
}

} // namespace

int main(int argc, char **argv)
{
    IgnoreFileSizeSignal();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString database = RegistryStore::DefaultPath();
    // --datei counts only as the very first argument and only with a value after it; anywhere else
    // it is taken as the command or as an argument.
    if (args.size() >= 2 && args[0] == QLatin1String("--datei")) {
        database = args[1];
        args = args.mid(2);
    }
    if (args.isEmpty())
        return usageError(QStringLiteral("Es fehlt ein Befehl."));
    // The command is lowercased, so "LISTE" and "Export" work; the arguments after it stay as
    // given.
    const QString command = args.takeFirst().toLower();
    if (command == QLatin1String("hilfe") || command == QLatin1String("--hilfe") || command == QLatin1String("-h")
        || command == QLatin1String("--help")) {
        print(stdout, QString::fromUtf8(kHelp));
        return 0;
    }

    RegistryStore store(database);
    if (command == QLatin1String("liste") || command == QLatin1String("export")) {
        const bool list = command == QLatin1String("liste");
        // For liste the optional key is args[0]. For export, args[0] is the file and args[1] the
        // key, so exporting a single key needs a file name first, with "-" meaning standard
        // output.
        const qsizetype keyArg = list ? 0 : 1;
        if (args.size() > keyArg + 1)
            return usageError(QStringLiteral("Zu viele Angaben für \"%1\".").arg(command));
        std::optional<RegistryRootKey> root;
        QString key;
        if (args.size() > keyArg && !splitKey(args[keyArg], root, key))
            return usageError(QStringLiteral("Unbekannter Schlüssel: %1").arg(args[keyArg]));
        if (list) {
            print(stdout, listing(store, root, key));
            return 0;
        }
        const QString text = ExportRegistryText(store, root, key);
        if (args.isEmpty() || args[0] == QLatin1String("-")) {
            print(stdout, text);
            return 0;
        }
        // The export is written as UTF-8 without a mark; a non-zero result from CommitFile means
        // the write failed, which gives exit code 1.
        if (CommitFile(args[0], text.toUtf8()) != 0) {
            print(stderr, QStringLiteral("Die Datei %1 kann nicht geschrieben werden.\n").arg(args[0]));
            return 1;
        }
        return 0;
    }
    if (command == QLatin1String("import")) {
        if (args.size() != 1)
            return usageError(QStringLiteral("\"import\" braucht genau eine Datei."));
        QFile in;
        // "-" wraps standard input; otherwise the comma expression sets the file name before
        // opening it.
        const bool ok = args[0] == QLatin1String("-") ? in.open(stdin, QIODevice::ReadOnly)
                                                      : (in.setFileName(args[0]), in.open(QIODevice::ReadOnly));
        if (!ok) {
            print(stderr, QStringLiteral("Die Datei %1 kann nicht gelesen werden.\n").arg(args[0]));
            return 1;
        }
        QString error;
        // The whole input is read and decoded before importing. A failed import prints the text
        // ImportRegistryText put into error and ends with exit code 1.
        if (!ImportRegistryText(store, decodeExport(in.readAll()), &error)) {
            print(stderr, QStringLiteral("Import abgebrochen, nichts geändert. %1\n").arg(error));
            return 1;
        }
        return 0;
    }
    return usageError(QStringLiteral("Unbekannter Befehl: %1").arg(command));
}
