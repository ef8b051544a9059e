/*
 * Turns VBScript source text into a syntax tree, or throws EVbError with a number, line and
 * column. The lexer cuts the whole text into tokens first; the parser then reads them by recursive
 * descent and fills a TUnit with global statements, procedures and constants. Names are queued
 * while parsing and bound later: to a constant's value, to a slot of the procedure, or to nothing,
 * in which case the node keeps just the name. Constant declarations take effect while they are
 * parsed, so one that uses another must come after it. The free functions at the end are the entry
 * points.
 */
#include "platform/script/vbscript/VbParser.h"

#include <QDateTime>
#include <QSet>

#include <cmath>

namespace vbscript {

namespace {

// NewLine and Colon are kept apart because a one-line If runs on across colons but ends at the
// line break. End is the last token of every run, so the parser can look at the current token
// without a range check.
enum class TTk { End, NewLine, Colon, Ident, Number, String, Date, Op, Keyword };

// Names, keywords and operators fill Text and LText, literals fill Value. The unused members stay
// empty, so comparing LText with a word cannot match a string literal that happens to spell it.
struct TToken {
    TTk Kind = TTk::End;
    QString Text;  // as written (identifier, operator)
    QString LText; // lower case
    TVariant Value;
    int Line = 1;
    int Column = 1;
    // Set by blanks, tabs and line continuations before the token. Postfix needs it to decide what
    // a dot belongs to.
    bool SpaceBefore = false;
};

// A word in this set is lexed as Keyword in whatever case it is written, so it can no longer be a
// plain name unless it is bracketed or listed in SoftKeyword.
const QSet<QString>& Keywords()
{
    static const QSet<QString> k = {
        QStringLiteral("and"), QStringLiteral("byref"), QStringLiteral("byval"), QStringLiteral("call"),
        QStringLiteral("case"), QStringLiteral("class"), QStringLiteral("const"), QStringLiteral("dim"),
        QStringLiteral("do"), QStringLiteral("each"), QStringLiteral("else"), QStringLiteral("elseif"),
        QStringLiteral("empty"), QStringLiteral("end"), QStringLiteral("eqv"), QStringLiteral("erase"),
        QStringLiteral("exit"), QStringLiteral("false"), QStringLiteral("for"), QStringLiteral("function"),
        QStringLiteral("if"), QStringLiteral("imp"), QStringLiteral("in"), QStringLiteral("is"), QStringLiteral("loop"),
        QStringLiteral("mod"), QStringLiteral("new"), QStringLiteral("next"), QStringLiteral("not"),
        QStringLiteral("nothing"), QStringLiteral("null"), QStringLiteral("on"), QStringLiteral("option"),
        QStringLiteral("or"), QStringLiteral("preserve"), QStringLiteral("private"), QStringLiteral("public"),
        QStringLiteral("redim"), QStringLiteral("select"), QStringLiteral("set"), QStringLiteral("step"),
        QStringLiteral("sub"), QStringLiteral("then"), QStringLiteral("to"), QStringLiteral("true"),
        QStringLiteral("until"), QStringLiteral("wend"), QStringLiteral("while"), QStringLiteral("with"),
        QStringLiteral("xor"), QStringLiteral("property"), QStringLiteral("let"), QStringLiteral("goto"),
        QStringLiteral("resume"), QStringLiteral("error"), QStringLiteral("explicit")};
    return k;
}

// Keywords that may also name a member (obj.Error, obj.Step …) or a variable.
bool SoftKeyword(const QString& L)
{
    // These words are lexed as Keyword, yet IdentName and Primary accept them as names and
    // Statement lets them begin an assignment: "step = 2" assigns to a variable called step.
    return L == QStringLiteral("error") || L == QStringLiteral("explicit") || L == QStringLiteral("property")
           || L == QStringLiteral("step") || L == QStringLiteral("resume") || L == QStringLiteral("let");
}

// Names refused at compile time. CheckSupported matches them in lower case wherever IdentName
// reads a name, declarations included. After a dot they are accepted, because MemberName makes no
// such check.
const QSet<QString>& Unsupported()
{
    static const QSet<QString> u = {QStringLiteral("execute"), QStringLiteral("executeglobal"), QStringLiteral("eval"),
                                    QStringLiteral("getref"), QStringLiteral("getobject"), QStringLiteral("setlocale")};
    return u;
}

// Being noreturn, this can stand as the last line of functions that return a value, such as
// DateLiteral. With no description given, the text for the number comes from ErrorText.
[[noreturn]] void CompileError(int Number, int Line, int Column, const QString& Description = QString())
{
    EVbError e;
    e.Number = Number;
    e.Description = Description.isEmpty() ? ErrorText(Number) : Description;
    e.Line = Line;
    e.Column = Column;
    e.Source = QStringLiteral("VBScript compilation error");
    throw e;
}

// Reads the text in one pass; P is the next unread character. It keeps a reference to the text, so
// the string must outlive the lexer.
class TLexer {
public:
    explicit TLexer(const QString& Code) : S(Code) {}

