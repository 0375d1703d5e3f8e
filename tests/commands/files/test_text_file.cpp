// "Schreibe in Datei" and "Lese aus Datei": every mode, character sets and line ends, byte
// positions, the end-of-file flag, long files, and failures that leave the old file intact.
#include "files_test_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmo;
using namespace velmo::test;

namespace {

int write(FileRun &r, const QString &file, const QString &text, const QString &options)
{
    return r.exec(ExecSchreibeInDatei, file + u'|' + text + u'|' + options);
}

QString read(FileRun &r, const QString &file, const QString &options, int *result = nullptr)
{
    const int res = r.exec(ExecLeseAusDatei, QStringLiteral("R=") + file + u'|' + options);
    if (result)
        *result = res;
    return r.var("R");
}

const QByteArray kFour = "eins\r\nzwei\r\ndrei\r\nvier\r\n";

} // namespace

TEST(SchreibeInDatei, LineEditingTable)
{
    struct Case {
        const char *options;
        const char *text;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"V Z'3'", "neu", kFour, "eins\r\nzwei\r\nneu\r\ndrei\r\nvier\r\n"},
        {"H Z'3'", "neu", kFour, "eins\r\nzwei\r\ndrei\r\nneu\r\nvier\r\n"},
        {"R Z'2'", "neu", kFour, "eins\r\nneu\r\ndrei\r\nvier\r\n"},
        {"R Z'2'", "", kFour, "eins\r\ndrei\r\nvier\r\n"},
        // An empty last line stays as an empty line.
        {"R Z'4'", "", kFour, "eins\r\nzwei\r\ndrei\r\n\r\n"},
        {"V Z'5'", "neu", kFour, kFour + "neu\r\n"},
        {"V Z'9'", "neu", kFour, kFour},
        {"R T'Name=*'", "Name=Neu", "a=1\nname=alt\nName=zwei\n", "a=1\nName=Neu\nName=zwei\n"},
        {"R T'NAME=*'", "", "a=1\nname=alt\nb=2\n", "a=1\nb=2\n"},
        {"V T'*[0-9]'", "vorher", "x\ny7\nz\n", "x\nvorher\ny7\nz\n"},
        // Neither Z nor T: before the first empty line, or nothing when there is none.
        {"V", "neu", "a\r\n\r\nb\r\n", "a\r\nneu\r\n\r\nb\r\n"},
        {"V", "neu", kFour, kFour},
        // A pattern that cannot be read counts as matching: the first line is the target.
        {"V T'[abc'", "neu", kFour, "neu\r\n" + kFour},
        // Line ends of the file are kept and new lines get the file's own: LF, CR.
        {"H Z'1'", "neu", "a\nb\n", "a\nneu\nb\n"},
        {"H Z'1'", "neu", "a\rb\r", "a\rneu\rb\r"},
        {"H Z'2'", "neu", "a\nb", "a\nb\nneu\n"},
        {"A", "neu", "a\nb", "a\nb\nneu\n"},
        {"A", "neu", "a\r\n", "a\r\nneu\r\n"},
        // Line breaks inside the text take the file's line ends too.
        {"A", "x\r\ny", "a\n", "a\nx\ny\n"},
        {"V Z'1'", "x\r\ny", "a\rb\r", "x\ry\ra\rb\r"},
        // The last mode letter wins; P without position does nothing.
        {"L A", "neu", kFour, kFour + "neu\r\n"},
        {"P", "XY", "0123456789AB", "0123456789AB"},
        {"P O'10'", "XY", "0123456789AB", "012345678XYB"},
        {"P O'12'", "XYZ", "0123456789AB", "0123456789AXYZ"},
        {"L", "nur", kFour, "nur\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.options) + " / " + c.text);
        Tree t;
        t.write(QStringLiteral("f.txt"), c.before);
        FileRun r;
        EXPECT_EQ(write(r, t.path(QStringLiteral("f.txt")), QString::fromUtf8(c.text), QString::fromUtf8(c.options)), 0);
        EXPECT_EQ(t.read(QStringLiteral("f.txt")), c.after);
        EXPECT_EQ(t.names(), QStringList{QStringLiteral("f.txt")}) << "no temporary file stays behind";
    }
}

