/*
 * Shows the activities the agent may set now, with a comment and a duration, and sends the chosen
 * one through the host. OnCreate prepares the texts and the duration frame, so it must come before
 * UpdateFrame, which refills the list and brings the controls to the current activity. A pick by
 * the agent and one made by UpdateFrame both pass through cbAttendantMsgTypeChange, which sets the
 * note, the OK button and the duration frame. OK builds the request, waits for the send and then
 * closes the panel, while Cancel closes it directly.
 */
#include "agent/gui/logout/AttendantMsgFrame.h"

#include "agent/gui/logout/AttendantMsgDurationFrame.h"
#include "agent/gui/logout/AttendantMsgHostU.h"

#include "agent/link/EngineMessagesU.h"
#include "agent/model/AttendantMessageU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/gui/ApplicationEventsU.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

const QString Module = QStringLiteral("TAttendantMsgFrm");

} // namespace

TAttendantMsgFrm::TAttendantMsgFrm(TPanelManager* Owner)
    : TBasePanel(Owner),
      cbAttendantMsgType(new QComboBox(this)),
      edtComment(new QLineEdit(this)),
      lblInactivityLogoutNote(new QLabel(this)),
      attMsgDurationFrm(new TAttendantMsgDurationFrm(this)),
      btnOk(new QPushButton(this)),
      btnCancel(new QPushButton(this))
{
    cbAttendantMsgType->setObjectName(QStringLiteral("cbAttendantMsgType"));
    edtComment->setObjectName(QStringLiteral("edtComment"));
    lblInactivityLogoutNote->setObjectName(QStringLiteral("lblInactivityLogoutNote"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    lblInactivityLogoutNote->setWordWrap(true);
    // Activity names go into this text, so plain text keeps a name with markup characters from
    // being rendered as rich text.
    lblInactivityLogoutNote->setTextFormat(Qt::PlainText);
    lblInactivityLogoutNote->hide();

    auto* all = new QVBoxLayout(this);
    all->addWidget(cbAttendantMsgType);
    auto* comment = new QLabel(QStringLiteral("Comment"), this);
    comment->setBuddy(edtComment);
    all->addWidget(comment);
    all->addWidget(edtComment);
    all->addWidget(lblInactivityLogoutNote);
    all->addWidget(attMsgDurationFrm);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    all->addLayout(buttons);
    all->addStretch(1);

    connect(btnOk, &QPushButton::clicked, this, [this] { CallGuarded(this, [this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { CallGuarded(this, [this] { btnCancelClick(); }); });
    connect(cbAttendantMsgType, &QComboBox::activated, this,
            [this] { CallGuarded(this, [this] { cbAttendantMsgTypeChange(); }); });

    // A panel is no dialog and has no default button: while the focus is inside, Return is OK
    // (when enabled) and Escape is Cancel.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* ok = new QShortcut(key, this);
        ok->setContext(Qt::WidgetWithChildrenShortcut);
        connect(ok, &QShortcut::activated, this, [this] {
            // The shortcut does not go through the button, so the button's enabled state has to be
            // checked by hand.
            if (btnOk->isEnabled())
                CallGuarded(this, [this] { btnOkClick(); });
        });
    }
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancel->setContext(Qt::WidgetWithChildrenShortcut);
    connect(cancel, &QShortcut::activated, this, [this] { CallGuarded(this, [this] { btnCancelClick(); }); });
}

void TAttendantMsgFrm::OnCreate()
{
    TBasePanel::OnCreate();
    // The tab that shows the caption is made after this hook: the caption follows once it is.
    SetCaption(QStringLiteral("Activity"));
    QMetaObject::invokeMethod(this, [this] { SetCaption(QStringLiteral("Activity")); }, Qt::QueuedConnection);
    btnOk->setText(QStringLiteral("OK"));
    btnCancel->setText(QStringLiteral("Cancel"));
    edtComment->setMaxLength(512);
    attMsgDurationFrm->Initialize();
    if (IAttendantMsgHost* host = AttendantMsgHost())
        FDesiredHeight = host->GetSupportFunctionDesiredHeight(Name());
}

void TAttendantMsgFrm::OnDestroy()
{
    TBasePanel::OnDestroy();
    IAttendantMsgHost* host = AttendantMsgHost();
    // Zero counts as no known height and does not overwrite a stored one. The height is written
    // back only while the setting is on.
    if (host && FDesiredHeight != 0 && host->IsSettingOn(QStringLiteral("auto_min_supfunc")))
        host->SetSupportFunctionDesiredHeight(Name(), FDesiredHeight);
}

TAttendantMessage* TAttendantMsgFrm::SelectedActivity() const
{
    // The items hold bare pointers to activities in the host's list, and the panel owns none of
    // them. They can be used only while those activities live, so the combo box has to be refilled
    // when the list is replaced.
    const int i = cbAttendantMsgType->currentIndex();
    return i < 0 ? nullptr : static_cast<TAttendantMessage*>(cbAttendantMsgType->itemData(i).value<void*>());
}

void TAttendantMsgFrm::FillList()
{
    cbAttendantMsgType->clear();
    IAttendantMsgHost* host = AttendantMsgHost();
    if (!host)
        return;
    const TAttendantMessageList* list = host->AvailableAttendantMessages();
    const TWorkLevel level = host->CurrentWorkLevel();
    // A null list leaves the combo box empty. Activities meant only for logout are left out, as
    // are those not active at the present work level.
    for (int i = 0; list && i < list->Count(); ++i)
        if (TAttendantMessage* m = list->Message(i); !m->AllowedOnlyOnLogout() && m->IsActiveBasedOnWorkLevel(level))
            cbAttendantMsgType->addItem(m->GuiName(), QVariant::fromValue(static_cast<void*>(m)));
}

void TAttendantMsgFrm::UpdateFrame()
{
    const QString shown = cbAttendantMsgType->currentText();
    FillList();
    cbAttendantMsgType->setCurrentIndex(cbAttendantMsgType->findText(shown, Qt::MatchExactly));
    IAttendantMsgHost* host = AttendantMsgHost();
    const TPresenceData* current = host ? host->CurrentPresenceData() : nullptr;
    if (current && !current->PresenceGuiName().isEmpty()) {
        cbAttendantMsgType->setCurrentIndex(cbAttendantMsgType->findText(current->PresenceGuiName(), Qt::MatchExactly));
        // setCurrentIndex does not emit activated, so the handler is called by hand. It has to run
        // before the lines below: ShowActivity puts in the duration stored with the activity, and
        // the end of the activity now running must then replace it.
        cbAttendantMsgTypeChange();
        if (!current->StopTime().isEmpty())
            attMsgDurationFrm->SetStopTimeChecked(true);
        else
            attMsgDurationFrm->SetUnlimitedChecked(true);
        attMsgDurationFrm->SetStopTime(current->StopTime());
        edtComment->setText(current->Comment());
    } else if (cbAttendantMsgType->count() == 0) {
        attMsgDurationFrm->SetUnlimitedChecked(true);
    } else {
        cbAttendantMsgType->setCurrentIndex(0);
        cbAttendantMsgTypeChange();
    }
    // This depends on the list, not on the selection. When the current activity is not in the
    // list, findText gives -1 and the handler disables the button, but a filled list enables it
    // again here; btnOkClick then reports that no activity is selected.
    btnOk->setEnabled(cbAttendantMsgType->count() > 0);
}

void TAttendantMsgFrm::EnableBtnOk(bool Value) { btnOk->setEnabled(Value); }

void TAttendantMsgFrm::cbAttendantMsgTypeChange()
{
    TAttendantMessage* m = SelectedActivity();
    if (m && m->AutoLogoutDelay > 0) {
        lblInactivityLogoutNote->setText(QStringLiteral("Note: the inactivity logout time for %1 is %2 minutes")
                                             .arg(m->GuiName())
                                             .arg(m->AutoLogoutDelay));
        lblInactivityLogoutNote->show();
    } else {
        lblInactivityLogoutNote->hide();
    }
    btnOk->setEnabled(m != nullptr);
    if (m)
        attMsgDurationFrm->ShowActivity(*m);
}

void TAttendantMsgFrm::btnOkClick()
{
    IAttendantMsgHost* host = AttendantMsgHost();
    TAttendantMessage* m = SelectedActivity();
    if (!m) {
        if (host)
            host->ShowInformation(QString(), QStringLiteral("No activity selected"));
        return;
    }
    // An emptied duration raises here, before anything is sent: the panel stays.
    auto request = attMsgDurationFrm->Request(m->PresenceTypeId(), edtComment->text());
    // A state message handled during the wait may close and free this panel.
    const QPointer<TAttendantMsgFrm> self(this);
    // Without a host the request is dropped unsent and counts as a failure. A failed send leaves
    // only the debug entry: the panel closes in either case, if it still exists.
    const bool sent = host && host->SendLockAndWait(std::move(request));
    if (!sent)
        Log(TLogType::Debug, Module, QStringLiteral("btnOkClick"), QStringLiteral("Failed to set Attendant message"));
    if (self)
        SelfClose();
}

void TAttendantMsgFrm::btnCancelClick() { SelfClose(); }
