/*
 * Holds ready-made server messages in one constant table and builds one further kind, the
 * failed-operation message, from values. The table is filled once and not changed afterwards, so
 * both lookups hand out a reference or a pointer into it instead of copies, and callers may keep
 * these as long as the program runs. In the table valid samples come first with a null refusal;
 * variants the agent has to refuse follow with the start of the expected error text. The built
 * message follows the same layout as the table's operationFailed sample, but takes its words,
 * error number and parameters from the caller.
 */
#include "sim/ccserver/MessageCatalogue.h"

#include "agent/link/protocol/VevodavevAPIU.h"

namespace ccsim {

namespace {

// Opening shared by the table's texts: the outer brace and the event head, up to the separator
// before the data list. It is a macro because the compiler joins neighbouring string literals,
// which it cannot do with a const char* variable. The brace opened here is closed in each entry:
// campInfo becomes {[event~ok~"F"]~campInfo=[( ... )]}, where the final ] ends the data list and
// the final } ends the brace from this line. An entry that leaves out its ]} would be an
// unbalanced message. The name is undefined again after the table.
#define H R"({[event~ok~"F"]~)"

// Each entry gives name, identifier, text and refusal in that order. The texts are raw strings, so
// quotes need no escaping, but a closing parenthesis directly followed by a quote ends the literal
// and cannot occur inside a sample. Names have to stay unique because the lookup stops at the
// first match. A refused variant carries a name of its own and the identifier of the message it
// spoils: stateUnlockYes is an agentGUIState whose unLock is yes. The vector is built at program
// start, so initialisers of globals in other source files must not count on it being filled.
const std::vector<TCatalogueMessage> Catalogue = {
    // ---- valid, one per identifier ----
    {"announceContact", "announceContact",
     H R"(announceContact=[(unLock=false~contactId=4711~domainName=sales~media=call~customerName="Ann")]})", nullptr},
    {"campInfo", "campInfo", H R"(campInfo=[(unLock=false~callsInProgress=3~readyAgents=7)]})", nullptr},
    {"contactDataKeyChanged", "contactDataKeyChanged",
     H R"(contactDataKeyChanged=[(unLock=false~contactId=12~keyName=orderNo~newValue="A-17")]})", nullptr},
    {"contactDeliveryFailed", "contactDeliveryFailed", H R"(contactDeliveryFailed=[(unLock=true~contactId=12)]})",
     nullptr},
    {"deliverData", "deliverData",
     H R"(deliverData=[(unLock=false~contactId=0~id="doc-1"~size=5~soFar=5~text="hello"~dataName=attachment)]})",
     nullptr},
    {"deliverMail", "deliverMail",
     H R"(deliverMail=[(unLock=false~contactId=77~size=10~soFar=5~text="Dear Sir,")]})", nullptr},
    {"deliverChatEntry", "deliverChatEntry",
     H R"(deliverChatEntry=[(unLock=false~contactId=88)~[(message="Hi there"~timeStamp="12:00:01"~alias="Ann"~source=customer)]~[(message="Hello"~timeStamp="12:00:05"~alias="Bob"~source=agent)]]})",
     nullptr},
    {"deliverChatPenStatus", "deliverChatPenStatus",
     H R"(deliverChatPenStatus=[(unLock=false~contactId=88~status=on)]})", nullptr},
    {"getData", "getData", H R"(getData=[(unLock=false~contactId=42~dataName=attachment~mode=next)]})", nullptr},
    {"eventMsg", "eventMsg", H R"(eventMsg=[(unLock=false~function=refreshQueues)]})", nullptr},
    {"logoutStatus", "logoutStatus", H R"(logoutStatus=[(unLock=true~result=ok)]})", nullptr},
    {"message", "message",
     H R"(message=[(unLock=false~sourceAgentName="bob"~firstName="Bob"~lastName="Berg"~text="Lunch?"~confirmWhenRead=true~sourceType=agent~replyAddress="ignored")]})",
     nullptr},
    {"messageRead", "messageRead",
     H R"(messageRead=[(unLock=false~readByAgentName="bob"~firstName="Bob"~lastName="")]})", nullptr},
    {"forcedDomainStatus", "forcedDomainStatus",
     H R"(forcedDomainStatus=[(unLock=false~firstName="Sue"~lastName="Super"~sourceAgentName="sue"~showMessage=true~action=loginOnDomain~domainName=sales~domainDistribution=push~text="Bye")]})",
     nullptr},
    {"dialerAgentBorrowed", "dialerAgentBorrowed", H R"(dialerAgentBorrowed=[(unLock=false~serviceName="Outbound")]})",
     nullptr},
    {"dialerAgentReturned", "dialerAgentReturned", H R"(dialerAgentReturned=[(unLock=false~domainName=undefined)]})",
     nullptr},
    {"operationFailed", "operationFailed",
     H R"(operationFailed=[(unLock=true~errorId=7~function=createCall~reason=busy~severity=minor)~(destinationAdress="555")]})",
     nullptr},
    {"agentGUIState", "agentGUIState",
     H R"(agentGUIState=[(stateName="ready"~unLock=true)~funList=[<acceptIncCall~activateContact~noSuchFunction>]~funData=[(startAutoAnswer=true~extensionTime=30~dialerDomain=dial1)~[<"Sale"~"No sale">]]~agentStatusData=[(agentStatus=ready~startStatusTimer=false~presenceType=5~reason="")]~workLevelData=[(callIncPush=on~callIncInquiry=off)~(workLevel=queue~customWorkLevel="")]~contactList=[[(contactId=5~udataChanged=false~contactStatus=active~currentContactsType=incCall~assocType=main)]]~vistrel=[(contactId=5~vistrelEvent=afterNormalAccept)]~unknownRecord=[(x=1)]]})",
     nullptr},
    {"removeContactFromDomain", "removeContactFromDomain",
     H R"(removeContactFromDomain=[(unLock=false~contactId=4711~domainName=sales)]})", nullptr},
    {"serviceDomainStatus", "serviceDomainStatus",
     H R"(serviceDomainStatus=[(unLock=false)~Phone=[(sales=true~support=false)]~Mail=[(sales=false)]]})", nullptr},
    {"unregister", "unregister", H R"(unregister=[(unLock=false~reason=loggedOutBySupervisor)]})", nullptr},
    {"announceVIPContact", "announceVIPContact",
     H R"(announceVIPContact=[(unLock=false~domainName=sales~domainDistribution=push~contactsInDomain=2~announceType=vip)]})",
     nullptr},
    {"removeVIPContact", "removeVIPContact",
     H R"(removeVIPContact=[(unLock=false~domainName=sales~domainDistribution=push~contactsInDomain=1~announceType=vip)]})",
     nullptr},
    {"placeInQueueStatus", "placeInQueueStatus",
     H R"(placeInQueueStatus=[(unLock=false~agentName="bob"~agentsNonPaused=4~estimatedQPos=2)]})", nullptr},
    {"deleteEmailsStatus", "deleteEmailsStatus",
     H R"(deleteEmailsStatus=[(result=ok)~[(contactId=31~status=agent~agentName="bob")~(contactId=32~status=closed)]]})",
     nullptr},
    {"queueInfo", "queueInfo",
     H R"(queueInfo=[(unLock=true)~(domainName=sales~numberOfAvailableAgents=3~estQueueTime=40)~(domainName=support~estQueuePosition=1)]})",
     nullptr},
    {"searchResult", "searchResult",
     H R"(searchResult=[(unLock=false~searchId=9~resultComplete=true~lastPart=true~source=phonebook~resultCode=0)~(recordId="17"~givenName="Ann"~sn="Lee")~(recordId="18"~givenName="Bo"~sn="Ek")]})",
     nullptr},
    {"userPresence", "userPresence",
     H R"(userPresence=[(unLock=false~lastPart=true~source=ocs~resultCode=0)~(recordId="u1"~givenName="Cy")]})", nullptr},
    {"ucPresenceTypes", "ucPresenceTypes",
     H R"(ucPresenceTypes=[(unLock=false~source=cmg~ucDirectoryName="Corp")~(available=true~casPresenceId="L1"~casPresenceGuiDesc="Lunch")]})",
     nullptr},
    {"lineStatus", "lineStatus",
     H R"(lineStatus=[(unLock=false)~(source=marvin~recordId="m1"~lineStatus=busy)~(source=marvin~recordId="m1"~lineStatus=idle)~(source=ad~recordId="m1")~(recordId="x")]})",
     nullptr},
    {"extendedUserInfo", "extendedUserInfo",
     H R"(extendedUserInfo=[(unLock=false~lastPart=true~source=ad~resultCode=0)~(recordId="z"~givenName="Zed")~(recordId="a"~givenName="Al")]})",
     nullptr},
    {"futureActivities", "futureActivities",
     H R"(futureActivities=[(unLock=false~recordId="u1"~source=cmg~resultCode=0~calendarSyncStatus=ok)~(activityId="a1"~presenceGuiDesc="Out"~presenceStartTime="20260304 10:30:00"~presenceStopTime="20260304 12:00:00"~forwarded=false~modifiable=true~recurring=false)]})",
     nullptr},
    {"operatorMessages", "operatorMessages",
     H R"(operatorMessages=[(unLock=false~userId="bob"~sourceType=agent~resultCode=0~userSource=agent)~(messageId="m1"~messageText="Back at 3"~stopTime="20260304 15:00:00"~lastChangedTime=""~lastChangingAgentName="sue")]})",
     nullptr},
    {"spResult", "spResult",
     H R"(spResult=[(name="sp_x"~functionName="Load"~requestId="3"~transactionId="t"~lastPart=true~resultComplete=true~resultCode=0~errorText="")~(out1="v")~rows=[(a=1)~(a=2)]]})",
     nullptr},
    {"spellCheckResult", "spellCheckResult",
     H R"(spellCheckResult=[(result=false~word="teh")~<"the"~"ten"~"the">]})", nullptr},
    {"inquiryAgentInfo", "inquiryAgentInfo",
     H R"(inquiryAgentInfo=[(unLock=false~subAreaName="North"~domainName=sales~skill=french~agentsNonPaused=2~readyAgents=1)]})",
     nullptr},

    // ---- refused ----
    {"stateWithoutUnlock", "agentGUIState", H R"(agentGUIState=[(stateName="ready")]})", "Value is not boolean: "},
    {"stateUnlockYes", "agentGUIState", H R"(agentGUIState=[(stateName="ready"~unLock=yes)]})",
     "Value is not boolean: "},
    {"stateFunctionAsLiteral", "agentGUIState",
     H R"(agentGUIState=[(stateName="ready"~unLock=false)~funList=[<"acceptIncCall">]]})", "Value is not identifier"},
    {"stateItemNotMetaList", "agentGUIState", H R"(agentGUIState=[(stateName="ready"~unLock=false)~(x=1)]})",
     "MetaItem is not MetaList"},
    {"stateStatusTimerMissing", "agentGUIState",
     H R"(agentGUIState=[(unLock=false)~agentStatusData=[(agentStatus=ready)]]})", "Value is not boolean: "},
    {"serviceDomainOn", "serviceDomainStatus", H R"(serviceDomainStatus=[(unLock=false)~Phone=[(sales=on)]]})",
     "Value is not boolean: "},
    {"dialerReturnedLiteral", "dialerAgentReturned", H R"(dialerAgentReturned=[(unLock=false~domainName="sales")]})",
     "Value is not identifier"},
    {"operationFailedHeadOnly", "operationFailed", H R"(operationFailed=[(unLock=false~function=createCall)]})",
     "List index out of bounds"},
    {"deleteEmailsWithoutList", "deleteEmailsStatus", H R"(deleteEmailsStatus=[(result=ok)]})",
     "List index out of bounds"},
    {"mailTextNotLiteral", "deliverMail", H R"(deliverMail=[(unLock=false~contactId=77~size=3~soFar=3~text=abc)]})",
     "Value is not literal"},
    {"searchWithoutResultCode", "searchResult",
     H R"(searchResult=[(unLock=false~searchId=9~resultComplete=true~lastPart=true~source=ad)]})", "Empty value"},
    {"searchSourceLiteral", "searchResult",
     H R"(searchResult=[(unLock=false~searchId=9~resultComplete=true~lastPart=true~source="ad"~resultCode=0)]})",
     "Value is not identifier"},
    {"searchPersonNotKeyValue", "searchResult",
     H R"(searchResult=[(unLock=false~searchId=9~resultComplete=true~lastPart=true~source=ad~resultCode=0)~<"x">]})",
     "MetaItem is not KeyValueList"},
    {"searchPersonWithoutRecordId", "searchResult",
     H R"(searchResult=[(unLock=false~searchId=9~resultComplete=true~lastPart=true~source=ad~resultCode=0)~(givenName="Ann")]})",
     "Empty value"},
    {"phonebookAnalyseNotBoolean", "searchResult",
     H R"(searchResult=[(unLock=false~searchId=9~resultComplete=true~lastPart=true~source=phonebook~resultCode=0)~(recordId="1"~analyze_phone_number=yes)]})",
     "Value is not boolean: "},
    {"chatEntryWithoutSource", "deliverChatEntry",
     H R"(deliverChatEntry=[(unLock=false~contactId=88)~[(message="x"~timeStamp="t"~alias="A")]]})", "Empty value"},
    {"spResultWithoutRows", "spResult",
     H R"(spResult=[(lastPart=true~resultComplete=true~resultCode=0)~(out1="v")]})", "List index out of bounds"},
};

#undef H

} // namespace

// Gives the whole table, valid and refused entries together; a caller that wants one kind has to
// test Refusal for null.
const std::vector<TCatalogueMessage>& MessageCatalogue()
{
    // Returned by reference, so pointers to entries taken from here equal those
    // FindCatalogueMessage returns.
    return Catalogue;
}

// Searches the table from the front and compares the full name, case included: "campInfo" is
// found, "campinfo" and "camp" are not. The result points into the table, so the caller must not
// delete it.
const TCatalogueMessage* FindCatalogueMessage(const QString& Name)
{
    // A linear walk is enough for a table this small. The names are compared as Latin-1, so a new
    // entry's name should keep to plain ASCII.
    for (const auto& m : Catalogue)
        if (Name == QLatin1StringView(m.Name))
            return &m;
    // The caller has to test for this before reading Text; the scenario action "catalogue" turns
    // it into a parse error.
    return nullptr;
}

// Builds the message front to back: the opening, the head at item 0, a separator, the parameters
// at item 1, then the closing brackets. With createCall, busy, error 7 and the parameter
// destinationAdress 555 it carries the same function, reason, number and parameter as the table's
// sample, though without a severity unless one is given.
QString OperationFailedText(const QString& Function, const QString& Reason, int ErrorId, const QString& Severity,
                            const QList<QPair<QString, QString>>& Params)
{
    TKeyValueList head;
    // Fixed to false, while the table's sample of this message has true. The key has to be there:
    // the refused variant stateWithoutUnlock shows a state message failing without it.
    head.SetAsBool(QStringLiteral("unLock"), false);
    head.SetAsInteger(QStringLiteral("errorId"), ErrorId);
    // Words as the server writes them; anything else as a literal, which reads the same.
    auto word = [&head](const QString& Key, const QString& Value) {
        // The test looks at the value alone, so the same key can go out bare in one message and
        // quoted in the next. The lambda writes to head by reference and is used only while head
        // exists.
        if (IsVevodavevIdentifier(Value))
            head.SetAsIdentifier(Key, Value);
        else
            head.SetAsLiteral(Key, Value);
    };
    // Function and reason are written whatever they hold; of the three words only severity can
    // drop out.
    word(QStringLiteral("function"), Function);
    word(QStringLiteral("reason"), Reason);
    if (!Severity.isEmpty())
        word(QStringLiteral("severity"), Severity);
    // This opens one brace and one bracket that the return line closes, so nothing may return in
    // between. The separator is added before the branch because an item 1 follows in either case.
    QString text = QStringLiteral(R"({[event~ok~"F"]~operationFailed=[)") + head.APIText() + QLatin1Char('~');
    if (Params.isEmpty()) {
        // An item 1 must exist even without parameters: the refused variant
        // operationFailedHeadOnly, which stops after the head, fails with "List index out of
        // bounds".
        text += QStringLiteral("<>");
    } else {
        TKeyValueList params;
        // Values are quoted whatever they look like, so the number 555 goes out as "555", as in
        // the table's sample.
        for (const auto& [name, value] : Params)
            params.SetAsLiteral(name, value);
        text += params.APIText();
    }
    // Closes first the data list, then the brace around the whole message.
    return text + QStringLiteral("]}");
}

} // namespace ccsim
