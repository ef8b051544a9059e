// Machines as tables: a variant made with each kind of patch has exactly the rows it should, and
// the definition it was made from is untouched; the Meridian CTIA machine is the MCA machine but
// for its module name.

#include "agent/telephony/FSMTAPIMeridianMCA1stU.h"
#include "agent/telephony/FsmTableU.h"
#include "agent/telephony/StatesFSMCallControllerAlcatel3rdU.h"
#include "agent/telephony/StatesFSMCallControllerCiscoIPU.h"
#include "agent/telephony/StatesFSMCallControllerdApcU.h"
#include "agent/telephony/StatesFSMCallControllerCS1000U.h"
#include "agent/telephony/StatesFSMCallControllerCentrexU.h"
#include "agent/telephony/StatesFSMCallControllerMD1101stU.h"
#include "agent/telephony/StatesFSMCallControllerMD1103rdU.h"
#include "agent/telephony/StatesFSMCallControllerMD1103rdMobXU.h"
#include "agent/telephony/StatesFSMCallControllerMeridian3rdU.h"
#include "agent/telephony/StatesFSMCallControllerMeridianCTIA1stU.h"
#include "agent/telephony/StatesFSMCallControllerMeridianMCA1stU.h"
#include "agent/telephony/StatesFSMTAPIAlcatel3rdU.h"
#include "agent/telephony/StatesFSMTAPIdApcU.h"
#include "agent/telephony/StatesFSMTAPICiscoIPU.h"
#include "agent/telephony/StatesFSMTAPICS1000U.h"
#include "agent/telephony/StatesFSMTAPICentrexU.h"
#include "agent/telephony/StatesFSMTAPIMD1101stU.h"
#include "agent/telephony/StatesFSMTAPIMD1103rdU.h"
#include "agent/telephony/StatesFSMTAPIMD1103rdMobXU.h"
#include "agent/telephony/StatesFSMTAPIMeridian3rdU.h"
#include "agent/telephony/StatesFSMTAPIMeridianMCA1stU.h"

#include "testsupport/TestSupport.h"
#include "testsupport/BuildTree.h"

#include <gtest/gtest.h>

#include <QFile>

namespace tel = telephony;

namespace {

// The smallest context the table templates accept here: rows test Value, and their actions leave a
// trace in Done, so a test can tell which row ran.
struct TToyCtx {
    int Value = 0;
    // No row in these tests writes it; the tests expect RunRows to put the key of the row that ran
    // here, and to leave it empty when none did.
    QString RowKey;
    QStringList Done;
    // Both handlers return the state they were given, so a message moves nothing; the tests drive
    // the rows through RunRows instead.
    static TState* HandleAsync(tel::TTableState<TToyCtx>& S, std::unique_ptr<TAsyncMsg>) { return &S; }
    static TState* HandleSync(tel::TTableState<TToyCtx>& S, TSyncMsg&) { return &S; }
};

using TToyRow = tel::TRow<TToyCtx>;

// Makes a row that matches when Value equals Equals, has no guard function ("-") and appends Name
// to Done. Name does not show in the Describe lines expected below, Equals does: Row("two'", 22)
// reads "value 22". A replacement row therefore needs a different number to be visible there.
TToyRow Row(const QString& Name, int Equals, const QString& Next = QStringLiteral("same"))
{
    // Equals and Name are captured by value, because the row's functions run long after this call
    // has returned.
    return TToyRow{tel::Test<TToyCtx>(QStringLiteral("value %1").arg(Equals), [Equals](TToyCtx& C) { return C.Value == Equals; }),
                   {QStringLiteral("-"), {}},
                   [Name](TToyCtx& C) { C.Done << Name; },
                   tel::To<TToyCtx>(Next)};
}

// Two states that lead to each other: SA goes to SB on 1 and stays on 2, SB goes back to SA on 1.
// The key "one" is used in both, as a key needs to be unique only within its state; the row names
// "one" and "b-one" tell them apart in Done.
tel::TMachineDef<TToyCtx> Reference()
{
    tel::TMachineDef<TToyCtx> def;
    def.Name = QStringLiteral("Reference");
    def.AddState(QStringLiteral("SA")).Rows.Add(QStringLiteral("one"), Row(QStringLiteral("one"), 1, QStringLiteral("SB")))
        .Add(QStringLiteral("two"), Row(QStringLiteral("two"), 2));
    def.AddState(QStringLiteral("SB")).Rows.Add(QStringLiteral("one"), Row(QStringLiteral("b-one"), 1, QStringLiteral("SA")));
    return def;
}

} // namespace

