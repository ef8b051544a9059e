// The telephony protocol as the port speaks it: every received identifier and the message object
// it becomes, and every message object and the exact text that goes to the server.

#include "agent/telephony/TelePortU.h"

#include "agent/telephony/TelephonyMsgU.h"
#include "agent/telephony/TelephonyServerMsgU.h"
#include "agent/telephony/tests/TelephonyLogCapture.h"

#include "agent/link/EngineMessagesU.h"
#include "agent/link/protocol/ParserU.h"

#include <gtest/gtest.h>

#include <functional>

// This file's own names, apart from those of the test files compiled with it.
namespace TelePortTestFile {

namespace tel = telephony;

namespace {

// Each call uses a fresh TParser, so no parser state is carried from one text to the next. A text
// that cannot be parsed gives a non-fatal failure that quotes it, and the null result still goes
// back to the caller.
std::unique_ptr<TVevodavevMsg> Parsed(const QString& Text)
{
    auto m = TParser().ParseMessage(Text);
    EXPECT_TRUE(m) << Text.toStdString();
    return m;
}

// Google Test builds a new fixture for each test, so the log and the port start anew per test.
// Within one test the log keeps growing from row to row, which is why the row loops count entries
// before and after a message instead of expecting a fixed total.
class TelePortTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes Google Test skip the test body, so no test goes on to judge
    // log contents when the capture did not start.
    void SetUp() override { ASSERT_TRUE(FLog.Started()); }

    // Takes the inbound path: text to parsed message to message object. Null comes back when the
    // text did not parse, and it would also come back if the port itself returned null; in the
    // first case Parsed has already reported the failure.
    std::unique_ptr<TQxMessage> Received(const QString& Text)
    {
        auto api = Parsed(Text);
        return api ? FPort->APIToOwnerMsg(*api) : nullptr;
    }
    // The wire text of a message object, empty when the port writes nothing for it.
    QString Written(TQxMessage& Msg)
    {
        // The port gets a plain pointer to an object the caller keeps, so the same message can
        // live on the stack, in a unique_ptr or in a shared_ptr. MakeSendMessage needs an object
        // to work on, hence the null test before it.
        auto api = FPort->OwnerToAPIMsg(&Msg);
        return api ? TParser().MakeSendMessage(*api) : QString();
    }
    // The log entries (level, time, module, function, description ...) that carry Text.
    QStringList LogLines(const QString& Text) const
    {
        // Splitting at the level label leaves pieces that begin with the level's value and run up
        // to the next label. A search for ERROR or for a class name in one piece therefore cannot
        // match a neighbouring entry. The order of the log is kept, so last() on the result is the
        // newest match.
        QStringList entries;
        for (const QString& entry : FLog.Text().split(QStringLiteral("<Loglevel>: ")))
            if (entry.contains(Text))
                entries << entry;
        return entries;
    }

