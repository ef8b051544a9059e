/*
 * Turns the error number that a stored procedure returned into a text for the user. Static rows
 * tie procedure names to indexes into one shared array of texts; the first use of the registry
 * expands them into entries that own their strings, and registration appends more behind them. A
 * look-up takes the first entry that matches the name, picks the text at the number minus one and
 * completes it: an empty text becomes "Unknown error (", and a text ending in an open bracket gets
 * the number and ")." added. One lock guards the entries, shared for look-ups and exclusive for
 * additions.
 */
#include "QxCommon/ErrorCodesU.h"

#include <initializer_list>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace {

// Texts used by the table; an empty text reads as "Unknown error (" with the number.
constexpr const char16_t* M[] = {
    u"", // M0
    u"Unknown error (", // M1
    u"The organisation area does not exist.", // M2
    u"The user does not exist.", // M3
    u"The subarea does not exist.", // M4
    u"Illegal filter function (", // M5
    u"Illegal object type (", // M6
    u"The user does not exist (", // M7
    u"Unknown phonebook scope (", // M8
    u"The folder does not exist.", // M9
    u"No value given for number of rows (", // M10
    u"The entry does not exist.", // M11
    u"The address book does not exist.", // M12
    u"Invalid search criteria.", // M13
    u"Number of rows have to be grater than 0 (", // M14
    u"The address book already exists.", // M15
    u"Unknown error (6)", // M16
    u"Unknown error (7)", // M17
    u"The name of the address book is not unique in the organisation area.", // M18
    u"The name of the address book is used in another organisation area.", // M19
    u"The folder already exists.", // M20
    u"Unknown error (3)", // M21
    u"The folder you wanted to create the folder in does not exist.", // M22
    u"The folder must have a name.", // M23
    u"A folder with that name already exists.", // M24
    u"The folder is not empty.", // M25
    u"The address book's main folder must not be deleted.", // M26
    u"The folder you wanted to create the entry in does not exist.", // M27
    u"The name already exists.", // M28
    u"The entry that you want to change does not exist.", // M29
    u"The entry does not exist (", // M30
    u"The folder that you want to move does not exist.", // M31
    u"The folder that you want to move to does not exist.", // M32
    u"The folders belong to different address books.", // M33
    u"The folder cannot be moved to itself.", // M34
    u"The main folder cannot be moved.", // M35
    u"A folder cannot be moved to a subfolder.", // M36
    u"A folder with the same name already exists in the destination folder.", // M37
    u"An entry with duplicate common name already exists in the destination address book.", // M38
    u"The entry that you want to move does not exist.", // M39
    u"The entry cannot be moved to another address book.", // M40
    u"The destination folder does not exist.", // M41
    u"The contact type does not exist (", // M42
    u"Unknown type (", // M43
    u"Illegal subsystem name (", // M44
    u"The parameter does not exist.", // M45
    u"There are no locations here.", // M46
    u"Orgarea must be defined for extension location (", // M47
    u"There are no access codes here.", // M48
    u"There are no extensions in this organisation area.", // M49
    u"No IVR channels have been configured.", // M50
    u"There are no locations in the users organisation area.", // M51
    u"Illegal media (", // M52
    u"Illegal direction (", // M53
    u"The escalation constraint was not found in the database", // M54
    u"Illegal syntax (", // M55
    u"One or more skills do not exist.", // M56
    u"One or more groups do not exist.", // M57
    u"No entrances are defined for this organisation area.", // M58
    u"No menu choices are defined for this organisation area.", // M59
    u"The entry has already been deleted.", // M60
    u"There are no exception dates.", // M61
    u"Entry does not exist in database table (2)", // M62
    u"The contact type is not valid for waiting lists (", // M63
    u"Unknown organisation area (", // M64
    u"The waiting list does not exist (", // M65
    u"The organisation area no longer exists.", // M66
    u"The subarea no longer exists", // M67
    u"The group no longer exists.", // M68
    u"The skill no longer exists.", // M69
    u"The queue or waiting list does not exist.", // M70
    u"Illegal choice value (", // M71
    u"There is no data for this organisation area.", // M72
    u"The record does not exist", // M73
    u"Guide does not exist", // M74
    u"Search key in incorrect position", // M75
    u"Guide is not enabled", // M76
    u"The supplied organisation area does not exist.", // M77
    u"The supplied contact type does not exist.", // M78
    u"Contact data key does not exist or is not allowed in this context.", // M79
    u"Invalid source contact data key.", // M80
    u"It is not allowed to change the source contact data key.", // M81
    u"Invalid format type.", // M82
    u"Invalid key for search (interaction key).", // M83
    u"Invalid value for search (value contact data key).", // M84
    u"The contact does not exist", // M85
    u"User performing operation does not exist", // M86
    u"No permission to delete contact", // M87
    u"The contact must be closed", // M88
    u"Campaign does not exist.", // M89
    u"Record does not exist.", // M90
    u"The record is not a personal campaign record.", // M91
    u"The campaign is terminated.", // M92
    u"Record is not open.", // M93
    u"Erroneous date/time.", // M94
    u"A priority strategy is being activated or inactivated.", // M95
    u"User for whom operator message is added does not exist", // M96
    u"The expiration date/time has an erroneous format", // M97
    u"Message text cannot be empty", // M98
    u"Given expiration date/time is already passed", // M99
    u"Message does not exist", // M100
};

