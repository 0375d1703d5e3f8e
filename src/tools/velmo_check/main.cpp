// VelmoCheck script.vlm...: prints every problem of the scripts as "file:line: message" (or as
// JSON with --json). Exit code 0 = clean, 1 = problems found, 2 = a file could not be read.
#include "editor/core/structure_check.h"
#include "script/script.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstdio>

using namespace velmo;

namespace {

// Writes the text as UTF-8 bytes straight to the stream, so the output does not depend on the
// locale; no newline is added, and callers end their own lines.
void print(FILE *to, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}

QString oneLine(QString text)
{
    // Messages are made for a box; a listing wants them on one line.
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList files;
    bool json = false;
    // Arguments may come in any order: --json can follow the files, and --help or -h prints the
    // usage and ends at once with 0, even after file names.
    for (const QString &arg : app.arguments().mid(1)) {
        if (arg == QLatin1String("--json")) {
            json = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            print(stdout, QStringLiteral("Aufruf: VelmoCheck [--json] Skript.vlm...\n"
                                         "Meldet Fehler im Aufbau der Skripte (Sprünge, Blöcke, Schleifen),\n"
                                         "unbekannte Befehle und Optionen und nie angesprungene Marken.\n"
                                         "Rückgabe: 0 = keine Probleme, 1 = Probleme, 2 = Datei nicht lesbar.\n"));
            return 0;
        } else {
            files << arg;
        }
    }
    // A call without any file is a wrong call and gets exit code 2, the same code as an unreadable
    // file.
    if (files.isEmpty()) {
        print(stderr, QStringLiteral("Aufruf: VelmoCheck [--json] Skript.vlm...\n"));
        return 2;
    }

    // The exit code only rises. A problem sets 1 only while the code is still 0, so an unreadable
    // file (2) wins over problems in other files; for example, a.vlm with problems followed by an
    // unreadable b.vlm ends with 2.
    int exitCode = 0;
    QJsonArray list;
    for (const QString &file : files) {
        QFile probe(file);
        Script script;
        int start = 1;
        // LoadScript looks along a search path; a checker reads exactly the file it is given.
        if (!probe.open(QIODevice::ReadOnly) || !LoadScript(script, QFileInfo(file).absoluteFilePath(), start, {})) {
            const QString message = QStringLiteral("Datei kann nicht gelesen werden");
            if (json)
                list.append(QJsonObject{{QStringLiteral("file"), file}, {QStringLiteral("line"), 0},
                                        {QStringLiteral("kind"), QStringLiteral("unreadable")},
                                        {QStringLiteral("message"), message}});
            else
                print(stderr, file + QStringLiteral(": ") + message + u'\n');
            // Only this file is skipped; the remaining files are still loaded and checked.
            exitCode = 2;
            continue;
        }
        for (const ScriptProblem &p : FindScriptProblems(script)) {
            if (exitCode == 0)
                exitCode = 1;
            if (json)
                list.append(QJsonObject{{QStringLiteral("file"), file}, {QStringLiteral("line"), p.line},
                                        {QStringLiteral("kind"), ProblemKindName(p.kind)},
                                        {QStringLiteral("message"), oneLine(p.message)}});
            else
                print(stdout, file + u':' + QString::number(p.line) + QStringLiteral(": ") + oneLine(p.message) + u'\n');
        }
    }
    // The array is printed once, after all files, so it holds the entries of every file and is an
    // empty array when nothing was found.
    if (json)
        print(stdout, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented)));
    return exitCode;
}
