#include "agent/gui/chat/ChatForm.h"

#include "agent/gui/chat/ChatFrame.h"
#include "agent/gui/chat/ChatMainFrmIntf.h"

#include "agent/model/ChatU.h"
#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/ContactU.h"

#include "agent/gui/writing/QuickTextSelectorFormU.h"

#include "gui/panels/PageControlExU.h"
#include "gui/panels/PanelManagerU.h"

#include <QApplication>

#include "QxCommon/LogU.h"
#include "platform/winmsg/WinMsg.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>



TChatMainFrm::TChatMainFrm(QWidget* Parent)
    : TRollUpForm(Parent),
      pmChat(new TPanelManager(this)),
      pumChatList(new QMenu(this)),
      actShowChatList(new QAction(this))
{
    pumChatList->setObjectName(QStringLiteral("pumChatList"));
    actShowChatList->setObjectName(QStringLiteral("actShowChatList"));
    actShowChatList->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    actShowChatList->setShortcutContext(Qt::WindowShortcut);
    addAction(actShowChatList);
    connect(actShowChatList, &QAction::triggered, this, [this] { actShowChatListExecute(); });
    pmChat->OnGuiModeChange = [this](TGuiMode Mode, int W, int H) { GuiModeChange(Mode, W, H); };
    // A tab switched to starts that panel's activation.
    pmChat->OnPageControlChange = [this](TPageControlEx* Sender) {
        if (TTabSheet* page = Sender ? Sender->ActivePage() : nullptr)
            if (auto* panel = qobject_cast<TChatFrm*>(pmChat->PanelOf(page)))
                panel->PanelEnter();
    };
    // The rolled-up window is its caption and the tab row.
    SetSmallHeight(0);
    OnRollUp = [this](TRollUpForm*) { pmChat->SetGuiMode(RolledUp() ? gmMin : gmMax); };
    setObjectName(QStringLiteral("ChatMainFrm"));
    setWindowTitle(QStringLiteral("Ixo Vazad - Chat"));
    pmChat->setObjectName(QStringLiteral("pmChat"));
    pmChat->SetHideWhenEmpty(false);
    // How panels are titled; a failed read leaves the built-in entrance (logged).
    FChatEntrances = TChatEntranceList::CreateFromDB(SessionUserName());
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(pmChat);
    if (IChatMainFrm* m = ChatMainFrm(); m && m->QuickTextEnabled())
        FQTSelectorForChat = new TQTSelectForm(this);
}

TChatMainFrm::~TChatMainFrm() = default;

void TChatMainFrm::Initialize(int PanelCount)
{
    FPanelCount = PanelCount;
    pmChat->Initialize(PanelCount);
    pmChat->SetPanelMinWidth(282);
}

int TChatMainFrm::ChatCount() const { return pmChat->Count(); }

TChatFrm* TChatMainFrm::Panel(int ContactId) const
{
    return qobject_cast<TChatFrm*>(pmChat->GetPanel(PanelName(ContactId), false));
}

TChatFrm* TChatMainFrm::ActivePanel() const { return FActivePanelId ? Panel(FActivePanelId) : nullptr; }

void TChatMainFrm::ActivatePanel(int ContactId)
{
    if (ContactId != FActivePanelId) {
        pmChat->SetGuiMode(gmMax);
        FActivePanelId = ContactId;
        IChatMainFrm* m = ChatMainFrm();
        TQxContact* contact = m ? m->ChatCurrentContact(ContactId) : nullptr;
        TChatFrm* panel = Panel(ContactId);
        if (!panel) {
            panel = qobject_cast<TChatFrm*>(
                pmChat->RegisterPanel(PanelClass<TChatFrm>(), PanelName(ContactId), nullptr, ppRRBal, true));
            if (!panel)
                return;
            panel->SetContactId(ContactId);
            QString title;
            if (contact) {
                panel->SetClientName(contact->GetUdataValue(QStringLiteral("customerName")));
                if (const TChatEntrance* e
                    = FChatEntrances->FindEntrance(contact->GetUdataValue(QStringLiteral("Entrance")))) {
                    title = contact->GetUdataValueGUIName(e->ChatTitleKey());
                    panel->SetSubject(contact->GetUdataValueGUIName(e->ChatSubjectKey()));
                }
                if (!contact->ChatHistory().isEmpty())
                    panel->SetLogText(contact->ChatHistory());
            }
            // Numbered over the window's life.
            panel->SetCaption(title.left(20) + QLatin1Char('_') + QString::number(++FChatCount));
        }
        const TContactStatus s = contact ? contact->ContactStatus() : csActive;
        panel->SetActive(s != csParked && s != csDropped && s != csParkedDropped);
        if (panel->Hidden())
            pmChat->ShowPanel(panel);
    }
    if (TChatFrm* active = ActivePanel())
        active->UpdateButtons();
}

void TChatMainFrm::DeactivatePanel(int ContactId)
{
    FActivePanelId = 0;
    if (TChatFrm* panel = Panel(ContactId))
        panel->SetActive(false);
}

void TChatMainFrm::ClosePanel(int ContactId)
{
    pmChat->UnregisterPanel(PanelName(ContactId));
    if (FActivePanelId == ContactId)
        FActivePanelId = 0;
}

void TChatMainFrm::DisplayNewEntry(int ContactId, const TChatEntry& Entry)
{
    if (TChatFrm* panel = Panel(ContactId))
        panel->DisplayNewEntry(Entry.Source(), Entry.TimeStamp(), Entry.Alias(), Entry.Msg());
}

void TChatMainFrm::IndicateActivity(int ContactId, bool IsTyping)
{
    if (TChatFrm* panel = Panel(ContactId))
        panel->SetIsTyping(IsTyping);
}

