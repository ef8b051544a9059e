// The specific search fields across two log-ins of agent1 through the simulated application
// server's session cache: a first start makes Department, Company and Office; the fields as left
// (order, a locked field with its text) come back; unknown or repeated entries are skipped.
#include "agent/gui/finder/ExLabelEditU.h"
#include "agent/gui/finder/UniFinderFrame.h"
#include "agent/gui/finder/tests/FinderCacheFixture.h"

#include "agent/core/testsupport/FakeSessionDialogs.h"
#include "agent/model/tests/ModelFixture.h"
#include "agent/session/CurrentUserU.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

// This file's own names, apart from those of the test files compiled with it.
namespace UniFinderConfigFieldsTestFile {

namespace
{

class UniFinderConfigFields : public TFinderCacheFixture
{
protected:
    std::unique_ptr<TUniFinderFrm2> Open(TAgentUser& User, const QString& Attendance = QStringLiteral("marvin"))
    {
        return OpenFor(User, Attendance, true);
    }
    static QList<int> FieldIds(const TUniFinderFrm2& P)
    {
        QList<int> ids;
        for (const TExLabelEdit* e : P.FieldEdits())
            ids << e->Item->data().toInt();
        return ids;
    }
    static QAction* FreeItem(const TUniFinderFrm2& P, int Id)
    {
        for (QAction* a : P.pumFields->actions())
            if (a->data().isValid() && a->data().toInt() == Id)
                return a;
        return nullptr;
    }
};

TEST_F(UniFinderConfigFields, TheFieldsAsLeftComeBackWithTheLockedText)
{
    QList<int> left;
    {
        auto user = LogIn();
        auto panel = Open(*user);
        EXPECT_EQ(FieldIds(*panel), (QList<int>{12, 16, 17})) << "a first start";
        EXPECT_TRUE(user->GetCacheValue(QStringLiteral("unifinder"), QStringLiteral("Fields")).isEmpty());
        // Office off, the first field locked with a text holding the list's delimiter, one added.
        panel->RemoveLastSearchField();
        panel->FieldEdits()[0]->SetText(QStringLiteral("Sales; \"north\""));
        panel->FieldEdits()[0]->SetLocked(true);
        panel->FieldEdits()[1]->SetText(QStringLiteral("not kept"));
        panel->btnAddField->click();
        left = FieldIds(*panel);
        ASSERT_EQ(left.size(), 3);
        panel->resize(700, 650);
        bool canClose = false;
        panel->OnCloseQuery(panel.get(), canClose);
        user->SaveSessionSettingsToDBCache();
    }
    auto user = LogIn();
    auto panel = Open(*user);
    EXPECT_EQ(FieldIds(*panel), left);
    ASSERT_EQ(panel->FieldEdits().size(), 3);
    EXPECT_TRUE(panel->FieldEdits()[0]->Locked());
    EXPECT_EQ(panel->FieldEdits()[0]->Text(), QStringLiteral("Sales; \"north\""));
    EXPECT_FALSE(panel->FieldEdits()[1]->Locked());
    EXPECT_TRUE(panel->FieldEdits()[1]->Text().isEmpty());
    // The fields taken are not offered in the menu.
    for (int id : left)
        EXPECT_EQ(FreeItem(*panel, id), nullptr) << id;
    // The locked text is part of the query.
    bool found = false;
    for (const TQueryFieldText& t : panel->FieldTexts())
        found = found || t.Text == QStringLiteral("Sales; \"north\"");
    EXPECT_TRUE(found);
}

TEST_F(UniFinderConfigFields, UnknownRepeatedOrUnsizedEntriesAreSkipped)
{
    struct Case {
        const char* Name;
        QString SizX;
        QString Fields;
        QList<int> Expected;
    };
    const Case cases[] = {
        {"unknown, repeated and names skipped",
         QStringLiteral("600"),
         QStringLiteral("17;99;abc;17;1;12,x"),
         {17, 12}},
        {"nothing usable: the first three", QStringLiteral("600"), QStringLiteral("99;abc"), {12, 16, 17}},
        {"without a size the key is not read", QString(), QStringLiteral("17"), {12, 16, 17}},
    };
    for (const Case& c : cases) {
        auto user = LogIn();
        user->DelCache(QStringLiteral("unifinder"));
        if (!c.SizX.isEmpty())
            user->PutCache(QStringLiteral("unifinder"), QStringLiteral("SizX"), c.SizX, false);
        user->PutCache(QStringLiteral("unifinder"), QStringLiteral("Fields"), c.Fields, false);
        auto panel = Open(*user);
        EXPECT_EQ(FieldIds(*panel), c.Expected) << c.Name;
    }
    // Telepo mode has no fields and writes none.
    auto user = LogIn();
    auto panel = Open(*user, QStringLiteral("telepo"));
    EXPECT_TRUE(panel->FieldEdits().isEmpty());
    panel->resize(700, 650);
    bool canClose = false;
    panel->OnCloseQuery(panel.get(), canClose);
    EXPECT_TRUE(user->GetCacheValue(QStringLiteral("unifinder"), QStringLiteral("Fields")).isEmpty());
}

} // namespace

} // namespace UniFinderConfigFieldsTestFile
