// The VBScript lexer.
#include "languages/vbscript/lexer.h"

#include <QHash>

#include <cmath>

namespace velmo::vbscript {

namespace {

// Keyword lookup uses lowercase keys, so callers must lowercase a word first; this is what makes
// keywords case-insensitive. "rem" is absent because the lexer treats it as a comment rather than
// a token.
const QHash<QString, Tok> &keywords()
{
    static const QHash<QString, Tok> map = {
        {QStringLiteral("and"), Tok::And}, {QStringLiteral("byref"), Tok::ByRef},
        {QStringLiteral("byval"), Tok::ByVal}, {QStringLiteral("call"), Tok::Call},
        {QStringLiteral("case"), Tok::Case}, {QStringLiteral("class"), Tok::Class},
        {QStringLiteral("const"), Tok::Const}, {QStringLiteral("dim"), Tok::Dim},
        {QStringLiteral("do"), Tok::Do}, {QStringLiteral("each"), Tok::Each},
        {QStringLiteral("else"), Tok::Else}, {QStringLiteral("elseif"), Tok::ElseIf},
        {QStringLiteral("empty"), Tok::Empty}, {QStringLiteral("end"), Tok::End},
        {QStringLiteral("eqv"), Tok::Eqv}, {QStringLiteral("erase"), Tok::Erase},
        {QStringLiteral("exit"), Tok::Exit}, {QStringLiteral("false"), Tok::False},
        {QStringLiteral("for"), Tok::For}, {QStringLiteral("function"), Tok::Function},
        {QStringLiteral("get"), Tok::Get}, {QStringLiteral("if"), Tok::If},
        {QStringLiteral("imp"), Tok::Imp}, {QStringLiteral("in"), Tok::In},
        {QStringLiteral("is"), Tok::Is}, {QStringLiteral("let"), Tok::Let},
        {QStringLiteral("loop"), Tok::Loop}, {QStringLiteral("mod"), Tok::Mod},
        {QStringLiteral("new"), Tok::New}, {QStringLiteral("next"), Tok::Next},
        {QStringLiteral("not"), Tok::Not}, {QStringLiteral("nothing"), Tok::Nothing},
        {QStringLiteral("null"), Tok::Null}, {QStringLiteral("on"), Tok::On},
        {QStringLiteral("option"), Tok::Option}, {QStringLiteral("or"), Tok::Or},
        {QStringLiteral("preserve"), Tok::Preserve}, {QStringLiteral("private"), Tok::Private},
        {QStringLiteral("property"), Tok::Property}, {QStringLiteral("public"), Tok::Public},
        {QStringLiteral("redim"), Tok::ReDim}, {QStringLiteral("select"), Tok::Select},
        {QStringLiteral("set"), Tok::Set}, {QStringLiteral("step"), Tok::Step},
        {QStringLiteral("stop"), Tok::Stop}, {QStringLiteral("sub"), Tok::Sub},
        {QStringLiteral("then"), Tok::Then}, {QStringLiteral("to"), Tok::To},
        {QStringLiteral("true"), Tok::True}, {QStringLiteral("until"), Tok::Until},
        {QStringLiteral("wend"), Tok::Wend}, {QStringLiteral("while"), Tok::While},
        {QStringLiteral("with"), Tok::With}, {QStringLiteral("xor"), Tok::Xor},
    };
    return map;
}

// Fills a VbError with the number, the text from errorText and a 1-based position, then throws it.
// It never returns, so any lexing error ends the whole call.
[[noreturn]] void fail(int number, int line, int column)
{
    VbError e;
    e.number = number;
    e.description = errorText(number);
    e.line = line;
    e.column = column;
    throw e;
}

// Only letters can start a name. This lets an underscore at the start be read as a line
// continuation instead.
bool nameStart(QChar c)
{
    return c.isLetter();
}

bool namePart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

// Scans src from left to right and replaces the contents of out with the tokens it finds. The last
// token is always Eof. Any error is thrown through fail, and out keeps the tokens pushed up to
// that point.
void lex(const QString &src, std::vector<Token> &out)
{
    out.clear();
    const qsizetype n = src.size();
    qsizetype p = 0;
    int line = 1;
    qsizetype lineStart = 0;
    // Stores the current line number and a 1-based column worked out from lineStart. The returned
    // reference is only valid until the next push, because push_back can reallocate the vector, so
    // callers use it at once.
    auto push = [&](Tok kind, qsizetype start) -> Token & {
        Token t;
        t.kind = kind;
        t.line = line;
        t.column = int(start - lineStart) + 1;
        out.push_back(std::move(t));
        return out.back();
    };
    // at must point at a CR or LF. A CR LF pair counts as one line: for "a\r\nb" with at=1, the
    // line count goes up once, lineStart becomes 3, and 3 is returned.
    auto newline = [&](qsizetype at) {
        // CR LF, LF and a lone CR all end a line.
        qsizetype q = at;
        if (src[q] == u'\r' && q + 1 < n && src[q + 1] == u'\n')
            ++q;
        ++line;
        lineStart = q + 1;
        return q + 1;
    };
    while (p < n) {
        const QChar c = src[p];
        // Tabs, spaces and the non-breaking space only separate tokens and produce nothing.
        if (c == u' ' || c == u'\t' || c == QChar(0xA0)) {
            ++p;
            continue;
        }
        if (c == u'\r' || c == u'\n' || c == QChar(0x2028) || c == QChar(0x2029)) {
            // Runs of line breaks, blank lines and comment-only lines fold into a single Newline
            // token. Input that starts with a line break therefore begins with a Newline token.
            if (out.empty() || out.back().kind != Tok::Newline)
                push(Tok::Newline, p);
            // The Unicode line and paragraph separators are one character wide, so they skip the
            // CR LF pairing.
            if (c == u'\r' || c == u'\n') {
                p = newline(p);
            } else {
                ++line;
                lineStart = ++p;
            }
            continue;
        }
        // The comment stops before the line break so that the next pass still emits the Newline
        // token that ends the statement.
        if (c == u'\'') {
            while (p < n && src[p] != u'\r' && src[p] != u'\n')
                ++p;
            continue;
        }
        // An underscore counts as a continuation only when no name character follows it.
        if (c == u'_' && (p + 1 >= n || !namePart(src[p + 1]))) {
            // A line continuation: " _" and the line end are skipped.
            qsizetype q = p + 1;
            while (q < n && (src[q] == u' ' || src[q] == u'\t'))
                ++q;
            // Consuming the line break here without pushing a Newline token lets the statement
            // carry on onto the next line. Anything else after the underscore, even a comment, is
            // an error at the underscore's column.
            if (q < n && (src[q] == u'\r' || src[q] == u'\n')) {
                p = newline(q);
                continue;
            }
            if (q >= n) {
                p = q;
                continue;
            }
            fail(1032, line, int(p - lineStart) + 1);
        }
        if (nameStart(c)) {
            const qsizetype s = p;
            while (p < n && namePart(src[p]))
                ++p;
            const QString word = src.mid(s, p - s);
            // Lowercasing is used only for matching; the token text keeps the source spelling.
            const QString lower = word.toLower();
            // Rem starts a comment only as a whole word, so "remark" is read as a name.
            if (lower == QLatin1String("rem")) {
                while (p < n && src[p] != u'\r' && src[p] != u'\n')
                    ++p;
                continue;
            }
            const auto it = keywords().constFind(lower);
            Token &t = push(it == keywords().cend() ? Tok::Name : *it, s);
            t.text = word;
            continue;
        }
        if (c == u'"') {
            const qsizetype s = p;
            QString text;
            ++p;
            // A doubled quote stands for one quote character, so "a""b" gives a"b. Reaching a line
            // break or the end of input before the closing quote fails at the opening quote's
            // column.
            for (;;) {
                if (p >= n || src[p] == u'\r' || src[p] == u'\n')
                    fail(1033, line, int(s - lineStart) + 1);
                if (src[p] == u'"') {
                    if (p + 1 < n && src[p + 1] == u'"') {
                        text += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                text += src[p++];
            }
            push(Tok::Literal, s).value = Value::text(std::move(text));
            continue;
        }
        // The text between the two # signs on the same line goes to parseDate. A missing closing #
        // or a rejected date fails at the first #.
        if (c == u'#') {
            const qsizetype s = p;
            qsizetype q = p + 1;
            while (q < n && src[q] != u'#' && src[q] != u'\r' && src[q] != u'\n')
                ++q;
            double d;
            if (q >= n || src[q] != u'#' || !parseDate(src.mid(p + 1, q - p - 1), d))
                fail(1032, line, int(s - lineStart) + 1);
            p = q + 1;
            push(Tok::Literal, s).value = Value::date(d);
            continue;
        }
        // A number may start with a dot, as in .5, except right after a Name or ')'. In those
        // places the dot is lexed as a Dot token for member access.
        const bool digitAfterDot = c == u'.' && p + 1 < n && src[p + 1].isDigit() &&
            (out.empty() || (out.back().kind != Tok::Name && out.back().kind != Tok::RParen));
        if ((c >= u'0' && c <= u'9') || digitAfterDot) {
            const qsizetype s = p;
            while (p < n && src[p] >= u'0' && src[p] <= u'9')
                ++p;
            bool isFloat = false;
            // A dot followed by a letter is left for a later Dot token rather than read as a
            // fraction.
            if (p < n && src[p] == u'.' && !(p + 1 < n && nameStart(src[p + 1]))) {
                isFloat = true;
                ++p;
                while (p < n && src[p] >= u'0' && src[p] <= u'9')
                    ++p;
            }
            // The exponent is taken only when at least one digit follows the optional sign. In
            // "2e" the e stays, and the letter check below then fails.
            if (p < n && (src[p] == u'e' || src[p] == u'E')) {
                qsizetype q = p + 1;
                if (q < n && (src[q] == u'+' || src[q] == u'-'))
                    ++q;
                if (q < n && src[q].isDigit()) {
                    isFloat = true;
                    p = q;
                    while (p < n && src[p].isDigit())
                        ++p;
                }
            }
            const QString digits = src.mid(s, p - s);
            Value v;
            bool ok = false;
            // Whole numbers up to 2147483647 become integers. 2147483648 does not fit, so ok is
            // reset and the value is reparsed as a double.
            if (!isFloat) {
                const qlonglong l = digits.toLongLong(&ok);
                if (ok && l <= 2147483647LL)
                    v = Value::integer(l);
                else
                    ok = false;
            }
            if (!ok) {
                const double d = digits.toDouble(&ok);
                // An overflow such as 1e999 gives infinity and is rejected.
                if (!ok || !std::isfinite(d))
                    fail(1031, line, int(s - lineStart) + 1);
                v = Value::dbl(d);
            }
            // One type-suffix character is skipped. It has no effect on the value.
            if (p < n && (src[p] == u'&' || src[p] == u'#' || src[p] == u'!' || src[p] == u'%'))
                ++p; // type suffix
            // A letter directly after a number, as in 12abc, fails at the letter's column.
            if (p < n && nameStart(src[p]))
                fail(1025, line, int(p - lineStart) + 1);
            push(Tok::Literal, s).value = v;
            continue;
        }
        // A & followed by H, O or a digit begins a hex or octal literal. Any other & falls through
        // to the Amp operator.
        if (c == u'&' && p + 1 < n && (src[p + 1] == u'H' || src[p + 1] == u'h' || src[p + 1] == u'O' || src[p + 1] == u'o' || src[p + 1].isDigit())) {
            const qsizetype s = p;
            // Without H or O the base stays 8, so &17 is 15.
            int base = 8;
            p += 1;
            if (src[p] == u'H' || src[p] == u'h') {
                base = 16;
                ++p;
            } else if (src[p] == u'O' || src[p] == u'o') {
                ++p;
            }
            const qsizetype ds = p;
            auto digit = [base](QChar d) {
                if (d >= u'0' && d <= u'7')
                    return true;
                return base == 16 && ((d >= u'8' && d <= u'9') || (d >= u'a' && d <= u'f') || (d >= u'A' && d <= u'F'));
            };
            while (p < n && digit(src[p]))
                ++p;
            bool ok = false;
            // An empty digit run, as with a lone &H, does not convert and fails, just like values
            // above 32 bits.
            const qulonglong v = src.mid(ds, p - ds).toULongLong(&ok, base);
            if (!ok || v > 0xFFFFFFFFull)
                fail(1031, line, int(s - lineStart) + 1);
            if (p < n && src[p] == u'&')
                ++p;
            // Values up to 0xFFFF are read as signed 16-bit and larger ones as signed 32-bit. So
            // &HFFFF gives -1, &H8000 gives -32768, &H10000 gives 65536 and &HFFFFFFFF gives -1.
            const std::int64_t sv = v <= 0xFFFF ? std::int64_t(std::int16_t(std::uint16_t(v))) : std::int64_t(std::int32_t(std::uint32_t(v)));
            push(Tok::Literal, s).value = Value::integer(sv);
            continue;
        }
        Tok kind;
        int len = 1;
        // At the end of input, next is a null QChar, so no two-character operator can match.
        const QChar next = p + 1 < n ? src[p + 1] : QChar();
        switch (c.unicode()) {
        case u':': kind = Tok::Colon; break;
        case u'(': kind = Tok::LParen; break;
        case u')': kind = Tok::RParen; break;
        case u',': kind = Tok::Comma; break;
        case u'.': kind = Tok::Dot; break;
        case u'+': kind = Tok::Plus; break;
        case u'-': kind = Tok::Minus; break;
        case u'*': kind = Tok::Star; break;
        case u'/': kind = Tok::Slash; break;
        case u'\\': kind = Tok::Backslash; break;
        case u'^': kind = Tok::Caret; break;
        case u'&': kind = Tok::Amp; break;
        case u'=': kind = Tok::Eq; break;
        case u'<':
            // Only <>, <= and >= are two characters wide; every other operator is a single
            // character.
            if (next == u'>') { kind = Tok::Ne; len = 2; }
            else if (next == u'=') { kind = Tok::Le; len = 2; }
            else kind = Tok::Lt;
            break;
        case u'>':
            if (next == u'=') { kind = Tok::Ge; len = 2; }
            else kind = Tok::Gt;
            break;
        default:
            // Any character not handled above fails at its own column.
            fail(1032, line, int(p - lineStart) + 1);
        }
        push(kind, p);
        p += len;
    }
    // Eof gets the column just past the last character, which lets the parser report errors at the
    // end of input.
    push(Tok::Eof, p);
}

} // namespace velmo::vbscript