TEST(SchreibeInDatei, MissingFileIsCreatedInEveryMode)
{
    for (const char *options : {"L", "A", "V Z'3'", "H", "R T'x'", "P O'5'"}) {
        SCOPED_TRACE(options);
        Tree t;
        FileRun r;
        EXPECT_EQ(write(r, t.path(QStringLiteral("neu.txt")), QStringLiteral("Grüße"), QString::fromUtf8(options)), 0);
        EXPECT_EQ(t.read(QStringLiteral("neu.txt")), QByteArray("Gr\xC3\xBC\xC3\x9F" "e\r\n"));
    }
}

TEST(SchreibeInDatei, CharacterSetOfTheFileIsKept)
{
    Tree t;
    FileRun r;
    // Windows-1252 (not valid UTF-8): new text in 1252, characters outside it become "?".
    t.write(QStringLiteral("ansi.txt"), "M\xFCller\r\n");
    EXPECT_EQ(write(r, t.path(QStringLiteral("ansi.txt")), QStringLiteral("Straße €Ω"), QStringLiteral("A")), 0);
    EXPECT_EQ(t.read(QStringLiteral("ansi.txt")), QByteArray("M\xFCller\r\nStra\xDF" "e \x80?\r\n"));
    EXPECT_EQ(read(r, t.path(QStringLiteral("ansi.txt")), QStringLiteral("Z'1'")), QStringLiteral("Müller"));
    // UTF-8 with a byte-order mark: the mark stays in front, the text is found without it.
    t.write(QStringLiteral("bom.txt"), "\xEF\xBB\xBF" "erste\nzweite\n");
    EXPECT_EQ(write(r, t.path(QStringLiteral("bom.txt")), QStringLiteral("Ω"), QStringLiteral("V T'ERSTE'")), 0);
    EXPECT_EQ(t.read(QStringLiteral("bom.txt")), QByteArray("\xEF\xBB\xBF\xCE\xA9\nerste\nzweite\n"));
    EXPECT_EQ(read(r, t.path(QStringLiteral("bom.txt")), QStringLiteral("Z'1'")), QStringLiteral("Ω"));
    EXPECT_EQ(read(r, t.path(QStringLiteral("bom.txt")), QStringLiteral("T'ers*'")), QStringLiteral("erste"));
}

TEST(LeseAusDatei, LinesPatternsAndBytes)
{
    Tree t;
    t.write(QStringLiteral("f.txt"), "Zeile eins\r\nKein FEHLER hier\nletzte\rnoch eine");
    FileRun r;
    const QString f = t.path(QStringLiteral("f.txt"));
    int result = -1;
    EXPECT_EQ(read(r, f, QStringLiteral("Z'2'"), &result), QStringLiteral("Kein FEHLER hier"));
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(r.ip.FileEnd);
    EXPECT_EQ(read(r, f, QStringLiteral("T'*fehler*'")), QStringLiteral("Kein FEHLER hier"));
    EXPECT_EQ(read(r, f, QStringLiteral("Z'4'")), QStringLiteral("noch eine"));
    EXPECT_TRUE(r.ip.FileEnd);
    EXPECT_EQ(read(r, f, QStringLiteral("Z'9'")), QString());
    EXPECT_TRUE(r.ip.FileEnd);
    EXPECT_EQ(read(r, f, QStringLiteral("O'1'L'5'")), QStringLiteral("Zeile"));
    EXPECT_FALSE(r.ip.FileEnd);
    EXPECT_EQ(read(r, f, QStringLiteral("O'11'L'2'")), QStringLiteral("\r\n"));
    // A pattern that cannot be read ends the reading at once: no line, not even line Z.
    EXPECT_EQ(read(r, f, QStringLiteral("Z'2'T'[abc'"), &result), QString());
    EXPECT_EQ(result, 0);
    // Longer than the rest: cut to the rest.
    EXPECT_EQ(read(r, f, QStringLiteral("O'42'L'100'"), &result), QStringLiteral("eine"));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(r.ip.FileEnd);
    // Past the end: error 62, reported by the run loop.
    EXPECT_EQ(read(r, f, QStringLiteral("O'48'L'1'"), &result), QString());
    EXPECT_NE(result, 0);
    EXPECT_EQ(r.ip.pendingError().number, 62);
    // Missing file: error 53.
    EXPECT_EQ(read(r, t.path(QStringLiteral("fehlt.txt")), QStringLiteral("Z'1'"), &result), QString());
    EXPECT_NE(result, 0);
    EXPECT_EQ(r.ip.pendingError().number, 53);
}