    // A turn of the outer loop skips blanks, then reads one token or drops one comment. The
    // position is stored before the text is consumed, so an error inside a literal points at its
    // first character.
    std::vector<TToken> Run()
    {
        std::vector<TToken> out;
        for (;;) {
            bool space = false;
            // Blanks and line continuations.
            for (;;) {
                if (P < S.size() && (S[P] == QLatin1Char(' ') || S[P] == QLatin1Char('\t'))) {
                    ++P;
                    space = true;
                    continue;
                }
                // The underscore joins two lines when a blank stands before it and nothing but
                // blanks follow up to the line break; in "a_" it is part of the name. The parser
                // sees no NewLine token, but NewLine() still runs so that later tokens carry their
                // physical line number.
                if (P < S.size() && S[P] == QLatin1Char('_') && space && RestOfLineBlank(P + 1)) {
                    P = SkipToLineEnd(P + 1);
                    if (P < S.size() && S[P] == QLatin1Char('\r'))
                        ++P;
                    if (P < S.size() && S[P] == QLatin1Char('\n'))
                        ++P;
                    NewLine();
                    continue;
                }
                break;
            }
            TToken t;
            t.Line = Line;
            // Columns count from 1, and a tab counts as one column.
            t.Column = static_cast<int>(P - LineStart) + 1;
            t.SpaceBefore = space;
            if (P >= S.size()) {
                t.Kind = TTk::End;
                out.push_back(t);
                return out;
            }
            const QChar c = S[P];
            // CR LF gives one token, not two, and so does a lone CR or LF. The token already holds
            // the number of the line it ends; the counter moves on afterwards.
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                if (c == QLatin1Char('\r') && P + 1 < S.size() && S[P + 1] == QLatin1Char('\n'))
                    ++P;
                ++P;
                t.Kind = TTk::NewLine;
                out.push_back(t);
                NewLine();
                continue;
            }
            // The line break itself is left unread, so a line with a comment still ends in a
            // NewLine token.
            if (c == QLatin1Char('\'')) {
                P = SkipToLineEnd(P);
                continue;
            }
            if (c == QLatin1Char(':')) {
                ++P;
                t.Kind = TTk::Colon;
                out.push_back(t);
                continue;
            }
            if (c == QLatin1Char('"')) {
                QString text;
                ++P;
                for (;;) {
                    if (P >= S.size() || S[P] == QLatin1Char('\r') || S[P] == QLatin1Char('\n'))
                        CompileError(1033, t.Line, t.Column);
                    // A doubled quote stands for one quote inside the string: "a""b" yields a"b,
                    // and four quotes in a row yield a string of one quote. A single quote ends
                    // the literal.
                    if (S[P] == QLatin1Char('"')) {
                        if (P + 1 < S.size() && S[P + 1] == QLatin1Char('"')) {
                            text += QLatin1Char('"');
                            P += 2;
                            continue;
                        }
                        ++P;
                        break;
                    }
                    text += S[P++];
                }
                t.Kind = TTk::String;
                t.Value = TVariant::Str(text);
                out.push_back(t);
                continue;
            }
            if (c == QLatin1Char('#')) {
                // The closing # must come before the next line feed. Without that test an unclosed
                // literal would pair up with a # further down in the code.
                const qsizetype end = S.indexOf(QLatin1Char('#'), P + 1);
                const qsizetype nl = S.indexOf(QLatin1Char('\n'), P + 1);
                if (end < 0 || (nl >= 0 && nl < end))
                    CompileError(1002, t.Line, t.Column);
                t.Kind = TTk::Date;
                t.Value = TVariant::Date(DateLiteral(S.mid(P + 1, end - P - 1), t));
                P = end + 1;
                out.push_back(t);
                continue;
            }
            // A dot followed by a digit starts a number (".5"); otherwise it goes on to become the
            // member operator.
            if (c.isDigit() || (c == QLatin1Char('.') && P + 1 < S.size() && S[P + 1].isDigit())) {
                Number(t);
                out.push_back(t);
                continue;
            }
            // This test stands before the operators, so an ampersand directly followed by h or o
            // is read as a hex or octal prefix. To concatenate a variable named h, the code needs
            // a blank: "a & h". A closing ampersand, as in "&H10&", is consumed with the literal.
            if (c == QLatin1Char('&') && P + 1 < S.size()
                && (S[P + 1] == QLatin1Char('H') || S[P + 1] == QLatin1Char('h') || S[P + 1] == QLatin1Char('O')
                    || S[P + 1] == QLatin1Char('o'))) {
                const bool hex = S[P + 1].toLower() == QLatin1Char('h');
                qsizetype q = P + 2;
                while (q < S.size() && (hex ? isxdigit(S[q].toLatin1()) : (S[q] >= QLatin1Char('0') && S[q] <= QLatin1Char('7'))))
                    ++q;
                const QString digits = S.mid(P + 2, q - P - 2);
                if (q < S.size() && S[q] == QLatin1Char('&'))
                    ++q;
                bool ok = false;
                // A prefix with no digits fails here too, since an empty string does not convert.
                const qint64 n = digits.toLongLong(&ok, hex ? 16 : 8);
                if (!ok || n > 0xFFFFFFFFLL)
                    CompileError(1002, t.Line, t.Column);
                t.Kind = TTk::Number;
                // The digits give a bit pattern, not a signed number. Up to 16 bits make an
                // Integer, so &H7FFF is 32767 but &HFFFF is -1. Larger values make a Long: &H10000
                // is 65536 and &HFFFFFFFF is -1.
                t.Value = n <= 0xFFFF ? TVariant::Int(static_cast<qint16>(n)) : TVariant::Long(static_cast<qint32>(n));
                P = q;
                out.push_back(t);
                continue;
            }
            if (c.isLetter() || c == QLatin1Char('[')) {
                qsizetype q = P;
                QString name;
                // The name between the brackets is taken as it stands and is not checked against
                // the keywords, so [next] can name a variable.
                if (c == QLatin1Char('[')) {
                    const qsizetype end = S.indexOf(QLatin1Char(']'), P);
                    if (end < 0)
                        CompileError(1002, t.Line, t.Column);
                    name = S.mid(P + 1, end - P - 1);
                    q = end + 1;
                } else {
                    while (q < S.size() && (S[q].isLetterOrNumber() || S[q] == QLatin1Char('_')))
                        ++q;
                    name = S.mid(P, q - P);
                }
                P = q;
                t.Text = name;
                t.LText = name.toLower();
                // The whole word has been read before this comparison, so "remark" is an ordinary
                // name. The token is dropped and, as with the other comment form, the line break
                // stays.
                if (t.LText == QStringLiteral("rem") && c != QLatin1Char('[')) {
                    P = SkipToLineEnd(P);
                    continue;
                }
                t.Kind = (c != QLatin1Char('[') && Keywords().contains(t.LText)) ? TTk::Keyword : TTk::Ident;
                out.push_back(t);
                continue;
            }
            // Operators.
            static const char* two[] = {"<>", "<=", ">=", "=<", "=>"};
            t.Kind = TTk::Op;
            // Pairs are tried before single characters, or "<=" would come out as "<" and "=". The
            // spellings "=<" and "=>" are turned into "<=" and ">=", so CompareExpr has one form
            // of each to test.
            for (const char* op : two)
                if (S.mid(P, 2) == QLatin1String(op)) {
                    t.Text = QString::fromLatin1(op);
                    if (t.Text == QStringLiteral("=<"))
                        t.Text = QStringLiteral("<=");
                    if (t.Text == QStringLiteral("=>"))
                        t.Text = QStringLiteral(">=");
                    P += 2;
                    break;
                }
            if (t.Text.isEmpty()) {
                if (!QStringLiteral("+-*/\\^&=<>(),.").contains(c))
                    CompileError(1032, t.Line, t.Column, QStringLiteral("Invalid character"));
                t.Text = c;
                ++P;
            }
            t.LText = t.Text;
            out.push_back(t);
        }
    }

private:
    // Call this after P has passed the line break, because the columns of the new line are counted
    // from P.
    void NewLine()
    {
        ++Line;
        LineStart = P;
    }
    // Returns false at the end of the text: with no line break there is no next line to join. A
    // lone underscore there is then reported as an invalid character.
    bool RestOfLineBlank(qsizetype Q) const
    {
        while (Q < S.size() && (S[Q] == QLatin1Char(' ') || S[Q] == QLatin1Char('\t')))
            ++Q;
        return Q < S.size() && (S[Q] == QLatin1Char('\r') || S[Q] == QLatin1Char('\n'));
    }
    qsizetype SkipToLineEnd(qsizetype Q) const
    {
        while (Q < S.size() && S[Q] != QLatin1Char('\r') && S[Q] != QLatin1Char('\n'))
            ++Q;
        return Q;
    }

    // Starts at a digit, or at a dot with a digit after it. A dot or an exponent makes the value a
    // Double even when it is whole, so "1e3" and "2." are Doubles, while "1000" goes through
    // TVariant::Whole.
    void Number(TToken& T)
    {
        qsizetype q = P;
        bool real = false;
        while (q < S.size() && S[q].isDigit())
            ++q;
        if (q < S.size() && S[q] == QLatin1Char('.')) {
            real = true;
            ++q;
            while (q < S.size() && S[q].isDigit())
                ++q;
        }
        if (q < S.size() && (S[q] == QLatin1Char('e') || S[q] == QLatin1Char('E'))) {
            qsizetype e = q + 1;
            if (e < S.size() && (S[e] == QLatin1Char('+') || S[e] == QLatin1Char('-')))
                ++e;
            // The exponent counts only if a digit follows the e and its optional sign. In "1e" the
            // number is 1 and the e is left to become the next token.
            if (e < S.size() && S[e].isDigit()) {
                real = true;
                q = e;
                while (q < S.size() && S[q].isDigit())
                    ++q;
            }
        }
        const double d = S.mid(P, q - P).toDouble();
        P = q;
        if (P < S.size() && S[P] == QLatin1Char('#'))
            ++P; // type suffix
        T.Kind = TTk::Number;
        T.Value = real ? TVariant::Dbl(d) : TVariant::Whole(d);
    }

    // Tries the fixed year-first patterns, then hands the text to TryStrToDateTime with settings
    // built here. T is needed just for the position of the error.
    double DateLiteral(const QString& Text, const TToken& T) const
    {
        const QString t = Text.trimmed();
        double v = 0;
        // ISO order, or the US order m/d/y whatever the locale.
        TFormatSettings us = TFormatSettings::Fixed();
        us.DateSeparator = QLatin1Char('/');
        us.ShortDateFormat = QStringLiteral("m/d/yyyy");
        us.TimeSeparator = QLatin1Char(':');
        for (const QString& iso : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                   QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-ddTHH:mm:ss")}) {
            const QDateTime d = QDateTime::fromString(t, iso);
            if (d.isValid())
                return QDateTimeToDateTime(d);
        }
        if (TryStrToDateTime(t, v, us))
            return v;
        CompileError(1002, T.Line, T.Column);
    }

    const QString& S;
    qsizetype P = 0;
    int Line = 1;
    qsizetype LineStart = 0;
};

// Recursive descent over the token vector. A statement method starts with its keyword as the
// current token; an expression method stops at the first token it cannot use and leaves it to its
// caller. While Proc is set, declarations and names belong to that procedure, otherwise to the
// unit. Errors leave by exception, so the unit may be partly filled by then.
class TParser {
public:
    TParser(std::vector<TToken> Tokens, TUnit& Unit) : T(std::move(Tokens)), U(Unit) {}

