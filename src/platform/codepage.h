// The Windows code pages scripts use, as fixed tables: 1252 (ANSI, scripts and byte data)
// and 850 (OEM text), bytes to text and back, independent of ICU and the system's locale data.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>

namespace velmo {

enum class CodePage {
    Windows1252, // the five undefined bytes keep their C1 value, so every byte comes back unchanged
    Oem850,
};

QChar CodePageChar(CodePage page, unsigned char byte);
// The byte of a character in the code page; -1 when the page has none.
int CodePageByte(CodePage page, QChar c);
bool FitsCodePage(CodePage page, QStringView text);

QString FromCodePage(CodePage page, QByteArrayView bytes);
// Characters the code page lacks become the replacement byte.
QByteArray ToCodePage(CodePage page, QStringView text, char replacement = '?');

} // namespace velmo
