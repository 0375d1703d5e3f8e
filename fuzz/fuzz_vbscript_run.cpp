// Fuzz target that compiles and runs VBScript code: loops are stopped after a budget of polls,
// boxes answer at once, and the host's variables are a small map.
// Seeds: tests/vbscript/corpus.
#include "languages/vbscript/vbscript.h"

#include <QHash>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

// Answers every engine callback at once, without any dialog, and keeps the script's variables in
// memory.
class Host final : public velmo::vbscript::Callbacks {
public:
    int polls = 0;
    QHash<QString, QString> vars;
    // Returns 2 when the low bit of buttons is set, otherwise 1.
    int msgBox(const QString &, int buttons, const QString &) override { return buttons & 1 ? 2 : 1; }
    bool inputBox(const QString &, const QString &, const QString &def, QString &answer) override
    {
        // The answer is always the default text; the box counts as confirmed only when that
        // default is not empty.
        answer = def;
        return !def.isEmpty();
    }
    // Every poll after the 50th asks to stop, so endless loops in the script end.
    bool stopRequested() override { return ++polls > 50; }
    void processEvents() override {}
    bool getVariable(const QString &name, QString &value) override
    {
        // Names are lowercased on both reading and writing, so the script's variable names ignore
        // letter case.
        value = vars.value(name.toLower());
        return vars.contains(name.toLower());
    }
    void setVariable(const QString &name, const QString &value) override
    {
        // Values are cut to 1000 characters; once 100 names are stored, every further set is
        // ignored, even for a name already stored.
        if (vars.size() < 100)
            vars.insert(name.toLower(), value.left(1000));
    }
    QString version() override { return QStringLiteral("1.2.0"); }
    bool callLabel(const QString &label, bool, QString &error) override
    {
        // Every label call fails; an error text is given only when the label is empty.
        if (label.isEmpty())
            error = QStringLiteral("Keine Sprungmarke");
        return false;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Inputs longer than 4096 bytes are skipped, which keeps each run short.
    if (size == 0 || size > 4096)
        return 0;
    static const QLocale german(QLocale::German, QLocale::Germany);
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The low bit of the first byte picks the German or the US English default locale, so both
    // number formats reach the engine.
    QLocale::setDefault(data[0] & 1 ? german : english);
    const QString source = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    Host host;
    velmo::vbscript::Engine engine(host);
    velmo::vbscript::ScriptError error;
    // A failed compile must say what went wrong and on which line, unless it failed because a stop
    // was requested.
    if (!engine.addCode(source, &error)) {
        if (!error.stopped && (error.number == 0 || error.description.isEmpty() || error.line < 1))
            std::abort();
        return 0;
    }
    QString result;
    // Runs only when the code defines Main; any result or error from the run is ignored.
    if (engine.hasProcedure(QStringLiteral("Main")))
        engine.run(QStringLiteral("Main"), {}, &result, &error);
    return 0;
}