TEST(LeseAusDatei, BytePositionsCountBytesThroughAnsi)
{
    Tree t;
    t.write(QStringLiteral("u.txt"), "\xC3\xA4x"); // "äx" in UTF-8: three bytes
    FileRun r;
    EXPECT_EQ(read(r, t.path(QStringLiteral("u.txt")), QStringLiteral("O'1'L'2'")), QStringLiteral("Ã¤"));
    EXPECT_EQ(read(r, t.path(QStringLiteral("u.txt")), QStringLiteral("Z'1'")), QStringLiteral("äx"));
    // A patch writes one byte per character, through 1252.
    EXPECT_EQ(write(r, t.path(QStringLiteral("u.txt")), QStringLiteral("é"), QStringLiteral("P O'3'")), 0);
    EXPECT_EQ(t.read(QStringLiteral("u.txt")), QByteArray("\xC3\xA4\xE9"));
}

TEST(LeseAusDatei, BlockEdgesHugeCountsAndDevices)
{
    Tree t;
    FileRun r;
    // A CR LF and a UTF-8 character each cut by the reader's 64 KiB blocks.
    const QByteArray longLine(65535, 'x');
    t.write(QStringLiteral("crlf.txt"), longLine + "\r\nzwei\r\n");
    EXPECT_EQ(read(r, t.path(QStringLiteral("crlf.txt")), QStringLiteral("Z'2'")), QStringLiteral("zwei"));
    EXPECT_TRUE(r.ip.FileEnd);
    t.write(QStringLiteral("utf8.txt"), longLine + "\xC3\xA4\nzwei");
    EXPECT_EQ(read(r, t.path(QStringLiteral("utf8.txt")), QStringLiteral("Z'1'")), QString::fromLatin1(longLine) + u'ä');
    EXPECT_FALSE(r.ip.FileEnd);
    EXPECT_EQ(read(r, t.path(QStringLiteral("utf8.txt")), QStringLiteral("T'*Ä'")), QString::fromLatin1(longLine) + u'ä');
    // A byte that is not UTF-8 far behind the line read still decides the character set.
    t.write(QStringLiteral("ansi.txt"), "M\xC3\xBCller\n" + QByteArray(200000, 'y') + "\n\xFC\n");
    EXPECT_EQ(read(r, t.path(QStringLiteral("ansi.txt")), QStringLiteral("Z'1'")), QStringLiteral("MÃ¼ller"));

    // A count far beyond the file reads the rest of it and asks for no more.
    int result = -1;
    EXPECT_EQ(read(r, t.path(QStringLiteral("crlf.txt")), QStringLiteral("O'65536'L'999999999999'"), &result),
              QStringLiteral("\r\nzwei\r\n"));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(r.ip.FileEnd);

    // A device never ends: nothing is read from it, and nothing is reported.
    EXPECT_EQ(read(r, QStringLiteral("/dev/zero"), QStringLiteral("Z'1'"), &result), QString());
    EXPECT_EQ(result, 0);
}