    // Option Explicit is accepted as the first statement; further down "option" reaches Statement
    // and fails. Global statements go to U.Global in source order, procedures to U.Procs.
    // ResolveAll comes last, so global code may use a constant declared below it.
    void ParseUnit()
    {
        SkipSeparators();
        if (IsKw("option")) {
            Next();
            ExpectKw("explicit");
            U.OptionExplicit = true;
            EndOfStatement();
        }
        for (;;) {
            SkipSeparators();
            if (Cur().Kind == TTk::End)
                break;
            // Procedures may be preceded by Public/Private.
            qsizetype save = I;
            // Public or Private can open a procedure or a variable declaration. The parser looks
            // past the word and, if no procedure follows, steps back so that DimStatement finds it
            // as its first token. Before a procedure the word has no effect.
            if (IsKw("public") || IsKw("private")) {
                Next();
                if (IsKw("default"))
                    Next();
                if (!IsKw("sub") && !IsKw("function")) {
                    I = save;
                } 
            }
            if (IsKw("sub") || IsKw("function")) {
                ParseProc();
                continue;
            }
            I = save;
            ParseStatementInto(U.Global, false);
        }
        ResolveAll();
    }

    // Separators around the expression are ignored; other text after it is error 1025. Proc is
    // null here, so names can be replaced by the unit's constants or built-in ones but get no
    // slot.
    std::unique_ptr<TExpr> ParseLoneExpression()
    {
        SkipSeparators();
        auto e = Expr();
        SkipSeparators();
        if (Cur().Kind != TTk::End)
            Fail(1025);
        ResolveAll();
        return e;
    }

private:
    // --- tokens ---
    const TToken& Cur() const { return T[static_cast<size_t>(I)]; }
    // Looking beyond the last token yields End, so callers need no length check.
    const TToken& Peek(int N = 1) const
    {
        const size_t i = static_cast<size_t>(I) + static_cast<size_t>(N);
        return i < T.size() ? T[i] : T.back();
    }
    // Standing still on End keeps Cur in range however many times this is called.
    void Next()
    {
        if (Cur().Kind != TTk::End)
            ++I;
    }
    // Both the kind and the word are compared, so the bracketed name [else] does not count as a
    // keyword.
    bool IsKw(const char* K) const { return Cur().Kind == TTk::Keyword && Cur().LText == QLatin1String(K); }
    bool IsOp(const char* O) const { return Cur().Kind == TTk::Op && Cur().Text == QLatin1String(O); }
    bool AtEndOfStatement() const
    {
        // Inside a one-line If, Else closes the statement before it: in "If a Then b Else c" the
        // call of b ends there instead of looking for arguments.
        return Cur().Kind == TTk::NewLine || Cur().Kind == TTk::Colon || Cur().Kind == TTk::End
               || (InOneLineIf && IsKw("else"));
    }
    [[noreturn]] void Fail(int Number, const QString& Description = QString()) const
    {
        CompileError(Number, Cur().Line, Cur().Column, Description);
    }
    [[noreturn]] void Expected(const QString& What) const { Fail(1002, QStringLiteral("Expected '") + What + QStringLiteral("'")); }
    void ExpectKw(const char* K)
    {
        if (!IsKw(K)) {
            QString w = QString::fromLatin1(K);
            w[0] = w[0].toUpper();
            Expected(w);
        }
        Next();
    }
    void ExpectOp(const char* O)
    {
        if (!IsOp(O))
            Expected(QString::fromLatin1(O));
        Next();
    }
    // Takes one separator at most; further ones are left to SkipSeparators or to the loops in
    // IfStatement. An Else that ended the statement stays current for IfStatement to find.
    void EndOfStatement()
    {
        if (!AtEndOfStatement())
            Fail(1025);
        // A one-line If ends with its line: the line end is its own.
        if (Cur().Kind == TTk::Colon || (Cur().Kind == TTk::NewLine && !InOneLineIf))
            Next();
    }
    void SkipSeparators()
    {
        while (Cur().Kind == TTk::NewLine || Cur().Kind == TTk::Colon)
            Next();
    }
    // Reads a declared or bare name and returns it as written; callers make the lower-case form
    // used as a key. Names after a dot go through MemberName, which accepts more.
    QString IdentName()
    {
        if (Cur().Kind == TTk::Ident || (Cur().Kind == TTk::Keyword && SoftKeyword(Cur().LText))) {
            QString n = Cur().Text;
            CheckSupported(Cur());
            Next();
            return n;
        }
        Fail(1010, QStringLiteral("Expected identifier"));
    }
    void CheckSupported(const TToken& Tok) const
    {
        if (Unsupported().contains(Tok.LText))
            CompileError(1002, Tok.Line, Tok.Column,
                         QStringLiteral("'") + Tok.Text + QStringLiteral("' is not supported by this script host"));
    }

    // --- procedures ---
    void ParseProc()
    {
        // Reads a whole procedure, from Sub or Function to its end words. Proc is set after the
        // header and cleared once the body is done, and that switch decides where Declare,
        // Identifier and ConstStatement put what they read.
        const bool isFunction = IsKw("function");
        const int line = Cur().Line;
        Next();
        auto proc = std::make_shared<TProc>();
        proc->Line = line;
        proc->IsFunction = isFunction;
        proc->Name = IdentName();
        proc->LName = proc->Name.toLower();
        // Slot 0 is tied to the procedure's own name. ResolveIdent relies on this number to tell
        // that name from parameters and variables.
        proc->Locals.insert(proc->LName, 0);
        if (IsOp("(")) {
            Next();
            while (!IsOp(")")) {
                TParam p;
                // ByRef leaves the TParam as it was created; ByVal is the word that changes it.
                if (IsKw("byval")) {
                    p.ByRef = false;
                    Next();
                } else if (IsKw("byref")) {
                    Next();
                }
                p.Name = IdentName();
                // The empty parentheses are consumed and leave no trace in the parameter.
                if (IsOp("(")) { // an array parameter "a()"
                    Next();
                    ExpectOp(")");
                }
                // Slots are handed out in the order of the parameters, and the body is read later,
                // so its variables come after them.
                proc->Locals.insert(p.Name.toLower(), proc->SlotCount++);
                proc->Params.push_back(p);
                if (IsOp(","))
                    Next();
                else if (!IsOp(")"))
                    Expected(QStringLiteral(")"));
            }
            Next();
        }
        EndOfStatement();
        // Done before the body is read, so a duplicate is reported at the header line. Names are
        // compared in lower case: "Foo" and "foo" clash.
        for (const auto& other : U.Procs)
            if (other->LName == proc->LName)
                CompileError(1041, line, 1);
        Proc = proc.get();
        // Either end word ends the body (the other one is the wrong one); a stray Next or Loop
        // in a procedure is a statement that is not one.
        if (isFunction)
            Block(proc->Body, {"end sub", "end function"}, false);
        else
            Block(proc->Body, {"end function", "end sub"}, false);
        // Block stopped at End followed by Sub or Function; the second word must fit the kind of
        // procedure. The two Next() calls below then consume both words.
        if ((Peek().LText == QStringLiteral("function")) != isFunction)
            Fail(1002, isFunction ? QStringLiteral("Expected 'Function'") : QStringLiteral("Expected 'Sub'"));
        Next();
        Next();
        EndOfStatement();
        Proc = nullptr;
        // Passes the names collected in the body to ResolveProc and leaves an empty list for the
        // next procedure. Since this happens after the body, a Dim near the end also gives its
        // slot to uses above it.
        ProcIdents.swap(PendingProcIdents);
        ResolveProc(*proc);
        U.Procs.push_back(proc);
    }

    // --- statements ---
    // Parses one statement (and the separator after it) into Block.
    void ParseStatementInto(TBlock& Block, bool OneLine)
    {
        // Null is a normal result: a Const or a procedure has already been recorded elsewhere and
        // leaves no statement to run.
        auto s = Statement(OneLine);
        if (s)
            Block.push_back(std::move(s));
    }

    // The position is that of the current token, so call this before consuming the keyword.
    std::unique_ptr<TStmt> NewStmt(TSk Kind) const
    {
        auto s = std::make_unique<TStmt>();
        s->Kind = Kind;
        s->Line = Cur().Line;
        s->Column = Cur().Column;
        return s;
    }

