// ComposeInterpreter and Environment: the wiring every program and test fixture shares.
#include "environment.h"

#include "commands/command_table.h"
#include "display/view_registry.h"
#include "host/widget_host.h"
#include "platform/file_ops.h"
#include "platform/registry_store.h"
#include "script/paths.h"

#include <QDir>
#include <QLoggingCategory>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

ViewSystem *ComposeInterpreter(Interpreter &ip, const EnvironmentOptions &options)
{
    if (options.registryDrives)
        ip.services.drives.setDrives(LoadDriveMapFromRegistry(ip.services.drives.drives()));
    ip.setCommandTable(FullCommandTable());
    ip.setDesktop(options.desktop);
    return options.display ? &AttachDisplay(ip) : nullptr;
}

bool ConsoleWanted()
{
    return qEnvironmentVariable("VELMO_CONSOLE") == QLatin1String("1")
           || (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
}

void PrepareProcessEnvironment(bool console)
{
    IgnoreFileSizeSignal();
    if (console) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The console shows the user German messages only, not the libraries' English notes
        // (QT_LOGGING_RULES brings them back for a developer).
        if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
            QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    }
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/runtime-" + QByteArray::number(getuid());
        if (mkdir(dir.constData(), 0700) == 0 || errno == EEXIST)
            qputenv("XDG_RUNTIME_DIR", dir);
    }
}

std::unique_ptr<Host> MakeHost(HostKind kind)
{
    if (kind == HostKind::Console)
        return std::make_unique<ConsoleHost>();
    return std::make_unique<WidgetHost>();
}

Environment::Environment(HostKind kind, std::unique_ptr<Desktop> desktop_)
    : host(MakeHost(kind)), desktop(std::move(desktop_)), interpreter(host.get())
{
    views = ComposeInterpreter(interpreter, {.desktop = desktop.get(), .display = true, .registryDrives = true});
}

} // namespace velmo
