// The host through which the feedback panel (agent/gui/mainpanels) reaches this window and the
// session. Installed at creation, cleared first when the window goes.
#include "agent/gui/main/MainForm.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/mainpanels/MainPanelHostU.h"
#include "agent/gui/writing/QuickTextSelectorFormU.h"

#include <QPointer>
#include "agent/model/AreaU.h"
#include "agent/model/DomainU.h"
#include "agent/session/CurrentUserU.h"

#include <QApplication>

namespace
{

// Adapts the main window to the interface through which panels call back, mostly by forwarding
// each request to the window. The window owns the host, while a global pointer tells the panels
// which host is current. Installing creates the host and then publishes it; removing withdraws the
// pointer but leaves the object alive. The host keeps a plain pointer to the window, so it must
// not be called after the window is gone.
class TMainFrmPanelHost : public IMainPanelHost
{
public:
    explicit TMainFrmPanelHost(TMainFrm* Frm) : FFrm(Frm) {}
    ~TMainFrmPanelHost() override
    {
        if (MainPanelHost() == this)
            SetMainPanelHost(nullptr);
    }
    TQxAgent* Agent() const override { return FFrm->Agent(); }
    TQxContact* GetCurrentContact(int ContactId) override { return FFrm->GetCurrentContact(ContactId); }
    TCachedFeedbacks& FeedbackCache() override { return FFrm->FeedbackCache(); }
    QString UserName() const override { return FFrm->PanelHostUserName(); }
    // Pairs of database name and display name, in list order; empty without an agent user,
    // organisation area or list of subareas. A static "call" domain is kept if "outgoing" but
    // skipped if "incoming", and both comparisons are case-sensitive.
    std::vector<std::pair<QString, QString>> RescheduleDomains() const override
    {
        std::vector<std::pair<QString, QString>> out;
        const TAgentUser* u = FFrm->SessionAgentUserForPanels();
        TSubArea* all = u && u->MyOrgArea() ? u->MyOrgArea()->AllSubArea() : nullptr;
        if (!all)
            return out;
        for (int i = 0; i < all->Domains().Count(); ++i)
            if (const auto* d = dynamic_cast<const TDomain*>(all->Domains().Objects(i));
                d && d->DynamicType() == ddtStatic && d->Media() == QLatin1String("call") &&
                d->Direction() == QLatin1String("outgoing"))
                out.emplace_back(d->DBName(), d->GuiName());
        return out;
    }
    // Now is overwritten even when the result is false, so callers must check the result before
    // using it.
    bool DateTimeGetNow(QDateTime& Now) const override
    {
        Now = FFrm->ServerDateTime();
        return Now.isValid();
    }
    void ShowInformation(const QString& Text) override { FFrm->ShowInformation(QString(), Text); }
    void OpenAnnouncedDomain() override { FFrm->OpenAnnouncedDomain(); }
    void ActivateEmailContact(int ContactId) override { FFrm->ActivateEmailContact(ContactId); }
    // The window hands out a const user but the interface wants a mutable one; null when the
    // session has no such user.
    TAgentUser* AgentUser() const override { return const_cast<TAgentUser*>(FFrm->SessionAgentUserForPanels()); }
    bool MainMinimized() const override { return FFrm->isMinimized(); }
    bool ApplicationActive() const override { return QApplication::applicationState() == Qt::ApplicationActive; }
    void ShowBalloonNewEntry(const QString& Alias, const QString& Text) override
    {
        FFrm->ShowBalloonNewEntry(Alias, Text);
    }
    void ScheduleNewContact(QObject* Sender) override { FFrm->actScheduleNewContactExecute(Sender); }
    TQTSelectForm* QTSelectorForMain() override
    {
        // Made at the first use, a child of the window (it goes with it).
        if (!FSelector)
            FSelector = new TQTSelectForm(FFrm);
        return FSelector;
    }

private:
    TMainFrm* FFrm;
    // Clears itself when the window deletes the selector, so no dangling pointer is returned.
    QPointer<TQTSelectForm> FSelector;
};

} // namespace

void TMainFrm::InstallMainPanelHost()
{
    FMainPanelHost = std::make_unique<TMainFrmPanelHost>(this);
    // Must follow the assignment: replacing an earlier host runs its destructor, which resets the
    // global pointer if it was still current.
    SetMainPanelHost(FMainPanelHost.get());
}

void TMainFrm::RemoveMainPanelHost()
{
    // A host that something else has since published stays in place.
    if (MainPanelHost() == FMainPanelHost.get())
        SetMainPanelHost(nullptr);
}

QString TMainFrm::PanelHostUserName() const
{
    const TAgentUser* u = SessionAgentUser();
    return u ? u->UserName() : QString();
}

const TAgentUser* TMainFrm::SessionAgentUserForPanels() const
{
    return SessionAgentUser();
}
