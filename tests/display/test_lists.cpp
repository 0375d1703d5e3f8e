// "Anzeige-Liste" and "Popup-Menü": filling, sorting, marking and removing entries, file lists,
// and the events a user's choices raise.
#include "display_fixture.h"

#include "display/printing.h"
#include "platform/user_locale.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

using namespace velmo;
using namespace velmo::test;

namespace {

class Lists : public DisplayTest {
protected:
    // The entries are collected in row order, so the sorting and removal checks see the visible
    // order.
    QStringList entries(QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // Works the popup menu that the next command opens: choose entry n (1 on), 0 for Escape.
    void answerPopup(int n)
    {
        // The timer has ip as its parent, so it does not outlive the interpreter. It polls every
        // 10 ms because the command shows the menu while the script waits, and it stops at the
        // first visible popup.
        auto *timer = new QTimer(&ip);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [n, timer] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            timer->stop();
            if (n == 0) {
                QTest::keyClick(menu, Qt::Key_Escape);
            } else {
                // Separators count as actions, so n counts every line of the menu.
                menu->setActiveAction(menu->actions().at(n - 1));
                QTest::keyClick(menu, Qt::Key_Return);
            }
        });
        timer->start();
    }
};

} // namespace

TEST_F(Lists, FillSortMarkRemove)
{
    // S sorts, so Rot, Grün, Blau become Blau, Grün, Rot. A second line with the same ID adds
    // entries ("Fink"), but L replaces them ("Vier"). A'2' marks the second entry, which reads 2.
    // E'2' removes "B". N leaves "Ohne" unmarked, so it reads 0. The drop-down "Klapp" has z
    // marked as its third entry, and after "q" it holds 4 entries, which the "?" form returns.
    run({
        "52\tRot¶Grün¶Blau|I'Farben'S",
        "52\tAmsel¶Drossel|I'Vögel'",
        "52\tFink|I'Vögel'",
        "52\tEins¶Zwei¶Drei|I'Neu'",
        "52\tVier|I'Neu'L",
        "52\tA¶B¶C|I'Markiert'A'2'",
        "52\tA¶B¶C¶D|I'Weg'E'2'",
        "52\tX¶Y|I'Ohne'A'1'",
        "52\t|I'Ohne'N",
        "52\tx¶y¶z|I'Klapp'CA'3'",
        "52\tq|I'Klapp'",
        "22\tGEWÄHLT=[Anzeige.Element Markiert]",
        "22\tKLAPP=[Anzeige.Element Klapp]:[Anzeige.Element.Text Klapp]:[Anzeige.Element Klapp ?]",
        "22\tOHNE=[Anzeige.Element Ohne]",
        "31\tE",
    });
    // The entries arrive in CR LF lines, as expanded parameters do.
    EXPECT_EQ(entries(widget<QListWidget>("Farben")), QStringList({"Blau", "Grün", "Rot"}));
    EXPECT_EQ(entries(widget<QListWidget>("Vögel")), QStringList({"Amsel", "Drossel", "Fink"}));
    EXPECT_EQ(entries(widget<QListWidget>("Neu")), QStringList({"Vier"}));
    EXPECT_EQ(entries(widget<QListWidget>("Weg")), QStringList({"A", "C", "D"}));
    EXPECT_EQ(ip.GetVariable("GEWÄHLT"), "2");
    EXPECT_TRUE(widget<QListWidget>("Markiert")->item(1)->isSelected());
    EXPECT_EQ(ip.GetVariable("OHNE"), "0");
    // A found list keeps its kind: the second line without C adds to the drop-down list.
    auto *combo = widget<QComboBox>("Klapp");
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(ip.GetVariable("KLAPP"), "3:z:4");
}

TEST_F(Lists, SortedInsertKeepsEqualEntriesInOrderAndIgnoresCase)
{
    // Sorting ignores case and keeps equal entries in arrival order. "Alpha" comes before "alpha",
    // and "Beta" goes after "beta" and "BETA".
    run({"52\tbeta¶Alpha¶BETA¶alpha|I'L'S", "52\tBeta|I'L'S", "31\tE"});
    EXPECT_EQ(entries(widget<QListWidget>("L")), QStringList({"Alpha", "alpha", "beta", "BETA", "Beta"}));
}

TEST_F(Lists, OutOfRangeNumbersDoNothingAndIdsCountPerKind)
{
    // E'3' and A'5' lie beyond the two entries, and E'0' and A'-1' below the first, so all four do
    // nothing.
    run({"52\tA¶B|E'3'A'5'", "52\tC¶D|E'0'A'-1'", "52\tx|C", "31\tE"});
    // Without an ID: list boxes and drop-down lists are numbered separately.
    auto *first = widget<QListWidget>("1");
    // List boxes count from 1 on their own. The drop-down list made in between also gets "1" and
    // does not push the second list box to "3".
    auto *second = widget<QListWidget>("2");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(entries(first), QStringList({"A", "B"}));
    EXPECT_EQ(first->currentRow(), -1);
    EXPECT_EQ(entries(second), QStringList({"C", "D"}));
    EXPECT_TRUE(widget<QComboBox>("1"));
    EXPECT_FALSE(ip.state.EventsSuppressed);
}

