#pragma once
// Which picture stands for a contact or a domain: the image index the current-contacts grid
// draws, the icon a contact, a waiting-list contact or a domain row is shown with, and the
// image list and index each icon is made from when the main window starts. Tables only: the
// window owns the pictures.

#include "agent/model/ContactU.h"
#include "agent/model/DomainU.h"

#include <QString>

// The window's icon objects, one per contact and domain kind (and the work levels' four).
enum class TContactIcon {
    None,
    IncCall, OutCall, IncEmail, CampCallStarted, IncCallExn,
    IncCallPush, OutCallPush, IncEmailPush, CampCallStartedPush, CampCallStoppedPush, IncChatPush,
    IncCallPull, OutCallPull, IncEmailPull, CampCallStartedPull, CampCallStoppedPull,
    IncChat, IncChatPull, CampDialerStarted, CampDialerStopped, AgentToAgentIn, AgentToAgentOut,
    IncWorkItem, IncWorkItemPull, IncFacebook, IncTweet, IncTweetPull, OutSMS,
    DialerCalling,
    Private, Inquiry, Queue, LoggedOut,
    Count
};

// The image list an icon is taken from.
enum class TContactIconList { CurrentContacts, DialerCalling, WorkLevel };

struct TContactIconSource {
    TContactIconList List = TContactIconList::CurrentContacts;
    int Index = -1; // -1 for None
};

// Where the icon's picture comes from when the window loads its icons.
TContactIconSource ContactIconSource(TContactIcon Icon);
// The icon field's name ("FIncCallPush"), for log lines and tests.
QString ContactIconName(TContactIcon Icon);

// What decides a contact's picture.
struct TContactIconFacts {
    TCurrentContactsType Type = ctUnknown;
    QString Distribution; // "push", "pull", "extension" or anything else
    bool TwitterWorkItem = false;
    bool FacebookWorkItem = false;
    bool WorkItem = false; // any work item, Twitter and Facebook ones included
    bool FacebookEmail = false;

    static TContactIconFacts Of(const TQxContact& Contact);
};

// The grid's image index of a contact; -1 for none.
int ContactImageIndex(const TContactIconFacts& Contact);
// The overlays drawn over a contact's picture.
inline constexpr int WrapupOverlayImage = 18;       // in wrap-up, dropped or parked-dropped
inline constexpr int ReplyRecipientOverlayImage = 28; // "emailReplyRecipients" set

// The icon of a current contact.
TContactIcon ContactIcon(const TContactIconFacts& Contact);
// The icon of a waiting-list contact by its domain (nullptr: the domain is not the agent's).
TContactIcon WaitingListContactIcon(const TDomain* Domain);
// The icon of a domain row by its words; the first match of the table counts.
TContactIcon DomainIcon(const QString& Media, const QString& Direction, const QString& Distribution,
                        const QString& Status);
// The image index of a domain by its media, direction and distribution; -1 for none.
int DomainImageIndex(TDomainMedia Media, TDomainDirection Direction, TDomainDistr Distribution);
