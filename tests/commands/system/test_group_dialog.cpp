// "Wähle Gruppe": the start-menu groups from the XDG folders and the form F_SelGroup.
#include "commands/system/start_menu_groups.h"
#include "host/group_dialog.h"
#include "host/widget_host.h"
#include "dialog_test_util.h"
#include "test_util.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using namespace velmo::test;

namespace {

// A fresh XDG tree with a few groups.
class Groups : public ::testing::Test {
protected:
    // XDG_DATA_HOME and XDG_CONFIG_HOME are saved and pointed into a temporary home. The fixture
    // then fills it with group folders (one hidden), a .desktop file and four menu files. The
    // expected list {"Büro", "spiele", "Zubehör"} drops the hidden folder, the file, "fremd.menu"
    // and the empty name of "velmo-.menu". It merges "Spiele" with the folder "spiele" and sorts
    // without regard to case, since plain code order would put "Zubehör" before "spiele".
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_oldData = qgetenv("XDG_DATA_HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_DATA_HOME", (m_home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toUtf8());
        QDir apps(ApplicationsFolder());
        apps.mkpath(QStringLiteral("Zubehör"));
        apps.mkpath(QStringLiteral("spiele"));
        apps.mkpath(QStringLiteral(".versteckt"));
        writeFile(apps.filePath(QStringLiteral("editor.desktop")), "[Desktop Entry]\n");
        QDir().mkpath(MergedMenusFolder());
        for (const char *menu : {"velmo-Büro.menu", "velmo-Spiele.menu", "fremd.menu", "velmo-.menu"})
            writeFile(MergedMenusFolder() + u'/' + QString::fromUtf8(menu), "<Menu/>");
    }
    // The saved values are put back so that later tests see the original XDG folders.
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", m_oldData);
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }

    QTemporaryDir m_home;
    QByteArray m_oldData, m_oldConfig;
};

} // namespace

TEST_F(Groups, FoldersAndVelmoMenusSortedWithoutDuplicates)
{
    const auto groups = StartMenuGroups();
    ASSERT_TRUE(groups.has_value());
    EXPECT_EQ(*groups, (QStringList{"Büro", "spiele", "Zubehör"}));
}

// A plain file in place of the applications folder makes the group list unreadable. Command 42
// then shows a warning, leaves G empty and lets the run go on.
TEST_F(Groups, UnreadableMenusGiveTheMessageAndAnEmptyAnswer)
{
    QDir(ApplicationsFolder()).removeRecursively();
    writeFile(ApplicationsFolder(), "kein Ordner");
    EXPECT_FALSE(StartMenuGroups().has_value());

    ScriptedHost host;
    ScriptRun r(host);
    r.run({"42\tG=Mein Programm|Zubehör"});
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, "Eintrag im Startmenü kann nicht erstellt werden!");
    EXPECT_EQ(host.shown[0].title, "Fehler");
    EXPECT_EQ(host.shown[0].icon, Icon::Warning);
    EXPECT_TRUE(r.var("G").isEmpty());
    EXPECT_TRUE(r.ranToEnd());
}

TEST_F(Groups, FormChoosesTypesOrCancels)
{
    struct Case {
        const char *defaultGroup;
        std::function<void(GroupDialog *)> act;
        const char *stored;
    };
    // Return in the combo box's edit field accepts the text currently shown.
    const auto enter = [](GroupDialog *d) { QTest::keyClick(d->comboBox()->lineEdit(), Qt::Key_Return); };
    // Each case acts on the form. Return, typed text followed by the continue button, and Alt+W
    // store a group. Esc, the cancel button and closing the window store an empty answer.
    const Case cases[] = {
        // The default selects its entry whatever its letter case.
        {"zubehör", enter, "Zubehör"},
        {"Neue Gruppe", enter, "Neue Gruppe"},
        {"Zubehör",
         [](GroupDialog *d) {
             // selectAll makes the typed name replace the preset text instead of being appended to
             // it.
             d->comboBox()->lineEdit()->selectAll();
             QTest::keyClicks(d->comboBox()->lineEdit(), QStringLiteral("Werkzeuge"));
             QTest::mouseClick(d->continueButton(), Qt::LeftButton);
         },
         "Werkzeuge"},
        {"Zubehör", [](GroupDialog *d) { QTest::keyClick(d->comboBox()->lineEdit(), Qt::Key_Escape); }, ""},
        {"Zubehör", [](GroupDialog *d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); }, ""},
        {"Zubehör", [](GroupDialog *d) { d->close(); }, ""},
        {"Zubehör", [](GroupDialog *d) { QTest::keyClick(d->comboBox()->lineEdit(), Qt::Key_W, Qt::AltModifier); }, "Zubehör"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.defaultGroup);
        WidgetHost host;
        ScriptRun r(host);
        QStringList items;
        QString prompt, text;
        // The list, prompt and current text are read before the action, while the form still shows
        // what the command set up.
        onModal(QStringLiteral("F_SelGroup"), [&](QWidget *w) {
            auto *d = static_cast<GroupDialog *>(w);
            for (int i = 0; i < d->comboBox()->count(); ++i)
                items << d->comboBox()->itemText(i);
            prompt = d->promptLabel()->text();
            text = d->comboBox()->currentText();
            c.act(d);
        });
        r.run({QStringLiteral("42\tG=Mein Programm|") + QString::fromUtf8(c.defaultGroup)});
        EXPECT_EQ(items, (QStringList{"Büro", "spiele", "Zubehör"}));
        EXPECT_EQ(prompt, "Mein Programm");
        // The lower-case default "zubehör" must select the list entry with its own spelling.
        if (QString::fromUtf8(c.defaultGroup) == "zubehör") {
            EXPECT_EQ(text, "Zubehör");
        }
        EXPECT_EQ(r.var("G"), QString::fromUtf8(c.stored));
        // Cancelling the group choice never ends the run.
        EXPECT_TRUE(r.ranToEnd());
    }
}
