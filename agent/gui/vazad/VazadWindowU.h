#pragma once
// The program's main window as the entry meets it: the real TMainFrm with what it needs around it
// (the application object, the information dialog, the session's log-in dialogs, the standard
// boxes, telephony and screen-pop start). The agent object it creates is freed after the window.
//
// GUI thread only.

#include "agent/gui/vazad/VazadEntryU.h"

#include "agent/core/QxAgentFacadesU.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class IPopRegistration;
class TMainFrm;
class TQtSessionDialogs;
class TQxAgent;
class TQxMessageBoxDialogs;
class TVazadTelephony;
class TNoticeQueue;
class IQxDialogs;

class TVazadWindow final : public IVazadMainWindow, public IVazadApplication, public IInformation {
public:
    TVazadWindow();
    ~TVazadWindow() override;

    // IVazadMainWindow
    void Create() override;
    void RestoreFromSecondStart() override;
    bool Terminated() const override { return FTerminated; }
    void EndSession() override;

    // IVazadApplication
    void ProcessMessages() override;
    void Minimize() override;
    void RestoreAndRaise() override;
    void Terminate() override;

    // IInformation
    void ShowInformation(const QString& Caption, const QString& Text, int Flags) override;

    TMainFrm* Window() const { return FFrm.get(); }

private:
    std::unique_ptr<TQxMessageBoxDialogs> FBoxes;
    // From the desktop session's end on, in the boxes' place.
    std::unique_ptr<IQxDialogs> FSessionEndDialogs;
    std::unique_ptr<TQtSessionDialogs> FSessionDialogs;
    std::unique_ptr<TVazadTelephony> FTelephony;
    std::unique_ptr<IPopRegistration> FPopRegistration;
    std::unique_ptr<TQxAgent> FAgent;
    std::unique_ptr<TMainFrm> FFrm;
    // The information forms shown and not yet closed: they go with the window.
    std::vector<QPointer<QWidget>> FInformation;
    // Notices wait for the main window and for each other: one at a time, above the window.
    std::unique_ptr<TNoticeQueue> FNotices;
    bool FTerminated = false;
};
