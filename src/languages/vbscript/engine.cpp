// The engine: resolves names of a parsed module to slots, then walks the tree.
#include "languages/vbscript/vbscript.h"

#include "languages/vbscript/ast.h"
#include "languages/vbscript/builtins.h"

#include <QElapsedTimer>
#include <QHash>
#include <QVarLengthArray>

#include <cmath>
#include <deque>
#include <limits>

namespace velmo::vbscript {

Callbacks::~Callbacks() = default;

namespace {

// Calls nested deeper than this, or using more of the C++ stack than this, end with error 28
// long before the stack runs out (threads get 8 MB; sanitizers make frames larger).
constexpr int kMaxDepth = 1000;
// In callProc this budget is compared with the distance from stackBase, which marks the outermost
// entry, down to the frame address of the current call.
constexpr std::uintptr_t kStackBudget = 3 * 1024 * 1024;
// Elements of one array; more is error 7 rather than an allocation that takes the machine down.
constexpr std::int64_t kMaxElements = 4 * 1024 * 1024;

// How a statement ended. execFor and execForEach absorb ExitFor, and execDo absorbs ExitDo.
// ExitProc passes up through every enclosing block until callProc, which ignores the flow that
// execBlock returns.
enum class Flow { Normal, ExitFor, ExitDo, ExitProc };

// These ids are stored in NameExpr::index for Ref::VelmoMember names and are switched on by
// velmoInvoke.
enum VelmoMemberId { VmVersion, VmAufruf, VmGeheZu, VmVar };

// Maps an already lowercased member name to its id, or to -1. The compiler uses it so that bare
// member names resolve, and VelmoObject::invoke uses it for the dotted form.
int velmoMember(const QString &lower)
{
    if (lower == QLatin1String("version")) return VmVersion;
    if (lower == QLatin1String("aufruf")) return VmAufruf;
    if (lower == QLatin1String("gehezu")) return VmGeheZu;
    if (lower == QLatin1String("var")) return VmVar;
    return -1;
}

// Unlike Compiler::fail, the description is the caller's text and not the standard text for the
// number. line stays 0, so execBlock fills in the position of the statement that was running.
[[noreturn]] void raiseText(int number, const QString &description)
{
    VbError e;
    e.number = number;
    e.description = description;
    throw e;
}

// Storage for one procedure call, or for the top-level code.
struct Frame {
    // One Value per slot that the compiler assigned. A Frame for top-level code has no slots.
    std::vector<Value> own;
    // All reads and writes go through refs. Each entry points either into own or, for a ByRef
    // argument, into the caller's variable.
    std::vector<Value *> refs;
    // Set by On Error. Each frame has its own, so a callee starts without Resume Next.
    bool resumeNext = false;
};

// Host callbacks that do nothing, used by checkSyntax, which never runs code. msgBox answers 1,
// and every lookup or input reports failure.
class NoCallbacks final : public Callbacks {
public:
    int msgBox(const QString &, int, const QString &) override { return 1; }
    bool inputBox(const QString &, const QString &, const QString &, QString &) override { return false; }
    bool stopRequested() override { return false; }
    void processEvents() override {}
    bool getVariable(const QString &, QString &) override { return false; }
    void setVariable(const QString &, const QString &) override {}
    QString version() override { return QString(); }
    bool callLabel(const QString &, bool, QString &) override { return false; }
};

} // namespace

// Everything the engine holds; Runtime is this under the public header's name.
struct Runtime {
    // The same callbacks also go to BuiltinContext, so built-in functions reach the host through
    // the same object as the engine.
    explicit Runtime(Callbacks &callbacks) : cb(callbacks), builtins(callbacks) {}
    // When the engine goes away, dropContents is called on each object that CreateObject made and
    // that is still alive; weak pointers that have already expired are skipped.
    ~Runtime()
    {
        for (const std::weak_ptr<Object> &o : builtins.objects)
            if (auto object = o.lock())
                object->dropContents();
    }

    Callbacks &cb;
    BuiltinContext builtins;
    // Modules are kept for the engine's lifetime because procs and the resolved NameExpr::proc
    // fields point at Procedures inside these trees.
    std::vector<std::unique_ptr<Module>> modules;
    // Maps a lowercased name to an index in globals. Compiler::commit adds entries only after a
    // whole module has compiled.
    QHash<QString, int> globalIndex;
    // A deque, so that the resize at the end in commit leaves pointers to existing globals valid;
    // slot() and ByRef frames hold such pointers.
    std::deque<Value> globals;
    QHash<QString, Procedure *> procs;
    // Values of module-level Consts. The compiler substitutes them as literals, so running code
    // never looks them up.
    QHash<QString, Value> consts;
    // Sticky: commit stores the engine's flag or the module's, so once one module sets it, every
    // later module is compiled with it.
    bool optionExplicit = false;

    // The frame whose slots Ref::Local names use. compileAndRun and Engine::run install a top
    // Frame and restore the previous one afterwards, so re-entrant calls work.
    Frame *frame = nullptr;
    int depth = 0;
    std::uintptr_t stackBase = 0; // where the outermost entry into the engine began
    // Counts poll() calls; the real work happens only on every 1024th call.
    unsigned ticks = 0;
    QElapsedTimer sinceEvents;

    // Err
    int errNumber = 0;
    // Together with errNumber, this is the state behind the Err object. setErr fills it when On
    // Error Resume Next swallows an error, and clearErr empties it.
    QString errDescription, errSource;
    // Both are created once in the Engine constructor, so every Err or Velmo name evaluates to the
    // same object and Is compares them as equal.
    std::shared_ptr<Object> errObject, velmoObject;

    bool compileAndRun(const QString &source, ScriptError *error, bool run);
    void fillError(const VbError &e, ScriptError *error) const;

    // ---- execution
    void poll()
    {
        // Called once per loop iteration and per procedure call.
        if (++ticks < 1024)
            return;
        ticks = 0;
        // processEvents runs at most once per 1024 polls, and only when no time was recorded yet
        // or at least 5 ms have passed since the last run.
        if (!sinceEvents.isValid() || sinceEvents.elapsed() >= 5) {
            cb.processEvents();
            sinceEvents.restart();
        }
        // The stop error has stop set, so execBlock rethrows it even under Resume Next and it
        // unwinds the whole script.
        if (cb.stopRequested()) {
            VbError e;
            e.stop = true;
            e.description = QStringLiteral("Das Skript wurde angehalten.");
            throw e;
        }
    }

    // Runs statements in order, returns the first flow that is not Normal, and is where errors get
    // their position and where On Error Resume Next takes effect.
    Flow execBlock(const Block &block)
    {
        for (const StmtPtr &s : block) {
            Flow f;
            try {
                f = exec(*s);
            } catch (VbError &e) {
                // The innermost block whose statement raised the error sets the position first,
                // and outer blocks leave it alone. Errors that come with a position, such as those
                // from Compiler::fail, keep theirs.
                if (e.line == 0) {
                    e.line = s->line;
                    e.column = s->column;
                }
                // resumeNext belongs to the current frame. An error in a callee without On Error
                // therefore propagates out of callProc, and the caller's statement may then be
                // skipped by the caller's Resume Next.
                if (e.stop || !frame->resumeNext)
                    throw;
                // Under Resume Next the error is recorded in Err, and execution continues with the
                // statement after the one that failed.
                setErr(e);
                continue;
            }
            if (f != Flow::Normal)
                return f;
        }
        return Flow::Normal;
    }

    void setErr(const VbError &e)
    {
        errNumber = e.number;
        errDescription = e.description;
        // An error with no source of its own gets a fixed default source text.
        errSource = e.source.isEmpty() ? QStringLiteral("VBScript-Laufzeitfehler") : e.source;
    }
    void clearErr()
    {
        errNumber = 0;
        errDescription.clear();
        errSource.clear();
    }

    Flow exec(const Stmt &s);
    bool appendInPlace(const Expr &target, const BinaryExpr &top);
    Flow execFor(const ForStmt &s);
    Flow execForEach(const ForEachStmt &s);
    Flow execDo(const DoStmt &s);
    Flow execSelect(const SelectStmt &s);
    void execDim(const std::vector<Declarator> &decls, bool redim, bool preserve);

