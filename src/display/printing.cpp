// The print job of an interpreter: pages drawn with QPainter on a QPrinter, sent at the job's
// end, discarded when a run is stopped. Jobs are drawn into a PDF file: without a printer that
// file is the output (documents folder); with one it is handed to the spooler at the job's end,
// so that a stopped run can drop its job before anything reaches the printer.
#include "printing.h"

#include "canvas.h"
#include "pictures.h"
#include "view_registry.h"

#include "interpreter/expression.h"
#include "interpreter/interpreter.h"
#include "platform/host.h"
#include "script/encoding.h"
#include "script/params.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <memory>

namespace velmo {

namespace {

// Script duplex numbers: 2 long edge, 3 short edge, anything else (1, 0, negatives) one-sided.
QPrinter::DuplexMode duplexOf(int mode)
{
    return mode == 2 ? QPrinter::DuplexLongSide : mode == 3 ? QPrinter::DuplexShortSide : QPrinter::DuplexNone;
}

// Paper bins as scripts number them (1 upper ... 11 large capacity, 14 cassette, 15 form
// source) and Qt's paper sources, which follow the same order from 0.
QPrinter::PaperSource paperSourceOf(int bin)
{
    // Bin 1 maps to Qt's value 0 and bin 11 to 10; bins 12 and 13, zero and out-of-range numbers
    // fall to Auto.
    if (bin >= 1 && bin <= 11)
        return QPrinter::PaperSource(bin - 1);
    if (bin == 14)
        return QPrinter::Cassette;
    if (bin == 15)
        return QPrinter::FormSource;
    return QPrinter::Auto;
}

// The bin as the spooler names paper sources; empty: the printer's own choice.
QString mediaSourceOf(int bin)
{
    // Only bins 1 to 5 and 11 have a spooler name; any other bin sends no media-source option.
    switch (bin) {
    case 1: return QStringLiteral("top");
    case 2: return QStringLiteral("bottom");
    case 3: return QStringLiteral("middle");
    case 4: return QStringLiteral("manual");
    case 5: return QStringLiteral("envelope");
    case 11: return QStringLiteral("large-capacity");
    default: return {};
    }
}

// Inverse of paperSourceOf for the dialog's result: Qt value n gives bin n+1, Cassette 14,
// FormSource 15; any other source keeps the bin set before.
int binOf(QPrinter::PaperSource source, int fallback)
{
    if (source == QPrinter::Cassette)
        return 14;
    if (source == QPrinter::FormSource)
        return 15;
    if (source >= QPrinter::OnlyOne && source <= QPrinter::LargeCapacity)
        return int(source) + 1;
    return fallback;
}

// The interpreter's print job: page() opens printer and painter on demand, newPage advances, end
// finishes and spools, discard drops; the public settings are read when a job opens and again in
// end for the spooler arguments.
class PrintJob : public QObject {
public:
    explicit PrintJob(Interpreter &ip) : m_ip(ip)
    {
        text.fontName = QStringLiteral("Liberation Sans");
        text.fontSize = 10;
        // A run that ends prints its page; one the user stops drops the job; a pause keeps it.
        // Runs also end through a stop signal, so only the user's stop (mode 1) discards.
        connect(&ip, &Interpreter::programEnding, this, &PrintJob::end);
        connect(&ip, &Interpreter::closeRunWindows, this, &PrintJob::end);
        connect(&ip, &Interpreter::runStopped, this, [this](int mode) {
            if (mode == 1)
                discard();
        });
    }
    // Destroying an unfinished job deletes its file instead of printing it.
    ~PrintJob() override { discard(); }

    // The printer jobs go to: the chosen or default one, or none (PDF).
    QPrinterInfo device() const
    {
        // A configured PDF folder forces PDF output even when printers are installed.
        if (!m_ip.services.pdfFolder.isEmpty())
            return {};
        // A chosen printer that no longer exists falls back to the default; a null default means
        // PDF.
        if (!m_chosen.isEmpty()) {
            const QPrinterInfo chosen = QPrinterInfo::printerInfo(m_chosen);
            if (!chosen.isNull())
                return chosen;
        }
        return QPrinterInfo::defaultPrinter();
    }
    bool isPdf() const { return device().isNull(); }

