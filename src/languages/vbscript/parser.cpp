// The VBScript parser: tokens to the syntax tree, with VBScript's operator precedence.
#include "languages/vbscript/ast.h"

namespace velmo::vbscript {

namespace {

// Recursive-descent parser over a token vector that ends in Eof. Each grammar rule is a method
// that reads from position p and either builds nodes or throws VbError through fail. Statement
// methods append to a Block. Expression methods return an ExprPtr whose depth field is kept up to
// date. The counters below track the enclosing procedure and loops, so Exit can be checked while
// parsing.
class Parser {
public:
    // Tokens are held by reference, so the vector must outlive the parser; parse keeps it alive on
    // its own stack for the whole run.
    explicit Parser(std::vector<Token> &tokens) : t(tokens) {}

    // The top-level loop skips separators and sends procedures to m->procedures and everything
    // else to m->top. Each statement must be followed by a newline, a colon or Eof. Moving m out
    // leaves the parser without a module, so this is meant to be called once per Parser.
    std::unique_ptr<Module> module()
    {
        m = std::make_unique<Module>();
        for (;;) {
            skipSeparators();
            if (at(Tok::Eof))
                break;
            if (startsProcedure()) {
                procedure();
                continue;
            }
            statement(m->top, false);
            endOfStatement(false);
        }
        return std::move(m);
    }

private:
    // Every token is read through peek and take, which both depend on the lexer's trailing Eof.
    std::vector<Token> &t;
    // Index of the current token; it only moves forward, except for the rewind in statement.
    size_t p = 0;
    // Module being built. Top-level statements, procedures, module constants and the Option
    // Explicit flag all land here.
    std::unique_ptr<Module> m;
    // Procedure whose body is being parsed, or null at top level. Const declarations go to its
    // consts, and Exit Sub / Exit Function are checked against its isFunction.
    Procedure *cur = nullptr;
    // loopFor and loopDo count the enclosing For / For Each and Do / While loops so Exit For and
    // Exit Do can be validated. depth counts the DepthGuards that are alive.
    int loopFor = 0, loopDo = 0, depth = 0;

    // Look-ahead is clamped to the last token, so peeking past the end yields Eof instead of
    // reading outside the vector. This requires a non-empty vector, which lex provides by always
    // appending Eof.
    const Token &peek(size_t k = 0) const { return t[std::min(p + k, t.size() - 1)]; }
    bool at(Tok k) const { return peek().kind == k; }
    bool atEnd() const { return at(Tok::Newline) || at(Tok::Colon) || at(Tok::Eof); }
    // Returns the current token and advances, but never beyond the last token, so repeated takes
    // at the end keep returning Eof. The returned reference stays valid because the vector is
    // never modified.
    const Token &take() { const Token &r = t[p]; if (p + 1 < t.size()) ++p; return r; }

    // Builds a VbError from the numbered message in errorText, an optional detail after a colon,
    // and the position of the given token, then throws it. Parsing stops at the first error.
    [[noreturn]] void fail(int number, const Token &at, const QString &detail = QString()) const
    {
        VbError e;
        e.number = number;
        e.description = errorText(number);
        if (!detail.isEmpty())
            e.description += QStringLiteral(": ") + detail;
        e.line = at.line;
        e.column = at.column;
        throw e;
    }
    // Consumes a token of kind k or reports error number at the offending token, so each caller
    // chooses the message for its own missing keyword.
    void expect(Tok k, int number)
    {
        if (!at(k))
            fail(number, peek());
        take();
    }
    // Blank lines and empty colon-separated statements are allowed between statements.
    void skipSeparators()
    {
        while (at(Tok::Newline) || at(Tok::Colon))
            take();
    }
    // With lineIf, Else may also end a statement, as in If a Then b Else c. Any other leftover
    // token is error 1025, end of statement expected.
    void endOfStatement(bool lineIf)
    {
        if (atEnd() || (lineIf && at(Tok::Else)))
            return;
        fail(1025, peek());
    }
    // Creates a node of type T stamped with the token's line and column, so errors at run time can
    // point back to the source.
    template <class T>
    std::unique_ptr<T> node(const Token &at)
    {
        auto n = std::make_unique<T>();
        n->line = at.line;
        n->column = at.column;
        return n;
    }
    // Keeps hostile nesting from exhausting the parser's own stack.
    struct DepthGuard {
        Parser &p;
        // Each guard raises depth for its own lifetime, and the destructor lowers it again. More
        // than 400 live guards fail with error 28, out of stack space. Statements, whole
        // expressions and each unary operator take one guard.
        DepthGuard(Parser &parser, const Token &at) : p(parser)
        {
            if (++p.depth > 400)
                p.fail(28, at);
        }
        ~DepthGuard() { --p.depth; }
    };

