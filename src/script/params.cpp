// The splitting routines that take a parameter string apart. They run for every
// executed line, so they work on views and reuse the callers' buffers where they can.
#include "params.h"

#include <QVarLengthArray>

namespace velmo {

namespace {

constexpr char16_t kBlank = u' ';
constexpr char16_t kApostrophe = u'\'';
constexpr char16_t kQuote = u'"';

QStringView trimmedView(QStringView v)
{
    qsizetype from = 0;
    qsizetype to = v.size();
    while (from < to && v[from] == kBlank)
        ++from;
    while (to > from && v[to - 1] == kBlank)
        --to;
    return v.sliced(from, to - from);
}

// Makes dst hold src, keeping dst's own buffer when it has one that is not shared.
void assignView(QString &dst, QStringView src)
{
    const QChar *buf = dst.constData();
    const bool aliases = !dst.isNull() && src.data() >= buf && src.data() <= buf + dst.capacity();
    if (dst.isDetached() && !aliases && src.size() <= dst.capacity()) {
        dst.resize(0);
        dst.append(src);
    } else if (src.isEmpty()) {
        dst.clear();
    } else {
        dst = src.toString();
    }
}

// Keeps only text[from, to) of text, in place.
void keepRange(QString &text, qsizetype from, qsizetype to)
{
    if (to < text.size())
        text.truncate(to);
    if (from > 0)
        text.remove(0, from);
}

// Keeps text[from, to), trimmed of blanks unless keepBlanks.
void keepRange(QString &text, qsizetype from, qsizetype to, bool keepBlanks)
{
    if (!keepBlanks) {
        while (from < to && text.at(from) == kBlank)
            ++from;
        while (to > from && text.at(to - 1) == kBlank)
            --to;
    }
    keepRange(text, from, to);
}

void trimInPlace(QString &text)
{
    keepRange(text, 0, text.size(), false);
}

// First occurrence of separator at or after from that does not stand between a pair of double
// quotes (counted from `from`); -1 when there is none.
qsizetype indexOutsideQuotes(QStringView text, QStringView separator, qsizetype from)
{
    const QChar first = separator.front();
    bool inside = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!inside && c == first && text.sliced(i).startsWith(separator))
            return i;
        if (c == kQuote)
            inside = !inside;
    }
    return -1;
}

// Splits text at separator position pos (length sepLen): text keeps the part before it, the
// part after it goes to rest; pos < 0 means no separator.
void splitAt(QString &text, QString &rest, qsizetype pos, qsizetype sepLen, bool keepBlanks)
{
    if (pos < 0) {
        rest.clear();
        if (!keepBlanks)
            trimInPlace(text);
        return;
    }
    const QStringView after = QStringView(text).sliced(pos + sepLen);
    if (&rest != &text) {
        assignView(rest, keepBlanks ? after : trimmedView(after));
        keepRange(text, 0, pos, keepBlanks);
    } else {
        rest = (keepBlanks ? after : trimmedView(after)).toString();
    }
}

// Mirror of splitAt: first receives the part before pos, text keeps the part after it.
void takeAt(QString &text, QString &first, qsizetype pos, qsizetype sepLen, bool keepBlanks)
{
    if (pos < 0) {
        first.clear();
        return;
    }
    const QStringView before = QStringView(text).first(pos);
    if (&first != &text) {
        assignView(first, keepBlanks ? before : trimmedView(before));
        keepRange(text, pos + sepLen, text.size(), keepBlanks);
    } else {
        first = (keepBlanks ? before : trimmedView(before)).toString();
    }
}

inline char16_t foldCase(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    return char16_t(QChar::toCaseFolded(char32_t(c)));
}

} // namespace

QStringView TrimBlanksView(QStringView text)
{
    return trimmedView(text);
}

QString TrimBlanks(const QString &text)
{
    const QStringView trimmed = trimmedView(text);
    if (trimmed.size() == text.size())
        return text;
    return trimmed.toString();
}

void SplitFirst(QString &text, QString &rest, const QString &separator, bool keepBlanks)
{
    const qsizetype pos = separator.isEmpty() ? -1 : text.indexOf(separator);
    splitAt(text, rest, pos, separator.size(), keepBlanks);
}

void TakeFirst(QString &text, QString &first, const QString &separator, bool keepBlanks)
{
    const qsizetype pos = separator.isEmpty() ? -1 : text.indexOf(separator);
    takeAt(text, first, pos, separator.size(), keepBlanks);
}

