// What the session creates, loads and frees beside the agent user: quick texts, answer portals,
// the statistics object and an object holder.
#include "agent/model/tests/ModelFixture.h"

#include "agent/model/AnswerPortalU.h"
#include "agent/core/ObjectRefU.h"
#include "agent/model/QuickTextU.h"
#include "agent/model/StatisticsU.h"

// This file's own names, apart from those of the test files compiled with it.
namespace SessionNeighboursTestFile {

namespace {

class SessionNeighboursTest : public ModelFixture {};

// Counts its own destruction.
class TCounted : public TObject {
public:
    explicit TCounted(int& Freed) : FFreed(Freed) {}
    ~TCounted() override { ++FFreed; }

private:
    int& FFreed;
};

} // namespace

TEST_F(SessionNeighboursTest, QuickTextsSortedByAcronymWithTheirMacros)
{
    auto list = TQuickTextList::CreateFromDb();
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->ToStringList(), QStringList({QStringLiteral("bye"), QStringLiteral("hi"), QStringLiteral("ty")}));
    TQuickText* thanks = list->QuickText(2);
    EXPECT_EQ(thanks->DBName(), QStringLiteral("qt_thanks"));
    EXPECT_EQ(thanks->Text(), QStringLiteral("Thank you, ^. Regards ^"));
    ASSERT_EQ(thanks->MacroList().Count(), 2);
    auto* second = static_cast<TQuickTextMacro*>(thanks->MacroList().GetByDBName(QStringLiteral("2")));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->MacroName(), QStringLiteral("agentName"));
    EXPECT_EQ(second->MacroType(), QStringLiteral("agent"));
    EXPECT_EQ(list->QuickText(0)->MacroList().Count(), 0);
    // A macro of a text the agent does not have is dropped and logged.
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("Quicktext not found")));
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("qt_gone")));

    // A failing macro query keeps the texts.
    Fault(QStringLiteral("QuicktextGetMacroByAgentProvider"));
    auto partial = TQuickTextList::CreateFromDb();
    EXPECT_EQ(partial->Count(), 3);
    EXPECT_EQ(partial->QuickText(2)->MacroList().Count(), 0);
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("Failed to get quick text macros")));
}

TEST_F(SessionNeighboursTest, AnswerPortalsAndTheirIds)
{
    auto list = TAnswerPortalList::CreateFromDB();
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetItem(0)->ID(), 7);
    EXPECT_EQ(list->GetItem(0)->Name(), QStringLiteral("Products"));
    EXPECT_EQ(list->GetItem(1)->URL(), QStringLiteral("https://kb.example.com/billing"));
    EXPECT_EQ(list->IndexOfID(QStringLiteral("3")), 1);
    EXPECT_EQ(list->IndexOfID(QStringLiteral("9")), -1);
    EXPECT_EQ(list->IndexOfID(QStringLiteral("abc")), -1); // 0: no portal has it
    EXPECT_TRUE(list->LoadFromDB());
    EXPECT_EQ(list->Count(), 2);

    Fault(QStringLiteral("AnswerPortalGetByCurrentProvider"));
    EXPECT_THROW(list->LoadFromDB(), EQxDatabaseException);
    EXPECT_EQ(list->Count(), 0);
}

TEST(SessionHolders, ObjectRefFreesWhatItHolds)
{
    int freed = 0;
    {
        TObjectRef ref;
        EXPECT_EQ(ref.Obj(), nullptr);
        ref.SetObj(std::make_unique<TCounted>(freed));
        ref.SetObj(std::make_unique<TCounted>(freed));
        EXPECT_EQ(freed, 1);
    }
    EXPECT_EQ(freed, 2);
    TStatistics statistics;
    EXPECT_EQ(statistics.ClassName(), QStringLiteral("TStatistics"));
}

} // namespace SessionNeighboursTestFile
