// Display windows: placement in millimetres, several windows by ID, colours, gradients,
// tiling and pictures on the backing image, and the window placeholders.
#include "display_fixture.h"

#include <QScreen>
#include <QTemporaryDir>

using namespace velmo;
using namespace velmo::test;

namespace {

class Window : public DisplayTest {
protected:
    double mm(const QString &name) { return placeholder("[Anzeige." + name + "]").replace(',', '.').toDouble(); }
    QSize screenMm()
    {
        const QSize px = QGuiApplication::primaryScreen()->size();
        // Converts the primary screen's pixel size to millimetres at 96 pixels per inch, e.g. 1920
        // px → 1920 × 25.4 / 96 = 508 mm, rounded to whole millimetres.
        return QSize(qRound(px.width() * 25.4 / 96), qRound(px.height() * 25.4 / 96));
    }
    // Reads one pixel of the window's backing image and converts it with toBgr, the same form
    // ParseColour results are compared in.
    quint32 pixel(int x, int y) { return toBgr(QColor(view()->backing().pixel(x, y))); }
};

} // namespace

TEST_F(Window, PlacesAndSizesInMillimetres)
{
    // The same 96-dpi conversion, kept as double so the expected positions are not rounded before
    // comparing.
    const double screenW = QGuiApplication::primaryScreen()->size().width() * 25.4 / 96;
    const double screenH = QGuiApplication::primaryScreen()->size().height() * 25.4 / 96;
    // Each case expects: a negative X counts from the right screen edge (X'-50' → screenW − 50); a
    // negative W leaves that much room on the right (X'20' W'-10' → screenW − 20 − 10); Z centres
    // both ways.
    struct Case {
        QString options;
        double x, y, w, h; // NaN: not checked
    } cases[] = {
        {"X'-50'Y'10'W'40'H'30'", screenW - 50, 10, 40, 30},
        {"X'20'Y'5'W'-10'H'50'", 20, 5, screenW - 30, 50},
        {"W'100'H'80'E", NAN, NAN, 100, 80},
        {"W'60'H'40'Z", (screenW - 60) / 2, (screenH - 40) / 2, 60, 40},
    };
    for (const Case &c : cases) {
        // Each run is a window line (command 39, title T, then the case's options) followed by the
        // line "31\tE".
        run({"39\tT|" + c.options, "31\tE"});
        const double values[] = {c.x, c.y, c.w, c.h};
        const char *names[] = {"X", "Y", "Breite", "Höhe"};
        // Only the values that are not NaN are compared. The tolerance of 0.6 mm is about 2 pixels
        // at 96 dpi (0.6 × 96 / 25.4 ≈ 2.3).
        for (int i = 0; i < 4; ++i)
            if (!std::isnan(values[i])) {
                EXPECT_NEAR(mm(names[i]), values[i], 0.6) << c.options.toStdString() << " " << names[i];
            }
        // All windows are unloaded and events settled, so each case opens a fresh window instead
        // of changing the last one.
        views->UnloadAllViews();
        settle();
    }
}

TEST_F(Window, CentringUsesTheWidthKnownWhenZIsRead)
{
    const double screenW = QGuiApplication::primaryScreen()->size().width() * 25.4 / 96;
    // The second line reads Z before W'40'. Centring therefore uses the width 100 that is known at
    // that moment, so X = (screenW − 100) / 2, although the window ends up 40 mm wide.
    run({"39\tT|W'100'H'50'", "39\tT|ZW'40'", "31\tE"});
    EXPECT_NEAR(mm("X"), (screenW - 100) / 2, 0.6);
    // W is the outer width.
    EXPECT_NEAR(view()->frameGeometry().width(), view()->pxX(40), 1);
}

TEST_F(Window, WindowsByIdAndTheCurrentWindow)
{
    // The first two lines share the ID "Info", so the second reuses the first window and only
    // retitles it. "info" differs only in case and still gets its own window. The last line has no
    // G and becomes the current window with an empty ID.
    run({"39\tInfo|G'Info'", "39\tNochmal|G'Info'", "39\tklein|G'info'", "39\tHaupt|", "31\tE"});
    const QList<ViewWindow *> open = views->views();
    ASSERT_EQ(open.size(), 3);
    EXPECT_EQ(open[0]->viewId(), "Info");
    EXPECT_EQ(open[0]->windowTitle(), "Nochmal");
    EXPECT_EQ(open[1]->viewId(), "info");
    EXPECT_EQ(views->CurrentView(), open[2]);
    EXPECT_EQ(open[2]->viewId(), "");

    // Elements go to the current window; U closes it, the rest of the options is ignored.
    ip.script = makeScript({"39\t|G'info'", "38\tda|I'E'", "39\t|G'info'UB'4'", "31\tE"});
    int line = 0, mode = RunMode::Full;
    ip.RunScript(line, mode);
    settle();
    ASSERT_EQ(views->views().size(), 2);
    // Closing removes only the "info" window; the other two keep their order.
    EXPECT_EQ(views->views(), QList<ViewWindow *>({open[0], open[2]}));
    EXPECT_NE(views->CurrentView(), open[1]);
    // Element E was placed in the closed window, so its placeholder now gives an empty text.
    EXPECT_EQ(placeholder("[Anzeige.Element E]"), "");
}

