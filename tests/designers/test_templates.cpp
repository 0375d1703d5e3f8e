// The standard dialog templates: reading the file like a script, extracting a template, the
// shipped file (each template closed, readable by the designer, running in VelmoRun), and the
// chooser on the editor window.
#include "designer_fixture.h"
#include "designers/dialog_model.h"
#include "designers/display_preview.h"
#include "designers/template_chooser.h"
#include "designers/template_file.h"
#include "display/view_window.h"
#include "editor/ui/main_window.h"
#include "platform/host.h"

#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>

using namespace velmo;
using namespace velmo::test;

namespace {

// Prefixes "-- " for commented-out lines so that state is compared as well.
QStringList asText(const QVector<ScriptLine> &lines)
{
    QStringList out;
    for (const ScriptLine &l : lines)
        out << QString(l.Flags & LineFlag::CommentedOut ? "-- " : "") + QString::number(l.Code) + u'\t' + l.Params;
    return out;
}

// A template file as the editor writes scripts: Windows-1252, CR LF, optionally scrambled.
QByteArray fileBytes(const QStringList &lines, bool scramble = false)
{
    QByteArray out;
    for (const QString &l : lines) {
        // Each character of the test's text becomes one byte, as the file holds one byte per
        // character.
        QByteArray b = l.toLatin1();
        // Only lines starting with a digit, the command lines, are scrambled; the two header lines
        // and empty lines stay plain.
        if (scramble && !b.isEmpty() && (b[0] >= '0' && b[0] <= '9'))
            ScrambleLine(b, false);
        // Each line ends with CR LF, as in the editor's files.
        out += b + "\r\n";
    }
    return out;
}

QString shippedFile() { return QStringLiteral(VELMO_SOURCE_DIR "/data/DialogVorlagen.VLM"); }

} // namespace

