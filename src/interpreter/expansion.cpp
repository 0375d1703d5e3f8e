// Placeholder expansion: the scan for bracket pairs with its bounds, the lookup of one
// placeholder, and the prepared form of a text that skips the scan where it cannot matter.
#include "interpreter.h"

#include "placeholder_table.h"
#include "script/encoding.h"
#include "script/params.h"
#include "value_format.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QVarLengthArray>

namespace velmo {

namespace {

// Environment variable: the exact name first, then any spelling.
QString environmentValue(const QString &name)
{
    const QByteArray key = name.toLocal8Bit();
    if (qEnvironmentVariableIsSet(key.constData()))
        return qEnvironmentVariable(key.constData());
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &candidate : env.keys()) {
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return env.value(candidate);
    }
    return {};
}

// What a placeholder is, found from its text alone.
struct Lookup {
    QStringView text; // without the format and trailing blanks
    QString format;
    bool hasFormat = false;
    QString key;      // text upper-cased
    QString name;     // key up to the first blank
    const PlaceholderEntry *entry = nullptr;
};

Lookup lookUp(QStringView inner)
{
    Lookup l;
    l.text = inner;
    const qsizetype mark = inner.indexOf(kFormatMark);
    if (mark >= 0) {
        l.text = inner.first(mark);
        l.format = inner.sliced(mark + 1).toString();
        l.hasFormat = true;
    }
    while (!l.text.isEmpty() && l.text.back() == u' ')
        l.text.chop(1);
    l.key = UpperText(l.text);
    const qsizetype blank = l.key.indexOf(u' ');
    l.name = blank >= 0 ? l.key.left(blank) : l.key;

    const QHash<QString, PlaceholderEntry> &table = placeholderTable();
    QStringView name = l.name;
    if (name.startsWith(u"ANZEIGE."))
        name = name.sliced(7);
    auto it = table.constFind(name.toString());
    if (it == table.cend() && name.startsWith(u".ELEMENT."))
        it = table.constFind(QStringLiteral(".ELEMENT"));
    if (it != table.cend())
        l.entry = &*it;
    return l;
}

// Value of one placeholder: the text between the brackets. With pureOnly, false (and nothing
// done) for a placeholder that could do more than give a value.
// With quiet, false for one that would act (a dialog, a new file, a listing moved on).
bool resolvePlaceholder(Interpreter &ip, QStringView inner, bool noDialogs, QString &value, bool pureOnly = false,
                        bool quiet = false)
{
    const Lookup l = lookUp(inner);
    if (pureOnly && l.entry && !l.entry->pure)
        return false;
    if (quiet && l.entry && l.entry->acts)
        return false;

    PlaceholderCall p{ip, l.key, {}, {}, noDialogs};
    p.format = l.hasFormat ? &l.format : nullptr;
    const qsizetype blank = l.key.indexOf(u' ');
    if (blank >= 0) {
        p.name = l.name;
        p.arg = TrimBlanks(l.text.sliced(blank + 1).toString());
        p.argUpper = TrimBlanks(l.key.mid(blank + 1));
    }

    if (l.entry) {
        p.param = l.entry->param;
        value = l.entry->fn(p);
    } else if (p.name.startsWith(u"DATEI.") || p.name.startsWith(u"DRUCKER.")) {
        value = placeholderOwnName(p);
    } else if (p.name.startsWith(u"OLEOBJEKT.")) {
        value.clear(); // no automation objects on this platform
    } else if (l.key.size() >= 2 && l.key.startsWith(u'%') && l.key.endsWith(u'%')) {
        value = environmentValue(l.text.sliced(1, l.text.size() - 2).toString());
    } else {
        value = ip.variables.value(l.key);
    }

    if (l.hasFormat && !p.formatted) {
        QString formatted;
        if (formatValue(value, l.format, formatted))
            value = formatted;
    }
    return true;
}

bool hasBracket(const QString &text)
{
    for (const QChar c : text) {
        if (c == u'[' || c == u']')
            return true;
    }
    return false;
}

// "^M", "^T" and "^E" in any letter case.
void replaceCaretSequences(QString &text)
{
    qsizetype at = text.indexOf(u'^');
    if (at < 0)
        return;
    QString out;
    out.reserve(text.size() + 16);
    qsizetype copied = 0;
    for (; at >= 0 && at + 1 < text.size(); at = text.indexOf(u'^', at + 1)) {
        const char16_t c = text[at + 1].unicode();
        const char *replacement = nullptr;
        if (c == u'M' || c == u'm')
            replacement = "\r\n";
        else if (c == u'T' || c == u't')
            replacement = "\t";
        else if (c == u'E' || c == u'e')
            replacement = "\x1b";
        if (!replacement)
            continue;
        out.append(QStringView(text).sliced(copied, at - copied));
        out.append(QLatin1StringView(replacement));
        copied = at + 2;
        ++at;
    }
    if (copied == 0)
        return;
    out.append(QStringView(text).sliced(copied));
    text = std::move(out);
}

// Where expansion gives up. A value that holds its own placeholder would never end; every
// endless expansion nests values ever deeper, so the depth bound ends it after a few steps. The
// other two bounds catch finite expansions that grow too large.
constexpr int kMaxNesting = 1000;
constexpr qsizetype kMaxReplacementsBase = 200000;
constexpr qsizetype kMaxExpandedChars = qsizetype(64) << 20;

} // namespace