TEST_F(Window, ColoursFromThePaletteNumbersAndSystem)
{
    // Palette indices 0–15 map to fixed colours; 16 and −1 fall outside and give 0. "2+2" is
    // evaluated to index 4. "$" takes a raw value: $65536*255 = 16711680 = 0xFF0000. $16777216
    // (one past 0xFFFFFF), negatives and unparsable text give 0.
    struct Case {
        const char *text;
        quint32 colour;
    } cases[] = {
        {"0", 0x000000}, {"4", 0x000080}, {"12", 0x0000FF}, {"9", 0xFF0000}, {"15", 0xFFFFFF}, {"7", 0xC0C0C0},
        {"16", 0x000000}, {"-1", 0x000000}, {"2+2", 0x000080}, {"$255", 0x0000FF}, {"$65536*255", 0xFF0000},
        {"$16777216", 0x000000}, {"$-5", 0x000000}, {"Unsinn", 0x000000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseColour(c.text), c.colour) << c.text;
    // A W prefix takes a system palette colour instead of an index; "w5" shows the prefix is
    // case-insensitive.
    EXPECT_EQ(ParseColour("W15"), toBgr(QApplication::palette().color(QPalette::Button)));
    EXPECT_EQ(ParseColour("w5"), toBgr(QApplication::palette().color(QPalette::Base)));
}

TEST_F(Window, BackgroundColourAndTheColourPlaceholder)
{
    // B'4' fills the background with palette colour 4, 0x000080.
    run({"39\tT|B'4'W'60'H'40'", "31\tE"});
    EXPECT_EQ(pixel(3, 3), 0x000080u);
    // The colour placeholder answers in decimal: 0x000080 is 128. A point outside the window gives
    // −1, and the short form "[.Farbe" works as well.
    EXPECT_EQ(placeholder("[Anzeige.Farbe 10,10]"), "128");
    EXPECT_EQ(placeholder("[.Farbe 500,500]"), "-1");
    // Without coordinates: where the mouse was last.
    view()->backing().setPixel(20, 20, qRgb(0, 0, 255));
    // The pure blue set on the backing image reads back through toBgr as 0xFF0000 (16711680). The
    // mouse position is given in millimetres: 20 px × 25.4 / 96 ≈ 5.29 mm.
    moveMouse(view(), QPoint(20, 20));
    EXPECT_EQ(placeholder("[Anzeige.Farbe]"), QString::number(0xFF0000));
    EXPECT_NEAR(placeholder("[Anzeige.MausX]").replace(',', '.').toDouble(), 20 * 25.4 / 96, 0.01);
}

TEST_F(Window, GradientsRunFromBackgroundToForeground)
{
    // Effects containing V give a vertical gradient unless O follows V; "VO" turns it horizontal.
    struct Case {
        const char *effect;
        bool vertical;
    } cases[] = {{"V", true}, {"KV", true}, {"VO", false}};
    for (const Case &c : cases) {
        run({QString("39\tT|W'60'H'60'B'$0'R'$255'") + c.effect, "31\tE"});
        const QSize s = view()->size();
        // "last" is the far end along the gradient: the bottom row for vertical, the right column
        // for horizontal, taken two pixels in from the other edge.
        const QPoint first(0, 0), last = c.vertical ? QPoint(2, s.height() - 1) : QPoint(s.width() - 1, 2);
        // The first band is one step away from the start, the last has exactly the end colour.
        EXPECT_EQ(pixel(first.x(), first.y()), 2u) << c.effect;
        // The gradient runs from B'$0' to R'$255' and ends exactly on 255.
        EXPECT_EQ(pixel(last.x(), last.y()), 255u) << c.effect;
        // The opposite corner across the gradient's direction shows the first band's value again,
        // so each band spans the whole window.
        const QPoint across = c.vertical ? QPoint(s.width() - 1, 0) : QPoint(0, s.height() - 1);
        EXPECT_EQ(pixel(across.x(), across.y()), 2u) << c.effect;
        views->UnloadAllViews();
        settle();
    }
    // "OV": the O came before any gradient.
    run({"39\tT|W'60'H'60'B'$0'R'$255'OV", "31\tE"});
    // With O before V, the right edge of the top row still has the first band and the bottom-left
    // has the end colour: the gradient stayed vertical.
    EXPECT_EQ(pixel(view()->width() - 1, 0), 2u);
    EXPECT_EQ(pixel(0, view()->height() - 1), 255u);
}

TEST_F(Window, AVisibleWindowGetsItsEffectOnlyWhenActivated)
{
    // A second line with only V on the already visible window leaves the bottom row unpainted (0);
    // with VC the gradient reaches 255.
    run({"39\tT|W'60'H'60'B'$0'R'$255'", "39\tT|V", "31\tE"});
    EXPECT_EQ(pixel(2, view()->height() - 1), 0u);
    run({"39\tT|W'60'H'60'B'$0'R'$255'", "39\tT|VC", "31\tE"});
    EXPECT_EQ(pixel(2, view()->height() - 1), 255u);
}

TEST_F(Window, PicturesTileAndTheBackingImageSurvivesResizing)
{
    QTemporaryDir dir;
    // A 10×10 blue tile with one red pixel at (0,0), so its copies can be told apart from the
    // rest.
    QImage tile(10, 10, QImage::Format_RGB32);
    tile.fill(Qt::blue);
    tile.setPixel(0, 0, qRgb(255, 0, 0));
    ASSERT_TRUE(tile.save(dir.filePath("kachel.png")));
    run({"39\tT|W'50'H'50'S", "39\tT|P'" + dir.filePath("kachel.png") + "'KC", "31\tE"});
    // toBgr puts red in the low byte, so the red corner at (0,0) reads 0x0000FF.
    EXPECT_EQ(pixel(0, 0), 0x0000FFu);
    EXPECT_EQ(pixel(30, 40), 0x0000FFu); // a copy of the tile's red corner
    // One pixel past a copied corner is blue, which reads 0xFF0000.
    EXPECT_EQ(pixel(31, 41), 0xFF0000u);

    ViewWindow *v = view();
    const QSize before = v->size();
    // Halving and restoring the size must keep the tiled content of the backing image.
    v->resize(before / 2);
    v->resize(before);
    EXPECT_EQ(pixel(30, 40), 0x0000FFu);

    // The window's own content is a picture source too; a missing file is none.
    EXPECT_TRUE(LoadPictureSource(ip, "%anzeige%"));
    // "%anzeige%" loads the window's content into TempPic, which holds the tile's red corner at
    // (30,40) in qRgb form.
    EXPECT_EQ(TempPic(ip).image.pixel(30, 40), qRgb(255, 0, 0));
    // A missing file makes LoadPictureSource return false and leaves TempPic null.
    EXPECT_FALSE(LoadPictureSource(ip, dir.filePath("fehlt.png")));
    EXPECT_TRUE(TempPic(ip).isNull());
}

TEST_F(Window, StylesAndTopmost)
{
    // With "ANT" the window has maximise and minimise buttons, stays on top and is shown.
    run({"39\tT|ANT", "31\tE"});
    const Qt::WindowFlags f = view()->windowFlags();
    EXPECT_TRUE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(f & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(view()->isVisible());
    // Every command without T takes "always on top" back; the buttons stay.
    run({"39\tT|ANT", "39\tT|", "31\tE"});
    EXPECT_FALSE(view()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(view()->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Without a sizing border the user cannot change the size.
    EXPECT_EQ(view()->minimumSize(), view()->maximumSize());
}

TEST_F(Window, ModalWindowHoldsTheScriptUntilItIsGone)
{
    // After 50 ms every modal window is hidden. Until then the Q line holds the run, so the log
    // line that follows only runs after the hide.
    QTimer::singleShot(50, [&] {
        for (ViewWindow *v : views->views())
            if (v->isModal())
                v->hide();
    });
    run({"39\tDialog|G'D'Q", logLine("/weiter"), "31\tE"});
    EXPECT_EQ(log(), "/weiter");
    // Once the modal window is hidden, the remaining window no longer reports itself as modal.
    EXPECT_FALSE(views->views().value(0)->isModal());
}