    // Opening a job applies the current orientation, copies, duplex and bin; when the painter
    // cannot begin, null is returned and no printer or temporary folder is kept.
    DrawTarget *page()
    {
        if (m_painter)
            return &m_target;
        const QPrinterInfo info = device();
        m_printer = info.isNull() ? std::make_unique<QPrinter>(QPrinter::HighResolution)
                                  : std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        // The layout is saved before switching to PDF output and set again afterwards, so the
        // device's page size and margins survive the format change.
        const QPageLayout layout = m_printer->pageLayout();
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setPageLayout(layout);
        // A fixed 600 dpi gives 600 / 25.4, about 23.62 pixels per mm, whatever printer is used.
        m_printer->setResolution(600);
        m_printer->setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
        m_printer->setCopyCount(std::max(1, copies));
        m_printer->setDuplex(duplexOf(duplex));
        if (bin > 0)
            m_printer->setPaperSource(paperSourceOf(bin));
        // Without a printer the PDF itself is the output and stays in the documents folder; with
        // one it lives in a temporary folder until end or discard.
        if (info.isNull()) {
            m_file = uniquePdfName();
        } else {
            m_spool = std::make_unique<QTemporaryDir>();
            m_file = m_spool->filePath(QStringLiteral("druck.pdf"));
        }
        m_printer->setOutputFileName(m_file);
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(m_printer.get())) {
            m_painter.reset();
            m_printer.reset();
            m_spool.reset();
            return nullptr;
        }
        // Zoom scales the painter, so later drawing lands scaled: at zoom 50 a point at 100 mm
        // ends up 50 mm from the corner; zero, negative and 100 leave it unscaled.
        if (zoom > 0 && zoom != 100)
            m_painter->scale(zoom / 100.0, zoom / 100.0);
        const double pxPerMm = m_printer->resolution() / 25.4 * (zoom > 0 ? zoom / 100.0 : 1);
        const QRectF area = m_printer->pageLayout().paintRect(QPageLayout::Millimeter);
        m_target = DrawTarget{};
        m_target.painter = m_painter.get();
        // The target's scale excludes zoom; the painter's transform applies zoom on top of it.
        m_target.pxPerMmX = m_target.pxPerMmY = m_printer->resolution() / 25.4;
        (void)pxPerMm;
        // Width, height and offsets describe the printable area in mm, the offsets measured from
        // the paper's edge.
        m_target.widthMm = area.width();
        m_target.heightMm = area.height();
        m_target.offsetXMm = area.left();
        m_target.offsetYMm = area.top();
        m_target.text = &text;
        m_target.printer = true;
        // A new job starts its text at the printable area's corner on page 1.
        text.x = text.y = 0;
        pageNumber = 1;
        return &m_target;
    }

    // The picture at sizeMm from the printable area's corner; what lands on the paper (the
    // zoom included) must fit the printable area, so a larger picture is shrunk to fit.
    void placePicture(const QImage &picture, QSizeF sizeMm)
    {
        DrawTarget *target = page();
        if (!target || picture.isNull() || sizeMm.isEmpty())
            return;
        // Example: zoom 200, a 150×100 mm picture, a 190×270 mm area: fit = min(1, 190/300,
        // 270/200) ≈ 0.633, drawn at 95×63 mm and landing 190×127 mm on paper.
        const double scale = zoom > 0 ? zoom / 100.0 : 1;
        const double fit = std::min({1.0, target->widthMm / (sizeMm.width() * scale),
                                     target->heightMm / (sizeMm.height() * scale)});
        const QSizeF size = sizeMm * fit;
        // Drawn at the painter's origin, the printable area's top-left corner, regardless of the
        // text position.
        target->painter->drawImage(
            QRectF(0, 0, size.width() * target->pxPerMmX, size.height() * target->pxPerMmY), picture);
    }

    // Does nothing without an open job; text restarts at the new page's corner.
    void newPage()
    {
        if (!m_painter)
            return;
        m_printer->newPage();
        ++pageNumber;
        text.x = text.y = 0;
    }