TEST(FsmTable, EveryKindOfPatchChangesOnlyTheVariant)
{
    const tel::TMachineDef<TToyCtx> reference = Reference();
    // Taken before anything is derived, so the comparison at the end covers the effect of all the
    // patches.
    const QStringList before = reference.Describe();

    // A second variant that serves as the source for TakeState: its SB has the rows "one" and
    // "three", while the reference's SB has "one" alone.
    tel::TMachineDef<TToyCtx> other = reference.Derive(QStringLiteral("Other"));
    other.State(QStringLiteral("SB")).Rows.Add(QStringLiteral("three"), Row(QStringLiteral("b-three"), 3));

    tel::TMachineDef<TToyCtx> variant = reference.Derive(QStringLiteral("Variant"));
    // The order of the patches matters, since "one" is the anchor of both inserts and has to go
    // last. SA runs from one, two through zero, one, two and zero, one, five, two to zero, five,
    // two.
    variant.ReplaceRow(QStringLiteral("SA"), QStringLiteral("two"), Row(QStringLiteral("two'"), 22));
    variant.InsertRowBefore(QStringLiteral("SA"), QStringLiteral("one"), QStringLiteral("zero"), Row(QStringLiteral("zero"), 0));
    variant.InsertRowAfter(QStringLiteral("SA"), QStringLiteral("one"), QStringLiteral("five"), Row(QStringLiteral("five"), 5));
    variant.RemoveRow(QStringLiteral("SA"), QStringLiteral("one"));
    // SC is added and dropped again and must leave no line behind; SD stays without rows and must
    // show as a bare header.
    variant.AddState(QStringLiteral("SC")).Rows.Add(QStringLiteral("one"), Row(QStringLiteral("c-one"), 1));
    variant.DropState(QStringLiteral("SC"));
    variant.AddState(QStringLiteral("SD"));
    variant.TakeState(other, QStringLiteral("SB"));

    // Rows put in by ReplaceRow, InsertRowBefore or InsertRowAfter carry "by Variant". Rows that
    // came through Rows.Add do not, so the SB taken from the other variant has no mark, not even
    // on "three".
    EXPECT_EQ(variant.Describe(), (QStringList{
                                      QStringLiteral("SA:"),
                                      QStringLiteral("  zero | value 0 | - | same | by Variant"),
                                      QStringLiteral("  five | value 5 | - | same | by Variant"),
                                      QStringLiteral("  two | value 22 | - | same | by Variant"),
                                      QStringLiteral("SB:"),
                                      QStringLiteral("  one | value 1 | - | SA"),
                                      QStringLiteral("  three | value 3 | - | same"),
                                      QStringLiteral("SD:"),
                                  }));
    EXPECT_EQ(reference.Describe(), before) << "the reference is never patched";
    // Equal text would not show a state shared by both machines, so the pointers are compared: a
    // patch to a shared SA would reach the reference too.
    EXPECT_NE(variant.StatePtr(QStringLiteral("SA")).get(), reference.StatePtr(QStringLiteral("SA")).get())
        << "same names, states of their own";
    // "one" was already removed from SA above, so this second removal names a key that is gone.
    EXPECT_THROW(variant.RemoveRow(QStringLiteral("SA"), QStringLiteral("one")), std::logic_error) << "a patch of a missing key";
}

