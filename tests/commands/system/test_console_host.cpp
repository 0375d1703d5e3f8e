// The console forms of the dialogs: answers typed on the terminal, end of input as cancel.
#include "platform/host.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace velmo;

namespace {

// A host reading the given input; the terminal output is collected in out.
struct Console {
    // fmemopen turns the input string into a readable FILE, so an empty string is an input that
    // ends at once. open_memstream collects everything written to out in a growing buffer. The
    // host is built last and gets both streams.
    explicit Console(const char *input)
        : in(fmemopen(const_cast<char *>(input), std::strlen(input), "r")), out(open_memstream(&buffer, &size)),
          host(in, out)
    {
    }
    // Both streams are closed before the buffer is freed, because the memory stream may still
    // write into buffer when it closes, and the caller must free that buffer.
    ~Console()
    {
        std::fclose(in);
        std::fclose(out);
        std::free(buffer);
    }
    // The fflush brings buffer and size up to date with what the host wrote so far; without it the
    // text read could be stale or cut short.
    QString printed()
    {
        std::fflush(out);
        return QString::fromUtf8(buffer, qsizetype(size));
    }
    FILE *in;
    char *buffer = nullptr;
    size_t size = 0;
    // Declared after buffer and size, so their initial values are set before open_memstream stores
    // the buffer address and length into them.
    FILE *out;
    ConsoleHost host;
};

} // namespace

// Each case pairs a button set and typed input with the expected answer. A letter or word picks a
// button ("a" gives Cancel, "w" gives Retry), a bare Enter takes the default (Ok for OkCancel),
// and end of input gives Cancel, No, Abort or Ok. On YesNo, "2" is not offered, so the host reads
// the next line, "j", and answers Yes.
TEST(ConsoleHost, MessageBoxAnswersByLetterNumberDefaultOrEnd)
{
    struct Case {
        Buttons buttons;
        const char *input;
        int answer;
    } cases[] = {
        {Buttons::OkCancel, "a\n", Answer::Cancel},
        {Buttons::OkCancel, "2\n", Answer::Cancel},
        {Buttons::OkCancel, "\n", Answer::Ok},
        {Buttons::OkCancel, "", Answer::Cancel},
        {Buttons::YesNo, "nein\n", Answer::No},
        {Buttons::YesNo, "6\n", Answer::Yes},
        // A number the box does not offer is asked again.
        {Buttons::YesNo, "2\nj\n", Answer::Yes},
        {Buttons::YesNo, "", Answer::No},
        {Buttons::AbortRetryIgnore, "w\n", Answer::Retry},
        {Buttons::AbortRetryIgnore, "", Answer::Abort},
        {Buttons::Ok, "", Answer::Ok},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(int(c.buttons)) + " " + c.input);
        Console con(c.input);
        EXPECT_EQ(con.host.messageBox(QStringLiteral("Text"), QStringLiteral("Titel"), c.buttons, Icon::None), c.answer);
        // Every box first prints its title in brackets, followed by its text.
        EXPECT_TRUE(con.printed().startsWith("[Titel] Text\n"));
    }
}

// CR LF in the script's text prints as a single newline. The expected output shows no prompt after
// the Ok box, so the one input line goes to promptText, which returns true with an empty answer
// even though "abc" is offered.
TEST(ConsoleHost, ScriptLineBreaksPrintAsLines)
{
    Console con("\n");
    con.host.messageBox(QStringLiteral("Zeile 1\r\nZeile 2"), QStringLiteral("Info"), Buttons::Ok, Icon::Information);
    QString answer;
    EXPECT_TRUE(con.host.promptText(QStringLiteral("abc"), QStringLiteral("Name\r\nbitte"), QStringLiteral("Eingabe"),
                                    false, answer));
    EXPECT_EQ(answer, "");
    EXPECT_EQ(con.printed(), "[Info] Zeile 1\nZeile 2\n[Eingabe] Name\nbitte\n(Vorgabe: abc) > ");
}

