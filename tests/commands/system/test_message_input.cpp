// "Meldung" and "Eingabe": options, answers and every way to cancel, with the scripted host and
// with the real message box and input form operated by keys and clicks.
#include "host/input_dialog.h"
#include "host/widget_host.h"
#include "dialog_test_util.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace velmo;
using namespace velmo::test;

namespace {

// One row holds the options after the bar and the expected buttons, icon and title.
struct BoxCase {
    const char *options;
    Buttons buttons;
    Icon icon;
    const char *title;
};

} // namespace

TEST(Meldung, OptionsPickButtonsIconAndTitle)
{
    // A digit picks the buttons: 0 Ok, 1 OkCancel, 2 AbortRetryIgnore, 3 YesNoCancel, 4 YesNo, 5
    // RetryCancel. Without a digit the box has OkCancel. I, F, A and S pick the icon and its
    // default title, in either case. N gives Ok alone. "I1-T…" shows that "-" sits before T. An
    // unknown digit such as 9 leaves the defaults and the rest unread.
    const BoxCase cases[] = {
        {"", Buttons::OkCancel, Icon::None, ""},
        {"I1", Buttons::OkCancel, Icon::Information, "Info"},
        {"F4", Buttons::YesNo, Icon::Question, "Frage"},
        {"A2", Buttons::AbortRetryIgnore, Icon::Warning, "Achtung!"},
        {"S5", Buttons::RetryCancel, Icon::Error, "Stopp!"},
        {"3F", Buttons::YesNoCancel, Icon::Question, "Frage"},
        {"N", Buttons::Ok, Icon::None, ""},
        {"I1-TMein Titel", Buttons::OkCancel, Icon::Information, "Mein Titel"},
        // After T everything is title, an icon letter too.
        {"TStopp I", Buttons::OkCancel, Icon::None, "Stopp I"},
        {"i0", Buttons::Ok, Icon::Information, "Info"},
        {"9xyz", Buttons::OkCancel, Icon::None, ""},
    };
    for (const BoxCase &c : cases) {
        SCOPED_TRACE(c.options);
        ScriptedHost host;
        // One OK answer per case lets the box return at once.
        host.queueAnswer(Answer::Ok);
        ScriptRun r(host);
        // Line code 3 is Meldung. The text comes before the bar and the options after it.
        r.run({QStringLiteral("3\tHallo Welt|") + QString::fromUtf8(c.options)});
        ASSERT_EQ(host.shown.size(), 1);
        EXPECT_EQ(host.shown[0].text, "Hallo Welt");
        EXPECT_EQ(host.shown[0].buttons, c.buttons);
        EXPECT_EQ(host.shown[0].icon, c.icon);
        EXPECT_EQ(host.shown[0].title, QString::fromUtf8(c.title));
        // The pointer is the normal arrow while the box is open, and put back afterwards.
        EXPECT_EQ(host.pointersWhileShown[0], QList<Pointer>{Pointer::Normal});
        EXPECT_TRUE(host.pointers.isEmpty());
    }
}

TEST(Meldung, CancelEndsTheRunUnlessMinusIsGiven)
{
    // Cancel ends the run with exit code 3 unless a "-" comes after the last button digit. Every
    // other answer continues, Abort included, and is kept in LastAnswer.
    struct Case {
        const char *options;
        int answer;
        bool continues;
    } cases[] = {
        {"I1", Answer::Cancel, false},
        {"I1-", Answer::Cancel, true},
        {"-1", Answer::Cancel, false},  // a button digit drops an earlier "-"
        {"1-", Answer::Cancel, true},
        {"3", Answer::Cancel, false},
        {"F4", Answer::Yes, true},
        {"F4", Answer::No, true},
        {"2", Answer::Abort, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.options) + " " + std::to_string(c.answer));
        ScriptedHost host;
        host.queueAnswer(c.answer);
        ScriptRun r(host);
        // LastAnswer is cleared so that a stored value can only come from this run.
        r.ip.state.LastAnswer = 0;
        r.run({QStringLiteral("3\tText|") + QString::fromUtf8(c.options)});
        EXPECT_EQ(r.ranToEnd(), c.continues);
        if (c.continues) {
            EXPECT_EQ(r.ip.state.LastAnswer, c.answer);
            EXPECT_EQ(r.ip.exitCode, 0);
        } else {
            EXPECT_EQ(r.ip.exitCode, 3);
        }
    }
}

// WidgetHost shows a real QMessageBox. The callback gets it once it is open and answers with a
// key. Alt+N and Alt+J hit &Nein and &Ja, and Alt+W picks Retry. Escape on an OK/Cancel box is
// Cancel, which ends the run unless "-" is given. Escape on an Ok-only box answers Ok.
TEST(MeldungWidget, KeysAnswerTheRealBox)
{
    struct Case {
        const char *options;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int answer;  // 0: the run ends
        const char *title;
    } cases[] = {
        {"F4", Qt::Key_N, Qt::AltModifier, Answer::No, "Frage"},
        {"F4", Qt::Key_J, Qt::AltModifier, Answer::Yes, "Frage"},
        {"I1", Qt::Key_Return, Qt::NoModifier, Answer::Ok, "Info"},
        {"I1", Qt::Key_Escape, Qt::NoModifier, 0, "Info"},
        {"I1-TMein Titel", Qt::Key_Escape, Qt::NoModifier, Answer::Cancel, "Mein Titel"},
        {"0", Qt::Key_Escape, Qt::NoModifier, Answer::Ok, ""},
        {"2", Qt::Key_W, Qt::AltModifier, Answer::Retry, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.options) + " key " + std::to_string(c.key));
        WidgetHost host;
        ScriptRun r(host);
        QString title;
        onModal(QStringLiteral("Meldung"), [&](QWidget *w) {
            title = w->windowTitle();
            QTest::keyClick(w, c.key, c.modifiers);
        });
        r.run({QStringLiteral("3\tText|") + QString::fromUtf8(c.options)});
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_EQ(r.ranToEnd(), c.answer != 0);
        if (c.answer != 0) {
            EXPECT_EQ(r.ip.state.LastAnswer, c.answer);
        }
    }
}

