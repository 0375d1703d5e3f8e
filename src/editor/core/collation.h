// One sort order for every name list the editor shows: German and case-blind, umlauts with
// their base letter, hyphens ignored as in a word sort ("Anzeige-Element" < "Anzeigefenster"
// < "Anzeige-Liste", "Datei ändern" < "Datei kopieren" < "DDE senden").
#pragma once

#include <QString>
#include <QStringList>

namespace velmo {

// The text the order compares: lower case, accents removed, "ß" as "ss", hyphens dropped.
QString CollationKey(const QString &text);
// < 0, 0 or > 0; names with the same key fall back to a plain comparison so the order is total.
int CollateCompare(const QString &a, const QString &b);
inline bool CollateLess(const QString &a, const QString &b) { return CollateCompare(a, b) < 0; }
void CollateSort(QStringList &list);

} // namespace velmo
