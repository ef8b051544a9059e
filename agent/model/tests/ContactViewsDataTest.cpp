// Contact-data display names, current-contact columns and campaign data loaded from the simulated
// application server.
#include "agent/model/tests/ModelFixture.h"

#include "agent/model/CSTContactDataPanelU.h"
#include "agent/model/CSTCurrentContactsU.h"
#include "agent/model/CampaignDataU.h"
#include "agent/model/ContactDataGuiNameListU.h"

// This file's own names, apart from those of the test files compiled with it.
namespace ContactViewsDataTestFile {

namespace {

// Cases load column, name and campaign objects from tables in the simulated server's database and
// read them back through the model's accessors. Rows must be in place before the object is created
// or the campaign is first asked for, because later reads use what was loaded then. Scenarios that
// need their own column rows replace the seeded ones through a helper, while the others rely on
// the seed. Log text accumulates over a whole test, so expected message counts include those of
// earlier blocks.
class ContactViewsDataTest : public ModelFixture {
protected:
    // Each argument is the text that follows VALUES, one or more parenthesised rows separated by
    // commas, and goes into the statement as it is. An empty argument leaves its table empty,
    // since an INSERT without rows would not be valid SQL.
    void Columns(const QString& Widths, const QString& Keys)
    {
        // Both tables are emptied before either is filled, so no seeded row or row of an earlier
        // block mixes with the new ones.
        Server.Db().Exec(QStringLiteral("DELETE FROM current_fields; DELETE FROM current_keys;"));
        if (!Widths.isEmpty())
            Server.Db().Exec(QStringLiteral("INSERT INTO current_fields VALUES ") + Widths);
        if (!Keys.isEmpty())
            Server.Db().Exec(QStringLiteral("INSERT INTO current_keys VALUES ") + Keys);
    }
};

} // namespace

TEST_F(ContactViewsDataTest, GuiNames)
{
    auto names = TContactDataGuiNameList::CreateFromDB();
    // The key is written "ani" here and "Ani" below, so lookups must ignore letter case in the key
    // as well as in the contact type.
    EXPECT_EQ(names->GetGuiDescByDBName(QStringLiteral("inbound"), QStringLiteral("ani")), QStringLiteral("Caller number"));
    EXPECT_EQ(names->GetGuiDescByDBName(QStringLiteral("emailserver"), QStringLiteral("Ani")), QStringLiteral("Number"));
    // "cstGeneral" stands in only for a named type.
    EXPECT_EQ(names->GetGuiDescByDBName(QStringLiteral("Inbound"), QStringLiteral("Errand")), QStringLiteral("Errand"));
    // Errand has a general name, as the line above shows, yet an empty type must not fall back to
    // it. An unknown key likewise gives an empty string, not the key itself.
    EXPECT_EQ(names->GetGuiDescByDBName(QString(), QStringLiteral("Errand")), QString());
    EXPECT_EQ(names->GetGuiDescByDBName(QStringLiteral("inbound"), QStringLiteral("none")), QString());
    // An empty description removes the name.
    names->SetGuiDesc(QStringLiteral("inbound"), QStringLiteral("Ani"), QString());
    // With the inbound name gone, the lookup falls through to the general "Number" and does not
    // come back empty.
    EXPECT_EQ(names->GetGuiDescByDBName(QStringLiteral("inbound"), QStringLiteral("Ani")), QStringLiteral("Number"));
}

TEST_F(ContactViewsDataTest, CurrentContactColumns)
{
    {
        SCOPED_TRACE("seed");
        auto cols = TCSTCurrentKeysList::CreateFromDB(QString());
        EXPECT_EQ(cols->CurrentContactsPosWidth(), std::vector<int>({120, 80}));
        EXPECT_EQ(cols->GetCurrentKey(QStringLiteral("inbound"), 0), QStringLiteral("Ani"));
        // Index 1 is the second column: rows count positions from 1, the accessors count from 0.
        EXPECT_EQ(cols->GetCurrentKeyGuiDesc(QStringLiteral("INBOUND"), 1), QStringLiteral("Errand"));
        EXPECT_EQ(cols->GetCurrentKey(QStringLiteral("chat"), 0), QString());
    }
    {
        SCOPED_TRACE("keys at positions 3 and 1, widths at 1, 2, 5");
        // The expected widths have one slot per width row, here three. Positions 1 and 2 fill
        // slots 0 and 1, position 5 lies outside and is logged, and slot 2 stays 0 because no row
        // gives position 3 a width.
        Columns(QStringLiteral("('agent1', 1, 10), ('agent1', 2, 20), ('agent1', 5, 50)"),
                QStringLiteral("('agent1', 'inbound', 3, 'Errand', 'Errand'), ('agent1', 'inbound', 1, 'Ani', 'Caller')"));
        auto cols = TCSTCurrentKeysList::CreateFromDB(QString());
        EXPECT_EQ(cols->CurrentContactsPosWidth(), std::vector<int>({10, 20, 0}));
        EXPECT_EQ(cols->GetCurrentKey(QStringLiteral("inbound"), 0), QStringLiteral("Ani"));
        // Position 2 has a width but no key, so the gap between the keys at 1 and 3 reads as empty
        // and the later key does not move up.
        EXPECT_EQ(cols->GetCurrentKey(QStringLiteral("inbound"), 1), QString());
        EXPECT_EQ(cols->GetCurrentKeyGuiDesc(QStringLiteral("inbound"), 1), QString());
        EXPECT_EQ(cols->GetCurrentKey(QStringLiteral("inbound"), 2), QStringLiteral("Errand"));
        // An index past the last column gives an empty string, so callers may probe beyond the
        // end.
        EXPECT_EQ(cols->GetCurrentKey(QStringLiteral("inbound"), 3), QString());
        EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("Erroneous data from db!")));
    }
    {
        SCOPED_TRACE("positions 0 and -1");
        Columns(QStringLiteral("('agent1', 0, 10), ('agent1', -1, 20)"),
                QStringLiteral("('agent1', 'inbound', 0, 'Errand', 'Errand'), ('agent1', 'inbound', -1, 'Ani', 'Caller')"));
        auto cols = TCSTCurrentKeysList::CreateFromDB(QString());
        // Rejected rows still leave two slots, both at width 0.
        EXPECT_EQ(cols->CurrentContactsPosWidth(), std::vector<int>({0, 0}));
        EXPECT_EQ(cols->GetCurrentKey(QStringLiteral("inbound"), 0), QString());
        const QString log = LogFile.Text();
        // One message remains from position 5 in the block before; the other four come from the
        // two width rows and two key rows here, all with positions below 1.
        EXPECT_EQ(log.count(QStringLiteral("Erroneous data from db!")), 1 + 4);
    }
}

