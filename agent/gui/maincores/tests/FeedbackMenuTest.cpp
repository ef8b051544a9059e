// The feedback menu's items by contact kind and allowed codes, what a choice does, and the
// per-contact cache of feedback panels.
#include "agent/gui/maincores/FeedbackCacheU.h"
#include "agent/gui/maincores/FeedbackMenuU.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace FeedbackMenuTestFile {

namespace {

// Menu entries are flattened into captions with " (off)" added to the disabled ones, so that one
// list comparison checks order, wording and state together. The next test takes a contact and a
// chosen status and checks which step follows, a panel, an immediate send or nothing. The cache
// test is a single sequence on one contact id, where each check depends on the calls before it.
QStringList Captions(const std::vector<TFeedbackMenuEntry>& Entries)
{
    QStringList out;
    for (const auto& e : Entries)
        out << e.Caption + (e.Enabled ? QString() : QStringLiteral(" (off)"));
    return out;
}

// A code missing here leaves its item in the menu but disabled: "close" enables "Close - Sold",
// while the absent "declined" leaves "Declined - Too dear" off.
const QStringList Allowed = {"busy", "noAnswer", "reestablishLater", "close", "wrongNumber"};

TEST(FeedbackMenuTest, ItemsByContactKindInOrderWithTheirEnabledStates)
{
    // The campaign menu groups these by kind, close before declined before inapplicable, and keeps
    // the list order inside a group, so "Sold" stays before "Sold twice". The busy reason yields
    // no item, and the other menus show no reasons at all.
    const std::vector<TFeedbackMenuReason> reasons = {
        {"declined", "d1", "Too dear"}, {"close", "c1", "Sold"}, {"inapplicable", "i1", "Dead"},
        {"close", "c2", "Sold twice"}, {"busy", "b1", "Not a campaign outcome"}};
    const struct {
        const char* kind;
        TFeedbackMenuContact contact;
        QStringList captions;
    } rows[] = {
        {"call-back",
         {true, true, false},
         {"No answer...", "Answering machine... (off)", "Busy...", "Fax or modem tone... (off)",
          "Number changed... (off)", "Reestablish later...", "End contact - Wrong number...",
          "End contact - Customer not reached... (off)", "End contact... (off)", "Call refusal... (off)",
          "Telephony error... (off)"}},
        {"campaign",
         {true, false, true},
         {"No answer", "Answering machine (off)", "Busy", "Fax or modem tone... (off)", "Number changed... (off)",
          "Reestablish later...", "Call refusal... (off)", "Telephony error (off)", "Close - Sold",
          "Close - Sold twice", "Declined - Too dear (off)", "Inapplicable - Dead (off)"}},
        {"other",
         {true, false, false},
         {"No answer", "Answering machine (off)", "Busy", "Fax or modem tone (off)", "Number changed (off)",
          "Reestablish later", "Call refusal (off)", "Telephony error (off)"}},
        {"none",
         {false, false, false},
         {"No answer", "Answering machine (off)", "Busy", "Fax or modem tone (off)", "Number changed (off)",
          "Reestablish later", "Call refusal (off)", "Telephony error (off)"}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Captions(FeedbackMenuEntries(Allowed, r.contact, reasons)), r.captions) << r.kind;

    // The four short-cut items; a campaign reason never carries one.
    const auto entries = FeedbackMenuEntries(Allowed, {true, false, true}, reasons);
    QList<TFeedbackShortCut> cuts;
    for (const auto& e : entries)
        if (e.ShortCut != TFeedbackShortCut::None)
            cuts << e.ShortCut;
    // The list is compared in menu order, so moving one of these items in the menu fails here too.
    EXPECT_EQ(cuts, (QList<TFeedbackShortCut>{TFeedbackShortCut::NoAnswer, TFeedbackShortCut::AnsweringMachine,
                                              TFeedbackShortCut::Busy, TFeedbackShortCut::ReestablishLater}));
    // The campaign menu starts with eight fixed items, 0 to 7, so index 8 is the first reason,
    // "Close - Sold". A new fixed item shifts this index.
    EXPECT_EQ(entries[8].ReasonDBName, "c1");
    EXPECT_EQ(entries[8].Status, fsClose);
}

TEST(FeedbackMenuTest, AChoiceOpensThePanelOrSendsAtOnce)
{
    // The flags are contact present, call-back and campaign. The last contact has the campaign
    // flag without being present, and the step must still be Nothing, so presence is decided
    // first.
    const TFeedbackMenuContact callBack{true, true, false}, campaign{true, false, true}, other{true, false, false},
        none{false, false, true};
    EXPECT_EQ(FeedbackSendStepFor(callBack, fsBusy), TFeedbackSendStep::CallBackPanel);
    EXPECT_EQ(FeedbackSendStepFor(campaign, fsBusy), TFeedbackSendStep::SendNow);
    EXPECT_EQ(FeedbackSendStepFor(campaign, fsClose), TFeedbackSendStep::SendNow);
    // These four statuses are the ones whose captions end in "..." in the campaign menu above; the
    // caption and the step have to change together.
    for (TFeedbackStatus s : {fsNumberChanged, fsFaxOrModemTone, fsReestablishLater, fsCallRefusal})
        EXPECT_EQ(FeedbackSendStepFor(campaign, s), TFeedbackSendStep::CampaignPanel) << int(s);
    EXPECT_EQ(FeedbackSendStepFor(campaign, fsUnknown), TFeedbackSendStep::UnknownOnCampaign);
    EXPECT_EQ(FeedbackSendStepFor(other, fsBusy), TFeedbackSendStep::Nothing);
    EXPECT_EQ(FeedbackSendStepFor(none, fsBusy), TFeedbackSendStep::Nothing);
}

TEST(FeedbackCacheTest, RecordsPerContactMadeOnReadAndFreedOnce)
{
    TCachedFeedbacks cache;
    // Asking does not create a record, whereas CacheData on the next line does.
    EXPECT_FALSE(cache.HasCacheData(7));
    TQxFeedbackWinData& made = cache.CacheData(7);
    EXPECT_TRUE(cache.HasCacheData(7));
    EXPECT_FALSE(made.WindowOpened());
    EXPECT_FALSE(made.FeedbackTypes().has_value());
    EXPECT_EQ(made.FeedbackStatus(), fsBusy); // a new record is all zero
    made.SetFeedbackTypes({"busy", "close"});
    made.SetFeedbackTypes({"noAnswer"}); // replaces, never appends
    EXPECT_EQ(*cache.CacheData(7).FeedbackTypes(), QStringList{"noAnswer"});
    // Repeated reads must answer the same object. Callers hold references, so a record may not
    // move while others are added; the address check after AddContactID relies on this.
    EXPECT_EQ(&cache.CacheData(7), &made);
    // Added without a look: the first record of the id answers until it goes.
    TQxFeedbackWinData& second = cache.AddContactID(7);
    // Count is the number of records, not of ids: contact 7 now has two.
    EXPECT_EQ(cache.Count(), 2);
    EXPECT_EQ(&cache.CacheData(7), &made);
    // One call removes one record, the oldest of the id. The reference made is dead from here on,
    // and second becomes the one that answers.
    cache.DelContactId(7);
    EXPECT_EQ(&cache.CacheData(7), &second);
    cache.DelContactId(7);
    cache.DelContactId(7); // none left: nothing
    EXPECT_FALSE(cache.HasCacheData(7));
    EXPECT_EQ(cache.Count(), 0);
}

} // namespace

} // namespace FeedbackMenuTestFile