    Value eval(const Expr &e);
    Value evalName(const NameExpr &n);
    Value evalCall(const CallExpr &c);
    Value evalMember(const MemberExpr &m, std::vector<Value> &args, const Value *assign);
    Value unary(Op op, const Value &a);
    Value binary(const BinaryExpr &b);
    Value callProc(Procedure &proc, const std::vector<ExprPtr> &args);
    Value callNamed(const QString &lower, const QString &name, const std::vector<ExprPtr> &args);
    Value velmoInvoke(int member, std::vector<Value> &args, const Value *assign);
    void evalArgs(const std::vector<ExprPtr> &exprs, std::vector<Value> &out);
    Value *slot(const Expr &e);
    Value *lvalue(const Expr &e);
    void assign(const Expr &target, Value v, bool isSet);
    Value index(const Value &container, std::vector<Value> &args, const QString &name);
};

// Marks the stack position of the outermost entry, for the stack budget of calls.
struct StackEntry {
    // Only the outermost StackEntry records the frame address. Nested entries, such as Engine::run
    // being called from a host callback while a script runs, find stackBase already set and leave
    // it unchanged.
    Runtime &r;
    bool outer;
    explicit StackEntry(Runtime &runtime) : r(runtime), outer(runtime.stackBase == 0)
    {
        // The destructor clears the base only for the entry that set it, so the next outermost
        // entry measures from its own frame.
        if (outer)
            r.stackBase = std::uintptr_t(__builtin_frame_address(0));
    }
    ~StackEntry()
    {
        if (outer)
            r.stackBase = 0;
    }
};

// The public Engine holds this behind its pointer; it adds nothing to Runtime.
struct Engine::Impl : Runtime {
    using Runtime::Runtime;
};

// ---- Err and Velmo objects

namespace {

// Exposes the runtime's errNumber, errDescription and errSource as properties, plus Clear and
// Raise. The member name arrives already lowercased.
class ErrObject final : public Object {
public:
    explicit ErrObject(Runtime &engine) : e(engine) {}
    QString typeName() const override { return QStringLiteral("ErrObject"); }
    Value invoke(const QString &name, std::vector<Value> &args, const Value *assign) override;

private:
    Runtime &e;
};

// Forwards each member to Runtime::velmoInvoke. A name that velmoMember does not know gives error
// 438 with that name.
class VelmoObject final : public Object {
public:
    explicit VelmoObject(Runtime &engine) : e(engine) {}
    QString typeName() const override { return QStringLiteral("clVelmo"); }
    Value invoke(const QString &name, std::vector<Value> &args, const Value *assign) override
    {
        const int member = velmoMember(name);
        if (member < 0)
            raise(438, name);
        return e.velmoInvoke(member, args, assign);
    }

private:
    Runtime &e;
};

Value ErrObject::invoke(const QString &name, std::vector<Value> &args, const Value *assign)
{
    // An empty name is the default member, so both "Err" and "Err.Number" read and write the
    // number. Assigning the Err object itself without Set is turned into its number in
    // Runtime::assign.
    const bool number = name.isEmpty() || name == QLatin1String("number");
    // A property set takes no arguments; any argument gives error 450.
    if (assign) {
        if (!args.empty())
            raise(450);
        if (number)
            e.errNumber = int(toLong(*assign));
        else if (name == QLatin1String("description"))
            e.errDescription = toText(*assign);
        else if (name == QLatin1String("source"))
            e.errSource = toText(*assign);
        else
            raise(438, name);
        return Value();
    }
    // Reading a property with arguments falls through to the Raise check and then to error 438.
    if (number && args.empty())
        return Value::longValue(e.errNumber);
    if (name == QLatin1String("description") && args.empty())
        return Value::text(e.errDescription);
    if (name == QLatin1String("source") && args.empty())
        return Value::text(e.errSource);
    if (name == QLatin1String("clear") && args.empty()) {
        e.clearErr();
        return Value();
    }
    // Err.Raise number, source, description. It accepts one to five arguments, reads the first
    // three, and requires a number that is present and not zero.
    if (name == QLatin1String("raise")) {
        if (args.empty() || args.size() > 5 || args[0].type == VT::Missing)
            raise(450);
        const std::int64_t n = toLong(args[0]);
        if (n == 0)
            raise(5);
        VbError err;
        err.number = int(n);
        // With no description given, the standard text for the number is used. For example,
        // Err.Raise 9 takes errorText(9).
        err.description = args.size() > 2 && args[2].type != VT::Missing ? toText(args[2]) : errorText(int(n));
        if (args.size() > 1 && args[1].type != VT::Missing)
            err.source = toText(args[1]);
        throw err;
    }
    // Every other name, including Number, Description, Source or Clear called with arguments,
    // gives error 438.
    raise(438, name);
}

} // namespace

// Shared by calls such as Velmo.Var(...) and by the bare member names that the compiler resolves
// to Ref::VelmoMember. When assign is set, the call is a property set.
Value Runtime::velmoInvoke(int member, std::vector<Value> &args, const Value *assign)
{
    // A missing or absent argument gives error 450 instead of reading past args.
    auto argText = [&](size_t i) {
        if (i >= args.size() || args[i].type == VT::Missing)
            raise(450);
        return toText(args[i]);
    };
    switch (member) {
    case VmVersion:
        // Version is read-only and takes no arguments.
        if (assign || !args.empty())
            raise(450);
        return Value::text(cb.version());
    case VmAufruf:
    case VmGeheZu: {
        // Aufruf and GeheZu take exactly one label and cannot be assigned to.
        if (assign || args.size() != 1)
            raise(450);
        QString err;
        // The flag tells the host whether the call is GeheZu.
        const bool r = cb.callLabel(argText(0), member == VmGeheZu, err);
        // Any error text from the host becomes runtime error 5 with that text as its description.
        if (!err.isEmpty())
            raiseText(5, err);
        // Only GeheZu passes the host's result back; Aufruf always yields False.
        return Value::boolean(member == VmGeheZu && r);
    }
    case VmVar: {
        // Var(name) = value, and Var(name, value) as JavaScript code writes it.
        if (assign || args.size() == 2) {
            // Var(name) = value must have one argument, and Var(name, value) must have two; any
            // other mix gives error 450.
            if (args.size() != (assign ? 1u : 2u))
                raise(450);
            const Value &v = assign ? *assign : args[1];
            QString text;
            // Empty and Null are stored as an empty text.
            if (v.type != VT::Empty && v.type != VT::Null)
                text = toText(v);
            cb.setVariable(argText(0), text);
            return Value();
        }
        if (args.size() != 1)
            raise(450);
        QString value;
        // An unknown variable reads as an empty text, not as an error.
        if (!cb.getVariable(argText(0), value))
            return Value::text(QString());
        return Value::text(value);
    }
    }
    // Reached only for a member id outside the enum.
    raise(438);
}

// ---- the compiler: names to slots

namespace {

// Resolves each name in a parsed module to a local slot, a global index, a procedure, a constant
// literal or a run-time lookup, rewriting the tree in place. New definitions collect in its own
// tables and reach the engine only through commit(), so a module that fails to compile leaves the
// engine unchanged.
struct Compiler {
    Runtime &e;
    Module &m;
    QHash<QString, int> newGlobals;
    // New globals are numbered after those of earlier modules. For example, with 5 globals already
    // defined, the first new one gets index 5.
    int nextGlobal;
    QHash<QString, Procedure *> newProcs;
    QHash<QString, Value> newConsts;
    bool optionExplicit;

    // Non-null while a procedure body is being compiled; this is what decides between local and
    // global declarations.
    Procedure *proc = nullptr;
    // Slots of the current procedure, reset for each procedure by compileProcedure.
    QHash<QString, int> locals;
    QHash<QString, Value> localConsts;

    Compiler(Runtime &engine, Module &module)
        : e(engine), m(module), nextGlobal(int(engine.globals.size())),
          optionExplicit(engine.optionExplicit || module.optionExplicit)
    {
    }

    // Compile errors carry the standard text, plus the offending name when one is given. For
    // example, a second Sub Foo gives errorText(1041) followed by ": 'Foo'".
    [[noreturn]] static void fail(int number, int line, int column, const QString &detail = QString())
    {
        VbError err;
        err.number = number;
        err.description = errorText(number);
        if (!detail.isEmpty())
            err.description += QStringLiteral(": '") + detail + u'\'';
        err.line = line;
        err.column = column;
        throw err;
    }

    // Looks in this module's new globals first and then in those already committed, so index may
    // refer to either table.
    bool knownGlobal(const QString &lower, int *index = nullptr) const
    {
        auto it = newGlobals.constFind(lower);
        if (it != newGlobals.cend()) {
            if (index) *index = *it;
            return true;
        }
        auto jt = e.globalIndex.constFind(lower);
        if (jt != e.globalIndex.cend()) {
            if (index) *index = *jt;
            return true;
        }
        return false;
    }
    Procedure *knownProc(const QString &lower) const
    {
        if (Procedure *p = newProcs.value(lower))
            return p;
        return e.procs.value(lower);
    }
    // Lookup order is procedure consts (only inside a procedure), then this module's consts, then
    // earlier modules' consts, then built-in constants. A Const can therefore shadow a built-in
    // constant of the same name.
    bool knownConst(const QString &lower, Value &out) const
    {
        if (proc) {
            auto it = localConsts.constFind(lower);
            if (it != localConsts.cend()) { out = *it; return true; }
        }
        auto it = newConsts.constFind(lower);
        if (it != newConsts.cend()) { out = *it; return true; }
        auto jt = e.consts.constFind(lower);
        if (jt != e.consts.cend()) { out = *jt; return true; }
        return builtinConstant(lower, out);
    }
    // Declaring a name that already exists returns its existing index, so repeated Dims of one
    // global share one slot.
    int declareGlobal(const QString &lower)
    {
        int index;
        if (knownGlobal(lower, &index))
            return index;
        index = nextGlobal++;
        newGlobals.insert(lower, index);
        return index;
    }

    // The order matters. All procedures are registered first, so code can call one defined further
    // down. Consts come before Dims, so a Dim of a constant's name is caught. Dims are collected
    // before any use is resolved, so a name Dim'd later is still global. Procedures are compiled
    // last, so they see every global of the module, including ones implied by top-level code.
    void run()
    {
        for (auto &p : m.procedures) {
            // A procedure name already used in this module or in an earlier one gives error 1041.
            if (knownProc(p->lower))
                fail(1041, p->line, p->column, p->name);
            newProcs.insert(p->lower, p.get());
        }
        for (ConstDecl &c : m.consts)
            defineConst(c, newConsts);
        declareDims(m.top, true);
        resolveBlock(m.top);
        for (auto &p : m.procedures)
            compileProcedure(*p);
    }

