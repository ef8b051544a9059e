/*
 * Fills the log-out question with an activity choice when the dialog is first shown and turns the
 * OK button into at most one request. Entries come from the host returned by AttendantMsgHost, and
 * the list keeps raw pointers to the host's activities, which SelectedActivity reads back. Picking
 * an entry passes it to the duration frame, and changes of list or box end in UpdateOk, which
 * decides whether OK can be pressed. OK then sends the chosen activity, or clears a running one if
 * the box is unchecked, and closes the dialog. The signal handlers run through CallGuarded.
 */
#include "agent/gui/logout/LogoutForm.h"

#include "agent/gui/logout/AttendantMsgDurationFrame.h"
#include "agent/gui/logout/AttendantMsgHostU.h"
#include "gui/dialogs/DynGroupBox.h"

#include "agent/link/EngineMessagesU.h"
#include "agent/model/AttendantMessageU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/gui/ApplicationEventsU.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString Module = QStringLiteral("TLogoutFrm");

} // namespace

// The child widgets start without a parent. The layouts below take them in and so hand their
// ownership to the dialog, the panels or the group box; a widget left out of a layout would have
// no owner.
TLogoutFrm::TLogoutFrm(QWidget* Parent)
    : QDialog(Parent),
      lblConfirmationMessage(new QLabel),
      gbAttendantMessage(new TDynGroupBox),
      cbAttendantMsgType(new QComboBox),
      edtComment(new QLineEdit),
      attMsgDurationFrm(new TAttendantMsgDurationFrm),
      btnOk(new QPushButton(QStringLiteral("OK"))),
      btnCancel(new QPushButton(QStringLiteral("Cancel"))),
      pnlTop(new QWidget),
      pnlBottom(new QWidget)
{
    setObjectName(QStringLiteral("LogoutFrm"));
    setWindowTitle(QStringLiteral("Confirm"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    lblConfirmationMessage->setObjectName(QStringLiteral("lblConfirmationMessage"));
    gbAttendantMessage->setObjectName(QStringLiteral("gbAttendantMessage"));
    cbAttendantMsgType->setObjectName(QStringLiteral("cbAttendantMsgType"));
    edtComment->setObjectName(QStringLiteral("edtComment"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* image = new QLabel;
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    lblConfirmationMessage->setWordWrap(true);
    lblConfirmationMessage->setMinimumWidth(225);
    // Plain text keeps characters such as < or & in the message from being read as markup.
    lblConfirmationMessage->setTextFormat(Qt::PlainText);
    auto* top = new QHBoxLayout(pnlTop);
    top->addWidget(image, 0, Qt::AlignTop);
    top->addWidget(lblConfirmationMessage, 1);

    gbAttendantMessage->SetCaption(QStringLiteral("Activity"));
    auto* box = new QVBoxLayout(gbAttendantMessage);
    box->addWidget(cbAttendantMsgType);
    auto* comment = new QLabel(QStringLiteral("Comment"));
    comment->setBuddy(edtComment);
    box->addWidget(comment);
    box->addWidget(edtComment);
    box->addWidget(attMsgDurationFrm);

    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    btnOk->setDefault(true);
    btnOk->setAutoDefault(true);

    auto* all = new QVBoxLayout(this);
    all->addWidget(pnlTop);
    all->addWidget(gbAttendantMessage);
    all->addWidget(pnlBottom);
    // The fixed-size constraint ties the window to its layout's size hint, so the agent can't
    // resize it.
    all->setSizeConstraint(QLayout::SetFixedSize);

    attMsgDurationFrm->Initialize();

    connect(btnOk, &QPushButton::clicked, this, [this] { CallGuarded(this, [this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { CallGuarded(this, [this] { btnCancelClick(); }); });
    // QComboBox emits activated for a choice by the agent, not for setCurrentIndex. That is why
    // InitAttendantMessage calls cbAttendantMsgTypeChange itself after selecting an entry.
    connect(cbAttendantMsgType, &QComboBox::activated, this,
            [this] { CallGuarded(this, [this] { cbAttendantMsgTypeChange(); }); });
    connect(gbAttendantMessage, &TDynGroupBox::Click, this,
            [this] { CallGuarded(this, [this] { gbAttendantMessageClick(); }); });
}

void TLogoutFrm::SetConfirmationMessage(const QString& Text) { lblConfirmationMessage->setText(Text); }

void TLogoutFrm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // The first show fills the activity part. Hiding and showing the same dialog again keeps what
    // was entered.
    if (!FShown) {
        FShown = true;
        CallGuarded(this, [this] { InitAttendantMessage(); });
    }
}

TAttendantMessage* TLogoutFrm::SelectedActivity() const
{
    // The item data is a plain pointer into the host's list, so those activities must outlive the
    // entries here. Index -1, no selection, gives null.
    const int i = cbAttendantMsgType->currentIndex();
    return i < 0 ? nullptr : static_cast<TAttendantMessage*>(cbAttendantMsgType->itemData(i).value<void*>());
}

void TLogoutFrm::InitAttendantMessage()
{
    IAttendantMsgHost* host = AttendantMsgHost();
    cbAttendantMsgType->clear();
    if (host)
        if (const TAttendantMessageList* list = host->AvailableAttendantMessages())
            for (int i = 0; i < list->Count(); ++i)
                if (TAttendantMessage* m = list->Message(i); m->AllowedWhenLogout)
                    cbAttendantMsgType->addItem(m->GuiName(), QVariant::fromValue(static_cast<void*>(m)));
    // QComboBox selects the first entry added to an empty list by itself; this undoes it, so that
    // the branches below decide on the selection.
    cbAttendantMsgType->setCurrentIndex(-1);
    gbAttendantMessage->SetChecked(false);
    // With no entries the box is disabled, which also lets UpdateOk enable OK: a required activity
    // can't block log-out when there is none to choose.
    if (cbAttendantMsgType->count() == 0 || !host) {
        gbAttendantMessage->setEnabled(false);
        UpdateOk();
        Resize();
        return;
    }
    if (host->RequireLogoutPresence())
        gbAttendantMessage->SetChecked(true);

    const TPresenceData* current = host->CurrentPresenceData();
    // The running activity is found by its displayed name. One that isn't allowed at log-out is
    // missing from the list, gives -1 and is treated like no running activity.
    const int currentIndex = current && !current->PresenceGuiName().isEmpty()
                                 ? cbAttendantMsgType->findText(current->PresenceGuiName(), Qt::MatchExactly)
                                 : -1;
    if (currentIndex >= 0) {
        gbAttendantMessage->SetChecked(true);
        cbAttendantMsgType->setCurrentIndex(currentIndex);
        // Must come before the stop time is set: ShowActivity puts the activity's own duration
        // into the frame, and the lines below replace it with that of the running activity.
        cbAttendantMsgTypeChange();
        if (!current->StopTime().isEmpty()) {
            attMsgDurationFrm->SetStopTimeChecked(true);
            attMsgDurationFrm->SetStopTime(current->StopTime());
        } else {
            attMsgDurationFrm->SetUnlimitedChecked(true);
        }
        edtComment->setText(current->Comment());
    } else {
        if (host->LogoutPresenceTypeId() != 0) {
            gbAttendantMessage->SetChecked(true);
            // If the configured type isn't listed, found stays -1: the box is checked without a
            // selection, and OK stays disabled until the agent picks an activity or unchecks the
            // box.
            int found = -1;
            for (int i = 0; i < cbAttendantMsgType->count(); ++i)
                if (static_cast<TAttendantMessage*>(cbAttendantMsgType->itemData(i).value<void*>())->PresenceTypeId()
                    == host->LogoutPresenceTypeId())
                    found = i;
            cbAttendantMsgType->setCurrentIndex(found);
        } else {
            // Preselects the first entry but leaves the box as it was, so nothing is set unless
            // the agent checks it or the host requires an activity.
            cbAttendantMsgType->setCurrentIndex(0);
        }
        cbAttendantMsgTypeChange();
    }
    UpdateOk();
    Resize();
}

void TLogoutFrm::cbAttendantMsgTypeChange()
{
    if (TAttendantMessage* m = SelectedActivity())
        attMsgDurationFrm->ShowActivity(*m);
    UpdateOk();
}

void TLogoutFrm::gbAttendantMessageClick()
{
    IAttendantMsgHost* host = AttendantMsgHost();
    // A required activity can't be unchecked while there are entries to choose from. The host is
    // asked at every click, so a changed rule applies at once. The blocker keeps signals of the
    // box from entering this handler again while it is checked.
    if (!gbAttendantMessage->Checked() && host && host->RequireLogoutPresence() && cbAttendantMsgType->count() > 0) {
        const QSignalBlocker quiet(gbAttendantMessage);
        gbAttendantMessage->SetChecked(true);
    }
    UpdateOk();
    Resize();
}

void TLogoutFrm::UpdateOk()
{
    // OK is disabled in one case: the box is enabled and checked, but no activity is selected.
    btnOk->setEnabled(!(gbAttendantMessage->isEnabled() && gbAttendantMessage->Checked() && !SelectedActivity()));
}

void TLogoutFrm::Resize()
{
    adjustSize();
}

void TLogoutFrm::btnOkClick()
{
    IAttendantMsgHost* host = AttendantMsgHost();
    if (gbAttendantMessage->isEnabled() && gbAttendantMessage->Checked()) {
        TAttendantMessage* m = SelectedActivity();
        if (!m) {
            if (host)
                host->ShowInformation(QString(), QStringLiteral("No activity selected"));
            // Returning without done keeps the dialog open for another choice.
            return;
        }
        // An emptied duration raises here, before anything is sent.
        auto request = attMsgDurationFrm->Request(m->PresenceTypeId(), edtComment->text());
        // The null check comes first, so without a host the request isn't moved and the case is
        // logged like a failed request. Either way the code goes on to done.
        if (!host || !host->SendLockAndWait(std::move(request)))
            Log(TLogType::Debug, Module, QStringLiteral("btnOkClick"), QStringLiteral("Failed to set Attendant message"));
    } else if (host) {
        const TPresenceData* current = host->CurrentPresenceData();
        // A clear request is sent if an activity with a name is running; otherwise OK closes the
        // dialog without sending.
        if (current && !current->PresenceGuiName().isEmpty()
            && !host->SendLockAndWait(MSetAttendantMessage::CreateClear()))
            Log(TLogType::Debug, Module, QStringLiteral("btnOkClick"),
                QStringLiteral("Failed to clear active Attendant message"));
    }
    done(mrOk);
}

void TLogoutFrm::btnCancelClick() { done(mrCancel); }

// QDialog sends Escape and the close box here. Its own version would end with 0, while callers
// expect mrCancel, 2. As 2 is neither Accepted nor Rejected, done emits finished but not rejected.
void TLogoutFrm::reject() { done(mrCancel); }