    // Gives the name a slot in the current procedure. A second declaration, or a Dim that repeats
    // a parameter, gets the existing slot instead of a new one. Outside a procedure nothing is
    // recorded and Item is left alone.
    void Declare(const QString& Name, TDimItem* Item)
    {
        if (Proc) {
            const QString l = Name.toLower();
            if (!Proc->Locals.contains(l))
                Proc->Locals.insert(l, Proc->SlotCount++);
            if (Item)
                Item->Slot = Proc->Locals.value(l);
        }
    }

    // A reserved word picks its own kind of statement. What is left must be an assignment or a
    // call, told apart by whether "=" follows the target. OneLine is true for the parts of a
    // one-line If, where a procedure may not start.
    std::unique_ptr<TStmt> Statement(bool OneLine)
    {
        TNest nest(*this);
        const TToken& t = Cur();
        if (t.Kind == TTk::Keyword && !SoftKeyword(t.LText)) {
            const QString& k = t.LText;
            if (k == QStringLiteral("dim") || k == QStringLiteral("private") || k == QStringLiteral("public"))
                return DimStatement();
            if (k == QStringLiteral("redim"))
                return ReDimStatement();
            if (k == QStringLiteral("const"))
                return ConstStatement();
            if (k == QStringLiteral("erase")) {
                auto s = NewStmt(TSk::Erase);
                Next();
                s->A = Identifier();
                EndOfStatement();
                return s;
            }
            if (k == QStringLiteral("set")) {
                auto s = NewStmt(TSk::Set);
                Next();
                // The target is read with Postfix, not Expr, because Expr would take the "=" as a
                // comparison.
                s->A = Postfix();
                ExpectOp("=");
                s->B = Expr();
                EndOfStatement();
                return s;
            }
            if (k == QStringLiteral("call")) {
                auto s = NewStmt(TSk::CallStmt);
                // Flag marks the form with Call. Here the parentheses are a real argument list:
                // "Call f(a, b)" is valid, and a single argument is not wrapped in a Paren node as
                // it is for "f (x)" below.
                s->Flag = true;
                Next();
                s->A = Postfix();
                EndOfStatement();
                return s;
            }
            if (k == QStringLiteral("if"))
                return IfStatement();
            if (k == QStringLiteral("select"))
                return SelectStatement();
            if (k == QStringLiteral("for"))
                return ForStatement();
            if (k == QStringLiteral("do"))
                return DoStatement();
            if (k == QStringLiteral("while"))
                return WhileStatement();
            if (k == QStringLiteral("with"))
                return WithStatement();
            if (k == QStringLiteral("on")) {
                // The statement starts out as the Resume Next form and changes its kind if GoTo 0
                // follows.
                auto s = NewStmt(TSk::OnErrorResume);
                Next();
                ExpectKw("error");
                if (IsKw("resume")) {
                    Next();
                    ExpectKw("next");
                } else if (IsKw("goto")) {
                    Next();
                    if (Cur().Kind != TTk::Number || Cur().Value.IntValue() != 0)
                        Fail(1002, QStringLiteral("'On Error GoTo' with a label is not supported by this script host"));
                    Next();
                    s->Kind = TSk::OnErrorGoto0;
                } else {
                    Fail(1002);
                }
                EndOfStatement();
                return s;
            }
            if (k == QStringLiteral("exit")) {
                auto s = NewStmt(TSk::ExitSub);
                Next();
                // Leaving a Sub and leaving a Function share one statement kind.
                if (IsKw("sub") || IsKw("function"))
                    s->Kind = TSk::ExitSub;
                else if (IsKw("for"))
                    s->Kind = TSk::ExitFor;
                else if (IsKw("do"))
                    s->Kind = TSk::ExitDo;
                else
                    Fail(1002, QStringLiteral("Expected 'Sub', 'Function', 'For' or 'Do'"));
                Next();
                EndOfStatement();
                return s;
            }
            if (k == QStringLiteral("class") || k == QStringLiteral("property"))
                Fail(1002, QStringLiteral("'") + t.Text + QStringLiteral("' is not supported by this script host"));
            // ParseUnit reads procedures at the top level itself. This branch takes one that
            // stands inside a block of global code, such as an If; inside another procedure it is
            // an error.
            if (k == QStringLiteral("sub") || k == QStringLiteral("function")) {
                if (Proc || OneLine)
                    Fail(1024);
                ParseProc();
                return nullptr;
            }
            Fail(1024);
        }
        // Let is optional and leaves no trace. The reference t still points at the Let token
        // afterwards, so the next test passes on it, and Postfix reads the word that follows.
        if (t.Kind == TTk::Keyword && t.LText == QStringLiteral("let"))
            Next();
        if (t.Kind != TTk::Ident && !(t.Kind == TTk::Keyword && SoftKeyword(t.LText)) && !(t.Kind == TTk::Op && t.Text == QStringLiteral(".")))
            Fail(1024);
        // Assignment or call.
        auto s = NewStmt(TSk::Assign);
        // Postfix stops before "=", so the first "=" is the assignment and later ones are
        // comparisons in Expr: "a = b = c" stores in a the result of comparing b with c.
        auto target = Postfix();
        if (IsOp("=")) {
            Next();
            s->A = std::move(target);
            s->B = Expr();
            EndOfStatement();
            return s;
        }
        s->Kind = TSk::CallStmt;
        if (AtEndOfStatement()) {
            if (target->Kind == TEk::Call && target->Parens && target->Args.size() > 1)
                CompileError(1044, s->Line, s->Column);
            if (target->Kind == TEk::Call && target->Parens && target->Args.size() == 1) {
                // "f (x)": a single argument in parentheses, passed by value.
                auto arg = std::make_unique<TExpr>();
                arg->Kind = TEk::Paren;
                arg->Line = target->Line;
                arg->Object = std::move(target->Args[0]);
                target->Args[0] = std::move(arg);
            }
            s->A = std::move(target);
            EndOfStatement();
            return s;
        }
        // Arguments without parentheses.
        auto call = std::make_unique<TExpr>();
        call->Kind = TEk::Call;
        call->Line = target->Line;
        call->Column = target->Column;
        // In "f (a), b" Postfix has taken (a) for the complete argument list, and the comma shows
        // it was just the first argument. The callee f moves to the new call, a is wrapped in
        // Paren, and ArgList goes on with b, giving f two arguments.
        if (target->Kind == TEk::Call && target->Parens && IsOp(",") && target->Args.size() == 1) {
            auto arg = std::make_unique<TExpr>();
            arg->Kind = TEk::Paren;
            arg->Object = std::move(target->Args[0]);
            call->Object = std::move(target->Object);
            call->Args.push_back(std::move(arg));
            Next();
        } else {
            // Here the whole target is what gets called, as in "obj.Show 1, 2".
            call->Object = std::move(target);
        }
        ArgList(call->Args, false);
        s->A = std::move(call);
        EndOfStatement();
        return s;
    }

    std::unique_ptr<TStmt> DimStatement()
    {
        // Serves Dim, Private and Public alike. "Dim a(2, 3)" stores two bounds; "Dim a()" sets
        // IsArray and leaves Bounds empty, which is how an array without a size is told from a
        // plain variable.
        auto s = NewStmt(TSk::Dim);
        Next();
        for (;;) {
            TDimItem d;
            d.Name = IdentName();
            if (IsOp("(")) {
                Next();
                d.IsArray = true;
                while (!IsOp(")")) {
                    d.Bounds.push_back(Expr());
                    if (IsOp(","))
                        Next();
                    else if (!IsOp(")"))
                        Expected(QStringLiteral(")"));
                }
                Next();
            }
            Declare(d.Name, &d);
            s->Dims.push_back(std::move(d));
            if (!IsOp(","))
                break;
            Next();
        }
        EndOfStatement();
        return s;
    }