TEST_F(ContactViewsDataTest, CampaignLoadedOnce)
{
    // This display name supplies the title "Spring sale (2)" expected below for window 2, so it is
    // registered before the campaign loads.
    MainWindow.AddValueSet(QStringLiteral("campaignName"), {{QStringLiteral("Spring"), QStringLiteral("Spring sale")}});
    Server.ClearReceived();
    TCampaignDataList campaigns;
    TStringList* keys = nullptr;
    QString title;
    // Both keys and title are outputs. The assertion stops the test on failure, because keys is
    // dereferenced right after.
    ASSERT_TRUE(campaigns.HasCampaignDataWindow(QStringLiteral("Spring"), 1, keys, title));
    EXPECT_EQ(title, QStringLiteral("Customer"));
    EXPECT_EQ(keys->ToStringList(), QStringList({QStringLiteral("Name"), QStringLiteral("Notes")}));
    auto* notes = static_cast<TContactDataPanelKey*>(keys->Objects(1));
    EXPECT_EQ(notes->Rows(), 4);
    EXPECT_EQ(notes->EntryPrinciple(), epOptional);
    ASSERT_TRUE(campaigns.HasCampaignDataWindow(QStringLiteral("Spring"), 2, keys, title));
    EXPECT_EQ(title, QStringLiteral("Spring sale (2)"));
    EXPECT_EQ(static_cast<TContactDataPanelKey*>(keys->Objects(0))->EntryPrinciple(), epLocked);
    // A window that is not found must also reset the outputs, which still hold the keys and title
    // of window 2.
    EXPECT_FALSE(campaigns.HasCampaignDataWindow(QStringLiteral("Spring"), 3, keys, title));
    EXPECT_EQ(keys, nullptr);
    EXPECT_EQ(title, QString());

    // Reasons come keyed by their DB name whatever order the rows had.
    TQxObjectList& reasons = campaigns.GetCampaignFeedback(QStringLiteral("Spring"));
    ASSERT_EQ(reasons.Count(), 3);
    EXPECT_EQ(reasons.Objects(0)->DBName(), QStringLiteral("busy1"));
    EXPECT_EQ(static_cast<TFeedbackReason*>(reasons.Objects(2))->FeedbackType(), QStringLiteral("endContact"));
    // Three window queries and the feedback request all named Spring, yet the provider was opened
    // once, so they shared a single load.
    EXPECT_EQ(Opens(QStringLiteral("CampaignFeedbackReasonGetProvider")), 1);

    // Without a display name the campaign name stands in.
    Server.Db().Exec(QStringLiteral("INSERT INTO campaign_windows VALUES ('Autumn', 2, ''), ('Autumn', 7, 'Odd')"));
    // These rows must precede the first request for Autumn, since a loaded campaign is kept.
    // Window 7 and key panel 9 are both unknown and each leads to its own log message.
    Server.Db().Exec(QStringLiteral("INSERT INTO campaign_udata VALUES ('Autumn', 9, 'Lost', 'Lost', 1, 1)"));
    // Window 2 has a row but no keys, so the answer is false, yet the title is still filled in,
    // unlike for window 3 of Spring.
    EXPECT_FALSE(campaigns.HasCampaignDataWindow(QStringLiteral("Autumn"), 2, keys, title));
    EXPECT_EQ(title, QStringLiteral("Autumn (2)"));
    const QString log = LogFile.Text();
    EXPECT_TRUE(log.contains(QStringLiteral("Gui name for unknown contactDataPanel")));
    EXPECT_TRUE(log.contains(QStringLiteral("Contactdata config for unknown contactDataPanel")));
}

