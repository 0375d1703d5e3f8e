// The registry store on SQLite: one row per key (full path, case-folded copy for lookups) and
// one per value; the export text and its import.
#include "registry_store.h"

#include "codepage.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QtEndian>
#include <algorithm>

namespace velmo {

namespace {

// SQLite waits up to this many milliseconds (30 s) for another process's lock before a statement
// fails, which makes writers queue rather than error out.
constexpr int kBusyTimeoutMs = 30000;
const QString kExportHeader = QStringLiteral("Windows Registry Editor Version 5.00");

struct RootNames {
    const char *full;
    const char *shortName;
};
// Indexed by int(RegistryRootKey), so the rows must stay in the enum's order: ClassesRoot at 0
// through DynData at 5.
constexpr RootNames kRootNames[kRegistryRootCount] = {
    {"HKEY_CLASSES_ROOT", "HKCR"}, {"HKEY_CURRENT_USER", "HKCU"},   {"HKEY_LOCAL_MACHINE", "HKLM"},
    {"HKEY_USERS", "HKU"},         {"HKEY_CURRENT_CONFIG", "HKCC"}, {"HKEY_DYN_DATA", "HKDD"},
};

// A null QString would be bound as SQL NULL.
QString nonNull(const QString &text) { return text.isNull() ? QStringLiteral("") : text; }

// The form stored in the fold columns: keys and value names are matched only through it, so
// "Software" and "SOFTWARE" reach the same row.
QString fold(const QString &text) { return nonNull(text.toCaseFolded()); }

// Lower and upper bound of every path below a folded key: "a\" <= x < "a]".
std::pair<QString, QString> belowRange(const QString &folded)
{
    // An empty fold is the root row; its range has no upper bound, and callers that mean a whole
    // root build their own query without a range.
    if (folded.isEmpty())
        return {QStringLiteral(""), QString()};
    // '\\' is U+005C and ']' U+005D, so for "a" every "a\\..." path sorts at or above "a\\" and
    // below "a]", while "ab" or "a b" fall outside.
    return {folded + u'\\', folded + u']'};
}

// Resolves the base data directory for DefaultPath.
QString xdgDataHome()
{
    const QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset or relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask, and
    // ~/.local/share is used instead.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        return QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base);
}

} // namespace

// No range check: root must be one of the six enum values.
QString RegistryRootName(RegistryRootKey root) { return QString::fromLatin1(kRootNames[int(root)].full); }

std::optional<RegistryRootKey> RegistryRootFromName(const QString &name)
{
    // Tries the full and the short name of each root; the index doubles as the enum value because
    // kRootNames follows the enum's order.
    for (int i = 0; i < kRegistryRootCount; ++i) {
        if (name.compare(QLatin1String(kRootNames[i].full), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String(kRootNames[i].shortName), Qt::CaseInsensitive) == 0)
            return RegistryRootKey(i);
    }
    return std::nullopt;
}

// "ab" becomes the bytes 61 62 00; the NUL is part of the stored data.
QByteArray RegistryStringData(const QString &text) { return text.toUtf8() + '\0'; }

QByteArray RegistryDWordData(qint32 value)
{
    QByteArray data(4, Qt::Uninitialized);
    // qToLittleEndian writes the 4 bytes in place: 1 becomes 01 00 00 00 on every host.
    qToLittleEndian(value, data.data());
    return data;
}

QString RegistryStringText(const QByteArray &data)
{
    QByteArray bytes = data;
    // Text ends at the first NUL; data without one is read whole, and empty data gives an empty
    // string.
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

// ---------------------------------------------------------------- store

QString RegistryStore::DefaultPath() { return xdgDataHome() + QStringLiteral("/velmo/registry.sqlite"); }

// Each store gets its own Qt connection name ("velmo-registry-0", "-1", ...), since QSqlDatabase
// connections are shared per name and two stores must not close each other's.
RegistryStore::RegistryStore(const QString &path) : m_path(path)
{
    // Atomic, so stores built on different threads still draw distinct numbers.
    static QAtomicInt counter;
    m_connection = QStringLiteral("velmo-registry-%1").arg(counter.fetchAndAddRelaxed(1));
}

RegistryStore::~RegistryStore()
{
    // The handle is dropped before removeDatabase, because Qt expects no QSqlDatabase to refer to
    // a connection when it is removed.
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

// Records the message and returns false, so callers can write "return fail(...)" or "q.exec() ||
// fail(...)".
bool RegistryStore::fail(const QString &what)
{
    m_error = what;
    return false;
}

std::optional<QString> RegistryStore::NormalizeKey(const QString &key)
{
    // Only one leading and one trailing "\" are stripped: "\\a\\" gives "a", but "\\\\a" keeps a
    // "\" in front, splits into an empty part and is refused.
    QString k = key;
    if (k.startsWith(u'\\'))
        k.remove(0, 1);
    if (k.endsWith(u'\\'))
        k.chop(1);
    // An empty path means the root itself and is valid.
    if (k.isEmpty())
        return k;
    for (const QString &part : k.split(u'\\')) {
        if (part.isEmpty())
            return std::nullopt;
    }
    return k;
}

bool RegistryStore::open(bool create)
{
    // An open connection is reused unless a write now needs a connection that was opened
    // read-only.
    if (m_db.isOpen() && !(create && m_readOnly))
        return true;
    if (m_db.isOpen()) {
        // Opened for reading while the disk was full: a write needs the file itself.
        m_db.close();
        // The read-only reopen set a "file:" URI as name; the plain path is restored before
        // opening for writing.
        m_db.setDatabaseName(m_path);
        m_readOnly = false;
    }
    // Reads stop here on a missing file, so reading never creates it; writes create its folder
    // first and SQLite creates the file on open.
    if (!QFileInfo::exists(m_path)) {
        if (!create)
            return fail(QStringLiteral("Die Registrierungsdatenbank %1 gibt es nicht.").arg(m_path));
        if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
            return fail(QStringLiteral("Der Ordner für %1 kann nicht angelegt werden.").arg(m_path));
    }
    // The connection is registered once per store and then reused across close and reopen.
    if (!m_db.isValid())
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    if (!m_db.isValid())
        return fail(QStringLiteral("Der SQLite-Treiber von Qt fehlt (Paket libqt6sql6-sqlite)."));
    m_db.setDatabaseName(m_path);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!m_db.open())
        return fail(QStringLiteral("Die Registrierungsdatenbank %1 kann nicht geöffnet werden: %2")
                        .arg(m_path, m_db.lastError().text()));
    {
        // WAL lets readers go on while another process writes; the mode stays with the file.
        QSqlQuery q(m_db);
        // The result is not checked: on failure the file keeps its journal mode and the store goes
        // on.
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    // Only reads take this path; a write needs the WAL machinery and fails on its own.
    if (!create && !readable()) {
        // A full disk keeps SQLite from making the shared-memory file that readers of a WAL
        // file need. With no unmerged changes in the log the file alone holds every value: read
        // it as it stands, rather than answering empty for values that are there.
        const QFileInfo wal(m_path + QStringLiteral("-wal"));
        if (wal.exists() && wal.size() > 0)
            return true; // the reads fail as they would have
        // immutable=1 tells SQLite the file will not change, so it opens without the shared-memory
        // index; the URI form is needed for these query parameters.
        m_db.close();
        m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        m_db.setDatabaseName(QUrl::fromLocalFile(m_path).toString(QUrl::FullyEncoded)
                             + QStringLiteral("?mode=ro&immutable=1"));
        if (!m_db.open())
            return fail(QStringLiteral("Die Registrierungsdatenbank %1 kann nicht gelesen werden: %2")
                            .arg(m_path, m_db.lastError().text()));
        m_readOnly = true;
    }
    // The schema is only made for writes; reading a file without tables just finds nothing.
    if (create && !ensureSchema()) {
        m_db.close();
        return false;
    }
    return true;
}

bool RegistryStore::readable()
{
    // Any read of sqlite_master failing marks the open connection as unusable for reading.
    QSqlQuery q(m_db);
    return q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && q.next();
}

bool RegistryStore::ensureSchema()
{
    QSqlQuery q(m_db);
    // A file whose vals table already exists needs no further work and takes no write lock.
    if (q.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='vals'")) && q.next())
        return true;
    // Releases the pending SELECT before the transaction starts.
    q.finish();
    if (!begin())
        return false;
    // keys holds one row per path per root, unique by its folded form; vals holds one row per
    // value name per key, also unique by fold, with the data as bytes.
    const char *statements[] = {
        "CREATE TABLE IF NOT EXISTS keys (id INTEGER PRIMARY KEY, root INTEGER NOT NULL, path TEXT NOT NULL,"
        " fold TEXT NOT NULL, UNIQUE (root, fold))",
        "CREATE TABLE IF NOT EXISTS vals (key INTEGER NOT NULL REFERENCES keys(id), name TEXT NOT NULL,"
        " fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY (key, fold))",
    };
    // IF NOT EXISTS keeps this correct when another process created the tables between the check
    // and the write lock.
    for (const char *sql : statements) {
        if (!q.exec(QString::fromLatin1(sql))) {
            const QString text = q.lastError().text();
            rollback();
            return fail(QStringLiteral("Die Tabellen der Registrierung können nicht angelegt werden: %1").arg(text));
        }
    }
    return commit();
}

bool RegistryStore::begin()
{
    // Only the outermost begin talks to SQLite; nested calls just count, so an import's per-step
    // transactions join the import's one.
    if (m_depth++ > 0)
        return true;
    // IMMEDIATE takes the write lock up front, so two writers wait on each other instead of
    // failing when one of them upgrades from reading.
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        // The failed outermost begin leaves no level open, so the counter starts over.
        m_depth = 0;
        return fail(QStringLiteral("Die Registrierung ist gesperrt: %1").arg(q.lastError().text()));
    }
    return true;
}

bool RegistryStore::commit()
{
    // Inner commits only count down; the changes are saved when the outermost level reaches zero.
    if (--m_depth > 0)
        return true;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("COMMIT"))) {
        const QString text = q.lastError().text();
        // A failed COMMIT is undone so no transaction stays open; m_depth is already zero here.
        q.exec(QStringLiteral("ROLLBACK"));
        return fail(QStringLiteral("Die Änderung der Registrierung kann nicht gespeichert werden: %1").arg(text));
    }
    return true;
}

void RegistryStore::rollback()
{
    if (m_depth == 0)
        return;
    // An inner step that fails leaves the decision to the outermost transaction.
    if (m_depth > 1) {
        --m_depth;
        return;
    }
    // The outermost level resets the counter before rolling back, so the next begin starts a fresh
    // transaction.
    m_depth = 0;
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("ROLLBACK"));
}

