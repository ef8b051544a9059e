#include "agent/gui/chat/ChatForm.h"

#include "agent/gui/chat/ChatFrame.h"
#include "agent/gui/chat/ChatMainFrmIntf.h"

#include "agent/model/ChatU.h"
#include "agent/model/ContactU.h"

#include "agent/gui/writing/QuickTextSelectorFormU.h"

#include "gui/panels/PanelManagerU.h"

#include <QApplication>

#include <QCloseEvent>
#include <QVBoxLayout>

#include <optional>

namespace {

// A chat entrance: the contact-data keys of a panel's title and subject.
struct TEntranceKeys {
    QString Title;
    QString Subject;
};

// The entrance every agent has: title from "Cid", subject from "Entrance".
std::optional<TEntranceKeys> FindEntrance(const QString& Name)
{
    if (Name == QLatin1String("Ordinarie"))
        return TEntranceKeys{QStringLiteral("Cid"), QStringLiteral("Entrance")};
    return std::nullopt;
}

} // namespace

TChatMainFrm::TChatMainFrm(QWidget* Parent) : QWidget(Parent, Qt::Tool), pmChat(new TPanelManager(this))
{
    setObjectName(QStringLiteral("ChatMainFrm"));
    setWindowTitle(QStringLiteral("Ixo Vazad - Chat"));
    pmChat->setObjectName(QStringLiteral("pmChat"));
    pmChat->SetHideWhenEmpty(false);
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
                if (const auto keys = FindEntrance(contact->GetUdataValue(QStringLiteral("Entrance")))) {
                    title = contact->GetUdataValueGUIName(keys->Title);
                    panel->SetSubject(contact->GetUdataValueGUIName(keys->Subject));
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
    // Rebuilt by the main window with the count it computes (Initialize).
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
    QWidget::changeEvent(Event);
}