TEST(FsmTable, FirstMatchingRowWhoseGuardHoldsRunsAndNamesTheNextState)
{
    tel::TMachineDef<TToyCtx> def = Reference();
    auto& sa = def.State(QStringLiteral("SA"));
    // The new row stands before "one" and has the same test, value 1, but its guard fails. Only if
    // RunRows goes on after a failed guard can "one" run.
    sa.Rows.InsertBefore(QStringLiteral("one"), QStringLiteral("guarded"),
                         TToyRow{tel::Test<TToyCtx>(QStringLiteral("value 1"), [](TToyCtx& C) { return C.Value == 1; }),
                                 tel::Test<TToyCtx>(QStringLiteral("never"), [](TToyCtx&) { return false; }),
                                 [](TToyCtx& C) { C.Done << QStringLiteral("guarded"); }, tel::Same<TToyCtx>()});
    tel::TTableState<TToyCtx> state(nullptr, def.StatePtr(QStringLiteral("SA")));
    QString made;
    // Stands in for the code that builds states: it records the name asked for and returns
    // nullptr, so no SB object is needed to see where the row leads.
    auto make = [&](const QString& Name, const tel::TStateArgs&) -> TState* {
        made = Name;
        return nullptr;
    };
    TToyCtx one{1, {}, {}};
    tel::RunRows(state, one, make);
    // Done has a single entry, which shows both that the guarded row's action did not run and that
    // the search ended at the first row that qualified.
    EXPECT_EQ(one.Done, QStringList{QStringLiteral("one")}) << "a failing guard passes the row over";
    EXPECT_EQ(one.RowKey, QStringLiteral("one"));
    EXPECT_EQ(made, QStringLiteral("SB"));

    // The rows of SA test for 1, 1 and 2, so 9 matches none of them.
    TToyCtx none{9, {}, {}};
    EXPECT_EQ(tel::RunRows(state, none, make), &state) << "no row: the state stays";
    EXPECT_TRUE(none.RowKey.isEmpty());
}

TEST(FsmTable, CtiaMachineIsTheMcaMachineButForItsModule)
{
    QStringList mca = tel::MeridianMCA1stTapiDefinition()->Describe();
    QStringList ctia = tel::MeridianCTIA1stTapiDefinition()->Describe();
    // An assertion that ends the test, because the loop below indexes ctia by the length of mca.
    ASSERT_EQ(mca.size(), ctia.size());
    for (int i = 0; i < mca.size(); ++i) {
        // Module lines must differ, so each side is held to its exact name; every other line must
        // be equal at the same position, which makes row order part of the comparison.
        if (mca[i].startsWith(QStringLiteral("module: "))) {
            EXPECT_EQ(mca[i], QStringLiteral("module: StatesFSMTAPIMeridianMCA1stU"));
            EXPECT_EQ(ctia[i], QStringLiteral("module: StatesFSMTAPIMeridianCTIA1stU"));
        } else {
            EXPECT_EQ(mca[i], ctia[i]);
        }
    }
    // As with the toy machines, equal text is not enough: each definition needs an SIdle object of
    // its own.
    EXPECT_NE(tel::MeridianMCA1stTapiDefinition()->Machine.StatePtr(QStringLiteral("SIdle")).get(),
              tel::MeridianCTIA1stTapiDefinition()->Machine.StatePtr(QStringLiteral("SIdle")).get());
    // Pins the size of the table, since the loop above would also pass for two tables that were
    // equally short or empty.
    EXPECT_EQ(tel::MeridianMCA1stTapiDefinition()->Machine.StateNames().size(), 12);
}

