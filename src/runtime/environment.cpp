// ComposeInterpreter and Environment: the wiring every program and test fixture shares.
#include "environment.h"

#include "comm/comm.h"
#include "commands/command_table.h"
#include "display/view_registry.h"
#include "host/widget_host.h"
#include "media/media_control.h"
#include "platform/file_ops.h"
#include "platform/registry_store.h"
#include "script/paths.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QLocale>
#include <QTranslator>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

namespace {

// The desktop without an X server: every query fails as on the null desktop, but the clipboard
// keeps what a script puts there. In console mode it is the off-screen platform's, which lives
// in this process and also holds the pictures of "%CLIP%".
class ClipboardOnlyDesktop : public Desktop {
public:
    QString clipboardText() const override
    {
        const QClipboard *clip = clipboard();
        return clip ? clip->text() : m_text;
    }
    void setClipboardText(const QString &text) override
    {
        if (QClipboard *clip = clipboard())
            clip->setText(text);
        else
            m_text = text;
    }

private:
    static QClipboard *clipboard()
    {
        return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
    }
    QString m_text;
};

} // namespace

ViewSystem *ComposeInterpreter(Interpreter &ip, const EnvironmentOptions &options)
{
    if (options.registryDrives)
        ip.services.drives.setDrives(LoadDriveMapFromRegistry(ip.services.drives.drives()));
    ip.setCommandTable(FullCommandTable());
    ip.setDesktop(options.desktop);
    AttachComm(ip, options.ddeServer);
    AttachMedia(ip);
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

void InstallQtTranslations(QCoreApplication &app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(&app);
    // The "C" locale of a bare session states no language.
    const QLocale user = QLocale::system();
    const bool own = user.language() != QLocale::C
                     && translator->load(user, QStringLiteral("qtbase"), QStringLiteral("_"), folder);
    if (own || translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"), folder))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

std::unique_ptr<Host> MakeHost(HostKind kind)
{
    if (kind == HostKind::Console)
        return std::make_unique<ConsoleHost>();
    return std::make_unique<WidgetHost>();
}

Environment::Environment(HostKind kind, std::unique_ptr<Desktop> desktop_)
    : host(MakeHost(kind)), desktop(desktop_ ? std::move(desktop_) : std::make_unique<ClipboardOnlyDesktop>()),
      interpreter(host.get())
{
    views = ComposeInterpreter(interpreter, {.desktop = desktop.get(), .display = true, .registryDrives = true, .ddeServer = true});
}

} // namespace velmo