// One row of the built-in table. It owns neither list: a std::initializer_list only points at an
// array, which here lives as long as Rows because the rows are brace-initialised in place. A copy
// of a TRow must not outlive the row it was copied from.
struct TRow {
    // Several names in one row are procedures with the same error numbers and texts, as
    // cdsAgentGetBySkillComb and cdsAgentCountGetBySkillComb; each gets an entry of its own.
    std::initializer_list<const char16_t*> Names;
    // Indexes into M by position: the first stands for error 1, the second for error 2. An error
    // without a text still needs its place, filled with 0 or 1, or the texts behind it would move
    // to the wrong numbers.
    std::initializer_list<int> Texts;
};

// The rows refer to M by index, so a text inserted in the middle of M would change the meaning of
// every higher index used here; a new text belongs at the end. As an example, cdsSkillGet has {1,
// 7, 2, 4, 5}: error 2 is M7 and reads "The user does not exist (2).", error 3 is M2.
const TRow Rows[] = {
    {{u"cdsSubAreaGet"}, {1, 2}},
    {{u"SubAreaObjectGet"}, {1, 3, 2, 4, 5, 6}},
    {{u"RoleGet"}, {1}},
    {{u"RoleTreeGet"}, {1}},
    {{u"RoleTreeGetByCurrent"}, {1, 3}},
    {{u"RoleAccessFunctionGet"}, {1}},
    {{u"cdsAccessFunctionGetByCurrent"}, {1, 3}},
    {{u"AccessFunctionGetByCurrent"}, {1, 3}},
    {{u"AccessFunctionGet"}, {1}},
    {{u"cdsAreaAccessGet"}, {1, 3, 2, 4, 5}},
    {{u"cdsAreaAccessGetByCurrent"}, {1, 3}},
    {{u"csdAgentSubareaGet"}, {1, 3, 2, 4, 5}},
    {{u"cdsAgentGroupGet"}, {1, 3, 2, 4, 5}},
    {{u"cdsAgentSkillGet"}, {1, 3, 2, 4, 5}},
    {{u"cdsGroupGet"}, {1, 3, 2, 4, 5}},
    {{u"cdsSkillGet"}, {1, 7, 2, 4, 5}},
    {{u"cdsPhonebookGetByCurrent"}, {1, 3}},
    {{u"cdsPhonebookGetByScope"}, {1, 3, 8, 2}},
    {{u"cdsPhonebookGetFolderContent"}, {1, 9, 10}},
    {{u"cdsPhonebookGetEntry"}, {1, 11}},
    {{u"cdsPhonebookSearchEntries"}, {1, 12, 13, 14}},
    {{u"PhonebookAdd"}, {1, 15, 3, 2, 8, 16, 17, 18, 19}},
    {{u"PhonebookDel"}, {1, 12, 0}},
    {{u"PhonebookAddFolder"}, {1, 20, 21, 22, 23, 0}},
    {{u"PhonebookChangeFolder"}, {1, 23, 24, 9}},
    {{u"PhonebookDelFolder"}, {1, 25, 9, 26}},
    {{u"PhonebookAddEntry"}, {1, 1, 27, 28, 0}},
    {{u"PhonebookChangeEntry"}, {1, 29, 28}},
    {{u"PhonebookDelEntry"}, {1, 30}},
    {{u"PhonebookMoveFolder"}, {1, 31, 32, 33, 34, 35, 36, 37, 38}},
    {{u"PhonebookMoveEntry"}, {1, 39, 32, 40, 38}},
    {{u"PhonebookCopyFolder"}, {1, 20, 41, 9, 23, 9, 38}},
    {{u"PhonebookCopyEntry"}, {1, 30, 41, 28}},
    {{u"cdsUdataGet"}, {1}},
    {{u"cdsUdataGetGuiException"}, {1, 42, 2}},
    {{u"cdsUdataGetSubset"}, {1, 42, 43, 2}},
    {{u"cdsValueSetGetForUdata"}, {1, 2}},
    {{u"cdsValueSetGetForUdataByCurrent"}, {1, 3}},
    {{u"cdsParamGetByAppCurrent"}, {1, 44}},
    {{u"cdsParamGetSystem"}, {1}},
    {{u"AClientSettingsChangeByAgent"}, {1, 45}},
    {{u"cdsClientSettingsGetAllByAgent"}, {1}},
    {{u"cdsClientSettingsGetAllDefault"}, {1, 2}},
    {{u"cdsCustomWorklevelGetAll"}, {1, 2}},
    {{u"cdsCustomWorklevelServiceGetAll"}, {1, 2}},
    {{u"cdsSubsystemGetAll"}, {1}},
    {{u"GetAllLocations2"}, {1, 46, 2, 47, 0}},
    {{u"GetAllLocationToLocation"}, {1, 48, 2}},
    {{u"cdsSwitchGetAll"}, {1}},
    {{u"cdsGetAllIVRInfoGUIDesc"}, {1}},
    {{u"cdsGetAllDNs"}, {1, 49, 2, 0}},
    {{u"cdsGetAllIvrChannels"}, {1, 50, 0}},
    {{u"cdsGetAllIvrGroupDNs"}, {1, 0, 0}},
    {{u"cdsLocationGetByCurrent"}, {1, 51, 3, 0}},
    {{u"cdsGetAllErrands"}, {1, 0, 2, 0}},
    {{u"cdsProductVersionGetCurrent"}, {1, 0, 0, 0}},
    {{u"cdsProductVersionGetHistory"}, {1, 0, 0, 0}},
    {{u"cdsRoutingGetAll"}, {1, 52, 53, 2}},
    {{u"cdsRoutingGetAllKeys"}, {1, 52, 53, 2}},
    {{u"cdsRoutingGetAllDest"}, {1, 52, 53, 2}},
    {{u"cdsRoutingEscPointGet"}, {1, 2}},
    {{u"cdsGetAllTypeMedia"}, {1}},
    {{u"cdsGetAllTypeDirection"}, {1}},
    {{u"cdsGetAllTypeDistribution"}, {1}},
    {{u"cdsGetAllTypeSortAlg"}, {1}},
    {{u"cdsGetAllTypeAgentAlg"}, {1}},
    {{u"cdsServiceGetAll"}, {1}},
    {{u"cdsRoutingSearchOrderGetAll"}, {1, 52, 53, 2}},
    {{u"cdsRoutingSearchOrderGetAllKeys"}, {1, 52, 53, 2}},
    {{u"cdsRoutingEscConBaseGetAll"}, {1}},
    {{u"cdsRoutingEscConBaseGetAllParams"}, {1}},
    {{u"cdsRoutingEscConGetAll"}, {1, 2}},
    {{u"cdsRoutingEscConGetAllParams"}, {1, 2, 54}},
    {{u"cdsDomainGet"}, {1, 3, 2, 4, 5}},
    {{u"cdsDomainGetLight"}, {1, 3, 2, 4, 5}},
    {{u"cdsDomainGetDynamic"}, {1}},
    {{u"cdsDomainGetByAgent"}, {1, 3}},
    {{u"cdsAgentGetBySkillComb", u"cdsAgentCountGetBySkillComb"}, {1, 55, 56, 57, 2}},
    {{u"cdsEntranceGetAll"}, {1, 2, 58}},
    {{u"cdsMenuGetAll"}, {1, 2, 59}},
    {{u"cdsGetWeekdayMenuForMenu"}, {1, 60, 0}},
    {{u"cdsGetWeekdayEntranceForEntrance"}, {1, 60, 0}},
    {{u"cdsGetExceptionDateForMenu"}, {1, 61, 0}},
    {{u"cdsGetExceptionDateMenuForMenu"}, {1, 61, 0}},
    {{u"cdsGetExceptionDateEntranceForent"}, {1, 61, 0}},
    {{u"cdsGetExceptionDateMenuCom"}, {1, 61, 0}},
    {{u"cdsGetExceptionDateEntranceCom"}, {1, 61, 0}},
    {{u"cdsDateEntrance"}, {1, 62, 0}},
    {{u"cdsDateMenu"}, {1, 62, 0}},
    {{u"cdsTreatmentFeedbackGetAll"}, {1, 52}},
    {{u"cdsTreatmentFeedbackGetActive"}, {1, 52}},
    {{u"cdsPreviewGetSearchResult"}, {1, 2}},
    {{u"cdsUdataGetQxACurrentField"}, {1, 2}},
    {{u"cdsUdataGetQxACurrentKey"}, {1, 2}},
    {{u"cdsUdataGetQxAUdata"}, {1, 42, 2}},
    {{u"cdsUdataGetQxAWL"}, {1, 63, 64}},
    {{u"cdsUdataGetQxAWLByWL"}, {1, 63, 65}},
    {{u"cdsUdataGetQxAWLException"}, {1, 63, 64}},
    {{u"LoginMessageGet"}, {1, 3, 2, 5}},
    {{u"cdsConnectionPointGet"}, {1}},
    {{u"cdsRealGetAllAgentStatus"}, {1, 66, 67, 68, 69, 70, 71}},
    {{u"cdsRealGetAllSystemStatus"}, {1, 66, 72}},
    {{u"cdsRealGetAllGroupStatus"}, {1, 66, 67, 71}},
    {{u"cdsRealGetAllDomainStatus"}, {1, 66, 67, 71}},
    {{u"cdsRealGetSubareaStatus"}, {1, 67}},
    {{u"cdsRealGetAllAgentStatusLight"}, {1, 67, 68, 69, 70, 71}},
    {{u"cdsGuideGet"}, {1, 64}},
    {{u"cdsGuideGetByCurrent"}, {1, 7}},
    {{u"cdsGuideRecordCategorisationGet"}, {1, 73}},
    {{u"cdsGuideRecordGetAdmin"}, {1, 74, 75}},
    {{u"cdsGuideRecordGetAgent"}, {1, 74, 75, 76}},
    {{u"cdsGuideRecordGetRecordAdmin"}, {1, 73}},
    {{u"cdsGuideRecordGetRecordAgent"}, {1, 73}},
    {{u"AIVUdataConfigSet"}, {1, 77, 78, 79, 80, 81, 82}},
    {{u"cdsIVUdataConfigGet"}, {1, 77}},
    {{u"cdsIVFormatTypeConfigGet"}, {1}},
    {{u"AIVAutoSearchConfigSet"}, {1, 77, 83, 84, 82}},
    {{u"cdsIVAutoSearchConfigGet"}, {1, 77}},
    {{u"cdsIVSearchableContactDataGet"}, {1}},
    {{u"IVInteractionEraseRecord"}, {1, 85, 86, 87, 88}},
    {{u"cdsCampaignFeedbackGet"}, {1, 89}},
    {{u"cdsCampaignFeedbackTreatmentGet"}, {1, 89}},
    {{u"cdsOutboundCampaignGetPCRByAgent"}, {1, 3}},
    {{u"OutboundCampaignChangePCRByAgent"}, {1, 7, 89, 90, 91, 92, 93, 94, 95}},
    {{u"AgentOperatorMessageAdd"}, {1, 86, 96, 97, 98, 99}},
    {{u"AgentOperatorMessageDel"}, {1, 86, 100}},
    {{u"AgentOperatorMessageChange"}, {1, 86, 100, 97, 98, 99}},
    {{u"UEOperatorMessageAdd"}, {1, 86, 96, 97, 98, 99}},
    {{u"UEOperatorMessageDel"}, {1, 86, 100}},
    {{u"UEOperatorMessageChange"}, {1, 86, 100, 97, 98, 99}},
};

