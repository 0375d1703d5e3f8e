// Splitting routines shared by every executor: fields, result variable, options, quotes.
#pragma once

#include <QString>

namespace velmo {

// text keeps the part before the first separator, rest gets the part after it.
void SplitFirst(QString &text, QString &rest, const QString &separator, bool keepBlanks = false);
// first gets the part before the first separator, text keeps the part after it.
void TakeFirst(QString &text, QString &first, const QString &separator, bool keepBlanks = false);
// Splits off the options field at the last "|" outside an apostrophe pair.
void SplitOptions(QString &text, QString &options, bool keepBlanks = false);
// name=rest at the first "=".
void SplitResultVariable(QString &text, QString &name);
void SplitFirstOutsideQuotes(QString &text, QString &rest, const QString &separator, bool keepBlanks = false);
void TakeFirstOutsideQuotes(QString &text, QString &first, QChar separator, bool keepBlanks = false);
void Unquote(QString &text);
// Option iterator; start with position 0. Letters come back upper-cased.
bool NextOption(const QString &options, QChar &letter, QString &value, int &position);
QString GetOptionValue(const QString &options, QChar letter, bool *found = nullptr);
// Replaces every occurrence, comparing case-insensitively.
void ReplaceAll(QString &text, const QString &find, const QString &replacement);

// Trims blanks (only ' ') at both ends, as the splitting routines do.
QString TrimBlanks(const QString &text);
QStringView TrimBlanksView(QStringView text);

} // namespace velmo
