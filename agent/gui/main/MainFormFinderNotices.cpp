// The finder's remaining pass-throughs (line status, queue figures, inquiry agents, place-in-queue
// status), the campaign information, the source restrictions after refused directory log-ins, and
// the dialer notices (borrowed from a dialer campaign, returned to it) with their yes/no dialog.
#include "agent/gui/main/MainForm.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/model/ContactU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/dialogs/InformationForm.h"

#include <QPushButton>
#include <QTimer>

namespace
{

// The yes/no notice of a dialer campaign: Yes activates the agent (borrowed) or connects to the
// previous campaign again (returned).
class TYesNoDialerAgentBorrowedFrm : public TInformationFrm
{
public:
    // The text shows only GuiName; DBName is kept for the reconnect that follows a Yes. Both names
    // are copied into members because the answer comes long after the constructor's arguments are
    // gone.
    TYesNoDialerAgentBorrowedFrm(TMainFrm* Main, bool Borrowed, const QString& DBName, const QString& GuiName)
        : TInformationFrm(Main), FMain(Main), isBorrowed(Borrowed), sDbName(DBName), sGuiName(GuiName)
    {
        setObjectName(QStringLiteral("YesNoDialerAgentBorrowedFrm"));
        btnOk->setText(QStringLiteral("Yes"));
        btnCancel->setText(QStringLiteral("No"));
        btnOk->show();
        btnCancel->show();
        btnOk->setDefault(true);
        SetConfirmStyle(true);
        SetLines(isBorrowed ? QStringLiteral("You have been borrowed from Dialer campaign to %1.\nWould you like to activate?")
                                  .arg(GuiName)
                            : QStringLiteral("You have been returned to Dialer campaign.\nWould you like to return to "
                                             "previous campaign %1?")
                                  .arg(GuiName));
    }

protected:
    // The dialog hides first, so it is out of sight while the action or the connection runs. The
    // window's pointers to the notices are cleared before SelfClose, so that a notice arriving
    // from then on is not held back by this one.
    void OkClicked() override
    {
        hide();
        if (FMain) {
            if (isBorrowed) {
                // The lookup may yield null; the notice then closes without activating anything.
                if (TFrmAction* a = FMain->Action(QStringLiteral("actActivate")))
                    a->Execute();
            } else {
                FMain->CampaignConnect(sDbName, sGuiName);
            }
        }
        // The window is tested again because the action just run could have led to its
        // destruction, which would have made the QPointer null.
        if (FMain)
            FMain->DialerAgentBorrowedFormClosed();
        SelfClose();
    }
    // A No changes neither the agent's state nor the campaign; it does only the clean-up that a
    // Yes does too.
    void CancelClicked() override
    {
        hide();
        if (FMain)
            FMain->DialerAgentBorrowedFormClosed();
        SelfClose();
    }

private:
    // A QPointer and not a plain pointer, so that an answer given after the window's destruction
    // finds null.
    QPointer<TMainFrm> FMain;
    bool isBorrowed;
    QString sDbName, sGuiName;
};

} // namespace

void TMainFrm::UpdateLineStatus(const MLineStatus& Msg)
{
    if (IUniFinderPanel* f = UniFinder())
        f->SetDnLineStatus(&Msg.PersonList());
}

// The const is cast away because extracting takes the list out of the message. Code that handles
// the same message after this must not expect to find the list in it.
void TMainFrm::UpdateQueueInfo(const MQueueInfo& Msg)
{
    // The queue list is handed over; without a finder it goes with the message.
    if (IUniFinderPanel* f = UniFinder())
        f->SetQueueInfo(const_cast<MQueueInfo&>(Msg).ExtractQueueInfo());
}

void TMainFrm::UpdateInquiryAgentInfo(const MInquiryAgentInfo& Msg)
{
    if (IUniFinderPanel* f = UniFinder())
        f->SetInquiryAgentInfo(Msg.SubAreaName(), Msg.DomainName(), Msg.Skill(), Msg.AgentsNonPaused(),
                               Msg.ReadyAgents());
}

void TMainFrm::UpdateUnifinderWithPlaceInQueueStatus(const QString& AgentName, int AgentsNonPaused,
                                                     int EstimatedQPos, int TrendValueQTime)
{
    // The core hands the position before the trend; the finder takes the trend first.
    if (IUniFinderPanel* f = UniFinder())
        f->SetAgentQueueInfo(AgentName, AgentsNonPaused, TrendValueQTime, EstimatedQPos);
}

