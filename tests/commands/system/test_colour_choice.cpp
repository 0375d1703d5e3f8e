// "[Farbwahl]" with the widget host: the dialog starts on the colour given in the script's
// notation and the chosen colour comes back as a number; Esc gives the argument back.
#include "host/widget_host.h"
#include "dialog_test_util.h"
#include "test_util.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QTest>

using namespace velmo;
using namespace velmo::test;

TEST(FarbwahlWidget, PresetComesBackOnEnterArgumentOnEsc)
{
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        WidgetHost host;
        Interpreter ip(&host);
        // The colour notation comes with the display windows.
        ComposeInterpreter(ip, {.display = true});
        QString title;
        QColor preset;
        QStringList texts;
        onModal(QStringLiteral("FarbeWaehlen"), [&](QWidget *w) {
            title = w->windowTitle();
            if (auto *dialog = qobject_cast<QColorDialog *>(w))
                preset = dialog->currentColor();
            for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
                texts << b->text();
            QTest::keyClick(keyTarget(w), accept ? Qt::Key_Return : Qt::Key_Escape);
        });
        // 0x123456 as blue, green, red bytes: a swapped byte order cannot come back unchanged.
        ip.script = makeScript({"22\tF=[Farbwahl $1193046]"});
        ip.run();
        EXPECT_EQ(title, "Farbe wählen");
        EXPECT_EQ(preset, QColor(0x56, 0x34, 0x12));
        EXPECT_TRUE(texts.contains("Abbrechen"));
        EXPECT_EQ(ip.GetVariable(QStringLiteral("F")), QString::fromLatin1(accept ? "1193046" : "$1193046"));
    }
}
