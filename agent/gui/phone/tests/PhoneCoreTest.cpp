// What the DTMF pad and the SMS panel decide without a window: a key's keypad character, the digit
// filter and what a send carries; an SMS's length, parts, send text and cut, its recipients, the
// phone-number filter and the active contact's number by type.
#include "agent/gui/phone/DtmfKeysU.h"
#include "agent/gui/phone/SmsTextU.h"

#include <gtest/gtest.h>

namespace {

TEST(DtmfKeys, KeysFilterAndDigitsToSend)
{
    EXPECT_EQ(DtmfKeyChar(Qt::Key_Return, QStringLiteral("\r")), QStringLiteral("#"));
    EXPECT_EQ(DtmfKeyChar(Qt::Key_Enter, QStringLiteral("\r")), QStringLiteral("#"));
    EXPECT_EQ(DtmfKeyChar(Qt::Key_3, QStringLiteral("#")), QStringLiteral("#"));
    EXPECT_EQ(DtmfKeyChar(Qt::Key_7, QStringLiteral("7")), QStringLiteral("7"));
    EXPECT_EQ(DtmfKeyChar(Qt::Key_Shift, QString()), QString());
    EXPECT_EQ(DtmfKeyChar(Qt::Key_Backspace, QStringLiteral("\b")), QString());
    EXPECT_EQ(FilterDtmf(QStringLiteral("12-3,4a#*"), true), QStringLiteral("123,4#*"));
    EXPECT_EQ(FilterDtmf(QStringLiteral("12-3,4a#*"), false), QStringLiteral("1234#*"));
    EXPECT_EQ(DtmfDigitsToSend(QStringLiteral("1234"), QStringLiteral("123")), QStringLiteral("4"));
    EXPECT_EQ(DtmfDigitsToSend(QStringLiteral("123"), QStringLiteral("123")), QString());
}

TEST(SmsText, LengthPartsAndCut)
{
    const struct {
        const char* Name;
        int Length;
        int Parts;
    } rows[] = {{"160", 160, 0}, {"161", 161, 2}, {"320", 320, 2}, {"1000", 1000, 7}, {"1200", 1200, 7}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        EXPECT_EQ(SmsPartCount(r.Length), r.Parts);
    }
    // The length is what is sent: a line break (LF, CR or CR LF) counts as two, blanks at the ends
    // not at all.
    EXPECT_EQ(SmsLength(QStringLiteral(" a\r\nb\nc\rd ")), 10);
    EXPECT_EQ(SmsSendText(QStringLiteral(" a\nb ")), QStringLiteral("a\r\nb"));
    EXPECT_EQ(SmsSendText(QString(999, QLatin1Char('x')) + QStringLiteral("\ny")).size(), 1000);
    // A surrogate pair across the cut goes whole.
    const QString pair = QString::fromUcs4(U"\U0001F600");
    const QString cut = SmsSendText(QString(999, QLatin1Char('x')) + pair);
    EXPECT_EQ(cut.size(), 999);
}

// What goes from just before a position so that the text sent fits: a line break weighs two, a
// surrogate pair goes whole, nothing goes from a text that fits.
TEST(SmsText, TheExcessBeforeAPosition)
{
    const QString pair = QString::fromUcs4(U"\U0001F600");
    const QString lines98 = [] {
        QStringList l;
        for (int i = 0; i < 10; ++i)
            l << QString(98, QLatin1Char('a' + i));
        return l.join(QLatin1Char('\n'));
    }();
    const struct {
        const char* Name;
        QString Text;
        int At;
        int Removed;
    } rows[] = {
        {"ten lines of 98 fit (998 sent)", lines98, int(lines98.size()), 0},
        {"a line break typed into 999", QString(999, QLatin1Char('x')) + QLatin1Char('\n') + QLatin1Char('y'), 1000, 1},
        {"one over at the end", QString(1001, QLatin1Char('x')), 1001, 1},
        {"pasted before the end", QString(980, QLatin1Char('x')) + QString(50, QLatin1Char('p')) + QStringLiteral("end"),
         1030, 33},
        {"a pair at the cut", QString(999, QLatin1Char('x')) + pair, 1001, 2},
        {"never more than the position", QString(1010, QLatin1Char('x')), 4, 4},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        const int removed = SmsExcessBefore(r.Text, r.At);
        EXPECT_EQ(removed, r.Removed);
        if (removed < r.At || r.At == r.Text.size()) {
            const QString left = r.Text.left(r.At - removed) + r.Text.mid(r.At);
            EXPECT_LE(SmsLength(left), SmsMaxLength);
            EXPECT_EQ(SmsSendText(left), SmsWireText(left));
        }
    }
}

TEST(SmsText, RecipientsAndNumbers)
{
    EXPECT_EQ(SmsRecipients(QStringLiteral("12;;12; 12")), (QStringList{QStringLiteral(" 12"), QStringLiteral("12")}));
    EXPECT_EQ(FilterPhoneNumber(QStringLiteral("+46 (8) 555-01#*;abc")), QStringLiteral("+46 (8) 555-01#*;"));
    const struct {
        const char* Name;
        TCurrentContactsType Type;
        const char* Orig;
        const char* Key;
    } rows[] = {
        {"inbound", ctInbound, "", "Ani"},
        {"ivr", ctIvr, "", "Ani"},
        {"callback", ctCallback, "", "outgoingAddress"},
        {"consultAgentIn of outbound", ctConsultAgentIn, "outbound", "outgoingAddress"},
        {"conference of inbound", ctConference, "inbound", "Ani"},
        {"consultOutbound", ctConsultOutbound, "", "nrCalled"},
        {"chat", ctChat, "", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        EXPECT_EQ(SmsNumberKey(r.Type, QLatin1String(r.Orig)), QLatin1String(r.Key));
    }
}

} // namespace