    void defineConst(ConstDecl &c, QHash<QString, Value> &into)
    {
        // At module level a Const also may not reuse a global's or a procedure's name. Inside a
        // procedure only the local const table is checked here, and compileProcedure checks the
        // locals.
        if (into.contains(c.lower) || (!proc && (knownGlobal(c.lower) || knownProc(c.lower))))
            fail(1041, c.line, c.column, c.name);
        into.insert(c.lower, constantValue(*c.value));
    }

    // A Const takes literals, other constants and operators on them.
    Value constantValue(Expr &x)
    {
        // Folds a Const's expression at compile time. Names count only if they are known
        // constants. Unary and binary operators are evaluated by a scratch Runtime's unary and
        // binary, so folding follows the same rules as run time. Anything else, such as variables
        // or calls, ends in error 1045.
        switch (x.kind) {
        case EK::Literal:
            return static_cast<LiteralExpr &>(x).value;
        case EK::Paren:
            return constantValue(*static_cast<ParenExpr &>(x).inner);
        case EK::Name: {
            Value v;
            if (knownConst(static_cast<NameExpr &>(x).lower, v))
                return v;
            break;
        }
        case EK::Unary: case EK::Binary: {
            // Evaluate with a scratch engine: no names are involved.
            Runtime scratch(e.cb);
            // The scratch engine gets an empty frame of its own.
            Frame f;
            scratch.frame = &f;
            Value out;
            try {
                if (x.kind == EK::Unary) {
                    auto &u = static_cast<UnaryExpr &>(x);
                    out = scratch.unary(u.op, constantValue(*u.operand));
                } else {
                    auto &b = static_cast<BinaryExpr &>(x);
                    // binary() evaluates its operand expressions itself, so the folded operands
                    // are wrapped as literals in a temporary BinaryExpr and the original tree
                    // stays unchanged.
                    auto l = std::make_unique<LiteralExpr>();
                    auto r = std::make_unique<LiteralExpr>();
                    l->value = constantValue(*b.left);
                    r->value = constantValue(*b.right);
                    BinaryExpr copy;
                    copy.op = b.op;
                    copy.left = std::move(l);
                    copy.right = std::move(r);
                    out = scratch.binary(copy);
                }
            } catch (VbError &err) {
                // An error during folding, such as 1 / 0 giving 11, is reported at the position of
                // the whole expression.
                err.line = x.line;
                err.column = x.column;
                throw;
            }
            return out;
        }
        default:
            break;
        }
        fail(1045, x.line, x.column);
    }

    // Pre-pass that collects every Dim in the block and in the blocks nested in If, For, For Each,
    // Do and Select. A Dim anywhere in a scope, even after a use or in a branch that never runs,
    // therefore declares the name for the whole scope.
    void declareDims(Block &block, bool global)
    {
        for (StmtPtr &s : block) {
            switch (s->kind) {
            case SK::Dim:
                for (Declarator &d : static_cast<DimStmt &>(*s).decls)
                    declare(*d.name, global);
                break;
            case SK::If: {
                auto &i = static_cast<IfStmt &>(*s);
                for (auto &b : i.branches)
                    declareDims(b.second, global);
                declareDims(i.otherwise, global);
                break;
            }
            case SK::For: declareDims(static_cast<ForStmt &>(*s).body, global); break;
            case SK::ForEach: declareDims(static_cast<ForEachStmt &>(*s).body, global); break;
            case SK::Do: declareDims(static_cast<DoStmt &>(*s).body, global); break;
            case SK::Select: {
                auto &sel = static_cast<SelectStmt &>(*s);
                for (auto &c : sel.cases)
                    declareDims(c.body, global);
                declareDims(sel.otherwise, global);
                break;
            }
            default:
                break;
            }
        }
    }

    void declare(NameExpr &n, bool global)
    {
        Value dummy;
        // Only a user-defined constant makes this error 1041; a built-in constant's name passes
        // this check.
        if (knownConst(n.lower, dummy) && !builtinConstant(n.lower, dummy))
            fail(1041, n.line, n.column, n.name);
        // A global may not share a procedure's name.
        if (global) {
            if (knownProc(n.lower))
                fail(1041, n.line, n.column, n.name);
            declareGlobal(n.lower);
        } else if (!locals.contains(n.lower)) {
            // A repeated Dim of a local keeps its first slot, as do the function's own name and
            // the parameters.
            locals.insert(n.lower, proc->slotCount++);
        }
    }

    // Lays out the procedure's slots. A Function's own name comes first, then the parameters in
    // order, then Dim'd locals, then implicit locals found while resolving. For example, Function
    // f(a, b) with Dim c gives f=0, a=1, b=2, c=3, which is the layout callProc fills.
    void compileProcedure(Procedure &p)
    {
        proc = &p;
        locals.clear();
        localConsts.clear();
        p.slotCount = 0;
        if (p.isFunction)
            locals.insert(p.lower, p.slotCount++);
        // A parameter that repeats another one, or the function's own name, gives error 1041.
        for (Param &prm : p.params) {
            if (locals.contains(prm.lower))
                fail(1041, p.line, p.column, prm.name);
            locals.insert(prm.lower, p.slotCount++);
        }
        // A local Const may not reuse a parameter's name or the function's name.
        for (ConstDecl &c : p.consts) {
            if (locals.contains(c.lower))
                fail(1041, c.line, c.column, c.name);
            defineConst(c, localConsts);
        }
        declareDims(p.body, false);
        resolveBlock(p.body);
        proc = nullptr;
    }

    enum class Use { Read, Call, Write };

    // Resolution order is local, constant, global, procedure, Err, Velmo, Velmo member, built-in,
    // and then a call left for run time, an undefined name, or an implicit declaration. A local
    // therefore shadows everything, and a variable shadows a built-in of the same name.
    void resolveName(ExprPtr &slot, Use use)
    {
        auto &n = static_cast<NameExpr &>(*slot);
        if (proc) {
            auto it = locals.constFind(n.lower);
            if (it != locals.cend()) {
                // Inside a Function its own name is the result, unless it is called with arguments.
                if (!(use == Use::Call && proc->isFunction && n.lower == proc->lower)) {
                    // Example: inside Function f, "f = 1" and "x = f" use slot 0, while "f(2)" or
                    // the statement "f" goes on to knownProc and calls f again.
                    n.ref = Ref::Local;
                    n.index = *it;
                    return;
                }
            }
        }
        Value constant;
        if (knownConst(n.lower, constant)) {
            // Assigning to a constant gives error 501 at compile time.
            if (use == Use::Write)
                fail(501, n.line, n.column, n.name);
            // The node itself is replaced by a literal, which is why slot is a reference to the
            // owning pointer. The position is copied, so later errors still point here.
            auto lit = std::make_unique<LiteralExpr>();
            lit->line = n.line;
            lit->column = n.column;
            lit->value = constant;
            slot = std::move(lit);
            return;
        }
        int index;
        if (knownGlobal(n.lower, &index)) {
            n.ref = Ref::Global;
            n.index = index;
            return;
        }
        if (Procedure *p = knownProc(n.lower)) {
            n.ref = Ref::Proc;
            n.proc = p;
            return;
        }
        // Err and Velmo are reached only when no variable, constant or procedure has claimed those
        // names.
        if (n.lower == QLatin1String("err")) {
            n.ref = Ref::ErrObject;
            return;
        }
        if (n.lower == QLatin1String("velmo")) {
            n.ref = Ref::VelmoObject;
            return;
        }
        const int member = velmoMember(n.lower);
        if (member >= 0) {
            n.ref = Ref::VelmoMember;
            n.index = member;
            return;
        }
        int minArgs, maxArgs;
        const int builtin = builtinIndex(n.lower, minArgs, maxArgs);
        if (builtin >= 0) {
            n.ref = Ref::Builtin;
            n.index = builtin;
            return;
        }
        // An unknown name that is called is looked up by callNamed at run time, when a later
        // addCode may have defined it.
        if (use == Use::Call) {
            n.ref = Ref::Unresolved; // a procedure that later code may add
            return;
        }
        // Under Option Explicit an unknown name is not a compile error; it gives error 500 only
        // when it is evaluated.
        if (optionExplicit) {
            n.ref = Ref::Undefined;
            return;
        }
        // Without Option Explicit, the first use declares the variable: a new slot in a procedure,
        // or a new global at top level.
        if (proc) {
            n.ref = Ref::Local;
            n.index = proc->slotCount++;
            locals.insert(n.lower, n.index);
        } else {
            n.ref = Ref::Global;
            n.index = declareGlobal(n.lower);
        }
    }

    // For a member access only the object is resolved here; the member name goes to Object::invoke
    // at run time.
    void resolveExpr(ExprPtr &x, Use use = Use::Read)
    {
        switch (x->kind) {
        case EK::Name:
            resolveName(x, use);
            break;
        case EK::Call: {
            auto &c = static_cast<CallExpr &>(*x);
            if (c.target->kind == EK::Name) {
                resolveName(c.target, Use::Call);
                checkArgs(c);
            } else {
                resolveExpr(c.target);
            }
            for (ExprPtr &a : c.args)
                resolveExpr(a);
            break;
        }
        case EK::Member:
            resolveExpr(static_cast<MemberExpr &>(*x).object);
            break;
        case EK::Unary:
            resolveExpr(static_cast<UnaryExpr &>(*x).operand);
            break;
        case EK::Binary:
            resolveExpr(static_cast<BinaryExpr &>(*x).left);
            resolveExpr(static_cast<BinaryExpr &>(*x).right);
            break;
        case EK::Paren:
            resolveExpr(static_cast<ParenExpr &>(*x).inner);
            break;
        case EK::Literal: case EK::Missing:
            break;
        }
    }

