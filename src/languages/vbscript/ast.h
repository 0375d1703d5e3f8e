// The syntax tree of VBScript code: the parser builds it, the compiler resolves its names to
// slots, and the engine walks it.
#pragma once

#include "languages/vbscript/lexer.h"
#include "languages/vbscript/value.h"

#include <QString>

#include <memory>
#include <vector>

namespace velmo::vbscript {

enum class EK : std::uint8_t { Literal, Name, Call, Member, Unary, Binary, Paren, Missing };

// What a name stands for once the compiler has seen every declaration.
enum class Ref : std::uint8_t {
    Unresolved, Local, Global, Proc, Builtin, VelmoMember, ErrObject, VelmoObject, Undefined,
};

enum class Op : std::uint8_t {
    Add, Sub, Mul, Div, IntDiv, Mod, Pow, Concat, Eq, Ne, Lt, Gt, Le, Ge, Is,
    And, Or, Xor, Eqv, Imp, Neg, Not, Plus,
};

struct Expr {
    explicit Expr(EK k) : kind(k) {}
    virtual ~Expr() = default;
    EK kind;
    int line = 0;
    int column = 0;
    int depth = 1; // height of the tree below: walks over it recurse this deep
};
using ExprPtr = std::unique_ptr<Expr>;

struct LiteralExpr : Expr {
    LiteralExpr() : Expr(EK::Literal) {}
    Value value;
};

struct Procedure;

struct NameExpr : Expr {
    NameExpr() : Expr(EK::Name) {}
    QString name;   // as written
    QString lower;
    Ref ref = Ref::Unresolved;
    int index = 0;  // slot, builtin number or Velmo member
    Procedure *proc = nullptr;
};

struct CallExpr : Expr {
    CallExpr() : Expr(EK::Call) {}
    ExprPtr target; // a NameExpr or a MemberExpr
    std::vector<ExprPtr> args;
};

struct MemberExpr : Expr {
    MemberExpr() : Expr(EK::Member) {}
    ExprPtr object;
    QString name;  // as written
    QString lower;
};

struct UnaryExpr : Expr {
    UnaryExpr() : Expr(EK::Unary) {}
    Op op = Op::Neg;
    ExprPtr operand;
};

struct BinaryExpr : Expr {
    BinaryExpr() : Expr(EK::Binary) {}
    Op op = Op::Add;
    ExprPtr left, right;
};

// "(x)": a value, never a variable passed by reference.
struct ParenExpr : Expr {
    ParenExpr() : Expr(EK::Paren) {}
    ExprPtr inner;
};

enum class SK : std::uint8_t {
    Assign, Call, If, For, ForEach, Do, Select, Exit, Dim, ReDim, Erase, OnError, Nop,
};

struct Stmt {
    explicit Stmt(SK k) : kind(k) {}
    virtual ~Stmt() = default;
    SK kind;
    int line = 0;
    int column = 0;
};
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

struct AssignStmt : Stmt {
    AssignStmt() : Stmt(SK::Assign) {}
    ExprPtr target, value;
    bool isSet = false;
};

struct CallStmt : Stmt {
    CallStmt() : Stmt(SK::Call) {}
    ExprPtr call;
};

struct IfStmt : Stmt {
    IfStmt() : Stmt(SK::If) {}
    std::vector<std::pair<ExprPtr, Block>> branches;
    Block otherwise;
};

struct ForStmt : Stmt {
    ForStmt() : Stmt(SK::For) {}
    ExprPtr var, from, to, step;
    Block body;
};

struct ForEachStmt : Stmt {
    ForEachStmt() : Stmt(SK::ForEach) {}
    ExprPtr var, collection;
    Block body;
};

struct DoStmt : Stmt {
    DoStmt() : Stmt(SK::Do) {}
    ExprPtr condition; // may be null: Do ... Loop
    bool atStart = true;
    bool until = false;
    Block body;
};

struct CaseItem {
    enum Kind { Single, Range, Is } kind = Single;
    Op op = Op::Eq;
    ExprPtr a, b;
};

struct SelectStmt : Stmt {
    SelectStmt() : Stmt(SK::Select) {}
    ExprPtr subject;
    struct Case {
        std::vector<CaseItem> items;
        Block body;
    };
    std::vector<Case> cases;
    bool hasElse = false;
    Block otherwise;
};

struct ExitStmt : Stmt {
    ExitStmt() : Stmt(SK::Exit) {}
    enum What { Sub, Function, For, Do } what = Sub;
};

struct Declarator {
    std::unique_ptr<NameExpr> name;
    std::vector<ExprPtr> bounds;
    bool isArray = false; // "a()" or "a(3)"
};

struct DimStmt : Stmt {
    DimStmt() : Stmt(SK::Dim) {}
    std::vector<Declarator> decls;
};

struct ReDimStmt : Stmt {
    ReDimStmt() : Stmt(SK::ReDim) {}
    bool preserve = false;
    std::vector<Declarator> decls;
};

struct EraseStmt : Stmt {
    EraseStmt() : Stmt(SK::Erase) {}
    std::vector<ExprPtr> targets;
};

struct OnErrorStmt : Stmt {
    OnErrorStmt() : Stmt(SK::OnError) {}
    bool resumeNext = false;
};

struct ConstDecl {
    QString name;
    QString lower;
    ExprPtr value;
    int line = 0;
    int column = 0;
};

struct Param {
    QString name;
    QString lower;
    bool byVal = false;
};

struct Procedure {
    QString name;
    QString lower;
    bool isFunction = false;
    std::vector<Param> params;
    Block body;
    std::vector<ConstDecl> consts;
    int line = 0;
    int column = 0;
    int slotCount = 0; // result (functions), parameters, then locals
};

struct Module {
    std::vector<std::unique_ptr<Procedure>> procedures;
    Block top;
    std::vector<ConstDecl> consts; // top-level Const, in order
    bool optionExplicit = false;
};

// Parses a whole source; throws VbError (with line and column) on a syntax error.
std::unique_ptr<Module> parse(const QString &source);

} // namespace velmo::vbscript
