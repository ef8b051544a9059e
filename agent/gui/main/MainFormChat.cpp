// The chat window the main window makes, feeds and releases, and what its panels ask of the main
// window (IChatMainFrm).
#include "agent/gui/main/MainForm.h"

#include "agent/gui/chat/ChatForm.h"
#include "agent/gui/writing/QuickTextFormU.h"
#include "agent/gui/writing/SpellCheckFormU.h"

#include "agent/core/QxAgentU.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/ChatU.h"
#include "agent/model/ContactU.h"
#include "agent/session/CurrentUserU.h"

#include "QxCommon/AgentConstantsU.h"

#include <QApplication>

namespace {

// Keeps a chat window beside the main window: makes it at the size and place last stored, passes
// it new entries, typing signs and panel changes, then stores its place and deletes it on release.
// The window is held as a plain widget and cast at each use, so feeding it does nothing while
// there is none. In the other direction its panels and the writing tools ask for rights, cached
// values, languages, names and quick texts, and get an empty answer when there is no session user
// or active contact. The last actions move the focus between the two windows.
TChatMainFrm* ChatForm(QWidget* W) { return qobject_cast<TChatMainFrm*>(W); }

// The index here is the TGluePos value in both directions, so the order must follow the
// enumeration: "Below" is read back as TGluePos(3), and a glue value of 3 is stored as "Below".
const char* const GlueNames[] = {"Left", "Right", "Above", "Below", "None"};

// An unknown name reads as none.
TGluePos GlueFromName(const QString& Name)
{
    // The bound repeats the length of GlueNames by hand and has to change together with it.
    for (int i = 0; i < 5; ++i)
        if (Name == QLatin1String(GlueNames[i]))
            return TGluePos(i);
    return gpNone;
}

} // namespace

// Hands the new window back without storing it in FChatMainFrm; this window is its parent.
QWidget* TMainFrm::CreateChatMainForm(int VisiblePanels)
{
    auto* chat = new TChatMainFrm(this);
    chat->Initialize(VisiblePanels);
    // The size and place the agent left it in: glued to this window's side, or where it was.
    TAgentRegistry r;
    const int width = r.GetChatFormWidth();
    const int height = r.GetChatFormHeight();
    // A stored size below 1 counts as none. Two panels without a stored width give 600, and a
    // missing height gives 350.
    chat->resize(width < 1 ? chat->PanelCount() * 300 : width, height < 1 ? 350 : height);
    MoveGluedFormToPos(chat, GlueFromName(r.GetChatFormGlue()), r.GetChatFormXPos(), r.GetChatFormYPos(), true);
    return chat;
}

void TMainFrm::SaveChatFormPlace(QWidget* Chat)
{
    TAgentRegistry r;
    r.SetChatFormWidth(Chat->width());
    r.SetChatFormHeight(Chat->height());
    int x = 0, y = 0;
    // Fills x and y as well as the glue; which of the two is worth storing depends on the side.
    const TGluePos glue = GetGluePos(Chat, x, y);
    r.SetChatFormGlue(QLatin1String(GlueNames[glue]));
    // Only a coordinate the glue does not decide is written. Glued left or right stores just Y,
    // glued above or below just X, and unglued both; the other value stays in the registry as it
    // was.
    if (glue != gpAbove && glue != gpBelow)
        r.SetChatFormYPos(y);
    if (glue != gpLeft && glue != gpRight)
        r.SetChatFormXPos(x);
}

IChatWindow* TMainFrm::ChatWindow() const { return ChatForm(FChatMainFrm); }

void TMainFrm::ReleaseChatWindow()
{
    QWidget* w = FChatMainFrm;
    if (!w)
        return;
    // Cleared before the shutdown steps, so a call to ChatWindow() made during them finds no
    // window instead of one that is half gone.
    FChatMainFrm.clear();
    // Saved against this window while it is still there.
    SaveChatFormPlace(w);
    if (TChatMainFrm* chat = ChatForm(w))
        chat->Release();
    w->hide();
    // Deleted at once and not by a later event, so the window is gone when this method returns.
    delete w;
}

// An entry for a contact no longer in the current list is dropped. Otherwise the history grows
// even when no chat window is there to show the entry.
void TMainFrm::UpdateChatWithNewEntry(int ContactId, const TChatEntry& Entry)
{
    TQxContact* contact = GetCurrentContact(ContactId);
    if (!contact)
        return;
    if (IChatWindow* chat = ChatWindow())
        chat->DisplayNewEntry(ContactId, Entry);
    // The panel may have gone meanwhile: the contact is looked up again.
    if (TQxContact* c = GetCurrentContact(ContactId))
        c->SetChatHistory(c->ChatHistory() + Entry.GetDisplayText() + QStringLiteral("\r\n"));
}

