#include "agent/gui/vazad/VazadWindowU.h"

#include "agent/gui/campaigns/CampaignPanelsU.h"
#include "agent/gui/mailpanels/MailReadPanelU.h"
#include "agent/gui/mailpanels/MailWritePanelU.h"
#include "agent/gui/finder/UniFinderFrame.h"
#include "agent/gui/guide/InfoGuideFrame.h"
#include "agent/gui/web/AnswerPortalFrame.h"
#include "agent/gui/web/HTMLFrame.h"
#include "agent/gui/interaction/InteractionViewFrame.h"
#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/gui/phone/PhonePanelsU.h"
#include "agent/gui/waitinglists/WaitingListPanelsU.h"

#include "agent/session/CurrentUserU.h"
#include "agent/core/PopRegistrationU.h"
#include "agent/automation/QxAgentCOMStartU.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/VistrelU.h"
#include "gui/dialogs/InformationForm.h"
#include "agent/gui/login/LoginDialogsU.h"
#include "agent/gui/main/MainForm.h"
#include "agent/gui/mainpanels/MainPanelHostU.h"
#include "agent/gui/vazad/VazadTelephonyU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/gui/QxMessageBoxDialogsU.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>

// The notices of the start (the server's log-in message, the first start's sound events) and
// later ones open one after the other, each with the focus: a second notice waits until the one
// shown is closed. While the main window has not shown yet they wait for it, and then open as
// its dialogs (above it); once it has shown and is hidden (in the tray) they open on their own.
class TNoticeQueue : public QObject {
public:
    TNoticeQueue(std::vector<QPointer<QWidget>>& Shown) : FShown(Shown) {}

    void Add(TMainFrm* Main, const QString& Caption, const QString& Text, int Flags)
    {
        FPending.push_back({Caption, Text, Flags});
        if (Main && static_cast<QWidget*>(Main) != FMain.data()) {
            FMain = Main;
            Main->installEventFilter(this);
        }
        Next();
    }

    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == FMain && Event->type() == QEvent::Show) {
            FMainShown = true;
            Later();
        } else if (Watched == FOpen && Event->type() == QEvent::Hide) {
            Later();  // closed: the next one
        }
        return false;
    }

private:
    struct TNotice {
        QString Caption, Text;
        int Flags;
    };

    void Later()
    {
        QMetaObject::invokeMethod(this, [this] { Next(); }, Qt::QueuedConnection);
    }

    void Next()
    {
        if ((FOpen && FOpen->isVisible()) || FPending.empty())
            return;
        QWidget* main = FMain.data();
        if (main && !main->isVisible() && !FMainShown)
            return;  // shown with the main window
        const TNotice n = FPending.front();
        FPending.erase(FPending.begin());
        auto* frm = new TInformationFrm(main && main->isVisible() ? main : nullptr);
        frm->setWindowTitle(n.Caption.isEmpty() ? QString::fromLatin1(VazadTitle) : n.Caption);
        frm->SetLines(n.Text);
        frm->SetOkClosesMainWindow((n.Flags & IInformation::ifPostClose) != 0);
        std::erase_if(FShown, [](const QPointer<QWidget>& f) { return f.isNull(); });
        FShown.emplace_back(frm);
        FOpen = frm;
        frm->installEventFilter(this);
        connect(frm, &QObject::destroyed, this, [this] { Later(); });
        frm->show();
        frm->raise();
        frm->activateWindow();
    }

    std::vector<QPointer<QWidget>>& FShown;
    std::vector<TNotice> FPending;
    QPointer<QWidget> FMain;
    QPointer<QWidget> FOpen;
    bool FMainShown = false;
};

// The desktop session ends: no one is there to answer a box. What a box would say is logged, a
// question is answered No, and the close goes on.
class TSessionEndDialogs final : public IQxDialogs {
public:
    void ShowInfo(const QString& Text) override { Logged(Text); }
    bool AskYesNo(const QString& Text) override { return Logged(Text); }
    bool AskOkCancel(const QString& Text) override { return Logged(Text); }

private:
    static bool Logged(const QString& Text)
    {
        Log(TLogType::Error, QStringLiteral("TVazadWindow"), QStringLiteral("EndSession"),
            QStringLiteral("Not shown: the desktop session ends"), {Text});
        return false;
    }
};

TVazadWindow::TVazadWindow()
    : FBoxes(std::make_unique<TQxMessageBoxDialogs>(QString::fromLatin1(VazadTitle))),
      FSessionDialogs(std::make_unique<TQtSessionDialogs>())
{
    SetQxDialogs(FBoxes.get());
}

