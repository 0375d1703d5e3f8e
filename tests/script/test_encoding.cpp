// The character sets of script/encoding.h: 1252 both ways, 850 in, the OEM-to-Windows
// conversion, UTF-8 detection and case mapping that keeps the length.
#include "script/encoding.h"

#include <gtest/gtest.h>

using namespace velmo;

TEST(Encoding, AnsiBothWays)
{
    EXPECT_EQ(AnsiChar(0x80), QChar(0x20AC));
    EXPECT_EQ(AnsiChar(0x9C), QChar(0x0153));
    EXPECT_EQ(AnsiChar(0x8D), QChar(0x008D)); // undefined in 1252: the C1 control
    EXPECT_EQ(AnsiChar(0xDF), QChar(u'ß'));
    EXPECT_EQ(AnsiCode(QChar(0x2122)), 0x99);
    EXPECT_EQ(AnsiCode(QChar(u'Ü')), 0xDC);
    EXPECT_EQ(AnsiCode(QChar(0x4E2D)), '?');
    EXPECT_TRUE(FitsAnsi(QStringLiteral("Grüße € „Zitat“")));
    EXPECT_FALSE(FitsAnsi(QStringLiteral("Ω")));

    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(ToAnsi(FromAnsi(all)), all);
    EXPECT_EQ(FromAnsi("Gr\xFC\xDF" "e \x80"), QStringLiteral("Grüße €"));
    EXPECT_EQ(ToAnsi(QStringLiteral("Grüße € Ω")), QByteArray("Gr\xFC\xDF" "e \x80 ?"));
}

TEST(Encoding, OemText)
{
    EXPECT_EQ(FromOem("Gr\x81\xE1" "e \xC9\xCD\xBB"), QStringLiteral("Grüße ╔═╗"));
    // Text read as 1252 that was written in 850 ("\x84" is "„" in 1252 and "ä" in 850).
    EXPECT_EQ(OemToAnsi(QStringLiteral("K\u201Ese")), QStringLiteral("Käse"));
}

TEST(Encoding, Utf8Detection)
{
    bool multi = true;
    EXPECT_TRUE(IsValidUtf8("plain", &multi));
    EXPECT_FALSE(multi);
    EXPECT_TRUE(IsValidUtf8("Gr\xC3\xBC\xC3\x9F" "e", &multi));
    EXPECT_TRUE(multi);
    EXPECT_FALSE(IsValidUtf8("Gr\xFC\xDF" "e"));
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));         // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));     // surrogate
    EXPECT_FALSE(IsValidUtf8("\xE2\x82"));         // cut short
}

TEST(Encoding, CaseKeepsTheLength)
{
    EXPECT_EQ(UpperText(u"straße äöü abc"), QStringLiteral("STRAßE ÄÖÜ ABC"));
    EXPECT_EQ(LowerText(u"STRAßE ÄÖÜ ABC"), QStringLiteral("straße äöü abc"));
}