    // Looks ahead without consuming: an optional Public or Private, an optional name spelled
    // default in any case, then Sub, Function or Property. So Public x stays a declaration, while
    // Public Default Function f starts a procedure.
    bool startsProcedure() const
    {
        size_t k = 0;
        if (peek().kind == Tok::Public || peek().kind == Tok::Private)
            k = 1;
        if (peek(k).kind == Tok::Name && peek(k).text.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0)
            ++k;
        return peek(k).kind == Tok::Sub || peek(k).kind == Tok::Function || peek(k).kind == Tok::Property;
    }

    // Takes an identifier token and returns it as written; the error number can be chosen for
    // context, with 1010 (identifier expected) by default.
    QString name(int number = 1010)
    {
        if (!at(Tok::Name))
            fail(number, peek());
        return take().text;
    }

    // Parses a Sub or Function from its header to End Sub / End Function and appends it to
    // m->procedures. The recorded position is the procedure name's token, not the keyword.
    void procedure()
    {
        if (at(Tok::Public) || at(Tok::Private))
            take();
        // Only module calls this, after startsProcedure has confirmed that a name at this spot
        // reads default, so it is skipped without another check.
        if (at(Tok::Name))
            take(); // Default
        // Property passes startsProcedure only so that it can be rejected here with a clearer
        // message.
        if (at(Tok::Property))
            fail(1002, peek(), QStringLiteral("'Property' wird nicht unterstützt"));
        // After the checks above, head is the Sub or Function keyword, which decides isFunction.
        const Token &head = take();
        auto proc = std::make_unique<Procedure>();
        proc->isFunction = head.kind == Tok::Function;
        proc->line = peek().line;
        proc->column = peek().column;
        proc->name = name();
        proc->lower = proc->name.toLower();
        // An empty list () is allowed. A parameter may be marked ByVal or ByRef; otherwise byVal
        // keeps Param's own default. A trailing () after a parameter name is accepted as an array
        // mark and not stored.
        if (at(Tok::LParen)) {
            take();
            while (!at(Tok::RParen)) {
                Param prm;
                if (at(Tok::ByVal) || at(Tok::ByRef))
                    prm.byVal = take().kind == Tok::ByVal;
                prm.name = name();
                prm.lower = prm.name.toLower();
                if (at(Tok::LParen)) {
                    take();
                    expect(Tok::RParen, 1006);
                }
                proc->params.push_back(std::move(prm));
                if (!at(Tok::Comma))
                    break;
                take();
            }
            expect(Tok::RParen, 1006);
        }
        // The header must end its line or statement before the body begins.
        endOfStatement(false);
        // cur must be set before the body is parsed so that Const and Exit inside it see the
        // procedure; it is cleared again once End has been read.
        cur = proc.get();
        block(proc->body);
        // block stops at any closing token. Anything other than End there, such as a stray Next,
        // Loop or Eof, is reported as error 1014, End expected.
        const Token &end = peek();
        if (!at(Tok::End))
            fail(1014, end);
        take();
        // End must name the matching kind. For example, End Sub closing a Function gives 1015,
        // 'Function' expected.
        const Tok want = proc->isFunction ? Tok::Function : Tok::Sub;
        if (!at(want))
            fail(proc->isFunction ? 1015 : 1016, peek());
        take();
        endOfStatement(false);
        cur = nullptr;
        m->procedures.push_back(std::move(proc));
    }

    // Statements up to a token that closes the block (End, Else, Case, Loop, Next, Wend, Eof).
    void block(Block &out)
    {
        // Closing tokens are left unconsumed for the caller, which decides whether they fit. A
        // procedure header inside a block is error 1024, because procedures cannot nest.
        for (;;) {
            skipSeparators();
            switch (peek().kind) {
            case Tok::End: case Tok::Else: case Tok::ElseIf: case Tok::Case: case Tok::Loop:
            case Tok::Next: case Tok::Wend: case Tok::Eof:
                return;
            default:
                break;
            }
            if (startsProcedure())
                fail(1024, peek());
            statement(out, false);
            endOfStatement(false);
        }
    }

