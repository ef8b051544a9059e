// TAPI's error codes (texts, the check, their failure numbers), the disconnect-mode conversion
// and the list of pending requests.

#include "agent/telephony/QxTAPIOperationsListU.h"
#include "agent/telephony/TapiDriverU.h"
#include "agent/telephony/Tapiutil.h"

#include "platform/tapi/Tapi.h"

#include <gtest/gtest.h>

#include <cstring>

// This file's own names, apart from those of the test files compiled with it.
namespace TapiUtilTestFile {

using namespace telephony;

namespace {

TEST(TapiErrorText, TextsOfTheThreeRangesAndUnknownCodes)
{
    struct Row {
        std::uint32_t Code;
        const char* Text;
    };
    // The rows probe the edges of each range: the line codes end at 8000005C and the phone codes
    // at 90000023, and the small negative codes run from -1 to -18. The next code after each edge
    // must give the unknown text with eight hex digits, as must gaps inside a range such as
    // 80000031.
    const Row rows[] = {
        {0x80000048, "The operation failed for unspecified reasons"},
        {0x80000001, "The line device is already in use"},
        {0x8000005C, "The '':'' dial modifier is not supported"},
        {0x80000004, "Unknown TAPI error 80000004"}, // no text of its own
        {0x80000031, "Unknown TAPI error 80000031"},
        {0x8000005D, "Unknown TAPI error 8000005D"}, // past the table
        {0x90000001, "The phone device is already in use"},
        {0x90000023, "The operation cannot be completed until all TAPI applications call phoneShutdown"},
        {0x9000001E, "Unknown TAPI error 9000001E"},
        {0x90000024, "Unknown TAPI error 90000024"},
        {0xFFFFFFFF, "The call was disconnected"},   // -1
        {0xFFFFFFEE, "Invalid pointer"},             // -18
        {0xFFFFFFED, "Unknown TAPI error FFFFFFED"}, // -19
    };
    // The codes are written unsigned to keep the hex readable and become negative in the cast:
    // 0xFFFFFFEE turns into -18.
    for (const Row& r : rows)
        EXPECT_EQ(TapiErrorText(std::int32_t(r.Code)), QLatin1String(r.Text)) << std::hex << r.Code;
    // Zero is no TAPI error and gets the C library's own text. Asking strerror here too keeps the
    // test independent of platform and locale.
    EXPECT_EQ(TapiErrorText(0), QString::fromLocal8Bit(std::strerror(0)));
}

TEST(TapiErrorText, CheckRaisesForNegativeResultsOnly)
{
    // Asynchronous TAPI calls return a positive request identifier, so a positive result must come
    // back unchanged for the caller to match with its reply.
    EXPECT_EQ(CheckTapiResult(0), 0);
    EXPECT_EQ(CheckTapiResult(12345), 12345);
    try {
        CheckTapiResult(tapi::LINEERR_INVALCALLHANDLE);
        FAIL() << "no exception";
    } catch (const ETapiError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TAPI error: Invalid call handle"));
        EXPECT_EQ(e.ErrorCode, tapi::LINEERR_INVALCALLHANDLE);
    }
    EXPECT_EQ(TapiCodeHex(-19), QStringLiteral("FFFFFFED"));
}

// The numbers do not map one to one: an invalid call state and the unrelated code -1 both give
// 11002.
TEST(TapiErrorText, FailureNumbersOfTapiCodes)
{
    EXPECT_EQ(TapiErrorToErrorNum(tapi::LINEERR_ALLOCATED), 11011);
    EXPECT_EQ(TapiErrorToErrorNum(tapi::LINEERR_RESOURCEUNAVAIL), 11010);
    EXPECT_EQ(TapiErrorToErrorNum(tapi::LINEERR_INVALCALLSTATE), 11002);
    EXPECT_EQ(TapiErrorToErrorNum(-1), 11002);
}

// The value must match one known flag exactly. 0x21 combines normal (0x1) and busy (0x20), and
// gives unknown instead of either; 0x100000 lies one bit above the highest flag accepted here.
TEST(DisconnectMode, OneFlagGivesItsValueAnythingElseUnknown)
{
    EXPECT_EQ(ToDisconnectMode(0x1), TDisconnectMode::normal);
    EXPECT_EQ(ToDisconnectMode(0x20), TDisconnectMode::busy);
    EXPECT_EQ(ToDisconnectMode(0x4000), TDisconnectMode::outOfOrder);
    EXPECT_EQ(ToDisconnectMode(0x80000), TDisconnectMode::cancelled);
    EXPECT_EQ(ToDisconnectMode(0x2), TDisconnectMode::unknown);
    EXPECT_EQ(ToDisconnectMode(0x21), TDisconnectMode::unknown);
    EXPECT_EQ(ToDisconnectMode(0), TDisconnectMode::unknown);
    EXPECT_EQ(ToDisconnectMode(0x100000), TDisconnectMode::unknown);
}

// The last constructor argument is the request identifier, and two entries share 7 on purpose. A
// search for 8 finds nothing and leaves all three entries; the first search for 7 takes the answer
// request, the second the drop request of contact 4. The shorter constructor leaves the inquiry
// contact at 0, and an extracted entry belongs to the caller.
TEST(TAPIOperationsList, ExtractionTakesTheFirstOfAnIdentifier)
{
    TQxTAPIOperationsList list;
    list.Add(std::make_unique<TQxTAPIOperation>(1, QStringLiteral("MLineAnswer"), 7));
    list.Add(std::make_unique<TQxTAPIOperation>(2, 3, QStringLiteral("MLineSwapHold"), 9));
    list.Add(std::make_unique<TQxTAPIOperation>(4, QStringLiteral("MLineDrop"), 7));
    EXPECT_EQ(list.ExtractOpByRequestIdentifier(8), nullptr);
    EXPECT_EQ(list.Count(), 3);

    auto first = list.ExtractOpByRequestIdentifier(7);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Operation(), QStringLiteral("MLineAnswer"));
    EXPECT_EQ(first->ContactIdInquiry(), 0);
    auto second = list.ExtractOpByRequestIdentifier(7);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ContactId(), 4);
    auto swap = list.ExtractOpByRequestIdentifier(9);
    ASSERT_NE(swap, nullptr);
    EXPECT_EQ(swap->ContactIdInquiry(), 3);
    EXPECT_EQ(list.Count(), 0);
}

} // namespace

} // namespace TapiUtilTestFile
