// The code-page tables: characters of single bytes, bytes of characters, and whole texts both
// ways, for Windows-1252 and code page 850.
#include "platform/codepage.h"

#include <gtest/gtest.h>

using namespace velmo;

TEST(CodePage, CharactersOfBytes)
{
    const struct {
        CodePage page;
        unsigned char byte;
        char16_t expected;
    } cases[] = {
        {CodePage::Windows1252, 0x41, u'A'},    {CodePage::Windows1252, 0x80, u'\u20AC'},
        {CodePage::Windows1252, 0x81, 0x0081},  {CodePage::Windows1252, 0x8A, u'\u0160'},
        {CodePage::Windows1252, 0x9F, u'\u0178'}, {CodePage::Windows1252, 0xA0, 0x00A0},
        {CodePage::Windows1252, 0xE4, u'ä'},    {CodePage::Windows1252, 0xFF, u'ÿ'},
        {CodePage::Oem850, 0x41, u'A'},         {CodePage::Oem850, 0x81, u'ü'},
        {CodePage::Oem850, 0x84, u'ä'},         {CodePage::Oem850, 0xE1, u'ß'},
        {CodePage::Oem850, 0xB0, u'\u2591'},    {CodePage::Oem850, 0xD5, u'\u0131'},
        {CodePage::Oem850, 0xFF, 0x00A0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CodePageChar(c.page, c.byte).unicode(), c.expected) << int(c.page) << " " << int(c.byte);
}

// Every one of the 256 bytes is decoded and encoded again on both pages. Equal bytes after the
// round trip and CodePageByte(text[b]) == b for every b show that each page maps its bytes
// one-to-one, with no two bytes sharing a character.
TEST(CodePage, EveryByteComesBackUnchanged)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    for (CodePage page : {CodePage::Windows1252, CodePage::Oem850}) {
        const QString text = FromCodePage(page, all);
        // The ASSERT ends the test before text[b] could index past a string shorter than 256.
        ASSERT_EQ(text.size(), 256);
        EXPECT_TRUE(FitsCodePage(page, text));
        EXPECT_EQ(ToCodePage(page, text), all) << int(page);
        for (int b = 0; b < 256; ++b)
            EXPECT_EQ(CodePageByte(page, text[b]), b) << int(page);
    }
}

TEST(CodePage, CharactersOutsideThePage)
{
    // U+0080 is the one C1 control that 1252 gives to the euro sign.
    const QString outside = QStringLiteral("a\u0080\u4E2D\u03A9z");
    EXPECT_FALSE(FitsCodePage(CodePage::Windows1252, outside));
    EXPECT_EQ(CodePageByte(CodePage::Windows1252, QChar(0x4E2D)), -1);
    EXPECT_EQ(ToCodePage(CodePage::Windows1252, outside), QByteArray("a???z"));
    EXPECT_EQ(ToCodePage(CodePage::Windows1252, outside, '_'), QByteArray("a___z"));
    // 850 has no euro sign and no "Š"; 1252 has both.
    EXPECT_EQ(ToCodePage(CodePage::Oem850, QStringLiteral("€Šä")), QByteArray("??\x84"));
    // These bytes are the same ones the byte-to-character cases above give for €, Š and ä.
    EXPECT_EQ(ToCodePage(CodePage::Windows1252, QStringLiteral("€Šä")), QByteArray("\x80\x8A\xE4"));
    // Empty input fits any page and decodes to empty text.
    EXPECT_TRUE(FitsCodePage(CodePage::Windows1252, QString()));
    EXPECT_TRUE(FromCodePage(CodePage::Oem850, QByteArray()).isEmpty());
}
