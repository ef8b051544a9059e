// The operator messages of the marked person: asking for them and taking a reply into the grid.
#include "agent/gui/finder/UniFinderFrame.h"

#include "agent/link/EngineMessagesU.h"
#include "agent/model/OperatorMessagesU.h"

#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include "QxCommon/SysUtilsU.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace
{

QString UserSourceOf(TPersonDataSource S)
{
    return S == dsAD ? QStringLiteral("ocs") : PersonSourceName(S);
}

} // namespace

void TUniFinderFrm2::RequestOperatorMessages(bool SkipAttendanceSources)
{
    const TPerson* p = MarkedPerson();
    if (!p || !FSession.Send)
        return;
    if (const auto* a = dynamic_cast<const TQxPerson*>(p)) {
        FSession.Send(std::make_unique<MGetOperatorMessages>(a->RecordID(), QStringLiteral("agent"),
                                                             QString(), QString()));
        const TPerson* m = a->CasPerson();
        if (FCanSearchUCSystem && m) {
            if (!SkipAttendanceSources && (m->Source() == dsMarvin || m->Source() == dsCmg))
                FSession.Send(std::make_unique<MGetOperatorMessages>(
                    m->RecordID(), PersonSourceName(m->Source()), QString(), QString()));
            FSession.Send(MGetOperatorMessages::CreateForUE(m->RecordID(), UserSourceOf(m->Source()),
                                                            QStringLiteral("userExtension"), QString()));
        }
        return;
    }
    const TPersonDataSource s = p->Source();
    FSession.Send(
        MGetOperatorMessages::CreateForUE(p->RecordID(), UserSourceOf(s), QStringLiteral("userExtension"),
                                          s == dsMarvin || s == dsTelepo ? FCurrentUcDir : QString()));
    if (s == dsMarvin || s == dsCmg)
        FSession.Send(std::make_unique<MGetOperatorMessages>(p->RecordID(), PersonSourceName(s),
                                                             FCurrentUcDir, FCurrentUcDirId));
}

void TUniFinderFrm2::SetUserOperatorMessages(const QString& UserId, const QString& UserSource,
                                             const QString& SourceType, const QString& UcDirName,
                                             const TQxObjectList* OperatorMessages)
{
    if (FDestroyed)
        return;
    // 1.
    if ((UserSource == QLatin1StringView("marvin") || UserSource == QLatin1StringView("telepo")) &&
        UcDirName != FCurrentUcDir)
        return;
    // 2. Only for the person of the current row.
    const TPerson* p = RowPerson(qxgPersons->Grid->Row());
    if (!p)
        return;
    const auto* a = dynamic_cast<const TQxPerson*>(p);
    if (p->RecordID() != UserId && !(a && a->CasId() == UserId))
        return;
    // The message being edited keeps its row (its object, its text in the memo): the edit saves
    // to it when it ends, whatever the reply held; a saved one stands for its copy in the reply.
    TOperatorMessage* edited = memOpMsgText->isHidden() ? nullptr : OpMsgBeingEdited();
    qxgOpMsg->BeginUpdate(true);
    // Messages of the reply's type go; others stay only when they are this person's.
    for (int r = qxgOpMsg->RowCount() - 1; r >= 1; --r) {
        auto* m = dynamic_cast<TOperatorMessage*>(qxgOpMsg->QxObjects(r));
        if (!m || m == edited)
            continue;
        const bool same = m->SourceType() == SourceType;
        const bool own = m->UserId() == p->RecordID() || (a && m->UserId() == a->CasId());
        if (same || !own)
            delete qxgOpMsg->DelRow(r);
    }
    if (OperatorMessages && OperatorMessages->Count() > 0)
        sbStatus[1]->setText(QStringLiteral("i"));
    if (OperatorMessages)
        for (int i = 0; i < OperatorMessages->Count(); ++i)
            if (const auto* m = dynamic_cast<const TOperatorMessage*>(OperatorMessages->Objects(i))) {
                if (edited && !edited->MessageId().isEmpty() && edited->MessageId() == m->MessageId() &&
                    edited->SourceType() == m->SourceType())
                    continue;
                auto copy = CopyOperatorMessage(*m);
                auto* om = copy.get();
                const int row = qxgOpMsg->AddRow(copy.release());
                qxgOpMsg->SetCell(0, row, om->MessageText());
                qxgOpMsg->SetCell(1, row, om->StopTime() != 0 ? om->StopTimeAsLocalTimeString() : QString());
                qxgOpMsg->SetCell(2, row,
                                  om->LastChangedTime() != 0
                                      ? FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), om->LastChangedTime())
                                      : QString());
            }
    qxgOpMsg->EndUpdate(false, false);
    // 3. The newest change first.
    qxgOpMsg->Sort(2, false);
    for (int r = qxgOpMsg->Grid->FixedRows(); r < qxgOpMsg->RowCount(); ++r)
        FitRowHeightToText(qxgOpMsg->Grid, 0, r);
    // 4. The text just saved: its row becomes current; while an edit goes on, its row stays
    // current and the memo stands at it.
    if (edited) {
        const int row = qxgOpMsg->RowOf(edited);
        qxgOpMsg->GoToCell(0, row);
        QRect r = qxgOpMsg->Grid->CellRect(0, row);
        r.moveTopLeft(qxgOpMsg->Grid->viewport()->mapTo(qxgOpMsg, r.topLeft()));
        r.setHeight(std::max(r.height(), memOpMsgText->height()));
        memOpMsgText->setGeometry(r);
        FOpMsgChangedText.clear();
    } else if (!FOpMsgChangedText.isEmpty()) {
        for (int r = qxgOpMsg->Grid->FixedRows(); r < qxgOpMsg->RowCount(); ++r)
            if (const auto* m = dynamic_cast<const TOperatorMessage*>(qxgOpMsg->QxObjects(r));
                m && m->MessageText() == FOpMsgChangedText) {
                qxgOpMsg->GoToCell(0, r);
                break;
            }
        FOpMsgChangedText.clear();
    }
    // 5.
    qxgOpMsgResize();
}
