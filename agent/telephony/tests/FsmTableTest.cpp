// Machines as tables: a variant made with each kind of patch has exactly the rows it should, and
// the definition it was made from is untouched; the Meridian CTIA machine is the MCA machine but
// for its module name.

#include "agent/telephony/FSMTAPIMeridianMCA1stU.h"
#include "agent/telephony/FsmTableU.h"
#include "agent/telephony/StatesFSMTAPIMeridianMCA1stU.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace tel = telephony;

namespace {

struct TToyCtx {
    int Value = 0;
    QString RowKey;
    QStringList Done;
    static TState* HandleAsync(tel::TTableState<TToyCtx>& S, std::unique_ptr<TAsyncMsg>) { return &S; }
    static TState* HandleSync(tel::TTableState<TToyCtx>& S, TSyncMsg&) { return &S; }
};

using TToyRow = tel::TRow<TToyCtx>;

TToyRow Row(const QString& Name, int Equals, const QString& Next = QStringLiteral("same"))
{
    return TToyRow{tel::Test<TToyCtx>(QStringLiteral("value %1").arg(Equals), [Equals](TToyCtx& C) { return C.Value == Equals; }),
                   {QStringLiteral("-"), {}},
                   [Name](TToyCtx& C) { C.Done << Name; },
                   tel::To<TToyCtx>(Next)};
}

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
    const QStringList before = reference.Describe();

    tel::TMachineDef<TToyCtx> other = reference.Derive(QStringLiteral("Other"));
    other.State(QStringLiteral("SB")).Rows.Add(QStringLiteral("three"), Row(QStringLiteral("b-three"), 3));

    tel::TMachineDef<TToyCtx> variant = reference.Derive(QStringLiteral("Variant"));
    variant.ReplaceRow(QStringLiteral("SA"), QStringLiteral("two"), Row(QStringLiteral("two'"), 22));
    variant.InsertRowBefore(QStringLiteral("SA"), QStringLiteral("one"), QStringLiteral("zero"), Row(QStringLiteral("zero"), 0));
    variant.InsertRowAfter(QStringLiteral("SA"), QStringLiteral("one"), QStringLiteral("five"), Row(QStringLiteral("five"), 5));
    variant.RemoveRow(QStringLiteral("SA"), QStringLiteral("one"));
    variant.AddState(QStringLiteral("SC")).Rows.Add(QStringLiteral("one"), Row(QStringLiteral("c-one"), 1));
    variant.DropState(QStringLiteral("SC"));
    variant.AddState(QStringLiteral("SD"));
    variant.TakeState(other, QStringLiteral("SB"));

    EXPECT_EQ(variant.Describe(), (QStringList{
                                      QStringLiteral("SA:"),
                                      QStringLiteral("  zero | value 0 | - | same"),
                                      QStringLiteral("  five | value 5 | - | same"),
                                      QStringLiteral("  two | value 22 | - | same"),
                                      QStringLiteral("SB:"),
                                      QStringLiteral("  one | value 1 | - | SA"),
                                      QStringLiteral("  three | value 3 | - | same"),
                                      QStringLiteral("SD:"),
                                  }));
    EXPECT_EQ(reference.Describe(), before) << "the reference is never patched";
    EXPECT_NE(variant.StatePtr(QStringLiteral("SA")).get(), reference.StatePtr(QStringLiteral("SA")).get())
        << "same names, states of their own";
    EXPECT_THROW(variant.RemoveRow(QStringLiteral("SA"), QStringLiteral("one")), std::logic_error) << "a patch of a missing key";
}

TEST(FsmTable, FirstMatchingRowWhoseGuardHoldsRunsAndNamesTheNextState)
{
    tel::TMachineDef<TToyCtx> def = Reference();
    auto& sa = def.State(QStringLiteral("SA"));
    sa.Rows.InsertBefore(QStringLiteral("one"), QStringLiteral("guarded"),
                         TToyRow{tel::Test<TToyCtx>(QStringLiteral("value 1"), [](TToyCtx& C) { return C.Value == 1; }),
                                 tel::Test<TToyCtx>(QStringLiteral("never"), [](TToyCtx&) { return false; }),
                                 [](TToyCtx& C) { C.Done << QStringLiteral("guarded"); }, tel::Same<TToyCtx>()});
    tel::TTableState<TToyCtx> state(nullptr, def.StatePtr(QStringLiteral("SA")));
    QString made;
    auto make = [&](const QString& Name, const tel::TStateArgs&) -> TState* {
        made = Name;
        return nullptr;
    };
    TToyCtx one{1, {}, {}};
    tel::RunRows(state, one, make);
    EXPECT_EQ(one.Done, QStringList{QStringLiteral("one")}) << "a failing guard passes the row over";
    EXPECT_EQ(one.RowKey, QStringLiteral("one"));
    EXPECT_EQ(made, QStringLiteral("SB"));

    TToyCtx none{9, {}, {}};
    EXPECT_EQ(tel::RunRows(state, none, make), &state) << "no row: the state stays";
    EXPECT_TRUE(none.RowKey.isEmpty());
}

TEST(FsmTable, CtiaMachineIsTheMcaMachineButForItsModule)
{
    QStringList mca = tel::MeridianMCA1stTapiDefinition()->Describe();
    QStringList ctia = tel::MeridianCTIA1stTapiDefinition()->Describe();
    ASSERT_EQ(mca.size(), ctia.size());
    for (int i = 0; i < mca.size(); ++i) {
        if (mca[i].startsWith(QStringLiteral("module: "))) {
            EXPECT_EQ(mca[i], QStringLiteral("module: StatesFSMTAPIMeridianMCA1stU"));
            EXPECT_EQ(ctia[i], QStringLiteral("module: StatesFSMTAPIMeridianCTIA1stU"));
        } else {
            EXPECT_EQ(mca[i], ctia[i]);
        }
    }
    EXPECT_NE(tel::MeridianMCA1stTapiDefinition()->Machine.StatePtr(QStringLiteral("SIdle")).get(),
              tel::MeridianCTIA1stTapiDefinition()->Machine.StatePtr(QStringLiteral("SIdle")).get());
    EXPECT_EQ(tel::MeridianMCA1stTapiDefinition()->Machine.StateNames().size(), 12);
}