bool RegistryStore::transaction(const std::function<bool()> &changes)
{
    // open(true) creates the file and tables if needed; every write method goes through here.
    if (!open(true) || !begin())
        return false;
    if (!changes()) {
        // On false from changes, everything done since the matching begin is discarded, or at an
        // inner level the choice is passed up.
        rollback();
        return false;
    }
    return commit();
}

// Looks up by the folded path; nullopt both when the key is missing and when the query fails.
std::optional<qint64> RegistryStore::keyId(int root, const QString &folded)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT id FROM keys WHERE root = ? AND fold = ?"));
    q.addBindValue(root);
    q.addBindValue(folded);
    if (q.exec() && q.next())
        return q.value(0).toLongLong();
    return std::nullopt;
}

std::optional<qint64> RegistryStore::makeKey(int root, const QString &path)
{
    // Parents first, each kept in the spelling it was first created with.
    QStringList parts = path.isEmpty() ? QStringList() : path.split(u'\\');
    QString prefix;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT OR IGNORE INTO keys (root, path, fold) VALUES (?, ?, ?)"));
    // The pass with i = -1 inserts the root row (empty path), then each prefix in turn: "",
    // "Software", "Software\\Velmo".
    for (int i = -1; i < parts.size(); ++i) {
        if (i >= 0)
            prefix = i == 0 ? parts[0] : prefix + u'\\' + parts[i];
        // The prepared statement is executed once per prefix, binding its three values anew each
        // time.
        q.addBindValue(root);
        q.addBindValue(nonNull(prefix));
        q.addBindValue(fold(prefix));
        if (!q.exec()) {
            fail(QStringLiteral("Der Schlüssel kann nicht angelegt werden: %1").arg(q.lastError().text()));
            return std::nullopt;
        }
    }
    // Read back by fold, since INSERT OR IGNORE may have left an earlier spelling in place.
    return keyId(root, fold(path));
}

