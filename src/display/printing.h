// Commands "Drucke" and "Drucke Bild", the print job and its pages, the printer placeholders and
// settings; without an installed printer each job becomes a PDF file in the documents folder.
#pragma once

#include <QString>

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
// [Drucker.…]: the name upper case with "DRUCKER."; empty for unknown names.
QString readPrinterPlaceholder(Interpreter &ip, const QString &name);
// Writable printer settings ("DRUCKER.KOPIEN" ...); true when handled.
bool writePrinterSetting(Interpreter &ip, const QString &name, const QString &value);

// Tests: every job goes to a PDF file in this folder, whatever printers exist (empty: off).
void setPdfPrinterFolder(const QString &folder);

} // namespace velmo