    // Parses one statement and appends its node, if it makes one, to out. With lineIf the
    // statement sits inside a single-line If, so Else may end it. The first token chooses the
    // form, and statements that start with a name fall through to the assignment-or-call parsing
    // at the bottom.
    void statement(Block &out, bool lineIf)
    {
        const Token &first = peek();
        // Nested blocks recurse through this method, so each statement level counts toward the
        // 400-guard limit.
        DepthGuard guard(*this, first);
        switch (first.kind) {
        // Public and Private at the start of a statement act like Dim, because procedure headers
        // have already been diverted by startsProcedure.
        case Tok::Dim: case Tok::Public: case Tok::Private: {
            take();
            auto s = node<DimStmt>(first);
            // Bounds are optional for Dim, so Dim a, b(3), c() is accepted.
            declarators(s->decls, false);
            out.push_back(std::move(s));
            return;
        }
        // ReDim needs bounds, and Preserve only sets a flag on the node.
        case Tok::ReDim: {
            take();
            auto s = node<ReDimStmt>(first);
            if (at(Tok::Preserve)) {
                take();
                s->preserve = true;
            }
            declarators(s->decls, true);
            out.push_back(std::move(s));
            return;
        }
        // Const produces no statement node. Each name = expression pair is stored in the current
        // procedure's consts, or the module's at top level; a Public or Private prefix is skipped
        // and does not change where it goes.
        case Tok::Const: {
            take();
            if (at(Tok::Public) || at(Tok::Private))
                take();
            for (;;) {
                ConstDecl c;
                c.line = peek().line;
                c.column = peek().column;
                c.name = name();
                c.lower = c.name.toLower();
                expect(Tok::Eq, 1011);
                c.value = expression();
                (cur ? cur->consts : m->consts).push_back(std::move(c));
                if (!at(Tok::Comma))
                    break;
                take();
            }
            return;
        }
        // The target is a full chain, so Set a.b(1) = x is accepted. Only Set marks isSet, and Let
        // behaves like a plain assignment.
        case Tok::Set: case Tok::Let: {
            take();
            auto s = node<AssignStmt>(first);
            s->isSet = first.kind == Tok::Set;
            s->target = chain();
            expect(Tok::Eq, 1011);
            s->value = expression();
            out.push_back(std::move(s));
            return;
        }
        // After Call, the chain's parentheses are the argument list, so Call Foo(x) is not
        // rewritten into a parenthesised value the way Foo (x) is below.
        case Tok::Call: {
            take();
            auto s = node<CallStmt>(first);
            s->call = chain();
            out.push_back(std::move(s));
            return;
        }
        case Tok::If: ifStatement(out); return;
        case Tok::For: forStatement(out); return;
        case Tok::Do: doStatement(out); return;
        // While ... Wend is stored as a DoStmt with the condition at the start and While sense. It
        // counts as a Do loop, so Exit Do is accepted inside it.
        case Tok::While: {
            take();
            auto s = node<DoStmt>(first);
            s->condition = expression();
            ++loopDo;
            block(s->body);
            --loopDo;
            expect(Tok::Wend, 1018);
            out.push_back(std::move(s));
            return;
        }
        case Tok::Select: selectStatement(out); return;
        // Exit Sub is valid only inside a Sub, Exit Function only inside a Function, and Exit For
        // / Exit Do only inside a matching loop. Anything else is error 1039, reported at the Exit
        // token.
        case Tok::Exit: {
            take();
            auto s = node<ExitStmt>(first);
            const Token &what = peek();
            switch (what.kind) {
            case Tok::Sub:
                if (!cur || cur->isFunction)
                    fail(1039, first);
                s->what = ExitStmt::Sub;
                break;
            case Tok::Function:
                if (!cur || !cur->isFunction)
                    fail(1039, first);
                s->what = ExitStmt::Function;
                break;
            case Tok::For:
                if (!loopFor)
                    fail(1039, first);
                s->what = ExitStmt::For;
                break;
            case Tok::Do:
                if (!loopDo)
                    fail(1039, first);
                s->what = ExitStmt::Do;
                break;
            default:
                fail(1039, first);
            }
            take();
            out.push_back(std::move(s));
            return;
        }
        // Only On Error Resume Next (resumeNext true) and On Error GoTo 0 (resumeNext left unset)
        // are accepted. Error, Resume and GoTo are plain Name tokens, compared without regard to
        // case.
        case Tok::On: {
            take();
            if (!(at(Tok::Name) && peek().text.compare(QLatin1String("error"), Qt::CaseInsensitive) == 0))
                fail(1002, peek());
            take();
            auto s = node<OnErrorStmt>(first);
            if (at(Tok::Name) && peek().text.compare(QLatin1String("resume"), Qt::CaseInsensitive) == 0) {
                take();
                expect(Tok::Next, 1002);
                s->resumeNext = true;
            } else if (at(Tok::Name) && peek().text.compare(QLatin1String("goto"), Qt::CaseInsensitive) == 0) {
                take();
                // The target must be a literal whose value is the Integer 0. Labels and other
                // numbers are rejected with a message.
                if (!(at(Tok::Literal) && peek().value.type == VT::Integer && peek().value.i == 0))
                    fail(1002, peek(), QStringLiteral("nur 'On Error GoTo 0' wird unterstützt"));
                take();
            } else {
                fail(1002, peek());
            }
            out.push_back(std::move(s));
            return;
        }
        // Option Explicit only sets the module flag and makes no node. It is accepted wherever a
        // statement may stand, including inside procedures.
        case Tok::Option: {
            take();
            if (!(at(Tok::Name) && peek().text.compare(QLatin1String("explicit"), Qt::CaseInsensitive) == 0))
                fail(1002, peek());
            take();
            m->optionExplicit = true;
            return;
        }
        // Erase takes a comma list of plain names, with no member access or indexes.
        case Tok::Erase: {
            take();
            auto s = node<EraseStmt>(first);
            for (;;) {
                s->targets.push_back(nameExpr());
                if (!at(Tok::Comma))
                    break;
                take();
            }
            out.push_back(std::move(s));
            return;
        }
        // Stop is accepted and dropped without a node.
        case Tok::Stop:
            take();
            return;
        // These keywords are recognised only to reject them with a message naming the keyword as
        // written.
        case Tok::Class: case Tok::With: case Tok::Property:
            fail(1002, first, QStringLiteral("'") + first.text + QStringLiteral("' wird nicht unterstützt"));
        case Tok::Name:
            break;
        default:
            fail(1024, first);
        }
        // An assignment, or a call with or without parentheses.
        const size_t start = p;
        // The name is first read as a complete chain. The saved position start lets the same
        // tokens be parsed again as a call whose arguments are not in parentheses.
        ExprPtr target = chain();
        // A following = makes this an assignment without Let or Set. At statement level, = is
        // never read as a comparison.
        if (at(Tok::Eq)) {
            take();
            auto s = node<AssignStmt>(first);
            s->target = std::move(target);
            s->value = expression();
            out.push_back(std::move(s));
            return;
        }
        auto s = node<CallStmt>(first);
        // The chain ended the statement, as with Foo, obj.Method or Foo(x), so the chain itself is
        // the call.
        if (atEnd() || (lineIf && at(Tok::Else))) {
            // "Foo (x)": the parentheses make x a value, as for any Sub call without Call.
            if (target->kind == EK::Call) {
                // With exactly one non-empty argument, Foo (x) becomes a call of Foo with
                // ParenExpr(x), so x is passed as a value. Foo(a, b), Foo() and Foo(,) keep their
                // arguments unchanged.
                auto *call = static_cast<CallExpr *>(target.get());
                if (call->args.size() == 1 && call->args[0]->kind != EK::Missing) {
                    auto paren = node<ParenExpr>(first);
                    paren->inner = std::move(call->args[0]);
                    call->args[0] = std::move(paren);
                }
            }
            s->call = std::move(target);
        } else {
            // More tokens follow, as in Foo 1, 2 or Foo (1) + 2, 3. The parser rewinds and reads
            // only the head with chain(true), which leaves a leading argument group unread, then
            // parses the rest as arguments up to the end of the statement.
            p = start;
            auto call = node<CallExpr>(first);
            call->target = chain(true);
            arguments(call->args, Tok::Eof, lineIf);
            s->call = std::move(call);
        }
        out.push_back(std::move(s));
    }