TEST(FsmTable, CheckNamesEveryRowThatLeadsToAStateTheVariantDropped)
{
    tel::TMachineDef<TToyCtx> variant = Reference().Derive(QStringLiteral("Variant"));
    // The unpatched variant has no complaint, so those expected below come from the two patches
    // that follow.
    EXPECT_EQ(variant.Check(), QStringList());
    // A row whose next state is picked at run time. The text "SA|SGone|same" declares where it may
    // lead, and that is what Check reports on: the function returns "same", yet SA and SGone are
    // both expected as missing.
    variant.State(QStringLiteral("SB")).Rows.Add(
        QStringLiteral("choice"), TToyRow{tel::Test<TToyCtx>(QStringLiteral("any"), {}), {QStringLiteral("-"), {}}, {},
                                          tel::Choose<TToyCtx>(QStringLiteral("SA|SGone|same"), [](TToyCtx&) { return QStringLiteral("same"); })});
    variant.DropState(QStringLiteral("SA"));
    // The argument lists states that must exist: SB does and gives no line, SInitial does not.
    // "same" is not reported as a target, and SA's own rows went with SA, so only the rows of SB
    // appear.
    EXPECT_EQ(variant.Check(QStringList{QStringLiteral("SB"), QStringLiteral("SInitial")}),
              (QStringList{QStringLiteral("SB one -> SA"), QStringLiteral("SB choice -> SA"), QStringLiteral("SB choice -> SGone"),
                           QStringLiteral("no state SInitial")}));
}

namespace {

// A variant's Describe against its base's: rows named by state, "-" the base's lines the variant
// lacks, "+" the variant's lines the base lacks, each in its own order.
QStringList Diff(const QStringList& Base, const QStringList& Variant)
{
    // Puts the state's name before each of its rows: "SA:" followed by "  one | value 1" gives "SA
    // one | value 1". Without it, equal rows in two states would be the same string, and a row
    // missing from one state would be hidden by the other. Headers and lines outside a state, such
    // as "module: ...", pass unchanged.
    auto qualify = [](const QStringList& Lines) {
        QStringList out;
        QString state;
        for (const QString& line : Lines) {
            if (line.endsWith(QLatin1Char(':')) && !line.startsWith(QLatin1Char(' ')))
                state = line.chopped(1);
            out << (line.startsWith(QStringLiteral("  ")) ? state + line : line);
        }
        return out;
    };
    const QStringList base = qualify(Base);
    const QStringList variant = qualify(Variant);
    QStringList diff;
    // A state the variant dropped is one line, without its rows.
    QStringList dropped;
    for (const QString& line : base) {
        // Relies on a state's header coming before its rows, so the state is known as dropped by
        // the time its rows are reached.
        if (line.endsWith(QLatin1Char(':')) && !variant.contains(line))
            dropped << line.chopped(1);
        // The text before the first space: "SA" for the row "SA  one | ...", but "SA:" for the
        // header. The header is therefore not skipped below and becomes the one line "- SA:".
        const QString state = line.section(QLatin1Char(' '), 0, 0);
        if (line.contains(QStringLiteral("  ")) && dropped.contains(state))
            continue;
        if (!variant.contains(line))
            diff << QStringLiteral("- ") + line;
    }
    // Lines are compared whole, so a changed row gives a "-" line for its old text and a "+" line
    // for the new one. A state the variant adds is listed with its header and all its rows.
    for (const QString& line : variant)
        if (!base.contains(line))
            diff << QStringLiteral("+ ") + line;
    return diff;
}

} // namespace