// The campaign panel gets every message; the rest only drives the blinking of a contact that the
// dialer is calling. Without such a contact the method returns early and leaves the timer as it
// is.
void TMainFrm::UpdateCampInfo(const MCampInfo& Msg)
{
    // The cast gives null both for a panel that was not found and for one without this interface,
    // so one test covers both.
    if (auto* dialer = dynamic_cast<IDialerCampaignPanel*>(FindMainPanel(QStringLiteral("DialerCampaign"))))
        dialer->UpdateWithCurrentCampInfo(Msg);
    TCurrentContactList* list = FAgent ? FAgent->CurrentContactList() : nullptr;
    if (!list || !list->DialerCallingContact())
        return;
    QTimer* timer = Timer(QStringLiteral("imgDialerCallingTimer"));
    if (!timer)
        return;
    // A running timer is left alone, since QTimer::start would restart its interval and a quick
    // run of messages could keep it from ever firing. A negative count neither starts nor stops
    // it.
    if (Msg.CallsInProgress() > 0) {
        if (!timer->isActive())
            timer->start();
    } else if (Msg.CallsInProgress() == 0 && timer->isActive()) {
        timer->stop();
        // Frame 0 again, the grid's first cell drawn again.
        SetDialerCallingFrame(0);
    }
}

void TMainFrm::CampaignConnect(const QString& DBName, const QString& GuiName)
{
    if (auto* dialer = dynamic_cast<IDialerCampaignPanel*>(FindMainPanel(QStringLiteral("DialerCampaign")))) {
        // The button is disabled before the connection starts, so no second campaign can be
        // selected meanwhile. Nothing in this method enables it again.
        dialer->SetSelectButtonEnabled(false);
        dialer->CampaignConnect(DBName, GuiName);
    }
}

// Switches the flag off on the user, then narrows the finder's sources. The two steps are
// independent: without a user the flag is skipped but the sources are still narrowed.
void TMainFrm::SetMarvinInvalidUserId()
{
    auto* user = FAgent ? dynamic_cast<TAgentUser*>(FAgent->AgentUser()) : nullptr;
    if (user)
        user->FMarvinEnabled = false;
    // Only a known user with external directories keeps the present sources. With no user the
    // inner condition is false, so its negation lets the narrowing go ahead.
    if (IUniFinderPanel* f = UniFinder(); f && !(user && user->FHasExternalDirectories)) {
        // The set is built from empty and replaces the finder's own, so a source not named here is
        // switched off, even one the user had chosen.
        TPersonDataSources s;
        s.Include(dsAgent);
        s.Include(dsPhoneBook);
        s.Include(dsDomain);
        f->SetSources(s);
    }
}

// Narrower than SetMarvinInvalidUserId: dsDomain goes as well, and external directories make no
// exception.
void TMainFrm::SetCMGInvalidUserId()
{
    if (auto* user = FAgent ? dynamic_cast<TAgentUser*>(FAgent->AgentUser()) : nullptr)
        user->FCMGEnabled = false;
    if (IUniFinderPanel* f = UniFinder()) {
        TPersonDataSources s;
        s.Include(dsAgent);
        s.Include(dsPhoneBook);
        f->SetSources(s);
    }
}

void TMainFrm::SetAdInvalidCredentials(bool Value)
{
    // Stored before the finder is looked for, so the state is remembered with the panel closed
    // too.
    FAdInvalidCredentials = Value;
    if (IUniFinderPanel* f = UniFinder()) {
        TPersonDataSources s;
        s.Include(dsAgent);
        s.Include(dsPhoneBook);
        f->SetSources(s);
    }
}

void TMainFrm::DialerAgentBorrowed(const QString& ServiceName, const QString& ServiceGuiName)
{
    // While a notice of this kind is open, a further one is dropped together with its names. The
    // returned notice has its own pointer, so one of each kind can be open at the same time.
    if (!dialerAgentBorrowedForm)
        ShowDialerNotice(true, ServiceName, ServiceGuiName);
}

void TMainFrm::DialerAgentReturned(const QString& DomainName, const QString& DomainGuiName)
{
    if (!dialerAgentReturnedForm)
        ShowDialerNotice(false, DomainName, DomainGuiName);
}

void TMainFrm::ShowDialerNotice(bool Borrowed, const QString& DBName, const QString& GuiName)
{
    // The pointer is stored before the form is shown, so a notice arriving from then on finds it.
    // The method does not wait for an answer: that comes through OkClicked or CancelClicked, and
    // the form closes itself.
    auto* form = new TYesNoDialerAgentBorrowedFrm(this, Borrowed, DBName, GuiName);
    (Borrowed ? dialerAgentBorrowedForm : dialerAgentReturnedForm) = form;
    form->show();
    form->raise();
    form->activateWindow();
}

void TMainFrm::DialerAgentBorrowedFormClosed()
{
    // Both, whichever closed (a later notice of the other kind opens a new dialog).
    dialerAgentBorrowedForm = nullptr;
    dialerAgentReturnedForm = nullptr;
}

TInformationFrm* TMainFrm::DialerAgentBorrowedForm() const
{
    // The cast down is valid because ShowDialerNotice stores a class derived from TInformationFrm.
    // That class is local to this file, so callers get the base type, or null when no notice is
    // open.
    return static_cast<TInformationFrm*>(dialerAgentBorrowedForm.data());
}

TInformationFrm* TMainFrm::DialerAgentReturnedForm() const
{
    return static_cast<TInformationFrm*>(dialerAgentReturnedForm.data());
}
