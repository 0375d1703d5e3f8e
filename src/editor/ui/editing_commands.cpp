// Search, replace, translation and printing for the main window; the logic lives in
// editor/core/editing, this file asks the user and shows the result.
#include "editing_commands.h"

#include "goto_dialog.h"
#include "main_window.h"
#include "script_model.h"
#include "editor/core/beeper.h"
#include "editor/core/editing.h"
#include "interpreter/interpreter.h"
#include "platform/host.h"

#include <QAbstractPrintDialog>
#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTreeView>
#include <algorithm>

namespace velmo {

namespace {

// Creates the folder if needed and names the file after the current time. If that name is taken,
// -2, -3 and so on are appended, so a second printout within the same second becomes "...-2.pdf".
QString uniquePdfName(const QString &folder)
{
    QDir().mkpath(folder);
    const QString base = folder + QStringLiteral("/Velmo-Druck-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    QString name = base + QStringLiteral(".pdf");
    for (int n = 2; QFile::exists(name); ++n)
        name = base + u'-' + QString::number(n) + QStringLiteral(".pdf");
    return name;
}

// A font no taller than needed to fit `lines` lines into height.
QFont fitted(QFont font, int lines, qreal height, QPaintDevice *device)
{
    // At most eight steps, each scaling the size by the ratio of height to need, with a 2% margin,
    // and never below 5 points. A 12-point font that needs 1200 units for a height of 1000 becomes
    // 12 × 1000 / 1200 × 0.98 = 9.8 points.
    for (int i = 0; i < 8; ++i) {
        const qreal need = QFontMetricsF(font, device).lineSpacing() * lines;
        if (need <= height || font.pointSizeF() <= 5)
            break;
        font.setPointSizeF(std::max(5.0, font.pointSizeF() * height / need * 0.98));
    }
    return font;
}

// Heading, two empty lines, the rows, two empty lines and "- n -" on every page; a new page
// only between pages, so there is one footer per page and never an empty last page.
bool drawPages(QPrinter &printer, const QVector<PrintPage> &pages, const QString &heading, const QFont &listFont)
{
    QPainter p;
    if (!p.begin(&printer))
        return false;
    // Drawing is measured from the top left of the printable page, in device pixels.
    const QRectF area(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size());
    QFont head(QStringLiteral("Liberation Sans"), 10);
    head.setBold(true);
    head.setUnderline(true);
    QFont body(listFont.family(), 10);
    // Heading + 2 + 60 rows + 2 + footer.
    body = fitted(body, kPrintLinesPerPage + 6, area.height(), &printer);
    QFont italic = body;
    italic.setItalic(true);
    // The spacing of the regular body font drives every row, italic ones included, so all rows
    // keep the same height.
    const qreal line = QFontMetricsF(body, &printer).lineSpacing();
    for (qsizetype n = 0; n < pages.size(); ++n) {
        if (n > 0)
            printer.newPage();
        qreal y = 0;
        p.setFont(head);
        const QFontMetricsF hm(head, &printer);
        // Heading and rows are cut off with an ellipsis at the page width instead of wrapping, so
        // the fitted row count holds.
        p.drawText(QPointF(0, y + hm.ascent()), hm.elidedText(heading, Qt::ElideRight, area.width()));
        y += hm.lineSpacing() + 2 * line;
        for (const PrintRow &row : pages.at(n).rows) {
            p.setFont(row.italic ? italic : body);
            const QFontMetricsF fm(p.font(), &printer);
            p.drawText(QPointF(0, y + fm.ascent()), fm.elidedText(row.text, Qt::ElideRight, area.width()));
            y += line;
        }
        y += 2 * line;
        p.setFont(body);
        p.drawText(QRectF(0, y, area.width(), line), Qt::AlignHCenter | Qt::AlignTop,
                   QStringLiteral("- ") + QString::number(pages.at(n).number) + QStringLiteral(" -"));
    }
    // The result of end() tells whether the output was finished.
    return p.end();
}

} // namespace


// Hooks the search, print, comment and jump actions to this object. The jump caption is refreshed
// only if a popup menu named MT_Popup exists when this runs.
EditingCommands::EditingCommands(MainWindow &window, Host &host, Beeper &beeper, const QString &programDir)
    : QObject(&window), m_window(window), m_host(host), m_beeper(beeper), m_programDir(programDir)
{
    ActionTable &a = window.actions();
    a.setHandler(ActionId::Search, [this] { search(false); });
    a.setHandler(ActionId::SearchNext, [this] { search(true); });
    a.setHandler(ActionId::Replace, [this] { replace(); });
    a.setHandler(ActionId::Translate, [this] { translate(); });
    a.setHandler(ActionId::Print, [this] { print(); });
    a.setHandler(ActionId::GoToLine, [this] { goToLine(); });
    a.setHandler(ActionId::ToggleComment, [this] { toggleComment(); });
    a.setHandler(ActionId::JumpToEvent, [this] { jump(); });
    if (auto *popup = window.findChild<QMenu *>(QStringLiteral("MT_Popup")))
        connect(popup, &QMenu::aboutToShow, this, &EditingCommands::prepareJumpItem);
}

QString EditingCommands::rowText(int row) const { return m_window.model()->rowText(row); }

void EditingCommands::search(bool next)
{
    // "Weiter" prompts as well when no term has been searched yet; the last term is offered as the
    // default, and a cancelled or empty answer leaves everything unchanged.
    if (!next || m_term.isEmpty()) {
        QString answer;
        if (!m_host.promptText(m_term, QStringLiteral("Bitte Suchbegriff eingeben"), QStringLiteral("Suchen"), false,
                               answer)
            || answer.isEmpty())
            return;
        m_term = answer;
    }
    const Script &s = m_window.document().script();
    // From the line after the current row; no wrap, so "weiter" never finds the same line.
    const int found = FindLine(s, m_term, m_window.currentIndex() + 1, [this](int row) { return rowText(row); });
    if (found < 0) {
        m_beeper.beep();
        return;
    }
    m_window.SelectLine(found);
    m_window.ShowLineInfo();
    m_window.list()->setFocus();
}

void EditingCommands::replace()
{
    // Replace always asks for both terms. Each is checked before it is remembered, so a rejected
    // term does not replace the stored one.
    QString term;
    if (!m_host.promptText(m_term, QStringLiteral("Bitte Suchbegriff eingeben"), QStringLiteral("Suchen"), false, term)
        || term.isEmpty())
        return;
    if (const QString problem = ReplaceTermProblem(term); !problem.isEmpty()) {
        m_host.messageBox(problem, QStringLiteral("Fehler"), Buttons::Ok, Icon::Warning);
        return;
    }
    m_term = term;
    QString replacement;
    if (!m_host.promptText(m_replacement, QStringLiteral("Bitte Ersetzungsbegriff eingeben"),
                           QStringLiteral("Ersetzen"), false, replacement)
        || replacement.isEmpty())
        return;
    if (const QString problem = ReplacementProblem(replacement); !problem.isEmpty()) {
        m_host.messageBox(problem, QStringLiteral("Fehler"), Buttons::Ok, Icon::Warning);
        return;
    }
    m_replacement = replacement;
    // The row is saved before replacing so that the list can be shown again at the same place.
    const int row = m_window.currentIndex();
    const int changed = ReplaceInScript(m_window.document(), m_term, m_replacement);
    if (changed == 0) {
        m_beeper.beep();
        return;
    }
    m_window.ShowScript(row, true);
    m_host.messageBox(QString::number(changed) + QStringLiteral(" Begriffe ersetzt"), QStringLiteral("Fertig"),
                      Buttons::Ok, Icon::Information);
}

void EditingCommands::translate()
{
    const int answer = m_host.messageBox(QStringLiteral("Deutsch=>Englisch (Ja) oder Englisch=>Deutsch (Nein)?"),
                                         QStringLiteral("Skript übersetzen"), Buttons::YesNoCancel, Icon::Question);
    // Only Yes or No go on; Cancel, or closing the box, does nothing.
    if (answer != Answer::Yes && answer != Answer::No)
        return;
    const bool toEnglish = answer == Answer::Yes;
    const int row = m_window.currentIndex();
    const int count = TranslateScript(m_window.document(), ReadTranslationList(FindTranslationList(m_programDir)),
                                      toEnglish);
    m_window.ShowScript(row, true);
    m_host.messageBox(QString::number(count)
                          + (toEnglish ? QStringLiteral(" Zeilen D=>E übersetzt") : QStringLiteral(" Zeilen E=>D übersetzt")),
                      QStringLiteral("Übersetzung"), Buttons::Ok, Icon::Information);
}

void EditingCommands::print()
{
    EditorDocument &doc = m_window.document();
    const Script &s = doc.script();
    const int lineCount = s.LineCount();
    if (lineCount == 0) {
        m_beeper.beep();
        return;
    }
    m_window.UpdateSelection();
    // The selection may run in either direction, so it is ordered first.
    const int selFirst = std::min(doc.SelFirst, doc.SelLast);
    const int selLast = std::max(doc.SelFirst, doc.SelLast);
    const int pageCount = PrintPageCount(lineCount);
    int first = 0, last = lineCount - 1, firstPage = 1;
    m_lastPdf.clear();

    QPrinter printer(QPrinter::HighResolution);
    // The interpreter's PDF folder (set in tests) sends printouts there, like the script's own.
    const QString pdfFolder = m_window.interpreter().services.pdfFolder;
    // A PDF file is written when a PDF folder is set or when no printer is installed; only the
    // printer path shows the print dialog.
    const bool toPdf = !pdfFolder.isEmpty() || QPrinterInfo::availablePrinterNames().isEmpty();
    if (toPdf) {
        // Without a printer the whole script goes to a PDF file, as the runtime's printouts do.
        const QString folder = pdfFolder.isEmpty()
                                   ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                   : pdfFolder;
        m_lastPdf = uniquePdfName(folder);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_lastPdf);
    } else {
        QPrintDialog dialog(&printer, &m_window);
        dialog.setWindowTitle(QStringLiteral("Skript drucken"));
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        // Printing the selection is offered only when the selection spans at least three rows, for
        // example rows 4 to 6.
        dialog.setOption(QAbstractPrintDialog::PrintSelection, selLast - selFirst >= 2);
        dialog.setMinMax(1, pageCount);
        printer.setFromTo(1, pageCount);
        if (dialog.exec() != QDialog::Accepted)
            return;
        if (printer.printRange() == QPrinter::Selection) {
            first = selFirst;
            last = selLast;
        } else if (printer.printRange() == QPrinter::PageRange) {
            // Page numbers are clamped to 1..pageCount, with to never below from.
            const int from = std::clamp(printer.fromPage(), 1, pageCount);
            const int to = std::clamp(printer.toPage(), from, pageCount);
            // With 60 lines per page, as the page comment in drawPages counts them, pages 2 to 3
            // of a 150-line script give rows 60 to 149, since 180 is cut to the line count;
            // firstPage keeps the numbering starting at 2.
            first = from * kPrintLinesPerPage - kPrintLinesPerPage;
            last = std::min(to * kPrintLinesPerPage, lineCount) - 1;
            firstPage = from;
        }
    }
    const QVector<PrintPage> pages = LayoutPrintout(s, first, last, firstPage, [this](int row) { return rowText(row); });
    // An empty layout beeps instead of printing blank pages.
    if (pages.isEmpty()) {
        m_beeper.beep();
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool printed = drawPages(printer, pages, PrintHeading(s.header), m_window.list()->font());
    QGuiApplication::restoreOverrideCursor();
    // The message appears only for PDF output that was finished, and it shows the file's path with
    // native separators.
    if (toPdf && printed)
        m_host.messageBox(QStringLiteral("Es ist kein Drucker eingerichtet. Das Skript wurde als PDF-Datei "
                                         "gespeichert:\n")
                              + QDir::toNativeSeparators(m_lastPdf),
                          QStringLiteral("Skript drucken"), Buttons::Ok, Icon::Information);
}

void EditingCommands::goToLine()
{
    GoToLineDialog dialog(m_window.document().script(), m_host, &m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_window.SelectLine(dialog.line());
    m_window.ShowLineInfo();
    m_window.list()->setFocus();
}

// The selection may reach the trailing row after the last line. With 10 lines and rows 8 to 10
// selected, the flag changes on rows 8 and 9, the beep sounds, and the block is reselected with
// the arguments 9 and 10.
void EditingCommands::toggleComment()
{
    if (m_window.currentIndex() < 0)
        return;
    m_window.UpdateSelection();
    EditorDocument &doc = m_window.document();
    const int first = std::min(doc.SelFirst, doc.SelLast);
    const int last = std::max(doc.SelFirst, doc.SelLast);
    doc.ToggleFlag(first, last, LineFlag::CommentedOut);
    // The trailing row has no line to comment out.
    if (last >= doc.script().LineCount())
        m_beeper.beep();
    if (first < doc.script().LineCount())
        m_window.DoSelectBlock(first + 1, std::min(last, doc.script().LineCount() - 1) + 1);
}

// Runs each time the popup is about to open: it stores the jump target for the current row and
// puts the matching caption on the jump action.
void EditingCommands::prepareJumpItem()
{
    const JumpItem item = PrepareJumpItem(m_window.document().script(), m_window.currentIndex());
    m_jumpTarget = item.target;
    m_window.actions().action(ActionId::JumpToEvent)->setText(item.caption);
}

void EditingCommands::jump()
{
    // A negative target means there is nothing to jump to from this row, so the go-to-line dialog
    // opens instead.
    if (m_jumpTarget < 0) {
        goToLine();
        return;
    }
    m_window.SelectLine(m_jumpTarget);
    m_window.list()->setFocus();
    m_window.ShowLineInfo();
}

} // namespace velmo
