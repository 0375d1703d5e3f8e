// VBScript is built in; the JavaScript plugin is found beside the program, else in ../lib/velmo
// of an installation.
#include "script_languages.h"

#include "vbscript_language.h"

#include <QCoreApplication>
#include <QLibrary>

namespace velmo {

namespace {

CreateScriptLanguageFn loadJavaScript()
{
    // Loaded once and kept for the life of the process (its destructor does not unload it);
    // Qt Qml comes with it.
    struct Plugin {
        std::unique_ptr<QLibrary> library;
        CreateScriptLanguageFn create = nullptr;
    };
    static const Plugin plugin = [] {
        Plugin p;
        const QString dir = QCoreApplication::applicationDirPath();
        for (const QString &path : {dir + QStringLiteral("/velmo_js.so"), dir + QStringLiteral("/../lib/velmo/velmo_js.so")}) {
            p.library = std::make_unique<QLibrary>(path);
            if (p.library->load()) {
                p.create = reinterpret_cast<CreateScriptLanguageFn>(p.library->resolve(kCreateScriptLanguageSymbol));
                if (p.create)
                    break;
                p.library->unload();
            }
        }
        return p;
    }();
    return plugin.create;
}

} // namespace

std::unique_ptr<ScriptLanguage> MakeScriptLanguage(QChar kind, QString &missing)
{
    if (kind.toUpper() == u'V')
        return MakeVbscriptLanguage();
    if (CreateScriptLanguageFn create = loadJavaScript()) {
        if (ScriptLanguage *language = create(kScriptLanguageAbi))
            return std::unique_ptr<ScriptLanguage>(language);
    }
    missing = QStringLiteral("Bitte installieren Sie das JavaScript-Modul velmo_js.so (neben dem Programm oder in "
                             "../lib/velmo) und Qt Qml (Paket libqt6qml6).");
    return nullptr;
}

} // namespace velmo
