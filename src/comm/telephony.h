// "NUMMERWÄHLEN": the desktop's handler of "tel:" links places the call.
#pragma once

#include <QString>

namespace velmo {

// Whether a text is a phone number the dialler may get: digits, blanks, "+ ( ) - / . * #" and
// the pause letters p and w, with at least one digit.
bool IsDialableNumber(const QString &number);

// "tel:" + the number, percent-encoded.
QString TelUrl(const QString &number);

// value: number, called party, comment, application (commas between). Starts the default
// application of x-scheme-handler/tel directly (no shell) with the "tel:" URL. Returns 0, -2
// without such an application, -4 for an invalid number, -1 when it cannot be started. Called
// party, comment and application have no place in a "tel:" URL and are not passed on.
int DialNumber(const QString &value);

} // namespace velmo