    // Parses name, name(bounds) and so on into decls. Empty parentheses mark an array with no
    // bounds. needBounds, used by ReDim, rejects both that and plain names with error 1005. Each
    // bound is an arbitrary expression.
    void declarators(std::vector<Declarator> &decls, bool needBounds)
    {
        for (;;) {
            Declarator d;
            d.name = nameExpr();
            if (at(Tok::LParen)) {
                take();
                d.isArray = true;
                while (!at(Tok::RParen)) {
                    d.bounds.push_back(expression());
                    if (!at(Tok::Comma))
                        break;
                    take();
                }
                expect(Tok::RParen, 1006);
            }
            if (needBounds && d.bounds.empty())
                fail(1005, peek());
            decls.push_back(std::move(d));
            if (!at(Tok::Comma))
                break;
            take();
        }
    }

    // Keeps the name as written for messages and a lowercase copy for lookups that ignore case.
    std::unique_ptr<NameExpr> nameExpr()
    {
        const Token &tok = peek();
        auto n = node<NameExpr>(tok);
        n->name = name();
        n->lower = n->name.toLower();
        return n;
    }

    // The block form is used when Then is followed by a newline or a colon, so If c Then: x is a
    // block If that needs End If. Any other token after Then starts the single-line form.
    void ifStatement(Block &out)
    {
        const Token &first = take();
        auto s = node<IfStmt>(first);
        ExprPtr cond = expression();
        expect(Tok::Then, 1017);
        if (at(Tok::Newline) || at(Tok::Colon)) {
            Block body;
            block(body);
            s->branches.emplace_back(std::move(cond), std::move(body));
            // ElseIf branches are kept in source order after the first branch, and the Else block
            // goes to otherwise. End must follow: a missing End is 1014, and End not followed by
            // If is 1012.
            while (at(Tok::ElseIf)) {
                take();
                ExprPtr c = expression();
                expect(Tok::Then, 1017);
                Block b;
                block(b);
                s->branches.emplace_back(std::move(c), std::move(b));
            }
            if (at(Tok::Else)) {
                take();
                block(s->otherwise);
            }
            if (!at(Tok::End))
                fail(1014, peek());
            take();
            expect(Tok::If, 1012);
        } else {
            Block body;
            lineStatements(body);
            s->branches.emplace_back(std::move(cond), std::move(body));
            if (at(Tok::Else)) {
                take();
                lineStatements(s->otherwise);
            }
            // Tolerate a closing "End If" on the same line.
            if (at(Tok::End) && peek(1).kind == Tok::If) {
                take();
                take();
            }
        }
        out.push_back(std::move(s));
    }