TEST(LeseAusDatei, ErrorsReachTheUserThroughTheRunLoop)
{
    Tree t;
    FileRun r;
    r.host.queueAnswer(Answer::Ignore);
    ASSERT_TRUE(r.run({QStringLiteral("47\tX=") + t.path(QStringLiteral("fehlt.txt")) + QStringLiteral("|Z'1'"),
                       QStringLiteral("22\tE=[Datei.Ende]")}));
    ASSERT_EQ(r.host.shown.size(), 1);
    EXPECT_EQ(r.host.shown[0].title, QStringLiteral("Fehler beim Lesen aus Datei"));
    EXPECT_EQ(r.host.shown[0].text, QStringLiteral("Fehlschlag\nDatei nicht gefunden"));
}

TEST(SchreibeInDatei, LongFilesKeepEveryLine)
{
    Tree t;
    QByteArray before;
    for (int i = 1; i <= 150000; ++i)
        before += "Zeile " + QByteArray::number(i) + "\r\n";
    t.write(QStringLiteral("lang.txt"), before);
    FileRun r;
    EXPECT_EQ(write(r, t.path(QStringLiteral("lang.txt")), QStringLiteral("neu"), QStringLiteral("H Z'99999'")), 0);
    const QByteArray after = t.read(QStringLiteral("lang.txt"));
    EXPECT_EQ(after.size(), before.size() + 5);
    EXPECT_TRUE(after.contains("Zeile 99999\r\nneu\r\nZeile 100000\r\n"));
    EXPECT_TRUE(after.endsWith("Zeile 150000\r\n"));
    // Beyond the limit no line is a target, and nothing is lost either.
    EXPECT_EQ(write(r, t.path(QStringLiteral("lang.txt")), QStringLiteral("x"), QStringLiteral("R Z'120000'")), 0);
    EXPECT_EQ(t.read(QStringLiteral("lang.txt")), after);
}

TEST(SchreibeInDatei, FailingWriteLeavesTheOldFileIntact)
{
    Tree t;
    QByteArray before;
    for (int i = 1; i <= 120000; ++i)
        before += "Zeile " + QByteArray::number(i) + "\r\n";
    t.write(QStringLiteral("lang.txt"), before);
    FileRun r;
    int result = 0;
    {
        // The new file would be larger than this process may write: the write fails for real.
        FileSizeLimit limit(before.size() - 1000);
        result = write(r, t.path(QStringLiteral("lang.txt")), QStringLiteral("neu"), QStringLiteral("V Z'1'"));
    }
    EXPECT_NE(result, 0);
    EXPECT_EQ(r.ip.pendingError().number, 61);
    EXPECT_EQ(t.read(QStringLiteral("lang.txt")), before);
    EXPECT_EQ(t.names(), QStringList{QStringLiteral("lang.txt")}) << "the temporary file is removed";

    // Appending that fails leaves no half line behind.
    {
        FileSizeLimit limit(before.size() + 2);
        result = write(r, t.path(QStringLiteral("lang.txt")), QStringLiteral("angehängt"), QStringLiteral("A"));
    }
    EXPECT_NE(result, 0);
    EXPECT_EQ(t.read(QStringLiteral("lang.txt")), before);
}

TEST(SchreibeInDatei, ReadOnlyFilesAndMissingFoldersFail)
{
    Tree t;
    t.write(QStringLiteral("ro.txt"), kFour);
    ASSERT_EQ(::chmod(QFile::encodeName(t.path(QStringLiteral("ro.txt"))).constData(), 0444), 0);
    FileRun r;
    for (const char *options : {"L", "A", "V Z'1'", "P O'1'"}) {
        SCOPED_TRACE(options);
        EXPECT_EQ(write(r, t.path(QStringLiteral("ro.txt")), QStringLiteral("x"), QString::fromUtf8(options)), 70);
        EXPECT_EQ(t.read(QStringLiteral("ro.txt")), kFour);
    }
    // A folder that is a file: the path cannot be made.
    t.write(QStringLiteral("datei"), "x");
    EXPECT_NE(write(r, t.path(QStringLiteral("datei/unter.txt")), QStringLiteral("x"), QStringLiteral("L")), 0);

    r.host.queueAnswer(Answer::Ignore);
    ASSERT_TRUE(r.run({QStringLiteral("8\t") + t.path(QStringLiteral("ro.txt")) + QStringLiteral("|x|A")}));
    ASSERT_EQ(r.host.shown.size(), 1);
    EXPECT_EQ(r.host.shown[0].title, QStringLiteral("Fehler beim Schreiben in Datei"));
    EXPECT_EQ(r.host.shown[0].text, QStringLiteral("Fehlschlag\nZugriff verweigert"));
}