// Each variant differs from its base in exactly the rows and hooks its golden text lists (reviewed
// by hand); deriving leaves the base as it was.
TEST(FsmTable, EachMeridianVariantDiffersFromItsBaseAsItsGoldenTextSays)
{
    // Golden is the name of the .diff file without its ending. Base and Variant are functions, so
    // the definitions are asked for when the case runs, after the snapshots below are taken.
    struct TCase {
        const char* Golden;
        std::function<QStringList()> Base, Variant;
    };
    const QStringList referenceController = tel::MeridianMCA1stControllerDefinition()->Describe();
    const QStringList referenceTapi = tel::MeridianMCA1stTapiDefinition()->Describe();
    // Base is the definition the golden text is written against, which is not the MCA reference
    // throughout: the CS1000 cases are compared with Meridian third party, so their texts hold
    // just what CS1000 changes on top of that.
    const std::vector<TCase> cases = {
        {"ControllerMeridianCTIA1st", [] { return tel::MeridianMCA1stControllerDefinition()->Describe(); },
         [] { return tel::MeridianCTIA1stControllerDefinition()->Describe(); }},
        {"ControllerMeridian3rd", [] { return tel::MeridianMCA1stControllerDefinition()->Describe(); },
         [] { return tel::MeridianThirdControllerDefinition()->Describe(); }},
        {"ControllerCS1000", [] { return tel::MeridianThirdControllerDefinition()->Describe(); },
         [] { return tel::CS1000ControllerDefinition()->Describe(); }},
        {"TapiMeridian3rd", [] { return tel::MeridianMCA1stTapiDefinition()->Describe(); },
         [] { return tel::MeridianThirdTapiDefinition()->Describe(); }},
        {"TapiCS1000", [] { return tel::MeridianThirdTapiDefinition()->Describe(); }, [] { return tel::CS1000TapiDefinition()->Describe(); }},
        {"ControllerMD1101st", [] { return tel::MeridianMCA1stControllerDefinition()->Describe(); },
         [] { return tel::MD1101stControllerDefinition()->Describe(); }},
        {"TapiMD1101st", [] { return tel::MeridianMCA1stTapiDefinition()->Describe(); }, [] { return tel::MD1101stTapiDefinition()->Describe(); }},
        {"ControllerMD1103rd", [] { return tel::MeridianMCA1stControllerDefinition()->Describe(); },
         [] { return tel::MD1103rdControllerDefinition()->Describe(); }},
        {"TapiMD1103rd", [] { return tel::MeridianMCA1stTapiDefinition()->Describe(); }, [] { return tel::MD1103rdTapiDefinition()->Describe(); }},
        {"ControllerAlcatel3rd", [] { return tel::MeridianMCA1stControllerDefinition()->Describe(); },
         [] { return tel::AlcatelThirdControllerDefinition()->Describe(); }},
        {"TapiAlcatel3rd", [] { return tel::MeridianMCA1stTapiDefinition()->Describe(); },
         [] { return tel::AlcatelThirdTapiDefinition()->Describe(); }},
        {"ControllerdApc", [] { return tel::MeridianMCA1stControllerDefinition()->Describe(); },
         [] { return tel::DapcControllerDefinition()->Describe(); }},
        {"TapidApc", [] { return tel::MeridianMCA1stTapiDefinition()->Describe(); },
         [] { return tel::DapcTapiDefinition()->Describe(); }},
        {"TapiCiscoIP", [] { return tel::MeridianMCA1stTapiDefinition()->Describe(); },
         [] { return tel::CiscoIPTapiDefinition()->Describe(); }},
        {"ControllerCiscoIP", [] { return tel::MeridianMCA1stControllerDefinition()->Describe(); },
         [] { return tel::CiscoIPControllerDefinition()->Describe(); }},
    };
    for (const TCase& c : cases) {
        // The last newline matches a text file that ends its final line; a variant equal to its
        // base would need a golden file holding a single newline.
        const QString actual = Diff(c.Base(), c.Variant()).join(QLatin1Char('\n')) + QLatin1Char('\n');
        QFile golden(ixotest::inBuild(QStringLiteral(TELEPHONY_TEST_DATA "/") + QString::fromLatin1(c.Golden) + QStringLiteral(".diff")));
        // A file that cannot be opened ends the test here, while a text that differs is only
        // recorded below and the remaining cases still run. The file is opened without
        // QIODevice::Text, so its line ends must be plain newlines.
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << c.Golden;
        EXPECT_EQ(actual.toStdString(), QString::fromUtf8(golden.readAll()).toStdString()) << c.Golden;
    }
    // Every variant in the table has been asked for by now, so a patch that leaked into the
    // reference would show against the snapshots.
    EXPECT_EQ(tel::MeridianMCA1stControllerDefinition()->Describe(), referenceController);
    EXPECT_EQ(tel::MeridianMCA1stTapiDefinition()->Describe(), referenceTapi);
    // The golden texts show what changed but not whether the result hangs together: a variant may
    // drop a state while a row it kept still leads there. Check finds such rows, and the reference
    // itself is held to the same rule.
    for (const auto& def : {tel::MeridianMCA1stControllerDefinition(), tel::MeridianCTIA1stControllerDefinition(),
                            tel::MeridianThirdControllerDefinition(), tel::CS1000ControllerDefinition(),
                            tel::MD1101stControllerDefinition(), tel::MD1103rdControllerDefinition(),
                            tel::AlcatelThirdControllerDefinition(), tel::DapcControllerDefinition(),
                            tel::CiscoIPControllerDefinition()})
        EXPECT_EQ(def->Check(), QStringList()) << def->Machine.Name.toStdString();
    // Includes the CTIA machine, which has no golden text in the table because its own test
    // compares it with the MCA machine line by line.
    for (const auto& def : {tel::MeridianMCA1stTapiDefinition(), tel::MeridianCTIA1stTapiDefinition(), tel::MeridianThirdTapiDefinition(),
                            tel::CS1000TapiDefinition(), tel::MD1101stTapiDefinition(),
                            tel::MD1103rdTapiDefinition(), tel::AlcatelThirdTapiDefinition(),
                            tel::DapcTapiDefinition(), tel::CiscoIPTapiDefinition()})
        EXPECT_EQ(def->Check(), QStringList()) << def->Machine.Name.toStdString();
}