    // The statements of a single-line If: up to Else or the end of the line.
    void lineStatements(Block &out)
    {
        // Stops before a newline, Eof, Else or an End If without consuming it, so ifStatement can
        // see which one came. A colon continues with the next statement on the same line.
        for (;;) {
            if (at(Tok::Newline) || at(Tok::Eof) || at(Tok::Else) || (at(Tok::End) && peek(1).kind == Tok::If))
                return;
            statement(out, true);
            if (at(Tok::Colon)) {
                take();
                continue;
            }
            endOfStatement(true);
        }
    }

    // Handles both For Each var In expr ... Next and For var = from To to [Step s] ... Next, where
    // step stays null when Step is absent. Both forms count as For loops for Exit For.
    void forStatement(Block &out)
    {
        const Token &first = take();
        if (at(Tok::Each)) {
            take();
            auto s = node<ForEachStmt>(first);
            s->var = nameExpr();
            expect(Tok::In, 1046);
            s->collection = expression();
            ++loopFor;
            block(s->body);
            --loopFor;
            closeNext();
            out.push_back(std::move(s));
            return;
        }
        auto s = node<ForStmt>(first);
        s->var = nameExpr();
        expect(Tok::Eq, 1011);
        s->from = expression();
        expect(Tok::To, 1013);
        s->to = expression();
        if (at(Tok::Step)) {
            take();
            s->step = expression();
        }
        ++loopFor;
        block(s->body);
        --loopFor;
        closeNext();
        out.push_back(std::move(s));
    }

    // The optional name after Next is consumed without being compared to the loop variable.
    void closeNext()
    {
        expect(Tok::Next, 1020);
        if (at(Tok::Name))
            take();
    }

    // The condition may follow Do or Loop but not both; a second condition is error 1025. With
    // neither, condition stays null. until records Until rather than While, and atStart is cleared
    // for a trailing condition.
    void doStatement(Block &out)
    {
        const Token &first = take();
        auto s = node<DoStmt>(first);
        if (at(Tok::While) || at(Tok::Until)) {
            s->until = take().kind == Tok::Until;
            s->condition = expression();
        }
        ++loopDo;
        block(s->body);
        --loopDo;
        expect(Tok::Loop, 1019);
        if (at(Tok::While) || at(Tok::Until)) {
            if (s->condition)
                fail(1025, peek());
            s->until = take().kind == Tok::Until;
            s->condition = expression();
            s->atStart = false;
        }
        out.push_back(std::move(s));
    }