TEST_F(ContactViewsDataTest, CampaignStepFaults)
{
    // The last three fields are the state expected of Spring after the named provider fails. Only
    // the part fed by that provider is missing; the others keep their full values of 3 reasons, a
    // title and 2 keys.
    struct Row {
        const char* name;
        const char* provider;
        const char* text;
        int reasons;
        bool title;
        int keys;
    };
    const Row rows[] = {
        {"feedback reasons", "CampaignFeedbackReasonGetProvider", "Failed to get FeedbackReasons for campaign", 0, true, 2},
        {"panel titles", "CampaignGetWindowGuiDesctProvider", "Failed to get names for campaign panels", 3, false, 2},
        {"panel keys", "CampaignQxAUdataGetProvider", "Failed to get config for campaign panels", 3, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A new list for each row forces a new load, which the fault set next can then hit. Later
        // rows expect the earlier providers to work again, so a fault must not outlast its row.
        TCampaignDataList campaigns;
        Fault(QString::fromUtf8(r.provider));
        Server.ClearReceived();
        TCampaignData* c = campaigns.GetCampaign(QStringLiteral("Spring"));
        EXPECT_TRUE(LogFile.Text().contains(QString::fromUtf8(r.text)));
        EXPECT_EQ(c->FeedbackReasonList().Count(), r.reasons);
        EXPECT_EQ(!c->TitleContactDataPanel1().isEmpty(), r.title);
        EXPECT_EQ(c->KeysConfigContactDataPanel1().Count(), r.keys);
        // A partial load is kept and not retried.
        EXPECT_EQ(campaigns.GetCampaign(QStringLiteral("Spring")), c);
        // The count includes the failed attempt, so one means that the second GetCampaign sent no
        // new request.
        EXPECT_EQ(Opens(QString::fromUtf8(r.provider)), 1);
    }
    // Anything but a database error propagates and adds nothing.
    TCampaignDataList campaigns;
    // Dropping the connection comes last because the loads above need it.
    Conn.reset();
    EXPECT_THROW(campaigns.GetCampaign(QStringLiteral("Spring")), EQxException);
    EXPECT_EQ(campaigns.Count(), 0);
}

} // namespace ContactViewsDataTestFile
