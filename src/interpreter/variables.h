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
    // Sets an already trimmed and upper-cased name, appending it when new.
    void set(const QString &upperName, const QString &value);

    // In insertion order, the empty first pair included.
    const QVector<Pair> &pairs() const { return m_pairs; }
    int size() const { return int(m_pairs.size()); }

private:
    QVector<Pair> m_pairs;
    QHash<QString, int> m_index; // first pair with that name wins
};

} // namespace velmo
