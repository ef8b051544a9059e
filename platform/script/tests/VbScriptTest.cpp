// The VBScript engine through the script control, as a rule file meets it: the language's value
// rules, its statements, its errors as the error event reports them.

#include "platform/script/ScriptControl.h"

#include "QxCommon/SysUtilsU.h"
#include "platform/script/objects/ScriptObjects.h"
#include "platform/script/objects/WshExec.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QObject>
#include <QTemporaryDir>

#include <ostream>

#include <unistd.h>

// This file's own names, apart from those of the test files compiled with it.
namespace VbScriptTestFile {

using script::EScriptError;
using script::TScriptControl;
using script::TScriptError;

namespace {

// The contact's parameters as the rule scripts see them: no default member.
class TParamsLike : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)
public:
    int Count() const { return 2; }
public Q_SLOTS:
    // The name is matched without regard to case. The value is the text "5" and not a number,
    // which is what the comparison with a literal in the error test relies on; an unknown name
    // gives an empty text.
    QVariant ParamByName(const QString& Name) const
    {
        if (Name.compare(QStringLiteral("queue"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("5");
        return QString();
    }
};

// Gives each test a fresh VBScript control with the script objects available. Errors can be seen
// two ways: as the exception that ErrorOf catches, and as the copies the error event puts into
// events.
class VbScriptTest : public ::testing::Test {
protected:
    VbScriptTest()
    {
        sc.SetLanguage("VBScript");
        sc.SetObjectFactory([](const QString& ProgId, TScriptControl& C) { return script::CreateScriptObject(ProgId, C); });
        // Copies the error, because the control's own record may change with the next run.
        sc.SetOnError([this](TScriptControl& s) { events.push_back(s.Error()); });
    }

    // Runs after each test body while the fixture is still whole, so a failure here is charged to
    // the test that left the program behind.
    void TearDown() override
    {
        // A program an Exec object let go of while it ran is freed once it ends: no case leaves
        // one behind for the next, nor for the program's exit.
        sc.Reset();
        EXPECT_TRUE(ixotest::waitFor([] {
            // No event loop runs in these tests, so objects given to deleteLater would stay.
            // Sending the deferred deletes by hand on each poll lets the count of kept programs
            // fall to 0.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return script::KeptPrograms() == 0;
        }));
    }

    // Gives the error thrown by Body. If none is thrown it records a failure and returns a default
    // error, so the checks that follow still run.
    template <class F>
    TScriptError ErrorOf(F&& Body)
    {
        try {
            Body();
        } catch (const EScriptError& e) {
            return e.Error();
        }
        ADD_FAILURE() << "no error raised";
        return {};
    }

    // Evaluates against the globals left by earlier AddCode calls and gives the result as text.
    QString Str(const QString& Expression) { return sc.Eval(Expression).toString(); }

    TScriptControl sc;
    std::vector<TScriptError> events;
};

// Shows any value, Null and errors included, for the table below.
const char ShowCode[] = R"(
Function Show(v)
  If IsNull(v) Then
    Show = "Null"
  Else
    Show = CStr(v)
  End If
End Function
)";

// A row either succeeds, and then Value and Type are both compared, or names an Error, and then
// those two are left empty and not looked at.
struct TCase {
    const char* Name;
    const char* Code;    // statements that set r
    const char* Value;   // Show(r), when no error
    const char* Type;    // TypeName(r)
    int Error = 0;       // the runtime error number instead
};

// Lets GoogleTest print a case by name; it is found through the namespace of TCase.
void PrintTo(const TCase& C, std::ostream* Os) { *Os << C.Name; }

// Adds the table's parameter to the ordinary fixture, so each row runs with its own control and
// the same TearDown.
class VbSemanticsTest : public VbScriptTest, public ::testing::WithParamInterface<TCase> {};

const TCase Cases[] = {
    {"TextPlusNumberAdds", R"(r = "1" + 1)", "2", "Double"},
    {"TextPlusTextJoins", R"(r = "1" + "1")", "11", "String"},
    {"NonNumericTextPlusNumberIs13", R"(r = "a" + 1)", "", "", 13},
    {"IntegerOverflowsIntoLong", "r = 32767 + 1", "32768", "Long"},
    {"IntegerDivisionTruncates", R"(r = -7 \ 2)", "-3", "Integer"},
    {"ModTakesTheDividendsSign", "r = -7 Mod 3", "-1", "Integer"},
    {"IntegerDivisionRoundsToEvenFirst", R"(r = 2.5 \ 1)", "2", "Long"},
    {"CIntRoundsToEven", "r = CInt(3.5)", "4", "Integer"},
    {"CIntOverflows", R"(r = CInt("40000"))", "", "", 6},
    {"TextsCompareByCodeUnit", R"(r = "10" < "9")", "True", "Boolean"},
    {"ALiteralConvertsTheTextVariable", R"(x = "5" : r = (x = 5))", "True", "Boolean"},
    {"ANumericVariableIsLessThanAText", R"(x = "5" : n = 5 : r = (x = n))", "False", "Boolean"},
    {"NullEqualsNothing", "r = (Null = Null)", "Null", "Null"},
    {"ConcatenationTakesNullAsEmpty", R"(r = "a" & Null)", "a", "String"},
    {"MidFromZeroIs5", R"(r = Mid("abc", 0))", "", "", 5},
    {"InStrOfAnEmptyTextIsTheStart", R"(r = InStr("abc", ""))", "1", "Long"},
    {"SplitOfNothingHasNoElements", R"(r = UBound(Split("")))", "-1", "Long"},
    {"ReplaceAnswersFromItsStart", R"(r = Replace("abcabc", "b", "x", 3))", "caxc", "String"},
    {"TrimKeepsTabs", R"(r = Trim(vbTab & "a "))", "\ta", "String"},
    {"EscapeAsTheBrowserDid", R"(r = Escape("a b&ä"))", "a%20b%26%E4", "String"},
    {"HexOfAnIntegerHasFourDigits", "r = Hex(-1)", "FFFF", "String"},
    {"CBoolOfAWordIs13", R"(r = CBool("yes"))", "", "", 13},
    {"DateAddKeepsToTheMonthsEnd",
     R"(d = DateAdd("m", 1, #2024-01-31#) : r = Year(d) & "-" & Month(d) & "-" & Day(d))", "2024-2-29", "String"},
    {"DivisionIsDouble", "r = 6 / 3", "2", "Double"},
    {"DivisionByZero", "r = 1 / 0", "", "", 11},
    {"NullInArithmeticIsNull", "r = Null + 1", "Null", "Null"},
    {"NotOfNullIsNull", "r = Not Null", "Null", "Null"},
    {"NullAndFalseIsFalse", "r = Null And False", "False", "Boolean"},
    {"NumbersAreBitwise", "r = 6 And 3", "2", "Integer"},
    {"EmptyIsZeroAndEmptyText", R"(r = (Empty = 0) And (Empty = ""))", "True", "Boolean"},
    {"UnsetObjectIs91", "Set o = Nothing : r = o.Name", "", "", 91},
    {"HexLiteralIsInteger", "r = &HFFFF", "-1", "Integer"},
    {"ArraysCopyOnAssignment", "a = Array(1, 2) : b = a : b(0) = 9 : r = a(0)", "1", "Integer"},
    {"SubscriptOutOfRange", "a = Array(1) : r = a(1)", "", "", 9},
    {"ConstIsALiteral", R"(x = "7" : r = (x = Seven))", "True", "Boolean"},
    // Built-in objects give their default member in expressions: Err its Number, a Match its Value.
    {"ErrIsItsNumberInArithmetic", "On Error Resume Next : x = 1 / 0 : r = Err + 0", "11", "Long"},
    {"ErrIsItsNumberInAText", R"(On Error Resume Next : x = 1 / 0 : r = "e" & Err)", "e11", "String"},
    {"ErrIsItsNumberInACondition", R"(On Error Resume Next : x = 1 / 0 : If Err Then r = "yes" Else r = "no")", "yes", "String"},
    {"ErrIsItsNumberInAFunction", "On Error Resume Next : x = 1 / 0 : r = CStr(Err)", "11", "String"},
    {"ErrIsItsNumberInACase", "On Error Resume Next : x = 1 / 0 : Select Case Err : Case 11 : r = 1 : End Select", "1", "Integer"},
    {"AMatchIsItsValueInAText",
     R"(Set re = New RegExp : re.Pattern = "b+" : For Each m In re.Execute("abbc") : r = "<" & m & ">" : Next)", "<bb>", "String"},
    {"AMatchIsItsValueInAFunction",
     R"(Set re = New RegExp : re.Pattern = "b+" : For Each m In re.Execute("abbc") : r = Len(m) : Next)", "2", "Long"},
    {"AnObjectIsStillAnObjectForTypeName",
     R"(Set re = New RegExp : re.Pattern = "b" : For Each m In re.Execute("b") : r = TypeName(m) : Next)", "IMatch2", "String"},
    // A call's result indexed at once gives its default member's item, which outlives the result
    // it came from: a method's, a property's, a function's.
    {"AnIndexedCallGivesTheDefaultMembersItem", R"(Set re = New RegExp : re.Pattern = "b+" : r = re.Execute("abbc")(0))", "bb", "String"},
    {"AnIndexedCallsItemIsAnObject",
     R"(Set re = New RegExp : re.Pattern = "b+" : Set m = re.Execute("abbc")(0) : r = TypeName(m) & m.FirstIndex & m.Length)",
     "IMatch212", "String"},
    {"AnIndexedCallsItemReachesItsMembers",
     R"v(Set re = New RegExp : re.Pattern = "(b+)(c)" : r = re.Execute("abbc")(0).SubMatches(1) & re.Execute("abbc").Item(0).Value)v",
     "cbbc", "String"},
    {"AnIndexedFunctionResult",
     "Function M(p)\nSet re = New RegExp : re.Pattern = p : Set M = re.Execute(\"abbc\")\nEnd Function\nr = M(\"c\")(0) & M(\"b\")(0).FirstIndex",
     "c1", "String"},
    {"AnIndexedPropertyResult", R"v(Set re = New RegExp : re.Pattern = "(b+)" : r = re.Execute("abbc")(0).SubMatches(0))v", "bb", "String"},
    {"AnIndexedCallsMissingItemIsOutOfRange", R"(Set re = New RegExp : re.Pattern = "x" : r = re.Execute("abbc")(0))", "", "", 5},
    // A property or default member that gives an object is used as that object: its members,
    // its index, chained, with or without a variable between (SubMatches is a collection).
    {"AnObjectPropertysMemberThroughAVariable",
     R"v(Set re = New RegExp : re.Pattern = "(b+)(c)" : Set m = re.Execute("abbc")(0) : r = m.SubMatches.Count)v", "2", "Long"},
    {"AnObjectPropertysMemberChained", R"v(Set re = New RegExp : re.Pattern = "(b+)(c)" : r = re.Execute("abbc")(0).SubMatches.Count)v", "2", "Long"},
    {"AnObjectPropertysItemChained",
     R"v(Set re = New RegExp : re.Pattern = "(b+)(c)" : r = re.Execute("abbc").Item(0).SubMatches.Item(1))v", "c", "String"},
    {"AnObjectPropertyOutlivesWhatGaveIt",
     R"v(Set re = New RegExp : re.Pattern = "(b+)(c)" : Set sm = re.Execute("abbc")(0).SubMatches : r = sm(0) & sm.Item(1) & TypeName(sm))v",
     "bbcISubMatches", "String"},
    {"AnObjectPropertyIsACollection",
     R"v(Set re = New RegExp : re.Pattern = "(b+)(c)" : For Each x In re.Execute("abbc")(0).SubMatches : r = r & x & ";" : Next)v",
     "bb;c;", "String"},
    {"AnObjectPropertyInWith",
     R"v(Set re = New RegExp : re.Pattern = "(b+)(c)" : With re.Execute("abbc")(0) : r = .SubMatches.Count & .SubMatches(1) : End With)v",
     "2c", "String"},
    {"AGroupThatTookNoPartIsCountedAndEmpty",
     R"v(Set re = New RegExp : re.Pattern = "(b)(x)?" : Set m = re.Execute("abc")(0) : r = m.SubMatches.Count & IsEmpty(m.SubMatches(1)))v",
     "2True", "String"},
    {"AGroupBeyondTheCountIs5", R"v(Set re = New RegExp : re.Pattern = "(b)" : r = re.Execute("abc")(0).SubMatches(1))v", "", "", 5},
    {"ADictionaryItemsMembers",
     R"v(Set re = New RegExp : re.Pattern = "(b+)" : Set d = CreateObject("Scripting.Dictionary") : Set d("re") = re : r = d("re").Execute("abbc")(0).SubMatches(0) & d.Item("re").Pattern)v",
     "bb(b+)", "String"},
    {"ADictionaryItemsPropertyAssigned",
     R"v(Set d = CreateObject("Scripting.Dictionary") : d.Add "k", New RegExp : d("k").Pattern = "b" : r = d("k").Test("abc"))v", "True", "Boolean"},
    {"NestedDictionariesChained",
     R"v(Set d = CreateObject("Scripting.Dictionary") : Set d("a") = CreateObject("Scripting.Dictionary") : Set d("a")("b") = CreateObject("Scripting.Dictionary") : d("a")("b")("c") = 7 : d.Item("a").Item("b").Item("d") = 1 : r = d("a")("b")("c") & d.Item("a")("b").Count)v",
     "72", "String"},
    {"AFunctionsObjectWithoutParentheses",
     "Function F()\nSet re = New RegExp : re.Pattern = \"(b+)(c)\" : Set F = re.Execute(\"abbc\")\nEnd Function\nr = F.Count & F.Item(0).SubMatches.Count & F()(0).SubMatches(1)",
     "12c", "String"},
    {"AShellsEnvironmentChained",
     R"v(Set sh = CreateObject("WScript.Shell") : r = (sh.Environment("Process").Count > 0) & (Len(sh.Environment("Process")("PATH")) > 0))v",
     "TrueTrue", "String"},
    {"AFilesStreamChained",
     "Set fso = CreateObject(\"Scripting.FileSystemObject\") : p = fso.BuildPath(ScratchFolder, \"chained.txt\")\n"
     "fso.CreateTextFile(p, True).WriteLine \"first\" : fso.OpenTextFile(p, 8).Write \"second\"\n"
     "r = fso.OpenTextFile(p).ReadLine & \"/\" & fso.OpenTextFile(p).ReadAll & fso.OpenTextFile(p).AtEndOfStream",
     "first/first\r\nsecondFalse", "String"},
    {"AnExecsStreamChained", R"v(r = Replace(CreateObject("WScript.Shell").Exec("echo hi").StdOut.ReadLine, vbLf, ""))v", "hi", "String"},
    // String functions given Null, as the language reference has them.
    {"LenOfNullIsNull", "r = Len(Null)", "Null", "Null"},
    {"LeftOfNullIsNull", "r = Left(Null, 1)", "Null", "Null"},
    {"RightOfNullIsNull", "r = Right(Null, 1)", "Null", "Null"},
    {"MidOfNullIsNull", "r = Mid(Null, 1)", "Null", "Null"},
    {"UCaseOfNullIsNull", "r = UCase(Null)", "Null", "Null"},
    {"LCaseOfNullIsNull", "r = LCase(Null)", "Null", "Null"},
    {"TrimOfNullIsNull", "r = Trim(Null)", "Null", "Null"},
    {"LTrimOfNullIsNull", "r = LTrim(Null)", "Null", "Null"},
    {"RTrimOfNullIsNull", "r = RTrim(Null)", "Null", "Null"},
    {"InStrInNullIsNull", R"(r = InStr(Null, "a"))", "Null", "Null"},
    {"InStrOfNullIsNull", R"(r = InStr("a", Null))", "Null", "Null"},
    {"InStrRevInNullIsNull", R"(r = InStrRev(Null, "a"))", "Null", "Null"},
    {"StrCompWithNullIsNull", R"(r = StrComp(Null, "a"))", "Null", "Null"},
    {"StringOfNullCountIsNull", R"(r = String(Null, "a"))", "Null", "Null"},
    {"HexOfNullIsNull", "r = Hex(Null)", "Null", "Null"},
    {"OctOfNullIsNull", "r = Oct(Null)", "Null", "Null"},
    {"ReplaceInNullIs94", R"(r = Replace(Null, "a", "b"))", "", "", 94},
    {"StrReverseOfNullIs94", "r = StrReverse(Null)", "", "", 94},
    {"SpaceOfNullIs94", "r = Space(Null)", "", "", 94},
    {"AscOfNullIs94", "r = Asc(Null)", "", "", 94},
    {"ChrOfNullIs94", "r = Chr(Null)", "", "", 94},
    {"CStrOfNullIs94", "r = CStr(Null)", "", "", 94},
    // Erase frees a dynamic array: its bounds are then out of range; a fixed one keeps its size.
    {"UBoundAfterEraseOfADynamicArrayIs9", "ReDim a(3) : Erase a : r = UBound(a)", "", "", 9},
    {"UBoundAfterEraseOfAnArrayValueIs9", "a = Array(1, 2) : Erase a : r = UBound(a)", "", "", 9},
    {"EraseKeepsAFixedArraysSize", "Dim a(3) : a(1) = 5 : Erase a : r = UBound(a) & \"/\" & IsEmpty(a(1))", "3/True", "String"},
};

} // namespace

TEST_P(VbSemanticsTest, Value)
{
    const TCase& c = GetParam();
    // A folder of the cases' own files.
    static const QTemporaryDir scratch;
    // The helpers are added as a unit of their own, so line numbers in the case's code start again
    // at 1. Seven is there for the row showing that a Const compares like a literal, ScratchFolder
    // for the row that writes a file.
    sc.AddCode(QString::fromLatin1(ShowCode) + QStringLiteral("Const Seven = 7\nConst ScratchFolder = \"%1\"\n").arg(scratch.path()));
    if (c.Error != 0) {
        // The case's code is read as UTF-8 because one row holds an ä.
        const TScriptError e = ErrorOf([&] { sc.AddCode(QString::fromUtf8(c.Code)); });
        EXPECT_EQ(e.Number, c.Error) << e.Description.toStdString();
        EXPECT_EQ(e.Source, "VBScript runtime error");
        EXPECT_EQ(e.Line, 1);
        return;
    }
    sc.AddCode(QString::fromUtf8(c.Code));
    // Show is needed because CStr fails on Null with error 94; it turns Null into a word that the
    // table can hold.
    EXPECT_EQ(Str("Show(r)"), QString::fromUtf8(c.Value));
    EXPECT_EQ(Str("TypeName(r)"), QString::fromUtf8(c.Type));
}

// Names each test after its row, so one rule can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Table, VbSemanticsTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TCase>& I) { return std::string(I.param.Name); });

TEST_F(VbScriptTest, TextAndNumbersFollowTheUsersLocale)
{
    // The format settings are shared by the whole process, so they are saved here and put back
    // before the checks; otherwise later tests would run with a Swedish decimal comma.
    const TFormatSettings saved = FormatSettings();
    FormatSettings() = TFormatSettings::Create(QLocale(QLocale::Swedish, QLocale::Sweden));
    // The fixture's sc was set up before the switch, so the test makes a second control under the
    // Swedish settings.
    TScriptControl swedish;
    swedish.SetLanguage("VBScript");
    // All conversions happen inside this call: 1.5 becomes 1,5, the text 2,25 doubled is 4.5, and
    // "1,5" + 1 is 2.5.
    swedish.AddCode("a = CStr(1.5)\nb = CDbl(\"2,25\") * 2\nc = \"1,5\" + 1\n");
    // Safe to restore now, since the Eval calls below just read the stored results.
    FormatSettings() = saved;
    EXPECT_EQ(swedish.Eval("a").toString(), "1,5");
    EXPECT_EQ(swedish.Eval("b").toDouble(), 4.5);
    EXPECT_EQ(swedish.Eval("c").toDouble(), 2.5);
}

TEST_F(VbScriptTest, ByRefIsTheDefaultAndParenthesesPassAValue)
{
    // Starting from 1, Inc a changes the variable to 2. Inc (a) passes the value of an expression,
    // so a stays 2. Call Inc(a) has the parentheses of the call itself and makes it 3. IncVal
    // works on its own copy, so Twice gets 3 and gives 6.
    sc.AddCode("Sub Inc(n)\n n = n + 1\nEnd Sub\n"
               "Sub IncVal(ByVal n)\n n = n + 1\nEnd Sub\n"
               "Function Twice(x)\n Twice = x * 2\nEnd Function\n"
               "a = 1\nInc a\nb = a\nInc (a)\nc = a\nCall Inc(a)\nd = a\nIncVal a\ne = Twice(a)\n");
    EXPECT_EQ(sc.Eval("b").toInt(), 2);
    EXPECT_EQ(sc.Eval("c").toInt(), 2);
    EXPECT_EQ(sc.Eval("d").toInt(), 3);
    EXPECT_EQ(sc.Eval("e").toInt(), 6);
    // Two arguments in parentheses without Call: a compilation error with its line.
    const TScriptError e = ErrorOf([&] { sc.AddCode("x = 1\nInc(x, 2)\n"); });
    EXPECT_EQ(e.Number, 1044);
    EXPECT_EQ(e.Source, "VBScript compilation error");
    EXPECT_EQ(e.Line, 2);
}

TEST_F(VbScriptTest, ForEachOverArraysDictionariesAndMatches)
{
    // Assigning to d("k2") adds the missing key. For Each over a dictionary gives its keys, not
    // its items, in the order they were added. The program's name is written in lower case, which
    // CreateObject must accept.
    sc.AddCode(R"(
s = ""
For Each p In Split("a,b,c", ",")
  s = s & p & ";"
Next
Set d = CreateObject("scripting.dictionary")
d.Add "k1", 1
d("k2") = 2
For Each k In d
  s = s & k & "=" & d(k) & ";"
Next
Set re = New RegExp
re.Pattern = "\d+"
re.Global = True
For Each m In re.Execute("a12b345")
  s = s & m.Value & "@" & m.FirstIndex & ";"
Next
)");
    // FirstIndex counts from zero: in a12b345 the 12 starts at 1 and the 345 at 4.
    EXPECT_EQ(Str("s"), "a;b;c;k1=1;k2=2;12@1;345@4;");
}

TEST_F(VbScriptTest, ControlFlow)
{
    // The loops have results worked out by hand. For counts 10, 7, 4, 1, which adds up to 22; Do
    // leaves at 3 through Exit Do and not at its condition; While steps 2, 4. ReDim Preserve must
    // keep arr(2) while the upper bound grows from 2 to 4.
    sc.AddCode(R"(
Function Classify(e)
  Select Case LCase(e)
    Case "answer", "ring" : Classify = "call"
    Case "hangup"
      Classify = "end"
    Case Else
      Classify = "other"
  End Select
End Function
t = 0
For i = 10 To 1 Step -3 : t = t + i : Next
n = 0
Do While n < 5
  n = n + 1
  If n = 3 Then Exit Do
Loop
w = 0
While w < 4 : w = w + 2 : Wend
Dim arr()
ReDim arr(2)
arr(2) = "x"
ReDim Preserve arr(4)
u = UBound(arr) & arr(2)
If t > 100 Then
  z = "big"
ElseIf t > 10 Then
  z = "mid"
Else
  z = "small"
End If
)");
    // Classify lowers its argument first, so Ring matches the second value of a two-value Case,
    // and x falls to Case Else.
    EXPECT_EQ(Str("Classify(\"Ring\") & Classify(\"HANGUP\") & Classify(\"x\")"), "callendother");
    EXPECT_EQ(sc.Eval("t").toInt(), 22);
    EXPECT_EQ(sc.Eval("n").toInt(), 3);
    EXPECT_EQ(sc.Eval("w").toInt(), 4);
    EXPECT_EQ(Str("u"), "4x");
    // With t at 22 the first condition fails and the ElseIf holds.
    EXPECT_EQ(Str("z"), "mid");
}

TEST_F(VbScriptTest, ResumeNextSetsErrAndGoesOn)
{
    // Fails has no handler of its own, so its error 13 ends it and control returns to Caller. The
    // assignment to v is given up too: v stays Empty although Fails had already set its result to
    // 1. After Err.Clear, the failing CInt sets 13 again.
    sc.AddCode(R"(
Function Fails()
  Fails = 1
  x = "a" + 1
  Fails = 2
End Function
Function Caller()
  On Error Resume Next
  v = Fails()
  a = Err.Number
  Err.Clear
  If CInt("x") = 5 Then b = "then" Else b = "else"
  Caller = a & "," & b & "," & Err.Number & "," & IsEmpty(v)
End Function
)");
    // The callee's error resumes after the caller's statement; a failing If condition goes into
    // its Then part.
    EXPECT_EQ(sc.Run("caller").toString(), "13,then,13,True");
    // Errors handled inside the script must not be reported to the host.
    EXPECT_TRUE(events.empty());
}

TEST_F(VbScriptTest, ErrorsReachTheEventWithSourceNumberLineAndName)
{
    TParamsLike params;
    // The last argument adds the object's members as global names too, which is what lets
    // ParamByName and Count stand alone further down.
    sc.AddObject("Params", &params, true);
    sc.AddCode("Sub Vistrel()\n  x = 1\n  Err.Raise vbObjectError + 5, \"CRM\", \"No contact\"\nEnd Sub\n");
    // The procedure is found although its name is written in other letter case.
    TScriptError e = ErrorOf([&] { sc.Run("VISTREL"); });
    EXPECT_EQ(e.Source, "CRM");
    // The first number is vbObjectError, 0x80040000, so the host gets the raised number unchanged.
    EXPECT_EQ(e.Number, -2147221504 + 5);
    EXPECT_EQ(e.Description, "No contact");
    EXPECT_EQ(e.Line, 3);
    // Text is the statement that failed, without the indent it has in the source.
    EXPECT_EQ(e.Text, "Err.Raise vbObjectError + 5, \"CRM\", \"No contact\"");
    // One failure, one event: the exception and the event report the same error and do not add up.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Source, "CRM");

    e = ErrorOf([&] { sc.AddCode("y = 1\ny = CInt(\"abc\")\n"); });
    EXPECT_EQ(e.Description, "Type mismatch: 'CInt'");
    EXPECT_EQ(e.Line, 2);

    // The control never had a WScript object.
    e = ErrorOf([&] { sc.AddCode("WScript.Echo \"x\"\n"); });
    EXPECT_EQ(e.Description, "Object required: 'WScript'");

    // The parameters have no default member, as the design's objects had none.
    e = ErrorOf([&] { sc.AddCode("v = Params(\"x\")\n"); });
    // 438 is the number for a member the object does not support; indexing an object directly asks
    // for its default member.
    EXPECT_EQ(e.Number, 438);
    // A bare member of an object added with its members; a literal makes it a number compare.
    sc.AddCode("q = (ParamByName(\"queue\") = 5) And (Count = 2)\n");
    // ParamByName gives the text "5", which the literal turns into a number comparison; Count
    // gives 2. Both halves hold, so And gives True.
    EXPECT_EQ(sc.Eval("q").toBool(), true);
}

TEST_F(VbScriptTest, CompileErrorsAndLeftOutConstructsNameTheirLine)
{
    struct {
        const char* Code;
        int Line;
        const char* Description;
    } cases[] = {
        {"x = 1\nClass Foo\nEnd Class\n", 2, "'Class' is not supported by this script host"},
        {"x = 1\n\nExecute \"y = 2\"\n", 3, "'Execute' is not supported by this script host"},
        {"x = \"abc\n", 1, "Unterminated string constant"},
        {"If x Then\ny = 1\n", 3, "Expected 'End If'"},
        {"x = 1 2\n", 1, "Expected end of statement"},
        {"Function F()\n  F = 1\nEnd Sub\n", 3, "Expected 'Function'"},
        {"Sub S()\n  x = 1\n", 3, "Expected 'End Sub'"},
        {"Sub S()\n  Next\nEnd Sub\n", 2, "Expected statement"},
        {"Sub S()\n  For i = 1 To 2\n  Loop\nEnd Sub\n", 3, "Expected 'Next'"},
        {"Sub S()\n  If x Then\n  End Sub\n", 3, "Expected 'End If'"},
    };
    for (const auto& c : cases) {
        // Removes what the previous case left, so each one is compiled in an empty control.
        sc.Reset();
        const TScriptError e = ErrorOf([&] { sc.AddCode(QString::fromLatin1(c.Code)); });
        EXPECT_EQ(e.Source, "VBScript compilation error") << c.Code;
        EXPECT_EQ(e.Line, c.Line) << c.Code;
        EXPECT_EQ(e.Description, c.Description) << c.Code;
    }
    // Nothing of a unit that fails to compile runs.
    sc.Reset();
    ErrorOf([&] { sc.AddCode("ran = 1\nClass X\nEnd Class\n"); });
    EXPECT_TRUE(sc.Eval("IsEmpty(ran)").toBool());
}

// Code nested deeper than the parser takes, or an expression whose tree is too deep for the
// interpreter to walk, fails to compile with "Out of stack space", in both languages; the host
// stays usable. Nesting and chains of a reasonable depth still compile and run.
TEST_F(VbScriptTest, DeepNestingIsACompileErrorNotACrash)
{
    // Compiling the long chains takes seconds under the sanitizers on a loaded machine: the
    // run-time limit is not what is tested here.
    sc.SetTimeOut(TScriptControl::NoTimeOut);
    // Builds the nested and chained sources; with Times at 0 it gives an empty text.
    auto repeat = [](const QString& Text, int Times) {
        QString out;
        for (int i = 0; i < Times; ++i)
            out += Text;
        return out;
    };
    // Each row makes the parser or the tree deep in its own way: recursion through parentheses,
    // through statements, through a chain that leans to the left, through a prefix operator, and
    // through the target of an assignment.
    const struct {
        const char* Name;
        QString Code;
    } deep[] = {
        {"3,000 nested parentheses", QStringLiteral("x = ") + repeat(QStringLiteral("("), 3000) + QStringLiteral("1")
                                         + repeat(QStringLiteral(")"), 3000) + QStringLiteral("\n")},
        {"5,000 nested If", repeat(QStringLiteral("If x Then\n"), 5000) + repeat(QStringLiteral("End If\n"), 5000)},
        {"a 50,000-term + chain", QStringLiteral("x = 1") + repeat(QStringLiteral(" + 1"), 50000) + QStringLiteral("\n")},
        {"20,000 Not", QStringLiteral("x = ") + repeat(QStringLiteral("Not "), 20000) + QStringLiteral("1\n")},
        {"a 20,000-member target", QStringLiteral("Set x") + repeat(QStringLiteral(".a"), 20000) + QStringLiteral(" = Nothing\n")},
    };
    for (const auto& c : deep) {
        SCOPED_TRACE(c.Name);
        sc.Reset();
        // None of these may run, so the error has to come from compiling; the source checked below
        // tells the two apart.
        const TScriptError e = ErrorOf([&] { sc.AddCode(c.Code); });
        EXPECT_EQ(e.Number, 28);
        EXPECT_EQ(e.Description, "Out of stack space");
        EXPECT_EQ(e.Source, "VBScript compilation error");
    }
    // Starting clean shows that the control works again after the last refusal.
    sc.Reset();
    // The hundred parentheses set x to 1, which makes the hundred nested conditions true. The
    // innermost statement then adds 900 ones to 1, hence 901.
    sc.AddCode(QStringLiteral("x = ") + repeat(QStringLiteral("("), 100) + QStringLiteral("1") + repeat(QStringLiteral(")"), 100)
               + QStringLiteral("\n") + repeat(QStringLiteral("If x Then\n"), 100) + QStringLiteral("y = 1") + repeat(QStringLiteral(" + 1"), 900)
               + QStringLiteral("\n") + repeat(QStringLiteral("End If\n"), 100));
    EXPECT_EQ(sc.Eval("y").toInt(), 901);

    // The same control is switched over, so the JScript half also shows that the refusals above
    // left it usable.
    sc.SetLanguage("JScript");
    // The JScript engine has limits of its own (it takes deep parentheses, and refuses a long
    // chain): whatever it refuses is the same error.
    for (const QString& code : {QStringLiteral("x = ") + repeat(QStringLiteral("("), 3000) + QStringLiteral("1") + repeat(QStringLiteral(")"), 3000),
                                repeat(QStringLiteral("if (x) {\n"), 5000) + repeat(QStringLiteral("}\n"), 5000),
                                QStringLiteral("x = 1") + repeat(QStringLiteral(" + 1"), 50000)}) {
        SCOPED_TRACE(code.left(20).toStdString());
        sc.Reset();
        // A plain try is used here and not ErrorOf, which would report a failure when the engine
        // accepts the code; both outcomes are allowed.
        try {
            sc.AddCode(code);
        } catch (const EScriptError& e) {
            EXPECT_EQ(e.Error().Number, 28) << e.Error().Description.toStdString();
            EXPECT_EQ(e.Error().Description, "Out of stack space");
        }
    }
    sc.Reset();
    // A chain of ordinary length must still give 1 + 900 = 901 in this engine.
    sc.AddCode(QStringLiteral("y = 1") + repeat(QStringLiteral(" + 1"), 900));
    EXPECT_EQ(sc.Eval("y").toInt(), 901);
}

TEST_F(VbScriptTest, OptionExplicitFailsAtRunTime)
{
    // The unit compiles although b is not declared; the missing declaration is found when the
    // assignment to b runs.
    sc.AddCode("Option Explicit\nDim a\nSub Vistrel()\n  a = 1\n  b = 2\nEnd Sub\n");
    const TScriptError e = ErrorOf([&] { sc.Run("Vistrel"); });
    EXPECT_EQ(e.Number, 500);
    EXPECT_EQ(e.Description, "Variable is undefined: 'b'");
    EXPECT_EQ(e.Line, 5);
    EXPECT_EQ(sc.Eval("a").toInt(), 1);
}

TEST_F(VbScriptTest, AnEndlessLoopIsStoppedAndDeepRecursionFails)
{
    // The loop body is empty, so the limit must be noticed by the loop itself and not by some call
    // made inside it.
    sc.SetTimeOut(200);
    sc.AddCode("Sub Spin()\n  Do\n  Loop\nEnd Sub\nFunction Deep(n)\n  Deep = Deep(n + 1)\nEnd Function\n");
    TScriptError e = ErrorOf([&] { sc.Run("Spin"); });
    EXPECT_EQ(e.Description, "The script did not end within 200 ms and was stopped");
    // The stop can fall on Do or on Loop, depending on when the time runs out, so the test does
    // not ask for one exact line.
    EXPECT_GE(e.Line, 2);
    // With the limit lifted, the recursion can end only by its depth, and the error 28 is not
    // confused with a time-out.
    sc.SetTimeOut(TScriptControl::NoTimeOut);
    e = ErrorOf([&] { sc.Run("Deep", {1}); });
    EXPECT_EQ(e.Number, 28);
    // The host is usable after both.
    sc.AddCode("ok = 1\n");
    // New code must run in the same control without a Reset after the stop and the failed
    // recursion.
    EXPECT_EQ(sc.Eval("ok").toInt(), 1);
}

namespace {

// The process's resident memory in MiB.
long ResidentMb()
{
    // Linux gives the process's memory here, counted in pages.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field is the resident size. With pages of 4096 bytes, 25600 pages come to 100
    // MiB. An unexpected format gives 0.
    return fields.size() > 1 ? fields.at(1).toLong() * ::sysconf(_SC_PAGESIZE) / (1 << 20) : 0;
}

} // namespace

// A run that allocates without end is stopped by the memory it took, long before its time-out,
// in both languages; what it held goes with it (it stayed until the host was reset), and the
// host stays usable.
TEST_F(VbScriptTest, ARunThatAllocatesWithoutEndIsStopped)
{
    // The same control serves both rounds, and the Reset near the end of a round leaves it empty
    // for the next language.
    for (const char* language : {"VBScript", "JScript"}) {
        SCOPED_TRACE(language);
        sc.SetLanguage(language);
        // Without a time limit, memory is the one limit left to stop the loop, so error 7 cannot
        // be mistaken for a slow run being cut off.
        sc.SetTimeOut(TScriptControl::NoTimeOut);
        // 128 MiB in bytes; the shift is done in 64 bits.
        sc.SetMaxRunMemory(std::int64_t(128) << 20);
        // Both versions add a new text of about 100,000 characters on each turn and keep it in a
        // local array. The number joined to the end makes every text different. The kept variable
        // is set outside the function, when the unit is added.
        if (QLatin1String(language) == QLatin1String("VBScript"))
            sc.AddCode("Sub Grow()\n  Dim a()\n  ReDim a(0)\n  n = 0\n  Do\n    n = n + 1\n    ReDim Preserve a(n)\n"
                       "    a(n) = Space(100000) & n\n  Loop\nEnd Sub\nkept = 1\n");
        else
            sc.AddCode("function Grow() { var a = []; var n = 0; while (true) { n++; a.push(new Array(100000).join('x') + n); } }\n"
                       "var kept = 1;\n");
        // Taken after the code is compiled, so the difference covers the run alone. The run may
        // take 128 MiB, and the growth allowed below is 48, so the check fails if most of it is
        // still held. Under a sanitizer that check is left out and the variable is unused, hence
        // the attribute.
        [[maybe_unused]] const long before = ResidentMb();
        const TScriptError e = ErrorOf([&] { sc.Run("Grow"); });
        // Error 7 is the number for running out of memory, and it arrives as an ordinary script
        // error that the host can catch.
        EXPECT_EQ(e.Number, 7);
        EXPECT_EQ(e.Description, "Out of memory");
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // Under a sanitizer the resident size is its runtime's.
        EXPECT_LT(ResidentMb() - before, 48) << before << " MiB before the run";
#endif
        // Stopping the run frees what Grow held but leaves the globals of the earlier unit alone.
        EXPECT_EQ(sc.Eval("kept").toInt(), 1);
        sc.Reset();
        // Reset clears code and variables but keeps the language, so the new statement is written
        // in the one chosen for this round.
        sc.AddCode(QLatin1String(language) == QLatin1String("VBScript") ? "ok = 1\n" : "ok = 1;\n");
        EXPECT_EQ(sc.Eval("ok").toInt(), 1);
    }
}

TEST_F(VbScriptTest, UserInterfaceNeedsAllowUi)
{
    // Set before the code is added, because AddCode runs the statements at the top level at once.
    sc.SetAllowUI(false);
    const TScriptError e = ErrorOf([&] { sc.AddCode("MsgBox \"hi\"\n"); });
    // The call is refused with an error and shows no window, so a script on a host without a user
    // cannot hang on a message box.
    EXPECT_EQ(e.Number, 70);
    EXPECT_EQ(e.Description, "Permission denied: 'MsgBox'");
}

#include "VbScriptTest.moc"

// A host that keeps an object the script made keeps it alive, and hands back the same reference:
// before, the object went with the script's last variable and the kept entry pointed at freed
// memory.
TEST_F(VbScriptTest, AnObjectKeptByAHostOutlivesTheVariableThatMadeIt)
{
    // The variables inner and re are local to Keep, so after it returns the dictionary d alone
    // holds the inner dictionary, the RegExp used as a key and the match collection. Everything
    // read afterwards goes through d, and RemoveAll comes last, when the results are already
    // stored.
    sc.AddCode(R"(
Set d = CreateObject("Scripting.Dictionary")
Sub Keep
  Dim inner, re
  Set inner = CreateObject("Scripting.Dictionary")
  inner.Add "x", 42
  d.Add "k", inner
  Set re = New RegExp
  re.Pattern = "b+"
  d.Add re, "pattern as key"
  Set d("m") = re.Execute("abbc")
End Sub
Keep
Set back = d("k")
Set again = d.Item("k")
same = (back Is again)
Set again = Nothing
r = back("x")
For Each k In d.Keys
  If IsObject(k) Then keyed = d(k) & "/" & k.Pattern
Next
Set back = Nothing
Set m = d("m")
first = m(0).Value
d.RemoveAll
)");
    // Reads the item through d after inner is gone, and after a second reference to the same
    // object was given up.
    EXPECT_EQ(Str("r"), "42");
    // Is compares identity, so two lookups of one key must give the same object and not two
    // wrappers around it.
    EXPECT_TRUE(sc.Eval("same").toBool());
    // Among the keys only the RegExp is an object. It must still find its item when used as a key
    // again, and still know its pattern.
    EXPECT_EQ(Str("keyed"), "pattern as key/b+");
    // The collection was made by an expression inside Keep and never had a variable there, yet its
    // first match can still be read.
    EXPECT_EQ(Str("first"), "bb");
}

} // namespace VbScriptTestFile
