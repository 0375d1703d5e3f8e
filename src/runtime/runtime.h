// VelmoRun's start-up: the command line, the script inside a built executable, the carried
// files unpacked into the temporary folder, and the end of the program.
#pragma once

#include "interpreter/interpreter.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

namespace velmo {

// argv as one command line; elements holding blanks are quoted.
QString JoinArguments(const QStringList &args);

// What the command line asks for once the switches are taken out.
struct RunArguments {
    QString scriptFile;        // empty: nothing left to run
    QString parameters;        // the script's [CmdLine]
    bool hasStartLabel = false;
    QString startLabel;
    int startPosition = 1;
    bool showVersion = false;
    bool editMode = false;     // the editor's /E
    QString rest;              // the text left once the switches are out, before the split
};

// currentFolder is where "AUTORUN.VLM" is looked for. With editorSwitches the editor's rules
// apply: /E selects edit mode and /V is no switch.
RunArguments ParseRunArguments(const QStringList &args, const QString &currentFolder, bool editorSwitches = false);

// The folder carried files are unpacked into: TEMP, else the system's.
QString TempFolder();

// Unpacks the carried data that starts at dataStart in file, one file per resource entry
// (1..n). Returns TempFiles: index 0 and entries not unpacked stay empty.
QStringList UnpackResources(const QString &file, qint64 dataStart, const QStringList &resourceFiles,
                            const QString &tempFolder);

// Detaches script files from their file type (the /V switch): the extension key's default value
// becomes empty and the user's default program for them is removed.
void DetachScriptExtension();

class Runtime : public QObject {
    Q_OBJECT
public:
    explicit Runtime(Interpreter &interpreter, QObject *parent = nullptr);
    ~Runtime() override;

    // Loads and runs the script. Returns the exit status when the program is over, or -1 when
    // the script waits for events and the event loop must run.
    int start(const QStringList &args);

    QStringList TempFiles;
    void DeleteUnpackedFiles();

    // The file of this program (a built executable carries its script there).
    static QString ownFile();

private:
    // TempFiles' native names, for their removal when a signal ends the program.
    std::vector<QByteArray> m_unpackedNative;
    bool load(const QString &path, int start);
    void showBuiltIcon(const QString &builtFile);
    int run(int startLine);
    QString redirect(const QString &name) const;

    Interpreter &m_interpreter;
};

} // namespace velmo