    // Wrong argument counts of built-ins and known procedures are found before anything runs.
    void checkArgs(CallExpr &c)
    {
        // Only built-ins and already-known procedures are checked here; calls resolved later are
        // counted by callNamed.
        auto &n = static_cast<NameExpr &>(*c.target);
        const int count = int(c.args.size());
        if (n.ref == Ref::Builtin) {
            int minArgs, maxArgs;
            builtinIndex(n.lower, minArgs, maxArgs);
            if (count < minArgs || count > maxArgs)
                fail(450, c.line, c.column, n.name);
        } else if (n.ref == Ref::Proc && count != int(n.proc->params.size())) {
            fail(450, c.line, c.column, n.name);
        }
    }

    // A statement made of a bare name is a call with no arguments, so a known procedure that has
    // parameters gives error 450.
    void resolveStatementCall(ExprPtr &x)
    {
        if (x->kind == EK::Name) {
            resolveName(x, Use::Call);
            // resolveName may have replaced the node, for example with a constant literal, so its
            // kind is checked again.
            if (x->kind == EK::Name) {
                auto &n = static_cast<NameExpr &>(*x);
                if (n.ref == Ref::Proc && !n.proc->params.empty())
                    fail(450, n.line, n.column, n.name);
            }
        } else {
            resolveExpr(x);
        }
    }

    // Only a bare name is resolved for writing; for a(i) or obj.x the parts are read.
    void resolveTarget(ExprPtr &x)
    {
        if (x->kind == EK::Name)
            resolveName(x, Use::Write);
        else
            resolveExpr(x);
    }

    void resolveBlock(Block &block)
    {
        for (StmtPtr &s : block)
            resolveStmt(*s);
    }

    // Each declared name is resolved for writing, so a Dim or ReDim of a constant's name gives
    // error 501.
    void resolveDecls(std::vector<Declarator> &decls, bool redim)
    {
        for (Declarator &d : decls) {
            // The name moves into a plain ExprPtr so that resolveName may replace it, and it is
            // put back once it has been shown to still be a name.
            ExprPtr name(d.name.release());
            // ReDim of an undeclared name declares it, unless a variable of that name exists.
            if (redim && proc && !locals.contains(static_cast<NameExpr &>(*name).lower) &&
                !knownGlobal(static_cast<NameExpr &>(*name).lower)) {
                // ReDim in a procedure creates a local only when no local or global of that name
                // exists; otherwise it resizes the existing variable.
                auto &n = static_cast<NameExpr &>(*name);
                locals.insert(n.lower, proc->slotCount++);
            }
            // At top level ReDim always declares, or reuses, a global.
            if (redim && !proc)
                declareGlobal(static_cast<NameExpr &>(*name).lower);
            resolveName(name, Use::Write);
            if (name->kind != EK::Name) {
                const int line = name->line, column = name->column;
                fail(501, line, column);
            }
            d.name.reset(static_cast<NameExpr *>(name.release()));
            for (ExprPtr &b : d.bounds)
                resolveExpr(b);
        }
    }

    void resolveStmt(Stmt &s)
    {
        switch (s.kind) {
        case SK::Assign: {
            auto &a = static_cast<AssignStmt &>(s);
            resolveExpr(a.value);
            resolveTarget(a.target);
            break;
        }
        case SK::Call:
            resolveStatementCall(static_cast<CallStmt &>(s).call);
            break;
        case SK::If: {
            auto &i = static_cast<IfStmt &>(s);
            for (auto &b : i.branches) {
                resolveExpr(b.first);
                resolveBlock(b.second);
            }
            resolveBlock(i.otherwise);
            break;
        }
        case SK::For: {
            auto &f = static_cast<ForStmt &>(s);
            resolveTarget(f.var);
            // The counter must be a plain variable; an element such as a(1) gives error 501.
            if (f.var->kind != EK::Name)
                fail(501, f.var->line, f.var->column);
            resolveExpr(f.from);
            resolveExpr(f.to);
            if (f.step)
                resolveExpr(f.step);
            resolveBlock(f.body);
            break;
        }
        case SK::ForEach: {
            auto &f = static_cast<ForEachStmt &>(s);
            resolveTarget(f.var);
            if (f.var->kind != EK::Name)
                fail(501, f.var->line, f.var->column);
            resolveExpr(f.collection);
            resolveBlock(f.body);
            break;
        }
        case SK::Do: {
            auto &d = static_cast<DoStmt &>(s);
            // A Do without a condition has no expression to resolve.
            if (d.condition)
                resolveExpr(d.condition);
            resolveBlock(d.body);
            break;
        }
        case SK::Select: {
            auto &sel = static_cast<SelectStmt &>(s);
            resolveExpr(sel.subject);
            for (auto &c : sel.cases) {
                for (CaseItem &item : c.items) {
                    resolveExpr(item.a);
                    // Only a range item (a To b) has a second bound.
                    if (item.b)
                        resolveExpr(item.b);
                }
                resolveBlock(c.body);
            }
            resolveBlock(sel.otherwise);
            break;
        }
        case SK::Dim:
            resolveDecls(static_cast<DimStmt &>(s).decls, false);
            break;
        case SK::ReDim:
            resolveDecls(static_cast<ReDimStmt &>(s).decls, true);
            break;
        case SK::Erase:
            for (ExprPtr &t : static_cast<EraseStmt &>(s).targets)
                resolveTarget(t);
            break;
        case SK::Exit: case SK::OnError: case SK::Nop:
            break;
        }
    }