    // Parses Select Case subject, then Case clauses until End Select. Each clause is a comma list
    // of items: Is op value, a To b, or a plain value. Case Else ends the clause loop, so any Case
    // after it leads to error 1021.
    void selectStatement(Block &out)
    {
        const Token &first = take();
        expect(Tok::Case, 1021);
        auto s = node<SelectStmt>(first);
        s->subject = expression();
        endOfStatement(false);
        // Only separators may stand between the Select line and the first Case; any other token
        // falls through to the End check.
        skipSeparators();
        while (at(Tok::Case)) {
            take();
            if (at(Tok::Else)) {
                take();
                s->hasElse = true;
                block(s->otherwise);
                break;
            }
            SelectStmt::Case c;
            for (;;) {
                CaseItem item;
                if (at(Tok::Is)) {
                    take();
                    item.kind = CaseItem::Is;
                    switch (peek().kind) {
                    case Tok::Eq: item.op = Op::Eq; break;
                    case Tok::Ne: item.op = Op::Ne; break;
                    case Tok::Lt: item.op = Op::Lt; break;
                    case Tok::Gt: item.op = Op::Gt; break;
                    case Tok::Le: item.op = Op::Le; break;
                    case Tok::Ge: item.op = Op::Ge; break;
                    default: fail(1002, peek());
                    }
                    take();
                    // After Is op, the operand is parsed at concatenation level, one below
                    // comparison, so it cannot itself contain a comparison.
                    item.a = concat();
                } else {
                    item.a = expression();
                    if (at(Tok::To)) {
                        take();
                        item.kind = CaseItem::Range;
                        item.b = expression();
                    }
                }
                c.items.push_back(std::move(item));
                if (!at(Tok::Comma))
                    break;
                take();
            }
            // A clause body runs until the next Case or End, which block leaves for this loop.
            block(c.body);
            s->cases.push_back(std::move(c));
        }
        // When End Select is missing, the error is 1014 at Eof and 1021 at any other token, such
        // as a Case after Case Else.
        if (!at(Tok::End))
            fail(at(Tok::Eof) ? 1014 : 1021, peek());
        take();
        expect(Tok::Select, 1022);
        out.push_back(std::move(s));
    }

    // name { "(" args ")" | "." member }. With `head`, a final argument group that the
    // statement's own arguments begin with is left alone: "Foo (1) + 2, 3".
    ExprPtr chain(bool head = false)
    {
        // Starts from a name and extends it by call groups and member accesses from left to right,
        // so a.b(1).c becomes Member(Call(Member(a, b), [1]), c). Every wrapper node takes the
        // start position of the whole chain rather than that of its own token.
        ExprPtr e = nameExpr();
        for (;;) {
            if (at(Tok::LParen)) {
                // In head mode, a group that does not continue the chain is left unread for the
                // statement's arguments.
                if (head && !groupContinuesChain())
                    return e;
                const Token &open = take();
                auto call = node<CallExpr>(open);
                call->line = e->line;
                call->column = e->column;
                call->target = std::move(e);
                arguments(call->args, Tok::RParen, false);
                expect(Tok::RParen, 1006);
                // A call's depth is one more than the deepest of its target and its arguments.
                int d = call->target->depth;
                for (const ExprPtr &a : call->args)
                    d = std::max(d, a->depth);
                call->depth = deeper(d, open);
                e = std::move(call);
            } else if (at(Tok::Dot)) {
                const Token &dot = take();
                const Token &member = peek();
                // Any token that carries text may be a member name, which lets keywords follow the
                // dot. A token without text is error 1010.
                if (member.text.isEmpty())
                    fail(1010, member);
                take();
                auto mem = node<MemberExpr>(dot);
                mem->line = e->line;
                mem->column = e->column;
                mem->object = std::move(e);
                mem->name = member.text;
                mem->lower = member.text.toLower();
                mem->depth = deeper(mem->object->depth, member);
                e = std::move(mem);
            } else {
                return e;
            }
        }
    }

    // Scans from the '(' at p to its matching ')' and reports whether the chain goes on after it
    // with '.', '(' or '='. In Foo (1) + 2, 3 the ')' is followed by '+', so the group becomes
    // part of the first argument. Reaching a newline, colon or Eof first returns false.
    bool groupContinuesChain() const
    {
        int level = 0;
        for (size_t k = p; k < t.size(); ++k) {
            const Tok kind = t[k].kind;
            if (kind == Tok::LParen)
                ++level;
            else if (kind == Tok::RParen && --level == 0)
                return k + 1 < t.size() && (t[k + 1].kind == Tok::Dot || t[k + 1].kind == Tok::LParen ||
                                            t[k + 1].kind == Tok::Eq);
            else if (kind == Tok::Newline || kind == Tok::Colon || kind == Tok::Eof)
                return false;
        }
        return false;
    }

