#pragma once
// What a function list decides about the mail panels of the function area: whether the read
// panel R of the active contact's mail and its reply panel W are kept and updated, protected
// during a consultation, closed, or closed and opened for another contact; which of them may be
// edited, reply or send. The window gathers the facts, asks here and carries the answer out.

#include "agent/model/ContactU.h"

#include "QxCommon/MailClassesU.h"

#include <QString>

#include <optional>

// A contact as the mail rules read it.
struct TMailContactFacts {
    bool Exists = false;
    int ContactId = 0;
    TCurrentContactsType Type = ctUnknown;
    bool Email = false;         // an e-mail (no work item)
    bool FacebookEmail = false; // sent from Facebook's mail address
    bool WorkItem = false;
    QString OrigSourceType;     // "origContactSourceType" ("emailserver")
    int PairedContactId = 0;
    QString Entrance;           // the mail account it came in on

    static TMailContactFacts Of(const TQxContact* Contact);
};

// The functions of the list that the mail rules read.
struct TMailFunctions {
    bool SendMail = false;
    bool SendReplyMail = false;
    bool ShowMail = false;
    bool ShowMailReply = false;
    bool PauseAgent = false;
    bool Feedback = false;
};

struct TMailPanelsFacts {
    TMailFunctions Functions;
    TMailContactFacts Active;      // C
    bool ReadExists = false;       // R
    int ReadContactId = 0;
    bool ReadMimeLoaded = false;
    TMailContactFacts Shown;       // P: the current contact R shows (Exists false when gone)
    bool WriteExists = false;      // W
    bool AnySender = false;        // the agent has a mail sender account
    bool SenderForEntrance = false;     // ... the account of C's "Entrance"
    bool SenderForOpenEntrance = false; // ... of C's "Entrance" when C is an e-mail, else any
    bool WriteDuringCall = false;  // access function "writeDuringCall"
    bool AcceptContactEnabled = false; // another contact waits to be accepted
    bool OpenReplySetting = false;     // client setting "email_open_reply"
    bool AcceptEmailInitiated = false; // the e-mail was answered automatically
};

enum class TMailPanelsRoute {
    Update,  // R shows the contact worked on: UpdateOpenMailPanels
    Reopen,  // R and W close, the panels open for C
    Protect, // a consultation about R's mail: W may neither send nor close
    Close,   // R and W close
};

struct TMailPanelsPlan {
    bool WriteMailEnabled = false;
    TMailPanelsRoute Route = TMailPanelsRoute::Close;
    // R and W are shown (the e-mail itself, with pauseAgent).
    bool Show = false;
    // W's TryActOnChange after the update.
    std::optional<bool> TryActOnChange;
};

TMailPanelsPlan PlanMailPanels(const TMailPanelsFacts& Facts);

// UpdateOpenMailPanels: the open panels' rights.
struct TOpenPanelsUpdate {
    bool Allowed = false;
    bool ReadReadOnly = false;
    bool ReadCanReply = false;
    // "email_open_reply" after an automatic answer: the flag is consumed, and without W the
    // reply opens.
    bool ConsumeAcceptEmailInitiated = false;
    bool OpenReply = false;
    bool WriteReadOnly = false;
    bool WriteCanSend = false;
};

TOpenPanelsUpdate PlanUpdateOpenMailPanels(const TMailPanelsFacts& Facts);

// OpenMailPanels: R made for C (with showMail) and W made for R (with showMailReply).
struct TOpenMailPanelsPlan {
    bool CreateRead = false;
    bool Facebook = false;     // the new R pops its HTML at once
    bool SetReadFlags = false; // R (existing or new) gets ReadOnly and CanReply
    bool ReadReadOnly = false;
    bool ReadCanReply = false;
    bool CreateWrite = false;
    bool ConfigureWrite = false; // W (existing or new) gets ReadOnly, CanSend, AllowClose
    bool WriteReadOnly = false;
    bool WriteCanSend = false;
};

TOpenMailPanelsPlan PlanOpenMailPanels(const TMailPanelsFacts& Facts);

// A new read panel's attachment mode by the configuration "emailAttachmentWarning".
TAttMode MailAttachmentMode(const QString& AttachmentWarning);