    std::unique_ptr<TStmt> ReDimStatement()
    {
        auto s = NewStmt(TSk::ReDim);
        Next();
        // Preserve is written once and holds for the whole list of names in the statement.
        if (IsKw("preserve")) {
            s->Flag = true;
            Next();
        }
        for (;;) {
            TDimItem d;
            d.Name = IdentName();
            d.IsArray = true;
            ExpectOp("(");
            while (!IsOp(")")) {
                d.Bounds.push_back(Expr());
                if (IsOp(","))
                    Next();
                else if (!IsOp(")"))
                    Expected(QStringLiteral(")"));
            }
            Next();
            if (Proc && !Proc->Locals.contains(d.Name.toLower()))
                Declare(d.Name, &d);
            else if (Proc)
                d.Slot = Proc->Locals.value(d.Name.toLower());
            s->Dims.push_back(std::move(d));
            if (!IsOp(","))
                break;
            Next();
        }
        EndOfStatement();
        return s;
    }

    std::unique_ptr<TStmt> ConstStatement()
    {
        // Stores the values at once and yields no statement, since uses of the name are replaced
        // by the value. In "Const A = 1, B = A" the second works because A was stored before B's
        // expression is evaluated.
        Next();
        for (;;) {
            const TToken at = Cur();
            const QString name = IdentName();
            ExpectOp("=");
            auto e = Expr();
            TVariant v;
            if (!ConstValue(*e, v))
                CompileError(1045, at.Line, at.Column, QStringLiteral("Expected literal constant"));
            if (Proc)
                Proc->Consts.insert(name.toLower(), v);
            else
                U.Consts.insert(name.toLower(), v);
            if (!IsOp(","))
                break;
            Next();
        }
        EndOfStatement();
        return nullptr;
    }

    bool ConstValue(const TExpr& E, TVariant& V) const
    {
        // Evaluates the few forms a constant may have: a literal, a minus before a literal, or the
        // name of another constant. It computes no operators, so "1 + 1" makes it return false and
        // ConstStatement reports error 1045.
        if (E.Kind == TEk::Literal) {
            V = E.Value;
            return true;
        }
        // UnaryExpr has already folded a minus before a numeric literal, so this handles a minus
        // before other literals.
        if (E.Kind == TEk::Neg && E.Object && E.Object->Kind == TEk::Literal) {
            V = Negate(E.Object->Value, TFormatSettings::Fixed());
            return true;
        }
        // Names are bound after parsing, so the node is still an identifier and must be looked up
        // here. The procedure's constants hide those of the unit, and these hide the built-in
        // ones.
        if (E.Kind == TEk::Ident) {
            if (Proc && Proc->Consts.contains(E.LName)) {
                V = Proc->Consts.value(E.LName);
                return true;
            }
            if (U.Consts.contains(E.LName)) {
                V = U.Consts.value(E.LName);
                return true;
            }
            return BuiltinConstant(E.LName, V);
        }
        return false;
    }

    // The statements up to one of the end words (not consumed). The code's end fails naming the
    // last end word, and so does a closing word that closes nothing open, unless StrayClosers is
    // false: then it is left to fail as a statement.
    void Block(TBlock& Into, std::initializer_list<const char*> Ends, bool StrayClosers = true)
    {
        // Builds the message from the last end word: "next" becomes "Next", and "end function"
        // becomes "End Function" by raising the first letter and the one at index 4.
        const auto expectedEnd = [&] {
            QString w = QString::fromLatin1(*(Ends.end() - 1));
            w = w.left(1).toUpper() + w.mid(1);
            if (w.startsWith(QStringLiteral("End ")))
                w = QStringLiteral("End ") + w.mid(4, 1).toUpper() + w.mid(5);
            Expected(w);
        };
        for (;;) {
            SkipSeparators();
            if (Cur().Kind == TTk::End)
                expectedEnd();
            // A two-word ending is two tokens: "end if" is split at the blank, "end" is compared
            // with the current token and "if" with the one after it. Leaving them unread lets the
            // caller see which ending it met.
            for (const char* e : Ends) {
                const QString ew = QString::fromLatin1(e);
                const qsizetype sp = ew.indexOf(QLatin1Char(' '));
                if (sp < 0) {
                    if (Cur().Kind == TTk::Keyword && Cur().LText == ew)
                        return;
                } else if (Cur().Kind == TTk::Keyword && Cur().LText == ew.left(sp) && Peek().LText == ew.mid(sp + 1)) {
                    return;
                }
            }
            // Tested after the end words, so the block's own closing word is not caught here. If
            // an End If is missing inside a For loop, the inner block meets Next and reports
            // "Expected 'End If'" at that place.
            if (StrayClosers && (IsKw("end") || IsKw("next") || IsKw("loop") || IsKw("wend")))
                expectedEnd();
            ParseStatementInto(Into, false);
        }
    }

    std::unique_ptr<TStmt> IfStatement()
    {
        // Exprs and Blocks run in parallel: the condition at index i guards the block at index i,
        // so a change must add to both together. HasElse is separate because an Else part may be
        // empty.
        auto s = NewStmt(TSk::If);
        Next();
        s->Exprs.push_back(Expr());
        ExpectKw("then");
        // The token after Then decides between the two forms. Comments never reach the parser, so
        // a Then followed by a comment still opens the block form.
        if (Cur().Kind != TTk::NewLine && Cur().Kind != TTk::End) {
            // One-line form: statements up to the line's end, an Else part likewise.
            const bool was = InOneLineIf;
            InOneLineIf = true;
            s->Blocks.emplace_back();
            while (Cur().Kind != TTk::NewLine && Cur().Kind != TTk::End && !IsKw("else")) {
                ParseStatementInto(s->Blocks.back(), true);
                if (Cur().Kind == TTk::Colon)
                    Next();
            }
            if (IsKw("else")) {
                Next();
                s->HasElse = true;
                while (Cur().Kind != TTk::NewLine && Cur().Kind != TTk::End) {
                    ParseStatementInto(s->Else, true);
                    if (Cur().Kind == TTk::Colon)
                        Next();
                }
            }
            InOneLineIf = was;
            if (IsKw("end") && Peek().LText == QStringLiteral("if")) {
                Next();
                Next();
            }
            if (Cur().Kind == TTk::NewLine)
                Next();
            return s;
        }
        s->Blocks.emplace_back();
        Block(s->Blocks.back(), {"elseif", "else", "end if"});
        while (IsKw("elseif")) {
            Next();
            s->Exprs.push_back(Expr());
            ExpectKw("then");
            s->Blocks.emplace_back();
            // A first statement may share the line with ElseIf ... Then. Unlike after If, this
            // does not make it the one-line form; the block still runs on to its end words.
            if (Cur().Kind != TTk::NewLine) {
                ParseStatementInto(s->Blocks.back(), false);
            }
            Block(s->Blocks.back(), {"elseif", "else", "end if"});
        }
        if (IsKw("else")) {
            Next();
            s->HasElse = true;
            Block(s->Else, {"end if"});
        }
        // Block returns only at one of its end words, and the branches above have used up ElseIf
        // and Else, so the two tokens here are End and If.
        Next();
        Next();
        EndOfStatement();
        return s;
    }

    std::unique_ptr<TStmt> SelectStatement()
    {
        // CaseLists and Blocks run in parallel: the values at index i select the block at index i.
        // A Case may list several values separated by commas.
        auto s = NewStmt(TSk::Select);
        Next();
        ExpectKw("case");
        s->A = Expr();
        EndOfStatement();
        SkipSeparators();
        while (IsKw("case")) {
            Next();
            if (IsKw("else")) {
                Next();
                s->HasElse = true;
                // The separator is optional, so a statement may follow Case Else on the same line.
                if (Cur().Kind == TTk::Colon || Cur().Kind == TTk::NewLine)
                    Next();
                // Case Else must come last: End Select is the one ending accepted here, so a
                // further Case fails as a statement.
                Block(s->Else, {"end select"});
                break;
            }
            std::vector<std::unique_ptr<TExpr>> list;
            for (;;) {
                list.push_back(Expr());
                if (!IsOp(","))
                    break;
                Next();
            }
            s->CaseLists.push_back(std::move(list));
            s->Blocks.emplace_back();
            if (Cur().Kind == TTk::Colon || Cur().Kind == TTk::NewLine)
                Next();
            Block(s->Blocks.back(), {"case", "end select"});
        }
        // Catches a Select whose first line is neither Case nor End Select, for instance an
        // assignment before the first Case.
        if (!(IsKw("end") && Peek().LText == QStringLiteral("select")))
            Expected(QStringLiteral("End Select"));
        Next();
        Next();
        EndOfStatement();
        return s;
    }