TEST(TemplateFile, ReadLikeAScriptSortedAndExtractedUpToZurueck)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("DialogVorlagen.VLM");
    // The plain and the scrambled file must read alike.
    for (bool scramble : {false, true}) {
        writeFile(path, fileBytes({
                            "^Vorlagen",
                            "\xB0" "1.2",
                            "19\tZeta",
                            "-- 39\tAus|W'50'",
                            "38\tA|",
                            "3\tkeine Anzeige|I0",
                            "45\t",
                            "19\tAlpha",
                            "39\tErst|",
                            "45\t",
                            "19\tAlpha",
                            "39\tZweit|",
                            "45\t",
                            "19\tOhne Ende",
                            "39\tOhne|",
                            "19\tDanach",
                            "52\tx|",
                            "45\t",
                        },
                        scramble));
        TemplateFile file;
        ASSERT_TRUE(ReadTemplateFile(path, file, nullptr));
        // Names come from the labels, code 19, sorted and listed once; "Alpha" appears twice.
        EXPECT_EQ(file.names, QStringList({"Alpha", "Danach", "Ohne Ende", "Zeta"})) << scramble;
        // A commented-out window line stays, commented out; other commands are passed over.
        EXPECT_EQ(asText(ExtractTemplate(file.lines, "Zeta")), QStringList({"-- 39\tAus|W'50'", "38\tA|"}));
        // Of two with one name, the first.
        EXPECT_EQ(asText(ExtractTemplate(file.lines, "Alpha")), QStringList({"39\tErst|"}));
        // Without its "Zurück" a template takes the display lines of the next one as well.
        EXPECT_EQ(asText(ExtractTemplate(file.lines, "Ohne Ende")), QStringList({"39\tOhne|", "52\tx|"}));
        // Names are matched with case, so "alpha" finds nothing.
        EXPECT_TRUE(ExtractTemplate(file.lines, "alpha").isEmpty());
    }

    // A first line that is empty ends the file at once.
    writeFile(path, "\r\n19\tA\r\n39\tx|\r\n45\t\r\n");
    TemplateFile file;
    ASSERT_TRUE(ReadTemplateFile(path, file, nullptr));
    EXPECT_TRUE(file.names.isEmpty());
    QString error;
    // A file that does not exist gives false and fills the error text.
    EXPECT_FALSE(ReadTemplateFile(dir.filePath("fehlt.VLM"), file, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(TemplateFile, TheShippedTemplatesAreClosedReadableAndRunInVelmoRun)
{
    TemplateFile file;
    ASSERT_TRUE(ReadTemplateFile(shippedFile(), file, nullptr));
    // The shipped file must hold at least six templates.
    EXPECT_GE(file.names.size(), 6);
    QTemporaryDir dir;
    for (const QString &name : file.names) {
        // Closed by its own "Zurück" before the next label.
        int label = -1;
        // Finds the first label line whose parameter equals the name.
        for (int i = 0; i < file.lines.size() && label < 0; ++i)
            if (file.lines[i].Code == 19 && file.lines[i].Params == name)
                label = i;
        ASSERT_GE(label, 0);
        int end = label + 1;
        // Scans to the next code 45; a code 19 on the way means the template runs into the next
        // label, and reaching the end means it is never closed.
        while (end < file.lines.size() && file.lines[end].Code != 45)
            ASSERT_NE(file.lines[end++].Code, 19) << name.toStdString();
        ASSERT_LT(end, file.lines.size()) << name.toStdString();

        const QVector<ScriptLine> lines = ExtractTemplate(file.lines, name);
        ASSERT_FALSE(lines.isEmpty());
        // Each extracted template begins with a window line, code 39.
        EXPECT_EQ(lines.first().Code, 39);
        // The designer reads it and writes it back unchanged.
        EXPECT_EQ(asText(WriteDialogBlock(ReadDialogBlock(lines))), asText(lines)) << name.toStdString();

        // As the lines of a script, closed again at the end, they run without an error.
        QByteArray script = "^T\r\n\xB0" "1.2\r\n";
        for (const ScriptLine &l : lines)
            script += QString::number(l.Code).toLatin1() + '\t' + l.Params.toLatin1() + "\r\n";
        script += "39\t|U\r\n";
        const QString path = dir.filePath("t.vlm");
        writeFile(path, script);
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // VelmoRun gets the test's environment plus VELMO_CONSOLE set to 1; its standard error is
        // searched below.
        env.insert("VELMO_CONSOLE", "1");
        run.setProcessEnvironment(env);
        run.start(QStringLiteral(VELMO_BIN_DIR "/VelmoRun"), {path});
        // Closing standard input means any read from it gets end of input instead of waiting.
        run.closeWriteChannel();
        // A run that takes longer than 30 seconds fails the test.
        ASSERT_TRUE(run.waitForFinished(30000));
        EXPECT_EQ(run.exitCode(), 0) << name.toStdString();
        // Besides exit code 0, no "[Fehler" may appear on standard error.
        EXPECT_FALSE(run.readAllStandardError().contains("[Fehler")) << name.toStdString();
    }
}

namespace {

class TemplateChooserTest : public DesignerFixture {
protected:
    TemplateChooser *openChooser()
    {
        window->actions().trigger(ActionId::InsertStandardDialog);
        return topLevel<TemplateChooser>("frmSelectStdDialog");
    }
};

} // namespace

TEST_F(TemplateChooserTest, AMissingFileIsReported)
{
    // No template file is in the program folder yet, so the chooser is not opened and a warning
    // names the missing file.
    EXPECT_FALSE(openChooser());
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, "Dialogvorlagen-Datei 'DialogVorlagen.VLM' nicht gefunden.");
    EXPECT_EQ(host.shown[0].title, "Keine Standarddialoge verfügbar");
    EXPECT_EQ(host.shown[0].icon, Icon::Warning);
}

TEST_F(TemplateChooserTest, ChoosingPreviewsAndEinsetzenInsertsAtTheCurrentLine)
{
    QDir().mkpath(paths.programDir);
    // Copied under a lower-case name, and the chooser still finds it.
    ASSERT_TRUE(QFile::copy(shippedFile(), QDir(paths.programDir).filePath("dialogvorlagen.vlm")));
    open({"3\teins|I0", "3\tzwei|I0"});
    window->SelectLine(1);
    TemplateChooser *c = openChooser();
    ASSERT_TRUE(c);
    // Inserting stays off until a template is chosen.
    EXPECT_FALSE(c->insertButton()->isEnabled());
    QStringList names;
    for (int i = 0; i < c->list()->count(); ++i)
        names << c->list()->item(i)->text();
    EXPECT_EQ(names, QStringList({"Anmeldung", "Auswahlliste", "Hinweis mit Bild", "Ja/Nein-Frage", "Optionen",
                                  "Texteingabe"}));

    // Row 3 is "Ja/Nein-Frage"; choosing it turns inserting on and shows a preview window with its
    // "Ja" button.
    c->list()->setCurrentRow(3);
    EXPECT_TRUE(c->insertButton()->isEnabled());
    ASSERT_TRUE(c->preview() && c->preview()->window());
    EXPECT_TRUE(c->preview()->window()->isVisible());
    EXPECT_TRUE(c->preview()->window()->findChild<QPushButton *>("Ja"));

    // The context menu copies the template's four lines to the clipboard.
    c->contextMenu()->findChild<QAction *>("mnuZwischenablage")->trigger();
    EXPECT_EQ(window->document().LineClipboard.size(), 4);

    // Answering Cancel leaves the chooser open and the script unchanged.
    host.queueAnswer(Answer::Cancel);
    QTest::mouseClick(c->insertButton(), Qt::LeftButton);
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, "Standarddialog 'Ja/Nein-Frage'in das Skript einfügen?");
    EXPECT_EQ(host.shown[0].title, "Dialog einsetzen");
    EXPECT_TRUE(c->isVisible());

    host.queueAnswer(Answer::Yes);
    QTest::mouseClick(c->insertButton(), Qt::LeftButton);
    EXPECT_FALSE(topLevel<TemplateChooser>("frmSelectStdDialog"));
    const QStringList lines = scriptLines();
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "3\teins|I0");
    EXPECT_EQ(lines[1], "39\tFrage|W'100'H'35'EZ");
    EXPECT_EQ(lines[5], "3\tzwei|I0");
    EXPECT_EQ(window->document().SelFirst, 1);
    EXPECT_EQ(window->document().SelLast, 4);
    EXPECT_TRUE(window->document().modified());
    // Its place is kept for the next time.
    EXPECT_TRUE(readFile(paths.settingsFile).contains("StdDialog"));
}