    // Safe to call with no job open; the painter's end completes the file before it is handed on.
    void end()
    {
        if (!m_painter)
            return;
        m_painter->end();
        m_painter.reset();
        // The file is passed to lp, then the temporary folder and file are removed once lp
        // finishes or 30 seconds pass; a PDF-only job leaves its file in place.
        if (m_spool) {
            // The spooler takes the finished file; copies and duplex travel as its options.
            QStringList args = {QStringLiteral("-s"), QStringLiteral("-d"), device().printerName(),
                                QStringLiteral("-n"), QString::number(std::max(1, copies))};
            if (duplex == 2 || duplex == 3)
                args << QStringLiteral("-o")
                     << (duplex == 2 ? QStringLiteral("sides=two-sided-long-edge")
                                     : QStringLiteral("sides=two-sided-short-edge"));
            if (const QString source = mediaSourceOf(bin); !source.isEmpty())
                args << QStringLiteral("-o") << QStringLiteral("media-source=") + source;
            args << m_file;
            QProcess lp;
            lp.start(QStringLiteral("lp"), args);
            lp.waitForFinished(30000);
        }
        m_spool.reset();
        m_printer.reset();
        // Page 0 reports that no job is open.
        pageNumber = 0;
    }

    // Unlike end, nothing is spooled and the file is deleted; the chosen printer and settings
    // stay.
    void discard()
    {
        if (!m_painter)
            return;
        m_painter->end();
        m_painter.reset();
        m_printer.reset();
        QFile::remove(m_file);
        m_spool.reset();
        pageNumber = 0;
    }

    // The open job is dropped and the earlier choice forgotten first, so a cancelled dialog leaves
    // jobs going to the default printer or PDF; on acceptance the dialog's printer, copies,
    // orientation, duplex and bin become the settings for the next job.
    bool choose()
    {
        discard();
        m_chosen.clear();
        // The host decides whether a dialog can be shown: on a terminal it counts as cancelled.
        return m_ip.host().choosePrinter([this] {
            QPrinter printer(device(), QPrinter::HighResolution);
            printer.setCopyCount(std::max(1, copies));
            printer.setDuplex(duplexOf(duplex));
            printer.setPaperSource(paperSourceOf(bin));
            QPrintDialog dialog(&printer);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            m_chosen = printer.printerName();
            copies = printer.copyCount();
            orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
            duplex = printer.duplex() == QPrinter::DuplexLongSide    ? 2
                     : printer.duplex() == QPrinter::DuplexShortSide ? 3
                                                                     : 1;
            // A paper source without a script number keeps the earlier bin.
            bin = binOf(printer.paperSource(), bin);
            return true;
        });
    }

    // Settings and properties as the placeholders report them.
    QString property(const QString &name)
    {
        // Name, driver and port report "PDF" and the output folder when no printer is used.
        const QPrinterInfo info = device();
        const bool pdf = info.isNull();
        if (name == u"DRUCKER.NAME")
            return pdf ? QStringLiteral("PDF") : info.printerName();
        if (name == u"DRUCKER.TREIBER")
            return pdf ? QStringLiteral("PDF") : info.makeAndModel();
        if (name == u"DRUCKER.ANSCHLUSS")
            return pdf ? QDir::toNativeSeparators(documentsFolder()) : info.location();
        if (name == u"DRUCKER.SCHRIFT")
            return text.fontName;
        if (name == u"DRUCKER.AUSRICHTUNG")
            return QString::number(orientation);
        if (name == u"DRUCKER.KOPIEN")
            return QString::number(copies);
        if (name == u"DRUCKER.EINZUG")
            return QString::number(bin);
        if (name == u"DRUCKER.DOPPELSEITIG")
            return QString::number(duplex);
        if (name == u"DRUCKER.ZOOM")
            return QString::number(zoom);
        if (name == u"DRUCKER.SEITE")
            return QString::number(pageNumber);
        // PDF output or a printer offering colour mode reports the larger value.
        if (name == u"DRUCKER.FARBEN")
            return pdf || info.supportedColorModes().contains(QPrinter::Color) ? QStringLiteral("16777216")
                                                                                 : QStringLiteral("16");
        // Sizes of the page a job would get, without opening one.
        QPrinter probe(info, QPrinter::HighResolution);
        if (pdf)
            probe.setOutputFormat(QPrinter::PdfFormat);
        probe.setResolution(600);
        probe.setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
        const QRectF area = probe.pageLayout().paintRect(QPageLayout::Millimeter);
        if (name == u"DRUCKER.BREITE")
            return NumberToText(area.width());
        // The literal goes through UpperText like the incoming names, so the "ö" matches however
        // that function converts it.
        if (name == UpperText(u"DRUCKER.Höhe"))
            return NumberToText(area.height());
        if (name == u"DRUCKER.PIXELPERMM")
            return NumberToText(probe.resolution() / 25.4);
        return {};
    }

