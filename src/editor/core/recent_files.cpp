// The MRU list in the registry store; entries are matched by path, since many scripts share
// the title "Neues Skript".
#include "recent_files.h"

#include "platform/registry_store.h"

namespace velmo {

// A maxMRU outside 1..20 falls back to 5, so 0 or 25 both give five slots. m_entries is sized from
// the already clamped m_max, which works because m_max is declared before m_entries.
RecentFiles::RecentFiles(int maxMRU, const QString &storePath)
    : m_max(maxMRU >= 1 && maxMRU <= 20 ? maxMRU : 5), m_storePath(storePath), m_entries(m_max)
{
}

// Keeps slot order and drops every slot whose text or path is empty. A slot cleared by RemoveItem
// therefore disappears from the menu while the slot count stays at m_max.
QVector<RecentFiles::Entry> RecentFiles::visibleEntries() const
{
    QVector<Entry> shown;
    for (const Entry &e : m_entries) {
        if (!e.isEmpty())
            shown.append(e);
    }
    return shown;
}

// Every "&" in the title is doubled, so only the leading "&" plus digit acts as the access key.
// For example, 3 and "A&B" give "&3. A&&B".
QString RecentFiles::Caption(int number, const QString &text)
{
    QString escaped = text;
    escaped.replace(u'&', QStringLiteral("&&"));
    return u'&' + QString::number(number) + QStringLiteral(". ") + escaped;
}

// The numbers count the shown entries, not the slot indices. A cleared slot in the middle
// therefore leaves no gap in 1, 2, 3.
QStringList RecentFiles::captions() const
{
    QStringList list;
    const QVector<Entry> shown = visibleEntries();
    for (int i = 0; i < shown.size(); ++i)
        list.append(Caption(i + 1, shown[i].text));
    return list;
}

// An empty path never counts as a match. Removing one slot and prepending one keeps the list at
// m_max entries. With [a, b, empty, c] and a new path, slot 2 goes and the list becomes [new, a,
// b, c]; when the list is full and nothing matches, the last entry drops out.
void RecentFiles::SetMRUItem(const QString &text, const QString &path)
{
    int slot = -1;
    for (int i = 0; i < m_entries.size() && slot < 0; ++i) {
        if (!m_entries[i].path.isEmpty() && m_entries[i].path == path)
            slot = i;
    }
    for (int i = 0; i < m_entries.size() && slot < 0; ++i) {
        if (m_entries[i].isEmpty())
            slot = i;
    }
    if (slot < 0)
        slot = m_entries.size() - 1;
    m_entries.remove(slot);
    m_entries.prepend(Entry{text, path});
}

// Each slot with that path is blanked in place, so the vector keeps its size. A later SetMRUItem
// takes the first blank slot before dropping the last one.
void RecentFiles::RemoveItem(const QString &path)
{
    for (Entry &e : m_entries) {
        if (e.path == path)
            e = Entry();
    }
}

bool RecentFiles::load()
{
    // All slots are reset first, so a missing key leaves an empty list and load returns false.
    m_entries = QVector<Entry>(m_max);
    RegistryStore store(m_storePath.isEmpty() ? RegistryStore::DefaultPath() : m_storePath);
    if (!store.keyExists(RegistryRootKey::CurrentUser, RegistryKey()))
        return false;
    const auto read = [&](const QString &name) {
        const auto v = store.value(RegistryRootKey::CurrentUser, RegistryKey(), name);
        return v ? RegistryStringText(v->data) : QString();
    };
    // Highest slot first, each put on top, so slot 0 ends on top.
    for (int i = m_max - 1; i >= 0; --i) {
        const QString text = read(QString::number(i) + u'C');
        const QString path = read(QString::number(i) + u'T');
        // A slot is restored only when both its title and its path are stored. Going through
        // SetMRUItem also merges any duplicate paths.
        if (!text.isEmpty() && !path.isEmpty())
            SetMRUItem(text, path);
    }
    return true;
}

bool RecentFiles::save() const
{
    RegistryStore store(m_storePath.isEmpty() ? RegistryStore::DefaultPath() : m_storePath);
    // All slots, empty ones included, are written as "nC" and "nT" pairs inside one transaction;
    // empty ones are written as blank strings, which load skips. The first failed key creation or
    // value write ends the lambda with false.
    return store.transaction([&] {
        if (!store.createKey(RegistryRootKey::CurrentUser, RegistryKey()))
            return false;
        for (int i = 0; i < m_entries.size(); ++i) {
            const QString n = QString::number(i);
            if (!store.setValue(RegistryRootKey::CurrentUser, RegistryKey(),
                                {n + u'C', RegType::String, RegistryStringData(m_entries[i].text)})
                || !store.setValue(RegistryRootKey::CurrentUser, RegistryKey(),
                                   {n + u'T', RegType::String, RegistryStringData(m_entries[i].path)}))
                return false;
        }
        return true;
    });
}

} // namespace velmo
