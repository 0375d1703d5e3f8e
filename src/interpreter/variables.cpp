/*
 * Keeps pairs and name index in step: clear leaves one empty-named pair at slot 0, and set
 * overwrites a known name or appends a new one.
 */
#include "variables.h"

namespace velmo {

void VariableStore::clear()
{
    m_pairs.clear();
    m_index.clear();
    m_pairs.append(Pair());
    m_index.emplace(QString(), 0);
}

void VariableStore::set(const QString &upperName, const QString &value)
{
    const auto [it, added] = m_index.try_emplace(upperName, int(m_pairs.size()));
    if (!added) {
        m_pairs[it->second].value = value;
        return;
    }
    m_pairs.append({upperName, value});
}

} // namespace velmo