    bool setSetting(const QString &name, const QString &value)
    {
        // Values are expressions; a result that is not finite or is 1e6 or more in size becomes 0,
        // others round: 2.6 gives 3.
        const double v = m_ip.Calculate(value);
        const int n = std::isfinite(v) && std::abs(v) < 1e6 ? int(std::lround(v)) : 0;
        if (name == u"DRUCKER.AUSRICHTUNG") {
            // Any value other than 2 means portrait.
            const int wanted = n == 2 ? 2 : 1;
            if (wanted != orientation)
                end(); // the page in progress keeps its orientation
            orientation = wanted;
        } else if (name == u"DRUCKER.DOPPELSEITIG") {
            // Duplex, copies, bin and zoom take effect when the next job opens; duplex, copies and
            // bin are read again by end for the spooler, and copies below 1 count as 1.
            duplex = n;
        } else if (name == u"DRUCKER.KOPIEN") {
            copies = n;
        } else if (name == u"DRUCKER.EINZUG") {
            bin = n;
        } else if (name == u"DRUCKER.ZOOM") {
            zoom = n;
        } else {
            // Names not listed, including read-only ones such as DRUCKER.SEITE, are not handled
            // here.
            return false;
        }
        return true;
    }

    // Text position and font shared with the drawing code through the target's text pointer.
    TextState text;
    int pageNumber = 0;
    int orientation = 1;
    int copies = 1;
    int duplex = 1;
    // 0 leaves the paper source to the printer.
    int bin = 0;
    // Percent; 0 or less counts as 100.
    int zoom = 100;

private:
    QString documentsFolder() const
    {
        const QString &folder = m_ip.services.pdfFolder;
        return folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : folder;
    }

    QString uniquePdfName() const
    {
        // The folder is created when missing; the name carries the local time to the second.
        const QString folder = documentsFolder();
        QDir().mkpath(folder);
        const QString base = folder + QStringLiteral("/Velmo-Druck-")
                             + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
        // Two jobs within one second get their own files.
        QString name = base + QStringLiteral(".pdf");
        // A second job within the same second gets "-2.pdf", a third "-3.pdf".
        for (int n = 2; QFile::exists(name); ++n)
            name = base + u'-' + QString::number(n) + QStringLiteral(".pdf");
        return name;
    }

    Interpreter &m_ip;
    // Printer name taken from the dialog; empty means the default printer.
    QString m_chosen;
    QString m_file;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<QTemporaryDir> m_spool;
    // Handed out by page(); it describes a page only while the painter exists.
    DrawTarget m_target;
};

PrintJob &jobOf(Interpreter &ip) { return ip.extension<PrintJob>(); }

} // namespace

DrawTarget *printerPage(Interpreter &ip) { return jobOf(ip).page(); }

void endPrintJob(Interpreter &ip) { jobOf(ip).end(); }

// Opens a page when none is open, so this becomes a one-page job; the job is ended even when
// nothing was placed.
void printWindowPicture(Interpreter &ip, const QImage &picture, QSizeF sizeMm)
{
    PrintJob &job = jobOf(ip);
    job.placePicture(picture, sizeMm);
    job.end();
}