// The box uses plain text, so tags stay visible, and "¶" becomes a line break. "3-" gives Ja, Nein
// and Abbrechen. Clicking Abbrechen stores Cancel and the run goes on.
TEST(MeldungWidget, ShowsScriptTextAsPlainLines)
{
    WidgetHost host;
    ScriptRun r(host);
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QStringList buttons;
    onModal(QStringLiteral("Meldung"), [&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        text = box->text();
        format = box->textFormat();
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
    });
    r.run({QStringLiteral("3\t<b>Zeile 1</b>¶Zeile 2|3-")});
    EXPECT_EQ(text, "<b>Zeile 1</b>\nZeile 2");
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(buttons.size(), 3);
    EXPECT_TRUE(buttons.contains("&Ja") && buttons.contains("&Nein") && buttons.contains("Abbrechen"));
    EXPECT_EQ(r.ip.state.LastAnswer, Answer::Cancel);
    EXPECT_TRUE(r.ranToEnd());
}

TEST(EingabeWidget, AnswersAndCancelsAsTheUserTypes)
{
    struct Case {
        const char *params;
        std::function<void(InputDialog *)> act;
        bool continues;
        const char *stored;
    };
    // This builds an action that types the text into the box and presses Enter.
    const auto typeAndEnter = [](const char *text) {
        return [text](InputDialog *d) {
            QTest::keyClicks(d->textBox(), QString::fromUtf8(text));
            QTest::keyClick(d->textBox(), Qt::Key_Return);
        };
    };
    // Line code 10 is Eingabe, written as variable=prompt|default|options. With N a cancel keeps
    // the run going and leaves the variable empty. Without N a cancel by Escape or by closing the
    // window ends the run with exit code 3. Alt+A cancels like Escape. P masks the input.
    const Case cases[] = {
        // The whole default is selected, so typing replaces it.
        {"E=Ihr Name?|abc|", typeAndEnter("xyz"), true, "xyz"},
        // Clearing the box and pressing OK keeps the default.
        {"E=Ihr Name?|abc|",
         [](InputDialog *d) {
             QTest::keyClick(d->textBox(), Qt::Key_Backspace);
             QTest::mouseClick(d->okButton(), Qt::LeftButton);
         },
         true, "abc"},
        {"E=Ihr Name?|abc|N", [](InputDialog *d) { QTest::keyClick(d->textBox(), Qt::Key_Escape); }, true, ""},
        {"E=Ihr Name?|abc|N", [](InputDialog *d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); }, true, ""},
        {"E=Ihr Name?|abc|N", [](InputDialog *d) { QTest::keyClick(d->textBox(), Qt::Key_A, Qt::AltModifier); }, true, ""},
        {"E=Ihr Name?|abc|", [](InputDialog *d) { QTest::keyClick(d->textBox(), Qt::Key_Escape); }, false, ""},
        {"E=Ihr Name?|abc|", [](InputDialog *d) { d->close(); }, false, ""},
        // A typed "~~" is an answer, not a cancel.
        {"E=Zeichen?||", typeAndEnter("~~"), true, "~~"},
        {"E=Kennwort?||P", typeAndEnter("geheim"), true, "geheim"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.params);
        WidgetHost host;
        ScriptRun r(host);
        QString caption;
        bool masked = false;
        onModal(QStringLiteral("F_Eingabe"), [&](QWidget *w) {
            auto *d = static_cast<InputDialog *>(w);
            caption = d->windowTitle();
            masked = d->textBox()->echoMode() == QLineEdit::Password;
            c.act(d);
        });
        r.run({QStringLiteral("10\t") + QString::fromUtf8(c.params)});
        EXPECT_EQ(caption, "Eingabe");
        // The box must be masked exactly when the options end in P.
        EXPECT_EQ(masked, QString::fromUtf8(c.params).endsWith(u'P'));
        EXPECT_EQ(r.ranToEnd(), c.continues);
        // Exit code 3 marks a run ended by cancel, as for Meldung.
        EXPECT_EQ(r.ip.exitCode, c.continues ? 0 : 3);
        EXPECT_EQ(r.var("E"), QString::fromUtf8(c.stored));
    }
}

TEST(EingabeWidget, LongPromptWithLineBreaksStaysOnScreen)
{
    WidgetHost host;
    ScriptRun r(host);
    QString label;
    int width = 0;
    onModal(QStringLiteral("F_Eingabe"), [&](QWidget *w) {
        auto *d = static_cast<InputDialog *>(w);
        label = d->label()->text();
        width = d->width();
        QTest::keyClick(d->textBox(), Qt::Key_Return);
    });
    const QString longWord = QString(400, u'x');
    // The 400-character word has no break point. The form must still stay within 1200 pixels, and
    // Enter keeps the default "v".
    r.run({QStringLiteral("10\tE=Erste Zeile¶zweite Zeile ") + longWord + QStringLiteral("|v|")});
    EXPECT_TRUE(label.startsWith("Erste Zeile\nzweite Zeile"));
    EXPECT_LE(width, 1200);
    EXPECT_EQ(r.var("E"), "v");
}
