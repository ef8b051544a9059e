// The contact operations as one table: the request each action writes to the wire from the
// contacts of the moment, and the entries for a failure and for missing contacts.
#include "agent/gui/maincores/ContactOperationsU.h"

#include "agent/link/GuiProtocolU.h"
#include "agent/link/protocol/ParserU.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace ContactOperationsTestFile {

namespace {

QString Written(const std::unique_ptr<TQxMessage>& Msg)
{
    if (!Msg)
        return QStringLiteral("<none>");
    auto api = TGUIProtocol::OwnerToAPIMsg(Msg.get());
    return api ? TParser().MakeSendMessage(*api) : QStringLiteral("<unwritable>");
}

// The ids are filled by position, so reordering the fields of TContactOpContacts changes the
// meaning of this line. 5 comes back in the operations on a single contact; 6 and 7 come back in
// the pair operations, with alternate writing 7 before 6.
const TContactOpContacts All{5, 6, 7, 6, 7};

// The request field holds just the part after the event header, which the test adds. An empty
// missing text means that the operation has no such entry to show.
struct Row {
    const char* name;
    TContactOp op;
    const char* request;  // with all contacts there
    const char* function;
    const char* failure;
    const char* missing;  // with no contact at all
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Row.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const Row& R, std::ostream* Os) { *Os << R.name; }

class ContactOperation : public testing::TestWithParam<Row> {};

TEST_P(ContactOperation, RequestAndEntries)
{
    const Row& r = GetParam();
    // These values reach the wire in the voice mail row alone, where the delay is written between
    // the address and the digits, and the digits are quoted because they are text with a comma.
    TAAPData aap{QStringLiteral("555"), QStringLiteral("1,2"), 3};
    // For "answer" the full expected text is {[event~ok~"F"]~acceptIncCall=[(contactId=5)]}. The
    // raw string keeps the quotes around F without escapes.
    EXPECT_EQ(Written(ContactOpRequest(r.op, All, aap)), QStringLiteral(R"({[event~ok~"F"]~)") + QString::fromUtf8(r.request) + QLatin1Char('}'));
    EXPECT_EQ(ContactOpFunction(r.op), QString::fromUtf8(r.function));
    EXPECT_EQ(QString::fromUtf8(ContactOpRow(r.op).Failure), QString::fromUtf8(r.failure));
    // The empty braces stand for no contact at all, the state that the missing column describes.
    EXPECT_EQ(ContactOpMissingText(r.op, {}), QString::fromUtf8(r.missing));
    // This checks both directions: an operation whose Need is cnNone must still build its request
    // without contacts, and one with another Need must answer null. Changing Need in the operation
    // table without the builder, or the reverse, fails here.
    EXPECT_EQ(!ContactOpRequest(r.op, {}, aap), ContactOpRow(r.op).Need != cnNone);
}

// Texts are compared character by character, so the wordings for transfer, retrieve and conference
// are separate entries, and a change to one must be made here as well. A new operation needs its
// own row to be covered.
INSTANTIATE_TEST_SUITE_P(
    Actions, ContactOperation,
    testing::Values(
        Row{"answer", TContactOp::coAnswer, "acceptIncCall=[(contactId=5)]", "actAnswerExecute", "Failed to answer call", "Active contact is nil"},
        Row{"activate", TContactOp::coActivate, "activateAgent=[]", "actActivateExecute", "Failed to activate Vazad", ""},
        Row{"drop", TContactOp::coDrop, "dropCall=[(contactId=5)]", "actDropExecute", "Failed to drop call", "Active contact is nil"},
        Row{"drop contact", TContactOp::coDropContact, "dropContact=[(contactId=5)]", "actDropContactExecute", "Failed to drop contact", "ActiveContact is nil"},
        Row{"park", TContactOp::coPark, "parkContact=[(contactId=5)]", "actParkExecute", "Failed to park contact", "Active contact is nil"},
        Row{"transfer", TContactOp::coTransfer, "transferContact=[(contactId1=6~contactId2=7)]", "actTransferContactExecute",
            "Failed to transfer contact", "MainContact does not exists. InquiryContact does not exists."},
        Row{"conference", TContactOp::coConference, "makeConference=[(contactId1=6~contactId2=7)]", "makeConferenceMsg",
            "Failed to make conference", "MainContact does not exist. InquiryContact does not exist"},
        Row{"retrieve", TContactOp::coRetrieve, "retrieveContact=[(contactId1=6~contactId2=7)]", "actRetrieveExecute",
            "Failed to retrieve contact", "MainContact does not exist. InquiryContact does not exist"},
        Row{"alternate", TContactOp::coAlternate, "alternateCalls=[(contactId1=7~contactId2=6)]", "actAlternateExecute",
            "Failed to alternate calls", "ContactOnHold is nil"},
        Row{"mute", TContactOp::coMute, "muteCall=[(contactId=5)]", "actMuteExecute", "Failed to mute call", "Active contact is nil"},
        Row{"unmute", TContactOp::coUnmute, "unmuteCall=[(contactId=5)]", "actUnmuteExecute", "Failed to unmute call", "Active contact is nil"},
        Row{"cancel inquiry", TContactOp::coCancelInquiry, "cancelInquiry=[(contactId=5)]", "actCancelInquiryExecute", "", ""},
        Row{"cancel outgoing call", TContactOp::coCancelOutCall, "cancelOutCall=[(contactId=5)]", "actCancelOutCallExecute",
            "Failed to send cancel outgoing call", "Active contact is nil"},
        Row{"accept", TContactOp::coAcceptContact, "acceptContact=[(contactId=5)]", "actAcceptContactExecute", "Failed to accept contact", "Active contact is nil"},
        Row{"accept light call", TContactOp::coAcceptIncCallUnknown, "acceptIncCallUnknown=[]", "actAcceptIncCallUnknownExecute",
            "Failed to answer light call", ""},
        Row{"never arrived", TContactOp::coNeverArrived, "neverArrived=[(contactId=5)]", "actNeverArrivedExecute",
            "Failed to send never arrived", "Active contact is nil"},
        Row{"start recording", TContactOp::coStartRecord, "startRecordCall=[(contactId=5)]", "actStartRecordExecute", "Failed to record call", "Active contact is nil"},
        Row{"stop recording", TContactOp::coStopRecord, "stopRecordCall=[(contactId=5)]", "actStopRecordExecute", "Failed to stop recording", "Active contact is nil"},
        Row{"voice mail", TContactOp::coCreateCallToAAP, "createCallToAAP=[(destinationAddress=\"555\"~delay=3~digits=\"1,2\"~cryptMethod=none)]",
            "actCreateCallToAAPExecute", "Failed to get voice mail", ""}),
    [](const testing::TestParamInfo<Row>& I) {
        // googletest accepts only letters, digits and underscores in a parameter name and wants
        // each name unique, so "cancel outgoing call" becomes cancel_outgoing_call.
        std::string n = I.param.name;
        // The cast inside matters because isalnum is undefined for a negative char.
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

TEST(ContactOperations, OneOfMainAndInquiryMissing)
{
    // The second id is the main contact and the third the inquiry contact. With 6 in the second
    // place the text reports the main contact with its id and the inquiry contact as absent.
    EXPECT_EQ(ContactOpMissingText(TContactOp::coTransfer, {0, 6, 0, 0, 0}),
              QStringLiteral("MainContact exists. ContactID: 6. InquiryContact does not exists."));
    EXPECT_EQ(ContactOpMissingText(TContactOp::coRetrieve, {0, 0, 7, 0, 0}),
              QStringLiteral("MainContact does not exist. InquiryContact exist. ContactId: 7"));
    EXPECT_EQ(ContactOpMissingText(TContactOp::coConference, {0, 6, 0, 0, 0}),
              QStringLiteral("MainContact exist. ContactId: 6. InquiryContact does not exist"));
    // Half a pair is not enough: an active contact 5 and a main contact 6 are there, but without
    // the inquiry contact no request is built.
    EXPECT_FALSE(ContactOpRequest(TContactOp::coTransfer, {5, 6, 0, 0, 0}));
}

} // namespace

} // namespace ContactOperationsTestFile
