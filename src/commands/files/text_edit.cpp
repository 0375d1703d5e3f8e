// "Bearbeite": find, replace, split and cut a text; every option works on the source text.
#include "file_commands.h"

#include "interpreter/expression.h"
#include "script/params.h"

#include <cmath>

namespace velmo {

namespace {

// 1-based position of find in text from start on, case-blind; 0 when absent. An empty find
// is found at start, as the language's search has it.
qsizetype findForward(const QString &text, const QString &find, qsizetype start)
{
    if (start < 1)
        start = 1;
    if (text.isEmpty() || start > text.size())
        return 0;
    if (find.isEmpty())
        return start;
    return text.indexOf(find, start - 1, Qt::CaseInsensitive) + 1;
}

// 1-based position of the last occurrence of find that ends at or before start (0: the end).
qsizetype findBackward(const QString &text, const QString &find, qsizetype start)
{
    if (start <= 0 || start > text.size())
        start = text.size();
    if (find.isEmpty())
        return start;
    const qsizetype from = start - find.size();
    if (from < 0)
        return 0;
    return text.lastIndexOf(find, from, Qt::CaseInsensitive) + 1;
}

qint64 roundedNumber(const QString &value)
{
    const double v = Calculate(value);
    if (!std::isfinite(v))
        return 0;
    return qint64(std::llround(qBound(-1e15, v, 1e15)));
}

// Trims and removes one pair of enclosing double quotes.
QString stripQuotes(const QString &text)
{
    QString t = TrimBlanks(text);
    if (t.size() >= 2 && t.front() == u'"' && t.back() == u'"')
        t = t.mid(1, t.size() - 2);
    return t;
}

} // namespace

QString EditText(const QString &source, const QString &options)
{
    QString result = source;
    QString search;
    bool searchSet = false;
    QString separator = QStringLiteral(" ");
    qsizetype position = 0;
    bool backwards = false;
    bool parts = false;
    const qsizetype length = source.size();

    QChar letter;
    QString value;
    int optionPosition = 0;
    while (NextOption(options, letter, value, optionPosition)) {
        switch (letter.unicode()) {
        case u'H': backwards = true; break;
        case u'P': {
            qint64 n = roundedNumber(value);
            if (n < 0)
                n = 0;
            else if (n > length)
                n = length + 1;
            position = backwards ? qMax<qint64>(0, length - n) : n;
            separator.clear(); // position mode
            break;
        }
        case u'D':
            search = value;
            searchSet = !value.isEmpty();
            result = QString::number(findForward(source, search, 1));
            break;
        case u'E': {
            result = source;
            ReplaceAll(result, search, value);
            break;
        }
        case u'T': separator = value.isEmpty() ? QStringLiteral(" ") : value; break;
        case u'U': parts = true; break;
        case u'N': {
            if (!parts || value.isEmpty())
                break;
            const qint64 n = roundedNumber(value);
            if (separator.isEmpty()) {
                // Position mode has no separator to cut at: every part is empty. Walking n parts
                // of nothing would only spin.
                result.clear();
                break;
            }
            QString rest = source;
            bool missing = false;
            for (qint64 i = 1; i < n; ++i) {
                const qsizetype p = findForward(rest, separator, 1);
                if (p == 0) {
                    missing = true;
                    break;
                }
                rest = rest.mid(p - 1 + separator.size());
            }
            if (missing) {
                result.clear();
            } else {
                const qsizetype p = findForward(rest, separator, 1);
                result = p == 0 ? rest : rest.left(p - 1);
            }
            break;
        }
        case u'L':
        case u'R': {
            if (searchSet)
                break;
            const bool left = letter == u'L';
            if (separator.isEmpty()) {
                result = left ? source.left(position) : source.mid(qMax<qsizetype>(position, 1) - 1);
                break;
            }
            const qsizetype p = backwards ? findBackward(source, separator, position)
                                          : findForward(source, separator, position == 0 ? 1 : position);
            if (p == 0)
                result = left ? source : QString();
            else
                result = left ? source.left(p - 1) : source.mid(p - 1 + separator.size());
            break;
        }
        case u'A': result = stripQuotes(result); break;
        default: break;
        }
    }
    return result;
}

void ExecBearbeite(Interpreter &ip, Exec &exec)
{
    QString text = exec.params;
    QString variable;
    SplitResultVariable(text, variable);
    QString options;
    SplitOptions(text, options, true);
    ip.SetVariable(TrimBlanks(variable), EditText(text, options));
}

} // namespace velmo