void Interpreter::ExpandPlaceholders(QString &text, bool noDialogs) { expandText(text, noDialogs, false); }

void Interpreter::ExpandQuietly(QString &text) { expandText(text, true, true); }

void Interpreter::expandText(QString &text, bool noDialogs, bool quiet)
{
    replaceCaretSequences(text);

    // Most texts have no complete placeholder at all.
    const qsizetype firstClose = text.indexOf(u']');
    if (firstClose < 0 || text.lastIndexOf(u'[', firstClose) < 0)
        return;

    // The text is the processed part `out` followed by the pending segments (the top of the stack
    // comes first). A value that must be scanned again is pushed as a segment, so nothing before
    // it is scanned twice. A "]" counts only at positions >= searchFrom.
    struct Segment {
        QString text;
        qsizetype pos;
        int depth; // 0 for the text itself, n + 1 for a value found at depth n
    };
    QVector<Segment> pending;
    pending.append({text, 0, 0});
    qsizetype pendingChars = text.size();
    QString out;
    out.reserve(text.size());
    QVarLengthArray<qsizetype, 16> opens; // positions of every "[" in out
    qsizetype searchFrom = 0;
    qsizetype replacements = 0;
    const qsizetype maxReplacements = kMaxReplacementsBase + 2 * text.size();

    const auto appendScanned = [&](QStringView part) {
        for (qsizetype k = part.indexOf(u'['); k >= 0; k = part.indexOf(u'[', k + 1))
            opens.append(out.size() + k);
        out.append(part);
    };
    const auto flushPending = [&] {
        for (qsizetype k = pending.size() - 1; k >= 0; --k)
            out.append(QStringView(pending[k].text).sliced(pending[k].pos));
        pending.clear();
    };

    while (!pending.isEmpty()) {
        Segment &seg = pending.last();
        const QChar *data = seg.text.constData();
        const qsizetype n = seg.text.size();
        qsizetype k = seg.pos;
        while (k < n && data[k] != u'[' && data[k] != u']')
            ++k;
        out.append(data + seg.pos, k - seg.pos);
        pendingChars -= k - seg.pos;
        if (k == n) {
            pending.removeLast();
            continue;
        }
        const QChar c = data[k];
        const int depth = seg.depth;
        seg.pos = k + 1;
        --pendingChars;
        if (seg.pos == n)
            pending.removeLast(); // keeps the stack flat when values follow each other
        if (c == u'[') {
            opens.append(out.size());
            out.append(c);
            continue;
        }
        if (out.size() < searchFrom) { // inside a value inserted unscanned
            out.append(c);
            continue;
        }
        if (opens.isEmpty()) { // an unmatched "]" ends the expansion
            out.append(c);
            flushPending();
            break;
        }

        const qsizetype open = opens.back();
        opens.pop_back();
        const QString inner = out.sliced(open + 1);
        const bool raw = !inner.isEmpty() && inner.back() == u'$';
        QString value;
        if (!resolvePlaceholder(*this, inner, noDialogs, value, false, quiet)) {
            // Kept as written, and not scanned again.
            out.truncate(open);
            out.append(u'[' + inner + u']');
            searchFrom = out.size();
            continue;
        }
        out.truncate(open);

        if (++replacements > maxReplacements || depth >= kMaxNesting
            || out.size() + pendingChars + value.size() > kMaxExpandedChars) {
            out.append(u'[' + inner + u']');
            flushPending();
            if (!noDialogs) {
                host().messageBox(QStringLiteral("Zu viele Ersetzungen von Platzhaltern!\r\n"
                                                 "Vermutlich enthält eine Variable ihren eigenen Platzhalter."),
                                  QStringLiteral("Fehler!"), Buttons::Ok, Icon::Error);
                state.StopRequested = true;
                noteFailure(2);
            }
            break;
        }
        if (raw) {
            appendScanned(value);
            searchFrom = out.size();
        } else if (!hasBracket(value)) {
            out.append(value); // scanning it again could find nothing
        } else {
            pendingChars += value.size();
            pending.append({std::move(value), 0, depth + 1});
        }
    }
    text = std::move(out);
}

