// VelmoBuild [/K] script.vlm target: builds a full executable (a copy of VelmoRun), or with /K a
// small one (a copy of VelmoStub that starts the installed VelmoRun), from a script file.
// target is a folder (the name comes from the script) or the executable's exact name.
// Exit code 0 = built, 1 = not built, 2 = wrong call or unreadable script,
// 3 = built, but a carried file was missing.
#include "builder/builder.h"
#include "platform/file_ops.h"
#include "platform/host.h"
#include "script/script.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

using namespace velmo;

namespace {

const char kUsage[] = "Aufruf: VelmoBuild [/K] Skript.vlm Ziel\n"
                      "Erstellt aus dem Skript eine EXE-Datei: eine Kopie von VelmoRun, mit /K eine kleine,\n"
                      "die das installierte VelmoRun startet. Ziel ist ein Verzeichnis (der Name kommt aus\n"
                      "dem Skript) oder der genaue Name der neuen Datei.\n"
                      "Rückgabe: 0 = erstellt, 1 = nicht erstellt, 2 = falscher Aufruf oder Skript nicht lesbar,\n"
                      "3 = erstellt, aber eine Ressourcedatei fehlte.\n";

// Messages go to the terminal; counting them tells a build with a missing file from a clean one.
class CountingHost : public ConsoleHost {
public:
    int messageBox(const QString &text, const QString &title, Buttons buttons, Icon icon, int defaultButton = 0) override
    {
        ++shown;
        return ConsoleHost::messageBox(text, title, buttons, icon, defaultButton);
    }
    int shown = 0;
};

} // namespace

int main(int argc, char **argv)
{
    IgnoreFileSizeSignal();
    QCoreApplication app(argc, argv);
    QStringList plain;
    bool small = false;
    for (const QString &arg : app.arguments().mid(1)) {
        if (arg.compare(QLatin1String("/K"), Qt::CaseInsensitive) == 0) {
            small = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h") || arg == QLatin1String("/?")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            plain << arg;
        }
    }
    if (plain.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    CountingHost host;
    Script script;
    const QString file = QFileInfo(plain[0]).absoluteFilePath();
    int start = 1;
    LoadOptions load;
    load.host = &host;
    if (!QFileInfo(file).isFile() || !LoadScript(script, file, start, load)) {
        if (host.shown == 0)
            host.messageBox(QStringLiteral("Skript ") + plain[0] + QStringLiteral(" kann nicht gelesen werden!"),
                            QStringLiteral("Fehler"), Buttons::Ok, Icon::Error);
        return 2;
    }
    if (script.LineCount() == 0) {
        host.messageBox(QStringLiteral("Das Skript ") + plain[0] + QStringLiteral(" enthält keine Zeilen."),
                        QStringLiteral("Fehler"), Buttons::Ok, Icon::Error);
        return 2;
    }

    BuildSettings settings;
    settings.small = small;
    settings.search.scriptFile = script.header.FileName;
    const QString target = plain[1];
    const int before = host.shown;
    const BuildOutcome r = QFileInfo(target).isDir() ? BuildExecutable(script, host, settings, target)
                                                    : BuildExecutableAs(script, host, settings, target);
    if (r != BuildOutcome::Built)
        return 1;
    return host.shown > before ? 3 : 0;
}
