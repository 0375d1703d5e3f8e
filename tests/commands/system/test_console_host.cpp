// The console forms of the dialogs: answers typed on the terminal, end of input as cancel.
#include "platform/host.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace velmo;

namespace {

// A host reading the given input; the terminal output is collected in out.
struct Console {
    explicit Console(const char *input)
        : in(fmemopen(const_cast<char *>(input), std::strlen(input), "r")), out(open_memstream(&buffer, &size)),
          host(in, out)
    {
    }
    ~Console()
    {
        std::fclose(in);
        std::fclose(out);
        std::free(buffer);
    }
    QString printed()
    {
        std::fflush(out);
        return QString::fromUtf8(buffer, qsizetype(size));
    }
    FILE *in;
    char *buffer = nullptr;
    size_t size = 0;
    FILE *out;
    ConsoleHost host;
};

} // namespace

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
        EXPECT_TRUE(con.printed().contains("Der eingegebene Pfad ist ungültig!"));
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
        EXPECT_EQ(con.host.chooseFile(request, path), FileResult::Cancelled);
    }
    {
        Console con("brief.txt\n");
        QString path;
        FileRequest request;
        request.folder = QStringLiteral("/tmp");
        EXPECT_EQ(con.host.chooseFile(request, path), FileResult::Chosen);
        EXPECT_EQ(path, "/tmp/brief.txt");
    }
    {
        Console con("");
        StatusUpdate u;
        u.text = QStringLiteral("Kopiere");
        u.progressText = QStringLiteral("50 %");
        con.host.updateStatus(u);
        con.host.updateStatus(u);
        con.host.setStatusProgress(QStringLiteral("a.txt"));
        con.host.closeStatus();
        con.host.setStatusProgress(QStringLiteral("nicht mehr"));
        EXPECT_EQ(con.printed(), "[Status] Kopiere - 50 %\n[Status] Kopiere - a.txt\n");
    }
}
