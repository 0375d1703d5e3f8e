// Commands "Drucke" and "Drucke Bild", the print job and its pages, the printer placeholders and
// settings; without an installed printer each job becomes a PDF file in the documents folder.
#pragma once

#include <QSizeF>
#include <QString>

class QImage;

namespace velmo {

class Interpreter;
struct DrawTarget;
struct Exec;

void ExecDrucke(Interpreter &ip, Exec &exec);
void ExecDruckeBild(Interpreter &ip, Exec &exec);

// The current page, the job and page opened when none is; null when printing is impossible.
DrawTarget *printerPage(Interpreter &ip);
// Sends the open job to the printer (the page in progress is printed).
void endPrintJob(Interpreter &ip);
// "Anzeigefenster" D: the picture of a window's client area goes on the current page at its own
// size in mm, from the printable area's corner, shrunk to the printable area when larger; then
// the job is ended. Without a page (no printer can be used) nothing is printed.
void printWindowPicture(Interpreter &ip, const QImage &picture, QSizeF sizeMm);
// [Drucker.…]: the name upper case with "DRUCKER."; empty for unknown names.
QString readPrinterPlaceholder(Interpreter &ip, const QString &name);
// Writable printer settings ("DRUCKER.KOPIEN" ...); true when handled.
bool writePrinterSetting(Interpreter &ip, const QString &name, const QString &value);

} // namespace velmo