    // Runs only after run() has succeeded, so the engine sees a module's definitions all at once
    // or not at all.
    void commit()
    {
        for (auto it = newGlobals.cbegin(); it != newGlobals.cend(); ++it)
            e.globalIndex.insert(it.key(), it.value());
        // The new globals get fresh Values at the end of the deque.
        e.globals.resize(size_t(nextGlobal));
        for (auto it = newProcs.cbegin(); it != newProcs.cend(); ++it)
            e.procs.insert(it.key(), it.value());
        for (auto it = newConsts.cbegin(); it != newConsts.cend(); ++it)
            e.consts.insert(it.key(), it.value());
        // The flag stays set for every later module once any module has set it.
        e.optionExplicit = optionExplicit;
    }
};

} // namespace

// ---- evaluation

void Runtime::evalArgs(const std::vector<ExprPtr> &exprs, std::vector<Value> &out)
{
    // Arguments are evaluated left to right and appended after any values already in out.
    out.reserve(exprs.size());
    for (const ExprPtr &x : exprs)
        out.push_back(eval(*x));
}

Value Runtime::eval(const Expr &e)
{
    switch (e.kind) {
    case EK::Literal:
        return static_cast<const LiteralExpr &>(e).value;
    case EK::Name:
        return evalName(static_cast<const NameExpr &>(e));
    case EK::Call:
        return evalCall(static_cast<const CallExpr &>(e));
    case EK::Member: {
        std::vector<Value> none;
        return evalMember(static_cast<const MemberExpr &>(e), none, nullptr);
    }
    case EK::Unary: {
        const auto &u = static_cast<const UnaryExpr &>(e);
        return unary(u.op, eval(*u.operand));
    }
    case EK::Binary:
        return binary(static_cast<const BinaryExpr &>(e));
    case EK::Paren:
        return eval(*static_cast<const ParenExpr &>(e).inner);
    // An argument left out, as in f(1, , 2), becomes a VT::Missing value. callProc and the Velmo
    // members reject it with error 450.
    case EK::Missing: {
        Value v;
        v.type = VT::Missing;
        return v;
    }
    }
    // Reached only for a node kind outside the switch.
    raise(51);
}

Value Runtime::evalName(const NameExpr &n)
{
    switch (n.ref) {
    // Reads go through refs, so a ByRef parameter reads the caller's current value.
    case Ref::Local: return *frame->refs[size_t(n.index)];
    case Ref::Global: return globals[size_t(n.index)];
    // A bare procedure name calls it with no arguments, as in "x = Now".
    case Ref::Proc: return callProc(*n.proc, {});
    case Ref::Builtin: {
        std::vector<Value> none;
        return callBuiltin(builtins, n.index, none);
    }
    case Ref::VelmoMember: {
        std::vector<Value> none;
        return velmoInvoke(n.index, none, nullptr);
    }
    // Err evaluates to the shared object itself. assign() turns it into its number when it is
    // stored without Set.
    case Ref::ErrObject: return Value::object(errObject);
    case Ref::VelmoObject: return Value::object(velmoObject);
    // Under Option Explicit, using an undeclared name raises 500 here, at run time.
    case Ref::Undefined: raise(500, n.name);
    case Ref::Unresolved: return callNamed(n.lower, n.name, {});
    }
    raise(51);
}

// Run-time lookup for names the compiler left unresolved. A name that is still undefined gives
// error 35, and a wrong argument count gives error 450.
Value Runtime::callNamed(const QString &lower, const QString &name, const std::vector<ExprPtr> &args)
{
    Procedure *p = procs.value(lower);
    if (!p)
        raise(35, name);
    if (args.size() != p->params.size())
        raise(450, name);
    return callProc(*p, args);
}

// Applies arguments to a value. Arrays are indexed, objects go to their default member, and a
// plain value with no arguments is returned unchanged; otherwise error 13.
Value Runtime::index(const Value &container, std::vector<Value> &args, const QString &name)
{
    if (container.type == VT::Array) {
        const ArrayData &a = *container.arr;
        // The number of indexes must match the number of dimensions, and a() on an array is error
        // 9.
        if (args.size() != a.upper.size() || args.empty())
            raise(9);
        // The first index varies fastest. For upper {2,3}, a 3 by 4 array, a(1,2) is item 1 + 2*3
        // = 7.
        std::int64_t flat = 0, scale = 1;
        for (size_t k = 0; k < args.size(); ++k) {
            const std::int64_t i = toLong(args[k]);
            if (i < 0 || i > a.upper[k])
                raise(9);
            flat += i * scale;
            scale *= std::int64_t(a.upper[k]) + 1;
        }
        return a.items[size_t(flat)];
    }
    // d("key") reads the object's default member; Nothing gives error 91.
    if (container.type == VT::Object) {
        if (!container.obj)
            raise(91);
        return container.obj->invoke(QString(), args, nullptr);
    }
    if (args.empty())
        return container;
    raise(13, name);
}

// Dispatches a call by what its name resolved to, so one syntax covers array indexing, procedure
// calls, built-ins, Velmo members and default members.
Value Runtime::evalCall(const CallExpr &c)
{
    if (c.target->kind == EK::Name) {
        const auto &n = static_cast<const NameExpr &>(*c.target);
        switch (n.ref) {
        case Ref::Local: case Ref::Global: {
            // The arguments are evaluated before the variable is read, so the lookup sees any
            // change that the arguments made to it.
            std::vector<Value> args;
            evalArgs(c.args, args);
            const Value &v = n.ref == Ref::Local ? *frame->refs[size_t(n.index)] : globals[size_t(n.index)];
            return index(v, args, n.name);
        }
        case Ref::Proc:
            return callProc(*n.proc, c.args);
        case Ref::Builtin: {
            std::vector<Value> args;
            evalArgs(c.args, args);
            return callBuiltin(builtins, n.index, args);
        }
        case Ref::VelmoMember: {
            std::vector<Value> args;
            evalArgs(c.args, args);
            return velmoInvoke(n.index, args, nullptr);
        }
        // Err(...) and Velmo(...) apply the arguments to the object's default member.
        case Ref::ErrObject: case Ref::VelmoObject: {
            std::vector<Value> args;
            evalArgs(c.args, args);
            return index(evalName(n), args, n.name);
        }
        case Ref::Undefined:
            raise(500, n.name);
        case Ref::Unresolved:
            return callNamed(n.lower, n.name, c.args);
        }
    }
    // Here the arguments are evaluated before the object expression, which evalMember evaluates.
    if (c.target->kind == EK::Member) {
        std::vector<Value> args;
        evalArgs(c.args, args);
        return evalMember(static_cast<const MemberExpr &>(*c.target), args, nullptr);
    }
    // For any other target, such as (expr)(i), the target is evaluated before its arguments.
    const Value v = eval(*c.target);
    std::vector<Value> args;
    evalArgs(c.args, args);
    return index(v, args, QString());
}

// A value that is not an object gives error 424, and Nothing gives error 91.
Value Runtime::evalMember(const MemberExpr &m, std::vector<Value> &args, const Value *assign)
{
    const Value object = eval(*m.object);
    if (object.type != VT::Object)
        raise(424, m.name);
    if (!object.obj)
        raise(91);
    return object.obj->invoke(m.lower, args, assign);
}

// Arguments are evaluated in the caller's frame before the new frame is entered. The depth and
// stack checks come after the arguments, and the Enter guard restores frame and depth even when an
// error unwinds the call.
Value Runtime::callProc(Procedure &proc, const std::vector<ExprPtr> &args)
{
    if (args.size() != proc.params.size())
        raise(450, proc.name);
    Frame f;
    f.own.resize(size_t(proc.slotCount));
    f.refs.resize(size_t(proc.slotCount));
    for (size_t k = 0; k < f.refs.size(); ++k)
        f.refs[k] = &f.own[k];
    // A Function's slot 0 holds its result, so parameters start at slot 1.
    const size_t first = proc.isFunction ? 1 : 0;
    for (size_t k = 0; k < args.size(); ++k) {
        const Expr &a = *args[k];
        // An argument left out gives error 450; parameters have no defaults.
        if (a.kind == EK::Missing)
            raise(450, proc.name);
        // A ByRef parameter whose argument is a plain variable shares that variable's storage.
        // Literals, expressions, parenthesized names and array elements have no slot, so they are
        // copied.
        if (!proc.params[k].byVal) {
            if (Value *s = slot(a)) {
                f.refs[first + k] = s;
                continue;
            }
        }
        f.own[first + k] = eval(a);
    }
    const auto here = std::uintptr_t(__builtin_frame_address(0));
    // Error 28 comes after kMaxDepth nested calls, or when the frame lies more than kStackBudget
    // below stackBase. The stack size counts only while a StackEntry has set stackBase and the
    // base lies above this frame.
    if (depth >= kMaxDepth || (stackBase > here && stackBase - here > kStackBudget))
        raise(28);
    poll();
    struct Enter {
        Runtime &e;
        Frame *saved;
        Enter(Runtime &engine, Frame *f) : e(engine), saved(engine.frame) { e.frame = f; ++e.depth; }
        ~Enter() { e.frame = saved; --e.depth; }
    } enter(*this, &f);
    // The flow is ignored, so Exit Sub or Exit Function simply ends the call.
    execBlock(proc.body);
    // The result is moved out of slot 0; a Sub yields Value().
    return proc.isFunction ? std::move(f.own[0]) : Value();
}

// A variable's own storage (for ByRef, For and assignments), or null.
Value *Runtime::slot(const Expr &e)
{
    // Only resolved Local and Global names have storage; constants, procedures and everything else
    // give null.
    if (e.kind != EK::Name)
        return nullptr;
    const auto &n = static_cast<const NameExpr &>(e);
    // This may point into a caller's frame when the parameter is ByRef.
    if (n.ref == Ref::Local)
        return frame->refs[size_t(n.index)];
    if (n.ref == Ref::Global)
        return &globals[size_t(n.index)];
    return nullptr;
}

namespace {

// Copy on write. Values share ArrayData after an assignment, so before a write a shared array is
// cloned and the other holders keep the old contents. For example, after b = a, writing b(0)
// copies the array and leaves a unchanged.
ArrayData &ownArray(Value &v)
{
    if (v.arr.use_count() > 1)
        v.arr = std::make_shared<ArrayData>(*v.arr);
    return *v.arr;
}

} // namespace

// Storage that an assignment may overwrite: a variable or an array element.
Value *Runtime::lvalue(const Expr &e)
{
    // A plain variable is its own storage.
    if (Value *s = slot(e))
        return s;
    if (e.kind != EK::Call)
        return nullptr;
    const auto &c = static_cast<const CallExpr &>(e);
    std::vector<Value> args;
    evalArgs(c.args, args);
    // The container is found recursively, so a(1)(2) writes inside the array that a(1) holds.
    Value *container = lvalue(*c.target);
    // A container that is not an array has no element storage; assign then raises error 13.
    if (!container || container->type != VT::Array)
        return nullptr;
    ArrayData &a = ownArray(*container);
    if (args.size() != a.upper.size() || args.empty())
        raise(9);
    std::int64_t flat = 0, scale = 1;
    for (size_t k = 0; k < args.size(); ++k) {
        const std::int64_t i = toLong(args[k]);
        if (i < 0 || i > a.upper[k])
            raise(9);
        flat += i * scale;
        scale *= std::int64_t(a.upper[k]) + 1;
    }
    return &a.items[size_t(flat)];
}

// Stores v into the target, a variable, a property, a default member or an array element,
// following what the target resolved to.
void Runtime::assign(const Expr &target, Value v, bool isSet)
{
    // Set requires an object and gives error 424 for anything else.
    if (isSet) {
        if (v.type != VT::Object)
            raise(424);
    } else if (v.type == VT::Object && v.obj && v.obj == errObject) {
        // Assigning Err without Set stores Err.Number, its default member.
        v = Value::longValue(errNumber);
    }
    if (target.kind == EK::Name) {
        const auto &n = static_cast<const NameExpr &>(target);
        if (Value *s = slot(target)) {
            *s = std::move(v);
            return;
        }
        // Names that are not variables cannot be assigned: an undeclared one gives error 500 and a
        // procedure or built-in gives error 501.
        if (n.ref == Ref::Undefined)
            raise(500, n.name);
        raise(501, n.name);
    }
    // obj.x = v is a property set with no arguments.
    if (target.kind == EK::Member) {
        std::vector<Value> none;
        evalMember(static_cast<const MemberExpr &>(target), none, &v);
        return;
    }
    if (target.kind == EK::Call) {
        const auto &c = static_cast<const CallExpr &>(target);
        // obj.x(i) = v passes the arguments along with the value.
        if (c.target->kind == EK::Member) {
            std::vector<Value> args;
            evalArgs(c.args, args);
            evalMember(static_cast<const MemberExpr &>(*c.target), args, &v);
            return;
        }
        if (c.target->kind == EK::Name) {
            const auto &n = static_cast<const NameExpr &>(*c.target);
            Value container;
            switch (n.ref) {
            // Var(name) = value goes to velmoInvoke as an assignment.
            case Ref::VelmoMember: {
                std::vector<Value> args;
                evalArgs(c.args, args);
                velmoInvoke(n.index, args, &v);
                return;
            }
            case Ref::Undefined:
                raise(500, n.name);
            case Ref::ErrObject: case Ref::VelmoObject:
                container = evalName(n);
                break;
            case Ref::Local: case Ref::Global:
                // Only a variable holding an object takes the default-member path; an array goes
                // on to lvalue below.
                if (slot(n)->type == VT::Object)
                    container = *slot(n);
                break;
            default:
                raise(501, n.name);
            }
            if (container.type == VT::Object) {
                // d("key") = value: the object's default member
                if (!container.obj)
                    raise(91);
                // Arguments are evaluated after the container has been read.
                std::vector<Value> args;
                evalArgs(c.args, args);
                container.obj->invoke(QString(), args, &v);
                return;
            }
        }
        if (Value *s = lvalue(target)) {
            *s = std::move(v);
            return;
        }
        // The target is called but holds neither an array nor an object.
        raise(13);
    }
    // Targets of any other kind, such as literals, give error 501.
    raise(501);
}

Value Runtime::unary(Op op, const Value &a)
{
    // Null stays Null under every unary operator.
    if (a.type == VT::Null)
        return a;
    // Unary plus turns Empty into Integer 0 and returns other values unchanged.
    if (op == Op::Plus)
        return a.type == VT::Empty ? Value::integer(0) : a;
    if (op == Op::Neg) {
        switch (a.type) {
        case VT::Empty: return Value::integer(0);
        // Negating a Byte or a Boolean gives an Integer.
        case VT::Integer: case VT::Byte: case VT::Boolean: return Value::integer(-a.i);
        case VT::Long: return Value::longValue(-a.i);
        case VT::Date: return Value::date(-a.d);
        default: return Value::dbl(-toDouble(a));
        }
    }
    // Not
    if (a.type == VT::Boolean)
        return Value::boolean(a.i == 0);
    // Not on anything other than a Boolean is a bitwise complement. The result is a Long when the
    // operand is a Long or lies outside 16 bits: Not 5 gives Integer -6, and Not 40000 gives Long
    // -40001.
    const std::int64_t v = toLong(a);
    return a.type == VT::Long || v < -32768 || v > 32767 ? Value::longValue(~v) : Value::integer(~v);
}

namespace {

// These types keep their value in Value::i, which is what lets arithmetic and comparisons use it
// directly.
bool isIntegral(VT t)
{
    return t == VT::Integer || t == VT::Long || t == VT::Byte || t == VT::Boolean || t == VT::Empty;
}

// The result is a Long if either operand was a Long, and an Integer otherwise.
Value intResult(std::int64_t v, VT a, VT b)
{
    if (a == VT::Long || b == VT::Long)
        return Value::longValue(v);
    return Value::integer(v);
}

Value arithmetic(Op op, const Value &a, const Value &b)
{
    // Add, Sub and Mul on two integral values are computed in 64-bit integers; everything else
    // goes through doubles.
    if (isIntegral(a.type) && isIntegral(b.type)) {
        const std::int64_t x = a.i, y = b.i; // Empty holds 0
        switch (op) {
        case Op::Add: return intResult(x + y, a.type, b.type);
        case Op::Sub: return intResult(x - y, a.type, b.type);
        case Op::Mul: return intResult(x * y, a.type, b.type);
        default: break;
        }
    }
    // The result is a date when exactly one operand is a Date, unless the operation is Mul. For
    // example, Date + 1 is a Date, while Date - Date is a Double.
    const bool date = (a.type == VT::Date) != (b.type == VT::Date) && op != Op::Mul;
    const double x = toDouble(a), y = toDouble(b);
    double r = 0;
    switch (op) {
    case Op::Add: r = x + y; break;
    case Op::Sub: r = x - y; break;
    case Op::Mul: r = x * y; break;
    default: break;
    }
    // An overflowing or otherwise non-finite double result gives error 6.
    if (!std::isfinite(r))
        raise(6);
    // number - Date is a Double, because the Date is the right operand.
    if (date && !(op == Op::Sub && b.type == VT::Date))
        return Value::date(r);
    return Value::dbl(r);
}

// A loop that doubles a text ends with error 14 instead of taking all memory.
QString joinTexts(const QString &a, const QString &b)
{
    // Error 14 when the joined text would pass kMaxText.
    if (a.size() + b.size() > kMaxText)
        raise(14);
    return a + b;
}

Value concat(const Value &l, const Value &r)
{
    // Null & Null is Null; a single Null acts as an empty text.
    if (l.type == VT::Null && r.type == VT::Null)
        return Value::null();
    return Value::text(joinTexts(l.type == VT::Null ? QString() : toText(l), r.type == VT::Null ? QString() : toText(r)));
}

// The result of a logical operator is a Boolean only when both sides are Boolean or Null.
bool logicalBoth(const Value &a, const Value &b)
{
    return (a.type == VT::Boolean || a.type == VT::Null) && (b.type == VT::Boolean || b.type == VT::Null);
}

} // namespace

Value Runtime::binary(const BinaryExpr &b)
{
    // And/Or do not short-circuit in VBScript, so both sides are always evaluated.
    const Value l = eval(*b.left);
    // The left side is fully evaluated before the right.
    const Value r = eval(*b.right);
    switch (b.op) {
    case Op::Add:
        if (l.type == VT::Null || r.type == VT::Null)
            return Value::null();
        // + joins texts when the left side is a String and the right is a String or Empty. Empty +
        // String returns the string, and every other mix is arithmetic, so 1 + "2" gives 3.
        if (l.type == VT::String && (r.type == VT::String || r.type == VT::Empty))
            return Value::text(joinTexts(l.s, r.s));
        if (l.type == VT::Empty && r.type == VT::String)
            return r;
        return arithmetic(Op::Add, l, r);
    case Op::Sub: case Op::Mul:
        if (l.type == VT::Null || r.type == VT::Null)
            return Value::null();
        return arithmetic(b.op, l, r);
    // Division always yields a Double.
    case Op::Div: {
        if (l.type == VT::Null || r.type == VT::Null)
            return Value::null();
        const double y = toDouble(r);
        const double x = toDouble(l);
        // 0 / 0 gives error 6, and any other division by zero gives error 11.
        if (y == 0)
            raise(x == 0 ? 6 : 11);
        const double q = x / y;
        if (!std::isfinite(q))
            raise(6);
        return Value::dbl(q);
    }
    case Op::IntDiv: case Op::Mod: {
        if (l.type == VT::Null || r.type == VT::Null)
            return Value::null();
        // Both operands are first converted with toLong.
        const std::int64_t x = toLong(l), y = toLong(r);
        if (y == 0)
            raise(11);
        const std::int64_t q = b.op == Op::IntDiv ? x / y : x % y;
        return intResult(q, l.type, r.type);
    }
    case Op::Pow: {
        if (l.type == VT::Null || r.type == VT::Null)
            return Value::null();
        const double x = toDouble(l), y = toDouble(r);
        // A negative base with a fractional exponent, or a zero base with a negative exponent,
        // gives error 5.
        if (x < 0 && y != std::trunc(y))
            raise(5);
        if (x == 0 && y < 0)
            raise(5);
        const double p = std::pow(x, y);
        if (!std::isfinite(p))
            raise(6);
        return Value::dbl(p);
    }
    case Op::Concat:
        return concat(l, r);
    case Op::Eq: case Op::Ne: case Op::Lt: case Op::Gt: case Op::Le: case Op::Ge: {
        int c;
        // Two integral values are compared directly; any other pair goes to compare().
        if (isIntegral(l.type) && isIntegral(r.type))
            c = l.i < r.i ? -1 : l.i > r.i ? 1 : 0;
        else
            c = compare(l, r);
        // compare() reports 2 when the comparison involves Null, and the result is then Null.
        if (c == 2)
            return Value::null();
        switch (b.op) {
        case Op::Eq: return Value::boolean(c == 0);
        case Op::Ne: return Value::boolean(c != 0);
        case Op::Lt: return Value::boolean(c < 0);
        case Op::Gt: return Value::boolean(c > 0);
        case Op::Le: return Value::boolean(c <= 0);
        default: return Value::boolean(c >= 0);
        }
    }
    // Is needs two objects and is true when both point to the same object. Two Nothing values
    // count as the same.
    case Op::Is:
        if (l.type != VT::Object || r.type != VT::Object)
            raise(424);
        return Value::boolean(l.obj == r.obj);
    case Op::And: case Op::Or: case Op::Xor: case Op::Eqv: case Op::Imp: {
        if (l.type == VT::Null || r.type == VT::Null) {
            // Null And False is False, Null Or True is True; otherwise Null.
            const Value &other = l.type == VT::Null ? r : l;
            // Worked cases: False Imp Null and Null Imp True are True, while True Imp Null stays
            // Null.
            if (other.type != VT::Null) {
                const bool t = toBool(other);
                if (b.op == Op::And && !t)
                    return Value::boolean(false);
                if (b.op == Op::Or && t)
                    return Value::boolean(true);
                if (b.op == Op::Imp && l.type == VT::Null && t)
                    return Value::boolean(true);
                if (b.op == Op::Imp && r.type == VT::Null && !t)
                    return Value::boolean(true);
            }
            return Value::null();
        }
        // Logical operators work bitwise on 64-bit values; Imp is (Not x) Or y.
        const std::int64_t x = toLong(l), y = toLong(r);
        std::int64_t v = 0;
        switch (b.op) {
        case Op::And: v = x & y; break;
        case Op::Or: v = x | y; break;
        case Op::Xor: v = x ^ y; break;
        case Op::Eqv: v = ~(x ^ y); break;
        default: v = (~x) | y; break;
        }
        // True And 5 does not meet this test, so it falls through to the numeric result.
        if (logicalBoth(l, r))
            return Value::boolean(v != 0);
        // The result type follows the same range rule as Not.
        if (l.type == VT::Long || r.type == VT::Long || v < -32768 || v > 32767)
            return Value::longValue(v);
        return Value::integer(v);
    }
    default:
        break;
    }
    raise(51);
}

// "s = s & x & y" appends to s in place, so building a text in a loop takes linear time.
bool Runtime::appendInPlace(const Expr &target, const BinaryExpr &top)
{
    // Only a concatenation assigned to a plain name qualifies; false makes the caller run the
    // normal assignment.
    if (top.op != Op::Concat || target.kind != EK::Name)
        return false;
    QVarLengthArray<const Expr *, 8> parts; // the right operands along the left spine, last first
    const Expr *e = &top;
    // For s & x & y the tree is ((s & x) & y), so parts becomes [y, x] and the walk ends at s.
    while (e->kind == EK::Binary && static_cast<const BinaryExpr *>(e)->op == Op::Concat) {
        parts.append(static_cast<const BinaryExpr *>(e)->right.get());
        e = static_cast<const BinaryExpr *>(e)->left.get();
    }
    // The leftmost operand must be a bare name.
    if (e->kind != EK::Name)
        return false;
    const auto &t = static_cast<const NameExpr &>(target);
    const auto &l = static_cast<const NameExpr &>(*e);
    // The same reference kind and index mean the leftmost operand is the target variable itself;
    // only variables qualify.
    if (t.ref != l.ref || t.index != l.index || (t.ref != Ref::Local && t.ref != Ref::Global))
        return false;
    Value *var = slot(target);
    // Only a variable already holding a String is appended to; any other type takes the normal
    // path.
    if (var->type != VT::String)
        return false;
    Value before = *var; // the value the left side had, should the right side change the variable
    QVarLengthArray<Value, 8> values;
    // The parts are evaluated in source order, which is the reverse of how they were collected.
    for (qsizetype k = parts.size() - 1; k >= 0; --k)
        values.append(eval(*parts[k]));
    // The slot is fetched again after the parts have been evaluated.
    var = slot(target);
    // The variable still holds the same text buffer and length, so nothing assigned to it while
    // the right side was evaluated.
    if (var->type == VT::String && var->s.constData() == before.s.constData() && var->s.size() == before.s.size()) {
        // Dropping the saved copy releases its share of the text, so the appends below can extend
        // the variable's own text.
        before = Value();
        for (const Value &v : values) {
            if (v.type == VT::Null)
                continue;
            const QString add = toText(v);
            // Error 14 when the text would pass kMaxText, checked before each append.
            if (var->s.size() + add.size() > kMaxText)
                raise(14);
            var->s += add;
        }
        return true;
    }
    // The right side changed the variable, so the result is built from the value the left side had
    // and then stored.
    for (const Value &v : values)
        before = concat(before, v);
    *var = std::move(before);
    return true;
}

// ---- statements

Flow Runtime::exec(const Stmt &s)
{
    switch (s.kind) {
    case SK::Assign: {
        const auto &a = static_cast<const AssignStmt &>(s);
        // The in-place append applies only to assignments without Set whose value is a binary
        // expression.
        if (!a.isSet && a.value->kind == EK::Binary && appendInPlace(*a.target, static_cast<const BinaryExpr &>(*a.value)))
            return Flow::Normal;
        assign(*a.target, eval(*a.value), a.isSet);
        return Flow::Normal;
    }
    case SK::Call: {
        const Expr &c = *static_cast<const CallStmt &>(s).call;
        if (c.kind == EK::Name) {
            const auto &n = static_cast<const NameExpr &>(c);
            // A statement consisting only of a variable name gives error 13 instead of silently
            // reading the variable.
            if (n.ref == Ref::Local || n.ref == Ref::Global)
                raise(13, n.name);
        }
        eval(c);
        return Flow::Normal;
    }
    case SK::If: {
        const auto &i = static_cast<const IfStmt &>(s);
        for (const auto &b : i.branches) {
            const Value c = eval(*b.first);
            // A Null condition counts as false, and branches are tried in order until one holds.
            if (c.type != VT::Null && toBool(c))
                return execBlock(b.second);
        }
        return execBlock(i.otherwise);
    }
    case SK::For: return execFor(static_cast<const ForStmt &>(s));
    case SK::ForEach: return execForEach(static_cast<const ForEachStmt &>(s));
    case SK::Do: return execDo(static_cast<const DoStmt &>(s));
    case SK::Select: return execSelect(static_cast<const SelectStmt &>(s));
    case SK::Exit:
        switch (static_cast<const ExitStmt &>(s).what) {
        case ExitStmt::For: return Flow::ExitFor;
        case ExitStmt::Do: return Flow::ExitDo;
        // Exit Sub and Exit Function both become ExitProc.
        default: return Flow::ExitProc;
        }
    case SK::Dim:
        execDim(static_cast<const DimStmt &>(s).decls, false, false);
        return Flow::Normal;
    case SK::ReDim: {
        const auto &r = static_cast<const ReDimStmt &>(s);
        execDim(r.decls, true, r.preserve);
        return Flow::Normal;
    }
    // Erase on a fixed-size array resets its elements and keeps its shape; on a dynamic array it
    // removes all elements and dimensions. Anything that is not an array variable gives error 13.
    case SK::Erase:
        for (const ExprPtr &t : static_cast<const EraseStmt &>(s).targets) {
            Value *v = slot(*t);
            if (!v || v->type != VT::Array)
                raise(13);
            ArrayData &a = ownArray(*v);
            // Arrays made by Dim with bounds are fixed, and ReDim makes dynamic ones.
            if (a.fixed) {
                for (Value &item : a.items)
                    item = Value();
            } else {
                a.items.clear();
                a.upper.clear();
            }
        }
        return Flow::Normal;
    case SK::OnError:
        // The setting covers only the current frame, and both forms of On Error clear Err.
        frame->resumeNext = static_cast<const OnErrorStmt &>(s).resumeNext;
        clearErr();
        return Flow::Normal;
    case SK::Nop:
        return Flow::Normal;
    }
    return Flow::Normal;
}

// Makes or resizes the arrays named by Dim and ReDim. A Dim without bounds makes nothing at run
// time, since the compiler has already given the variable its slot.
void Runtime::execDim(const std::vector<Declarator> &decls, bool redim, bool preserve)
{
    for (const Declarator &d : decls) {
        // Every declarator was resolved to a variable, so a null slot gives error 501.
        Value *v = slot(*d.name);
        if (!v)
            raise(501, d.name->name);
        if (!d.isArray)
            continue;
        // Dim runs once per variable: a Dim inside a loop keeps the array it made.
        if (!redim && v->type == VT::Array)
            continue;
        // ReDim of an array made by Dim with bounds gives error 10.
        if (redim && v->type == VT::Array && v->arr->fixed)
            raise(10);
        // Each bound is the highest index of one dimension, counted from 0.
        std::vector<std::int32_t> upper;
        std::int64_t count = 1;
        for (const ExprPtr &b : d.bounds) {
            const std::int64_t u = toLong(eval(*b));
            // A bound of -1 gives a dimension with no elements, and anything below that gives
            // error 9.
            if (u < -1)
                raise(9);
            upper.push_back(std::int32_t(u));
            // The element count is checked after each bound, so Dim a(9999, 9999) gives error 7
            // before anything is allocated.
            count *= u + 1;
            if (count > kMaxElements)
                raise(7);
        }
        // More than 60 dimensions gives error 9.
        if (upper.size() > 60)
            raise(9);
        if (upper.empty()) { // Dim a(): a dynamic array without elements
            auto a = std::make_shared<ArrayData>();
            v->type = VT::Array;
            v->arr = std::move(a);
            continue;
        }
        // With Preserve, every dimension but the last must stay the same. For example, upper {1,2}
        // becomes {1,4} and the 6 existing elements keep their places, with Empty ones added.
        if (redim && preserve && v->type == VT::Array && !v->arr->upper.empty()) {
            ArrayData &a = ownArray(*v);
            if (a.upper.size() != upper.size())
                raise(9);
            for (size_t k = 0; k + 1 < upper.size(); ++k)
                if (a.upper[k] != upper[k])
                    raise(9);
            // The last dimension varies slowest, so keeping elements is a plain resize.
            a.items.resize(size_t(count));
            // Preserve keeps the array's fixed flag; ReDim cannot reach here for a fixed array,
            // because of error 10 above.
            a.upper = std::move(upper);
            continue;
        }
        // Without Preserve, or when the old value was not an array with dimensions, a fresh array
        // replaces the old one.
        auto a = std::make_shared<ArrayData>();
        a->items.resize(size_t(count));
        a->upper = std::move(upper);
        a->fixed = !redim;
        Value nv;
        nv.type = VT::Array;
        nv.arr = std::move(a);
        *v = std::move(nv);
    }
}

Flow Runtime::execFor(const ForStmt &s)
{
    Value *var = slot(*s.var);
    if (!var)
        raise(501);
    // The bounds and the step are evaluated once, before the first pass.
    const Value from = eval(*s.from);
    const Value to = eval(*s.to);
    const Value step = s.step ? eval(*s.step) : Value::integer(1);
    // Integral values other than an Empty start are counted in 64-bit integers; anything else uses
    // doubles.
    if (isIntegral(from.type) && isIntegral(to.type) && isIntegral(step.type) && from.type != VT::Empty) {
        const std::int64_t end = to.i, st = step.i;
        // The counter is stored as a Long if any of the three values is a Long, and as an Integer
        // otherwise.
        const bool longs = from.type == VT::Long || to.type == VT::Long || step.type == VT::Long;
        std::int64_t i = from.i;
        for (;;) {
            // A step of 0 counts as ascending, so the loop runs until the body changes the counter
            // or exits.
            if (st >= 0 ? i > end : i < end)
                return Flow::Normal;
            *var = longs ? Value::longValue(i) : Value::integer(i);
            const Flow f = execBlock(s.body);
            if (f == Flow::ExitFor)
                return Flow::Normal;
            if (f != Flow::Normal)
                return f;
            poll();
            // The body may change the counter, as in VBScript.
            i = isIntegral(var->type) ? var->i : toLong(*var);
            // For i = 1 To 3 runs with 1, 2 and 3, and stops when i reaches 4.
            i += st;
        }
    }
    // For x = 0 To 1 Step 0.5 runs with 0, 0.5 and 1; at 1.5 the loop stops.
    const double end = toDouble(to), st = toDouble(step);
    double x = toDouble(from);
    for (;;) {
        if (st >= 0 ? x > end : x < end)
            return Flow::Normal;
        *var = Value::dbl(x);
        const Flow f = execBlock(s.body);
        if (f == Flow::ExitFor)
            return Flow::Normal;
        if (f != Flow::Normal)
            return f;
        poll();
        // The counter is read back after the body, so changes the body makes to it count here too.
        x = toDouble(*var) + st;
    }
}

Flow Runtime::execForEach(const ForEachStmt &s)
{
    Value *var = slot(*s.var);
    if (!var)
        raise(501);
    // The collection is evaluated once.
    const Value coll = eval(*s.collection);
    std::vector<Value> items;
    if (coll.type == VT::Array) {
        // The loop iterates over a copy, so ReDim or element writes inside the body do not change
        // which items it visits.
        items = coll.arr->items;
    } else if (coll.type == VT::Object && coll.obj) {
        // The object fills items; an object that cannot enumerate gives error 451.
        if (!coll.obj->enumerate(items))
            raise(451);
    } else {
        raise(451);
    }
    // Each item is assigned to the loop variable; assigning to the variable does not write back to
    // the collection.
    for (Value &item : items) {
        *var = std::move(item);
        const Flow f = execBlock(s.body);
        if (f == Flow::ExitFor)
            return Flow::Normal;
        if (f != Flow::Normal)
            return f;
        poll();
    }
    return Flow::Normal;
}

Flow Runtime::execDo(const DoStmt &s)
{
    auto holds = [&] {
        const Value c = eval(*s.condition);
        // A Null condition counts as false, so Do While Null never runs and Do Until Null loops.
        const bool t = c.type != VT::Null && toBool(c);
        return s.until ? !t : t;
    };
    for (;;) {
        // The condition is tested before the body for Do While/Until and after it for Loop
        // While/Until. Without a condition the loop ends only through Exit, an error or a stop
        // request.
        if (s.condition && s.atStart && !holds())
            return Flow::Normal;
        const Flow f = execBlock(s.body);
        if (f == Flow::ExitDo)
            return Flow::Normal;
        if (f != Flow::Normal)
            return f;
        poll();
        if (s.condition && !s.atStart && !holds())
            return Flow::Normal;
    }
}

Flow Runtime::execSelect(const SelectStmt &s)
{
    // The subject is evaluated once, and case items are evaluated only until the first match.
    const Value subject = eval(*s.subject);
    for (const auto &c : s.cases) {
        for (const CaseItem &item : c.items) {
            bool match = false;
            const Value a = eval(*item.a);
            // A result of 2 means Null was involved, and no kind of item matches then.
            const int ca = compare(subject, a);
            if (item.kind == CaseItem::Single) {
                match = ca == 0;
            } else if (item.kind == CaseItem::Range) {
                const int cb = compare(subject, eval(*item.b));
                // A range a To b is inclusive at both ends.
                match = ca != 2 && cb != 2 && ca >= 0 && cb <= 0;
            } else if (ca != 2) {
                // Case Is < 5 compares the subject, as the left operand, with the item.
                switch (item.op) {
                case Op::Eq: match = ca == 0; break;
                case Op::Ne: match = ca != 0; break;
                case Op::Lt: match = ca < 0; break;
                case Op::Gt: match = ca > 0; break;
                case Op::Le: match = ca <= 0; break;
                default: match = ca >= 0; break;
                }
            }
            if (match)
                return execBlock(c.body);
        }
    }
    // Case Else runs when no item matched; an empty otherwise block does nothing.
    return execBlock(s.otherwise);
}

// ---- the public face

void Runtime::fillError(const VbError &e, ScriptError *error) const
{
    if (!error)
        return;
    // A stop request is reported with number 0 and the stopped flag set.
    error->number = e.stop ? 0 : e.number;
    error->description = e.description;
    error->line = e.line;
    error->column = e.column;
    error->stopped = e.stop;
}

bool Runtime::compileAndRun(const QString &source, ScriptError *error, bool runTop)
{
    std::unique_ptr<Module> module;
    try {
        // Parse and compile errors return false before commit, so none of this module's
        // definitions reach the engine.
        module = parse(source);
        Compiler compiler(*this, *module);
        compiler.run();
        compiler.commit();
    } catch (const VbError &e) {
        fillError(e, error);
        return false;
    }
    // The module is kept alive because the committed procedures point into it.
    modules.push_back(std::move(module));
    if (!runTop)
        return true;
    // Top-level names are globals, so this frame has no slots; it holds the top level's own On
    // Error setting.
    Frame top;
    // The current frame is saved, so this also works when called while another script is running,
    // for example from a host callback.
    Frame *saved = frame;
    frame = &top;
    const StackEntry entry(*this);
    try {
        execBlock(modules.back()->top);
    } catch (const VbError &e) {
        frame = saved;
        fillError(e, error);
        return false;
    }
    // A run-time error in top-level code still leaves the module's procedures, globals and
    // constants defined.
    frame = saved;
    return true;
}

Engine::Engine(Callbacks &callbacks) : d(std::make_unique<Impl>(callbacks))
{
    // Both objects keep a reference to the runtime, which is created first and is owned by the
    // same Engine.
    d->errObject = std::make_shared<ErrObject>(*d);
    d->velmoObject = std::make_shared<VelmoObject>(*d);
}

Engine::~Engine() = default;

bool Engine::addCode(const QString &source, ScriptError *error)
{
    return d->compileAndRun(source, error, true);
}

// Statements take the same path as addCode, so any Dim, Const or Sub they contain stays defined
// afterwards.
bool Engine::executeStatement(const QString &statements, ScriptError *error)
{
    return d->compileAndRun(statements, error, true);
}

// Procedure names are stored lowercase, so the lookup ignores case.
bool Engine::hasProcedure(const QString &name) const
{
    return d->procs.contains(name.toLower());
}

bool Engine::run(const QString &name, const QStringList &args, QString *result, ScriptError *error)
{
    Procedure *proc = d->procs.value(name.toLower());
    // An unknown procedure gives error 35 and a wrong argument count gives error 450, without
    // running anything.
    if (!proc || qsizetype(proc->params.size()) != args.size()) {
        VbError e;
        e.number = proc ? 450 : 35;
        e.description = errorText(e.number) + QStringLiteral(": '") + name + u'\'';
        d->fillError(e, error);
        return false;
    }
    // Each argument is passed as a text literal. Literals have no slot, so ByRef parameters get
    // copies.
    std::vector<ExprPtr> exprs;
    for (const QString &a : args) {
        auto lit = std::make_unique<LiteralExpr>();
        lit->value = Value::text(a);
        exprs.push_back(std::move(lit));
    }
    Frame top;
    Frame *saved = d->frame;
    d->frame = &top;
    // When the host calls this from outside any script, this entry sets the base for the stack
    // budget.
    const StackEntry entry(*d);
    try {
        const Value v = d->callProc(*proc, exprs);
        d->frame = saved;
        // Empty, Null, arrays and objects give an empty result text; other values are converted
        // with toText.
        if (result)
            *result = v.type == VT::Empty || v.type == VT::Null || v.type == VT::Array || v.type == VT::Object
                ? QString() : toText(v);
    } catch (const VbError &e) {
        d->frame = saved;
        VbError positioned = e;
        // An error without a position of its own is reported at the procedure's declaration.
        if (positioned.line == 0) {
            positioned.line = proc->line;
            positioned.column = proc->column;
        }
        d->fillError(positioned, error);
        return false;
    }
    return true;
}

bool Engine::checkSyntax(const QString &source, ScriptError *error)
{
    // One shared instance, since it holds no state.
    static NoCallbacks none;
    // A fresh engine for each check, so nothing that the checked source defines is kept.
    Impl scratch(none);
    // Parses and compiles without running top-level code; Const expressions are still folded, so
    // errors such as division by zero inside a Const are reported.
    return scratch.compileAndRun(source, error, false);
}

} // namespace velmo::vbscript
