// What text and shape output draws on: a window's backing image or a printer page, each with
// its typewriter state, and the text command that windows and printing share.
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <functional>

class QPainter;

namespace velmo {

class Interpreter;

// Typewriter state of one output target; positions in mm.
struct TextState {
    double x = 0;
    double y = 0;
    QString fontName;
    double fontSize = 0; // points; 0: not set yet
    bool bold = false;
    bool underline = false;
    bool italic = false;
    QColor colour = Qt::black;
};

// Where output goes: a window's backing image or a printer page, drawn in device pixels.
struct DrawTarget {
    QPainter *painter = nullptr;
    double pxPerMmX = 1;
    double pxPerMmY = 1;
    double widthMm = 0; // drawing area
    double heightMm = 0;
    // Paper edge to drawing area (printer only).
    double offsetXMm = 0;
    double offsetYMm = 0;
    TextState *text = nullptr;
    bool printer = false;
    std::function<void()> clear;
    std::function<void()> refresh;
};

// Options a text command leaves for its caller (printer: new page, end of job).
struct TextCommandResult {
    bool newPage = false;
    bool endJob = false;
    bool cancelled = false;
};

// The shared work of "Ausgabe" and "Drucke"; choosePrinter answers option A (false: cancelled).
TextCommandResult runTextCommand(Interpreter &ip, DrawTarget &target, QString text, const QString &options,
                                 const std::function<bool()> &choosePrinter = {});

// A size, position or angle of an output option; values beyond any page count as 0.
double canvasNumber(const Interpreter &ip, const QString &value);
// A rectangle in mm as device pixels of the target.
QRectF boxPx(const DrawTarget &t, double x, double y, double w, double h);

} // namespace velmo
