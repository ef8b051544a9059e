#pragma once
// Operation failures the server reports back to the agent: the texts the agent shows for them and
// their handling on the GUI thread (dialog, flags of the main window and the agent user, the
// instant-message conversations, the contact callbacks and the log).
//
// The texts are the agent's own vocabulary for server-side failures, in three layers: a special
// text for known pairs of operation and reason, otherwise a generic text made of an operation
// name and a reason text.

#include <QString>

class TKeyValueList;

enum class TOpFailedSeverity { Major, Minor };

// What the handling reads of an operation-failed event. The parameter list may be none; it stays
// owned by the message.
struct TOpFailure {
    int ErrorId = 0;
    QString Funct;   // the operation's wire name ("createCall")
    QString Reason;  // the reason's wire name ("busy")
    TOpFailedSeverity Severity = TOpFailedSeverity::Major;
    const TKeyValueList* ParameterList = nullptr;
};

// Everything the handling touches outside itself: the main window's flags, callbacks and
// information dialog, and the agent user's attendance-system facts, OCS flag and conversations.
class IOpFailedEnv {
public:
    virtual ~IOpFailedEnv() = default;

    // Main window.
    virtual void SetAdInvalidCredentials(bool Value) = 0;
    virtual void SetMarvinInvalidUserId() = 0;
    virtual void SetCMGInvalidUserId() = 0;
    virtual void AskForContactFailed(int ContactId) = 0;
    virtual void ActivateContactFailed(int ContactId) = 0;
    // The non-blocking information dialog, no caption. Flag 2 shows it while the main window is
    // hidden.
    virtual void ShowInformation(const QString& Text, int Flags) = 0;

    // Agent user.
    virtual QString CustomerAttendanceSystem() const = 0;
    virtual void SetOcsEnabled(bool Value) = 0;
    virtual QString AAPPollNumber() const = 0;
    virtual QString AAPLoginDTMF() const = 0;
    virtual bool HasExternalDirectories() const = 0;
    virtual void AddConversationEntry(const QString& MessageSender, const QString& RemotePartAddress,
                                      const QString& RemotePartDisplayName,
                                      const QString& RemotePartSource, const QString& Text,
                                      bool ConfirmWhenRead, bool IsMessageReceipt) = 0;
};

// The text that stands for "handled, show nothing".
inline const QString OpFailedShowNoMsg = QStringLiteral("*ShowNoMsg*");

// The special text of the failure, empty when none applies. With MaskSecrets the voice-mail
// log-in code reads "***" (the form that goes to the log).
QString OpFailedSpecialText(const TOpFailure& Failure, const IOpFailedEnv& Env, bool MaskSecrets = false);
// The text of a failed service log-in ("setWorkLevel"); empty unless a parameter says the e-mail
// address is missing.
QString OpFailedServiceLoginText(const TKeyValueList* ParameterList);
// The text of a failed activity change for several users.
QString OpFailedMultiUserActivityText(const QString& Funct, const QString& Reason, int ErrorId);
// The operation's name for the generic text; its wire name when it has none.
QString OpFailedOperationName(const QString& Funct);
// The reason's text for the generic text; its wire name when it has none ("unexpectedEvent":
// empty). Funct decides "phoneLineUsed".
QString OpFailedReasonText(const QString& Reason, const QString& Funct);

// The whole handling of an operation-failed event, on the GUI thread. Never raises on what the
// server sent.
void HandleOpFailedMsg(const TOpFailure& Failure, IOpFailedEnv& Env);