TVazadWindow::~TVazadWindow()
{
    // The information forms still open, then the window (it clears its facades), then the agent
    // object and what it calls.
    FNotices.reset();
    for (const QPointer<QWidget>& f : FInformation)
        delete f.data();
    FFrm.reset();
    FAgent.reset();
    FTelephony.reset();
    SetQxDialogs(nullptr);
}

void TVazadWindow::Create()
{
    // The panels the main window opens beside its contacts.
    RegisterMainPanels();
    RegisterWaitingListPanels();
    RegisterPhonePanels();
    if (!HasMainPanelFactory(TMainPanelKind::mpkUniFinder))
        SetMainPanelFactory(TMainPanelKind::mpkUniFinder, PanelClass<TUniFinderFrm2>());
    RegisterCampaignPanels();
    if (!HasMainPanelFactory(TMainPanelKind::mpkWeb))
        SetMainPanelFactory(TMainPanelKind::mpkWeb, PanelClass<THTMLPanel>());
    if (!HasMainPanelFactory(TMainPanelKind::mpkInfoGuide))
        SetMainPanelFactory(TMainPanelKind::mpkInfoGuide, PanelClass<TInfoGuidePanel>());
    if (!HasMainPanelFactory(TMainPanelKind::mpkAnswerPortal))
        SetMainPanelFactory(TMainPanelKind::mpkAnswerPortal, PanelClass<TAnswerPortalPanel>());
    if (!HasMainPanelFactory(TMainPanelKind::mpkMailReader))
        SetMainPanelFactory(TMainPanelKind::mpkMailReader, PanelClass<TMailReadPanel>());
    if (!HasMainPanelFactory(TMainPanelKind::mpkMailWriter))
        SetMainPanelFactory(TMainPanelKind::mpkMailWriter, PanelClass<TMailWritePanel>());
    if (!HasMainPanelFactory(TMainPanelKind::mpkInteractionView))
        SetMainPanelFactory(TMainPanelKind::mpkInteractionView, PanelClass<TInteractionViewFrm>());
    FFrm = std::make_unique<TMainFrm>();
    TQxAgentFacades f;
    f.MainFrm = FFrm.get();
    f.Information = this;
    f.Application = this;
    f.Automation = COMPort();
    FTelephony = std::make_unique<TVazadTelephony>();
    f.Telephony = FTelephony.get();
    FPopRegistration = std::make_unique<TPopRegistration>(QCoreApplication::applicationDirPath());
    f.PopRegistration = FPopRegistration.get();
    f.PopperFactory = TVistrelper::Factory([] {
        TQxAgent* a = QxAgent();
        return a && a->AgentUser() ? a->AgentUser()->VistrelConfigFile() : QString();
    });
    f.AgentUserFactory = [this] {
        return std::unique_ptr<IQxAgentUser>(std::make_unique<TAgentUser>(FSessionDialogs.get()));
    };
    FFrm->FormCreate(f, FAgent);
    // A start that ended in the creation handler shows no window.
    if (!FTerminated)
        FFrm->show();
}

void TVazadWindow::RestoreFromSecondStart()
{
    // The window's own restore: un-minimised as it was (a maximised window stays maximised) and
    // brought to the front.
    if (FFrm)
        FFrm->RestoreFromSecondStart();
}

void TVazadWindow::EndSession()
{
    if (FTerminated)
        return;
    FSessionEndDialogs = std::make_unique<TSessionEndDialogs>();
    SetQxDialogs(FSessionEndDialogs.get());
    if (FFrm)
        FFrm->CloseWithoutQuestions();
    else
        Terminate();
}

void TVazadWindow::ProcessMessages()
{
    QCoreApplication::processEvents();
}

void TVazadWindow::Minimize()
{
    if (FFrm)
        FFrm->showMinimized();
}

void TVazadWindow::RestoreAndRaise()
{
    // Restored as it was before it was minimised (maximised stays maximised).
    if (FFrm && FFrm->isMinimized())
        FFrm->setWindowState(FFrm->windowState() & ~Qt::WindowMinimized);
}

void TVazadWindow::Terminate()
{
    if (FTerminated)
        return;
    FTerminated = true;
    // Queued: a quit asked for before the loop runs, or inside a nested loop, would be lost.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TVazadWindow::ShowInformation(const QString& Caption, const QString& Text, int Flags)
{
    if (!FNotices)
        FNotices = std::make_unique<TNoticeQueue>(FInformation);
    FNotices->Add(FFrm.get(), Caption, Text, Flags);
}
