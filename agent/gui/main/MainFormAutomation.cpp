// The window's side of the automation interface: the actions, visibility, pause, save-on-close
// and URL display that the members run, and the hand-over of the agent to the program's
// automation port.
#include "agent/gui/main/MainForm.h"

#include "agent/automation/QxAgentCOMHostU.h"
#include "agent/automation/QxAgentCOMRequestsU.h"
#include "agent/automation/QxAgentCOMStartU.h"
#include "agent/automation/QxAgentCOMU.h"
#include "agent/core/QxAgentU.h"

// Everything runs on the GUI thread: the port sends the members here as requests.
class TMainFrm::TCOMLink final : public ICOMMainWindow {
public:
    TCOMLink(TMainFrm& Frm, TCOMPort& Port) : FFrm(Frm), FPort(Port), FHost(this), FExecutor(FHost) {}

    bool ActionEnabled(const QString& Name) const override
    {
        TFrmAction* a = FFrm.FindAction(Name);
        return a && a->isEnabled();
    }
    bool ExecuteAction(const QString& Name) override
    {
        TFrmAction* a = FFrm.FindAction(Name);
        return a && a->Execute();
    }
    bool Visible() const override { return FFrm.isVisible(); }
    bool PauseAgent() override
    {
        // A pause the server refused is no success to the client either.
        return FFrm.PauseAgent() && !(FFrm.FAgent && FFrm.FAgent->LastWaitRefused());
    }
    void SaveOnClose() override { FFrm.SaveOnClose(); }
    bool ShowURL(const QString& URL, const QString& PanelId, const QString& PanelName) override
    {
        return FFrm.ShowURL(URL, PanelId, PanelName, true, QString(), QString());
    }

    TCOMPort& Port() { return FPort; }
    TCOMExecutor& Executor() { return FExecutor; }

private:
    TMainFrm& FFrm;
    TCOMPort& FPort;
    TAgentCOMHost FHost;
    TCOMExecutor FExecutor;
};

void TMainFrm::TCOMLinkDeleter::operator()(TCOMLink* Link) const
{
    delete Link;
}

void TMainFrm::AttachAutomation()
{
    auto* port = dynamic_cast<TCOMPort*>(FFacades.Automation);
    if (!port || !FAgent || FCOMLink)
        return;
    FCOMLink.reset(new TCOMLink(*this, *port));
    port->SetAgent(FAgent, &FCOMLink->Executor());
    // The answers of MethodEnabled are read ahead on this thread, so a client's question needs no
    // trip here: every change of an action's Enabled reads them again (the agent's functions
    // change only with the state messages, before each of which the port reads them itself).
    for (TFrmAction* a : FActions)
        connect(a, &QAction::enabledChanged, this, [this] {
            if (FCOMLink)
                FCOMLink->Port().RefreshMethodStates();
        });
    port->UseMethodSnapshot(true);
}

void TMainFrm::DetachAutomation()
{
    if (!FCOMLink)
        return;
    TCOMPort& port = FCOMLink->Port();
    port.UseMethodSnapshot(false);
    port.SetAgent(nullptr, nullptr);
    FCOMLink.reset();
}

void TMainFrm::AutomationCloseDecision(bool CanClose)
{
    if (FFacades.Automation)
        FFacades.Automation->Terminate(CanClose);
}
