// The variable store: named texts, upper-cased names, first pair empty, lookup by hash.
#pragma once

#include <QHash>
#include <QString>
#include <QVector>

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
    QString value(const QString &upperName) const;
    bool contains(const QString &upperName) const { return m_index.contains(upperName); }
    // The value to change in place, or nullptr when never set.
    QString *valueFor(const QString &upperName)
    {
        const auto it = m_index.constFind(upperName);
        return it == m_index.cend() ? nullptr : &m_pairs[*it].value;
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
        if (ref.slot >= 0 && ref.slot < m_pairs.size() && m_pairs[ref.slot].name == ref.name)
            return &m_pairs[ref.slot].value;
        const auto it = m_index.constFind(ref.name);
        if (it == m_index.cend())
            return nullptr;
        ref.slot = *it;
        return &m_pairs[*it].value;
    }
    void set(const Ref &ref, const QString &value)
    {
        if (ref.slot >= 0 && ref.slot < m_pairs.size() && m_pairs[ref.slot].name == ref.name) {
            m_pairs[ref.slot].value = value;
            return;
        }
        set(ref.name, value);
        ref.slot = m_index.value(ref.name, -1);
    }

    // In insertion order, the empty first pair included.
    const QVector<Pair> &pairs() const { return m_pairs; }
    int size() const { return int(m_pairs.size()); }

private:
    QVector<Pair> m_pairs;
    QHash<QString, int> m_index; // first pair with that name wins
};

} // namespace velmo
