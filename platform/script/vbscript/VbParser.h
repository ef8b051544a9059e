#pragma once
// The syntax tree of a VBScript code unit and the parser that builds it (lexer and
// recursive-descent parser in one pass). Names of a procedure's own variables are resolved to
// slots when the procedure ends; other names are looked up at run time and cached.

#include "platform/script/vbscript/VbVariant.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace vbscript {

enum class TEk { Literal, Ident, Call, Member, Neg, Not, Binary, Paren, New };

struct TExpr {
    TEk Kind = TEk::Literal;
    int Line = 0;
    int Column = 0;
    TVariant Value;        // Literal
    QString Name;          // Ident, Member, New: as written
    QString LName;         // lower case
    int Slot = -1;         // Ident: the procedure's slot, or -1
    bool Literal = false;  // a literal or constant (comparisons convert the other side)
    bool Parens = false;   // Call: written with an argument list in parentheses
    TOp Op = TOp::Add;     // Binary
    std::unique_ptr<TExpr> Object;             // Member (null inside With: the With object), Call's callee, Neg/Not/Paren operand, Binary left
    std::unique_ptr<TExpr> Right;              // Binary right
    std::vector<std::unique_ptr<TExpr>> Args;  // Call; a missing argument is null

    // Run-time cache of a global name's meaning.
    mutable int CacheGen = -1;
    mutable int CacheKind = 0;
    mutable int CacheIndex = 0;

    TExpr() = default;
    // Frees the tree below without recursion: a tree refused for its height is as deep as the
    // code that built it.
    ~TExpr();
    TExpr(const TExpr&) = delete;
    TExpr& operator=(const TExpr&) = delete;
};

enum class TSk {
    Assign, Set, CallStmt, Dim, ReDim, Erase, If, Select, For, ForEach, Do, While, With, OnErrorResume,
    OnErrorGoto0, ExitSub, ExitFor, ExitDo, Nop
};

struct TStmt;
using TBlock = std::vector<std::unique_ptr<TStmt>>;

struct TDimItem {
    QString Name;
    int Slot = -1; // in a procedure; -1 at global level
    bool IsArray = false;
    std::vector<std::unique_ptr<TExpr>> Bounds; // fixed bounds; empty for a dynamic array
};

struct TStmt {
    TSk Kind = TSk::Nop;
    int Line = 0;
    int Column = 0;
    std::unique_ptr<TExpr> A, B, C, D; // target/value; For: variable, from, to, step
    std::vector<std::unique_ptr<TExpr>> Exprs; // If/ElseIf conditions; Select: the tested value in A
    std::vector<std::vector<std::unique_ptr<TExpr>>> CaseLists;
    std::vector<TBlock> Blocks;
    TBlock Else;
    bool HasElse = false;
    bool Flag = false;   // ReDim Preserve; Do: the condition is Until; Call keyword
    int DoWhere = 0;     // Do: 0 no condition, 1 at the top, 2 at the bottom
    std::vector<TDimItem> Dims;
};

struct TParam {
    QString Name;
    bool ByRef = true;
};

struct TProc {
    QString Name;
    QString LName;
    bool IsFunction = false;
    std::vector<TParam> Params; // slots 1..n (slot 0 is the function's result)
    QHash<QString, int> Locals; // lower-case name → slot
    QHash<QString, TVariant> Consts;
    int SlotCount = 1;
    TBlock Body;
    int Line = 0;
};

struct TUnit {
    bool OptionExplicit = false;
    TBlock Global;
    std::vector<std::shared_ptr<TProc>> Procs;
    QHash<QString, TVariant> Consts; // global constants, lower case
    QStringList Lines;
};

// Parses a code unit; raises EVbError (with line and column) on a compilation error.
// KnownConsts: the global constants of the units added before.
std::unique_ptr<TUnit> ParseUnit(const QString& Code, const QHash<QString, TVariant>& KnownConsts = {});
// Parses one expression (for Eval).
std::unique_ptr<TExpr> ParseExpression(const QString& Code, TUnit& Unit);

// The value of a built-in constant (vbCrLf, vbTextCompare, …) by lower-case name.
bool BuiltinConstant(const QString& LName, TVariant& Value);

} // namespace vbscript
