// The user's number format. Reading it from QLocale on every number would cost more than the
// arithmetic, so it is read once and again whenever SetUserLocale changes the locale.
#pragma once

#include <QChar>
#include <QLocale>

namespace velmo {

struct NumberFormat {
    QChar decimal = u'.';
    QChar group = u',';
};

// Separators of the default locale (the user's, unless SetUserLocale chose another).
NumberFormat UserNumberFormat();
// Makes `locale` the default locale of the program and of its number texts.
void SetUserLocale(const QLocale &locale);

} // namespace velmo
