// "Ausgabe" and "Zeichne" into a window's backing image: shapes, fill, far-edge values, pictures
// and picture parts, text position, alignment and line breaks.
#include "display_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include "interpreter/expression.h"

using namespace velmo;
using namespace velmo::test;

namespace {

class Drawing : public DisplayTest {
protected:
    // Colour of the backing image at a point given in mm.
    QColor at(double xMm, double yMm)
    {
        ViewWindow *v = view();
        return QColor(v->backing().pixel(v->pxX(xMm), v->pxY(yMm)));
    }
    QString window() { return "39\tT|W'150'H'100'EB'15'"; } // white client area 150 x 100 mm
    // Leftmost and rightmost dark column of the backing image within a band of rows (pixels).
    std::pair<int, int> inkColumns(int fromRow, int toRow)
    {
        const QImage &img = view()->backing();
        int left = -1, right = -1;
        for (int x = 0; x < view()->width(); ++x)
            for (int y = fromRow; y < toRow; ++y)
                if (qGray(img.pixel(x, y)) < 128) {
                    if (left < 0)
                        left = x;
                    right = x;
                    break;
                }
        return {left, right};
    }
};

} // namespace

TEST_F(Drawing, ShapesFillAndFarEdges)
{
    run({
        window(),
        "15\tX'10'Y'10'W'20'H'10'C'4'FR",
        "15\tX'50'Y'10'W'20'H'20'C'2'E",
        "15\tX'-20'Y'-20'W'10'H'10'C'1'FR",
        "15\tX'10'Y'50'W'30'H'0'C'0'L",
        "15\tX'80'Y'50'W'-50'H'10'C'1'FR",
        "31\tE",
    });
    const QColor darkRed(128, 0, 0); // palette colour 4
    struct Case {
        double x, y;
        QColor expected;
    } cases[] = {
        {20, 15, darkRed},             // filled rectangle
        {9, 15, Qt::white},            // left of it
        {31, 15, Qt::white},           // right of it
        {60, 20, Qt::white},           // ellipse without fill: inside stays white
        {135, 85, QColor(0, 0, 128)},  // 20 mm from the right and bottom edges
        {90, 55, QColor(0, 0, 128)},   // W'-50': up to 50 mm before the right edge
        {101, 55, Qt::white},
    };
    for (const Case &c : cases)
        EXPECT_EQ(at(c.x, c.y), c.expected) << c.x << "," << c.y;
    // The line and the ellipse's outline, within a pixel of where they belong.
    const auto nearby = [&](double xMm, double yMm, QColor c) {
        const QPoint p(view()->pxX(xMm), view()->pxY(yMm));
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (QColor(view()->backing().pixel(p + QPoint(dx, dy))) == c)
                    return true;
        return false;
    };
    EXPECT_TRUE(nearby(20, 50, Qt::black));
    EXPECT_TRUE(nearby(50, 20, QColor(0, 128, 0)));
}

TEST_F(Drawing, NegativeValuesAsTheyAreAndClearing)
{
    run({
        window(),
        "15\tX'10'Y'10'W'10'H'10'FR",
        "15\tZNX'-5'Y'30'W'20'H'10'C'4'FR",
        "31\tE",
    });
    EXPECT_EQ(at(15, 15), Qt::white); // cleared before drawing
    EXPECT_EQ(at(10, 35), QColor(128, 0, 0)); // from -5 mm to 15 mm
    EXPECT_EQ(at(16, 35), Qt::white);
}

TEST_F(Drawing, PicturesAndPictureParts)
{
    QTemporaryDir dir;
    // Left half red, right half blue, 100 x 50 pixels.
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int x = 50; x < 100; ++x)
        for (int y = 0; y < 50; ++y)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    ASSERT_TRUE(picture.save(dir.filePath("bild.png")));
    run({
        window(),
        "38\t" + dir.filePath("bild.png") + "|I'Logo'BX'200'",
        "15\tBI'" + dir.filePath("bild.png") + "'X'10'Y'10'W'40'H'20'",
        "15\tBI'Logo'X'60'Y'10'",
        "15\tBI'fehlt.png'X'10'Y'70'W'10'H'10'C'4'FR",
        "31\tE",
    });
    ViewWindow *v = view();
    EXPECT_EQ(at(15, 15), Qt::red);
    EXPECT_EQ(at(45, 15), Qt::blue);
    // The element's picture at its own size.
    EXPECT_EQ(at(60 + v->mmX(10), 10 + v->mmY(10)), Qt::red);
    EXPECT_EQ(at(60 + v->mmX(90), 10 + v->mmY(10)), Qt::blue);
    // A picture that cannot be loaded does not stop the shape.
    EXPECT_EQ(at(15, 75), QColor(128, 0, 0));
}

TEST_F(Drawing, PicturePartSelectsTheRightHalf)
{
    QTemporaryDir dir;
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int x = 50; x < 100; ++x)
        for (int y = 0; y < 50; ++y)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    ASSERT_TRUE(picture.save(dir.filePath("bild.png")));
    // Screen millimetres of the picture's pixels.
    const double dpi = ip.desktop().dpiX();
    const double halfMm = 50 * 25.4 / dpi, heightMm = 50 * 25.4 / ip.desktop().dpiY();
    run({window(),
         "15\tBI'" + dir.filePath("bild.png") + "'X'10'Y'40'W'40'H'20'J'" + QString::number(halfMm) + "'S'"
             + QString::number(halfMm) + "'T'" + QString::number(heightMm) + "'",
         "31\tE"});
    EXPECT_EQ(at(12, 45), Qt::blue);
    EXPECT_EQ(at(48, 58), Qt::blue);
}