    // Arguments up to `close` (or the statement's end); empty places become Missing.
    void arguments(std::vector<ExprPtr> &args, Tok close, bool lineIf)
    {
        // Empty places become Missing nodes: Foo 1, , 3 gives three arguments with the middle one
        // Missing, and a trailing comma adds a final Missing. If close or the end of the statement
        // comes first, args stays empty.
        auto done = [&] { return at(close) || atEnd() || (lineIf && at(Tok::Else)); };
        if (done())
            return;
        for (;;) {
            if (at(Tok::Comma) || done()) {
                args.push_back(node<Expr>(peek(), EK::Missing));
            } else {
                args.push_back(expression());
            }
            if (!at(Tok::Comma))
                break;
            take();
        }
    }
    // Creates a bare Expr of the given kind at the token's position; it is used for Missing
    // argument places.
    template <class T>
    std::unique_ptr<Expr> node(const Token &at, EK kind)
    {
        auto n = std::make_unique<Expr>(kind);
        n->line = at.line;
        n->column = at.column;
        return n;
    }

    // Long chains such as 1 + 1 + ... make deep trees even without nesting; every walk over
    // the tree recurses that deep, so the depth is bounded here.
    int deeper(int below, const Token &at) const
    {
        // Once a subtree is 1000 levels deep, adding another level fails with error 28.
        if (below >= 1000)
            fail(28, at);
        return below + 1;
    }

