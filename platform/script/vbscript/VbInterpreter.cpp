/*
 * Walks parsed VBScript trees directly. AddCode, Run and the text form of Eval each push a TFrame
 * and enter the tree; statements evaluate expressions, and expressions may call procedures, which
 * push further frames. Names without a slot go through Resolve, whose answer stays in the tree
 * node until FGen changes, so a change to the set of globals, procedures or host objects must bump
 * FGen. Exit statements travel up as TFlow values, while errors are exceptions that ExecGuarded
 * stamps with a line and may absorb under Resume Next. Globals, constants and Err outlive a single
 * run.
 */
#include "platform/script/vbscript/VbInterpreter.h"

#include "platform/script/vbscript/VbBuiltins.h"
#include "platform/script/vbscript/VbHost.h"

#include <algorithm>
#include <cmath>

#include <pthread.h>

namespace vbscript {

// The state of one running call, or of global code when Proc is null. It lives on the C++ stack of
// the function that pushed it, and FFrame points at the innermost one.
struct TInterpreter::TFrame {
    const TProc* Proc = nullptr;
    // Storage for this call's own variables. It must not be resized once Slots is filled, because
    // Slots holds pointers into it.
    std::vector<TVariant> Own;
    // Where each slot really lives: an element of Own, or the caller's variable for a ByRef
    // argument. Reads and writes go through here, so both cases look the same to the code that
    // uses a slot.
    std::vector<TVariant*> Slots;
    QHash<QString, TVariant> Implicit; // undeclared variables of a procedure (no Option Explicit)
    // On Error Resume Next holds for this frame alone. A called procedure starts with it off, so
    // an error there ends the procedure and execution resumes after the calling statement.
    bool Resume = false;
    // A stack, since With blocks nest; a leading dot refers to the last element.
    std::vector<TVariant> With;
};

namespace {

// Declares the names of a block's Dim statements at global level (the language hoists them).
void CollectGlobalDims(const TBlock& Block, QStringList& Names)
{
    for (const auto& s : Block) {
        if (s->Kind == TSk::Dim || s->Kind == TSk::ReDim)
            for (const TDimItem& d : s->Dims)
                Names << d.Name;
        // Nested blocks count too: a Dim inside an If branch that is never taken still declares
        // its name. Names may come out twice; AddCode skips those already in FGlobalIndex.
        for (const TBlock& b : s->Blocks)
            CollectGlobalDims(b, Names);
        CollectGlobalDims(s->Else, Names);
    }
}

// Restores the frame pointer and depth when a call ends, however it ends.
struct TFrameScope {
    // FOld must take the old pointer before the body overwrites Slot, which is a reference to the
    // interpreter's FFrame. Declare the scope after its frame, so that the pointer is restored
    // before the frame is destroyed.
    TFrameScope(TInterpreter::TFrame*& Slot, TInterpreter::TFrame* New, int& Depth) : FSlot(Slot), FOld(Slot), FDepth(Depth)
    {
        FSlot = New;
        ++FDepth;
    }
    ~TFrameScope()
    {
        FSlot = FOld;
        --FDepth;
    }
    TInterpreter::TFrame*& FSlot;
    TInterpreter::TFrame* FOld;
    int& FDepth;
};

} // namespace

TInterpreter::TInterpreter() : FFormat(FormatSettings()), FErr(std::make_unique<TErrObject>())
{
    // Err is handed to scripts like any other object, but FErr keeps ownership, so the reference
    // is not marked as owning it.
    FErrRef = std::make_shared<TObjRef>();
    FErrRef->Object = FErr.get();
}

TInterpreter::~TInterpreter() = default;

void TInterpreter::AddObject(const QString& Name, QObject* Object, bool AddMembers)
{
    // One reference is shared by the name table and the member list, so both see the same Object
    // pointer.
    auto ref = std::make_shared<TObjRef>();
    ref->Object = Object;
    FHostObjects.insert(Name.toLower(), ref);
    if (AddMembers)
        FMemberHosts.push_back(ref);
    // Names cached as unresolved, or as a built-in, may now mean this object or one of its
    // members.
    ++FGen;
}

QString TInterpreter::LineText(int Line) const
{
    // Only the unit added last is consulted. A line of 0 or less, or one past the end, gives an
    // empty string.
    if (FUnits.empty() || Line <= 0)
        return QString();
    const QStringList& lines = FUnits.back()->Lines;
    return Line <= lines.size() ? lines.at(Line - 1).trimmed() : QString();
}

void TInterpreter::AddCode(const QString& Code)
{
    std::unique_ptr<TUnit> unit = ParseUnit(Code, FConsts);
    TUnit& u = *unit;
    // The check for clashes with earlier units comes before any state is changed, so a rejected
    // unit leaves the interpreter as it was.
    for (const auto& p : u.Procs)
        if (FProcs.contains(p->LName)) {
            EVbError e;
            e.Number = 1041;
            e.Description = ErrorText(1041);
            e.Source = QStringLiteral("VBScript compilation error");
            e.Line = p->Line;
            throw e;
        }
    // The move transfers only the pointer, so u stays valid below. FUnits keeps the tree alive
    // after this call.
    FUnits.push_back(std::move(unit));
    FConsts = u.Consts;
    // Once one unit asks for Option Explicit, it holds for all code, units added earlier included.
    FOptionExplicit = FOptionExplicit || u.OptionExplicit;
    // Procedures are registered before the global statements run, so those may call a procedure
    // defined further down. If a global statement then throws, the unit, its procedures and its
    // globals remain registered.
    for (const auto& p : u.Procs)
        FProcs.insert(p->LName, p);
    QStringList names;
    CollectGlobalDims(u.Global, names);
    for (const QString& n : names)
        if (!FGlobalIndex.contains(n.toLower())) {
            FGlobalIndex.insert(n.toLower(), static_cast<int>(FGlobals.size()));
            FGlobals.emplace_back();
        }
    ++FGen;
    TFrame frame;
    TFrameScope scope(FFrame, &frame, FDepth);
    ExecBlock(u.Global);
}

TVariant TInterpreter::Run(const QString& Name, const std::vector<TVariant>& Args)
{
    auto it = FProcs.find(Name.toLower());
    if (it == FProcs.end()) {
        EVbError e;
        e.Number = 35;
        e.Description = ErrorText(35) + QStringLiteral(": '") + Name + QStringLiteral("'");
        throw e;
    }
    TFrame top;
    // The extra frame has no Proc and counts as one level of depth. Started from idle, it leaves
    // room for 999 nested procedure calls under MaxDepth.
    TFrameScope scope(FFrame, &top, FDepth);
    // Null references make every argument a value, so changes to a ByRef parameter do not reach
    // the host's Args. CallProc raises 450 when the count of arguments is wrong.
    return CallProc(*it.value(), std::vector<TVariant*>(Args.size(), nullptr), Args);
}

TVariant TInterpreter::Eval(const QString& Expression)
{
    auto unit = std::make_unique<TUnit>();
    unit->Lines = QStringList{Expression};
    std::unique_ptr<TExpr> e = ParseExpression(Expression, *unit);
    // A frame without Proc makes names resolve at global level. The expression is not run through
    // ExecGuarded, so an error arising directly in it reaches the caller without a statement's
    // line.
    TFrame top;
    TFrameScope scope(FFrame, &top, FDepth);
    TVariant v = Eval(*e);
    unit->Global.clear();
    return v;
}

TVariant TInterpreter::CreateObject(const QString& ProgId)
{
    QObject* o = FHost.CreateObject ? FHost.CreateObject(ProgId) : nullptr;
    if (!o)
        Raise(429, ProgId);
    auto ref = std::make_shared<TObjRef>();
    ref->Object = o;
    // Marks the object as the script's own, unlike those given to AddObject, which stay with the
    // host.
    ref->Owned = true;
    return TVariant::Obj(ref);
}

void TInterpreter::SetErr(const EVbError& E)
{
    // Err keeps these values through later successful statements; ExecGuarded does not reset it
    // when a statement succeeds.
    FErr->SetNumber(E.Number);
    FErr->SetDescription(E.Description);
    FErr->SetSource(E.Source.isEmpty() ? QStringLiteral("VBScript runtime error") : E.Source);
}

// --- Statements ---------------------------------------------------------------------------------

TInterpreter::TFlow TInterpreter::ExecBlock(const TBlock& Block)
{
    for (const auto& s : Block) {
        const TFlow f = ExecGuarded(*s);
        // Any flow but Normal abandons the rest of the block and goes up until a matching loop
        // takes ExitFor or ExitDo, or CallProc ends the body on ExitProc.
        if (f != Normal)
            return f;
    }
    return Normal;
}

TInterpreter::TFlow TInterpreter::ExecGuarded(const TStmt& S)
{
    // Outside the try, and ETimeOut is not an EVbError, so Resume Next cannot swallow a stop
    // request.
    CheckStop(S.Line);
    try {
        return Exec(S);
    } catch (EVbError& e) {
        // The innermost statement sees the error first and sets the line; enclosing statements and
        // callers find it non-zero and leave it alone.
        if (e.Line == 0) {
            e.Line = S.Line;
            e.Column = S.Column;
        }
        // Frames pushed by calls inside the statement are already unwound by TFrameScope, so
        // FFrame is again the frame this statement belongs to.
        if (!FFrame->Resume)
            throw;
        SetErr(e);
        return Normal;
    }
}

TInterpreter::TFlow TInterpreter::Exec(const TStmt& S)
{
    switch (S.Kind) {
    case TSk::Assign:
        // The right side is evaluated before the index arguments or object of the target, which
        // Assign evaluates itself.
        Assign(*S.A, Eval(*S.B), false);
        return Normal;
    case TSk::Set: {
        TVariant v = Eval(*S.B);
        // Nothing passes this test, as it is an object value with a null pointer, so Set x =
        // Nothing works.
        if (!v.IsObject())
            Raise(424);
        Assign(*S.A, v, true);
        return Normal;
    }
    case TSk::CallStmt:
        ExecCallStatement(S);
        return Normal;
    case TSk::Dim:
        ExecDim(S);
        return Normal;
    case TSk::ReDim:
        ExecReDim(S);
        return Normal;
    case TSk::Erase: {
        TVariant* v = VariableRef(*S.A, false);
        if (!v || !v->IsArray())
            Raise(13, S.A->Name);
        TVArray& a = v->MutableArray();
        // An array without dimensions has nothing to erase. Below, a dynamic array loses its
        // dimensions and needs a new ReDim, while a fixed one keeps its shape and has each element
        // set to Empty.
        if (a.Counts.empty())
            return Normal;
        if (!a.Fixed) {
            a.Counts.clear();
            a.Data.clear();
            return Normal;
        }
        for (TVariant& e : a.Data)
            e = TVariant();
        return Normal;
    }
    case TSk::If:
        return ExecIf(S);
    case TSk::Select: {
        // The tested value is computed once. Case values are evaluated in order and only until one
        // matches, and a comparison that gives Null counts as no match.
        const TVariant v = ValueOf(Eval(*S.A));
        for (size_t i = 0; i < S.CaseLists.size(); ++i)
            for (const auto& c : S.CaseLists[i]) {
                const TVariant r = BinaryOp(TOp::Eq, v, ValueOf(Eval(*c)), FFormat, S.A->Literal, c->Literal);
                if (!r.IsNull() && r.IntValue() != 0)
                    return ExecBlock(S.Blocks[i]);
            }
        return S.HasElse ? ExecBlock(S.Else) : Normal;
    }
    case TSk::For:
        return ExecFor(S);
    case TSk::ForEach:
        return ExecForEach(S);
    case TSk::Do:
        return ExecDo(S);
    case TSk::While:
        for (;;) {
            CheckStop(S.Line);
            const TVariant c = ValueOf(Eval(*S.A));
            // A Null condition counts as false and ends the loop.
            if (c.IsNull() || !c.ToBool(FFormat))
                return Normal;
            const TFlow f = ExecBlock(S.Blocks[0]);
            if (f != Normal)
                return f;
        }
    case TSk::With: {
        FFrame->With.push_back(Eval(*S.A));
        // Pops in a destructor so that an error or an Exit also removes the object. Otherwise a
        // later leading dot in this frame would reach the wrong one.
        struct TPop {
            std::vector<TVariant>& W;
            ~TPop() { W.pop_back(); }
        } pop{FFrame->With};
        return ExecBlock(S.Blocks[0]);
    }
    case TSk::OnErrorResume:
        FFrame->Resume = true;
        FErr->Clear();
        return Normal;
    case TSk::OnErrorGoto0:
        FFrame->Resume = false;
        FErr->Clear();
        return Normal;
    case TSk::ExitSub:
        return ExitProc;
    case TSk::ExitFor:
        return ExitFor;
    case TSk::ExitDo:
        return ExitDo;
    case TSk::Nop:
        return Normal;
    }
    return Normal;
}

TInterpreter::TFlow TInterpreter::ExecIf(const TStmt& S)
{
    for (size_t i = 0; i < S.Exprs.size(); ++i) {
        bool take = false;
        // Only the condition is inside the try. Statements of the chosen block run after it, each
        // with its own guard in ExecBlock.
        try {
            const TVariant c = ValueOf(Eval(*S.Exprs[i]));
            take = !c.IsNull() && c.ToBool(FFormat);
        } catch (EVbError& e) {
            if (!FFrame->Resume)
                throw;
            // Under Resume Next a failing condition goes on into its Then part.
            if (e.Line == 0)
                e.Line = S.Exprs[i]->Line;
            SetErr(e);
            take = true;
        }
        if (take)
            return ExecBlock(S.Blocks[i]);
    }
    return S.HasElse ? ExecBlock(S.Else) : Normal;
}

TInterpreter::TFlow TInterpreter::ExecFor(const TStmt& S)
{
    // Start, limit and step are evaluated once, in this order, before the variable is assigned.
    // Changing the variables they came from inside the loop has no effect on them.
    const TVariant from = Eval(*S.B);
    const TVariant to = Eval(*S.C);
    const TVariant step = S.D ? Eval(*S.D) : TVariant::Int(1);
    const double limit = to.ToDouble(FFormat);
    const double st = step.ToDouble(FFormat);
    Assign(*S.A, from, false);
    for (;;) {
        CheckStop(S.Line);
        // The variable is looked up and read afresh on each turn, so the body may change it to
        // shorten or lengthen the loop. For i = 1 To 3 runs with 1, 2 and 3, and leaves i at 4.
        TVariant* v = VariableRef(*S.A, true);
        const double cur = v->ToDouble(FFormat);
        // A step of 0 falls under the first test, so the loop goes on while the variable is not
        // above the limit, until an Exit or an interrupt.
        if ((st >= 0 && cur > limit) || (st < 0 && cur < limit))
            return Normal;
        const TFlow f = ExecBlock(S.Blocks[0]);
        if (f == ExitFor)
            return Normal;
        if (f != Normal)
            return f;
        // Looked up again after the body: undeclared variables live in a hash, and names added by
        // the body may make it rehash and move its values.
        v = VariableRef(*S.A, true);
        *v = BinaryOp(TOp::Add, *v, step, FFormat);
    }
}

TInterpreter::TFlow TInterpreter::ExecForEach(const TStmt& S)
{
    const TVariant c = Eval(*S.B);
    // The elements are gathered before the first turn, so later changes to the array or collection
    // do not alter which items are visited. Arrays of several dimensions are visited in storage
    // order, the last index running fastest.
    std::vector<TVariant> items;
    if (c.IsArray())
        items = c.Array()->Data;
    else if (c.IsObject() && c.Object())
        items = HostElements(c.Object());
    else if (c.IsObject())
        Raise(91);
    else
        Raise(451);
    for (const TVariant& item : items) {
        CheckStop(S.Line);
        // Object items are assigned as by Set; a plain assignment would replace them with their
        // default member's value.
        Assign(*S.A, item, item.IsObject());
        const TFlow f = ExecBlock(S.Blocks[0]);
        if (f == ExitFor)
            return Normal;
        if (f != Normal)
            return f;
    }
    return Normal;
}

TInterpreter::TFlow TInterpreter::ExecDo(const TStmt& S)
{
    // Flag reverses the test, as Until does. Null is taken as false before the reversal, so a Null
    // condition ends a While form but keeps an Until form running.
    const auto holds = [&]() {
        const TVariant c = ValueOf(Eval(*S.A));
        const bool b = !c.IsNull() && c.ToBool(FFormat);
        return S.Flag ? !b : b;
    };
    for (;;) {
        // Checked on every turn so that a loop with an empty body can still be interrupted.
        CheckStop(S.Line);
        if (S.DoWhere == 1 && !holds())
            return Normal;
        const TFlow f = ExecBlock(S.Blocks[0]);
        if (f == ExitDo)
            return Normal;
        if (f != Normal)
            return f;
        if (S.DoWhere == 2 && !holds())
            return Normal;
    }
}

namespace {

std::shared_ptr<TVArray> NewArray(const std::vector<int>& Counts)
{
    // The limit is tested after each factor, so total is at most MaxArrayElements before the next
    // multiplication and a 64-bit size_t cannot overflow. Counts 3 and 4, from Dim a(2, 3), give
    // 12 elements.
    size_t total = 1;
    for (int c : Counts) {
        if (c < 0)
            Raise(9);
        total *= static_cast<size_t>(c);
        if (total > TInterpreter::MaxArrayElements)
            Raise(7);
    }
    auto a = std::make_shared<TVArray>();
    a->Counts = Counts;
    a->Data.resize(total);
    return a;
}

} // namespace

void TInterpreter::ExecDim(const TStmt& S)
{
    for (const TDimItem& d : S.Dims) {
        TVariant* v = nullptr;
        if (d.Slot >= 0)
            v = FFrame->Slots[static_cast<size_t>(d.Slot)];
        else {
            const QString l = d.Name.toLower();
            // AddCode has normally declared the name already. When it has not, the new global
            // needs a new generation, or nodes cached as unresolved would miss it.
            if (!FGlobalIndex.contains(l)) {
                FGlobalIndex.insert(l, static_cast<int>(FGlobals.size()));
                FGlobals.emplace_back();
                ++FGen;
            }
            v = &FGlobals[static_cast<size_t>(FGlobalIndex.value(l))];
        }
        // A plain Dim assigns nothing, so running it again, as in a loop, keeps the variable's
        // present value.
        if (!d.IsArray)
            continue;
        std::vector<int> counts;
        for (const auto& b : d.Bounds)
            counts.push_back(static_cast<int>(Eval(*b).ToLong(FFormat)) + 1);
        // Dim a() makes an array with no dimensions that is not fixed; Dim a(5) makes a fixed one
        // with 6 elements. Erase relies on this flag.
        std::shared_ptr<TVArray> a = counts.empty() ? std::make_shared<TVArray>() : NewArray(counts);
        a->Fixed = !counts.empty();
        *v = TVariant::Arr(a);
    }
}

void TInterpreter::ExecReDim(const TStmt& S)
{
    for (const TDimItem& d : S.Dims) {
        TVariant* v = d.Slot >= 0 ? FFrame->Slots[static_cast<size_t>(d.Slot)] : nullptr;
        // A name without a slot is looked up through a temporary identifier node, so ReDim follows
        // the same rules as an assignment, including creation and error 500 under Option Explicit.
        if (!v) {
            TExpr id;
            id.Kind = TEk::Ident;
            id.Name = d.Name;
            id.LName = d.Name.toLower();
            v = VariableRef(id, true);
        }
        std::vector<int> counts;
        for (const auto& b : d.Bounds)
            counts.push_back(static_cast<int>(Eval(*b).ToLong(FFormat)) + 1);
        // The new array is built and filled completely before the variable is replaced, so a bad
        // bound or a shape mismatch leaves the old contents in place.
        std::shared_ptr<TVArray> a = NewArray(counts);
        if (S.Flag && v->IsArray() && !v->Array()->Counts.empty()) {
            const TVArray& old = *v->Array();
            // Only the last dimension may change.
            if (old.Counts.size() != counts.size())
                Raise(9);
            for (size_t i = 0; i + 1 < counts.size(); ++i)
                if (old.Counts[i] != counts[i])
                    Raise(9);
            // The last index runs fastest, so a wider last dimension moves elements. Going from
            // counts (3, 4) to (3, 6), there are 12 / 4 = 3 rows, and element (1, 2) moves from 1
            // * 4 + 2 = 6 to 1 * 6 + 2 = 8. Elements past the shorter row are dropped or stay
            // Empty.
            const size_t rows = counts.size() > 1 ? old.Data.size() / static_cast<size_t>(old.Counts.back()) : 1;
            const size_t oldLast = static_cast<size_t>(old.Counts.back());
            const size_t newLast = static_cast<size_t>(counts.back());
            for (size_t r = 0; r < rows; ++r)
                for (size_t c = 0; c < std::min(oldLast, newLast); ++c)
                    a->Data[r * newLast + c] = old.Data[r * oldLast + c];
        }
        *v = TVariant::Arr(a);
    }
}

void TInterpreter::ExecCallStatement(const TStmt& S)
{
    const TExpr& e = *S.A;
    // A bare name or member, or a call: the value, if any, is dropped.
    if (e.Kind == TEk::Ident)
        EvalIdent(e, nullptr);
    else if (e.Kind == TEk::Member)
        EvalMember(e, nullptr);
    else
        Eval(e);
}

// --- Names ---------------------------------------------------------------------------------------

void TInterpreter::Resolve(const TExpr& E) const
{
    // The answer is cached in the node, failure included, and stays good until FGen changes. A
    // frame's Implicit variables are not known here, so callers test those themselves.
    if (E.CacheGen == FGen)
        return;
    E.CacheGen = FGen;
    E.CacheKind = KUnresolved;
    // The order of the tests is the order of precedence: a global hides a procedure, and either
    // hides a host object, a host's member, Err and the built-ins. Among member hosts the one
    // added first wins.
    auto g = FGlobalIndex.find(E.LName);
    if (g != FGlobalIndex.end()) {
        E.CacheKind = KGlobal;
        E.CacheIndex = g.value();
        return;
    }
    if (FProcs.contains(E.LName)) {
        E.CacheKind = KProc;
        return;
    }
    if (FHostObjects.contains(E.LName)) {
        E.CacheKind = KHostObj;
        return;
    }
    for (size_t i = 0; i < FMemberHosts.size(); ++i)
        if (FMemberHosts[i]->Object && HostHasMember(FMemberHosts[i]->Object, E.LName)) {
            E.CacheKind = KMember;
            E.CacheIndex = static_cast<int>(i);
            return;
        }
    if (E.LName == QStringLiteral("err")) {
        E.CacheKind = KErr;
        return;
    }
    const int b = BuiltinId(E.LName);
    if (b >= 0) {
        E.CacheKind = KBuiltin;
        E.CacheIndex = b;
    }
}

// Gives the place where an identifier's value is stored, or null when the name is no variable.
// With Create, an unknown name becomes a variable of the running procedure, or a global when no
// procedure runs.
TVariant* TInterpreter::VariableRef(const TExpr& E, bool Create)
{
    if (E.Kind != TEk::Ident)
        return nullptr;
    if (E.Slot >= 0)
        return FFrame->Slots[static_cast<size_t>(E.Slot)];
    if (FFrame->Proc) {
        auto it = FFrame->Implicit.find(E.LName);
        if (it != FFrame->Implicit.end())
            return &it.value();
    }
    Resolve(E);
    if (E.CacheKind == KGlobal)
        return &FGlobals[static_cast<size_t>(E.CacheIndex)];
    if (E.CacheKind != KUnresolved || !Create)
        return nullptr;
    if (FOptionExplicit)
        Raise(500, E.Name);
    if (FFrame->Proc)
        return &FFrame->Implicit[E.LName];
    FGlobalIndex.insert(E.LName, static_cast<int>(FGlobals.size()));
    // A deque does not move its elements when it grows at the end, so pointers to globals held in
    // frames' Slots stay valid. A vector would leave them dangling.
    FGlobals.emplace_back();
    ++FGen;
    return &FGlobals.back();
}

TVariant TInterpreter::WithObject() const
{
    // Only the current frame is searched: a procedure called from inside a With block does not see
    // its caller's object.
    for (TFrame* f = FFrame; f;) {
        if (!f->With.empty())
            return f->With.back();
        break;
    }
    Raise(424);
}

// --- Expressions ---------------------------------------------------------------------------------

TVariant TInterpreter::Eval(const TExpr& E)
{
    switch (E.Kind) {
    case TEk::Literal:
        return E.Value;
    case TEk::Ident:
        return EvalIdent(E, nullptr);
    case TEk::Call:
        return EvalCall(E);
    case TEk::Member:
        return EvalMember(E, nullptr);
    case TEk::Neg:
        return Negate(ValueOf(Eval(*E.Object)), FFormat);
    case TEk::Not:
        return Not(ValueOf(Eval(*E.Object)), FFormat);
    case TEk::Paren:
        return Eval(*E.Object);
    case TEk::New:
        if (E.LName != QStringLiteral("regexp"))
            Raise(429, E.Name);
        return CreateObject(QStringLiteral("VBScript.RegExp"));
    case TEk::Binary: {
        // An operand that is an object gives its default member (Err is its Number, a Match its
        // Value); Is compares the objects themselves.
        const bool objects = E.Op == TOp::Is;
        const TVariant a = objects ? Eval(*E.Object) : ValueOf(Eval(*E.Object));
        const TVariant b = objects ? Eval(*E.Right) : ValueOf(Eval(*E.Right));
        return BinaryOp(E.Op, a, b, FFormat, E.Object->Literal, E.Right->Literal);
    }
    }
    return TVariant();
}

std::vector<TVariant> TInterpreter::EvalArgs(const std::vector<std::unique_ptr<TExpr>>& Args)
{
    std::vector<TVariant> values;
    values.reserve(Args.size());
    // An argument left out, as in f(1, , 3), has a null node and becomes Empty.
    for (const auto& a : Args)
        values.push_back(a ? Eval(*a) : TVariant());
    return values;
}

TVariant TInterpreter::ValueOf(const TVariant& Value)
{
    if (!Value.IsObject())
        return Value;
    QObject* o = Value.Object();
    if (!o)
        return Value; // Nothing stays Nothing: the operation says what it makes of it
    // Goes one step only: if the default member itself gives an object, that object is returned as
    // it is.
    const QString d = HostDefaultMember(o);
    if (d.isEmpty())
        return Value;
    return HostGet(Value, d, {});
}

TVariant TInterpreter::IndexOrDefault(const TVariant& Value, const std::vector<TVariant>& Args, const QString& Name)
{
    if (Value.IsArray()) {
        const TVArray& a = *Value.Array();
        // The number of indexes must equal the number of dimensions. An array declared without
        // bounds has none, so any index into it is error 9.
        if (Args.size() != a.Counts.size() || a.Counts.empty())
            Raise(9, Name);
        size_t flat = 0;
        for (size_t i = 0; i < Args.size(); ++i) {
            const qint64 ix = Args[i].ToLong(FFormat);
            if (ix < 0 || ix >= a.Counts[i])
                Raise(9, Name);
            // Each step scales by the size of the next dimension. With counts (3, 4), a(2, 1)
            // gives 0 * 3 + 2 = 2, then 2 * 4 + 1 = 9.
            flat = flat * static_cast<size_t>(a.Counts[i]) + static_cast<size_t>(ix);
        }
        return a.Data[flat];
    }
    if (Value.IsObject()) {
        QObject* o = Value.Object();
        if (!o)
            Raise(91, Name);
        const QString d = HostDefaultMember(o);
        if (d.isEmpty())
            Raise(438, Name);
        return HostGet(Value, d, Args);
    }
    if (Args.empty())
        return Value;
    Raise(13, Name);
}

TVariant TInterpreter::EvalIdent(const TExpr& E, const std::vector<std::unique_ptr<TExpr>>* Args)
{
    // Slot 0 holds the function's result. The bare name reads the result so far, whereas any
    // argument list, even an empty one, makes a recursive call.
    if (E.Slot == 0 && Args && FFrame->Proc && FFrame->Proc->IsFunction) {
        // A function's own name with arguments calls it again.
        return CallProcFromExprs(*FFrame->Proc, Args, E.Name);
    }
    // Undeclared variables are tried before Resolve, which would not find them.
    if (E.Slot >= 0 || (FFrame->Proc && FFrame->Implicit.contains(E.LName))) {
        TVariant* v = VariableRef(E, false);
        if (!Args)
            return *v;
        return IndexOrDefault(*v, EvalArgs(*Args), E.Name);
    }
    Resolve(E);
    switch (E.CacheKind) {
    case KGlobal: {
        const TVariant& v = FGlobals[static_cast<size_t>(E.CacheIndex)];
        if (!Args)
            return v;
        return IndexOrDefault(v, EvalArgs(*Args), E.Name);
    }
    case KProc:
        // Naming a procedure is enough to call it; without parentheses Args is null and it gets no
        // arguments.
        return CallProcFromExprs(*FProcs.value(E.LName), Args, E.Name);
    case KHostObj: {
        const TVariant v = TVariant::Obj(FHostObjects.value(E.LName));
        if (!Args)
            return v;
        return IndexOrDefault(v, EvalArgs(*Args), E.Name);
    }
    case KMember: {
        QObject* o = FMemberHosts[static_cast<size_t>(E.CacheIndex)]->Object;
        if (!o)
            Raise(424, E.Name);
        return HostGet(o, E.Name, Args ? EvalArgs(*Args) : std::vector<TVariant>());
    }
    case KErr: {
        const TVariant v = TVariant::Obj(FErrRef);
        if (!Args)
            return v;
        return IndexOrDefault(v, EvalArgs(*Args), E.Name);
    }
    case KBuiltin:
        return CallBuiltin(E.CacheIndex, Args, E.Name);
    default:
        // Reading an unknown name gives Empty without creating a variable; only an assignment or
        // ReDim creates one.
        if (FOptionExplicit)
            Raise(500, E.Name);
        if (Args && !Args->empty()) {
            // An unknown name called with arguments is no variable.
            Raise(13, E.Name);
        }
        return TVariant();
    }
}

TVariant TInterpreter::EvalCall(const TExpr& E)
{
    const TExpr& callee = *E.Object;
    if (callee.Kind == TEk::Ident)
        return EvalIdent(callee, &E.Args);
    if (callee.Kind == TEk::Member)
        return EvalMember(callee, &E.Args);
    // Any other callee is evaluated first and its result indexed, so f(1)(2) calls f and then
    // applies 2 to what it returned.
    return IndexOrDefault(Eval(callee), EvalArgs(E.Args), QString());
}

TVariant TInterpreter::EvalMember(const TExpr& E, const std::vector<std::unique_ptr<TExpr>>* Args)
{
    // A member without an object before its dot takes the innermost With object.
    const TVariant obj = E.Object ? Eval(*E.Object) : WithObject();
    if (!obj.IsObject()) {
        QString name = E.Object && E.Object->Kind == TEk::Ident ? E.Object->Name : QString();
        Raise(424, name);
    }
    QObject* o = obj.Object();
    if (!o)
        Raise(91);
    // TErrObject has no Raise method, so the call is caught here before it would reach the host
    // lookup. RaiseFromErr does not return.
    if (o == FErr.get() && E.LName == QStringLiteral("raise"))
        RaiseFromErr(Args ? EvalArgs(*Args) : std::vector<TVariant>());
    return HostGet(obj, E.Name, Args ? EvalArgs(*Args) : std::vector<TVariant>());
}

void TInterpreter::RaiseFromErr(const std::vector<TVariant>& Args)
{
    if (Args.empty())
        Raise(450, QStringLiteral("Raise"));
    EVbError e;
    e.Number = static_cast<int>(Args[0].ToLong(FFormat));
    e.Source = Args.size() > 1 && !Args[1].IsEmpty() ? Args[1].ToStr(FFormat) : QStringLiteral("VBScript runtime error");
    e.Description = Args.size() > 2 && !Args[2].IsEmpty() ? Args[2].ToStr(FFormat) : ErrorText(e.Number);
    // A number whose text is the same as that of 0 has no message of its own and gets the general
    // one, unless a description argument was passed.
    if (e.Description == ErrorText(0) && !(Args.size() > 2))
        e.Description = QStringLiteral("Unknown runtime error");
    throw e;
}

void TInterpreter::Assign(const TExpr& Target, const TVariant& Value, bool IsSet)
{
    TVariant value = Value;
    if (!IsSet && value.IsObject()) {
        // Without Set an object gives its default value.
        QObject* o = value.Object();
        if (!o)
            Raise(91);
        const QString d = HostDefaultMember(o);
        if (d.isEmpty())
            Raise(438);
        value = HostGet(value, d, {});
    }
    switch (Target.Kind) {
    case TEk::Ident: {
        if (Target.Slot < 0) {
            Resolve(Target);
            if (Target.CacheKind == KMember) {
                HostPut(FMemberHosts[static_cast<size_t>(Target.CacheIndex)]->Object, Target.Name, {}, value);
                return;
            }
            // Procedures, host objects, Err and built-ins cannot be assigned to by name, which
            // gives 501, unless the running procedure has an undeclared variable of that name.
            if (Target.CacheKind != KGlobal && Target.CacheKind != KUnresolved
                && !(FFrame->Proc && FFrame->Implicit.contains(Target.LName)))
                Raise(501, Target.Name);
        }
        TVariant* v = VariableRef(Target, true);
        *v = value.Copied();
        return;
    }
    case TEk::Call: {
        const TExpr& callee = *Target.Object;
        // The arguments are evaluated before the variable is looked up, so code they call cannot
        // make the pointer below stale.
        const std::vector<TVariant> args = EvalArgs(Target.Args);
        TVariant* v = callee.Kind == TEk::Ident ? VariableRef(callee, false) : nullptr;
        if (v && v->IsArray()) {
            TVArray& a = v->MutableArray();
            if (args.size() != a.Counts.size() || a.Counts.empty())
                Raise(9, callee.Name);
            size_t flat = 0;
            for (size_t i = 0; i < args.size(); ++i) {
                const qint64 ix = args[i].ToLong(FFormat);
                if (ix < 0 || ix >= a.Counts[i])
                    Raise(9, callee.Name);
                flat = flat * static_cast<size_t>(a.Counts[i]) + static_cast<size_t>(ix);
            }
            a.Data[flat] = value.Copied();
            return;
        }
        // With a member as callee, the arguments go to the host along with the value; no array is
        // fetched and indexed here.
        if (callee.Kind == TEk::Member) {
            const TVariant obj = callee.Object ? Eval(*callee.Object) : WithObject();
            if (!obj.IsObject())
                Raise(424);
            if (!obj.Object())
                Raise(91);
            HostPut(obj.Object(), callee.Name, args, value);
            return;
        }
        // What is left is a value that may be an object, whose default member then takes the
        // arguments: for a dictionary-like object, d("k") = 1. Otherwise a variable that is
        // neither array nor object gives 13, anything else 501.
        const TVariant obj = Eval(callee);
        if (obj.IsObject() && obj.Object()) {
            const QString d = HostDefaultMember(obj.Object());
            if (d.isEmpty())
                Raise(438, callee.Name);
            HostPut(obj.Object(), d, args, value);
            return;
        }
        Raise(v ? 13 : 501, callee.Name);
    }
    case TEk::Member: {
        const TVariant obj = Target.Object ? Eval(*Target.Object) : WithObject();
        if (!obj.IsObject())
            Raise(424);
        if (!obj.Object())
            Raise(91);
        HostPut(obj.Object(), Target.Name, {}, value);
        return;
    }
    default:
        Raise(501);
    }
}

// --- Calls ---------------------------------------------------------------------------------------

TVariant TInterpreter::CallProcFromExprs(const TProc& P, const std::vector<std::unique_ptr<TExpr>>* Args,
                                         const QString& Name)
{
    const size_t n = Args ? Args->size() : 0;
    if (n != P.Params.size())
        Raise(450, Name);
    std::vector<TVariant*> refs(n, nullptr);
    std::vector<TVariant> values(n);
    for (size_t i = 0; i < n; ++i) {
        const TExpr* a = (*Args)[i].get();
        if (!a)
            continue;
        // Only a bare name can be passed by reference. An array element, an expression or a name
        // in parentheses, as in f((x)), is passed by value, so the callee's changes to it are
        // lost.
        if (P.Params[i].ByRef && a->Kind == TEk::Ident) {
            TVariant* r = nullptr;
            // A slot may itself lead to an outer caller's variable, so ByRef passed on through
            // several calls still reaches the original.
            if (a->Slot >= 0 || (FFrame->Proc && FFrame->Implicit.contains(a->LName)))
                r = VariableRef(*a, false);
            else {
                Resolve(*a);
                if (a->CacheKind == KGlobal)
                    r = &FGlobals[static_cast<size_t>(a->CacheIndex)];
            }
            if (r) {
                refs[i] = r;
                continue;
            }
        }
        values[i] = Eval(*a).Copied();
    }
    return CallProc(P, std::move(refs), std::move(values));
}

namespace {

// Whether this thread's stack is close to its end: a call level of a script may take much of it
// (statements and expressions nested within the parser's bounds), so calls stop well before,
// with "Out of stack space", whatever the count of levels.
bool StackNearlyFull()
{
    // Worked out once per thread, since the bounds of its stack do not change. If they cannot be
    // read, low is null and only MaxDepth limits calls.
    thread_local const char* low = [] {
        pthread_attr_t attr;
        void* base = nullptr;
        size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attr) != 0)
            return static_cast<const char*>(nullptr);
        pthread_attr_getstack(&attr, &base, &size);
        pthread_attr_destroy(&attr);
        // The base is the lowest address and the stack grows down towards it. The reserve is half
        // the stack but at most 2 MiB: 2 MiB of an 8 MiB stack, 512 KiB of a 1 MiB one.
        return static_cast<const char*>(base) + std::min<size_t>(size / 2, size_t(2) << 20);
    }();
    const char here = 0;
    return low && &here < low;
}

} // namespace