bool RegistryStore::keyExists(RegistryRootKey root, const QString &key)
{
    const auto path = NormalizeKey(key);
    if (!path)
        return false;
    // A root key always exists, even in a missing store.
    if (path->isEmpty())
        return true;
    return open(false) && keyId(int(root), fold(*path)).has_value();
}

std::optional<RegistryValue> RegistryStore::value(RegistryRootKey root, const QString &key, const QString &name)
{
    const auto path = NormalizeKey(key);
    // A bad path or a missing or unreadable store reads as no value.
    if (!path || !open(false))
        return std::nullopt;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT v.name, v.type, v.data FROM vals v JOIN keys k ON k.id = v.key"
                             " WHERE k.root = ? AND k.fold = ? AND v.fold = ?"));
    q.addBindValue(int(root));
    q.addBindValue(fold(*path));
    // An empty name finds the key's default value.
    q.addBindValue(fold(name));
    if (!q.exec() || !q.next())
        return std::nullopt;
    return RegistryValue{q.value(0).toString(), q.value(1).toInt(), q.value(2).toByteArray()};
}

QList<RegistryValue> RegistryStore::values(RegistryRootKey root, const QString &key)
{
    QList<RegistryValue> result;
    const auto path = NormalizeKey(key);
    if (!path || !open(false))
        return result;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT v.name, v.type, v.data FROM vals v JOIN keys k ON k.id = v.key"
                             " WHERE k.root = ? AND k.fold = ? ORDER BY v.fold"));
    q.addBindValue(int(root));
    q.addBindValue(fold(*path));
    if (q.exec()) {
        while (q.next())
            result.append(RegistryValue{q.value(0).toString(), q.value(1).toInt(), q.value(2).toByteArray()});
    }
    return result;
}

