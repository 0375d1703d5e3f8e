// Printing to the PDF printer: text and shapes on pages, new pages, ending a job, the page in
// progress at the end of a run, a stopped run dropping its job, pictures and the placeholders.
#include "display_fixture.h"

#include "display/printing.h"
#include "interpreter/expression.h"
#include "test_util.h"

#include <QDir>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace velmo;
using namespace velmo::test;

namespace {

class Printing : public DisplayTest {
protected:
    // Holds the PDFs of one test only; it lives and dies with the fixture, so no file carries over
    // from an earlier test.
    QTemporaryDir documents;

    void SetUp() override
    {
        DisplayTest::SetUp();
        ASSERT_TRUE(documents.isValid());
        // Pointing the PDF folder here keeps jobs out of the real documents folder; the last test
        // clears it to reach that path on purpose.
        ip.services.pdfFolder = documents.path();
    }

    QStringList pdfs() const
    {
        // Only files matching Velmo-Druck-*.pdf count, sorted by name; any other file in the
        // folder is ignored.
        return QDir(documents.path()).entryList({"Velmo-Druck-*.pdf"}, QDir::Files, QDir::Name);
    }
    // The pages of a PDF at 50 dpi; empty when pdftoppm is missing.
    QList<QImage> render(const QString &pdf)
    {
        QList<QImage> pages;
        // Returns no pages instead of failing; tests that need pages call REQUIRE_PDFTOPPM first,
        // so an empty list there means a rendering fault.
        if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
            return pages;
        QTemporaryDir out;
        QProcess p;
        // pdftoppm writes one PNG per page, named from the prefix "s" plus the page number; -r 50
        // sets the 50 dpi that at() and inkIn() assume.
        p.start("pdftoppm", {"-r", "50", "-png", QDir(documents.path()).filePath(pdf), out.filePath("s")});
        // A timeout is not reported: whatever pages were written by then are returned, and the
        // page count assertions catch the shortfall.
        p.waitForFinished(30000);
        QStringList files = QDir(out.path()).entryList({"s*.png"}, QDir::Files, QDir::Name);
        for (const QString &f : files)
            pages << QImage(out.filePath(f));
        return pages;
    }
    // Pixel at mm from the paper's corner at 50 dpi.
    static QColor at(const QImage &page, double xMm, double yMm)
    {
        // Millimetres become pixels by xMm * 50 / 25.4, truncated: 20 mm gives 39.37, so pixel 39.
        // There is no bounds check, so points must lie on the page.
        return QColor(page.pixel(int(xMm * 50 / 25.4), int(yMm * 50 / 25.4)));
    }
    // Colours match when the three channel differences add up to less than 60: (128,0,0) against
    // (150,20,10) gives 22 + 20 + 10 = 52, a match.
    static bool near(QColor a, QColor b) { return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60; }
    static bool inkIn(const QImage &page, QRectF mm)
    {
        // Both ends are included and any pixel with grey below 100 counts as ink; QRectF(18, 18,
        // 80, 20) scans pixels 35 to 192 across and 35 to 74 down.
        for (int x = int(mm.left() * 50 / 25.4); x <= int(mm.right() * 50 / 25.4); ++x)
            for (int y = int(mm.top() * 50 / 25.4); y <= int(mm.bottom() * 50 / 25.4); ++y)
                if (qGray(page.pixel(x, y)) < 100)
                    return true;
        return false;
    }
};

// Expands to a bare if statement whose GTEST_SKIP returns from the test body, so it must stand as
// a statement before anything that renders.
#define REQUIRE_PDFTOPPM()                                                                                            \
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())                                                        \
    GTEST_SKIP() << "pdftoppm (poppler-utils) is missing"

} // namespace