void TChatMainFrm::UpdateAllChatPanelButtons()
{
    for (int i = 0; i < pmChat->Count(); ++i)
        if (auto* panel = qobject_cast<TChatFrm*>(pmChat->GetPanel(i)))
            panel->UpdateButtons();
}

void TChatMainFrm::RefreshChatPanelManagerPanels()
{
    IChatMainFrm* m = ChatMainFrm();
    bool ok = false;
    int count = m ? m->ChatClientConfig(QStringLiteral("max_vis_chat_pan")).toInt(&ok) : 0;
    if (!ok)
        count = 2;
    // The manager rebuilds its columns when the message comes.
    winmsg::PostMessage(pmChat->Handle(), winmsg::WM_USER + 2, 0, count);
    FPanelCount = count;
}

void TChatMainFrm::GuiModeChange(TGuiMode Mode, int, int)
{
    // Rolled first, then sized: rolling up after the mode's size would keep the strip's height as
    // the height to roll down to.
    SetRolledUp(Mode == gmMin);
    FApplyingMode = true;
    setMaximumHeight(QWIDGETSIZE_MAX);
    setMinimumHeight(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    if (Mode == gmMin) {
        const int h = pmChat->TabHeight();
        resize(width(), h);
        setMinimumHeight(h);
        setMaximumHeight(h);
    } else if (Mode == gmMax || Mode == gmHide) {
        int h = FSavedFrmHeight;
        if (h == 0) {
            const int pm = pmChat->height();
            h = pm <= 0 ? 382 : pm < 350 ? 354 : pm + 4;
        }
        resize(width(), h);
        // The bottom stays on the screen.
        if (QScreen* s = screen()) {
            const int bottom = s->geometry().bottom();
            if (frameGeometry().bottom() > bottom)
                move(x(), std::max(0, y() - (frameGeometry().bottom() - bottom)));
        }
    }
    FApplyingMode = false;
}

void TChatMainFrm::resizeEvent(QResizeEvent* Event)
{
    TRollUpForm::resizeEvent(Event);
    // The height to come back to after rolling down: the user's, not the mode's.
    if (!RolledUp() && !FApplyingMode && isVisible())
        FSavedFrmHeight = height();
}

void TChatMainFrm::pumChatListPopup()
{
    Log(TLogType::Error, QStringLiteral("TChatMainFrm"), QStringLiteral("pumChatListPopup"),
        QStringLiteral("Creating list of parked chats"));
    pumChatList->clear();
    IChatMainFrm* m = ChatMainFrm();
    for (int i = 0; i < pmChat->Count(); ++i) {
        auto* panel = qobject_cast<TChatFrm*>(pmChat->GetPanel(i));
        if (!panel || panel->ContactId() == FActivePanelId)
            continue;
        TQxContact* c = m ? m->ChatCurrentContact(panel->ContactId()) : nullptr;
        const bool parked = c && (c->ContactStatus() == csParked || c->ContactStatus() == csParkedDropped);
        QAction* item = pumChatList->addAction(panel->Caption());
        item->setData(panel->objectName());
        item->setEnabled(parked && m->ActivateContactEnabled());
        const QString name = panel->objectName();
        connect(item, &QAction::triggered, this, [this, name] { ChatSelected(name); });
    }
    if (!pumChatList->isEmpty()) {
        auto* heading = new QAction(QStringLiteral("Switch to:"), pumChatList);
        heading->setObjectName(QStringLiteral("miSwitchTo"));
        pumChatList->insertAction(pumChatList->actions().first(), heading);
    }
}

void TChatMainFrm::ChatSelected(const QString& Name)
{
    const QString fn = QStringLiteral("ChatSelected");
    Log(TLogType::Error, QStringLiteral("TChatMainFrm"), fn, QStringLiteral("chat selected"));
    Log(TLogType::Error, QStringLiteral("TChatMainFrm"), fn, QStringLiteral("chat name is"), {Name});
    auto* panel = qobject_cast<TChatFrm*>(pmChat->GetPanel(Name, false));
    if (IChatMainFrm* m = ChatMainFrm(); m && panel)
        m->ActivateChatContact(panel->ContactId());
}

void TChatMainFrm::actShowChatListExecute()
{
    pumChatListPopup();
    pumChatList->popup(pos() + QPoint(25, 25));
}

void TChatMainFrm::contextMenuEvent(QContextMenuEvent* Event)
{
    pumChatListPopup();
    pumChatList->popup(Event->globalPos());
}

void TChatMainFrm::HidePanelHints(int First)
{
    for (int i = First; i < pmChat->Count(); ++i)
        if (auto* panel = qobject_cast<TChatFrm*>(pmChat->GetPanel(i)))
            panel->OnDeactivate();
}

void TChatMainFrm::moveEvent(QMoveEvent* Event)
{
    TRollUpForm::moveEvent(Event);
    // A balloon does not follow a moving window.
    HidePanelHints(0);
}

void TChatMainFrm::FocusActiveEntryField()
{
    if (TChatFrm* panel = ActivePanel())
        panel->FocusOnEntryField();
}

void TChatMainFrm::closeEvent(QCloseEvent* Event)
{
    // Only the main window lets it go.
    if (FReleased)
        Event->accept();
    else
        Event->ignore();
}

void TChatMainFrm::changeEvent(QEvent* Event)
{
    if (Event->type() == QEvent::ActivationChange && isActiveWindow())
        if (IChatMainFrm* m = ChatMainFrm())
            m->ChatFormActivate();
    if (Event->type() == QEvent::ActivationChange && !isActiveWindow() && FQTSelectorForChat
        && QApplication::activeWindow() != FQTSelectorForChat)
        FQTSelectorForChat->FormHide();
    if (Event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        HidePanelHints(1);
    TRollUpForm::changeEvent(Event);
}