QStringList RegistryStore::keysBelow(RegistryRootKey root, const QString &key)
{
    QStringList result;
    const auto path = NormalizeKey(key);
    if (!path || !open(false))
        return result;
    const QString folded = fold(*path);
    QSqlQuery q(m_db);
    // With no key, every row of the root is listed, the root row included; sorting by fold puts
    // each parent before its children.
    if (folded.isEmpty()) {
        q.prepare(QStringLiteral("SELECT path FROM keys WHERE root = ? ORDER BY fold"));
        q.addBindValue(int(root));
    } else {
        // The key itself plus every path under it, by the range from belowRange.
        const auto [low, high] = belowRange(folded);
        q.prepare(QStringLiteral("SELECT path FROM keys WHERE root = ? AND (fold = ? OR (fold > ? AND fold < ?))"
                                 " ORDER BY fold"));
        q.addBindValue(int(root));
        q.addBindValue(folded);
        q.addBindValue(low);
        q.addBindValue(high);
    }
    if (q.exec()) {
        while (q.next())
            result << q.value(0).toString();
    }
    return result;
}

QStringList RegistryStore::subkeys(RegistryRootKey root, const QString &key)
{
    const auto path = NormalizeKey(key);
    QStringList result;
    if (!path)
        return result;
    // skip covers the parent path and its "\": for "Software" it is 9, for the root 0.
    const qsizetype skip = path->isEmpty() ? 0 : path->size() + 1;
    for (const QString &below : keysBelow(root, *path)) {
        // Drops the key itself (and the root row when listing a root), which keysBelow also
        // returns.
        if (below.size() <= skip || (skip > 0 && below.size() == path->size()))
            continue;
        const QString rest = below.mid(skip);
        // A rest with no further "\" is a direct child: under "Software", "Software\\Velmo" gives
        // "Velmo", while "Software\\Velmo\\X" is skipped.
        if (!rest.contains(u'\\'))
            result << rest;
    }
    return result;
}

bool RegistryStore::createKey(RegistryRootKey root, const QString &key)
{
    const auto path = NormalizeKey(key);
    if (!path)
        return fail(QStringLiteral("Ungültiger Schlüssel: %1").arg(key));
    // Existing keys are left as they are, so creating one twice succeeds.
    return transaction([&] { return makeKey(int(root), *path).has_value(); });
}

bool RegistryStore::setValue(RegistryRootKey root, const QString &key, const RegistryValue &value)
{
    const auto path = NormalizeKey(key);
    if (!path)
        return fail(QStringLiteral("Ungültiger Schlüssel: %1").arg(key));
    return transaction([&] {
        // The key and any missing parents are created first, so setting a value under a new path
        // works in one call.
        const auto id = makeKey(int(root), *path);
        if (!id)
            return false;
        QSqlQuery q(m_db);
        // An existing value keeps the spelling of its name.
        q.prepare(QStringLiteral("INSERT INTO vals (key, name, fold, type, data) VALUES (?, ?, ?, ?, ?)"
                                 " ON CONFLICT (key, fold) DO UPDATE SET type = excluded.type, data = excluded.data"));
        q.addBindValue(*id);
        q.addBindValue(nonNull(value.name));
        q.addBindValue(fold(value.name));
        q.addBindValue(value.type);
        // An empty QByteArray would bind as NULL.
        q.addBindValue(value.data.isNull() ? QByteArray("", 0) : value.data);
        if (!q.exec())
            return fail(QStringLiteral("Der Wert kann nicht geschrieben werden: %1").arg(q.lastError().text()));
        return true;
    });
}

// The file check keeps a delete from creating the store through transaction().
bool RegistryStore::deleteValue(RegistryRootKey root, const QString &key, const QString &name)
{
    const auto path = NormalizeKey(key);
    if (!path || !QFileInfo::exists(m_path))
        return fail(QStringLiteral("Den Wert gibt es nicht."));
    return transaction([&] {
        const auto id = keyId(int(root), fold(*path));
        if (!id)
            return fail(QStringLiteral("Den Schlüssel gibt es nicht."));
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("DELETE FROM vals WHERE key = ? AND fold = ?"));
        q.addBindValue(*id);
        q.addBindValue(fold(name));
        // Deleting a name that is not there counts as failure.
        if (!q.exec() || q.numRowsAffected() == 0)
            return fail(QStringLiteral("Den Wert gibt es nicht."));
        return true;
    });
}

