// Dispatch to the command-specific line dialogs.
#include "command_dialogs.h"

#include "edit_anzeige.h"
#include "edit_ausgabe.h"
#include "edit_but.h"
#include "edit_copy.h"
#include "edit_if.h"
#include "edit_label.h"
#include "edit_set.h"
#include "edit_sleep.h"
#include "edit_sound.h"
#include "script/catalogue.h"
#include "script/params.h"

#include <memory>

namespace velmo {

// The case list must match the codes that makeDialog builds a dialog for. A code accepted here but
// missing there makes CreateCommandDialog return null, and EditWithCommandDialog then reports
// false just as for an unlisted code.
bool HasCommandDialog(int code)
{
    switch (code) {
    case Cmd::GeheZu:
    case Cmd::Aufruf:
    case Cmd::Wenn:
    case Cmd::Sonst:
    case Cmd::Setze:
    case Cmd::DateiKopieren:
    case Cmd::Warte:
    case Cmd::Soundeffekt:
    case Cmd::Marke:
    case Cmd::Drucke:
    case Cmd::Ausgabe:
    case Cmd::AnzeigeElement:
    case Cmd::Anzeigefenster:
        return true;
    default:
        return false;
    }
}

// Each case here must match the same case in JoinCommandBuffers. Codes listed in neither function,
// such as Wenn, Sonst, Soundeffekt, Drucke, Ausgabe and the two display commands, fall to the
// default layout "body|options".
EditBuffers SplitForCommandDialog(int code, const QString &params)
{
    EditBuffers b;
    // The splits keep blanks, so a line comes back as it was.
    QString text = params;
    switch (code) {
    case Cmd::GeheZu:
    case Cmd::Aufruf:
    case Cmd::DateiKopieren:
        // A line without any "|" is only its first field (the run reads "GeheZu Start" as a
        // jump to Start), never a condition or a target.
        if (!text.contains(u'|')) {
            b.head = text;
            break;
        }
        // The text before the first "|" becomes head. SplitOptions then moves the option part into
        // b.options, and what is left in text is the body.
        TakeFirst(text, b.head, QStringLiteral("|"), true);
        SplitOptions(text, b.options, true);
        b.body = text;
        break;
    case Cmd::Setze:
        // Setze cuts at "=" instead of "|", so "Zahl=5" gives head "Zahl" and a body that starts
        // after the "=".
        TakeFirst(text, b.head, QStringLiteral("="), true);
        SplitOptions(text, b.options, true);
        b.body = text;
        break;
    case Cmd::Warte:
        // Warte keeps the whole parameter string as options, and Marke keeps it as body; their
        // joins return that one buffer alone.
        b.options = text;
        break;
    case Cmd::Marke:
        b.body = text;
        break;
    default:
        SplitOptions(text, b.options, true);
        b.body = text;
        break;
    }
    return b;
}

QString JoinCommandBuffers(int code, const EditBuffers &b)
{
    switch (code) {
    case Cmd::GeheZu:
    case Cmd::Aufruf:
    case Cmd::DateiKopieren:
        // Both separators are always written, even when body or options are empty. For example,
        // head "Start" with nothing else becomes "Start||".
        return b.head + u'|' + b.body + u'|' + b.options;
    case Cmd::Setze:
        return b.head + u'=' + b.body + u'|' + b.options;
    case Cmd::Warte:
        return b.options;
    case Cmd::Marke:
        return b.body;
    default:
        return b.body + u'|' + b.options;
    }
}

namespace {

// GeheZu, Aufruf, Wenn and Sonst share one dialog, and Drucke and Ausgabe share another; those two
// receive the code to tell their variants apart.
std::unique_ptr<CommandDialog> makeDialog(int code, EditBuffers &b, const Script &script, Host &host, Beeper &beeper,
                                          Interpreter *ip, QWidget *parent)
{
    switch (code) {
    case Cmd::GeheZu:
    case Cmd::Aufruf:
    case Cmd::Wenn:
    case Cmd::Sonst:
        return std::make_unique<EditIfDialog>(code, b, script, host, beeper, ip, parent);
    case Cmd::Setze:
        return std::make_unique<EditSetDialog>(b, script, host, beeper, ip, parent);
    case Cmd::DateiKopieren:
        return std::make_unique<EditCopyDialog>(b, script, host, beeper, ip, parent);
    case Cmd::Warte:
        return std::make_unique<EditSleepDialog>(b, script, host, beeper, ip, parent);
    case Cmd::Soundeffekt:
        return std::make_unique<EditSoundDialog>(b, script, host, beeper, ip, parent);
    case Cmd::Marke:
        return std::make_unique<EditLabelDialog>(b, script, host, beeper, ip, parent);
    case Cmd::Drucke:
    case Cmd::Ausgabe:
        return std::make_unique<EditAusgabeDialog>(code, b, script, host, beeper, ip, parent);
    case Cmd::AnzeigeElement:
        return std::make_unique<EditButDialog>(b, script, host, beeper, ip, parent);
    case Cmd::Anzeigefenster:
        return std::make_unique<EditAnzeigeDialog>(b, script, host, beeper, ip, parent);
    default:
        return nullptr;
    }
}

} // namespace

std::unique_ptr<CommandDialog> CreateCommandDialog(int code, EditBuffers &b, const Script &script, Host &host,
                                                   Beeper &beeper, Interpreter *ip, QWidget *parent)
{
    std::unique_ptr<CommandDialog> d = makeDialog(code, b, script, host, beeper, ip, parent);
    // The help topic is the command code offset by 1000, so code 5 gives 1005. A null dialog gets
    // no property.
    if (d)
        d->setProperty("helpTopic", 1000 + code);
    return d;
}

bool EditWithCommandDialog(QWidget *parent, int code, EditBuffers &buffers, bool &cancelled, const Script &script,
                           Host &host, Beeper &beeper, Interpreter *interpreter)
{
    cancelled = false;
    if (!HasCommandDialog(code))
        return false;
    // The dialog edits a copy. The caller's buffers change only after an "OK" tag, so every other
    // outcome leaves them as they were.
    EditBuffers work = buffers;
    std::unique_ptr<CommandDialog> dialog = CreateCommandDialog(code, work, script, host, beeper, interpreter, parent);
    if (!dialog)
        return false;
    dialog->exec();
    // Any tag other than "OK" counts as cancelled. The function still returns true, because a
    // dialog existed and was shown.
    if (dialog->tag() != QStringLiteral("OK")) {
        cancelled = true;
        return true;
    }
    buffers = work;
    return true;
}

bool EditLineWithCommandDialog(QWidget *parent, int code, QString &params, const Script &script, Host &host,
                               Beeper &beeper, Interpreter *interpreter)
{
    // The flow is split, then modal edit, then join. Params is rewritten only when the dialog
    // ended with OK.
    EditBuffers buffers = SplitForCommandDialog(code, params);
    bool cancelled = false;
    if (!EditWithCommandDialog(parent, code, buffers, cancelled, script, host, beeper, interpreter) || cancelled)
        return false;
    params = JoinCommandBuffers(code, buffers);
    return true;
}

} // namespace velmo
