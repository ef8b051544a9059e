/*
 * Holds process-wide factories and callbacks through which the main window and the panels reach
 * each other by interface alone. Setters store a function, and the matching getters look it up or
 * call it; a function that is not set leads to an empty result or no action. One mutex guards the
 * two factory tables, while the mail callbacks are plain statics without it, so they are to be set
 * and called on one thread.
 */
#include "agent/gui/maincores/MainPanelsU.h"

#include "QxCommon/LogU.h"

#include <map>
#include <mutex>

namespace {

// Shared by both factory tables. It is not recursive, so a function that takes it must not be
// called while it is held.
std::mutex gLock;

std::map<TMainPanelKind, TBasePanelClass>& Factories()
{
    // Built on first use, so registering from a static initialiser works in whatever order the
    // files are set up. Callers hold gLock.
    static std::map<TMainPanelKind, TBasePanelClass> table;
    return table;
}

} // namespace

QString MainPanelKindName(TMainPanelKind Kind)
{
    switch (Kind) {
    case TMainPanelKind::mpkFeedback: return QStringLiteral("Feedback");
    case TMainPanelKind::mpkCampaignData: return QStringLiteral("CampaignData");
    case TMainPanelKind::mpkInteractionView: return QStringLiteral("InteractionView");
    case TMainPanelKind::mpkUniFinder: return QStringLiteral("UniFinder");
    case TMainPanelKind::mpkMyContacts: return QStringLiteral("MyContacts");
    case TMainPanelKind::mpkScheduleNewContact: return QStringLiteral("ScheduleNewContact");
    case TMainPanelKind::mpkWeb: return QStringLiteral("URL");
    case TMainPanelKind::mpkPCROverview: return QStringLiteral("PCROverview");
    case TMainPanelKind::mpkChatWindow: return QStringLiteral("ChatWindow");
    case TMainPanelKind::mpkLightReminder: return QStringLiteral("LightReminder");
    case TMainPanelKind::mpkMailWriter: return QStringLiteral("MailWriter");
    case TMainPanelKind::mpkMailReader: return QStringLiteral("MailReader");
    case TMainPanelKind::mpkDialerCampaign: return QStringLiteral("DialerCampaign");
    case TMainPanelKind::mpkWaitingList: return QStringLiteral("WaitingList");
    case TMainPanelKind::mpkMergedWaitingList: return QStringLiteral("MergedWaitingList");
    case TMainPanelKind::mpkDomainState: return QStringLiteral("DomainState");
    case TMainPanelKind::mpkDTMF: return QStringLiteral("DTMF");
    case TMainPanelKind::mpkStatistics: return QStringLiteral("Statistics");
    case TMainPanelKind::mpkAgentStatusOverview: return QStringLiteral("AgentStatusOverview");
    case TMainPanelKind::mpkConversations: return QStringLiteral("Conversations");
    case TMainPanelKind::mpkSms: return QStringLiteral("NewSMS");
    case TMainPanelKind::mpkInfoGuide: return QStringLiteral("InfoGuide");
    case TMainPanelKind::mpkWorkItem: return QStringLiteral("WorkItem");
    case TMainPanelKind::mpkAnswerPortal: return QStringLiteral("AnswerPortal");
    }
    // Reached only by a value outside the enumeration, as the switch names each kind.
    return {};
}

namespace {

std::map<TMainPanelKind, TMainWindowClass>& WindowFactories()
{
    static std::map<TMainPanelKind, TMainWindowClass> table;
    return table;
}

} // namespace

void SetMainWindowFactory(TMainPanelKind Kind, TMainWindowClass Factory)
{
    std::lock_guard lock(gLock);
    if (Factory)
        WindowFactories()[Kind] = std::move(Factory);
    else
        WindowFactories().erase(Kind);
}

// Returns a copy, so the caller runs the factory after the lock is released and the factory may
// itself use these tables. A missing one is not logged, unlike in MainPanelFactory.
TMainWindowClass MainWindowFactory(TMainPanelKind Kind)
{
    std::lock_guard lock(gLock);
    const auto it = WindowFactories().find(Kind);
    return it == WindowFactories().end() ? TMainWindowClass() : it->second;
}

void SetMainPanelFactory(TMainPanelKind Kind, TBasePanelClass Factory)
{
    std::lock_guard lock(gLock);
    // An empty factory removes the entry instead of being stored; HasMainPanelFactory counts keys
    // alone and relies on that.
    if (Factory)
        Factories()[Kind] = std::move(Factory);
    else
        Factories().erase(Kind);
}

bool HasMainPanelFactory(TMainPanelKind Kind)
{
    std::lock_guard lock(gLock);
    return Factories().count(Kind) > 0;
}

TBasePanelClass MainPanelFactory(TMainPanelKind Kind)
{
    {
        // The inner scope releases the lock before Log runs.
        std::lock_guard lock(gLock);
        const auto it = Factories().find(Kind);
        if (it != Factories().end())
            return it->second;
    }
    Log(TLogType::Debug, QStringLiteral("TMainFrm"), QStringLiteral("MainPanelFactory"),
        QStringLiteral("No panel factory for ") + MainPanelKindName(Kind));
    return {};
}

// With a panel this may return before the save is done, so work that depends on it belongs in
// Then. An empty Then is handed to the panel as it is, and skipped when there is no panel.
void SaveMailReplyThen(IMailReplyPanel* Panel, std::function<void()> Then)
{
    if (Panel)
        Panel->SaveToServer(std::move(Then));
    else if (Then)
        Then();
}

namespace {
std::function<void(int)>& MailContactActivator()
{
    static std::function<void(int)> activator;
    return activator;
}
} // namespace

// Whatever the function captures must live until it is replaced, or cleared by passing an empty
// one.
void SetMailContactActivator(std::function<void(int ContactId)> Activator)
{
    MailContactActivator() = std::move(Activator);
}

void ActivateMailContact(int ContactId)
{
    if (MailContactActivator())
        MailContactActivator()(ContactId);
}

namespace {
std::function<IMailReadPanel*(const QString&)>& ReadPanelProvider()
{
    static std::function<IMailReadPanel*(const QString&)> provider;
    return provider;
}
} // namespace

void SetReadPanelProvider(std::function<IMailReadPanel*(const QString& PanelId)> Provider)
{
    ReadPanelProvider() = std::move(Provider);
}

IMailReadPanel* NewReadPanel(const QString& PanelId)
{
    return ReadPanelProvider() ? ReadPanelProvider()(PanelId) : nullptr;
}

namespace
{
TMailSpelling& MailSpelling()
{
    static TMailSpelling spelling;
    return spelling;
}
} // namespace

// Replaces both functions together: a Spelling with only Checker set also clears Languages.
void SetMailSpelling(TMailSpelling Spelling)
{
    MailSpelling() = std::move(Spelling);
}

TSpellCheckForm* MailSpellChecker()
{
    return MailSpelling().Checker ? MailSpelling().Checker() : nullptr;
}

QStringList MailSpellLanguages()
{
    // An empty list does not tell whether no function is set or the function returned no
    // languages.
    return MailSpelling().Languages ? MailSpelling().Languages() : QStringList();
}
