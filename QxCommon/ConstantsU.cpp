/*
 * Keeps the words as constant tables indexed by enumeration value, so going from value to word is
 * an array access and going back is a scan of the same table. The tables in the unnamed namespace
 * are reached through the functions here, while the other two are exported for direct indexing.
 * Unknown boolean text raises an exception, whereas the directory look-ups return a value that
 * marks the miss.
 */
#include "QxCommon/ConstantsU.h"

#include "QxCommon/SystemU.h"

namespace {

const char* const BooleanWords[2] = {"false", "true"};

// The order must follow TDirectoryFieldID, since the member's value is the index: fiMobile is 7
// and finds "mobile". A key missing from the end of the list would leave a null pointer there.
const char* const DirectoryFieldKeys[DirectoryFieldCount] = {
    "presence",        "givenName",        "sn",
    "status",          "presenceComment",  "presenceStopTime",
    "telephoneNumber", "mobile",           "homePhone",
    "exchange",        "pager",            "mail",
    "ou",              "cn",               "uid",
    "title",           "o",                "office",
    "secretaryPhone",  "facsimilePhoneNumber", "street",
    "postOfficeBox",   "postalCode",       "c",
    "region",          "postalAddress",    "manager",
    "notes",           "workLevel",        "customWorkLevel",
    "sipUri",          "source",           "messageAddress",
    "extension",       "keyword",          "secondarySource",
    "room",            "altAnswPoint1",    "altAnswPoint2",
    "ufCustomField1",  "ufCustomField2",   "ufCustomField3",
    "ufCustomField4",  "ufCustomField5",   "ufCustomField6",
    "ufCustomField7",  "ufCustomField8",   "ufCustomField9",
    "ufCustomField10", "directory",        "role",
    "preferredNumber", "field1",           "field2",
    "field3",          "field4",           "field5",
    "field6",          "personalVoiceMail",
};

} // namespace

const char* const CSourceTypeWords[CSourceTypeCount] = {
    "ivr",      "inbound",  "outbound", "agentToAgent", "consultAgent", "consultOutbound",
    "emailserver", "callback", "campaign", "chat",       "outboundSms",
};

const char* const CustomerAttendanceSystemWords[CustomerAttendanceSystemCount] = {
    "none", "ad", "ocs", "marvin", "cmg", "telepo", "Lync",
};

QString BooleanToString(bool B)
{
    return QLatin1String(BooleanWords[B ? 1 : 0]);
}

bool StringToBoolean(const QString& S)
{
    if (S == QLatin1String(BooleanWords[1]))
        return true;
    if (S == QLatin1String(BooleanWords[0]))
        return false;
    throw Exception(QStringLiteral("\"%1\" is not a valid boolean string.").arg(S));
}

int BooleanToInteger(bool B)
{
    return B ? 1 : 0;
}

QString DirectoryFieldKey(TDirectoryFieldID Id)
{
    // The enumeration's base type is unsigned, so the upper bound suffices; the 255 that
    // StringToDirectoryFieldID gives for a miss ends here too.
    if (int(Id) >= DirectoryFieldCount)
        return QString();
    return QLatin1String(DirectoryFieldKeys[Id]);
}

TDirectoryFieldID StringToDirectoryFieldID(const QString& Key)
{
    for (int i = 0; i < DirectoryFieldCount; ++i)
        if (Key == QLatin1String(DirectoryFieldKeys[i]))
            return static_cast<TDirectoryFieldID>(i);
    return static_cast<TDirectoryFieldID>(255);
}
