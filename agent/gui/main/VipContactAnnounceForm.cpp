/*
 * Shows the announcement of waiting VIP contacts and turns it into a yes/no question when the
 * agent can help at once. SetDomainDistribution writes the text and remembers the kind of domain;
 * SetCanAccept reads that kind and extends the text, so it has to come second. Yes, Cancel and the
 * close box all end in Gone, which tells the main window.
 */
#include "agent/gui/main/VipContactAnnounceForm.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/main/MainForm.h"
#include "agent/link/EngineMessagesU.h"

#include <QCloseEvent>
#include <QPushButton>

TVipContactAnnounceFrm::TVipContactAnnounceFrm(TMainFrm& Main) : TInformationFrm(&Main), FMain(Main)
{
    setObjectName(QStringLiteral("VipContactAnnounceFrm"));
    btnOk->setText(QStringLiteral("Yes"));
    btnOk->setVisible(false);
    btnCancel->setVisible(true);
    // Outside the layout and of no size: a place for the first focus, never seen.
    btnTabStopStealer = new QPushButton(this);
    btnTabStopStealer->setObjectName(QStringLiteral("btnTabStopStealer"));
    btnTabStopStealer->setFixedSize(0, 0);
    btnTabStopStealer->setAutoDefault(false);
    btnTabStopStealer->setFocusPolicy(Qt::NoFocus);
    btnTabStopStealer->setAccessibleName(QString());
}

void TVipContactAnnounceFrm::SetDomainDistribution(const QString& Value)
{
    SetLines(QString());
    bIsQueue = Value != QLatin1String("pull");
    SetLines(bIsQueue ? QStringLiteral("There are contacts in priority queues that need your help!")
                      : QStringLiteral("There are contacts in priority waiting lists that need your help!"));
}

void TVipContactAnnounceFrm::SetCanAccept(bool Value)
{
    // Waiting lists never get the question: after "pull", even a true Value leaves a plain notice
    // with OK on the cancel button. The question is appended to the present text, so each call
    // that takes this branch needs a freshly set one.
    if (Value && bIsQueue) {
        btnTabStopStealer->setFocusPolicy(Qt::TabFocus);
        btnOk->setVisible(true);
        btnCancel->setText(QStringLiteral("No"));
        SetLines(Lines() + QStringLiteral("\nWould you like to park the current contact to be able to help?"));
        SetConfirmStyle(true);
    } else {
        btnTabStopStealer->setFocusPolicy(Qt::NoFocus);
        btnOk->setVisible(false);
        btnCancel->setText(QStringLiteral("OK"));
        SetConfirmStyle(false);
    }
}

void TVipContactAnnounceFrm::Gone()
{
    if (FGone)
        return;
    // Set before hiding and reporting, so that a close event following a button click returns
    // above and the main window is told once.
    FGone = true;
    hide();
    FMain.AnnounceVIPFormClosed();
}

void TVipContactAnnounceFrm::OkClicked()
{
    if (FGone)
        return;
    hide();
    // Without an agent nothing is sent, but the dialog still goes.
    if (TQxAgent* agent = FMain.Agent())
        agent->Send(std::make_unique<MAskForVIPContact>());
    Gone();
    TInformationFrm::OkClicked();
}

void TVipContactAnnounceFrm::CancelClicked()
{
    Gone();
    TInformationFrm::CancelClicked();
}

void TVipContactAnnounceFrm::closeEvent(QCloseEvent* Event)
{
    // The title bar's close box is the dialog's Cancel: it answers nothing.
    Gone();
    TInformationFrm::closeEvent(Event);
}
