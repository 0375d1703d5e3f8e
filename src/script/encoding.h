// Character sets at the edges: Windows-1252 for script files and byte-oriented data, 850 for
// OEM text, UTF-8 detection, and case mapping that never changes a text's length.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace velmo {

QChar AnsiChar(unsigned char byte);
// 1252 code of a character; 63 ("?") when 1252 has none.
int AnsiCode(QChar c);
bool FitsAnsi(QStringView text);

QString FromAnsi(QByteArrayView bytes);
// Characters outside 1252 become "?".
QByteArray ToAnsi(QStringView text);

QString FromOem(QByteArrayView bytes);
// Takes each character's 1252 byte as an 850 byte (the OEM-to-Windows conversion).
QString OemToAnsi(QStringView text);

// Whether the bytes are valid UTF-8; hasMultibyte tells whether any non-ASCII sequence occurs.
bool IsValidUtf8(QByteArrayView bytes, bool *hasMultibyte = nullptr);

// Upper/lower case one character at a time ("ß" stays "ß").
QString UpperText(QStringView text);
QString LowerText(QStringView text);

} // namespace velmo