// A row after expansion. It owns its strings, so built-in entries and those registered at run time
// look the same to the search.
struct TEntry {
    QString Name;
    // May hold empty strings and texts ending in an open bracket. Both are completed only when a
    // text is asked for, so no error number is stored here.
    QStringList Texts;
};

// The entries with their lock. Entries are only appended, not changed or removed, so the built-in
// ones stay in front and win over a later entry of the same name.
class TSPErrorTexts {
public:
    // Fills the list without taking the lock: the only instance is a function-local static, which
    // no other thread can reach before this constructor has returned.
    TSPErrorTexts()
    {
        for (const TRow& row : Rows) {
            QStringList texts;
            // There is no range check, so a code in Rows must be a valid index of M, 0 to 100.
            // Code 0 adds an empty string rather than nothing, which keeps the later positions
            // right.
            for (int code : row.Texts)
                texts << QString::fromUtf16(M[code]);
            // QStringList is implicitly shared, so the names of one row refer to the same text
            // data instead of each holding a full copy.
            for (const char16_t* name : row.Names)
                FEntries.push_back({QString::fromUtf16(name), texts});
        }
    }

    // A name that is already present is not replaced: the new entry is stored, but Find stops at
    // the earlier one. Other texts for a built-in procedure therefore need a change in Rows.
    void Register(const QString& Name, const QStringList& Texts)
    {
        // Exclusive, because push_back may move the whole vector to new memory, which must not
        // happen while a look-up walks it.
        std::unique_lock<std::shared_mutex> g(FLock);
        FEntries.push_back({Name, Texts});
    }

