// The VBScript lexer: source text to tokens with line and column (both from 1).
#pragma once

#include "languages/vbscript/value.h"

#include <QString>

#include <vector>

namespace velmo::vbscript {

enum class Tok : std::uint8_t {
    Eof, Newline, Colon, Name, Literal,
    LParen, RParen, Comma, Dot, Plus, Minus, Star, Slash, Backslash, Caret, Amp,
    Eq, Ne, Lt, Gt, Le, Ge,
    // keywords
    And, ByRef, ByVal, Call, Case, Class, Const, Dim, Do, Each, Else, ElseIf, Empty, End, Eqv,
    Erase, Exit, False, For, Function, Get, If, Imp, In, Is, Let, Loop, Mod, New, Next, Not,
    Nothing, Null, On, Option, Or, Preserve, Private, Property, Public, ReDim, Select, Set,
    Step, Stop, Sub, Then, To, True, Until, Wend, While, With, Xor,
};

struct Token {
    Tok kind = Tok::Eof;
    int line = 1;
    int column = 1;
    QString text;  // the name or keyword as written
    Value value;   // literals
};

// Fills `tokens` (ending with Eof) or throws VbError with line and column.
void lex(const QString &source, std::vector<Token> &tokens);

} // namespace velmo::vbscript
