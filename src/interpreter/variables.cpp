#include "variables.h"

namespace velmo {

void VariableStore::clear()
{
    m_pairs.clear();
    m_index.clear();
    m_pairs.append(Pair());
    m_index.insert(QString(), 0);
}

QString VariableStore::value(const QString &upperName) const
{
    const auto it = m_index.constFind(upperName);
    return it == m_index.cend() ? QString() : m_pairs[*it].value;
}

void VariableStore::set(const QString &upperName, const QString &value)
{
    const auto it = m_index.constFind(upperName);
    if (it != m_index.cend()) {
        m_pairs[*it].value = value;
        return;
    }
    m_index.insert(upperName, int(m_pairs.size()));
    m_pairs.append({upperName, value});
}

} // namespace velmo