TVariant TInterpreter::CallProc(const TProc& P, std::vector<TVariant*> Refs, std::vector<TVariant> Values)
{
    if (Refs.size() != P.Params.size())
        Raise(450, P.Name);
    // Raised before the new frame is pushed, so the caller's own Resume Next decides what happens
    // next.
    if (FDepth >= MaxDepth || StackNearlyFull())
        Raise(28);
    TFrame frame;
    frame.Proc = &P;
    frame.Own.resize(static_cast<size_t>(P.SlotCount));
    frame.Slots.resize(static_cast<size_t>(P.SlotCount));
    for (size_t i = 0; i < frame.Own.size(); ++i)
        frame.Slots[i] = &frame.Own[i];
    // Slot 0 is the function's result, so parameter i sits in slot i + 1: for f(a, b), a is slot 1
    // and b slot 2. SlotCount must therefore exceed the number of parameters.
    for (size_t i = 0; i < Refs.size(); ++i) {
        if (Refs[i])
            frame.Slots[i + 1] = Refs[i];
        else
            frame.Own[i + 1] = std::move(Values[i]);
    }
    TFrameScope scope(FFrame, &frame, FDepth);
    // The returned flow is dropped, which is where Exit Sub or Exit Function takes effect.
    ExecBlock(P.Body);
    // A function that never assigns its own name returns Empty.
    return P.IsFunction ? frame.Own[0] : TVariant();
}

TVariant TInterpreter::CallBuiltin(int Id, const std::vector<std::unique_ptr<TExpr>>* Args, const QString& Name)
{
    std::vector<TVariant> values = Args ? EvalArgs(*Args) : std::vector<TVariant>();
    // Most built-ins work on values, so objects are replaced by their default member's value
    // first; those that take objects get them untouched.
    if (!BuiltinTakesObjects(Id))
        for (TVariant& v : values)
            v = ValueOf(v);
    return Builtin(Id, values, *this, Name);
}

} // namespace vbscript
