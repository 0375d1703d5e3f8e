// The designers' link to the editor window: which block they open on, hiding and showing the
// editor, and putting their lines into the script.
#include "designers.h"

#include "dialog_designer.h"
#include "menu_designer.h"
#include "template_chooser.h"
#include "property_window.h"

#include "editor/core/document.h"
#include "editor/ui/colour_picker.h"
#include "editor/ui/main_window.h"
#include "interpreter/interpreter.h"
#include "platform/host.h"

#include <QPointer>
#include <QTreeView>

namespace velmo {

namespace {

// Puts the lines into the document's line clipboard and enables Paste, without touching the
// script.
void toLineClipboard(MainWindow &window, const QVector<ScriptLine> &lines)
{
    window.document().LineClipboard = lines;
    window.actions().setAvailable(ActionId::Paste, true);
}

} // namespace

// A negative first inserts at the current line; otherwise count > 0 replaces lines first to
// first+count-1, and a count of 0 inserts before first as one undo step.
bool PutLinesIntoScript(MainWindow &window, Host &host, int first, int count, const QVector<ScriptLine> &lines)
{
    EditorDocument &doc = window.document();
    if (first < 0) {
        // With no current line (a new script) the lines go to the end, never nowhere.
        const int current = window.currentIndex();
        // A current line past the end is clamped to the line count, so the lines are appended.
        first = current < 0 ? doc.script().LineCount() : std::min(current, doc.script().LineCount());
        count = 0;
    }
    const bool ok = count > 0 ? doc.ReplaceLines(first, count, lines) : doc.InsertLines(first, lines, UndoRecord::OneStep);
    // Insertion fails only by the script's line limit, reported as a warning before returning
    // false.
    if (!ok) {
        host.messageBox(QStringLiteral("Das Skript hat die größte mögliche Zeilenzahl erreicht.\n"
                                       "Die Zeilen können nicht eingefügt werden."),
                        QStringLiteral("Velmo 2.0"), Buttons::Ok, Icon::Warning);
        return false;
    }
    doc.setModified(true);
    window.ShowScript(first, true);
    if (!lines.isEmpty())
        window.DoSelectBlock(first + 1, first + int(lines.size()));
    return true;
}

DialogDesigner *OpenDialogDesigner(MainWindow &window, Host &host, Beeper &beeper, const EditorPaths &paths)
{
    EditorDocument &doc = window.document();
    // The selection is brought up to date first, because the block search below reads SelFirst and
    // SelLast.
    window.UpdateSelection();
    const int current = window.currentIndex();
    // With no current line the search gets -1 for both ends.
    const DialogRange range = current < 0 ? FindDialogBlock(doc.script(), -1, -1)
                                          : FindDialogBlock(doc.script(), doc.SelFirst, doc.SelLast);
    if (range.existing)
        window.DoSelectBlock(range.first + 1, range.last + 1);

    DesignerSetup setup;
    setup.grid = window.settings().Raster;
    const double dpi = window.interpreter().desktop().dpiX();
    // One twips-per-pixel value from the horizontal dpi serves the designer on both axes.
    setup.twipsPerPixel = TwipsPerPixelAt(dpi);
    setup.existing = range.existing;
    setup.host = &host;
    setup.beeper = &beeper;
    setup.desktop = &window.interpreter().desktop();
    setup.scriptFile = doc.script().header.FileName;
    setup.programDir = paths.programDir;
    setup.settingsFile = paths.settingsFile;
    setup.chooseColour = [](QWidget *parent, const QString &given) { return ChooseColour(parent, given); };

    auto *designer = new DialogDesigner(range.lines, setup);
    // The QPointer turns to null if the editor is destroyed while the designer is open, and every
    // handler checks it before touching the editor.
    QPointer<MainWindow> editor(&window);
    const int first = range.existing ? range.first : -1;
    // Without an existing block the lines are inserted at the current line; a block at indexes 10
    // to 14 gives first 10 and count 5, so it is replaced.
    const int count = range.existing ? range.last - range.first + 1 : 0;
    // The editor window is the context of each connection, so the handlers are disconnected when
    // it goes away.
    QObject::connect(designer, &DialogDesigner::accepted, &window,
                     [editor, &host, first, count](const QVector<ScriptLine> &lines) {
                         if (editor)
                             PutLinesIntoScript(*editor, host, first, count, lines);
                     });
    QObject::connect(designer, &DialogDesigner::linesToClipboard, &window, [editor](const QVector<ScriptLine> &lines) {
        if (editor)
            toLineClipboard(*editor, lines);
    });
    // The editor was hidden while the designer ran, so it is shown and focused again; the designer
    // deletes itself later, as nothing else frees it.
    QObject::connect(designer, &DialogDesigner::closed, &window, [editor, designer] {
        if (editor) {
            editor->show();
            editor->activateWindow();
            editor->list()->setFocus();
        }
        designer->deleteLater();
    });
    window.hide();
    designer->show();
    designer->raise();
    designer->activateWindow();
    return designer;
}

MenuDesigner *OpenMenuDesigner(MainWindow &window, Host &host, Beeper &beeper)
{
    // The menu block is searched from the current line only, not from the selection.
    const MenuRange range = FindMenuBlock(window.document().script(), window.currentIndex());
    if (range.existing)
        window.DoSelectBlock(range.first + 1, range.last + 1);
    // Parented to the editor and deleted on close; unlike the dialog designer it leaves the editor
    // visible.
    auto *designer = new MenuDesigner(range.lines, range.existing, host, beeper, &window.interpreter().desktop(), &window);
    designer->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<MainWindow> editor(&window);
    const int first = range.existing ? range.first : -1;
    const int count = range.existing ? range.last - range.first + 1 : 0;
    QObject::connect(designer, &MenuDesigner::insertRequested, &window,
                     [editor, &host, first, count](const QVector<ScriptLine> &lines) {
                         if (editor)
                             PutLinesIntoScript(*editor, host, first, count, lines);
                     });
    QObject::connect(designer, &MenuDesigner::clipboardRequested, &window, [editor](const QVector<ScriptLine> &lines) {
        if (editor)
            toLineClipboard(*editor, lines);
    });
    designer->open();
    return designer;
}

TemplateChooser *OpenTemplateChooser(MainWindow &window, Host &host, const EditorPaths &paths)
{
    const QString path = FindTemplateFile(paths.programDir);
    if (path.isEmpty()) {
        host.messageBox(QStringLiteral("Dialogvorlagen-Datei 'DialogVorlagen.VLM' nicht gefunden."),
                        QStringLiteral("Keine Standarddialoge verfügbar"), Buttons::Ok, Icon::Warning);
        return nullptr;
    }
    TemplateFile file;
    QString error;
    // A file that cannot be read is reported, and the chooser still opens with whatever was read.
    if (!ReadTemplateFile(path, file, &error))
        host.messageBox(error, QStringLiteral("Fehler beim Laden des Makro!"), Buttons::Ok, Icon::Error);
    auto *chooser = new TemplateChooser(file, host, &window.interpreter().desktop(), paths.settingsFile, &window);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<MainWindow> editor(&window);
    QObject::connect(chooser, &TemplateChooser::insertRequested, &window, [editor, &host](const QVector<ScriptLine> &lines) {
        if (!editor)
            return;
        // Template lines are always inserted at the current line and never replace a block.
        PutLinesIntoScript(*editor, host, -1, 0, lines);
        editor->activateWindow();
        editor->list()->setFocus();
    });
    QObject::connect(chooser, &TemplateChooser::clipboardRequested, &window, [editor](const QVector<ScriptLine> &lines) {
        if (editor)
            toLineClipboard(*editor, lines);
    });
    chooser->show();
    return chooser;
}

void InstallDesigners(MainWindow &window, Host &host, Beeper &beeper, const EditorPaths &paths)
{
    ActionTable &a = window.actions();
    // The paths are copied because the handlers run long after this call; window, host and beeper
    // are kept by reference and must outlive the action table's handlers.
    const EditorPaths kept = paths;
    a.setHandler(ActionId::InsertDialog, [&window, &host, &beeper, kept] {
        OpenDialogDesigner(window, host, beeper, kept);
    });
    a.setHandler(ActionId::InsertMenu, [&window, &host, &beeper] { OpenMenuDesigner(window, host, beeper); });
    a.setHandler(ActionId::InsertStandardDialog, [&window, &host, kept] { OpenTemplateChooser(window, host, kept); });
}

} // namespace velmo