TEST_F(Lists, FileListShowsFilesOnly)
{
    QTemporaryDir dir;
    for (const char *name : {"a.ini", "B.INI", "c.txt", ".versteckt.ini"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("ordner.ini"));
    // The mask "*.ini" matches "a.ini" and "B.INI" regardless of case. The hidden ".versteckt.ini"
    // and the folder "ordner.ini" are left out, and the earlier entry "Alt" is gone.
    run({"52\tAlt|I'D'", "52\t" + dir.path() + "/*.ini|I'D'RS", "31\tE"});
    EXPECT_EQ(entries(widget<QListWidget>("D")), QStringList({"a.ini", "B.INI"}));
}

TEST_F(Lists, PlacementAndStates)
{
    // In the window "T" of 150 × 100, Y'-30' puts the top at 100 − 30 = 70. W'-20' stretches the
    // list from X'10' to 20 mm before the right edge: 150 − 10 − 20 = 120. D disables the list,
    // and U hides it.
    run({"39\tT|W'150'H'100'E", "52\ta|I'P'X'10'Y'-30'W'-20'H'20'DU?'Tipp <b>'",
         "52\ta|I'K'CX'5'H'40'", "31\tE"});
    auto *list = widget<QListWidget>("P");
    ASSERT_TRUE(list);
    ViewWindow *v = view();
    EXPECT_NEAR(v->mmX(list->x()), 10, 0.6);
    EXPECT_NEAR(v->mmY(list->y()), 70, 0.6);
    EXPECT_NEAR(v->mmX(list->width()), 120, 0.6);
    EXPECT_NEAR(v->mmY(list->height()), 20, 0.6);
    EXPECT_FALSE(list->isEnabled());
    EXPECT_FALSE(list->isVisibleTo(v));
    EXPECT_TRUE(list->toolTip().contains("&lt;b&gt;"));
    // A drop-down list keeps its own height.
    EXPECT_LT(v->mmY(widget<QComboBox>("K")->height()), 20);
}

TEST_F(Lists, ClicksKeysAndDoubleClicksRaiseListEvents)
{
    // Selection states read in the locale's truth words.
    struct GermanLocale {
        QLocale before;
        // The German locale is set for this test and the previous one restored on leaving it, so
        // selection states read as "Wahr" and "Falsch".
        GermanLocale() { SetUserLocale(QLocale(QLocale::German, QLocale::Germany)); }
        ~GermanLocale() { SetUserLocale(before); }
    } german;
    run({
        "52\tEins¶Zwei¶Drei|I'L'",
        "52\tRot¶Blau|I'M'M",
        "52\ta¶b|I'K'CY'40'",
        "31\tE",
        "19\tAnzeige_Liste_L", logLine("/l:[Anzeige.Element]:[Anzeige.Element L]"), "45\t",
        "19\tAnzeige_Liste_L_DoppelKlick", logLine("/doppel:[Anzeige.Element.Text L]"), "45\t",
        "19\tAnzeige_Liste_M", logLine("/m:[Anzeige.Element M 1]:[Anzeige.Element M 2]"), "45\t",
        "19\tAnzeige_Liste_K", logLine("/k:[Anzeige.Element K]"), "45\t",
    });
    ASSERT_TRUE(ip.state.Waiting);
    auto *list = widget<QListWidget>("L");
    auto *multi = widget<QListWidget>("M");
    auto *combo = widget<QComboBox>("K");
    ASSERT_TRUE(list && multi && combo);
    // Script changes raise nothing.
    EXPECT_EQ(log(), "");

    // This gives the centre of a row in viewport coordinates, which is where the mouse events are
    // sent.
    const auto centre = [](QListWidget *l, int row) { return l->visualItemRect(l->item(row)).center(); };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre(list, 1));
    // Clicking the second row (row index 1) reads 2, because entries count from 1. Down then moves
    // to 3.
    EXPECT_EQ(log(), "/l:L:2");
    ip.SetVariable("LOG", "");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(log(), "/l:L:3");
    ip.SetVariable("LOG", "");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre(list, 0));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre(list, 0));
    // A double click also delivers a plain click, so the test only checks that the log contains
    // the double-click entry.
    EXPECT_TRUE(log().contains("/doppel:Eins")) << log().toStdString() << log().toStdString();

    ip.SetVariable("LOG", "");
    QTest::mouseClick(multi->viewport(), Qt::LeftButton, {}, centre(multi, 0));
    QTest::mouseClick(multi->viewport(), Qt::LeftButton, {}, centre(multi, 1));
    // In the multiple-choice list "M", the second click adds entry 2 without dropping entry 1.
    EXPECT_EQ(log(), "/m:Wahr:Falsch/m:Wahr:Wahr");

    ip.SetVariable("LOG", "");
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(log(), "/k:1");
}