// A bare Enter returns the given default, a number picks that entry of the printed list ("2" gives
// "Zubehör"), other text is taken as a new group, and end of input returns false with an empty
// answer.
TEST(ConsoleHost, GroupChoiceByNumberNameOrDefault)
{
    const QStringList groups{"Büro", "Zubehör"};
    struct Case {
        const char *input;
        bool ok;
        const char *answer;
    } cases[] = {{"\n", true, "Vorgabe"}, {"2\n", true, "Zubehör"}, {"Neu\n", true, "Neu"}, {"", false, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        Console con(c.input);
        QString answer;
        EXPECT_EQ(con.host.chooseGroup(QStringLiteral("Programm"), groups, QStringLiteral("Vorgabe"), answer), c.ok);
        EXPECT_EQ(answer, QString::fromUtf8(c.answer));
        EXPECT_TRUE(con.printed().contains("2. Zubehör"));
    }
}

// check refuses any path containing '['. Its message is printed under the title "Bitte Verzeichnis
// wählen" and the path is asked for again. End of input after a refusal returns false, and a bare
// Enter gives the start folder. An accepted "/gut" comes back as "/gut/".
TEST(ConsoleHost, PathIsCheckedUntilAcceptedOrInputEnds)
{
    PathRequest request;
    request.prompt = QStringLiteral("Wohin?");
    request.startFolder = QStringLiteral("/start/");
    request.check = [](const QString &p) { return p.contains(u'[') ? QStringLiteral("Der eingegebene Pfad ist ungültig!") : QString(); };
    {
        Console con("/a[b]\n/gut\n");
        QString path;
        EXPECT_TRUE(con.host.choosePath(request, path));
        EXPECT_EQ(path, "/gut/");
        EXPECT_TRUE(con.printed().contains("[Bitte Verzeichnis wählen] Der eingegebene Pfad ist ungültig!\n"));
    }
    {
        Console con("/a[b]\n");
        QString path;
        EXPECT_FALSE(con.host.choosePath(request, path));
    }
    {
        Console con("\n");
        QString path;
        EXPECT_TRUE(con.host.choosePath(request, path));
        EXPECT_EQ(path, "/start/");
    }
}

// "Serif, 12,5" splits at the first comma into the family and a size written with a decimal comma,
// which gives 12.5.
TEST(ConsoleHost, FontFileAndStatusLines)
{
    {
        Console con("Serif, 12,5\n");
        QString family = QStringLiteral("Arial");
        double size = 10;
        EXPECT_TRUE(con.host.chooseFont(QStringLiteral("Schrift?"), family, size));
        EXPECT_EQ(family, "Serif");
        EXPECT_DOUBLE_EQ(size, 12.5);
    }
    {
        Console con("");
        QString path;
        FileRequest request;
        request.folder = QStringLiteral("/tmp");
        // End of input cancels the file choice.
        EXPECT_EQ(con.host.chooseFile(request, path), FileResult::Cancelled);
    }
    {
        Console con("brief.txt\n");
        QString path;
        FileRequest request;
        request.folder = QStringLiteral("/tmp");
        EXPECT_EQ(con.host.chooseFile(request, path), FileResult::Chosen);
        // A relative name is joined to the request folder: "/tmp" plus "brief.txt" gives
        // "/tmp/brief.txt".
        EXPECT_EQ(path, "/tmp/brief.txt");
    }
    {
        Console con("");
        StatusUpdate u;
        u.text = QStringLiteral("Kopiere");
        u.progressText = QStringLiteral("50 %");
        con.host.updateStatus(u);
        // An update that repeats the last one prints nothing, so the expected output has only one
        // "Kopiere - 50 %" line.
        con.host.updateStatus(u);
        con.host.setStatusProgress(QStringLiteral("a.txt"));
        con.host.closeStatus();
        // After closeStatus, a progress text on its own prints nothing.
        con.host.setStatusProgress(QStringLiteral("nicht mehr"));
        // Reopened without a text: only the progress line.
        StatusUpdate bare;
        bare.progressText = QStringLiteral("10 %");
        con.host.updateStatus(bare);
        EXPECT_EQ(con.printed(), "[Status] Kopiere - 50 %\n[Status] Kopiere - a.txt\n[Status] 10 %\n");
    }
}