    // The loops of the binary levels pass the growing tree back in as l, so n operators of one
    // level make a left spine n levels deep; that spine is what deeper caps.
    ExprPtr binary(Op op, ExprPtr l, ExprPtr r, const Token &at)
    {
        auto b = node<BinaryExpr>(at);
        b->op = op;
        b->left = std::move(l);
        b->right = std::move(r);
        b->depth = deeper(std::max(b->left->depth, b->right->depth), at);
        return b;
    }

public:
    // Precedence from loosest to tightest: Imp, Eqv, Xor, Or, And, Not, comparisons and Is, &, +
    // and -, Mod, \, * and /, unary sign, ^. Each binary level loops, so operators of the same
    // level group to the left: a - b - c is (a - b) - c.
    ExprPtr expression() { DepthGuard g(*this, peek()); return imp(); }

private:
    ExprPtr imp()
    {
        ExprPtr l = eqv();
        while (at(Tok::Imp)) { const Token &o = take(); l = binary(Op::Imp, std::move(l), eqv(), o); }
        return l;
    }
    ExprPtr eqv()
    {
        ExprPtr l = xorOp();
        while (at(Tok::Eqv)) { const Token &o = take(); l = binary(Op::Eqv, std::move(l), xorOp(), o); }
        return l;
    }
    ExprPtr xorOp()
    {
        ExprPtr l = orOp();
        while (at(Tok::Xor)) { const Token &o = take(); l = binary(Op::Xor, std::move(l), orOp(), o); }
        return l;
    }
    ExprPtr orOp()
    {
        ExprPtr l = andOp();
        while (at(Tok::Or)) { const Token &o = take(); l = binary(Op::Or, std::move(l), andOp(), o); }
        return l;
    }
    ExprPtr andOp()
    {
        ExprPtr l = notOp();
        while (at(Tok::And)) { const Token &o = take(); l = binary(Op::And, std::move(l), notOp(), o); }
        return l;
    }
    // Not recurses into itself and takes a whole comparison as its operand, so Not a = b means Not
    // (a = b), and Not Not x nests.
    ExprPtr notOp()
    {
        if (at(Tok::Not)) {
            const Token &o = take();
            DepthGuard g(*this, o);
            auto u = node<UnaryExpr>(o);
            u->op = Op::Not;
            u->operand = notOp();
            u->depth = deeper(u->operand->depth, o);
            return u;
        }
        return comparison();
    }
    // Is shares this level with = and <>. Comparisons chain to the left, so a < b < c is (a < b) <
    // c.
    ExprPtr comparison()
    {
        ExprPtr l = concat();
        for (;;) {
            Op op;
            switch (peek().kind) {
            case Tok::Eq: op = Op::Eq; break;
            case Tok::Ne: op = Op::Ne; break;
            case Tok::Lt: op = Op::Lt; break;
            case Tok::Gt: op = Op::Gt; break;
            case Tok::Le: op = Op::Le; break;
            case Tok::Ge: op = Op::Ge; break;
            case Tok::Is: op = Op::Is; break;
            default: return l;
            }
            const Token &o = take();
            l = binary(op, std::move(l), concat(), o);
        }
    }
    ExprPtr concat()
    {
        ExprPtr l = additive();
        while (at(Tok::Amp)) { const Token &o = take(); l = binary(Op::Concat, std::move(l), additive(), o); }
        return l;
    }
    ExprPtr additive()
    {
        ExprPtr l = modulo();
        while (at(Tok::Plus) || at(Tok::Minus)) {
            const Token &o = take();
            l = binary(o.kind == Tok::Plus ? Op::Add : Op::Sub, std::move(l), modulo(), o);
        }
        return l;
    }
    ExprPtr modulo()
    {
        ExprPtr l = intDiv();
        while (at(Tok::Mod)) { const Token &o = take(); l = binary(Op::Mod, std::move(l), intDiv(), o); }
        return l;
    }
    ExprPtr intDiv()
    {
        ExprPtr l = multiplicative();
        while (at(Tok::Backslash)) { const Token &o = take(); l = binary(Op::IntDiv, std::move(l), multiplicative(), o); }
        return l;
    }
    ExprPtr multiplicative()
    {
        ExprPtr l = unary();
        while (at(Tok::Star) || at(Tok::Slash)) {
            const Token &o = take();
            l = binary(o.kind == Tok::Star ? Op::Mul : Op::Div, std::move(l), unary(), o);
        }
        return l;
    }
    // A sign binds looser than ^, so -2 ^ 2 is -(2 ^ 2). Repeated signs such as --x nest, each
    // taking a DepthGuard.
    ExprPtr unary()
    {
        if (at(Tok::Minus) || at(Tok::Plus)) {
            const Token &o = take();
            DepthGuard g(*this, o);
            auto u = node<UnaryExpr>(o);
            u->op = o.kind == Tok::Minus ? Op::Neg : Op::Plus;
            u->operand = unary();
            u->depth = deeper(u->operand->depth, o);
            return u;
        }
        return power();
    }
    // ^ groups to the left, so 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2. The exponent may carry one sign right
    // before its primary, as in 2 ^ -1. A second sign reaches primary and fails with 1023.
    ExprPtr power()
    {
        ExprPtr l = primary();
        while (at(Tok::Caret)) {
            const Token &o = take();
            ExprPtr r;
            if (at(Tok::Minus) || at(Tok::Plus)) {
                const Token &s = take();
                auto u = node<UnaryExpr>(s);
                u->op = s.kind == Tok::Minus ? Op::Neg : Op::Plus;
                u->operand = primary();
                u->depth = deeper(u->operand->depth, s);
                r = std::move(u);
            } else {
                r = primary();
            }
            l = binary(Op::Pow, std::move(l), std::move(r), o);
        }
        return l;
    }
    ExprPtr primary()
    {
        // The keyword literals are turned into values here, while number and string literals
        // arrive already converted by the lexer.
        const Token &tok = peek();
        switch (tok.kind) {
        case Tok::Literal: {
            take();
            auto l = node<LiteralExpr>(tok);
            l->value = tok.value;
            return l;
        }
        // Empty leaves the literal with a default-constructed Value, and Nothing becomes an object
        // value holding a null pointer.
        case Tok::True: case Tok::False: case Tok::Empty: case Tok::Null: case Tok::Nothing: {
            take();
            auto l = node<LiteralExpr>(tok);
            if (tok.kind == Tok::True || tok.kind == Tok::False)
                l->value = Value::boolean(tok.kind == Tok::True);
            else if (tok.kind == Tok::Null)
                l->value = Value::null();
            else if (tok.kind == Tok::Nothing)
                l->value = Value::object(nullptr);
            return l;
        }
        // The ParenExpr node is kept instead of returning the inner expression, so later stages
        // can tell a parenthesised value apart.
        case Tok::LParen: {
            take();
            auto paren = node<ParenExpr>(tok);
            paren->inner = expression();
            expect(Tok::RParen, 1006);
            paren->depth = deeper(paren->inner->depth, tok);
            return paren;
        }
        // A name always goes through chain, so calls and member accesses can appear anywhere
        // inside an expression.
        case Tok::Name:
            return chain();
        case Tok::New:
            fail(1002, tok, QStringLiteral("'New' wird nicht unterstützt"));
        default:
            fail(1023, tok);
        }
    }
};

} // namespace

// Lexes the whole source, then parses it. Lexer and parser errors both surface as VbError with a
// line and column. The token vector lives on this frame until the module is returned, which the
// parser's reference relies on.
std::unique_ptr<Module> parse(const QString &source)
{
    std::vector<Token> tokens;
    lex(source, tokens);
    Parser parser(tokens);
    return parser.module();
}

} // namespace velmo::vbscript