TEST_F(Printing, PagesShapesAndEndOfJob)
{
    REQUIRE_PDFTOPPM();
    // The text goes on the first page; the P-prefixed shape is expected on a second page, and "36
    // |E" ends the job.
    run({
        "36\tSeite eins|X'20'Y'20'S'30'L",
        "15\tPX'20'Y'100'W'40'H'20'C'4'FR",
        "22\tSEITE=[Drucker.Seite]",
        "36\t|E",
        "22\tDANACH=[Drucker.Seite]",
    });
    // While the job is open the placeholder gives the current page, here 2 after the P shape.
    EXPECT_EQ(ip.GetVariable("SEITE"), "2");
    // Once E has ended the job the placeholder reads 0.
    EXPECT_EQ(ip.GetVariable("DANACH"), "0");
    const QStringList files = pdfs();
    ASSERT_EQ(files.size(), 1);
    const QList<QImage> pages = render(files[0]);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(inkIn(pages[0], QRectF(18, 18, 80, 20)));
    // The text must not repeat on the second page, which shows the new page started blank.
    EXPECT_FALSE(inkIn(pages[1], QRectF(18, 18, 80, 20)));
    bool red = false;
    // A 2 mm grid inside the 40 × 20 mm shape at (20, 100), kept 2 mm from its edges, tolerates
    // small offsets of the printable area; the loops stop at the first match.
    for (double x = 22; x < 70 && !red; x += 2)
        for (double y = 102; y < 125 && !red; y += 2)
            red = near(at(pages[1], x, y), QColor(128, 0, 0)); // palette colour 4
    EXPECT_TRUE(red);
}

TEST_F(Printing, PageInProgressIsPrintedWhenTheRunEnds)
{
    REQUIRE_PDFTOPPM();
    // The job is never ended with E, so the end of the run alone must turn the open page into the
    // one-page PDF.
    run({"36\tEnde offen|X'20'Y'20'S'30'"});
    const QStringList files = pdfs();
    ASSERT_EQ(files.size(), 1);
    const QList<QImage> pages = render(files[0]);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(inkIn(pages[0], QRectF(18, 18, 80, 20)));
}

TEST_F(Printing, StoppedRunDropsItsJob)
{
    // No pdftoppm is needed, since only the absence of a file is checked; "31 E" makes the run
    // wait, so the job is still open when StopRun stops it.
    run({"36\tweg|X'20'Y'20'", "31\tE"});
    ASSERT_TRUE(ip.state.Waiting);
    ip.StopRun(1);
    EXPECT_TRUE(pdfs().isEmpty());
}

TEST_F(Printing, PictureWithProportionsAndMirroring)
{
    REQUIRE_PDFTOPPM();
    QTemporaryDir dir;
    // Left half red, right half blue, 40 x 20 pixels.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int x = 20; x < 40; ++x)
        for (int y = 0; y < 20; ++y)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    ASSERT_TRUE(picture.save(dir.filePath("bild.png")));
    // The first picture has only a width and A, so its height must follow the 40:20 proportion;
    // the second gets both sizes and OD and is expected mirrored.
    run({
        "51\t" + dir.filePath("bild.png") + "|X'20'Y'20'W'60'A",
        "51\t" + dir.filePath("bild.png") + "|X'20'Y'80'W'60'H'20'OD",
    });
    const QStringList files = pdfs();
    ASSERT_EQ(files.size(), 1);
    const QList<QImage> pages = render(files[0]);
    ASSERT_EQ(pages.size(), 1);
    // Positions are relative to the printable area; find the drawn box by its colours.
    auto find = [&](QColor c, double fromY, double toY) {
        QRectF box;
        for (double y = fromY; y < toY; y += 1)
            for (double x = 0; x < 200; x += 1)
                if (near(at(pages[0], x, y), c))
                    box |= QRectF(x, y, 1, 1);
        return box;
    };
    const QRectF red = find(Qt::red, 10, 70), blue = find(Qt::blue, 10, 70);
    // 60 mm wide keeps 2:1, so 30 mm high.
    EXPECT_NEAR(red.united(blue).width(), 60, 3);
    EXPECT_NEAR(red.united(blue).height(), 30, 3);
    EXPECT_LT(red.left(), blue.left());
    // Mirrored left to right: blue comes first.
    const QRectF red2 = find(Qt::red, 70, 110), blue2 = find(Qt::blue, 70, 110);
    EXPECT_LT(blue2.left(), red2.left());
}