    // Declared before the port on purpose to be kept that way: members are built in this order and
    // destroyed in reverse, so the capture exists during the whole life of the port, its
    // constructor and destructor included.
    TTelephonyLogCapture FLog;
    std::unique_ptr<TTelePort> FPort = std::make_unique<TTelePort>(nullptr);
};

// Gives a typed view of a message without taking it over; the pointer is valid as long as Msg
// holds the object. A null Msg and a message of another class both give null, so callers assert
// the result before they read from it.
template <class T>
const T* As(const std::unique_ptr<TQxMessage>& Msg)
{
    return dynamic_cast<const T*>(Msg.get());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Received

TEST_F(TelePortTest, EveryIdentifierBecomesItsMessageWithThePortAsReplyTo)
{
    // One case per identifier. Most fields show up in ToString and are compared there; Check is
    // for values the text leaves out or masks.
    struct TRow {
        const char* Name;
        QString Text;
        QString Expected; // the message's ToString
        // An empty function, written {} in the table, means that the ToString comparison is
        // enough.
        std::function<void(const std::unique_ptr<TQxMessage>&)> Check;
    };
    // The phone number cases show the clean-up: "+46 (8) 55-1#" becomes 468551#, so plus, blanks,
    // brackets and hyphen go while digits and # stay. Origin is read for dropCall, where a missing
    // one gives gui; muteCall gives gui even when the text says server. The texts are raw literals
    // that end at the first closing bracket followed by a quote, so a value ending in a closing
    // bracket inside quotes would need a raw literal with its own delimiter.
    const TRow rows[] = {
        {"makeCall", R"({[request~ok~"F"]~makeCall=[(contactId=12~phoneNumber="+46 (8) 55-1#")]})",
         "MMakeCall ContactId: 12 Destination address: 468551# Origin: gui", {}},
        {"acceptIncCall", R"({[request~ok~"F"]~acceptIncCall=[(contactId=5)]})",
         "MAcceptIncCall ContactId: 5 Origin: gui", {}},
        {"dropCall from the server", R"({[request~ok~"F"]~dropCall=[(contactId=5~origin=server)]})",
         "MDropCall ContactId: 5 Origin: server", {}},
        {"dropCall with another origin", R"({[request~ok~"F"]~dropCall=[(contactId=5~origin="gui")]})",
         "MDropCall ContactId: 5 Origin: gui", {}},
        {"dropCall without origin", R"({[request~ok~"F"]~dropCall=[(contactId=5)]})",
         "MDropCall ContactId: 5 Origin: gui", {}},
        {"muteCall ignores an origin", R"({[request~ok~"F"]~muteCall=[(contactId=5~origin=server)]})",
         "MMuteCall ContactId: 5 Origin: gui", {}},
        {"unmuteCall", R"({[request~ok~"F"]~unmuteCall=[(contactId=5)]})",
         "MUnMuteCall ContactId: 5 Origin: gui", {}},
        {"directTransferCall", R"({[request~ok~"F"]~directTransferCall=[(contactId=5~phoneNumber="12 34")]})",
         "MDirectTransferCall ContactId: 5 Destination address: 1234 Origin: gui", {}},
        {"sendDtmf", R"({[request~ok~"F"]~sendDtmf=[(contactId=5~cryptMethod=none~digits="1*#")]})",
         "MSendDtmf ContactId: 5 Digits: **** Origin: gui",
         [](const auto& m) {
             // ASSERT inside the lambda leaves just the lambda, which is enough to keep the next
             // lines from using a null pointer. The failure is recorded and the loop goes on with
             // the next row.
             ASSERT_TRUE(As<tel::MSendDtmf>(m));
             // ToString shows four asterisks for these three characters, so it gives away neither
             // the digits nor their number. The real value has to be read through the accessor.
             EXPECT_EQ(As<tel::MSendDtmf>(m)->Digits(), QStringLiteral("1*#"));
             // The message must also carry the mark that keeps it out of the log, in addition to
             // masking its own text.
             EXPECT_TRUE(m->NoLog());
         }},
        {"alternateCalls", R"({[request~ok~"F"]~alternateCalls=[(contactIdToPark=1~contactIdToActivate=2)]})",
         "MAlternateCalls ContactIdToPark: 1 ContactIdToActivate: 2 Origin: gui",
         [](const auto& m) {
             ASSERT_TRUE(As<tel::MAlternateCalls>(m));
             // The two ids are checked apart from the text because swapping them would park the
             // call that should become active. Different values, 1 and 2, make such a swap
             // visible.
             EXPECT_EQ(As<tel::MAlternateCalls>(m)->ContactIdToPark(), 1);
             EXPECT_EQ(As<tel::MAlternateCalls>(m)->ContactIdToActivate(), 2);
         }},
        {"transferCall", R"({[request~ok~"F"]~transferCall=[(contactIdFirst=1~contactIdInquiry=2)]})",
         "MTransferCall ContactIdFirst:1 ContactIdInquiry: 2 Origin: gui", {}},
        {"transferCallAssoc", R"({[request~ok~"F"]~transferCallAssoc=[(contactIdFirst=1~contactIdInquiry=2)]})",
         "MTransferCallAssoc ContactIdFirst:1 ContactIdInquiry: 2 Origin: gui", {}},
        {"makeConference", R"({[request~ok~"F"]~makeConference=[(contactIdFirst=1~contactIdInquiry=2)]})",
         "MMakeConference ContactIdFirst: 1 ContactIdInquiry: 2 Origin: gui",
         [](const auto& m) {
             ASSERT_TRUE(As<tel::MMakeConference>(m));
             // The request names just the two calls to be joined, so the conference has no id yet
             // and the field reads 0.
             EXPECT_EQ(As<tel::MMakeConference>(m)->ContactIdConference(), 0);
         }},
        {"makeConferenceAssoc", R"({[request~ok~"F"]~makeConferenceAssoc=[(contactIdFirst=1~contactIdInquiry=2)]})",
         "MMakeConferenceAssoc ContactIdFirst: 1 ContactIdInquiry: 2 Origin: gui", {}},
        {"retrieveCall", R"({[request~ok~"F"]~retrieveCall=[(contactIdFirst=1~contactIdInquiry=2)]})",
         "MRetrieveCall ContactIdFirst: 1 ContactIdInquiry: 2 Origin: gui", {}},
        {"retrieveCallAssoc", R"({[request~ok~"F"]~retrieveCallAssoc=[(contactIdFirst=1~contactIdInquiry=2)]})",
         "MRetrieveCallAssoc ContactIdFirst: 1 ContactIdInquiry: 2 Origin: gui", {}},
        {"retrieveAssoc", R"({[request~ok~"F"]~retrieveAssoc=[(contactIdFirst=1~contactIdInquiry=2)]})",
         "MRetrieveAssoc ContactIdFirst: 1 ContactIdInquiry: 2 Origin: gui", {}},
        {"retrievePark", R"({[request~ok~"F"]~retrievePark=[(contactIdFirst=1~contactIdInquiry=2)]})",
         "MRetrievePark ContactIdFirst: 1 ContactIdInquiry: 2 Origin: gui", {}},
        {"retrievePlaceInQueue",
         R"({[request~ok~"F"]~retrievePlaceInQueue=[(contactIdFirst=1~contactIdInquiry=2)]})",
         "MRetrievePlaceInQueue ContactIdFirst: 1 ContactIdInquiry: 2 Origin: gui", {}},
        {"initiateInquiry",
         R"({[request~ok~"F"]~initiateInquiry=[(contactIdFirst=1~contactIdInquiry=2~phoneNumber="5-55")]})",
         "MInitiateInquiry ContactIdFirst: 1 ContactIdInquiry: 2 Destination address: 555 Origin: gui", {}},
        {"initiateAssoc",
         R"({[request~ok~"F"]~initiateAssoc=[(contactIdFirst=1~contactIdInquiry=2~phoneNumber="555")]})",
         "MInitiateAssoc ContactIdFirst: 1 ContactIdInquiry: 2 Destination address: 555 Origin: gui", {}},
        {"initiatePark",
         R"({[request~ok~"F"]~initiatePark=[(contactIdFirst=1~contactIdInquiry=2~phoneNumber="555")]})",
         "MInitiatePark ContactIdFirst: 1 ContactIdInquiry: 2 Destination address: 555 Origin: gui", {}},
        {"initiatePlaceInQueue",
         R"({[request~ok~"F"]~initiatePlaceInQueue=[(contactIdFirst=1~contactIdInquiry=2~phoneNumber="555")]})",
         "MInitiatePlaceInQueue ContactIdFirst: 1 ContactIdInquiry: 2 Destination address: 555 Origin: gui", {}},
        {"parkContact", R"({[request~ok~"F"]~parkContact=[(contactId=1~contactIdInquiry=2~parkMethod="dial")]})",
         "MParkContact ContactIdFirst: 1 ContactIdInquiry: 2 ParkMethod: dial Origin: gui", {}},
        {"placeInQueue", R"({[request~ok~"F"]~placeInQueue=[(contactId=1~contactIdInquiry=2~method=queue1)]})",
         "MPlaceInQueue ContactIdFirst: 1 ContactIdInquiry: 2 Method: queue1 Origin: gui", {}},
        {"updateContactId", R"({[request~ok~"F"]~updateContactId=[(contactIdOld=3~contactIdNew=4)]})",
         "MUpdateContactId ContactIdOld:3 ContactIdNew:4", {}},
        {"createContactId", R"({[reply~ok~"F"]~createContactId=[(contactId=77)]})",
         "MContactIdCreated ContactId: 77", {}},
        {"connectTelephony",
         R"({[reply~ok~"F"]~connectTelephony=[(result=ok~publicKey="{123,65537}"~errorId=9)]})",
         "MConnectTelephonyReply ContactId: 0",
         [](const auto& m) {
             // The text of this reply shows nothing but a contact id of 0, since the reply carries
             // none. The fields that matter are compared one by one below.
             const auto* r = As<tel::MConnectTelephonyReply>(m);
             ASSERT_TRUE(r);
             EXPECT_EQ(r->ResultCode(), QStringLiteral("ok"));
             // Braces and the comma inside the quotes belong to the value; they must not be taken
             // for protocol structure.
             EXPECT_EQ(r->PublicKey(), QStringLiteral("{123,65537}"));
             EXPECT_EQ(r->ErrorId(), 9);
         }},
        {"initRequest",
         R"({[reply~ok~"F"]~initRequest=[(result=ok~timeoutRequestToServer=15~serverPingTime=30)~<"10.0.0.1"~4000~"cc2"~4001>]})",
         "MInitReply ContactId: 0",
         [](const auto& m) {
             const auto* r = As<tel::MInitReply>(m);
             ASSERT_TRUE(r);
             EXPECT_EQ(r->ResultCode(), QStringLiteral("ok"));
             EXPECT_EQ(r->TimeOutRequestToServer(), 15);
             // Address and port pairs are flattened into one string list, address at even and port
             // at odd positions. The ports arrive as integers and come out as text, 4000 as
             // "4000".
             EXPECT_EQ(r->ConnectionEndPointList(),
                       QStringList({"10.0.0.1", "4000", "cc2", "4001"}));
         }},
        {"agentGUIRegistered",
         R"({[event~ok~"F"]~agentGUIRegistered=[(userName="anna"~dn="1001"~locationName="Floor 2"~logLevelOverride=Debug)]})",
         "MAgentGUIRegistered ContactId: 0",
         [](const auto& m) {
             const auto* r = As<tel::MAgentGUIRegistered>(m);
             ASSERT_TRUE(r);
             EXPECT_EQ(r->Username(), QStringLiteral("anna"));
             EXPECT_EQ(r->DN(), QStringLiteral("1001"));
             EXPECT_EQ(r->LocationName(), QStringLiteral("Floor 2"));
             // The value is sent without quotes here, unlike the other three, and still has to
             // read as the same kind of string.
             EXPECT_EQ(r->LogLevelOverride(), QStringLiteral("Debug"));
         }},
        {"unregister", R"({[event~ok~"F"]~unregister=[(reason="shut down")]})", "MUnregister ContactId: 0",
         [](const auto& m) {
             ASSERT_TRUE(As<tel::MUnregister>(m));
             EXPECT_EQ(As<tel::MUnregister>(m)->UnregisterReason(), QStringLiteral("shut down"));
         }},
        {"unknown identifier", R"({[request~ok~"F"]~holdTheLine=[(contactId=5)]})",
         "MUnknownOperation ContactId: 0 Origin: gui",
         [](const auto& m) {
             // An identifier the port does not know is no error and gives no null: it becomes a
             // message that keeps the requested name, so the name can be used in an answer. The
             // operationFailed case with holdTheLine further down shows how such a name is
             // written.
             ASSERT_TRUE(As<tel::MUnknownOperation>(m));
             EXPECT_EQ(As<tel::MUnknownOperation>(m)->RequestedOperation(), QStringLiteral("holdTheLine"));
         }},
    };
    for (const TRow& row : rows) {
        // Adds the row's name to every failure reported until the end of this pass, those inside
        // Check included. Without it a failing row could not be told from the others.
        SCOPED_TRACE(row.Name);
        auto msg = Received(row.Text);
        // Fatal, and outside a lambda, so a missing message ends the whole test and the remaining
        // rows are not run.
        ASSERT_NE(msg, nullptr);
        const auto* base = dynamic_cast<const tel::TTelephonyBaseMsg*>(msg.get());
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->ToString(), row.Expected);
        // Compared as a pointer: the message must name this very port as the place for replies,
        // not merely some port.
        EXPECT_EQ(base->ReplyTo(), FPort.get());
        // Calling an empty std::function throws std::bad_function_call, so rows without a Check
        // have to be skipped.
        if (row.Check)
            row.Check(msg);
    }
    // The complaints about unreadable fields, listed in the next test, begin with APIMsg.
    // Well-formed texts must cause none of them, and checking once after the loop covers all rows.
    EXPECT_TRUE(LogLines(QStringLiteral("APIMsg")).isEmpty()) << FLog.Text().toStdString();
}

// A number that cannot be read does not stop the message: the object is still made, with 0 in that
// field, and the fault shows in the log alone.
TEST_F(TelePortTest, MissingOrMalformedNumbersAreLoggedAndReadAsZero)
{
    struct TRow {
        const char* Name;
        QString Text;
        QString Expected;
        // Matched with a case-sensitive contains, so "without contactId" and "without ContactId"
        // are different texts. The first is also the beginning of "without contactIdToPark".
        QString Entry;   // the description of the entry; empty: none
        QString Level;   // "ERROR" or "DEBUG"
    };
    // Each row spoils one number and leaves the rest readable, so the other fields prove that the
    // fault stays local. Wrong type counts as missing: 1.5 is no integer, and neither is "2" in
    // quotes, which gives inquiry id 0. An unreadable inquiry id is an error for retrievePark, a
    // debug note for parkContact and silent for placeInQueue. Missing text values such as
    // parkMethod just read as empty, without an entry.
    const TRow rows[] = {
        {"contactId missing", R"({[request~ok~"F"]~acceptIncCall=[]})", "MAcceptIncCall ContactId: 0 Origin: gui",
         "APIMsg without contactId", "ERROR"},
        {"contactId not an integer", R"({[request~ok~"F"]~sendDtmf=[(contactId=1.5~cryptMethod=none~digits="1")]})",
         "MSendDtmf ContactId: 0 Digits: **** Origin: gui", "APIMsg without contactId", "ERROR"},
        {"contactIdFirst", R"({[request~ok~"F"]~transferCall=[(contactIdInquiry=2)]})",
         "MTransferCall ContactIdFirst:0 ContactIdInquiry: 2 Origin: gui", "APIMsg without ContactIdFirst", "ERROR"},
        {"contactIdInquiry", R"({[request~ok~"F"]~retrievePark=[(contactIdFirst=1~contactIdInquiry="2")]})",
         "MRetrievePark ContactIdFirst: 1 ContactIdInquiry: 0 Origin: gui", "APIMsg without ContactIdInquiry", "ERROR"},
        {"contactIdToPark", R"({[request~ok~"F"]~alternateCalls=[(contactIdToActivate=2)]})",
         "MAlternateCalls ContactIdToPark: 0 ContactIdToActivate: 2 Origin: gui", "APIMsg without contactIdToPark", "ERROR"},
        {"contactIdToActivate", R"({[request~ok~"F"]~alternateCalls=[(contactIdToPark=1)]})",
         "MAlternateCalls ContactIdToPark: 1 ContactIdToActivate: 0 Origin: gui", "APIMsg without contactIdToActivate", "ERROR"},
        {"park inquiry is only a debug note", R"({[request~ok~"F"]~parkContact=[(contactId=1~contactIdInquiry="x")]})",
         "MParkContact ContactIdFirst: 1 ContactIdInquiry: 0 ParkMethod:  Origin: gui", "APIMsg without ContactIdInquiry", "DEBUG"},
        {"place-in-queue inquiry is silent", R"({[request~ok~"F"]~placeInQueue=[(contactId=1~contactIdInquiry="x")]})",
         "MPlaceInQueue ContactIdFirst: 1 ContactIdInquiry: 0 Method:  Origin: gui", "", ""},
        {"park first call", R"({[request~ok~"F"]~parkContact=[(contactIdInquiry=2)]})",
         "MParkContact ContactIdFirst: 0 ContactIdInquiry: 2 ParkMethod:  Origin: gui", "APIMsg without ContactIdFirst", "ERROR"},
        {"contact id created", R"({[reply~ok~"F"]~createContactId=[]})", "MContactIdCreated ContactId: 0",
         "APIMsg without ContactId", "ERROR"},
        {"contactIdOld", R"({[request~ok~"F"]~updateContactId=[(contactIdNew=4)]})",
         "MUpdateContactId ContactIdOld:0 ContactIdNew:4", "APIMsg without ContactIdOld", "ERROR"},
        {"errorId", R"({[reply~ok~"F"]~connectTelephony=[(result=ok)]})", "MConnectTelephonyReply ContactId: 0",
         "APIMsg without ErrorId", "ERROR"},
        {"timeoutRequestToServer", R"({[reply~ok~"F"]~initRequest=[(result=ok)~<>]})", "MInitReply ContactId: 0",
         "APIMsg without TimeOutRequestToServer", "ERROR"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Taken before the message is received, because entries from earlier rows are still in the
        // log.
        const int before = LogLines(QStringLiteral("APIMsg")).size();
        auto msg = Received(row.Text);
        const auto* base = dynamic_cast<const tel::TTelephonyBaseMsg*>(msg.get());
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->ToString(), row.Expected);
        const QStringList lines = LogLines(QStringLiteral("APIMsg"));
        // For the silent row the count must stay as it was. The continue matters, since
        // lines.last() would otherwise be an entry left by an earlier row.
        if (row.Entry.isEmpty()) {
            EXPECT_EQ(lines.size(), before);
            continue;
        }
        // Exactly one more entry, so a fault is neither missed nor reported twice. For the
        // initRequest row this also shows that an empty list, written <>, is accepted without a
        // complaint. The assertion is fatal because last() on an empty list is not allowed.
        ASSERT_EQ(lines.size(), before + 1) << FLog.Text().toStdString();
        EXPECT_TRUE(lines.last().contains(row.Entry)) << lines.last().toStdString();
        EXPECT_TRUE(lines.last().contains(row.Level)) << lines.last().toStdString();
        // ClassName comes from the message just received, so the entry must name the concrete
        // class that was being filled.
        EXPECT_TRUE(lines.last().contains(msg->ClassName())) << "the entry's module is the class";
    }
}

// The list is read pair by pair, and what a fault does depends on where it sits: a bad port costs
// that port alone, a bad address ends the reading.
TEST_F(TelePortTest, EndPointListKeepsWhatItReadBeforeAFault)
{
    struct TRow {
        const char* Name;
        QString Text;
        QStringList Expected;
        QString Entry;
    };
    // In the first row "x" is no integer, so the port becomes "0" and reading continues with h2.
    // In the second the integer 5 stands where an address is due: h1 and 4000 are kept, and 4001
    // behind it is not read. Without a list the result is empty, but an entry is still written,
    // unlike for an empty list.
    const TRow rows[] = {
        {"port no integer",
         R"({[reply~ok~"F"]~initRequest=[(result=ok~timeoutRequestToServer=1)~<"h1"~"x"~"h2"~4001>]})",
         {"h1", "0", "h2", "4001"}, "APIMsg error reading ConnectionPort from ConnectionEndPointList"},
        {"address no literal",
         R"({[reply~ok~"F"]~initRequest=[(result=ok~timeoutRequestToServer=1)~<"h1"~4000~5~4001>]})",
         {"h1", "4000"}, "APIMsg error reading ConnectionEndPointList"},
        {"no list", R"({[reply~ok~"F"]~initRequest=[(result=ok~timeoutRequestToServer=1)]})", {},
         "APIMsg error reading ConnectionEndPointList"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Counts this row's own text. The last two rows expect the same entry, so the second of
        // them starts from a count that is not zero.
        const int before = LogLines(row.Entry).size();
        auto msg = Received(row.Text);
        ASSERT_TRUE(As<tel::MInitReply>(msg));
        EXPECT_EQ(As<tel::MInitReply>(msg)->ConnectionEndPointList(), row.Expected);
        EXPECT_EQ(LogLines(row.Entry).size(), before + 1);
    }
}

TEST_F(TelePortTest, DtmfCodesAreUnmaskedUnlessSentPlain)
{
    // Stands in for the agent, from which the port gets the mask for DTMF codes. XOR with the same
    // value twice gives the first value back, so one function serves for masking and unmasking.
    class TMask : public IRequestAgentUser {
    public:
        int XorWithDTMFXorValue(int Value) const override { return Value ^ 0x5A; }
        QString GetSetting(const QString&) const override { return {}; }
    } mask;
    // Registered before any message is received, because unmasking happens while the port builds
    // the message.
    SetRequestAgentUser(&mask);
    // The masked form is a comma-separated list of decimal codes, one per key. Here '4' is 52 and
    // becomes 110, '#' becomes 121, ',' becomes 118 and '9' becomes 99, giving "110,121,118,99".
    // The comma key is included because it travels as 118 and so cannot be mistaken for the
    // separator.
    const QString masked = QString::number('4' ^ 0x5A) + "," + QString::number('#' ^ 0x5A) + ","
                           + QString::number(',' ^ 0x5A) + "," + QString::number('9' ^ 0x5A);
    struct TRow {
        const char* Name;
        QString Keys;
        QString Digits;
    };
    // A missing cryptMethod is treated like xor; the value none is what makes the digits count as
    // plain. Plain digits are taken as they stand, so the comma at the end of "12*#," is a key and
    // not a separator. An empty masked value gives no digits and does not fail as a bad code
    // would.
    const TRow rows[] = {
        {"masked", "cryptMethod=xor~digits=\"" + masked + "\"", "4#,9"},
        {"crypt method missing", "digits=\"" + masked + "\"", "4#,9"},
        {"plain", "cryptMethod=none~digits=\"12*#,\"", "12*#,"},
        {"masked but empty", "cryptMethod=xor~digits=\"\"", ""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        auto msg = Received("{[request~ok~\"F\"]~sendDtmf=[(contactId=3~" + row.Keys + ")]}");
        ASSERT_TRUE(As<tel::MSendDtmf>(msg));
        EXPECT_EQ(As<tel::MSendDtmf>(msg)->Digits(), row.Digits);
        // The first two rows decode to digits that start with 4#, so for them this shows that
        // unmasked digits stay out of the message's text.
        EXPECT_FALSE(As<tel::MSendDtmf>(msg)->ToString().contains(QStringLiteral("4#")));
    }
    // A code that is no number refuses the message.
    auto api = Parsed(R"({[request~ok~"F"]~sendDtmf=[(contactId=3~cryptMethod=xor~digits="12,a")]})");
    // The first code, 12, can be converted and the second cannot. The exception leaves no message
    // with half of the digits, in contrast to an unreadable contact id, which reads as 0.
    EXPECT_THROW(FPort->APIToOwnerMsg(*api), EConvertError);
    // The mask is a local object, so its registration is withdrawn before it goes out of scope.
    SetRequestAgentUser(nullptr);
    // Looks through everything logged during the test for the masked codes, since they too would
    // reveal the keys to a reader who knows the mask.
    EXPECT_FALSE(FLog.Text().contains(masked)) << "the digits never reach the log";
}

// ---------------------------------------------------------------------------------------------
// Written

TEST_F(TelePortTest, EveryMessageToTheServerHasItsExactText)
{
    // This message is obtained by receiving one. Its reason, x, is not sent back: the expected
    // text further down has empty brackets after unregister.
    auto unregister = Received(R"({[event~ok~"F"]~unregister=[(reason=x)]})");
    // These failure messages are locals because their active operation is set by a separate call
    // after construction. They are declared ahead of the table, which merely points to them, and
    // so outlive it.
    tel::TOperationFailedMsg fullFailure(nullptr, 11002, 5, 6, QStringLiteral("MLineAnswer"),
                                         QStringLiteral("offering"), QStringLiteral("onhold"),
                                         tel::TReason::tapiError);
    // The class name is turned into the protocol's name: MAcceptIncCall is written as
    // acceptIncCall, without the M and with a small first letter.
    fullFailure.SetActiveOperation(QStringLiteral("MAcceptIncCall"));
    // Contact ids of 0 mean that no call is concerned. Each drops its contactId and state from the
    // text, so the "none" states do not appear, and the empty function name drops tapiFunction as
    // well.
    tel::TOperationFailedMsg bareFailure(nullptr, 11003, 0, 0, QString(), QStringLiteral("none"),
                                         QStringLiteral("none"), tel::TReason::notSupported);
    // The name came from the server and is no class name, so it has its own setter and is written
    // unchanged, as holdTheLine.
    bareFailure.SetActiveOperationForUnknownOperation(QStringLiteral("holdTheLine"));
    // The two calls are left out independently. With a first id of 0 and a second of 9 the text
    // has contactId2 and state2 alone, and they keep their number 2 instead of moving up.
    tel::TOperationFailedMsg secondOnly(nullptr, 11001, 0, 9, QString(), QStringLiteral("none"),
                                        QStringLiteral("idle"), tel::TReason::noCall);
    secondOnly.SetActiveOperation(QStringLiteral("MTransferCall"));

    struct TRow {
        const char* Name;
        // A shared_ptr carries its deleter in the object and not in its type, so messages with
        // three different ways of being released fit into one table.
        std::shared_ptr<TQxMessage> Msg;
        QString Expected;
    };
    // For messages created in the table itself; they are deleted with the last pointer to them.
    auto own = [](TQxMessage* m) { return std::shared_ptr<TQxMessage>(m); };
    // For messages that belong to someone else, a local or a unique_ptr. The empty deleter
    // prevents a second release.
    auto borrowed = [](TQxMessage* m) { return std::shared_ptr<TQxMessage>(m, [](TQxMessage*) {}); };
    // The synchronous requests are only written here, never sent.
    auto request = [](TSyncMsg* m) {
        // Release goes through FreeUnsent instead of a plain delete. The cast down to TSyncMsg is
        // valid because request accepts nothing else, so a message of another kind must use own or
        // borrowed.
        return std::shared_ptr<TQxMessage>(
            m, [](TQxMessage* p) { TSyncMsg::FreeUnsent(std::unique_ptr<TSyncMsg>(static_cast<TSyncMsg*>(p))); });
    };
    // The comparison is exact, so field order, quotes and the leading request or event are all
    // part of what is fixed. A quote inside a value gets a backslash: k"ey is written as k\"ey.
    // Not every constructor argument reaches the server; "Acme" is absent from the initRequest
    // text. Where two ids are written they differ, 7 and 8, to expose a swap, and -7 and
    // 2147483647 cover a negative id and the largest 32-bit one. Three different messages end in
    // the same empty unregister.
    const TRow rows[] = {
        {"initRequest",
         request(new MInitRequest("WP 1", "telephonyModule", "Ixo Vazad", "1.0.0", "Acme")),
         R"({[request~ok~"F"]~initRequest=[(workPlaceId="WP 1"~client=telephonyModule~product="Ixo Vazad"~version="1.0.0")]})"},
        {"connectTelephony", request(new tel::MConnectTelephony("1001", 11006, "Provider X", "startupFailed")),
         R"({[request~ok~"F"]~connectTelephony=[(dn="1001"~telephonyResult=startupFailed~errorId=11006~providerInfo="")]})"},
        {"registerTelephony ok", own(new tel::MRegisterTelephony(nullptr, tel::TDnStatus::ok, "k\"ey")),
         R"({[event~ok~"F"]~registerTelephony=[(dnStatus=ok~encryptionKey="k\"ey")]})"},
        {"registerTelephony refused",
         own(new tel::MRegisterTelephony(nullptr, tel::TDnStatus::dnNotAcceptedByTelephony, "")),
         R"({[event~ok~"F"]~registerTelephony=[(dnStatus=dnNotAcceptedByTelephony~encryptionKey="")]})"},
        {"unregister", borrowed(unregister.get()), R"({[event~ok~"F"]~unregister=[]})"},
        {"createContactId", request(new tel::MCreateContactId("ringingDetected")),
         R"({[request~ok~"F"]~createContactId=[(reason=ringingDetected)]})"},
        {"busyDetected", own(new tel::MBusyDetected(nullptr, 7)), R"({[event~ok~"F"]~busyDetected=[(contactId=7)]})"},
        {"callDropped", own(new tel::MCallDropped(nullptr, 7)), R"({[event~ok~"F"]~callDropped=[(contactId=7)]})"},
        {"callConnected", own(new tel::MCallConnected(nullptr, 7)), R"({[event~ok~"F"]~callConnected=[(contactId=7)]})"},
        {"callMuted", own(new tel::MCallMuted(nullptr, 7)), R"({[event~ok~"F"]~callMuted=[(contactId=7)]})"},
        {"callUnmuted", own(new tel::MCallUnMuted(nullptr, 7)), R"({[event~ok~"F"]~callUnmuted=[(contactId=7)]})"},
        {"contactParked", own(new tel::MContactParked(nullptr, 7)), R"({[event~ok~"F"]~contactParked=[(contactId=7)]})"},
        {"dtmfSent", own(new tel::MDtmfSent(nullptr, 7)), R"({[event~ok~"F"]~dtmfSent=[(contactId=7)]})"},
        {"placedInQueue", own(new tel::MPlacedInQueue(nullptr, 7)), R"({[event~ok~"F"]~placedInQueue=[(contactId=7)]})"},
        {"specialInfoDetected", own(new tel::MSpecialInfoDetected(nullptr, 7)),
         R"({[event~ok~"F"]~specialInfoDetected=[(contactId=7)]})"},
        {"ringbackDetected", own(new tel::MRingbackDetected(nullptr, 7)),
         R"({[event~ok~"F"]~ringbackDetected=[(contactId=7)]})"},
        {"conferenceAssocCompleted", own(new tel::MConferenceAssocCompleted(nullptr, 7, 8)),
         R"({[event~ok~"F"]~conferenceAssocCompleted=[(contactIdFirst=7~contactIdInquiry=8)]})"},
        {"conferenceCompleted", own(new tel::MConferenceCompleted(nullptr, 7, 8)),
         R"({[event~ok~"F"]~conferenceCompleted=[(contactIdFirst=7~contactIdInquiry=8)]})"},
        {"callAssocRetrieved", own(new tel::MCallAssocRetrieved(nullptr, 7, 8)),
         R"({[event~ok~"F"]~callAssocRetrieved=[(contactIdFirst=7~contactIdInquiry=8)]})"},
        {"assocRetrieved", own(new tel::MAssocRetrieved(nullptr, 7, 8)),
         R"({[event~ok~"F"]~assocRetrieved=[(contactIdFirst=7~contactIdInquiry=8)]})"},
        {"parkRetrieved", own(new tel::MParkRetrieved(nullptr, 7, 8)),
         R"({[event~ok~"F"]~parkRetrieved=[(contactIdFirst=7~contactIdInquiry=8)]})"},
        {"placeInQueueRetrieved", own(new tel::MPlaceInQueueRetrieved(nullptr, 7, 8)),
         R"({[event~ok~"F"]~placeInQueueRetrieved=[(contactIdFirst=7~contactIdInquiry=8)]})"},
        {"callRetrieved", own(new tel::MCallRetrieved(nullptr, 7, 8)),
         R"({[event~ok~"F"]~callRetrieved=[(contactIdFirst=7~contactIdInquiry=8)]})"},
        {"assocInitiated", own(new tel::MAssocInitiated(nullptr, 7, 8)),
         R"({[event~ok~"F"]~assocInitiated=[(contactIdFirst=7~contactIdInquiry=8)]})"},
        {"parkInitiated", own(new tel::MParkInitiated(nullptr, 7, 8)),
         R"({[event~ok~"F"]~parkInitiated=[(contactIdFirst=7~contactIdInquiry=8)]})"},
        {"placeInQueueInitiated", own(new tel::MPlaceInQueueInitiated(nullptr, 7, 8)),
         R"({[event~ok~"F"]~placeInQueueInitiated=[(contactIdFirst=7~contactIdInquiry=8)]})"},
        {"callsAlternated", own(new tel::MCallsAlternated(nullptr, 7, 8)),
         R"({[event~ok~"F"]~callsAlternated=[(contactIdActive=7~contactIdParked=8)]})"},
        {"offHook", own(new tel::MOffHook(nullptr, -7)), R"({[event~ok~"F"]~offHook=[(contactId=-7)]})"},
        {"ringingDetected", own(new tel::MRingingDetected(nullptr, 7, "+46 8")),
         R"({[event~ok~"F"]~ringingDetected=[(contactId=7~ani="+46 8")]})"},
        {"callAssocTransferred", own(new tel::MCallAssocTransferred(nullptr, 7, 8)),
         R"({[event~ok~"F"]~callAssocTransferred=[(contactIdFirst=7~contactIdInquiry=8)]})"},
        {"callTransferred", own(new tel::MCallTransferred(nullptr, 7, 8)),
         R"({[event~ok~"F"]~callTransferred=[(contactIdFirst=7~contactIdInquiry=8)]})"},
        {"contactIdUpdated", own(new tel::MContactIdUpdated(nullptr, 7, 2147483647)),
         R"({[event~ok~"F"]~contactIdUpdated=[(contactIdOld=7~contactIdNew=2147483647)]})"},
        {"line lost", own(new tel::MUnregisterTelephony(nullptr, 4)), R"({[event~ok~"F"]~unregister=[]})"},
        {"unregister and terminate", request(new MUnregisterAndTerminate), R"({[event~ok~"F"]~unregister=[]})"},
        {"operationFailed in full", borrowed(&fullFailure),
         R"({[event~ok~"F"]~operationFailed=[(errorNum=11002~activeOperation=acceptIncCall~tapiFunction="MLineAnswer"~reason=tapiError~contactId1=5~state1=offering~contactId2=6~state2=onhold)]})"},
        {"operationFailed without calls", borrowed(&bareFailure),
         R"({[event~ok~"F"]~operationFailed=[(errorNum=11003~activeOperation=holdTheLine~reason=notSupported)]})"},
        {"operationFailed second call only", borrowed(&secondOnly),
         R"({[event~ok~"F"]~operationFailed=[(errorNum=11001~activeOperation=transferCall~reason=noCall~contactId2=9~state2=idle)]})"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Non-fatal, so one run reports all rows whose text has changed.
        EXPECT_EQ(Written(*row.Msg), row.Expected);
    }
}

// Having nothing to write is not silent: the port returns no protocol message and logs an error
// that names the class.
TEST_F(TelePortTest, MessagesTheServerIsNotToldAboutAreDropped)
{
    // Besides internal notices the list has MMakeCall and MSendDtmf, which the port creates from
    // received requests. They travel from the server to the agent, and the port does not write
    // them back.
    std::unique_ptr<TQxMessage> dropped[] = {
        std::make_unique<tel::MNotifyOfDrop>(nullptr, 1),
        std::make_unique<tel::MAck>(nullptr, 1),
        std::make_unique<tel::MUnknownEvent>(nullptr, 1),
        std::make_unique<tel::MDevSpecific>(nullptr, 1, 2, 3),
        std::make_unique<tel::MSpecialInquiryInitiated>(nullptr, 1, 2),
        std::make_unique<tel::MMakeCall>(nullptr, 1, "123"),
        std::make_unique<tel::MSendDtmf>(nullptr, 1, "123", tel::TOrigin::gui),
    };
    for (auto& msg : dropped) {
        SCOPED_TRACE(msg->ClassName().toStdString());
        // The filter differs from that of the receiving tests, since this complaint has its own
        // wording. The count is taken first because the entries of earlier messages remain in the
        // log.
        const int before = LogLines(QStringLiteral("Invalid message")).size();
        // Qt treats a null and an empty QString as equal, so this holds for any text without
        // characters. The log checks that follow show that the message was really refused.
        EXPECT_EQ(Written(*msg), QString());
        const QStringList lines = LogLines(QStringLiteral("Invalid message"));
        // Fatal because the next lines read last(), and because with an unchanged count they would
        // look at the entry of the previous message.
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_TRUE(lines.last().contains(msg->ClassName()));
        EXPECT_TRUE(lines.last().contains(QStringLiteral("ERROR")));
    }
}

} // namespace TelePortTestFile