void TMainFrm::UpdateChatPenStatus(int ContactId, bool IsTyping)
{
    // A typing sign for a hidden window is dropped and not kept for later.
    if (FChatMainFrm && FChatMainFrm->isVisible())
        if (IChatWindow* chat = ChatWindow())
            chat->IndicateActivity(ContactId, IsTyping);
}

void TMainFrm::RefreshChatPanelManagerPanels()
{
    if (IChatWindow* chat = ChatWindow())
        chat->RefreshChatPanelManagerPanels();
}

void TMainFrm::UpdateChatPanelsForState(bool ActivateChatPanels)
{
    IChatWindow* chat = ChatWindow();
    if (!chat)
        return;
    // The active chat comes first, then the one on hold. Without ActivateChatPanels no panel is
    // activated, but the buttons are still brought up to date.
    if (ActivateChatPanels && FAgent) {
        if (TQxContact* active = FAgent->ActiveContact(); active && active->CurrentContactsType() == ctChat)
            chat->ActivatePanel(active->ContactId());
        TCurrentContactList* list = FAgent->CurrentContactList();
        if (TQxContact* held = list ? list->ContactOnhold() : nullptr; held && held->CurrentContactsType() == ctChat)
            chat->ActivatePanel(held->ContactId());
    }
    chat->UpdateAllChatPanelButtons();
}

// Passes two gates before the server is asked: the contact now active must be one the agent can
// leave, and the wanted one must be parked with actActivateContact enabled.
void TMainFrm::ActivateChatContact(int ContactId)
{
    const QString fn = QStringLiteral("ActivateChatContact");
    if (!FAgent)
        return;
    if (TQxContact* active = FAgent->ActiveContact()) {
        if (active->ContactId() == ContactId)
            return;
        const QString source = active->ContactSourceType();
        // Chat and mail contacts can be left, and an ivr contact while afTerminateWrapup is
        // active. Any other source is stopped in this block.
        if (source != QLatin1String("chat") && source != QLatin1String("emailserver")
            && !(source == QLatin1String("ivr") && FAgent->GetFuncIsActive(afTerminateWrapup))) {
            // An agent who may write during a call keeps the call as the active contact, so the
            // request ends here without a message.
            if (HasAccess(alUse, QStringLiteral("writeDuringCall")) && active->Media() == QLatin1String("call")
                && FAgent->GetFuncIsActive(afSendChatEntry))
                return;
            ShowInformation(QString(), QStringLiteral("Activation of contact can not be performed. You must first "
                                                      "park or drop your ongoing call."));
            return;
        }
    }
    TQxContact* chat = GetCurrentContact(ContactId);
    bool request = false;
    // A contact that is unknown or not parked leaves request false and ends in the message below,
    // just as a disabled action does.
    if (chat && (chat->ContactStatus() == csParked || chat->ContactStatus() == csParkedDropped)) {
        LogDebug(fn, QStringLiteral("Parked contact is selected"));
        request = ActivateContactEnabled();
    }
    if (!request) {
        ShowInformation(QString(),
                        QStringLiteral("Activation of contact can not be performed because :\r\n1. You have an active "
                                       "contact that can not be parked\r\n2. You have an active contact and you do not "
                                       "have authorization to park this type of contact"));
        return;
    }
    // Blocks until the request is settled; a failure is only logged and changes nothing here.
    if (!FAgent->SendLockAndWait(std::make_unique<MActivateContact>(ContactId)))
        LogDebug(fn, QStringLiteral("Failed to Activate contact"));
}

void TMainFrm::DropContactFromChat() { actDropContactExecute(); }

void TMainFrm::CoBrowseFromChat()
{
    if (TFrmAction* a = Action(QStringLiteral("actCoBrowse")); a && a->isEnabled())
        a->trigger();
}

TQxContact* TMainFrm::ChatWrapupContact() const { return WrapupContact(); }

TQxContact* TMainFrm::ChatCurrentContact(int ContactId) { return GetCurrentContact(ContactId); }

bool TMainFrm::ActivateContactEnabled() const
{
    const TFrmAction* a = Action(QStringLiteral("actActivateContact"));
    return a && a->isEnabled();
}

bool TMainFrm::QuickTextEnabled() const
{
    const TFrmAction* a = Action(QStringLiteral("actQuickText"));
    return a && a->isEnabled();
}