bool RegistryStore::deleteKey(RegistryRootKey root, const QString &key)
{
    const auto path = NormalizeKey(key);
    // A root cannot be deleted this way; deleteTree handles that.
    if (!path || path->isEmpty() || !QFileInfo::exists(m_path))
        return fail(QStringLiteral("Den Schlüssel gibt es nicht."));
    return transaction([&] {
        const QString folded = fold(*path);
        const auto id = keyId(int(root), folded);
        if (!id)
            return fail(QStringLiteral("Den Schlüssel gibt es nicht."));
        const auto [low, high] = belowRange(folded);
        QSqlQuery q(m_db);
        // Any row in the range below the key means it has subkeys; a failed query is treated the
        // same way.
        q.prepare(QStringLiteral("SELECT 1 FROM keys WHERE root = ? AND fold > ? AND fold < ? LIMIT 1"));
        q.addBindValue(int(root));
        q.addBindValue(low);
        q.addBindValue(high);
        if (!q.exec() || q.next())
            return fail(QStringLiteral("Der Schlüssel hat Unterschlüssel."));
        // Values go before the key row, since vals refers to keys by id.
        q.prepare(QStringLiteral("DELETE FROM vals WHERE key = ?"));
        q.addBindValue(*id);
        if (!q.exec())
            return fail(q.lastError().text());
        q.prepare(QStringLiteral("DELETE FROM keys WHERE id = ?"));
        q.addBindValue(*id);
        return q.exec() || fail(q.lastError().text());
    });
}

bool RegistryStore::deleteTree(RegistryRootKey root, const QString &key)
{
    const auto path = NormalizeKey(key);
    if (!path || !QFileInfo::exists(m_path))
        return fail(QStringLiteral("Den Schlüssel gibt es nicht."));
    return transaction([&] {
        const QString folded = fold(*path);
        QSqlQuery q(m_db);
        // With an empty path the filter is the root alone, so the whole root goes, its root row
        // included.
        QString where = QStringLiteral("root = ?");
        if (!folded.isEmpty())
            where += QStringLiteral(" AND (fold = ? OR (fold > ? AND fold < ?))");
        // prepare clears earlier bindings, so the same values are bound again for each of the two
        // statements.
        const auto bind = [&] {
            q.addBindValue(int(root));
            if (!folded.isEmpty()) {
                const auto [low, high] = belowRange(folded);
                q.addBindValue(folded);
                q.addBindValue(low);
                q.addBindValue(high);
            }
        };
        // Values of all affected keys are removed first, through the same filter, then the key
        // rows.
        q.prepare(QStringLiteral("DELETE FROM vals WHERE key IN (SELECT id FROM keys WHERE ") + where + u')');
        bind();
        if (!q.exec())
            return fail(q.lastError().text());
        q.prepare(QStringLiteral("DELETE FROM keys WHERE ") + where);
        bind();
        return q.exec() || fail(q.lastError().text());
    });
}

// ---------------------------------------------------------------- export and import

namespace {

// Backslash and double quote get a "\" before them: a"b becomes "a\"b".
QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    return out + u'"';
}

// Strings that survive the quoted form unchanged: one terminating NUL, valid UTF-8, no line
// breaks. Anything else goes out as hex so the round trip keeps every byte.
bool plainString(const RegistryValue &v)
{
    if (v.type != RegType::String || !v.data.endsWith('\0'))
        return false;
    // body is the text without its terminating NUL.
    const QByteArray body = v.data.left(v.data.size() - 1);
    if (body.contains('\0') || body.contains('\r') || body.contains('\n'))
        return false;
    // fromUtf8 replaces bad bytes with U+FFFD, so invalid UTF-8 no longer matches itself after the
    // round trip.
    return QString::fromUtf8(body).toUtf8() == body;
}

// Writes "xx," per byte after head, breaking with "\" and a two-space indent before a byte would
// push the line past 78 columns; the last byte never causes a break.
QString hexLine(const QString &head, const QByteArray &data)
{
    QString out = head;
    // column counts the characters already on the current output line, starting with the head's.
    int column = int(head.size());
    for (qsizetype i = 0; i < data.size(); ++i) {
        const QString byte = QString::asprintf("%02x", static_cast<unsigned char>(data[i]));
        const bool last = i == data.size() - 1;
        if (column + 3 > 78 && !last) {
            out += QStringLiteral("\\\r\n  ");
            column = 2;
        }
        out += byte;
        column += 2;
        if (!last) {
            out += u',';
            ++column;
        }
    }
    return out;
}

bool textType(int type)
{
    // The three text types, whose hex form goes out as UTF-16 and comes in decoded.
    return type == RegType::String || type == RegType::ExpandString || type == RegType::MultiString;
}