// The MD110 mobile extension is patched from third party, Centrex from the reference: each differs
// from its base as its golden text says, and deriving leaves the base as it was.
TEST(FsmTable, Md110MobileAndCentrexDifferFromTheirBasesAsTheirGoldenTextsSay)
{
    struct TCase {
        const char* Golden;
        std::function<QStringList()> Base, Variant;
    };
    // Snapshots of the MD110 third-party definitions, the base of the mobile extension here, taken
    // before the mobile variants are asked for.
    const QStringList thirdController = tel::MD1103rdControllerDefinition()->Describe();
    const QStringList thirdTapi = tel::MD1103rdTapiDefinition()->Describe();
    // The mobile extension is compared with MD110 third party and not with the reference, so a
    // change to a third-party row that it inherits alters both sides and leaves its golden text as
    // it was.
    const std::vector<TCase> cases = {
        {"ControllerMD1103rdMobX", [] { return tel::MD1103rdControllerDefinition()->Describe(); },
         [] { return tel::MD1103rdMobXControllerDefinition()->Describe(); }},
        {"TapiMD1103rdMobX", [] { return tel::MD1103rdTapiDefinition()->Describe(); },
         [] { return tel::MD1103rdMobXTapiDefinition()->Describe(); }},
        {"ControllerCentrex", [] { return tel::MeridianMCA1stControllerDefinition()->Describe(); },
         [] { return tel::CentrexControllerDefinition()->Describe(); }},
        {"TapiCentrex", [] { return tel::MeridianMCA1stTapiDefinition()->Describe(); },
         [] { return tel::CentrexTapiDefinition()->Describe(); }},
    };
    for (const TCase& c : cases) {
        const QString actual = Diff(c.Base(), c.Variant()).join(QLatin1Char('\n')) + QLatin1Char('\n');
        QFile golden(ixotest::inBuild(QStringLiteral(TELEPHONY_TEST_DATA "/") + QString::fromLatin1(c.Golden) + QStringLiteral(".diff")));
        // The message carries the actual text too, so when the golden file is absent the output
        // shows what the variant's differences are.
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << c.Golden << "\n" << actual.toStdString();
        EXPECT_EQ(actual.toStdString(), QString::fromUtf8(golden.readAll()).toStdString()) << c.Golden;
    }
    EXPECT_EQ(tel::MD1103rdControllerDefinition()->Describe(), thirdController);
    EXPECT_EQ(tel::MD1103rdTapiDefinition()->Describe(), thirdTapi);
    // The third-party definitions are checked in the test above; here it is the turn of the four
    // variants derived in this one.
    EXPECT_EQ(tel::MD1103rdMobXControllerDefinition()->Check(), QStringList());
    EXPECT_EQ(tel::MD1103rdMobXTapiDefinition()->Check(), QStringList());
    EXPECT_EQ(tel::CentrexControllerDefinition()->Check(), QStringList());
    EXPECT_EQ(tel::CentrexTapiDefinition()->Check(), QStringList());
}