void TMainFrm::ChatFormActivate() { FormActivate(); }

bool TMainFrm::MainMinimized() const { return isMinimized(); }

QRect TMainFrm::MainFrameRect() const { return frameGeometry(); }

bool TMainFrm::HasUseRight(const QString& Name) const { return HasAccess(alUse, Name); }

int TMainFrm::ChatEntryMaxLength() const
{
    const TAgentUser* u = SessionAgentUser();
    return u ? u->FChatEntryMaxLength : 0;
}

QString TMainFrm::ChatCacheValue(const QString& Section, const QString& Name) const
{
    return GetCacheValue(Section, Name);
}

void TMainFrm::PutChatCacheValue(const QString& Section, const QString& Name, const QString& Value)
{
    PutCache(Section, Name, Value);
}

QStringList TMainFrm::ChatLanguages() const
{
    const TAgentUser* u = SessionAgentUser();
    return u ? u->FLanguages : QStringList();
}

// Made on first use and then kept. The check procedure only sends the words; bad words reach the
// form separately through AddSpellCheckResult.
TSpellCheckForm* TMainFrm::SpellChecker()
{
    if (!FSpellChecker) {
        FSpellChecker = new TSpellCheckForm(this);
        // The language's name: the name part of its entry in the agent's list.
        const auto language = [this](int Index) {
            // Read at each call, so a changed language list takes effect in a form already made.
            // An entry "English=x" gives "English", and an index outside the list gives an empty
            // name.
            const QStringList languages = ChatLanguages();
            return Index >= 0 && Index < languages.size() ? languages[Index].section(QLatin1Char('='), 0, 0) : QString();
        };
        FSpellChecker->SetCheckProc([this, language](int LangIndex, const QStringList& Words) {
            if (FAgent)
                FAgent->Send(std::make_unique<MSpellCheck>(language(LangIndex), Words));
        });
        FSpellChecker->SetAddProc([this, language](int LangIndex, const QString& Word) {
            if (FAgent)
                FAgent->Send(std::make_unique<MAddPersonalWord>(language(LangIndex), Word));
        });
    }
    return FSpellChecker;
}

void TMainFrm::AddSpellCheckResult(const QString& Word, const QStringList& Suggestions)
{
    // A result does not create the form: without one it is dropped.
    if (FSpellChecker)
        FSpellChecker->AddBadWord(Word, Suggestions);
}

QString TMainFrm::AgentGivenName() const
{
    const TAgentUser* u = SessionAgentUser();
    return u ? u->FGivenName : QString();
}

QString TMainFrm::AgentSurName() const
{
    const TAgentUser* u = SessionAgentUser();
    return u ? u->FSurName : QString();
}

QString TMainFrm::ActiveContactValue(const QString& Key) const
{
    TQxContact* c = FAgent ? FAgent->ActiveContact() : nullptr;
    return c ? c->GetUdataValue(Key) : QString();
}

TQuickTextList* TMainFrm::QuickTexts()
{
    TAgentUser* u = SessionAgentUser();
    return u ? u->QuickTextList() : nullptr;
}

QString TMainFrm::WritingCacheValue(const QString& Section, const QString& Name) const
{
    return GetCacheValue(Section, Name);
}

void TMainFrm::PutWritingCacheValue(const QString& Section, const QString& Name, const QString& Value)
{
    PutCache(Section, Name, Value);
}

void TMainFrm::DelWritingCache(const QString& Section) { DelCache(Section); }

void TMainFrm::actQuickTextExecute()
{
    auto* w = new TQuickTextFrm(this);
    // No pointer to the window is kept, so it has to free itself when closed.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->Open(false, nullptr, nullptr, nullptr);
}

void TMainFrm::actSwitchToChatFormExecute()
{
    QWidget* chat = FChatMainFrm;
    // A chat window that is already active is left alone, so the cursor is not pulled out of the
    // field in use.
    if (!chat || chat->isActiveWindow())
        return;
    chat->raise();
    chat->activateWindow();
    if (IChatWindow* c = ChatWindow())
        c->FocusActiveEntryField();
}

void TMainFrm::actSwitchToMainFormExecute()
{
    if (isActiveWindow())
        return;
    raise();
    activateWindow();
}

void TMainFrm::actSwitchWindowExecute()
{
    if (!FChatMainFrm)
        return;
    // Any state other than an active chat window leads to the chat, so this also works when
    // neither window is active.
    if (FChatMainFrm->isActiveWindow())
        actSwitchToMainFormExecute();
    else
        actSwitchToChatFormExecute();
}
