// The list of recently used scripts under "&Datei", kept in the registry store under
// HCU\Software\Velmo\VelmoEdit\MRU as values "0C"/"0T", "1C"/"1T", ...
#pragma once

#include <QString>
#include <QVector>

namespace velmo {

class RecentFiles {
public:
    struct Entry {
        QString text; // the script's title
        QString path;
        bool isEmpty() const { return text.isEmpty() || path.isEmpty(); }
    };

    // maxMRU 1..20 (else 5); storePath empty = the registry store's default file.
    explicit RecentFiles(int maxMRU = 8, const QString &storePath = QString());

    int MaxMRU() const { return m_max; }
    // All slots, slot 0 on top; empty slots have empty text or path.
    const QVector<Entry> &entries() const { return m_entries; }
    // The shown entries in order (empty slots left out).
    QVector<Entry> visibleEntries() const;
    // Menu captions of the shown entries: "&1. Title" with "&" in the title doubled.
    QStringList captions() const;
    static QString Caption(int number, const QString &text);

    // Puts the pair on top: the slot with the same path, else the first empty one, else the last.
    void SetMRUItem(const QString &text, const QString &path);
    // Empties the entry with that path.
    void RemoveItem(const QString &path);

    bool load();
    bool save() const;

    static QString RegistryKey() { return QStringLiteral("Software\\Velmo\\VelmoEdit\\MRU"); }

private:
    int m_max;
    QString m_storePath;
    QVector<Entry> m_entries;
};

} // namespace velmo