// Texts are kept as UTF-8; in the export file their hex form is UTF-16 (little-endian), as the
// header's version demands. Bytes that are no UTF-8 cannot be written otherwise.
QByteArray utf16Bytes(const QByteArray &utf8)
{
    const QString text = QString::fromUtf8(utf8);
    // Two bytes per UTF-16 code unit: "Ab" gives 41 00 62 00.
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian(quint16(text[i].unicode()), out.data() + 2 * i);
    return out;
}

// A dangling last byte cannot be part of a character and is dropped.
QByteArray utf8FromUtf16(const QByteArray &bytes)
{
    // size / 2 code units: 5 bytes give 2 characters.
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 * i));
    return text.toUtf8();
}

// Builds one value line: a plain string as "name"="text", a 4-byte DWord as dword:, binary as
// hex:, and every other case as hex(type): with the type number in hex.
QString valueLine(const RegistryValue &v)
{
    // "@" stands for the default value's empty name.
    const QString name = v.name.isEmpty() ? QStringLiteral("@") : quoted(v.name);
    if (plainString(v))
        return name + u'=' + quoted(RegistryStringText(v.data));
    if (v.type == RegType::DWord && v.data.size() == 4)
        return name + QStringLiteral("=dword:")
               + QString::asprintf("%08x", qFromLittleEndian<quint32>(v.data.constData()));
    if (v.type == RegType::Binary)
        return hexLine(name + QStringLiteral("=hex:"), v.data);
    // ExpandString gives "hex(2):", QWord "hex(b):"; a String that failed plainString goes out
    // here as hex(1) in UTF-16.
    return hexLine(name + QStringLiteral("=hex(%1):").arg(v.type, 0, 16),
                   textType(v.type) ? utf16Bytes(v.data) : v.data);
}

// One parsed instruction; the whole text is parsed into these before anything is written, so a
// syntax error changes nothing.
struct ImportStep {
    enum Kind { Key, DeleteTree, Value, DeleteValue } kind;
    RegistryRootKey root;
    QString key;
    RegistryValue value;
};

// Reads a quoted text at pos; pos ends after the closing quote.
std::optional<QString> readQuoted(const QString &line, qsizetype &pos)
{
    if (pos >= line.size() || line[pos] != u'"')
        return std::nullopt;
    QString out;
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line[pos];
        if (c == u'"') {
            ++pos;
            return out;
        }
        // A "\" escapes the next character; a "\" that ends the line is kept as it is.
        if (c == u'\\' && pos + 1 < line.size())
            ++pos;
        out += line[pos];
    }
    // No closing quote on the line: not a quoted text.
    return std::nullopt;
}

// The first ";" outside a quoted text starts a comment; a ";" inside one is data.
QString withoutComment(const QString &line)
{
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // Skips the escaped character so \" does not end the quoted text.
        if (inQuotes && c == u'\\')
            ++i;
        else if (c == u'"')
            inQuotes = !inQuotes;
        else if (c == u';' && !inQuotes)
            return line.left(i).trimmed();
    }
    // Without a comment the line comes back untouched.
    return line;
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

std::optional<QByteArray> readHex(const QString &text)
{
    QByteArray out;
    // Blanks may stand anywhere in the list: "01, 02" reads as 01 02.
    QString compact = QString(text).remove(u' ').remove(u'\t');
    // One comma may close the list.
    if (compact.size() > 1 && compact.endsWith(u','))
        compact.chop(1);
    // "hex:" with nothing after it is valid and gives empty data.
    if (compact.isEmpty())
        return out;
    for (const QString &part : compact.split(u',')) {
        bool ok = false;
        const uint byte = part.toUInt(&ok, 16);
        // An empty part (from ",,") fails toUInt; more than two digits are refused, so "100" is no
        // byte.
        if (!ok || part.size() > 2 || byte > 255)
            return std::nullopt;
        out += char(byte);
    }
    return out;
}

} // namespace

void ForEachRegistryKey(RegistryStore &store, std::optional<RegistryRootKey> root, const QString &key,
                        const std::function<void(const QString &fullName, const QList<RegistryValue> &values)> &visit)
{
    for (int r = 0; r < kRegistryRootCount; ++r) {
        // With root unset every root is visited, in enum order.
        if (root && int(*root) != r)
            continue;
        const auto rootKey = RegistryRootKey(r);
        // keysBelow already includes the key itself and lists parents first.
        for (const QString &path : store.keysBelow(rootKey, key)) {
            const QList<RegistryValue> values = store.values(rootKey, path);
            // The root row exists only to carry values.
            if (path.isEmpty() && values.isEmpty())
                continue;
            // The root row is named by the root alone; others as "HKEY_LOCAL_MACHINE\\Software".
            visit(RegistryRootName(rootKey) + (path.isEmpty() ? QString() : u'\\' + path), values);
        }
    }
}