// ---------------------------------------------------------------------------------------------
// Prepared expansion

namespace {

// Above this many characters the full scan takes over, with its limits and its message.
constexpr qsizetype kMaxPlannedChars = qsizetype(1) << 20;

using Step = ExpansionPlan::Step;
using Op = ExpansionPlan::Op;

// A placeholder of the table named by literal text: called directly, without looking it up again.
void setStaticEntry(Step &resolve, const Lookup &l, qsizetype nameEnd)
{
    resolve.entry = l.entry;
    resolve.text = l.name;
    resolve.nameEnd = nameEnd;
}

} // namespace

ExpansionPlan PlanExpansion(const QString &text)
{
    ExpansionPlan plan;
    plan.source = text;
    QString t = text;
    replaceCaretSequences(t);
    const qsizetype firstClose = t.indexOf(u']');
    if (firstClose < 0 || t.lastIndexOf(u'[', firstClose) < 0) {
        plan.generic = false;
        plan.plain = t == text;
        if (!plan.plain) {
            Step lit;
            lit.text = t;
            plan.steps.push_back(std::move(lit));
        }
        return plan;
    }

    // One frame per open "[": its steps and the number of pieces they leave.
    struct Frame {
        std::vector<Step> steps;
        int pieces = 0;
        QString literal;
        bool onlyLiteral = true;
        bool startsWithLiteral = false; // the first piece is literal text
    };
    std::vector<Frame> frames(1);
    const auto flush = [](Frame &f) {
        if (f.literal.isEmpty())
            return;
        Step lit;
        lit.text = std::move(f.literal);
        f.literal.clear();
        f.steps.push_back(std::move(lit));
        if (f.pieces++ == 0)
            f.startsWithLiteral = true;
    };
    const auto append = [](Frame &to, Frame &from) {
        for (Step &s : from.steps)
            to.steps.push_back(std::move(s));
        to.pieces += from.pieces;
    };

    for (qsizetype k = 0; k < t.size(); ++k) {
        const QChar c = t[k];
        if (c == u'[') {
            flush(frames.back());
            frames.back().onlyLiteral = false;
            frames.emplace_back();
        } else if (c != u']') {
            frames.back().literal.append(c);
        } else if (frames.size() == 1) {
            frames.back().literal.append(QStringView(t).sliced(k)); // an unmatched "]" ends expansion
            break;
        } else {
            Frame inner = std::move(frames.back());
            frames.pop_back();
            Frame &outer = frames.back();
            flush(outer);
            flush(inner);
            if (inner.steps.empty()) {
                inner.steps.emplace_back(); // "[]"
                inner.pieces = 1;
            }
            Step resolve;
            resolve.op = Op::Resolve;
            resolve.count = inner.pieces;
            const Step &first = inner.steps.front();
            if (inner.onlyLiteral) {
                if (first.text.endsWith(u'$'))
                    return plan; // a raw value is scanned for brackets again: generic
                const Lookup l = lookUp(first.text);
                if (l.entry) {
                    if (!l.entry->pure)
                        return plan;
                    if (!l.hasFormat)
                        setStaticEntry(resolve, l, l.key.indexOf(u' '));
                } else if (!l.hasFormat && !l.name.startsWith(u"DATEI.") && !l.name.startsWith(u"DRUCKER.")
                           && !l.name.startsWith(u"OLEOBJEKT.")
                           && !(l.key.size() >= 2 && l.key.startsWith(u'%') && l.key.endsWith(u'%'))) {
                    Step ref;
                    ref.op = Op::Variable;
                    ref.var.name = l.key;
                    outer.steps.push_back(std::move(ref));
                    if (outer.pieces++ == 0)
                        outer.startsWithLiteral = false;
                    outer.onlyLiteral = false;
                    continue;
                }
            } else if (inner.startsWithLiteral) {
                // The name ends at the first blank: when that lies in the leading text, the name
                // is known now.
                const qsizetype blank = first.text.indexOf(u' ');
                if (blank > 0 && !first.text.first(blank).contains(kFormatMark)) {
                    const Lookup l = lookUp(first.text.first(blank));
                    if (l.entry) {
                        if (!l.entry->pure)
                            return plan;
                        setStaticEntry(resolve, l, blank);
                    }
                }
            }
            append(outer, inner);
            outer.pieces -= inner.pieces;
            outer.steps.push_back(std::move(resolve));
            if (outer.pieces++ == 0)
                outer.startsWithLiteral = false;
            outer.onlyLiteral = false;
        }
    }
    // An unclosed "[" stays as text with whatever was found inside it.
    while (frames.size() > 1) {
        Frame inner = std::move(frames.back());
        frames.pop_back();
        Frame &outer = frames.back();
        outer.literal.append(u'[');
        flush(outer);
        flush(inner);
        append(outer, inner);
        outer.onlyLiteral = false;
    }
    flush(frames.back());
    plan.steps = std::move(frames.back().steps);
    plan.generic = false;
    return plan;
}