TEST_F(Lists, PopupMenuMarksChoiceAndEvent)
{
    // Entries: checked, greyed, a separator, a plain one.
    const QString entries = ">Eins\r\n@Zwei\r\n\r\nDrei";
    const QStringList handlers = {
        "19\tPopupMenü_4", logLine("/vier:[PopupMenü]"), "45\t",
        "19\tPopupMenü_Kontext_0", logLine("/nichts:[PopupMenü]"), "45\t",
    };
    QStringList seen; // text, then "+" checked, "~" greyed; "-" a separator
    QTimer probe;
    probe.setInterval(5);
    // The probe records the menu's actions only once, the first time a popup is active.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()); menu && seen.isEmpty())
            for (QAction *a : menu->actions())
                seen << (a->isSeparator() ? QStringLiteral("-")
                                          : a->text() + (a->isChecked() ? "+" : "") + (a->isEnabled() ? "" : "~"));
    });
    probe.start();
    answerPopup(4);
    run(QStringList{"38\tx", "54\t" + entries, "31\tE"} + handlers);
    EXPECT_EQ(seen, QStringList({"Eins+", "Zwei~", "-", "Drei"}));
    // Choosing the fourth action selects "Drei". A menu without an ID raises PopupMenü_4, with
    // [PopupMenü] set to 4.
    EXPECT_EQ(log(), "/vier:4");
}

TEST_F(Lists, DismissedPopupRaisesChoiceZero)
{
    answerPopup(0);
    // Escape dismisses the menu "Kontext", which raises its label with choice 0.
    run({"38\tx", "54\tEins¶Zwei|I'Kontext'", "31\tE", "19\tPopupMenü_Kontext_0", logLine("/nichts:[PopupMenü]"),
         "45\t"});
    EXPECT_EQ(log(), "/nichts:0");
}

TEST_F(Lists, TheTestHostAnswersPopupMenusAndThePrinterChoiceFromItsQueue)
{
    // The test host answers from its queue instead of showing anything. Choice 3 is "Zwei" because
    // the "-" separator counts, and declining the printer choice lets the script go on without
    // writing a PDF.
    host.queuePopupChoice(3);
    host.queuePrinterChoice(false);
    QTemporaryDir documents;
    ip.services.pdfFolder = documents.path();
    run({"54\tEins¶-¶>Zwei|I'Kontext'", "36\tText|AE", logLine("/weiter"), "31\tE", "19\tPopupMenü_Kontext_3",
         logLine("/drei:[PopupMenü]"), "45\t"});
    EXPECT_EQ(log(), "/drei:3/weiter");
    QStringList kinds;
    for (const auto &s : host.shown)
        kinds << s.kind;
    EXPECT_EQ(kinds, QStringList({"popup", "printer"}));
    // The recorded items keep the "-" separator but drop the ">" mark.
    EXPECT_EQ(host.shown[0].items, QStringList({"Eins", "-", "Zwei"}));
    EXPECT_TRUE(QDir(documents.path()).isEmpty());
}

TEST_F(Lists, OnATerminalPopupMenusAndThePrinterChoiceAnswerAtOnce)
{
    // Nobody can choose on a terminal: the popup counts as dismissed, the printer choice as
    // cancelled (nothing printed), and the script goes on.
    std::unique_ptr<FILE, int (*)(FILE *)> in(tmpfile(), fclose), out(tmpfile(), fclose);
    ASSERT_TRUE(in && out);
    ConsoleHost console(in.get(), out.get());
    ip.setHost(&console);
    QTemporaryDir documents;
    ip.services.pdfFolder = documents.path();
    run({"54\tEins¶-¶Zwei|I'Kontext'", "36\tText|AE", "22\tSEITE=[Drucker.Seite]", logLine("/weiter"), "31\tE",
         "19\tPopupMenü_Kontext_0", logLine("/nichts:[PopupMenü]"), "45\t"});
    // The PDF folder is cleared and the fixture's host set back, so ip no longer refers to the
    // local console once it goes out of scope.
    ip.services.pdfFolder.clear();
    ip.setHost(&host);
    EXPECT_EQ(log(), "/nichts:0/weiter");
    // The cancelled printer choice leaves Drucker.Seite at 0.
    EXPECT_EQ(ip.GetVariable("SEITE"), "0");
    EXPECT_TRUE(QDir(documents.path()).isEmpty());
}