TEST_F(Printing, PlaceholdersAndSettings)
{
    // Only reads and sets printer values, so no PDF is expected and no pdftoppm is needed.
    run({
        "22\tNAME=[Drucker.Name]",
        "22\tdrucker.kopien=3",
        "22\tdrucker.ausrichtung=7",
        "22\tAUS=[Drucker.Ausrichtung]",
        "22\tKOPIEN=[Drucker.Kopien]",
        "22\tHOCH=[Drucker.Breite]",
        "22\tdrucker.ausrichtung=2",
        "22\tQUER=[Drucker.Breite]",
        "22\tPPM=[Drucker.PixelPerMM]",
        "22\tFARBEN=[Drucker.Farben]",
        "22\tANDERS=[Drucker.Unbekannt]",
    });
    EXPECT_EQ(ip.GetVariable("NAME"), "PDF");
    // Orientation 7 was set, yet the test expects it to read back as 1.
    EXPECT_EQ(ip.GetVariable("AUS"), "1");
    EXPECT_EQ(ip.GetVariable("KOPIEN"), "3");
    // HOCH was read under that orientation 1; after setting 2 the width must be the larger value.
    EXPECT_GT(ParseNumber(ip.GetVariable("QUER")), ParseNumber(ip.GetVariable("HOCH")));
    EXPECT_GT(ParseNumber(ip.GetVariable("PPM")), 10);
    EXPECT_EQ(ip.GetVariable("FARBEN"), "16777216");
    // An unknown printer placeholder comes back as its own name in capitals.
    EXPECT_EQ(ip.GetVariable("ANDERS"), "DRUCKER.UNBEKANNT");
    EXPECT_TRUE(pdfs().isEmpty());
}

namespace {

// The box on a page where a colour is, in mm from the paper's corner (empty when none).
QRectF boxOf(const QImage &page, QColor colour)
{
    // Uniting 1-pixel QRects grows the box; when no pixel matches it stays empty, and so does the
    // returned QRectF.
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c(page.pixel(x, y));
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                    + std::abs(c.blue() - colour.blue())
                < 60)
                box |= QRect(x, y, 1, 1);
        }
    // At 50 dpi one pixel is 0.508 mm, so a box 59 pixels wide measures about 30 mm.
    const double mmPerPx = 25.4 / 50;
    return QRectF(box.x() * mmPerPx, box.y() * mmPerPx, box.width() * mmPerPx, box.height() * mmPerPx);
}

} // namespace

TEST_F(Printing, WindowContentsGoOnThePageAtTheirOwnSizeAndEndTheJob)
{
    REQUIRE_PDFTOPPM();
    run({
        "39\tT|W'81'H'50'EB'10'",
        "50\tDatei|Öffnen|1|",    // a menu bar over the window's top
        "39\t|W'80'H'50'E",       // light green client area 80 x 50 mm; the bar takes its height
        "15\tX'20'Y'15'W'30'H'20'C'1'FR",
        "15\tPX'0'Y'150'W'10'H'10'C'4'FR", // the printable area's left edge, on the same page
        "22\tBREIT=[Anzeige.Breite]",
        "22\tHOCH=[Anzeige.Höhe]",
        "22\tVORHER=[Drucker.Seite]",
        "39\t|D",
        "22\tNACHHER=[Drucker.Seite]",
        "31\tE",
    });
    ASSERT_TRUE(ip.state.Waiting);
    // view() may be null if no window was made; then bar stays null and the next assertion fails
    // instead of crashing.
    QMenuBar *bar = view() ? view()->findChild<QMenuBar *>() : nullptr;
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->height(), 5);
    // Stopping the run has to happen before the PDF checks below.
    ip.StopRun(1);
    // The P shape opened a job, so the page reads 1 before D.
    EXPECT_EQ(ip.GetVariable("VORHER"), "1");
    EXPECT_EQ(ip.GetVariable("NACHHER"), "0"); // D ended the job
    const double width = ParseNumber(ip.GetVariable("BREIT")), height = ParseNumber(ip.GetVariable("HOCH"));
    EXPECT_NEAR(width, 80, 1);
    EXPECT_NEAR(height, 50, 1);
    const QStringList files = pdfs();
    ASSERT_EQ(files.size(), 1);
    const QList<QImage> pages = render(files[0]);
    ASSERT_EQ(pages.size(), 1);
    const QRectF mark = boxOf(pages[0], QColor(128, 0, 0));
    const QRectF window = boxOf(pages[0], QColor(0, 255, 0));
    const QRectF drawn = boxOf(pages[0], QColor(0, 0, 128));
    ASSERT_FALSE(mark.isEmpty());
    ASSERT_FALSE(window.isEmpty());
    ASSERT_FALSE(drawn.isEmpty());
    // Millimetre for millimetre, from the printable area's top-left corner.
    EXPECT_NEAR(window.width(), width, 1.5);
    EXPECT_NEAR(window.height(), height, 1.5);
    EXPECT_NEAR(window.left(), mark.left(), 1);
    // The mark was drawn at X 0, Y 150 of the printable area, so the window's top-left must sit
    // level with the mark's left edge and 150 mm above its top; both are measured from that
    // corner.
    EXPECT_NEAR(window.top(), mark.top() - 150, 1);
    EXPECT_NEAR(drawn.left() - window.left(), 20, 1);
    EXPECT_NEAR(drawn.top() - window.top(), 15, 1);
    EXPECT_NEAR(drawn.width(), 30, 1.5);
    EXPECT_NEAR(drawn.height(), 20, 1.5);
    // The menu bar is no part of the client area.
    EXPECT_TRUE(near(at(pages[0], window.left() + 5, window.top() + 1.5), QColor(0, 255, 0)));
}