    std::unique_ptr<TStmt> ForStatement()
    {
        // For and For Each share this method, with A as the loop variable and B as the start value
        // or the collection. The variable is read with Identifier, so it must be a plain name and
        // not an element or a member. D stays null without Step.
        auto s = NewStmt(TSk::For);
        Next();
        if (IsKw("each")) {
            s->Kind = TSk::ForEach;
            Next();
            s->A = Identifier();
            ExpectKw("in");
            s->B = Expr();
        } else {
            s->A = Identifier();
            ExpectOp("=");
            s->B = Expr();
            ExpectKw("to");
            s->C = Expr();
            if (IsKw("step")) {
                Next();
                s->D = Expr();
            }
        }
        EndOfStatement();
        s->Blocks.emplace_back();
        Block(s->Blocks.back(), {"next"});
        Next();
        // A name after Next is skipped and not compared with the loop variable.
        if (Cur().Kind == TTk::Ident)
            Next();
        EndOfStatement();
        return s;
    }

    std::unique_ptr<TStmt> DoStatement()
    {
        auto s = NewStmt(TSk::Do);
        Next();
        if (IsKw("while") || IsKw("until")) {
            // Flag is true for Until and false for While. DoWhere tells where the test stands: 1
            // before the body, 2 after it; with neither condition it keeps its initial value and A
            // stays null.
            s->Flag = IsKw("until");
            s->DoWhere = 1;
            Next();
            s->A = Expr();
        }
        EndOfStatement();
        s->Blocks.emplace_back();
        Block(s->Blocks.back(), {"loop"});
        Next();
        if (IsKw("while") || IsKw("until")) {
            // A condition after both Do and Loop is refused, as the statement has room for one.
            if (s->DoWhere == 1)
                Fail(1025);
            s->Flag = IsKw("until");
            s->DoWhere = 2;
            Next();
            s->A = Expr();
        }
        EndOfStatement();
        return s;
    }

    std::unique_ptr<TStmt> WhileStatement()
    {
        auto s = NewStmt(TSk::While);
        Next();
        s->A = Expr();
        EndOfStatement();
        s->Blocks.emplace_back();
        Block(s->Blocks.back(), {"wend"});
        Next();
        EndOfStatement();
        return s;
    }

    std::unique_ptr<TStmt> WithStatement()
    {
        auto s = NewStmt(TSk::With);
        Next();
        s->A = Expr();
        EndOfStatement();
        s->Blocks.emplace_back();
        Block(s->Blocks.back(), {"end with"});
        Next();
        Next();
        EndOfStatement();
        return s;
    }

    // --- expressions ---
    std::unique_ptr<TExpr> Make(TEk Kind) const
    {
        auto e = std::make_unique<TExpr>();
        e->Kind = Kind;
        e->Line = Cur().Line;
        e->Column = Cur().Column;
        return e;
    }
    std::unique_ptr<TExpr> Bin(TOp Op, std::unique_ptr<TExpr> L, std::unique_ptr<TExpr> R) const
    {
        auto e = std::make_unique<TExpr>();
        e->Kind = TEk::Binary;
        e->Op = Op;
        // Line and column must be read before L is moved from. An error in an operation is thus
        // placed at the start of its left operand.
        e->Line = L->Line;
        e->Column = L->Column;
        e->Object = std::move(L);
        e->Right = std::move(R);
        return e;
    }

    // Nesting of statements and of parsed parts of expressions is bounded, so a deep code unit
    // fails to compile with "Out of stack space" instead of overflowing the parser's stack; so
    // is the height of an expression's tree (a long chain of operators builds a deep tree
    // without nesting), which the interpreter walks recursively.
    static constexpr int MaxNesting = 256;
    static constexpr int MaxHeight = 1000;
    class TNest {
    public:
        explicit TNest(TParser& P) : FP(P)
        {
            // The 257th level open at once fails with error 28. Statements and expressions share
            // the counter.
            if (++FP.Nesting > MaxNesting) {
                // A constructor that throws gets no destructor call, so the count is taken back by
                // hand. Otherwise it would stay one too high.
                --FP.Nesting;
                FP.Fail(28);
            }
        }
        ~TNest() { --FP.Nesting; }
        TNest(const TNest&) = delete;
        TNest& operator=(const TNest&) = delete;

    private:
        TParser& FP;
    };
    std::unique_ptr<TExpr> Bounded(std::unique_ptr<TExpr> E) const
    {
        // Iterative: the tree may be as deep as the code is long.
        std::vector<std::pair<const TExpr*, int>> pending{{E.get(), 1}};
        while (!pending.empty()) {
            const auto [e, height] = pending.back();
            pending.pop_back();
            if (height > MaxHeight)
                CompileError(28, E->Line, E->Column);
            if (e->Object)
                pending.emplace_back(e->Object.get(), height + 1);
            if (e->Right)
                pending.emplace_back(e->Right.get(), height + 1);
            for (const auto& a : e->Args)
                if (a)
                    pending.emplace_back(a.get(), height + 1);
        }
        return E;
    }
    std::unique_ptr<TExpr> Expr()
    {
        TNest nest(*this);
        // The height is measured once, for the outermost expression, which contains the inner
        // ones. Measuring at each level would walk the same nodes again and again. TLeave lowers
        // the counter on an exception as well as on return.
        const bool outermost = ExprNesting++ == 0;
        struct TLeave {
            int& N;
            ~TLeave() { --N; }
        } leave{ExprNesting};
        auto e = ImpExpr();
        return outermost ? Bounded(std::move(e)) : std::move(e);
    }
    std::unique_ptr<TExpr> ImpExpr()
    {
        // Start of the precedence ladder: each method reads its operands from the next tighter
        // one, and the order of the calls is the operator precedence. The loops build the tree to
        // the left, so "a - b - c" is (a - b) - c.
        auto l = EqvExpr();
        while (IsKw("imp")) {
            Next();
            l = Bin(TOp::Imp, std::move(l), EqvExpr());
        }
        return l;
    }
    std::unique_ptr<TExpr> EqvExpr()
    {
        auto l = XorExpr();
        while (IsKw("eqv")) {
            Next();
            l = Bin(TOp::Eqv, std::move(l), XorExpr());
        }
        return l;
    }
    std::unique_ptr<TExpr> XorExpr()
    {
        auto l = OrExpr();
        while (IsKw("xor")) {
            Next();
            l = Bin(TOp::Xor, std::move(l), OrExpr());
        }
        return l;
    }
    std::unique_ptr<TExpr> OrExpr()
    {
        auto l = AndExpr();
        while (IsKw("or")) {
            Next();
            l = Bin(TOp::Or, std::move(l), AndExpr());
        }
        return l;
    }
    std::unique_ptr<TExpr> AndExpr()
    {
        auto l = NotExpr();
        while (IsKw("and")) {
            Next();
            l = Bin(TOp::And, std::move(l), NotExpr());
        }
        return l;
    }
    std::unique_ptr<TExpr> NotExpr()
    {
        // Not binds looser than comparison: "Not a = b" is Not (a = b). Calling itself allows "Not
        // Not a", and as this recursion bypasses Expr it needs its own nesting guard.
        if (IsKw("not")) {
            TNest nest(*this);
            auto e = Make(TEk::Not);
            Next();
            e->Object = NotExpr();
            return e;
        }
        return CompareExpr();
    }
    std::unique_ptr<TExpr> CompareExpr()
    {
        // Here "=" is a comparison. Chains go left to right: "a = b = c" compares the result of a
        // = b with c.
        auto l = ConcatExpr();
        for (;;) {
            TOp op;
            if (IsOp("="))
                op = TOp::Eq;
            else if (IsOp("<>"))
                op = TOp::Ne;
            else if (IsOp("<"))
                op = TOp::Lt;
            else if (IsOp(">"))
                op = TOp::Gt;
            else if (IsOp("<="))
                op = TOp::Le;
            else if (IsOp(">="))
                op = TOp::Ge;
            else if (IsKw("is"))
                op = TOp::Is;
            else
                return l;
            Next();
            l = Bin(op, std::move(l), ConcatExpr());
        }
    }
    std::unique_ptr<TExpr> ConcatExpr()
    {
        // Concatenation binds looser than addition: "x" & 1 + 2 joins "x" with the sum 3.
        auto l = AddExpr();
        while (IsOp("&")) {
            Next();
            l = Bin(TOp::Concat, std::move(l), AddExpr());
        }
        return l;
    }
    std::unique_ptr<TExpr> AddExpr()
    {
        auto l = ModExpr();
        while (IsOp("+") || IsOp("-")) {
            const TOp op = IsOp("+") ? TOp::Add : TOp::Sub;
            Next();
            l = Bin(op, std::move(l), ModExpr());
        }
        return l;
    }
    std::unique_ptr<TExpr> ModExpr()
    {
        // Mod binds looser than both divisions and multiplication: 10 Mod 4 * 2 is 10 Mod 8, which
        // is 2.
        auto l = IntDivExpr();
        while (IsKw("mod")) {
            Next();
            l = Bin(TOp::Mod, std::move(l), IntDivExpr());
        }
        return l;
    }
    std::unique_ptr<TExpr> IntDivExpr()
    {
        auto l = MulExpr();
        while (IsOp("\\")) {
            Next();
            l = Bin(TOp::IntDiv, std::move(l), MulExpr());
        }
        return l;
    }
    std::unique_ptr<TExpr> MulExpr()
    {
        auto l = UnaryExpr();
        while (IsOp("*") || IsOp("/")) {
            const TOp op = IsOp("*") ? TOp::Mul : TOp::Div;
            Next();
            l = Bin(op, std::move(l), UnaryExpr());
        }
        return l;
    }
    std::unique_ptr<TExpr> UnaryExpr()
    {
        // The sign binds tighter than multiplication but looser than the power operator, since the
        // operand comes from PowExpr: -2 ^ 2 is -(2 ^ 2), which is -4.
        if (IsOp("-")) {
            TNest nest(*this);
            auto e = Make(TEk::Neg);
            Next();
            e->Object = UnaryExpr();
            // A minus before a number becomes part of the literal, so "-5" is one node that
            // ConstValue accepts directly, and "- -5" folds twice to 5. In "-(5)" the operand is a
            // Paren node and is not folded.
            if (e->Object->Kind == TEk::Literal && e->Object->Value.IsNumeric()) {
                auto lit = std::move(e->Object);
                lit->Value = Negate(lit->Value, TFormatSettings::Fixed());
                // -32768 is still an Integer literal.
                if (lit->Value.Type() == TVt::Long && lit->Value.IntValue() == -32768)
                    lit->Value = TVariant::Int(-32768);
                return lit;
            }
            return e;
        }
        if (IsOp("+")) {
            TNest nest(*this);
            Next();
            return UnaryExpr();
        }
        return PowExpr();
    }
    std::unique_ptr<TExpr> PowExpr()
    {
        // Powers are grouped to the left: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2, which is 64. The exponent may
        // carry one minus sign, as in 2 ^ -1, and that minus covers just the operand after it.
        auto l = Postfix();
        while (IsOp("^")) {
            Next();
            std::unique_ptr<TExpr> r;
            if (IsOp("-")) {
                auto n = Make(TEk::Neg);
                Next();
                n->Object = Postfix();
                r = std::move(n);
            } else {
                r = Postfix();
            }
            l = Bin(TOp::Pow, std::move(l), std::move(r));
        }
        return l;
    }

