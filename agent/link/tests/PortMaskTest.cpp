// What the port writes into its log in place of sensitive values.
#include "agent/link/PortU.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace PortMaskTestFile {

namespace {

// Checks the text that goes into the log in place of sensitive values, through a table of wire
// texts for MaskSensitive and a separate test for MaskForLog. Masking takes two forms: a
// credential keeps its key and loses its value, as in password=***, while message text disappears
// together with its key, leaving only ***. MaskForLog adds a switch that lets customer data
// through but still masks credentials.
struct TMaskRow {
    const char* Name;
    const char* Param;
    const char* Logged;
};

// Rows print as their names, so test names stay the same from run to run.
void PrintTo(const TMaskRow& Row, std::ostream* Os) { *Os << Row.Name; }

// Has no members, since each test needs nothing but its row.
class MaskSensitiveTest : public testing::TestWithParam<TMaskRow> {};

// Param is the text as sent and Logged the text expected in the log. Some rows turn on small
// differences: a message name matches in any letter case but a field name does not, and sendMail
// is masked after the sender only if an id or mail field comes before it. The registration row has
// a password containing both ~ and an escaped quote, so the mask must run to the real closing
// quote. A value cut off before its closing quote is masked to the end, and a key name inside
// another quoted value is left alone.
const TMaskRow MaskRows[] = {
    {"SmsTextAfterDestAddress",
     R"({[event~ok~"F"]~sendSms=[(destAddress="123"~smsText="hi"~origAddress="9")]})",
     R"({[event~ok~"F"]~sendSms=[(destAddress="123"~***~origAddress="9")]})"},
    {"ChatTextToListEnd",
     R"({[event~ok~"F"]~sendChatEntry=[(contactId=4711~text="hello")]})",
     R"({[event~ok~"F"]~sendChatEntry=[(contactId=4711~***)]})"},
    {"EveryAliasOfAChatEntry",
     R"(deliverChatEntry=[(alias="a"~text="one"~x=1)~(alias="b"~text="two"~x=2)])",
     R"(deliverChatEntry=[(alias="a"~***~x=1)~(alias="b"~***~x=2)])"},
    {"MessageTextIgnoresLetterCaseFieldDoesNot",
     R"(SENDSMS=[(destAddress="1"~smsText="hi")] destaddress=)",
     R"(SENDSMS=[(destAddress="1"~***)] destaddress=)"},
    {"MailSenderOnlyWithMailOrId",
     R"(sendMail=[(from="a@b"~to="c@d")])",
     R"(sendMail=[(from="a@b"~to="c@d")])"},
    {"MailSenderWithMail",
     R"(sendMail=[(contactId=1~mail="x"~from="a@b"~to="c@d")])",
     R"(sendMail=[(contactId=1~mail="x"~from="a@b"~***)])"},
    {"RegistrationSecrets",
     R"({[request~ok~"F"]~registerAgentGUI=[(userName="ada"~password="0b67038ad07dcff4f8a3b5312f1960d7"~dn="1001"~locationName="S"~mode=tapi~ssoCode="c0de"~ssoLandingPage=""~encryptionKey="12345"~attendanceSystemUserName="u"~attendanceSystemPassword="p~w\"d"~attendanceSystemUserDomain="d")~clientSupportedFunctions=[(operatorFuncs=true)]]})",
     R"({[request~ok~"F"]~registerAgentGUI=[(userName="ada"~password=***~dn="1001"~locationName="S"~mode=tapi~ssoCode=***~ssoLandingPage=""~encryptionKey=***~attendanceSystemUserName="u"~attendanceSystemPassword=***~attendanceSystemUserDomain="d")~clientSupportedFunctions=[(operatorFuncs=true)]]})"},
    {"RegistrationReplyLoginCode",
     R"({[reply~ok]~registerAgentGUI=[(result=ok~aapLoginDTMF="1,2,3"~aapPollNumber="555")]})",
     R"({[reply~ok]~registerAgentGUI=[(result=ok~aapLoginDTMF=***~aapPollNumber="555")]})"},
    {"DtmfKey", R"(setDtmfKey=[(encryptionKey="4242")])", R"(setDtmfKey=[(encryptionKey=***)])"},
    {"DtmfDigits", R"(sendDtmf=[(digits="49,50"~cryptMethod=internal)])",
     R"(sendDtmf=[(digits=***~cryptMethod=internal)])"},
    {"VoiceMailDigits", R"(createCallToAAP=[(destinationAddress="555"~delay=2~digits="1234"~cryptMethod=none)])",
     R"(createCallToAAP=[(destinationAddress="555"~delay=2~digits=***~cryptMethod=none)])"},
    {"SpellCheckWords", R"(spellCheck=[(language="en")~<"secret"~"wrods">])",
     R"(spellCheck=[(language="en")~<***>])"},
    {"PersonalWord", R"(addPersonalWord=[(language="en"~wordToAdd="Lindqvist")])",
     R"(addPersonalWord=[(language="en"~wordToAdd=***)])"},
    {"SpellCheckResult", R"(spellCheckResult=[(result=false~word="wrods")~<"words"~"swords">])",
     R"(spellCheckResult=[(result=false~word=***)~<***>])"},
    {"EveryMatchingRuleApplies",
     R"(message=[(lastName="Doe"~firstName="John"~id=1)] sendSms=[(destAddress="1"~smsText="hi")])",
     R"(message=[(lastName="Doe"~***~id=1)] sendSms=[(destAddress="1"~***)])"},
    {"NothingSensitive", R"({[event~ok~"F"]~dropCall=[(contactId=1)]})", R"({[event~ok~"F"]~dropCall=[(contactId=1)]})"},
    {"KeepAlive", "{[request~ok~F]~keepAlive=[]}", "{[request~ok~F]~keepAlive=[]}"},
    // Credentials are found in any message, also where the codec would read them with blanks.
    {"TelephonyRegistrationKey", R"({[event~ok~"F"]~registerTelephony=[(dnStatus=ok~encryptionKey="31337")]})",
     R"({[event~ok~"F"]~registerTelephony=[(dnStatus=ok~encryptionKey=***)]})"},
    {"CredentialsInAnUnknownMessage", R"(x{[event~ok]~whatever=[(a=1~password="pw"~ssoCode=c0de)])",
     R"(x{[event~ok]~whatever=[(a=1~password=***~ssoCode=***)])"},
    {"BlanksAroundTheKey", R"(t=[( password = "pw" ~ digits =12)])", R"(t=[( password = *** ~ digits =***)])"},
    {"CutOffValueToTheEnd", R"(registerAgentGUI=[(aapLoginDTMF="98)", R"(registerAgentGUI=[(aapLoginDTMF=***)"},
    {"FieldNameInsideAValueIsNoKey", R"(t=[(note="password=pw")])", R"(t=[(note="password=pw")])"},
};

} // namespace

