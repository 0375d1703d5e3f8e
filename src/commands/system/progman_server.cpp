// The built-in Program Manager server's command parser and dispatch.
#include "progman_server.h"

#include "start_menu.h"
#include "start_menu_groups.h"

namespace velmo {

namespace {

// Only these four characters count as blanks. Other whitespace, such as a non-breaking space,
// stays part of a name or argument.
bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Advances i past blanks. It leaves i at text.size() when only blanks remain, so callers check the
// bound before reading text[i].
void skipBlanks(const QString &text, qsizetype &i)
{
    while (i < text.size() && isBlank(text[i]))
        ++i;
}

// One argument up to "," or ")"; i is left on that character.
std::optional<QString> parseArgument(const QString &text, qsizetype &i)
{
    skipBlanks(text, i);
    QString arg;
    bool quoted = false;
    qsizetype kept = 0; // what quotes protect from the trimming at the end
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'"') {
            // Inside quotes a doubled quote adds one quote and consumes both characters, so "a""b"
            // yields a"b.
            if (quoted && i + 1 < text.size() && text[i + 1] == u'"') {
                arg += c;
                i += 2;
                continue;
            }
            // Closing a quote records the length reached so far. The trim below then cannot remove
            // blanks that were inside the quotes: " x " keeps both blanks, while an unquoted x
            // followed by blanks loses them.
            quoted = !quoted;
            if (!quoted)
                kept = arg.size();
            ++i;
            continue;
        }
        // A comma or closing parenthesis ends the argument only outside quotes.
        if (!quoted && (c == u',' || c == u')'))
            break;
        arg += c;
        ++i;
    }
    // An unclosed quote, or text that ends before any comma or ")", fails the whole parse. On
    // success i stays on the separator for the caller to read.
    if (quoted || i >= text.size())
        return std::nullopt;
    while (arg.size() > kept && isBlank(arg.back()))
        arg.chop(1);
    return arg;
}

} // namespace

// Walks the text with one index. Any break from the bracketed syntax makes the whole result
// nullopt; commands parsed so far are not returned.
std::optional<QList<ProgmanCommand>> ParseProgmanCommands(const QString &text)
{
    QList<ProgmanCommand> commands;
    qsizetype i = 0;
    skipBlanks(text, i);
    while (i < text.size()) {
        if (text[i] != u'[')
            return std::nullopt;
        ++i;
        skipBlanks(text, i);
        ProgmanCommand cmd;
        // A name is made of letters, digits and underscores, and blanks may stand between it and
        // "[" or "(".
        while (i < text.size() && (text[i].isLetterOrNumber() || text[i] == u'_'))
            cmd.name += text[i++];
        if (cmd.name.isEmpty())
            return std::nullopt;
        skipBlanks(text, i);
        // The parenthesis is optional, so "[Reload]" parses with no arguments.
        if (i < text.size() && text[i] == u'(') {
            ++i;
            skipBlanks(text, i);
            // An immediate ")" gives an empty argument list. By contrast "(,)" gives two empty
            // arguments, one before and one after the comma.
            if (i < text.size() && text[i] == u')') {
                ++i;
            } else {
                for (;;) {
                    const std::optional<QString> arg = parseArgument(text, i);
                    if (!arg)
                        return std::nullopt;
                    cmd.args << *arg;
                    // parseArgument leaves i in range on either a comma or ")". A comma loops for
                    // the next argument.
                    if (text[i++] == u')')
                        break;
                }
            }
            skipBlanks(text, i);
        }
        if (i >= text.size() || text[i] != u']')
            return std::nullopt;
        ++i;
        commands << cmd;
        skipBlanks(text, i);
    }
    // Blank or empty text has no commands and counts as a parse failure.
    if (commands.isEmpty())
        return std::nullopt;
    return commands;
}

QString ProgmanCommandText(const QString &name, const QStringList &args)
{
    QStringList quoted;
    // arg is a by-value copy, so replace does not touch args. An argument a"b becomes "a""b",
    // which ParseProgmanCommands turns back into a"b.
    for (QString arg : args)
        quoted << u'"' + arg.replace(u'"', QStringLiteral("\"\"")) + u'"';
    // Example: name AddItem with args x and y gives [AddItem("x","y")].
    return u'[' + name + u'(' + quoted.join(u',') + QStringLiteral(")]");
}

bool ProgmanExecute(Interpreter &interp, const QString &text)
{
    const auto commands = ParseProgmanCommands(text);
    // Nothing runs unless the whole text parses and the folders are ready.
    if (!commands || !Progman::Connect())
        return false;
    // The same session object serves every command in the loop, so the active group set by
    // CreateGroup is seen by a following AddItem.
    Progman::Session &session = interp.extension<Progman::Session>();
    for (const ProgmanCommand &cmd : *commands) {
        // Names compare case-blind. Missing arguments read as empty strings through value(), and
        // extra ones are ignored.
        const QString name = cmd.name.toLower();
        const QString first = cmd.args.value(0);
        bool ok = false;
        if (name == u"creategroup")
            ok = Progman::CreateGroup(session, first);
        else if (name == u"showgroup")
            ok = Progman::ShowGroup(session, first);
        else if (name == u"deletegroup")
            ok = Progman::DeleteGroup(session, first);
        else if (name == u"replaceitem" || name == u"deleteitem")
            ok = Progman::ReplaceItem(session, first);
        else if (name == u"additem")
            ok = Progman::AddItem(session, first, cmd.args.value(1), interp.searchContext());
        else if (name == u"reload" || name == u"exitprogman")
            ok = true;
        // An unknown name leaves ok false, so it stops the remaining commands too. Commands
        // already carried out stay done.
        if (!ok)
            return false;
    }
    return true;
}

std::optional<QString> ProgmanRequest(const QString &item)
{
    if (item.compare(QLatin1String("Progman"), Qt::CaseInsensitive) != 0
        && item.compare(QLatin1String("Groups"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const std::optional<QStringList> groups = StartMenuGroups();
    if (!groups)
        return std::nullopt;
    QString text;
    // CR LF follows each name including the last. An empty group list gives an empty string, not
    // nullopt.
    for (const QString &group : *groups)
        text += group + QStringLiteral("\r\n");
    return text;
}

bool IsProgmanName(const QString &name) { return name.compare(QLatin1String("PROGMAN"), Qt::CaseInsensitive) == 0; }

} // namespace velmo
