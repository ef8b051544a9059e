// The log texts of the TAPI requests and events: the digits of a DTMF request never show.

#include "agent/telephony/TAPIMsgU.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace TAPIMsgTestFile {

using namespace telephony;

namespace {

// One message and the exact text expected from its ToString().
struct Row {
    const char* Name;
    // A factory and not a finished message: test parameters must be copyable, which a unique_ptr
    // is not, and each call builds a fresh object.
    std::function<std::unique_ptr<TTelephonyBaseMsg>()> Make;
    const char* Text;
};

// Rows print as their names, so test names stay the same from run to run.
void PrintTo(const Row& Row, std::ostream* Os) { *Os << Row.Name; }

class TAPIMsgText : public ::testing::TestWithParam<Row> {};

TEST_P(TAPIMsgText, ToString)
{
    // The whole string is compared, so a changed label, space or capital letter fails the row.
    EXPECT_EQ(GetParam().Make()->ToString(), QLatin1String(GetParam().Text));
}

// Destination addresses print in full, but the digits 4711 print as four asterisks. MOffering
// leaves its number out, and MLineReplyError leaves out the error number and the request name. An
// id that was not given prints as 0, as for MDisconnected and the conference id of
// MLineSetUpConference. The transfer mode is written Transfer with a capital but conference
// without, and a call handle prints in decimal. Row names become part of the test names, so they
// must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    All, TAPIMsgText,
    ::testing::Values(
        Row{"Answer", [] { return std::make_unique<MLineAnswer>(nullptr, 12); }, "MLineAnswer ContactId: 12"},
        Row{"Offering", [] { return std::make_unique<MOffering>(nullptr, 3, QStringLiteral("0701")); },
            "MOffering ContactId: 3"},
        Row{"Dial", [] { return std::make_unique<MLineDial>(nullptr, 5, QStringLiteral("123#")); },
            "MLineDial ContactId: 5 Destination address: 123#"},
        Row{"MakeCall", [] { return std::make_unique<MLineMakeCall>(nullptr, 5, QStringLiteral("9")); },
            "MLineMakeCall ContactId: 5 Destination address: 9"},
        Row{"BlindTransfer", [] { return std::make_unique<MLineBlindTransfer>(nullptr, 5, QStringLiteral("7")); },
            "MLineBlindTransfer ContactId: 5 Destination address: 7"},
        Row{"GenerateDigits", [] { return std::make_unique<MLineGenerateDigits>(nullptr, 8, QStringLiteral("4711")); },
            "MLineGenerateDigits ContactId: 8 Digits: ****"},
        Row{"Deallocate", [] { return std::make_unique<MLineDeallocateCall>(nullptr, 8, tapi::HCALL(65537)); },
            "MLineDeallocateCall ContactId: 8 TAPICallId: 65537"},
        Row{"SetUpTransfer", [] { return std::make_unique<MLineSetUpTransfer>(nullptr, 1, 2); },
            "MLineSetUpTransfer ContactIdFirst: 1 ContactIdInquiry: 2"},
        Row{"CompleteTransfer", [] { return std::make_unique<MLineCompleteTransfer>(nullptr, 1, 2, TTransferMode::transfer); },
            "MLineCompleteTransfer ContactIdFirst: 1 ContactIdInquiry: 2 Transfer mode: Transfer"},
        Row{"CompleteConference", [] { return std::make_unique<MLineCompleteTransfer>(nullptr, 1, 2, TTransferMode::conference); },
            "MLineCompleteTransfer ContactIdFirst: 1 ContactIdInquiry: 2 Transfer mode: conference"},
        Row{"SetUpConference", [] { return std::make_unique<MLineSetUpConference>(nullptr, 1, 2); },
            "MLineSetUpConference ContactIdFirst: 1 ContactIdInquiry: 2 ContactIdConference: 0"},
        Row{"AddToConference", [] { return std::make_unique<MLineAddToConference>(nullptr, 2, 3); },
            "MLineAddToConference ContactIdInquiry: 2 ContactIdConference: 3"},
        Row{"SwapHold", [] { return std::make_unique<MLineSwapHold>(nullptr, 4, 5); },
            "MLineSwapHold ContactIdToPark: 4 ContactIdToActivate: 5"},
        Row{"Disconnected", [] { return std::make_unique<MDisconnected>(nullptr, TDisconnectMode::busy); },
            "MDisconnected ContactId: 0"},
        Row{"ReplyError", [] { return std::make_unique<MLineReplyError>(nullptr, 6, 11002, QStringLiteral("MLineHold")); },
            "MLineReplyError ContactId: 6"}),
    [](const ::testing::TestParamInfo<Row>& I) { return std::string(I.param.Name); });

TEST(TAPIMsg, AddToConferenceCarriesNoContactIdNorReplyTo)
{
    // Gives the messages a real, non-null address to reply to; nothing is posted to it in this
    // test.
    struct : IQxMsgHandler {
        void Post(std::unique_ptr<TQxMessage>) override {}
    } handler;
    MLineAddToConference add(&handler, 2, 3);
    // The ids 2 and 3 are reachable only through their own getters; the general contact id stays
    // 0.
    EXPECT_EQ(add.ContactId(), 0);
    // The handler passed to the constructor is not kept, so code that answers through ReplyTo()
    // must expect null for this request. MLineSwapHold below is built the same way and does keep
    // it.
    EXPECT_EQ(add.ReplyTo(), nullptr);
    EXPECT_EQ(add.ContactIdInquiry(), 2);
    EXPECT_EQ(add.ContactIdConference(), 3);
    MLineSwapHold swap(&handler, 4, 5);
    EXPECT_EQ(swap.ContactIdToPark(), 4);
    EXPECT_EQ(swap.ReplyTo(), &handler);
}

TEST(TAPIMsg, DigitsStayInTheRequestButOutOfItsTexts)
{
    MLineGenerateDigits digits(nullptr, 8, QStringLiteral("4711"));
    // The real digits must survive in the object, since the request is of no use without them;
    // only the texts made from it hide them.
    EXPECT_EQ(digits.Digits(), QStringLiteral("4711"));
    EXPECT_FALSE(digits.ToString().contains(QStringLiteral("4711")));
    // LogString() is checked apart from ToString(), because masking one would not prove that the
    // other is masked.
    EXPECT_FALSE(digits.LogString().contains(QStringLiteral("4711")));
    // The request also marks itself as not to be logged, in addition to the masking.
    EXPECT_TRUE(digits.NoLog());
}

} // namespace

} // namespace TAPIMsgTestFile