    void ArgList(std::vector<std::unique_ptr<TExpr>>& Args, bool InParens)
    {
        // InParens selects what ends the list: a closing parenthesis, which is left for the
        // caller, or the end of the statement. An empty list adds no arguments.
        if (InParens ? IsOp(")") : AtEndOfStatement())
            return;
        for (;;) {
            // The null entry keeps the later arguments in their places: "f(1,,3)" gives 1, null,
            // 3. Code that walks Args must be ready for null, as Bounded and the destructor are.
            if (IsOp(","))
                Args.push_back(nullptr); // a missing argument
            else
                Args.push_back(Expr());
            if (!IsOp(","))
                break;
            Next();
            if (InParens ? IsOp(")") : AtEndOfStatement())
                Args.push_back(nullptr);
        }
    }

    std::unique_ptr<TExpr> Identifier()
    {
        // Queues the name for binding, in the list of the procedure being read or in the global
        // one. A variable reference has to be created here, because a node made in another way
        // would not be bound.
        auto e = Make(TEk::Ident);
        e->Name = IdentName();
        e->LName = e->Name.toLower();
        (Proc ? PendingProcIdents : GlobalIdents).push_back(e.get());
        return e;
    }

    std::unique_ptr<TExpr> Primary()
    {
        const TToken& t = Cur();
        switch (t.Kind) {
        case TTk::Number: case TTk::String: case TTk::Date: {
            auto e = Make(TEk::Literal);
            e->Value = t.Value;
            e->Literal = true;
            Next();
            return e;
        }
        case TTk::Ident:
            return Identifier();
        case TTk::Op:
            if (t.Text == QStringLiteral("(")) {
                auto e = Make(TEk::Paren);
                Next();
                e->Object = Expr();
                ExpectOp(")");
                return e;
            }
            // A leading dot makes a Member node without an Object; that is what marks it as
            // belonging to the enclosing With.
            if (t.Text == QStringLiteral(".")) {
                auto e = Make(TEk::Member); // a member of the With object
                Next();
                e->Name = MemberName();
                e->LName = e->Name.toLower();
                return e;
            }
            break;
        case TTk::Keyword: {
            // The node starts as a literal and is turned into a New node or dropped in favour of
            // Identifier where needed. For other keywords the break leaves the switch and ends in
            // the error below.
            auto e = Make(TEk::Literal);
            e->Literal = true;
            if (t.LText == QStringLiteral("true"))
                e->Value = TVariant::Bool(true);
            else if (t.LText == QStringLiteral("false"))
                e->Value = TVariant::Bool(false);
            else if (t.LText == QStringLiteral("empty"))
                e->Value = TVariant();
            else if (t.LText == QStringLiteral("null"))
                e->Value = TVariant::Null();
            else if (t.LText == QStringLiteral("nothing"))
                e->Value = TVariant::Nothing();
            else if (t.LText == QStringLiteral("new")) {
                e->Kind = TEk::New;
                e->Literal = false;
                Next();
                e->Name = IdentName();
                e->LName = e->Name.toLower();
                return e;
            } else if (SoftKeyword(t.LText))
                return Identifier();
            else
                break;
            Next();
            return e;
        }
        default:
            break;
        }
        if (t.Kind == TTk::NewLine || t.Kind == TTk::End || t.Kind == TTk::Colon)
            Fail(1002, QStringLiteral("Expected expression"));
        Fail(1002);
    }

    QString MemberName()
    {
        // After a dot any keyword may be a name, so "obj.Next" and "obj.End" work.
        if (Cur().Kind == TTk::Ident || Cur().Kind == TTk::Keyword) {
            QString n = Cur().Text;
            Next();
            return n;
        }
        Fail(1010, QStringLiteral("Expected identifier"));
    }

    std::unique_ptr<TExpr> Postfix()
    {
        // Reads a primary and then calls and member accesses from left to right, so "a.b(1).c" is
        // member c of the call of a.b. Array indexing and function calls look the same in the
        // source and both become Call nodes.
        auto e = Primary();
        for (;;) {
            // Literals and parenthesised expressions cannot be called; a parenthesis after one is
            // left to the caller. A blank before the parenthesis makes no difference here, which
            // is why Statement must sort out "f (x)" afterwards.
            if (IsOp("(") && e->Kind != TEk::Literal && e->Kind != TEk::Paren) {
                auto c = Make(TEk::Call);
                c->Line = e->Line;
                c->Column = e->Column;
                c->Parens = true;
                Next();
                ArgList(c->Args, true);
                ExpectOp(")");
                c->Object = std::move(e);
                e = std::move(c);
                continue;
            }
            // With a blank before it, the dot starts a new operand: inside a With block "f .x"
            // calls f with the member x of the With object, while "f.x" is the member x of f.
            if (IsOp(".") && !Cur().SpaceBefore) {
                auto m = Make(TEk::Member);
                m->Line = e->Line;
                Next();
                m->Name = MemberName();
                m->LName = m->Name.toLower();
                m->Object = std::move(e);
                e = std::move(m);
                continue;
            }
            // A statement's target is no part of an expression: its chain is bounded here.
            return ExprNesting == 0 ? Bounded(std::move(e)) : std::move(e);
        }
    }