    // The first entry with the name, compared without regard to case; false when there is none.
    bool Find(const QString& Name, QStringList& Texts) const
    {
        // Shared, so look-ups on several threads do not hold each other up.
        std::shared_lock<std::shared_mutex> g(FLock);
        // Scans from the front, and this order decides between duplicates. A faster container
        // would have to keep the first entry for a name, not the last.
        for (const TEntry& e : FEntries) {
            if (e.Name.compare(Name, Qt::CaseInsensitive) == 0) {
                // Handed out as a copy, not a reference: once the lock is released, a registration
                // may move the entries.
                Texts = e.Texts;
                return true;
            }
        }
        // Texts keeps whatever the caller passed in.
        return false;
    }

private:
    // Mutable because Find is const and still has to lock.
    mutable std::shared_mutex FLock;
    std::vector<TEntry> FEntries;
};

TSPErrorTexts& Registry()
{
    // Built on the first call, and only once even if several threads arrive together. A
    // registration made before any look-up thus still finds the built-in rows in place ahead of
    // it.
    static TSPErrorTexts registry;
    return registry;
}

} // namespace

// Works in two stages: the branches choose a raw text, then the two tests at the end complete it.
// With the two texts of cdsSubAreaGet, error 1 gives "Unknown error (1).", error 2 "The
// organisation area does not exist.", error 3 "Unknown error for procedure cdsSubAreaGet (3)." and
// error 1500 "Text missing for procedure cdsSubAreaGet and error 1500".
QString GetSPErrorText(const QString& SPName, int ErrCode)
{
    QString text;
    QStringList texts;
    // 1000 and 2000 are tested before the table, so they mean the same for every procedure,
    // registered or not. Zero and negative numbers leave the text empty and end as, for instance,
    // "Unknown error (-5).". Other numbers above 999 skip the look-up, so a registered list is of
    // use only up to its 999th text.
    if (ErrCode == 1000)
        text = QStringLiteral("User is not authorized for this operation.");
    else if (ErrCode == 2000)
        text = QStringLiteral("The database is currently blocked due to maintenance.");
    else if (ErrCode <= 0)
        text.clear();
    else if (ErrCode < 1000 && Registry().Find(SPName, texts)) {
        // ErrCode is between 1 and 999 here, so once the list is known to be long enough, ErrCode
        // - 1 is a valid index. A procedure registered with an empty list takes the first branch
        // for every number.
        if (texts.size() < ErrCode)
            text = QStringLiteral("Unknown error for procedure %1 (").arg(SPName);
        else
            text = texts.at(ErrCode - 1);
    } else {
        // Both values go into one arg call, which fills the two places in a single pass; with
        // chained calls a "%2" inside the procedure name would be replaced as well. The result
        // ends in a digit, so the bracket test below leaves it alone.
        text = QStringLiteral("Text missing for procedure %1 and error %2").arg(SPName, QString::number(ErrCode));
    }
    // Has to come before the bracket test, which then adds the number. PhonebookDel has index 0
    // for its third error, so that one reads "Unknown error (3).".
    if (text.isEmpty())
        text = QStringLiteral("Unknown error (");
    // Applies to registered texts too, so a text that is already complete must not end in an open
    // bracket. Error 2 of cdsAgentGetBySkillComb turns "Illegal syntax (" into "Illegal syntax
    // (2).", while M16, "Unknown error (6)", already carries its number and stays as it is.
    if (text.endsWith(QLatin1Char('(')))
        text += QString::number(ErrCode) + QStringLiteral(").");
    return text;
}

void RegisterSPErrorTexts(const QString& SPName, const QStringList& Texts)
{
    Registry().Register(SPName, Texts);
}

void RegisterSPErrorTextsForAll(const QStringList& SPNames, const QStringList& Texts)
{
    // Each name takes the lock separately, so a look-up on another thread may find the first names
    // before the last ones are in. An empty SPNames registers nothing.
    for (const QString& name : SPNames)
        RegisterSPErrorTexts(name, Texts);
}
