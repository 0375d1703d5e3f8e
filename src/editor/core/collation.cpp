// The editor's name order (see collation.h).
#include "collation.h"

#include <algorithm>

namespace velmo {

// Hyphens and soft hyphens are skipped entirely, so "Anzeige-Liste" keys as "anzeigeliste" and
// sorts after "anzeigefenster" ("anzeigel" > "anzeigef").
QString CollationKey(const QString &text)
{
    QString key;
    key.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'-' || u == u'\u00AD')
            continue;
        if (u < 0x80) {
            // ASCII needs no table: only A to Z change, by adding 32 ('D' 0x44 becomes 'd' 0x64);
            // digits and punctuation stay as they are.
            key.append((u >= u'A' && u <= u'Z') ? QChar(char16_t(u + 32)) : c);
            continue;
        }
        if (u == u'ß' || u == u'\u1E9E') {
            key.append(QStringLiteral("ss"));
            continue;
        }
        QChar base = c;
        // A letter with a canonical decomposition keeps only its first character, the base letter:
        // 'ä' decomposes to 'a' plus a combining mark, so "Datei ändern" keys as "datei andern"
        // and comes before "datei kopieren".
        if (c.decompositionTag() == QChar::Canonical) {
            const QString d = c.decomposition();
            if (!d.isEmpty())
                base = d.at(0);
        }
        key.append(base.toCaseFolded());
    }
    return key;
}

int CollateCompare(const QString &a, const QString &b)
{
    const int byKey = CollationKey(a).compare(CollationKey(b));
    if (byKey != 0)
        return byKey;
    // Equal keys, e.g. "Liste" and "liste", are ordered by the plain text, so no two different
    // names compare as 0.
    return a.compare(b);
}

void CollateSort(QStringList &list)
{
    // Keys are made once per name, not once per comparison.
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(size_t(list.size()));
    for (const QString &s : list)
        keyed.emplace_back(CollationKey(s), s);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &x, const auto &y) {
        const int c = x.first.compare(y.first);
        // Same tie-break as CollateCompare, so the sorted list matches the order CollateLess
        // gives.
        return c != 0 ? c < 0 : x.second.compare(y.second) < 0;
    });
    for (qsizetype i = 0; i < list.size(); ++i)
        list[i] = keyed[size_t(i)].second;
}

} // namespace velmo