    // --- names ---
    void ResolveIdent(TExpr& E, TProc* P)
    {
        // Binds one name in place, nearest scope first: constants of the procedure, its parameters
        // and variables, constants of the unit, built-in constants. A constant turns the node into
        // a literal. A name found nowhere stays an identifier without a slot.
        if (P) {
            if (P->Consts.contains(E.LName)) {
                E.Kind = TEk::Literal;
                E.Value = P->Consts.value(E.LName);
                E.Literal = true;
                return;
            }
            auto it = P->Locals.find(E.LName);
            if (it != P->Locals.end()) {
                // A Sub's name is no variable of its own.
                if (!(it.value() == 0 && !P->IsFunction)) {
                    // In a Function its own name does get slot 0, as VBScript returns a result by
                    // assigning to that name.
                    E.Slot = it.value();
                    return;
                }
            }
        }
        if (U.Consts.contains(E.LName)) {
            E.Kind = TEk::Literal;
            E.Value = U.Consts.value(E.LName);
            E.Literal = true;
            return;
        }
        TVariant v;
        if (BuiltinConstant(E.LName, v)) {
            E.Kind = TEk::Literal;
            E.Value = v;
            E.Literal = true;
        }
    }
    void ResolveProc(TProc& P)
    {
        // By the time this runs, the procedure has its complete set of local names, while the unit
        // has just the constants read so far.
        for (TExpr* e : ProcIdents)
            ResolveIdent(*e, &P);
        ProcIdents.clear();
    }
    void ResolveAll()
    {
        for (TExpr* e : GlobalIdents)
            ResolveIdent(*e, nullptr);
        GlobalIdents.clear();
    }

    std::vector<TToken> T;
    TUnit& U;
    // Index of the current token.
    qsizetype I = 0;
    // The procedure whose body is being read; null in global code.
    TProc* Proc = nullptr;
    // True while the parts of a one-line If are read. It changes what ends a statement: Else does,
    // and a line break is left unread.
    bool InOneLineIf = false;
    int Nesting = 0;
    // Number of Expr calls in progress. At 0 Postfix is reading the target of a statement and has
    // to bound the tree itself.
    int ExprNesting = 0;
    std::vector<TExpr*> GlobalIdents;
    std::vector<TExpr*> PendingProcIdents;
    std::vector<TExpr*> ProcIdents;
};

} // namespace

// Takes the tree apart with a list instead of letting members destroy each other recursively. A
// chain of operators as long as the code can exist before Bounded rejects it, and freeing it
// recursively could overflow the stack.
TExpr::~TExpr()
{
    std::vector<std::unique_ptr<TExpr>> pending;
    // Moves the children out, so a node has none left when it is destroyed and its own destructor
    // finds nothing more to do.
    auto take = [&pending](TExpr& E) {
        if (E.Object)
            pending.push_back(std::move(E.Object));
        if (E.Right)
            pending.push_back(std::move(E.Right));
        for (auto& a : E.Args)
            if (a)
                pending.push_back(std::move(a));
        E.Args.clear();
    };
    take(*this);
    while (!pending.empty()) {
        std::unique_ptr<TExpr> e = std::move(pending.back());
        pending.pop_back();
        take(*e);
    }
}

bool BuiltinConstant(const QString& LName, TVariant& Value)
{
    // Built on the first call and shared afterwards. The keys are in lower case, so callers must
    // pass a lower-case name.
    static const QHash<QString, TVariant> c = [] {
        QHash<QString, TVariant> h;
        h.insert(QStringLiteral("vbcrlf"), TVariant::Str(QStringLiteral("\r\n")));
        h.insert(QStringLiteral("vbcr"), TVariant::Str(QStringLiteral("\r")));
        h.insert(QStringLiteral("vblf"), TVariant::Str(QStringLiteral("\n")));
        h.insert(QStringLiteral("vbnewline"), TVariant::Str(QStringLiteral("\r\n")));
        h.insert(QStringLiteral("vbtab"), TVariant::Str(QStringLiteral("\t")));
        h.insert(QStringLiteral("vbnullstring"), TVariant::Str(QString()));
        // A string of one character whose code is zero, not an empty string.
        h.insert(QStringLiteral("vbnullchar"), TVariant::Str(QString(QChar(0))));
        h.insert(QStringLiteral("vbformfeed"), TVariant::Str(QStringLiteral("\f")));
        h.insert(QStringLiteral("vbverticaltab"), TVariant::Str(QStringLiteral("\v")));
        // The numeric constants, including vbtrue and vbfalse, are stored as numbers and not as
        // Booleans. The colours hold red in the low byte: vbred is 255, or 0x0000FF, and vbblue is
        // 16711680, or 0xFF0000.
        const std::pair<const char*, int> ints[] = {
            {"vbbinarycompare", 0}, {"vbtextcompare", 1}, {"vbtrue", -1}, {"vbfalse", 0}, {"vbusedefault", -2},
            {"vbokonly", 0}, {"vbokcancel", 1}, {"vbabortretryignore", 2}, {"vbyesnocancel", 3}, {"vbyesno", 4},
            {"vbretrycancel", 5}, {"vbcritical", 16}, {"vbquestion", 32}, {"vbexclamation", 48}, {"vbinformation", 64},
            {"vbdefaultbutton1", 0}, {"vbdefaultbutton2", 256}, {"vbdefaultbutton3", 512}, {"vbapplicationmodal", 0},
            {"vbsystemmodal", 4096}, {"vbok", 1}, {"vbcancel", 2}, {"vbabort", 3}, {"vbretry", 4}, {"vbignore", 5},
            {"vbyes", 6}, {"vbno", 7}, {"vbsunday", 1}, {"vbmonday", 2}, {"vbtuesday", 3}, {"vbwednesday", 4},
            {"vbthursday", 5}, {"vbfriday", 6}, {"vbsaturday", 7}, {"vbusesystemdayofweek", 0}, {"vbgeneraldate", 0},
            {"vblongdate", 1}, {"vbshortdate", 2}, {"vblongtime", 3}, {"vbshorttime", 4}, {"vbempty", 0}, {"vbnull", 1},
            {"vbinteger", 2}, {"vblong", 3}, {"vbsingle", 4}, {"vbdouble", 5}, {"vbcurrency", 6}, {"vbdate", 7},
            {"vbstring", 8}, {"vbobject", 9}, {"vberror", 10}, {"vbboolean", 11}, {"vbvariant", 12},
            {"vbdataobject", 13}, {"vbdecimal", 14}, {"vbbyte", 17}, {"vbarray", 8192}, {"vbblack", 0},
            {"vbred", 255}, {"vbgreen", 65280}, {"vbyellow", 65535}, {"vbblue", 16711680}, {"vbwhite", 16777215}};
        for (const auto& [name, value] : ints)
            h.insert(QString::fromLatin1(name), TVariant::Whole(value));
        h.insert(QStringLiteral("vbobjecterror"), TVariant::Long(-2147221504));
        return h;
    }();
    // Value is left untouched when the name is unknown, so the caller has to look at the result.
    auto it = c.find(LName);
    if (it == c.end())
        return false;
    Value = it.value();
    return true;
}

std::unique_ptr<TUnit> ParseUnit(const QString& Code, const QHash<QString, TVariant>& KnownConsts)
{
    auto unit = std::make_unique<TUnit>();
    // Set before parsing, so that the code can use these constants in its own Const lines. A Const
    // of the same name in the code replaces the given value.
    unit->Consts = KnownConsts;
    // Works on a copy, because replace changes the string in place. CR LF is reduced first so that
    // the stored lines carry no trailing CR.
    unit->Lines = QString(Code).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    // The lexer finishes the whole text before parsing starts, so an error in a token is reported
    // ahead of a syntax error that stands earlier in the code.
    TParser p(TLexer(Code).Run(), *unit);
    p.ParseUnit();
    return unit;
}

std::unique_ptr<TExpr> ParseExpression(const QString& Code, TUnit& Unit)
{
    // Unit supplies the constants for binding the names and is not changed. Text without an
    // expression fails with "Expected expression".
    TParser p(TLexer(Code).Run(), Unit);
    return p.ParseLoneExpression();
}

} // namespace vbscript
