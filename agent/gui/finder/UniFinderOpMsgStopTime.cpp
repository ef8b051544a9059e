// The stop time of an operator message: the date-time editor of the operator grid's column 1,
// opened at the cell and saved when it is left.
#include "agent/gui/finder/UniFinderFrame.h"

#include "agent/core/OperatorMessageRequestsU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/OperatorMessagesU.h"

#include "gui/dialogs/DateTimeFrameU.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include "QxCommon/SysUtilsU.h"

#include <QKeyEvent>
#include <QTimeEdit>

namespace
{

// Enter and Escape in the editor's pickers.
class TStopTimeKeys : public QObject
{
public:
    TStopTimeKeys(QObject* Parent, std::function<void(bool Escape)> Handler)
        : QObject(Parent), FHandler(std::move(Handler))
    {
    }
    bool eventFilter(QObject* O, QEvent* E) override
    {
        if (E->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(E)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape) {
                // The handler learns only whether it was Escape; both Enter keys look the same to
                // it.
                FHandler(k == Qt::Key_Escape);
                // The key is consumed, so the picker never acts on it.
                return true;
            }
        }
        return QObject::eventFilter(O, E);
    }

private:
    std::function<void(bool)> FHandler;
};

} // namespace

// Needs qxgOpMsg with its text handler already in place, as left by CreateOpMsgGrid.
void TUniFinderFrm2::CreateStopTimeEditor()
{
    dtfOpMsgStopTime = new TDateTimeFrame(qxgOpMsg);
    dtfOpMsgStopTime->setObjectName(QStringLiteral("dtfOpMsgStopTime"));
    QFont f = dtfOpMsgStopTime->font();
    f.setPointSize(8);
    dtfOpMsgStopTime->setFont(f);
    dtfOpMsgStopTime->dtpDate->SetShowCheckbox(true);
    dtfOpMsgStopTime->dtpTime->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    dtfOpMsgStopTime->hide();
    connect(dtfOpMsgStopTime, &TDateTimeFrame::Exit, this, [this] { dtfOpMsgStopTimeExit(); });
    connect(dtfOpMsgStopTime, &TDateTimeFrame::Enter, this, [this] { UpdateButtons(); });
    // The time is edited exactly while the date is enabled and checked.
    connect(dtfOpMsgStopTime->dtpDate, &TDateTimePicker::CheckedChanged, this, [this] {
        auto* d = dtfOpMsgStopTime->dtpDate;
        dtfOpMsgStopTime->dtpTime->setEnabled(d->isEnabled() && d->Checked());
    });
    auto* keys = new TStopTimeKeys(this, [this](bool Escape) {
        if (Escape) {
            // A stored stop time may lie before the minimum set when the editor opened, so the
            // limit is lifted before that time is put back.
            dtfOpMsgStopTime->SetMinDate(0);
            if (const TOperatorMessage* m = OpMsgAt(qxgOpMsg->Grid->Row()); m && m->StopTime() != 0)
                dtfOpMsgStopTime->SetDateTime(m->StopTime());
        }
        // Moving the focus may already end the edit through the Exit signal; the isHidden() test
        // then keeps it from being ended twice.
        qxgOpMsg->Grid->setFocus();
        if (!dtfOpMsgStopTime->isHidden())
            dtfOpMsgStopTimeExit();
    });
    dtfOpMsgStopTime->dtpDate->installEventFilter(keys);
    dtfOpMsgStopTime->dtpTime->installEventFilter(keys);
    // The earlier handler is copied and called for the columns other than 1, so text editing keeps
    // working.
    auto text = qxgOpMsg->OnEditCell;
    qxgOpMsg->OnEditCell = [this, text](QObject* S, int C, int R, QWidget*& Editor) {
        if (C == 1)
            StopTimeEditCell(R, Editor);
        else if (text)
            text(S, C, R, Editor);
    };
}

void TUniFinderFrm2::StopTimeEditCell(int ARow, QWidget*& Editor)
{
    Editor = nullptr;
    const TOperatorMessage* m = OpMsgAt(ARow);
    // A new message is refused too. OpMsgEditable is false for null, so m is not used when the row
    // has no message.
    if (ARow < qxgOpMsg->Grid->FixedRows() || !MarkedPerson() || !OpMsgEditable(m) || m->IsNew())
        return;
    auto* f = dtfOpMsgStopTime;
    const TDateTime now = Now();
    f->SetMinDate(now);
    if (m->StopTime() != 0) {
        f->SetDateTime(m->StopTime());
        f->dtpDate->SetChecked(true);
        f->dtpTime->setEnabled(true);
    } else {
        // TDateTime counts in days, so 5.0 / (24 * 60) is five minutes: opened at 10:00, the
        // editor proposes 10:05. The date stays unchecked, so leaving it untouched still means no
        // stop time.
        f->SetDateTime(now + 5.0 / (24 * 60));
        f->dtpDate->SetChecked(false);
        f->dtpTime->setEnabled(false);
    }
    // At the cell, 140 pixels wide, right-aligned in it.
    QRect r = qxgOpMsg->Grid->CellRect(1, ARow).adjusted(0, 2, 0, -2);
    r.moveTopLeft(qxgOpMsg->Grid->viewport()->mapTo(qxgOpMsg, r.topLeft()));
    // If the cell covers x from 200 to 269, the editor starts at 269 + 1 - 140 = 130 and reaches
    // left over the text column.
    f->setGeometry(r.right() + 1 - 140, r.top(), 140, std::max(r.height(), f->sizeHint().height()));
    f->setEnabled(true);
    f->raise();
    f->show();
    f->dtpDate->setFocus();
}

// Hiding comes first, so a second call for the same edit stops at the isHidden() test and no
// second request is sent.
void TUniFinderFrm2::dtfOpMsgStopTimeExit()
{
    if (FDestroyed || !dtfOpMsgStopTime || dtfOpMsgStopTime->isHidden())
        return;
    dtfOpMsgStopTime->hide();
    if (const TOperatorMessage* m = OpMsgAt(qxgOpMsg->Grid->Row())) {
        // An unchecked date is saved as 0, the value that stands for no stop time.
        const TDateTime stop = dtfOpMsgStopTime->dtpDate->Checked() ? dtfOpMsgStopTime->DateTime() : 0;
        // No request comes back when there is nothing to send.
        if (auto request = UpdateStopTime(*m, stop))
            SendOpMsgRequest(std::move(request));
    }
    UpdateButtons();
    qxgOpMsg->FitColumn(1, false, true);
}