TEST(SchreibeInDatei, KeepsModeAndAttributes)
{
    Tree t;
    t.write(QStringLiteral("f.txt"), kFour);
    const QByteArray p = QFile::encodeName(t.path(QStringLiteral("f.txt")));
    ASSERT_EQ(::chmod(p.constData(), 0640), 0);
    FileRun r;
    EXPECT_EQ(write(r, t.path(QStringLiteral("f.txt")), QStringLiteral("x"), QStringLiteral("H Z'1'")), 0);
    struct stat st;
    ASSERT_EQ(::stat(p.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SchreibeInDatei, WritesThroughLinks)
{
    Tree t;
    t.write(QStringLiteral("echt.txt"), kFour);
    ASSERT_TRUE(QFile::link(t.path(QStringLiteral("echt.txt")), t.path(QStringLiteral("link.txt"))));
    FileRun r;
    EXPECT_EQ(write(r, t.path(QStringLiteral("link.txt")), QStringLiteral("neu"), QStringLiteral("R Z'1'")), 0);
    EXPECT_TRUE(QFileInfo(t.path(QStringLiteral("link.txt"))).isSymLink());
    EXPECT_EQ(t.read(QStringLiteral("echt.txt")), QByteArray("neu\r\nzwei\r\ndrei\r\nvier\r\n"));
}

TEST(SchreibeInDatei, AppendToALongFileKeepsItsLineEnds)
{
    Tree t;
    QByteArray before = QByteArray(100000, 'x') + "\n" + QByteArray(100, 'y');
    t.write(QStringLiteral("lf.txt"), before);
    FileRun r;
    EXPECT_EQ(write(r, t.path(QStringLiteral("lf.txt")), QStringLiteral("neu"), QStringLiteral("A")), 0);
    EXPECT_EQ(write(r, t.path(QStringLiteral("lf.txt")), QStringLiteral("ä"), QStringLiteral("A")), 0);
    EXPECT_EQ(t.read(QStringLiteral("lf.txt")), before + "\nneu\n\xC3\xA4\n");
}

TEST(SchreibeInDatei, PipesAndDevicesAreWrittenToNeverReplaced)
{
    Tree t;
    const QByteArray fifo = QFile::encodeName(t.path(QStringLiteral("rohr")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    FileRun r;
    // Without a reader the write fails at once instead of blocking the run.
    EXPECT_NE(write(r, t.path(QStringLiteral("rohr")), QStringLiteral("x"), QStringLiteral("A")), 0);

    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (const char *options : {"L", "A", "R Z'1'"})
        EXPECT_EQ(write(r, t.path(QStringLiteral("rohr")), QString::fromUtf8(options), QString::fromUtf8(options)), 0);
    EXPECT_EQ(write(r, t.path(QStringLiteral("rohr")), QStringLiteral("ä"), QStringLiteral("P O'3'")), 0);
    char buffer[64] = {};
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_EQ(QByteArray(buffer, int(qMax<ssize_t>(n, 0))), QByteArray("L\r\nA\r\nR Z'1'\r\n\xE4"));
    struct stat st;
    ASSERT_EQ(::stat(fifo.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was not replaced by a file";
    EXPECT_EQ(t.names(), QStringList{QStringLiteral("rohr")});
}