TEST_F(Printing, WindowWiderThanThePageIsShrunkToFit)
{
    REQUIRE_PDFTOPPM();
    run({
        "39\tT|W'400'H'100'EB'10'",
        "22\tBREIT=[Anzeige.Breite]",
        "22\tHOCH=[Anzeige.Höhe]",
        "22\tSEITE=[Drucker.Breite]",
        "39\t|D",
    });
    const double width = ParseNumber(ip.GetVariable("BREIT")), height = ParseNumber(ip.GetVariable("HOCH"));
    const double page = ParseNumber(ip.GetVariable("SEITE"));
    // The window must really be wider than the page, or the test proves nothing.
    ASSERT_GT(width, page);
    const QStringList files = pdfs();
    ASSERT_EQ(files.size(), 1);
    const QList<QImage> pages = render(files[0]);
    ASSERT_EQ(pages.size(), 1);
    const QRectF window = boxOf(pages[0], QColor(0, 255, 0));
    EXPECT_NEAR(window.width(), page, 1.5);
    // Both sides scale by page / width: if the page were 200 mm, the 400 × 100 mm window would
    // print 200 × 50 mm.
    EXPECT_NEAR(window.height(), height * page / width, 1.5);
}

// The real path without a printer: no folder set by the test, so the job goes to the documents
// folder the desktop names (XDG user dirs).
TEST_F(Printing, WithoutAPrinterTheWindowBecomesAPdfInTheDocumentsFolder)
{
    // With no folder set, the job falls back to the desktop's documents location.
    ip.services.pdfFolder.clear();
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // Points the documents folder at the fixture's folder, so pdfs() still finds the job.
    writeFile(config.filePath("user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"" + documents.path().toUtf8() + "\"\n");
    EnvGuard configHome("XDG_CONFIG_HOME", config.path());
    // Checks that Qt picked up the redirected folder before anything is printed.
    ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), documents.path());
    run({"22\tNAME=[Drucker.Name]"});
    // A real printer would take the job instead of a PDF, so the test cannot run here.
    if (ip.GetVariable("NAME") != "PDF")
        GTEST_SKIP() << "this machine has a printer: " << ip.GetVariable("NAME").toStdString();
    run({"39\tT|W'60'H'40'EB'10'", "39\t|D", "22\tSEITE=[Drucker.Seite]"});
    EXPECT_EQ(ip.GetVariable("SEITE"), "0");
    const QStringList files = pdfs();
    ASSERT_EQ(files.size(), 1);
    // The name must carry the date and time digits of the job.
    EXPECT_TRUE(QRegularExpression(R"(^Velmo-Druck-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.pdf$)").match(files[0]).hasMatch())
        << files[0].toStdString();
    // The file checks come first; only rendering needs pdftoppm.
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "pdftoppm is missing (setup.sh installs poppler-utils)";
    const QList<QImage> pages = render(files[0]);
    ASSERT_EQ(pages.size(), 1);
    const QRectF window = boxOf(pages[0], QColor(0, 255, 0));
    EXPECT_NEAR(window.width(), 60, 1.5);
}