TEST_P(MaskSensitiveTest, Masks)
{
    // Compares the whole text, so a row also fails when anything outside the masked parts changes.
    EXPECT_EQ(MaskSensitive(QString::fromUtf8(GetParam().Param)), QString::fromUtf8(GetParam().Logged));
}

// Row names become test names, so they must be unique and contain only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Rules, MaskSensitiveTest, testing::ValuesIn(MaskRows),
                         [](const testing::TestParamInfo<TMaskRow>& I) { return std::string(I.param.Name); });

TEST(MaskForLog, SensitiveLoggingShowsCustomerDataButNeverCredentials)
{
    // One text holds only customer data and the other has a credential, so the switch should
    // change the result for the first and not for the second.
    const QString sms = QStringLiteral(R"(sendSms=[(destAddress="1"~smsText="hi")])");
    const QString reg = QStringLiteral(R"(registerAgentGUI=[(userName="a"~password="d1g3st"~lastName="Doe")])");
    EXPECT_EQ(MaskForLog(sms, true), sms);
    EXPECT_EQ(MaskForLog(sms, false), QStringLiteral(R"(sendSms=[(destAddress="1"~***)])"));
    // Even with sensitive logging on, the password is masked, while the user name and last name
    // stay readable.
    EXPECT_EQ(MaskForLog(reg, true), QStringLiteral(R"(registerAgentGUI=[(userName="a"~password=***~lastName="Doe")])"));
    // Turning the switch off hides nothing more here, as lastName is not masked in this message.
    EXPECT_EQ(MaskForLog(reg, false), MaskForLog(reg, true));
}

} // namespace PortMaskTestFile
