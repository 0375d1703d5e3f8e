// The "Meldung" options field, shared by the command and the editor's line text.
#include "script/message_options.h"

#include <gtest/gtest.h>

using namespace velmo;

// Runs ParseMessageOptions over a table of options strings and checks the buttons, icon, title and
// cancelStops it returns for each row. The rows show that an empty string gives OkCancel with no
// icon and stopping on cancel, letters such as I, F, A and S choose an icon and a default title,
// the digits 0, 3, 4 and 5 choose the buttons, and T takes all remaining text as the title.
TEST(MessageOptions, LettersDigitsAndTitle)
{
    struct Case {
        const char *options;
        Buttons buttons;
        Icon icon;
        const char *title;
        bool cancelStops;
    };
    const Case cases[] = {
        {"", Buttons::OkCancel, Icon::None, "", true},
        {"I1", Buttons::OkCancel, Icon::Information, "Info", true},
        {"f3", Buttons::YesNoCancel, Icon::Question, "Frage", true},
        {"A4-", Buttons::YesNo, Icon::Warning, "Achtung!", false},
        {"-S5", Buttons::RetryCancel, Icon::Error, "Stopp!", true}, // a digit after "-" turns stopping on again
        {"N", Buttons::Ok, Icon::None, "", true},
        {"9", Buttons::OkCancel, Icon::None, "", true},
        {"I0TMein Titel", Buttons::Ok, Icon::Information, "Mein Titel", true},
        {"TTitel mit 5 und -", Buttons::OkCancel, Icon::None, "Titel mit 5 und -", true},
    };
    for (const Case &c : cases) {
        const MessageOptions o = ParseMessageOptions(QString::fromUtf8(c.options));
        // Streaming c.options into the message names the failing row, since every row runs inside
        // this one test.
        EXPECT_EQ(o.buttons, c.buttons) << c.options;
        EXPECT_EQ(o.icon, c.icon) << c.options;
        EXPECT_EQ(o.title, QString::fromUtf8(c.title)) << c.options;
        EXPECT_EQ(o.cancelStops, c.cancelStops) << c.options;
    }
}
