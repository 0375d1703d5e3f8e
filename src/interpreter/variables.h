// The variable store: named texts, upper-cased names, first pair empty, lookup by hash.
#pragma once

#include <QString>
#include <QVector>

#include <unordered_map>

namespace velmo {

class VariableStore {
public:
    struct Pair {
        QString name;
        QString value;
    };

    VariableStore() { clear(); }

    // Back to the single empty pair.
    void clear();
    // Value of an already upper-cased name; empty when never set.
    QString value(const QString &upperName) const
    {
        const int slot = find(upperName);
        return slot < 0 ? QString() : m_pairs[slot].value;
    }
    bool contains(const QString &upperName) const { return find(upperName) >= 0; }
    // The value to change in place, or nullptr when never set.
    QString *valueFor(const QString &upperName)
    {
        const int slot = find(upperName);
        return slot < 0 ? nullptr : &m_pairs[slot].value;
    }
    // Sets an already trimmed and upper-cased name, appending it when new.
    void set(const QString &upperName, const QString &value);

    // A name looked up once and then found again by its position while it stays there.
    struct Ref {
        QString name; // trimmed and upper-cased
        mutable int slot = -1;
    };
    // Value of a referenced name, or nullptr when never set.
    const QString *find(const Ref &ref) const
    {
        if (!holds(ref))
            ref.slot = find(ref.name);
        return ref.slot < 0 ? nullptr : &m_pairs[ref.slot].value;
    }
    void set(const Ref &ref, const QString &value)
    {
        if (!holds(ref)) {
            set(ref.name, value);
            ref.slot = find(ref.name);
            return;
        }
        m_pairs[ref.slot].value = value;
    }

    // In insertion order, the empty first pair included.
    const QVector<Pair> &pairs() const { return m_pairs; }
    int size() const { return int(m_pairs.size()); }

private:
    // Names are short and come from the script itself: a plain FNV-1a hash is the fastest fit.
    struct NameHash {
        size_t operator()(const QString &name) const noexcept
        {
            quint64 h = 14695981039346656037ull;
            for (const QChar c : name) {
                h ^= c.unicode();
                h *= 1099511628211ull;
            }
            return size_t(h ^ (h >> 29));
        }
    };

    bool holds(const Ref &ref) const
    {
        return ref.slot >= 0 && ref.slot < m_pairs.size() && m_pairs[ref.slot].name == ref.name;
    }
    int find(const QString &upperName) const
    {
        const auto it = m_index.find(upperName);
        return it == m_index.end() ? -1 : it->second;
    }

    QVector<Pair> m_pairs;
    std::unordered_map<QString, int, NameHash> m_index; // first pair with that name wins
};

} // namespace velmo