QString ExportRegistryText(RegistryStore &store, std::optional<RegistryRootKey> root, const QString &key)
{
    // Header, blank line, then per key its "[name]" line, one line per value and a blank line, all
    // with CRLF.
    QString out = kExportHeader + QStringLiteral("\r\n\r\n");
    ForEachRegistryKey(store, root, key, [&out](const QString &fullName, const QList<RegistryValue> &values) {
        out += u'[' + fullName + QStringLiteral("]\r\n");
        for (const RegistryValue &v : values)
            out += valueLine(v) + QStringLiteral("\r\n");
        out += QStringLiteral("\r\n");
    });
    return out;
}

bool ImportRegistryText(RegistryStore &store, const QString &text, QString *error)
{
    // Messages are "Zeile N: reason" with N counting from 1.
    const auto failAt = [error](int line, const QString &why) {
        if (error)
            *error = QStringLiteral("Zeile %1: %2").arg(line).arg(why);
        return false;
    };
    QString normalized = text;
    if (normalized.startsWith(QChar(0xFEFF)))
        normalized.remove(0, 1);
    // CRLF and lone CR both become LF, so lines split the same way for any line ending.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QStringList lines = normalized.split(u'\n');

    QList<ImportStep> steps;
    bool headerSeen = false;
    bool unicode = false; // version 5.00: hex texts are UTF-16, else ANSI
    std::optional<std::pair<RegistryRootKey, QString>> current;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        // Leading and trailing blanks of every line are ignored.
        QString line = lines[i].trimmed();
        // A whole comment line ends at its line end, even with a "\" there.
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        // Key names may hold ";"; every other line may end in a comment.
        if (!line.startsWith(u'[')) {
            // The next line's comment is cut before it is joined, so a continued list may carry a
            // comment on each line.
            line = withoutComment(line);
            // Hex lists go on over several lines, each but the last ending in "\" (before its comment).
            while (line.endsWith(u'\\') && i + 1 < lines.size()) {
                line.chop(1);
                line += withoutComment(lines[++i].trimmed());
            }
        }
        // The first line that is neither blank nor comment must be the header.
        if (!headerSeen) {
            if (line != kExportHeader && line != QLatin1String("REGEDIT4"))
                return failAt(lineNo, QStringLiteral("Die Kopfzeile \"%1\" fehlt.").arg(kExportHeader));
            headerSeen = true;
            // The version 5.00 header means hex texts are UTF-16; REGEDIT4 means Windows-1252.
            unicode = line == kExportHeader;
            continue;
        }
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']'))
                return failAt(lineNo, QStringLiteral("Die Schlüsselzeile endet nicht mit \"]\"."));
            QString full = line.mid(1, line.size() - 2);
            // "[-HKCU\\X]" removes the key and all below it.
            const bool remove = full.startsWith(u'-');
            if (remove)
                full.remove(0, 1);
            const qsizetype slash = full.indexOf(u'\\');
            // The root is the part before the first "\": "HKCU\\Software\\X" gives CurrentUser and
            // path "Software\\X".
            const auto rootKey = RegistryRootFromName(slash < 0 ? full : full.left(slash));
            if (!rootKey)
                return failAt(lineNo, QStringLiteral("Unbekannter Hauptschlüssel: %1").arg(full.left(slash)));
            const auto path = RegistryStore::NormalizeKey(slash < 0 ? QString() : full.mid(slash + 1));
            if (!path)
                return failAt(lineNo, QStringLiteral("Ungültiger Schlüssel: %1").arg(full));
            if (remove) {
                steps.append({ImportStep::DeleteTree, *rootKey, *path, {}});
                // Values after a removal line have no key to go to and are refused.
                current.reset();
            } else {
                steps.append({ImportStep::Key, *rootKey, *path, {}});
                // Later value lines go to this key until the next key line.
                current = std::make_pair(*rootKey, *path);
            }
            continue;
        }
        if (!current)
            return failAt(lineNo, QStringLiteral("Wert ohne Schlüssel davor."));
        RegistryValue v;
        qsizetype pos = 0;
        if (line.startsWith(u'@')) {
            pos = 1;
        } else {
            const auto name = readQuoted(line, pos);
            if (!name)
                return failAt(lineNo, QStringLiteral("Der Name des Werts ist nicht in Anführungszeichen."));
            v.name = *name;
        }
        while (pos < line.size() && isBlank(line[pos]))
            ++pos;
        if (pos >= line.size() || line[pos] != u'=')
            return failAt(lineNo, QStringLiteral("Nach dem Namen fehlt \"=\"."));
        const QString data = line.mid(pos + 1).trimmed();
        // "name"=- removes that value.
        if (data == QLatin1String("-")) {
            steps.append({ImportStep::DeleteValue, current->first, current->second, v});
            continue;
        }
        if (data.startsWith(u'"')) {
            qsizetype p = 0;
            const auto textValue = readQuoted(data, p);
            // Anything after the closing quote is an error.
            if (!textValue || p != data.size())
                return failAt(lineNo, QStringLiteral("Die Zeichenfolge ist nicht richtig abgeschlossen."));
            v.type = RegType::String;
            v.data = RegistryStringData(*textValue);
        } else if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            bool ok = false;
            const QString digits = data.mid(6).trimmed();
            const quint32 number = digits.toUInt(&ok, 16);
            // Up to eight hex digits; the cast keeps the bit pattern, so ffffffff is stored as -1.
            if (!ok || digits.size() > 8)
                return failAt(lineNo, QStringLiteral("Ungültiger DWORD-Wert: %1").arg(digits));
            v.type = RegType::DWord;
            v.data = RegistryDWordData(qint32(number));
        } else if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
            const qsizetype colon = data.indexOf(u':');
            if (colon < 0)
                return failAt(lineNo, QStringLiteral("Nach \"hex\" fehlt \":\"."));
            const QString kind = data.left(colon);
            if (kind.compare(QLatin1String("hex"), Qt::CaseInsensitive) == 0) {
                v.type = RegType::Binary;
            } else {
                bool ok = false;
                // "hex(" plus at least one digit plus ")" needs 6 characters: "hex(7)" yields "7",
                // MultiString.
                if (kind.size() > 5 && kind[3] == u'(' && kind.endsWith(u')'))
                    v.type = int(kind.mid(4, kind.size() - 5).toUInt(&ok, 16));
                if (!ok)
                    return failAt(lineNo, QStringLiteral("Unbekannter Datentyp: %1").arg(kind));
            }
            const auto bytes = readHex(data.mid(colon + 1));
            if (!bytes)
                return failAt(lineNo, QStringLiteral("Ungültige Hex-Daten."));
            v.data = *bytes;
            if (textType(v.type))
                v.data = unicode ? utf8FromUtf16(*bytes) : FromCodePage(CodePage::Windows1252, *bytes).toUtf8();
        } else {
            return failAt(lineNo, QStringLiteral("Unbekannte Wertangabe: %1").arg(data));
        }
        steps.append({ImportStep::Value, current->first, current->second, v});
    }
    // An empty or comment-only text has no header either.
    if (!headerSeen)
        return failAt(1, QStringLiteral("Die Kopfzeile \"%1\" fehlt.").arg(kExportHeader));

    // The store's own write methods nest into this one transaction, so one failing step undoes the
    // whole import.
    const bool ok = store.transaction([&] {
        for (const ImportStep &s : steps) {
            bool done = true;
            switch (s.kind) {
            case ImportStep::Key: done = store.createKey(s.root, s.key); break;
            case ImportStep::Value: done = store.setValue(s.root, s.key, s.value); break;
            // Removing what is not there is no error in an import.
            case ImportStep::DeleteTree: store.deleteTree(s.root, s.key); break;
            case ImportStep::DeleteValue: store.deleteValue(s.root, s.key, s.value.name); break;
            }
            if (!done)
                return false;
        }
        return true;
    });
    if (!ok && error)
        *error = store.lastError();
    return ok;
}

QMap<QChar, QString> LoadDriveMapFromRegistry(const QMap<QChar, QString> &defaults)
{
    QMap<QChar, QString> drives = defaults;
    RegistryStore store;
    const QString key = QStringLiteral("Software\\Velmo\\Laufwerke");
    // A missing store or key leaves the defaults; the file check keeps this from trying to open a
    // store that is not there.
    if (!QFileInfo::exists(store.path()) || !store.keyExists(RegistryRootKey::LocalMachine, key))
        return drives;
    for (const RegistryValue &v : store.values(RegistryRootKey::LocalMachine, key)) {
        // Only single ASCII letters with string values count: "d" qualifies, "DD" or a DWord value
        // does not.
        if (v.name.size() != 1 || !v.name[0].isLetter() || v.name[0].unicode() > 127 || v.type != RegType::String)
            continue;
        const QChar letter = v.name[0].toUpper();
        QString folder = RegistryStringText(v.data).trimmed();
        // "\\media\\daten" becomes "/media/daten" under letter D.
        folder.replace(u'\\', u'/');
        if (folder.isEmpty())
            drives.remove(letter);
        else
            drives.insert(letter, folder);
    }
    return drives;
}

} // namespace velmo