TEST_F(Drawing, TextPositionAlignmentAndLineBreaks)
{
    run({
        window(),
        "40\tHallo|X'10'Y'10'S'20'RR",
        "40\tdanach|",
        "22\tNACH=[Anzeige.Breite]",
        "40\tMMMM|Y'40'S'20'TX'50'",
        "40\tMMMM|Y'60'S'20'B",
        "40\tWW|X'100'Y'5'S'20'W'90'R",
        "40\tweiter|",
        "31\tE",
    });
    ViewWindow *v = view();
    // Two line breaks after "Hallo": "danach" starts at the left edge two lines further down.
    const int lineTop = v->pxY(10);
    auto [hLeft, hRight] = inkColumns(lineTop, lineTop + v->pxY(6));
    EXPECT_NEAR(v->mmX(hLeft), 10, 1.5);
    // Centred at 50 mm.
    auto [cLeft, cRight] = inkColumns(v->pxY(41), v->pxY(46));
    EXPECT_NEAR(v->mmX((cLeft + cRight) / 2), 50, 1.5);
    // Right-aligned to the client's right edge.
    auto [rLeft, rRight] = inkColumns(v->pxY(61), v->pxY(66));
    EXPECT_NEAR(v->mmX(rRight), 150, 1.5);
    EXPECT_GT(rLeft, 0);
    // "danach" starts at the left edge two lines below "Hallo".
    EXPECT_GT(hRight, hLeft);
    auto [dLeft, dRight] = inkColumns(lineTop + 1, v->height());
    EXPECT_LT(v->mmX(dLeft), 3);
    (void)dRight;
}

namespace {

// A metafile as drawing programs store it: placeable header (1000 units per inch), plain
// header, then the records.
QByteArray metafile(QSize units, const QList<QList<quint16>> &records)
{
    QByteArray out;
    const auto put16 = [&](quint16 v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto put32 = [&](quint32 v) { put16(quint16(v & 0xFFFF)); put16(quint16(v >> 16)); };
    put32(0x9AC6CDD7);
    put16(0);
    put16(0), put16(0), put16(quint16(units.width())), put16(quint16(units.height()));
    put16(1000);
    put32(0);
    put16(0);
    put16(1), put16(9), put16(0x300), put32(0), put16(2), put32(0), put16(0);
    for (const QList<quint16> &r : records) {
        put32(quint32(3 + r.size() - 1));
        for (quint16 w : r)
            put16(w);
    }
    put32(3), put16(0); // end of file
    return out;
}

} // namespace

TEST_F(Drawing, MetafilePicturesAreDrawnAndKnownAsSuch)
{
    QTemporaryDir dir;
    // 1 x 0.5 inch: a red left half without outline, a blue line along the right half's middle.
    const QByteArray wmf = metafile(QSize(1000, 500), {
        {0x02FC, 0, 0x00FF, 0x0000, 0},        // solid red brush
        {0x012D, 0},
        {0x02FA, 5, 0, 0, 0, 0},               // no pen
        {0x012D, 1},
        {0x041B, 500, 500, 0, 0},              // rectangle 0,0 - 500,500
        {0x02FA, 0, 40, 0, 0x0000, 0x00FF},    // blue pen, 40 units wide
        {0x012D, 2},
        {0x0214, 250, 550},                    // move to 550,250
        {0x0213, 250, 950},                    // line to 950,250
    });
    QFile file(dir.filePath("zeichnung.wmf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wmf);
    file.close();
    // Damaged data is no picture.
    QFile broken(dir.filePath("kaputt.wmf"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(wmf.left(30));
    broken.close();
    run({
        window(),
        "38\t" + file.fileName() + "|I'Bild'BX'100'Y'60'",
        "22\tTYP=[Anzeige.Element.Typ Bild]",
        "22\tBREITE=[Anzeige.Element.Breite Bild]",
        "15\tBI'" + file.fileName() + "'X'10'Y'10'W'50'H'25'",
        "38\t" + broken.fileName() + "|I'Kaputt'BX'100'Y'80'",
        "22\tKAPUTT=[Anzeige.Element.Typ Kaputt]",
        "15\tBI'" + broken.fileName() + "'X'10'Y'50'W'50'H'25'C'4'FR",
        "31\tE",
    });
    EXPECT_EQ(ip.GetVariable("TYP"), "2");
    EXPECT_NEAR(ParseNumber(ip.GetVariable("BREITE")), 25.4, 0.5);
    EXPECT_EQ(at(20, 20), Qt::red);
    EXPECT_EQ(at(50, 22.5), Qt::blue);
    EXPECT_EQ(at(50, 15), Qt::white);
    EXPECT_EQ(at(50, 30), Qt::white);
    EXPECT_EQ(ip.GetVariable("KAPUTT"), "0");
    EXPECT_EQ(at(20, 60), QColor(128, 0, 0)); // the shape of the same line is still drawn
}

TEST_F(Drawing, PicturesAreSavedAsBitmapFiles)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("fenster.bmp");
    run({window(), "15\tX'0'Y'0'W'20'H'10'C'12'FR", "22\tBildSpeichern %Anzeige%=" + file, "31\tE"});
    const QImage saved(file, "BMP");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), view()->clientSize());
    EXPECT_EQ(QColor(saved.pixel(view()->pxX(10), view()->pxY(5))), Qt::red);
    EXPECT_EQ(QColor(saved.pixel(view()->pxX(50), view()->pxY(50))), Qt::white);
    // A source that cannot be loaded writes nothing.
    ASSERT_TRUE(ip.display.writeSpecial("BILDSPEICHERN FEHLT.BMP", dir.filePath("nichts.bmp")));
    EXPECT_FALSE(QFile::exists(dir.filePath("nichts.bmp")));
}