void SplitOptions(QString &text, QString &options, bool keepBlanks)
{
    const qsizetype firstBar = text.indexOf(u'|');
    if (firstBar < 0) {
        options.clear();
        if (!keepBlanks)
            trimInPlace(text);
        return;
    }
    qsizetype cut = firstBar;
    if (text.lastIndexOf(u'|') != firstBar) {
        // Scan back towards the first "|"; apostrophes toggle an option value, and a "|"
        // inside a value is text. Reaching the first "|" takes that one.
        bool inside = false;
        for (qsizetype i = text.size() - 1; i > firstBar; --i) {
            const QChar c = text.at(i);
            if (c == kApostrophe) {
                inside = !inside;
            } else if (c == u'|' && !inside) {
                cut = i;
                break;
            }
        }
    }
    if (&options == &text) {
        options = text.sliced(cut + 1);
        return;
    }
    assignView(options, QStringView(text).sliced(cut + 1));
    keepRange(text, 0, cut, keepBlanks);
}

void SplitResultVariable(QString &text, QString &name)
{
    if (&name == &text) {
        const qsizetype pos = text.indexOf(u'=');
        if (pos >= 0)
            text.truncate(pos);
        return;
    }
    const qsizetype pos = text.indexOf(u'=');
    if (pos < 0) {
        name = std::move(text);
        text = QString();
        return;
    }
    assignView(name, QStringView(text).first(pos));
    text.remove(0, pos + 1);
}

void SplitFirstOutsideQuotes(QString &text, QString &rest, const QString &separator, bool keepBlanks)
{
    qsizetype pos = separator.isEmpty() ? -1 : text.indexOf(separator);
    if (pos > 0) {
        const qsizetype quote = QStringView(text).first(pos).indexOf(QChar(kQuote));
        if (quote >= 0)
            pos = indexOutsideQuotes(text, separator, quote);
    }
    splitAt(text, rest, pos, separator.size(), keepBlanks);
}

void TakeFirstOutsideQuotes(QString &text, QString &first, QChar separator, bool keepBlanks)
{
    qsizetype pos = -1;
    bool inside = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!inside && c == separator) {
            pos = i;
            break;
        }
        if (c == kQuote)
            inside = !inside;
    }
    takeAt(text, first, pos, 1, keepBlanks);
    if (&first != &text)
        Unquote(first);
    Unquote(text);
}

void Unquote(QString &text)
{
    const qsizetype n = text.size();
    if (n >= 2 && text.at(0) == kQuote && text.at(n - 1) == kQuote)
        keepRange(text, 1, n - 1);
}

bool NextOption(const QString &options, QChar &letter, QString &value, int &position)
{
    const qsizetype n = options.size();
    if (position < 0 || position >= n) {
        position = -1;
        return false;
    }
    letter = options.at(position).toUpper();
    qsizetype pos = position + 1;
    if (pos >= n || options.at(pos) != kApostrophe) {
        position = int(pos);
        assignView(value, QStringView());
        return true;
    }
    const qsizetype start = pos + 1;
    const qsizetype close = options.indexOf(kApostrophe, start);
    const qsizetype end = close < 0 ? n : close;
    // Position counts the characters consumed: through the closing apostrophe, or all of them.
    position = int(close < 0 ? n : close + 1);
    assignView(value, QStringView(options).sliced(start, end - start));
    return true;
}

QString GetOptionValue(const QString &options, QChar letter, bool *found)
{
    const QChar wanted = letter.toUpper();
    QChar current;
    QString value;
    int position = 0;
    while (NextOption(options, current, value, position)) {
        if (current == wanted) {
            if (found)
                *found = true;
            return value;
        }
    }
    if (found)
        *found = false;
    return QString();
}

void ReplaceAll(QString &text, const QString &find, const QString &replacement)
{
    const qsizetype m = find.size();
    const qsizetype n = text.size();
    if (m == 0 || n < m)
        return;

    // Knuth-Morris-Pratt over case-folded characters: linear in the text whatever the pattern.
    QVarLengthArray<char16_t, 64> pattern(m);
    for (qsizetype i = 0; i < m; ++i)
        pattern[i] = foldCase(find.at(i).unicode());
    QVarLengthArray<qsizetype, 64> border(m);
    border[0] = 0;
    for (qsizetype i = 1, k = 0; i < m; ++i) {
        while (k > 0 && pattern[i] != pattern[k])
            k = border[k - 1];
        if (pattern[i] == pattern[k])
            ++k;
        border[i] = k;
    }

    const char16_t *src = reinterpret_cast<const char16_t *>(text.constData());
    QString result;
    bool matched = false;
    qsizetype copiedUpTo = 0;
    qsizetype k = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = foldCase(src[i]);
        while (k > 0 && c != pattern[k])
            k = border[k - 1];
        if (c == pattern[k])
            ++k;
        if (k == m) {
            const qsizetype start = i + 1 - m;
            if (!matched) {
                matched = true;
                result.reserve(n);
            }
            result.append(QStringView(src + copiedUpTo, start - copiedUpTo));
            result.append(replacement);
            copiedUpTo = i + 1;
            k = 0; // occurrences do not overlap
        }
    }
    if (!matched)
        return;
    result.append(QStringView(src + copiedUpTo, n - copiedUpTo));
    text = std::move(result);
}

} // namespace velmo
