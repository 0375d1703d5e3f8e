// libFuzzer target for the splitting routines: every routine on the input (read as
// Latin-1 and as UTF-8), with the invariants that must hold when blanks are kept.
#include "script/params.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

using namespace velmo;

namespace {

// Aborts the process whenever an invariant fails, so libFuzzer records the current input as a
// crash.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Compares characters by Unicode case folding, one UTF-16 unit at a time, so the reference matches
// regardless of letter case: 'A' and 'a' fold to the same value.
char16_t fold(QChar c)
{
    return char16_t(QChar::toCaseFolded(char32_t(c.unicode())));
}

// Naive reference for ReplaceAll on short texts.
QString referenceReplace(const QString &text, const QString &find, const QString &replacement)
{
    // An empty find text leaves the text as it is; without this return the loop would match at
    // every position without moving forward past any character.
    if (find.isEmpty())
        return text;
    QString out;
    qsizetype i = 0;
    // Scans left to right and never overlaps matches: after a match it jumps past the whole find
    // text, so "aaa" with find "aa" and replacement "b" gives "ba".
    while (i < text.size()) {
        bool match = i + find.size() <= text.size();
        for (qsizetype j = 0; match && j < find.size(); ++j)
            match = fold(text[i + j]) == fold(find[j]);
        if (match) {
            out += replacement;
            i += find.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

void walkOptions(const QString &options)
{
    // Each step must move position forward, stay within the text and give a value shorter than the
    // whole text, and the step count is capped by the text length, so a call that does not advance
    // aborts instead of hanging.
    int position = 0;
    QChar letter;
    QString value;
    qsizetype steps = 0;
    int last = 0;
    while (NextOption(options, letter, value, position)) {
        check(position > last && position <= options.size());
        check(value.size() < options.size());
        last = position;
        check(++steps <= options.size());
    }
    // Once the options run out, position must be -1, and a further call must still return false.
    check(position == -1);
    check(!NextOption(options, letter, value, position));
    // For any non-empty text, asking for its own first character as a letter must report it as
    // found.
    if (!options.isEmpty()) {
        // The first option's letter is always found.
        bool found = false;
        GetOptionValue(options, options.front(), &found);
        check(found);
    }
}

void exerciseSeparator(const QString &input, const QString &separator)
{
    // Every routine runs twice, dropping and keeping blanks; the reassembly checks apply only when
    // blanks are kept, since dropping them may trim the pieces.
    for (bool keep : {false, true}) {
        QString text = input;
        QString other;
        SplitFirst(text, other, separator, keep);
        if (keep) {
            // When blanks are kept, SplitFirst must cut at the first occurrence: "a|b|c" with "|"
            // gives "a" and "b|c". Without an occurrence the text stays whole and other is empty;
            // an empty separator counts as never found.
            const qsizetype pos = separator.isEmpty() ? -1 : input.indexOf(separator);
            check(pos < 0 ? (text == input && other.isEmpty()) : text + separator + other == input);
        }

        text = input;
        TakeFirst(text, other, separator, keep);
        if (keep) {
            const qsizetype pos = separator.isEmpty() ? -1 : input.indexOf(separator);
            // TakeFirst gives the reverse split: other receives the leading field and text keeps
            // the rest after the separator.
            check(pos < 0 ? (text == input && other.isEmpty()) : other + separator + text == input);
        }

        text = input;
        SplitFirstOutsideQuotes(text, other, separator, keep);
        if (keep) {
            // Quotes may move the cut, so only reassembly is checked; with an empty other, the
            // text is either the whole input or the input without a trailing separator.
            check(other.isEmpty() ? (text == input || text + separator == input)
                                  : text + separator + other == input);
        }

        if (!separator.isEmpty()) {
            text = input;
            TakeFirstOutsideQuotes(text, other, separator.front(), keep);
            // Only a bound is checked here: the two pieces together are never longer than the
            // input.
            check(text.size() + other.size() <= input.size());
        }

        // Peeling every field off the front ends.
        text = input;
        qsizetype rounds = 0;
        // Each TakeFirst must use up a separator; the round count is capped by the input size, so
        // a text that stops shrinking aborts instead of looping forever.
        while (!separator.isEmpty() && text.contains(separator)) {
            TakeFirst(text, other, separator, keep);
            check(++rounds <= input.size());
        }
    }
}

void exercise(const QString &input)
{
    exerciseSeparator(input, QStringLiteral("|"));
    exerciseSeparator(input, QStringLiteral("="));
    exerciseSeparator(input, QStringLiteral(" "));
    // A separator taken from the input itself: with two or more characters it always occurs at
    // position 0.
    exerciseSeparator(input, input.left(2));
    exerciseSeparator(input, QString());

    for (bool keep : {false, true}) {
        QString text = input;
        QString options;
        SplitOptions(text, options, keep);
        if (keep) {
            check(input.contains(u'|') ? text + u'|' + options == input
                                       : (text == input && options.isEmpty()));
        }
        walkOptions(options);
    }

    QString text = input;
    QString name;
    SplitResultVariable(text, name);
    // The name is what comes before '=' and the text what follows; without '=', the whole input is
    // the name and the text is empty.
    check(input.contains(u'=') ? name + u'=' + text == input : (name == input && text.isEmpty()));

    text = input;
    Unquote(text);
    // Unquote either leaves the length alone or removes exactly two characters.
    check(text.size() == input.size() || text.size() == input.size() - 2);

    const QString trimmed = TrimBlanks(input);
    check(trimmed.isEmpty() || (trimmed.front() != u' ' && trimmed.back() != u' '));

    walkOptions(input);

    // ReplaceAll with a find text taken from the input; compare with the naive reference.
    const qsizetype findLength = input.isEmpty() ? 0 : input.front().unicode() % 5;
    const QString find = input.mid(1, findLength);
    const QString replacement = input.mid(1 + findLength, 3);
    text = input;
    ReplaceAll(text, find, replacement);
    if (input.size() <= 1024)
        check(text == referenceReplace(input, find, replacement));
    text = input;
    ReplaceAll(text, QStringLiteral("¶"), QStringLiteral("\r\n"));
    text = input;
    // Replacing the whole text by itself must give it back unchanged; an empty input gives an
    // empty find text, which changes nothing.
    ReplaceAll(text, text, text);
    check(input.isEmpty() ? text.isEmpty() : text == input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    // Latin-1 turns each byte into one character; UTF-8 gives a different text from the same bytes
    // wherever they form multi-byte or invalid sequences.
    exercise(QString::fromLatin1(bytes, qsizetype(size)));
    exercise(QString::fromUtf8(bytes, qsizetype(size)));
    return 0;
}
