// The structure check walks the script once with one case-blind label map, so a long script
// with thousands of jumps is checked in linear time.
#include "structure_check.h"

#include "option_template.h"
#include "script/catalogue.h"
#include "script/encoding.h"
#include "script/params.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <functional>

namespace velmo {

namespace {

// Commented-out lines are skipped by the label map, the structure walk and the label and option
// checks: they neither define labels nor count as jumps, blocks or loops.
bool commentedOut(const ScriptLine &l) { return l.Flags & LineFlag::CommentedOut; }

// The label a "GeheZu" or "Aufruf" names: the text before the first "|".
QString jumpLabel(const QString &params)
{
    // For "Ende|3" the label is "Ende"; without a bar the whole parameter string is the label.
    const qsizetype bar = params.indexOf(u'|');
    return bar < 0 ? params : params.left(bar);
}

// First not commented-out label line per name, as the run finds them.
QHash<QString, int> labelMap(const Script &script)
{
    // Keys are upper-cased, so lookups are case-blind; because only the first line of a name is
    // kept, a later label of the same name still maps to the earlier line, which the walk uses to
    // find duplicates.
    QHash<QString, int> labels;
    for (int i = 0; i < script.LineCount(); ++i) {
        const ScriptLine &l = script.line(i);
        if (l.Code != Cmd::Marke || commentedOut(l))
            continue;
        const QString key = UpperText(l.Params);
        if (!labels.contains(key))
            labels.insert(key, i);
    }
    return labels;
}

// Walks the script; report(line, message) returns false to end the walk.
void walkStructure(const Script &script, const std::function<bool(int, const QString &)> &report)
{
    // The label map is built once, so each jump below is a single hash lookup.
    const QHash<QString, int> labels = labelMap(script);
    // Index of the last live return line, or -1 when there is none; a called label at or after it
    // cannot reach a return further down.
    int lastReturn = -1;
    for (int i = script.LineCount() - 1; i >= 0; --i) {
        const ScriptLine &l = script.line(i);
        if (l.Code == Cmd::Zurueck && !commentedOut(l)) {
            lastReturn = i;
            break;
        }
    }
    QSet<int> openSubroutines; // label lines already reported, so a list names each once
    int blockDepth = 0, loopDepth = 0;
    // Each message is reported with the 1-based line number i + 1.
    for (int i = 0; i < script.LineCount(); ++i) {
        const ScriptLine &l = script.line(i);
        if (commentedOut(l))
            continue;
        if (l.Code == Cmd::Marke) {
            // value() falls back to i, so it differs from i only when an earlier line holds the
            // same label, which makes this one a duplicate.
            if (labels.value(UpperText(l.Params), i) != i
                && !report(i + 1, QStringLiteral("Doppelte Sprungmarke:\n") + l.Params))
                return;
            continue;
        }
        if (l.Code == Cmd::GeheZu || l.Code == Cmd::Aufruf) {
            const QString label = jumpLabel(l.Params);
            // Labels built from placeholders are only known at run time.
            if (label.contains(u'['))
                continue;
            const auto found = labels.constFind(UpperText(label));
            if (found == labels.constEnd()) {
                if (!report(i + 1, QStringLiteral("Label\n'") + label + QStringLiteral("'\nfür ")
                                       + GetCommandInfo(l.Code).Name + QStringLiteral(" fehlt!")))
                    return;
                continue;
            }
            const int target = found.value();
            // With returns on index 10 and none later, a call to a label on index 15 is reported
            // (10 <= 15), and one to index 4 is not; with no return at all (-1) every called label
            // is reported, at the label's line rather than the call's.
            if (l.Code == Cmd::Aufruf && lastReturn <= target && !openSubroutines.contains(target)) {
                openSubroutines.insert(target);
                if (!report(target + 1, QStringLiteral("Unterprogramm\n'") + label
                                            + QStringLiteral("'\nnicht abgeschlossen!")))
                    return;
            }
            continue;
        }
        const quint16 kind = GetCommandInfo(l.Code).Kind;
        // A branch closes the open block and opens the next one, so the depth stays the same: an
        // if raises it to 1, a branch drops it to 0 and raises it back to 1, and the close returns
        // it to 0.
        if (kind & (Kind::ClosesIf | Kind::Branch)) {
            if (--blockDepth < 0) {
                if (!report(i + 1, QStringLiteral("Blockende ohne -Beginn")))
                    return;
                // The depth is reset to 0 so that a later correct close is not counted as a second
                // stray one.
                blockDepth = 0; // a list goes on as if the stray end were not there
            }
            if (kind & Kind::Branch)
                ++blockDepth;
        }
        if (kind & Kind::ClosesLoop) {
            if (--loopDepth < 0) {
                if (!report(i + 1, QStringLiteral("Schleife ohne -Beginn")))
                    return;
                loopDepth = 0;
            }
        }
        // Opening is counted after closing, so a command flagged to both close and open keeps the
        // depth as it was.
        if (kind & Kind::OpensLoop)
            ++loopDepth;
        if (kind & Kind::OpensIf)
            ++blockDepth;
    }
    // Only one end-of-script message is given, a block before a loop, at the last line's number;
    // report's return value no longer matters here.
    if (blockDepth != 0)
        report(script.LineCount(), QStringLiteral("Block nicht abgeschlossen!"));
    else if (loopDepth != 0)
        report(script.LineCount(), QStringLiteral("Schleife nicht abgeschlossen!"));
}

// Labels the run jumps to by itself when an event arrives.
bool isEventLabel(const QString &upper)
{
    // The caller passes an upper-cased label, so the prefixes are upper case too.
    static const char16_t *const prefixes[] = {u"ANZEIGE_", u"TASKLEISTE_", u"DDE_", u"POPUPMEN",
                                               u"STATUS_ABBRUCH", u"PROGRAMM_ABBRUCH"};
    for (const char16_t *p : prefixes)
        if (upper.startsWith(QString::fromUtf16(p)))
            return true;
    return false;
}

// A jump target with placeholders as a pattern: the bracketed parts may be anything.
QRegularExpression dynamicPattern(const QString &label)
{
    // For "Teil[n]Ende" the pattern is "Teil.*Ende"; the literal parts are escaped, and an
    // unclosed "[" turns the rest into a wildcard, so "A[b" gives "A.*".
    QString pattern;
    qsizetype pos = 0;
    while (pos < label.size()) {
        const qsizetype open = label.indexOf(u'[', pos);
        if (open < 0) {
            pattern += QRegularExpression::escape(label.mid(pos));
            break;
        }
        pattern += QRegularExpression::escape(label.mid(pos, open - pos)) + QStringLiteral(".*");
        const qsizetype close = label.indexOf(u']', open);
        pos = close < 0 ? label.size() : close + 1;
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

// A label counts as used when a jump or call names it exactly, when it matches a jump target built
// from placeholders, when it is an event label, or when its upper-cased text appears as a
// substring in any other line's parameters.
void findUnusedLabels(const Script &script, QVector<ScriptProblem> &out)
{
    QSet<QString> targets;
    QVector<QRegularExpression> patterns;
    QString mentions; // every other line's parameters: a label named there may be called by it
    for (int i = 0; i < script.LineCount(); ++i) {
        const ScriptLine &l = script.line(i);
        if (commentedOut(l) || l.Code == Cmd::Kommentar || l.Code == Cmd::Marke)
            continue;
        if (l.Code == Cmd::GeheZu || l.Code == Cmd::Aufruf) {
            const QString label = jumpLabel(l.Params);
            if (label.contains(u'['))
                patterns.append(dynamicPattern(label));
            else
                targets.insert(UpperText(label));
            continue;
        }
        if (!l.Params.isEmpty())
            mentions += UpperText(l.Params) + u'\n';
    }
    for (int i = 0; i < script.LineCount(); ++i) {
        const ScriptLine &l = script.line(i);
        if (l.Code != Cmd::Marke || commentedOut(l))
            continue;
        const QString upper = UpperText(l.Params);
        // The empty-label guard keeps an empty name from counting as mentioned.
        if (targets.contains(upper) || isEventLabel(upper) || (!upper.isEmpty() && mentions.contains(upper)))
            continue;
        if (std::any_of(patterns.cbegin(), patterns.cend(),
                        [&](const QRegularExpression &p) { return p.match(l.Params).hasMatch(); }))
            continue;
        out.append({i + 1, ScriptProblem::UnusedLabel,
                    QStringLiteral("Sprungmarke\n'") + l.Params + QStringLiteral("'\nwird nie angesprungen")});
    }
}

void findUnknownOptions(const Script &script, QVector<ScriptProblem> &out)
{
    // Built on each call over all catalogue codes; only commands whose format has an option field
    // and that carry a template are checked.
    QHash<int, QString> known; // code -> template letters, upper case; absent: not checked
    for (int code = 1; code <= Cmd::Last; ++code) {
        if (!IsCatalogueCode(code))
            continue;
        const CommandInfo info = GetCommandInfo(code);
        // Commands without a template read letters of their own dialogs: not checked.
        if (info.OptionTemplate.isEmpty() || !ParseParamFormat(info.ParamFormat).kinds.contains(u'O'))
            continue;
        QString letters;
        for (const OptionEntry &e : ParseOptionTemplate(info.OptionTemplate))
            letters += e.letter.toUpper();
        known.insert(code, letters);
    }
    for (int i = 0; i < script.LineCount(); ++i) {
        const ScriptLine &l = script.line(i);
        const auto letters = known.constFind(l.Code);
        if (commentedOut(l) || letters == known.constEnd())
            continue;
        const CommandInfo info = GetCommandInfo(l.Code);
        // If the line has fewer fields, value() gives an empty string, so no options are read and
        // nothing is reported.
        const int field = int(ParseParamFormat(info.ParamFormat).kinds.indexOf(u'O'));
        const QString options = SplitFields(info.ParamFormat, l.Params).value(field);
        QChar letter;
        QString value;
        int position = 0;
        // Letters already reported on this line, so an unknown letter that appears twice gives one
        // problem.
        QString reported;
        while (NextOption(options, letter, value, position)) {
            if (letter.isSpace() || letters->contains(letter) || reported.contains(letter))
                continue;
            reported += letter;
            out.append({i + 1, ScriptProblem::UnknownOption,
                        QStringLiteral("Unbekannte Option '") + letter + QStringLiteral("' für ") + info.Name});
        }
    }
}

} // namespace

int CheckStructure(const Script &script, QString &message)
{
    int result = 0;
    message.clear();
    // The callback returns false, so the walk stops at the first problem and result keeps 0 when
    // none is found.
    walkStructure(script, [&](int line, const QString &text) {
        result = line;
        message = text;
        return false;
    });
    return result;
}

QVector<ScriptProblem> FindScriptProblems(const Script &script, const PluginRegistry *plugins)
{
    QVector<ScriptProblem> problems;
    // Returning true lets the walk report every structure problem.
    walkStructure(script, [&](int line, const QString &text) {
        problems.append({line, ScriptProblem::Structure, text});
        return true;
    });
    for (int i = 0; i < script.LineCount(); ++i) {
        const int code = script.line(i).Code;
        // Code 0 is not counted; a plug-in code counts as known only when a registry is given and
        // it knows that code.
        if (code != 0 && !IsCatalogueCode(code) && !(plugins && plugins->find(code)))
            problems.append({i + 1, ScriptProblem::UnknownCommand,
                             QStringLiteral("Unbekannter Befehl (Code ") + QString::number(code) + u')'});
    }
    findUnusedLabels(script, problems);
    findUnknownOptions(script, problems);
    // The sort is stable, so on a shared line the problems keep the order of the checks:
    // structure, unknown command, unused label, unknown option.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const ScriptProblem &a, const ScriptProblem &b) { return a.line < b.line; });
    return problems;
}

QString ProblemKindName(ScriptProblem::Kind kind)
{
    switch (kind) {
    case ScriptProblem::Structure: return QStringLiteral("structure");
    case ScriptProblem::UnknownCommand: return QStringLiteral("unknown-command");
    case ScriptProblem::UnusedLabel: return QStringLiteral("unused-label");
    case ScriptProblem::UnknownOption: return QStringLiteral("unknown-option");
    }
    // Reached only for a value outside the enum; gives an empty string.
    return {};
}

} // namespace velmo
