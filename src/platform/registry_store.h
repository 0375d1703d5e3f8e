// The registry the scripts read and write: an SQLite file of keys and typed values under six
// roots, plus the text export format registry editors use for listings and backups.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace velmo {

enum class RegistryRootKey { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig, DynData };
inline constexpr int kRegistryRootCount = 6;

// Value types with their usual numbers, so exports stay readable elsewhere.
namespace RegType {
enum : int { None = 0, String = 1, ExpandString = 2, Binary = 3, DWord = 4, MultiString = 7, QWord = 11 };
}

// "HKEY_CURRENT_USER" etc.
QString RegistryRootName(RegistryRootKey root);
// Full names and the short forms HKCR, HKCU, HKLM, HKU, HKCC, HKDD, case-blind.
std::optional<RegistryRootKey> RegistryRootFromName(const QString &name);

struct RegistryValue {
    QString name; // empty = the key's default value
    int type = RegType::String;
    QByteArray data;
};

// Strings are kept as UTF-8 with a terminating NUL, double-words as 4 bytes little-endian.
QByteArray RegistryStringData(const QString &text);
QByteArray RegistryDWordData(qint32 value);
QString RegistryStringText(const QByteArray &data);

// One connection to the store file; cheap enough to open per command. Keys and value names
// compare without regard to case; a key path uses "\" between its parts. Every change runs in
// its own write transaction, so several processes can write at once.
class RegistryStore {
public:
    // $XDG_DATA_HOME/velmo/registry.sqlite
    static QString DefaultPath();

    explicit RegistryStore(const QString &path = DefaultPath());
    ~RegistryStore();
    RegistryStore(const RegistryStore &) = delete;
    RegistryStore &operator=(const RegistryStore &) = delete;

    QString path() const { return m_path; }
    // The last failure as text (German), for the command-line tool.
    QString lastError() const { return m_error; }

    // Reading never creates the file.
    bool keyExists(RegistryRootKey root, const QString &key);
    std::optional<RegistryValue> value(RegistryRootKey root, const QString &key, const QString &name);
    QList<RegistryValue> values(RegistryRootKey root, const QString &key);
    // Direct subkeys with their stored spelling, sorted case-blind.
    QStringList subkeys(RegistryRootKey root, const QString &key);
    // Every key of a root (or below one key of it, that key included), parents before children.
    QStringList keysBelow(RegistryRootKey root, const QString &key = QString());

    // Creates the key and its missing parents.
    bool createKey(RegistryRootKey root, const QString &key);
    bool setValue(RegistryRootKey root, const QString &key, const RegistryValue &value);
    bool deleteValue(RegistryRootKey root, const QString &key, const QString &name);
    // Only a key without subkeys; its values go with it.
    bool deleteKey(RegistryRootKey root, const QString &key);
    // A key with everything below it (the import's "[-...]" form).
    bool deleteTree(RegistryRootKey root, const QString &key);

    // Runs several changes as one transaction (import); false undoes them all.
    bool transaction(const std::function<bool()> &changes);

    // A key path as stored: "\" separated, no leading or trailing "\", no empty parts.
    static std::optional<QString> NormalizeKey(const QString &key);

private:
    bool open(bool create);
    bool readable();
    bool ensureSchema();
    bool begin();
    bool commit();
    void rollback();
    std::optional<qint64> keyId(int root, const QString &fold);
    std::optional<qint64> makeKey(int root, const QString &path);
    bool fail(const QString &what);

    QString m_path;
    QString m_connection;
    QSqlDatabase m_db;
    QString m_error;
    int m_depth = 0; // nested transaction() calls
    bool m_readOnly = false; // opened for reading only while the disk was full
};

// Every key at or below `key` (all roots, or only `root`) that carries values or is not a root
// row, in export order, with its full name ("HKEY_...\path") and values.
void ForEachRegistryKey(RegistryStore &store, std::optional<RegistryRootKey> root, const QString &key,
                        const std::function<void(const QString &fullName, const QList<RegistryValue> &values)> &visit);
// Texts of the export format ("Windows Registry Editor Version 5.00"). Export of one root, or
// of every root when root is unset, optionally limited to one key and what lies below it.
QString ExportRegistryText(RegistryStore &store, std::optional<RegistryRootKey> root = std::nullopt,
                           const QString &key = QString());
// Applies an export text in one transaction; on a syntax error nothing is changed and error
// holds the line number and the reason. Lines starting with ";" or "#" and a ";" after a value
// are comments. Hex data of texts is UTF-16 after the version 5.00 header, ANSI after REGEDIT4.
bool ImportRegistryText(RegistryStore &store, const QString &text, QString *error = nullptr);

// Drive letters from HLM\Software\Velmo\Laufwerke (values "C" = "/", "D" = "/media/daten"): the
// defaults overlaid with the key's values; an empty value removes a letter. Without the key
// (or the store) the defaults come back unchanged.
QMap<QChar, QString> LoadDriveMapFromRegistry(const QMap<QChar, QString> &defaults);

} // namespace velmo