void Interpreter::ExpandPrepared(const ExpansionPlan &plan, QString &text, bool noDialogs)
{
    if (plan.plain) {
        text = plan.source;
        return;
    }
    if (!plan.generic) {
        QVarLengthArray<QString, 8> stack;
        qsizetype total = 0;
        const auto take = [&stack](int count) {
            if (count == 1) {
                QString last = std::move(stack.last());
                stack.removeLast();
                return last;
            }
            QString joined;
            qsizetype size = 0;
            for (qsizetype k = stack.size() - count; k < stack.size(); ++k)
                size += stack[k].size();
            joined.reserve(size);
            for (qsizetype k = stack.size() - count; k < stack.size(); ++k)
                joined.append(stack[k]);
            for (int k = 0; k < count; ++k)
                stack.removeLast();
            return joined;
        };
        bool ok = true;
        for (const Step &step : plan.steps) {
            if (step.op == Op::Literal) {
                stack.append(step.text);
                continue;
            }
            QString value;
            if (step.op == Op::Variable) {
                if (const QString *v = variables.find(step.var))
                    value = *v;
            } else if (step.entry) {
                // The argument is what follows the name's blank, built without the name.
                const qsizetype first = stack.size() - step.count;
                bool format = false;
                qsizetype size = 0;
                for (qsizetype k = first; k < stack.size(); ++k) {
                    format = format || stack[k].contains(kFormatMark);
                    size += stack[k].size();
                }
                qsizetype last = stack.size() - 1;
                while (last > first && stack[last].isEmpty())
                    --last;
                if (stack[last].endsWith(u'$')) {
                    ok = false; // a raw placeholder moves the search position: the full scan knows how
                    break;
                }
                if (format) {
                    const QString inner = take(step.count);
                    resolvePlaceholder(*this, inner, noDialogs, value, true);
                } else {
                    const PlaceholderEntry *entry = step.entry;
                    PlaceholderCall p{*this, step.text, {}, {}, noDialogs};
                    if (step.nameEnd >= 0) {
                        p.arg.reserve(size - step.nameEnd - 1);
                        p.arg.append(QStringView(stack[first]).sliced(step.nameEnd + 1));
                        for (qsizetype k = first + 1; k < stack.size(); ++k)
                            p.arg.append(stack[k]);
                        qsizetype lead = 0;
                        while (lead < p.arg.size() && p.arg[lead] == u' ')
                            ++lead;
                        p.arg.remove(0, lead);
                        while (!p.arg.isEmpty() && p.arg.back() == u' ')
                            p.arg.chop(1);
                    }
                    for (int k = 0; k < step.count; ++k)
                        stack.removeLast();
                    p.param = entry->param;
                    value = entry->fn(p);
                }
            } else {
                const QString inner = take(step.count);
                if (inner.endsWith(u'$') || !resolvePlaceholder(*this, inner, noDialogs, value, true)) {
                    ok = false;
                    break;
                }
            }
            total += value.size();
            if (total > kMaxPlannedChars || hasBracket(value)) {
                ok = false;
                break;
            }
            stack.append(std::move(value));
        }
        if (ok) {
            text = stack.isEmpty() ? QString() : take(int(stack.size()));
            return;
        }
    }
    text = plan.source;
    ExpandPlaceholders(text, noDialogs);
}

} // namespace velmo
