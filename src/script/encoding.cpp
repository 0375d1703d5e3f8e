// The code-page conversions are the platform layer's tables; this adds UTF-8 checking and case.
#include "encoding.h"

#include "platform/codepage.h"

namespace velmo {

QChar AnsiChar(unsigned char byte) { return CodePageChar(CodePage::Windows1252, byte); }

int AnsiCode(QChar c)
{
    const int code = CodePageByte(CodePage::Windows1252, c);
    // Characters with no Windows-1252 byte come back negative and are replaced by '?' (63).
    return code < 0 ? '?' : code;
}

bool FitsAnsi(QStringView text) { return FitsCodePage(CodePage::Windows1252, text); }

QString FromAnsi(QByteArrayView bytes) { return FromCodePage(CodePage::Windows1252, bytes); }

QByteArray ToAnsi(QStringView text) { return ToCodePage(CodePage::Windows1252, text); }

QString FromOem(QByteArrayView bytes) { return FromCodePage(CodePage::Oem850, bytes); }

// Encodes the text back to Windows-1252 bytes, then reads those bytes as code page 850. This makes
// text that was decoded as ANSI show what the same bytes mean in OEM.
QString OemToAnsi(QStringView text) { return FromOem(ToAnsi(text)); }

bool IsValidUtf8(QByteArrayView bytes, bool *hasMultibyte)
{
    bool multi = false;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        char32_t cp;
        // Leads 0xC0, 0xC1 and 0xF5..0xFF fall to the rejection, as do stray continuation bytes
        // 0x80..0xBF. Because 0xC2 is the lowest lead, two-byte forms are never overlong and need
        // no later test.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the input fails.
        if (i + len > n)
            return false;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        multi = true;
        i += len;
    }
    // hasMultibyte is written only when the whole input is valid. After a failure it keeps its
    // previous value.
    if (hasMultibyte)
        *hasMultibyte = multi;
    return true;
}

QString UpperText(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // ASCII letters are shifted by 32 directly, and other characters use QChar's
        // single-character mapping. The output therefore always has the input's length; LowerText
        // works the same way in the other direction.
        d[i] = c.unicode() < 0x80 ? QChar(c.unicode() >= 'a' && c.unicode() <= 'z' ? c.unicode() - 32 : c.unicode())
                                  : c.toUpper();
    }
    return out;
}

QString LowerText(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        d[i] = c.unicode() < 0x80 ? QChar(c.unicode() >= 'A' && c.unicode() <= 'Z' ? c.unicode() + 32 : c.unicode())
                                  : c.toLower();
    }
    return out;
}

} // namespace velmo
