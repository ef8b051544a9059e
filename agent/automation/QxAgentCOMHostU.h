#pragma once
// The automation requests' view of the agent (the current agent object and its server link) and
// of the main window (its actions and the few operations the requests call). The agent's half is
// here; the main window supplies its own half.

#include "agent/automation/QxAgentCOMRequestsU.h"

#include <QString>

// The main window as the automation requests reach it (GUI thread).
class ICOMMainWindow {
public:
    virtual ~ICOMMainWindow() = default;
    // By name ("actAnswer"); an unknown action is disabled.
    virtual bool ActionEnabled(const QString& Action) const = 0;
    // As if the user chose it; true when it was enabled and its handler ran.
    virtual bool ExecuteAction(const QString& Action) = 0;
    virtual bool Visible() const = 0;
    virtual bool PauseAgent() = 0;
    virtual void SaveOnClose() = 0;
    // With the panel focused, no post data and no headers.
    virtual bool ShowURL(const QString& URL, const QString& PanelId, const QString& PanelName) = 0;
};

class TAgentCOMHost : public IAgentCOMHost {
public:
    // Window: none until the main window exists (SetMainWindow).
    explicit TAgentCOMHost(ICOMMainWindow* Window = nullptr) : FWindow(Window) {}
    void SetMainWindow(ICOMMainWindow* Window) { FWindow = Window; }

    bool HasMainWindow() const override { return FWindow != nullptr; }
    bool ActionEnabled(const QString& Action) const override { return FWindow && FWindow->ActionEnabled(Action); }
    bool ExecuteAction(const QString& Action) override { return FWindow && FWindow->ExecuteAction(Action); }
    bool MainWindowVisible() const override { return FWindow && FWindow->Visible(); }
    bool PauseAgent() override { return FWindow && FWindow->PauseAgent(); }
    void SaveOnClose() override
    {
        if (FWindow)
            FWindow->SaveOnClose();
    }
    bool ShowURL(const QString& URL, const QString& PanelId, const QString& PanelName) override
    {
        return FWindow && FWindow->ShowURL(URL, PanelId, PanelName);
    }

    bool HasAgent() const override;
    bool FunctionActive(int AgentFunction) const override;
    int ActiveContactId() const override;
    QString AgentUserName() const override;
    // A request the server refused (an unlocking operation failure) is no success.
    bool SendLockAndWait(std::unique_ptr<TQxMessage> Request) override;

private:
    ICOMMainWindow* FWindow;
};
