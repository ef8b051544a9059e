#pragma once
// The Competence tab's rules without widgets: the grid's rows (queues and skills of a sub-area,
// the personal queue, favourites, search words), the queue-placement test, the buttons, the
// hints, which figures are asked for and how they are shown.

#include "agent/model/ContactU.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The show mode's radio buttons.
enum TCompShowMode { csmAll, csmSkills, csmQueues, csmQueueable };

// The figure a server reports when it does not know it.
inline constexpr int CompUnknownFigure = -2147483647;

// A queue as the tab reads it (words as received: media "email", direction "incoming", ...).
struct TCompQueue {
    QString DBName, GuiName, Media, Direction, Distribution, InquiryInfo;
    bool Static = true;
    bool ShowAtInquiry = true;
    // The inquiry info text, or the GUI name when there is none.
    QString AlternateText() const { return InquiryInfo.isEmpty() ? GuiName : InquiryInfo; }
};

struct TCompSkill {
    QString DBName, GuiName;
};

// The contact the tab acts on (the main contact of the current-contact list, else the active one).
struct TCompContact {
    bool Present = false;
    TCurrentContactsType Type = ctUnknown;
    QString Media;
};

// Queue placement: active (one of the place-in-queue functions) and the rights for calls and chats.
struct TCompPlacement {
    bool Active = false;
    bool CanEnQCall = false;
    bool CanEnQChat = false;
};

// Whether the contact may be placed in the queue.
bool CompCanPlaceInQueue(const TCompPlacement& P, const TCompContact& Contact, const TCompQueue* Queue);

// The agent's personal queue as a row object (database name the agent's user name).
TCompQueue CompPersonalQueue(const QString& UserName);
inline const QString CompPersonalQueueName = QStringLiteral("- Personal queue/waiting list -");

// The search text's words: split at blanks, lower case, without duplicates.
QStringList CompSearchWords(const QString& Text);
// Every word begins a word of the name followed by the inquiry info text (case-insensitive).
bool CompWordsMatch(const QStringList& Words, const QString& Name, const QString& Info);

enum TCompRowKind { crkQueue, crkPersonal, crkSkill };
struct TCompRow {
    TCompRowKind Kind = crkQueue;
    QString DBName;
    // The four columns: "0" favourite / "1"; media, direction and distribution; name; description.
    QString Star, Type, Name, Description;
    int Source = -1; // index into the input's queues or skills; -1 for the personal queue
};

struct TCompFillInput {
    TCompShowMode Mode = csmAll;
    bool QueueableEnabled = true;
    QString SearchText;
    TCompContact Contact;
    TCompPlacement Placement;
    QString UserName;
    QList<TCompQueue> Queues;
    QList<TCompSkill> Skills;
    QStringList FavouriteQueues, FavouriteSkills;
};
QList<TCompRow> CompetenceRows(const TCompFillInput& In);

// The row to mark again: the last row (from the bottom up to row 0) whose database name is
// Preferred; -1 when none (the top).
int CompRowToMark(const QList<TCompRow>& Rows, const QString& Preferred);

// Toggles a favourite name in the list (added at the end, or removed); the new star text.
QString CompToggleFavourite(QStringList& Favourites, const QString& DBName);

// A figure's text: empty when unknown.
QString CompFigureText(int Value);
// A queue time in seconds as "mm:ss" ("hh:mm:ss" with hours); empty when unknown.
QString CompQueueTimeText(int Seconds);
// The parameters a queue figure request names.
QStringList CompQueueFigureParameters();

// The three to-queue texts for a reply: shown only with the grid in the focus role and the queue
// found in the reply, else "-".
struct TCompQueueFigures {
    QString Available = QStringLiteral("-"), QueueTime = QStringLiteral("-"), QueuePos = QStringLiteral("-");
};
TCompQueueFigures CompQueueFigures(bool Shown, int Available, int QueueTimeSeconds, int QueuePos);

// The agent figures' request: sub-area, skill and queue names; none (the labels "-") while the
// tab is active with the search edit in the focus role.
struct TCompAgentRequest {
    QString SubArea, Skill, Domain;
};
std::optional<TCompAgentRequest> CompAgentRequest(bool CompTabActive, int Target, const QString& SubAreaDBName,
                                                  int SubAreaIndex, const QString& QueueDBName,
                                                  const QString& SkillDBName);
// Whether a reply's agent figures belong to what the tab shows.
bool CompAgentReplyMatches(const QString& ReplySubArea, const QString& ReplyDomain, const QString& ReplySkill,
                           const QString& SelectedSubArea, const QString& MarkedQueue, const QString& MarkedSkill);

// The buttons of the tab.
struct TCompButtonInput {
    TCompContact Contact;
    bool LightMode = false;
    bool CreateCallOrInquiry = false; // afCreateCall or afInitiateInquiry active
    int Target = 1;                   // 0 sub-area box, 1 search edit, 2 grid
    bool RowMarked = false;
    TCompRowKind MarkedKind = crkQueue;
    bool CanCallInqByReq = false;
    bool CanPlaceMarked = false; // CompCanPlaceInQueue for the active contact and the marked queue
    bool CanHaveDefaultBtn = false;
};
struct TCompButtons {
    bool QueueableEnabled = false;
    bool Call = false;
    bool ToQueue = false;
    bool CallDefault = false;
};
TCompButtons CompetenceButtons(const TCompButtonInput& In);

// The hints of the call and to-queue buttons.
struct TCompHintInput {
    int Target = 1;
    int SubAreaIndex = 0;
    QString SubAreaText;
    bool RowMarked = false;
    TCompRowKind MarkedKind = crkQueue;
    QString QueueAlternateText, QueueDistribution, SkillName;
    bool InitiateInquiry = false;
};
struct TCompHints {
    std::optional<QString> ToQueue; // none: unchanged
    QString Call;                   // empty: cleared
};
TCompHints CompetenceHints(const TCompHintInput& In);