QString readPrinterPlaceholder(Interpreter &ip, const QString &name) { return jobOf(ip).property(name); }

bool writePrinterSetting(Interpreter &ip, const QString &name, const QString &value)
{
    return jobOf(ip).setSetting(name, value);
}

// Without a page the command does nothing; runTextCommand draws the text and reports cancel, new
// page or end of job, and its callback may show the printer dialog.
void ExecDrucke(Interpreter &ip, Exec &exec)
{
    PrintJob &job = jobOf(ip);
    QString text = exec.params, options;
    SplitOptions(text, options, true);
    DrawTarget *page = job.page();
    if (!page)
        return;
    const TextCommandResult result = runTextCommand(ip, *page, text, options, [&job, &page] {
        if (!job.choose())
            return false;
        // choose() dropped the old job, so a page is reopened on the chosen printer; page() reuses
        // the same target object, so the reference already given to runTextCommand now describes
        // the new page.
        page = job.page();
        return page != nullptr;
    });
    if (result.cancelled)
        return;
    if (result.newPage)
        job.newPage();
    if (result.endJob)
        job.end();
}

void ExecDruckeBild(Interpreter &ip, Exec &exec)
{
    QString source = exec.params, options;
    SplitOptions(source, options, true);
    // A source that loads nothing prints nothing and opens no job.
    if (!LoadPictureSource(ip, source))
        return;
    const QImage image = TempPic(ip).image;
    PrintJob &job = jobOf(ip);
    DrawTarget *page = job.page();
    if (!page)
        return;
    // Default position is the current text position in device pixels; default size is the image's
    // own pixels, so at zoom 100 a 600-pixel-wide picture is about 25 mm wide.
    double x = page->text->x * page->pxPerMmX, y = page->text->y * page->pxPerMmY;
    double w = image.width(), h = image.height();
    bool xGiven = false, yGiven = false, wGiven = false, hGiven = false;
    bool keep = false, mirrorX = false, mirrorY = false, endJob = false, paper = false;
    QChar letter;
    QString value;
    int position = 0;
    while (NextOption(options, letter, value, position)) {
        switch (letter.unicode()) {
        // X, Y, W and H are mm expressions; A keeps proportions, O and E mirror, D ends the job, P
        // measures X and Y from the paper's edge.
        case 'X': x = canvasNumber(ip, value) * page->pxPerMmX; xGiven = true; break;
        case 'Y': y = canvasNumber(ip, value) * page->pxPerMmY; yGiven = true; break;
        case 'W': w = canvasNumber(ip, value) * page->pxPerMmX; wGiven = true; break;
        case 'H': h = canvasNumber(ip, value) * page->pxPerMmY; hGiven = true; break;
        case 'A': keep = true; break;
        case 'O': mirrorX = true; break;
        case 'E': mirrorY = true; break;
        case 'D': endJob = true; break;
        case 'P': paper = true; break;
        default: break;
        }
    }
    if (paper) {
        // With P the printable area's offset is subtracted: with a 5 mm offset, X 20 lands 15 mm
        // from the printable corner, 20 mm from the paper's edge.
        if (xGiven)
            x -= page->offsetXMm * page->pxPerMmX;
        if (yGiven)
            y -= page->offsetYMm * page->pxPerMmY;
    }
    // Proportions: the given side decides; with both given the picture fits into the box.
    if (keep && image.width() > 0 && image.height() > 0) {
        const double ratio = double(image.height()) / image.width();
        if (wGiven && !hGiven)
            h = w * ratio;
        else if (hGiven && !wGiven)
            w = h / ratio;
        else if (wGiven && hGiven)
            (w * ratio > h) ? (w = h / ratio) : (h = w * ratio);
    }
    QImage drawn = image;
    if (mirrorX || mirrorY)
        drawn = drawn.mirrored(mirrorX, mirrorY);
    page->painter->drawImage(QRectF(x, y, w, h), drawn);
    // The holder is emptied after drawing so the printed picture does not remain in it.
    TempPic(ip) = Picture{};
    // Without D the picture stays on the open page and the job ends later.
    if (endJob)
        job.end();
}

} // namespace velmo
