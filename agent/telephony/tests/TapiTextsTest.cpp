// Diagnostic texts of TAPI's structures: string fields bounded by their size and by the buffer,
// flag words, and the layout of the device capabilities text.

#include "agent/telephony/TapiTextsU.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// This file's own names, apart from those of the test files compiled with it.
namespace TapiTextsTestFile {

using namespace telephony;
using namespace tapi;

namespace {

// A structure in a buffer of Size bytes, the rest of the buffer for its strings.
template <class T>
struct TStruct {
    explicit TStruct(DWORD Size = sizeof(T) + 256) : Mem(Size / 8 + 1) { S()->dwTotalSize = Size; }
    T* S() { return reinterpret_cast<T*>(Mem.data()); }
    char* Base() { return reinterpret_cast<char*>(Mem.data()); }
    // Puts Bytes at the first free place and returns its offset.
    DWORD Put(const QByteArray& Bytes)
    {
        const DWORD at = Next;
        std::memcpy(Base() + at, Bytes.constData(), size_t(Bytes.size()));
        Next += DWORD(Bytes.size());
        return at;
    }
    std::vector<std::uint64_t> Mem;
    DWORD Next = sizeof(T);
};

TEST(TapiTexts, StringFieldsAreBoundedBySizeAndBuffer)
{
    TStruct<LINECALLINFO> info;
    LINECALLINFO& i = *info.S();
    i.dwCallerIDOffset = info.Put(QByteArray("0701234567\0", 11));
    i.dwCallerIDSize = 11;
    EXPECT_EQ(TapiStringField(i, i.dwCallerIDSize, i.dwCallerIDOffset), QStringLiteral("0701234567 : 10,11"));

    // No terminating zero within the field: the field's size ends the text.
    i.dwCallerIDNameOffset = info.Put(QByteArray("ABCDEFGH"));
    i.dwCallerIDNameSize = 4;
    EXPECT_EQ(TapiString(i, i.dwCallerIDNameSize, i.dwCallerIDNameOffset), QStringLiteral("ABCD"));

    // Size 0, and fields reaching past the buffer.
    EXPECT_EQ(TapiStringField(i, 0, i.dwCallerIDOffset), QStringLiteral(" : 0,0"));
    const DWORD total = i.dwTotalSize;
    info.Base()[total - 2] = 'Z';
    info.Base()[total - 1] = 'Y';
    EXPECT_EQ(TapiString(i, 1000, total - 2), QStringLiteral("ZY"));
    EXPECT_EQ(TapiString(i, 10, total), QString());
    EXPECT_EQ(TapiString(i, 10, 0xFFFFFFF0u), QString());
}

TEST(TapiTexts, FlagWords)
{
    EXPECT_EQ(TapiFlagNames(TTapiFlagFamily::LINEBEARERMODE, LINEBEARERMODE_VOICE), QStringLiteral("VOICE "));
    EXPECT_EQ(TapiFlagNames(TTapiFlagFamily::LINEDEVSTATE, 0x88), QStringLiteral("DISCONNECTED OUTOFSERVICE "));
    EXPECT_EQ(TapiFlagNames(TTapiFlagFamily::LINECALLSTATE, 0), QString());
    EXPECT_EQ(TapiFlagNames(TTapiFlagFamily::LINEMEDIAMODE, 0x1), QString()) << "no constant for that bit";
}

TEST(TapiTexts, DialParamsAndLineStatusLayout)
{
    const QString blanks(14, QLatin1Char(' '));
    EXPECT_EQ(DialParamsText(LINEDIALPARAMS{1, 2, 3, 4}),
              blanks + QStringLiteral("   dwDialPause: 1\n") + blanks + QStringLiteral("   dwDialSpeed: 2\n")
                  + blanks + QStringLiteral("   dwDigitDuration: 3\n") + blanks
                  + QStringLiteral("   dwWaitForDialtone: 4\n"));
    TStruct<LINEDEVSTATUS> status;
    status.S()->dwNumOpens = 2;
    status.S()->dwDevStatusFlags = LINEDEVSTATUSFLAGS_CONNECTED | LINEDEVSTATUSFLAGS_INSERVICE;
    const QStringList lines = LineDevStatusText(*status.S()).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.first(), QStringLiteral("dwNumOpens: 2"));
    EXPECT_EQ(lines.value(1), blanks + QStringLiteral("dwOpenMediaModes: "));
    EXPECT_EQ(lines.value(11), blanks + QStringLiteral("dwDevStatusFlags: CONNECTED INSERVICE "));
    EXPECT_EQ(lines.value(14), blanks + QStringLiteral("dwAppInfo:  : 0,0"));
}

TEST(TapiTexts, DeviceCapsTerminals)
{
    TStruct<LINEDEVCAPS> caps;
    LINEDEVCAPS& c = *caps.S();
    c.dwProviderInfoOffset = caps.Put(QByteArray("TSP\0", 4));
    c.dwProviderInfoSize = 4;
    QString text = DeviceCapsText(c);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Provider: TSP : 3,4\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("Terminal: ")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("dwLineFeatures \n")));

    c.dwNumTerminals = 3; // only two entries lie in the terminal text
    c.dwTerminalTextEntrySize = 4;
    c.dwTerminalTextOffset = caps.Put(QByteArray("ab\0\0cd\0\0", 8));
    c.dwTerminalTextSize = 8;
    text = DeviceCapsText(c);
    EXPECT_TRUE(text.contains(QStringLiteral("Terminal: 0 dwTerminalText:ab : 2,4\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Terminal: 1 dwTerminalText:cd : 2,4\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Terminal: 2 dwTerminalText: : 0,0\n")));
}

} // namespace

} // namespace TapiTextsTestFile
