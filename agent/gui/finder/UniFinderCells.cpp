// The result grid's cells: what is drawn over the frame's drawing (presence and queue images, the
// spinner, struck-out secrets, web links, the note of a presence comment, work-level icons, the
// match marks), the cell hints, the mouse and focus handling, and the column menu and chooser.
#include "agent/gui/finder/FinderImagesU.h"
#include "agent/gui/finder/UniFinderFrame.h"

#include "gui/grid/ColSelFormU.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include "platform/shell/ShellU.h"

#include "QxCommon/gui/QxColorsU.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QTimer>

namespace
{

QColor Q(TColor C)
{
    return ColorToQColor(C);
}

// The merged person of an agent, else the person itself.
const TPerson& InfoPerson(const TPerson& P)
{
    // A null CasPerson falls through to the person itself, so callers get a usable reference in
    // every case and need no null check.
    if (const auto* a = dynamic_cast<const TQxPerson*>(&P); a && a->CasPerson())
        return *a->CasPerson();
    return P;
}

// True only for a TQxPerson whose merged person is a TTelepoPerson. An agent without a merged
// person answers false, because dynamic_cast of a null pointer gives null.
bool MergedWithTelepo(const TPerson& P)
{
    const auto* a = dynamic_cast<const TQxPerson*>(&P);
    return a && dynamic_cast<const TTelepoPerson*>(a->CasPerson());
}

// A mark: two lines at the baseline and one pixel below, in the font colour blended into the
// background, masked onto a brighter background and merged onto a darker one.
void DrawMatchUnderline(QPainter& P, int Left, int Right, int Baseline, TColor Font, TColor Brush)
{
    const TColor pen = BlendColors(Font, Brush, 64);
    // The canvas is used for further drawing after the mark, so the raster mode and pen must not
    // leak out of here.
    P.save();
    P.setCompositionMode(ColorLuminance(Brush) > ColorLuminance(pen)
                             ? QPainter::RasterOp_SourceAndDestination
                             : QPainter::RasterOp_NotSourceOrDestination);
    P.setPen(Q(pen));
    P.drawLine(Left, Baseline, Right, Baseline);
    P.drawLine(Left, Baseline + 1, Right, Baseline + 1);
    P.restore();
}

} // namespace

// Decides what a cell shows without painting anything; qxgPersonsGridDrawCell then acts on the
// answer. Column 0 holds the images and returns early, and every later column belongs to
// FVisibleCols[ACol - 1]. A look left at its defaults means nothing is drawn over the frame's own
// drawing.
TUniFinderFrm2::TCellLook TUniFinderFrm2::CellLook(int ACol, int ARow) const
{
    TCellLook look;
    // Header rows carry no person, so they are ruled out before RowPerson is asked.
    const TPerson* p = ARow >= qxgPersons->Grid->FixedRows() ? RowPerson(ARow) : nullptr;
    if (!p)
        return look;
    const TPresenceData* presence = p->Presence();
    if (ACol == 0) {
        if (dynamic_cast<const TQxDomainPerson*>(p))
            look.Queue = true;
        else if (presence) {
            const auto* agent = dynamic_cast<const TQxPerson*>(p);
            // A busy line wins over the online state, so an agent who is online and on the phone
            // gets image 5. An agent who is neither registered nor merged with a TTelepoPerson
            // gets image 0 whatever the presence says. Otherwise the online state's enum value is
            // itself the image index, so the images must keep the order of that enum.
            if (p->LineStatus() == lsBusy)
                look.PresenceImage = 5;
            else if (!agent || agent->IsRegistered() || MergedWithTelepo(*p))
                look.PresenceImage = int(presence->OnlineState());
            else
                look.PresenceImage = 0;
        }
        // Both conditions are needed: the timer may still run for another source while this
        // person's source has already answered.
        if (tmrSpinner->isActive() && FSources.Busy().Contains(p->Source()))
            look.SpinnerFrame = FSpinnerFrame;
        if (presence && presence->Forwarded() && !dynamic_cast<const TTelepoPerson*>(p) && !MergedWithTelepo(*p))
            look.Forwarded = true;
        return look;
    }
    // With two visible columns, grid column 3 gives 2 >= 2 and is left alone instead of reading
    // past the list.
    if (ACol - 1 >= FVisibleCols.size())
        return look;
    const auto* f = dynamic_cast<const TPersonItemField*>(FVisibleCols[ACol - 1]);
    if (!f)
        return look;
    look.Field = true;
    const QString text = qxgPersons->Cells(ACol, ARow);
    // The secret test comes before the link test, which overwrites Style. A secret field holding a
    // link therefore ends with style 2 and both flags set.
    if (p->SecretFields().Contains(f->ID())) {
        look.StrikeOut = true;
        look.Style = 5;
    }
    if (f->Type() == ftString && !ExtractUrl(text).isEmpty()) {
        look.Underline = true;
        look.Style = 2;
    }
    if (f->ID() == fiStatus && presence && !presence->Comment().isEmpty())
        look.Note = true;
    if (f->ID() == fiWorkLevel && dynamic_cast<const TQxPerson*>(p) && FSession.WorkLevelIcon)
        look.WorkLevel = true;
    // Only fields of level ivSearch are marked. A multi-text search marks its words in each such
    // column, while a field query marks a column only by the term aimed at that field.
    if (f->Level() == ivSearch) {
        if (FPerformMultiTextSearch) {
            if (!FMultiSearchText.isEmpty())
                look.Marks = WordMarks(text, FMultiSearchText);
        } else {
            for (const TQueryTerm& t : FQuery.Terms)
                if (t.Field == f->DBName()) {
                    if (const auto m = TermMark(text, t.Value, t.MatchType))
                        look.Marks << *m;
                    // The break stands outside the match test, so the first term for this field
                    // settles the matter even when it finds nothing to mark.
                    break;
                }
        }
    }
    return look;
}

void TUniFinderFrm2::qxgPersonsGridDrawCell(int ACol, int ARow, const QRect& Rect)
{
    QPainter* canvas = qxgPersons->Grid->Canvas();
    if (!canvas || FDestroyed)
        return;
    QPainter& P = *canvas;
    const TCellLook look = CellLook(ACol, ARow);
    const QPoint topLeft = Rect.topLeft();
    if (ACol == 0) {
        // The images share one corner and are painted in this order, so the spinner lies over the
        // presence image and the forwarding mark over both.
        if (look.Queue)
            DrawQueueImage(P, topLeft);
        if (look.PresenceImage >= 0)
            DrawPresenceImage(P, topLeft, look.PresenceImage);
        if (look.SpinnerFrame >= 0)
            DrawSpinnerFrame(P, topLeft, look.SpinnerFrame);
        if (look.Forwarded)
            DrawForwardedImage(P, topLeft);
        return;
    }
    if (!look.Field)
        return;
    const int level = qxgPersons->GetCellHighlightLevel(ACol, ARow);
    const TColor back = GetHighlightBackColour(0, level);
    QFont font = qxgPersons->Grid->font();
    bool redraw = false;
    if (look.StrikeOut) {
        font.setStrikeOut(true);
        redraw = true;
    }
    if (look.Underline) {
        // Starts again from the grid's font, so a link is underlined without a strike-out even if
        // both flags are set.
        font = qxgPersons->Grid->font();
        font.setUnderline(true);
        redraw = true;
    }
    const TColor fore = GetHighlightTextColour(0, look.Style, level);
    P.setFont(font);
    QRect r = Rect;
    if (look.Note) {
        P.fillRect(r, Q(back));
        // QRect::right() is left + width - 1, hence the + 1. In a cell from 100 with width 80,
        // right() is 179, and an image 12 wide starts at 168 and ends flush with the cell.
        DrawNoteImage(P, QPoint(r.right() + 1 - NoteImageSize.width(), r.top()));
        // Narrows the text area so that the elided text stops before the note image.
        r.setRight(r.right() - NoteImageSize.width());
        redraw = true;
    }
    // The icon replaces the cell's text: the whole cell is filled, and the early return skips both
    // the text and the match marks.
    if (look.WorkLevel) {
        P.fillRect(Rect, Q(back));
        if (const auto* a = dynamic_cast<const TQxPerson*>(RowPerson(ARow)))
            FSession.WorkLevelIcon(a->Worklevel()).paint(&P, QRect(Rect.topLeft() + QPoint(1, 1), QSize(16, 16)));
        return;
    }
    const QString text = qxgPersons->Cells(ACol, ARow);
    // Text is drawn again only where its font or its room has changed. Other cells keep the
    // frame's text, and just the marks are added to it.
    if (redraw) {
        QString fitted = text;
        QRect tr = r;
        FitTextToCell(P.fontMetrics(), tr, fitted, false);
        // Wipes the text already drawn by the frame; otherwise both versions would show on top of
        // each other.
        P.fillRect(r, Q(back));
        P.setPen(Q(fore));
        P.drawText(tr, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   P.fontMetrics().elidedText(text, Qt::ElideRight, tr.width()));
    }
    const QFontMetrics m(font);
    for (const TMarkSpan& s : look.Marks) {
        const QString covered = text.mid(s.Start, s.Length);
        // The start is the width of the text before the match plus an inset of 3. With the cell at
        // 100, 20 pixels of text before the match and 15 matched, the mark runs from 123 to 139.
        const int left = Rect.left() + m.horizontalAdvance(text.left(s.Start)) + 3;
        const int right = left + m.horizontalAdvance(covered) + 1;
        const int baseline = Rect.top() + m.height() + 1;
        DrawMatchUnderline(P, left, right, baseline, fore, back);
    }
}

// Gives three kinds of answer that callers must keep apart: nullopt where this method has nothing
// to say, an engaged empty string for a status text that fits its cell, and otherwise the hint
// itself.
std::optional<QString> TUniFinderFrm2::PersonCellHint(int ACol, int ARow, const QPoint& Pos) const
{
    const TPerson* p = ARow >= qxgPersons->Grid->FixedRows() ? RowPerson(ARow) : nullptr;
    if (!p)
        return std::nullopt;
    if (ACol == 0) {
        // Inactivity and calendar are read from the merged person, while the display text and the
        // field values below come from the row's own person.
        const TPerson& info = InfoPerson(*p);
        QString hint = p->GetDisplayText();
        if (const QString t = info.InactiveTimePeriod(); !t.isEmpty())
            hint += QStringLiteral("\r\n") + t;
        if (const QString c = info.CurrentCalendar(); !c.isEmpty())
            hint += QStringLiteral("\r\n\r\n") + c + QStringLiteral("\r\n");
        // Adds the values the grid does not show at present: fields with a visible column are
        // skipped, and so is the keyword field, which gets its own block at the end.
        for (int id = 0; id < DirectoryFieldCount; ++id) {
            const auto fid = TDirectoryFieldID(id);
            if (fid == fiKeyword || FieldLevel(fid) == ivNone)
                continue;
            const TPersonItemField* f = FAllData[std::size_t(id)].get();
            if (FVisibleCols.contains(const_cast<TPersonItemField*>(f)))
                continue;
            if (const QString v = f->GetPersonStrVal(p); !v.isEmpty())
                hint += QStringLiteral("\r\n") + v;
        }
        const auto* cas = dynamic_cast<const TCasPerson*>(p);
        if (!cas)
            cas = dynamic_cast<const TCasPerson*>(&InfoPerson(*p));
        if (cas && !cas->KeywordList().isEmpty()) {
            const QStringList& k = cas->KeywordList();
            hint += QStringLiteral("\r\n") + QStringLiteral("Keyword") + QStringLiteral(":");
            // A single keyword stays on the heading's line. Several go below it, one per indented
            // line, with a comma after each but the last.
            if (k.size() == 1)
                hint += QStringLiteral(" ") + k.first();
            else {
                hint += QStringLiteral("\r\n   ") + k.first();
                for (qsizetype i = 1; i < k.size(); ++i)
                    hint += QStringLiteral(",") + QStringLiteral("\r\n") + QStringLiteral("   ") + k[i];
            }
        }
        return hint;
    }
    const TPresenceData* presence = p->Presence();
    const auto* f = ACol - 1 < FVisibleCols.size() ? dynamic_cast<const TPersonItemField*>(FVisibleCols[ACol - 1])
                                                    : nullptr;
    // The same condition sets Note in CellLook, so the hint answers exactly where the note image
    // is drawn.
    if (f && f->ID() == fiStatus && presence && !presence->Comment().isEmpty()) {
        const QRect cell = qxgPersons->Grid->CellRect(ACol, ARow);
        // Must stay equal to the place where qxgPersonsGridDrawCell puts the note image, or the
        // comment would pop up beside it.
        const QRect note(cell.right() + 1 - NoteImageSize.width(), cell.top(), NoteImageSize.width(),
                         NoteImageSize.height());
        if (note.contains(Pos))
            return QStringLiteral("Comment") + QStringLiteral(":") + QStringLiteral("\r\n") + QLatin1Char('"') +
                   presence->Comment() + QLatin1Char('"');
        const QString status = p->PresenceDisplayStatus();
        // The full status is offered only when it does not fit beside the note. A cell 100 wide
        // with an image 12 wide leaves 84 pixels, so a text of 90 gets a hint and one of 80 does
        // not.
        if (qxgPersons->Grid->fontMetrics().horizontalAdvance(status) > cell.width() - NoteImageSize.width() - 4)
            return status;
        return QString();
    }
    return std::nullopt;
}

void TUniFinderFrm2::qxgPersonsGridMouseDown(Qt::MouseButton Button, int X, int Y)
{
    const TGridCoord c = qxgPersons->Grid->MouseCoord(X, Y);
    if (c.X < 0 || c.Y < qxgPersons->Grid->FixedRows())
        return;
    // Marks the cell under the pointer first, so that what follows the press works on that row and
    // not on the one marked before.
    if (Button == Qt::RightButton)
        qxgPersons->GoToCell(c.X, c.Y);
    else if (Button == Qt::LeftButton && c.X >= 1 && c.X - 1 < FVisibleCols.size())
        if (const auto* f = dynamic_cast<const TPersonItemField*>(FVisibleCols[c.X - 1]); f && f->Type() == ftString)
            if (const QString url = ExtractUrl(qxgPersons->Cells(c.X, c.Y)); !url.isEmpty())
                // "www." names go as http links.
                ShellOpenFile(url.startsWith(QLatin1StringView("www."), Qt::CaseInsensitive)
                                  ? QStringLiteral("http://") + url
                                  : url,
                              false);
}

void TUniFinderFrm2::qxgPersonsGridEnter()
{
    // Read before the next call, which may change the flag; the branch below needs the state from
    // before the grid was entered.
    const bool wasHidden = FSelectionHidden;
    SetResultSelectionHidden(qxgPersons->IsEmpty());
    if (wasHidden && qxgPersons->OnSelChanged) {
        // The marked person is already the current record, so its queue position is asked for here
        // before the selection handler is run by hand.
        if (const TPerson* p = MarkedPerson(); p && p->DBName() == FCurrentSelectedRecordId)
            RequestMarkedQueuePosition();
        qxgPersons->OnSelChanged(qxgPersons);
    } else {
        UpdateButtons();
    }
}

// ---- the columns --------------------------------------------------------------------------

void TUniFinderFrm2::CreateColumnMenu()
{
    // Builds the menu once, with a checkable item for each known column. The ticks are not kept up
    // to date here but set by PrepareColumnMenu each time the menu opens.
    miColumns = new QMenu(QStringLiteral("Select &columns"), qxgPersons);
    miColumns->setObjectName(QStringLiteral("miColumns"));
    for (TQxObject* c : FAllCols) {
        auto* item = miColumns->addAction(c->GuiName());
        item->setCheckable(true);
        const auto* f = dynamic_cast<const TPersonItemField*>(c);
        item->setData(f ? int(f->ID()) : -1);
        connect(item, &QAction::triggered, this, [this, item] { SelColClick(item); });
    }
    miColumns->addSeparator()->setObjectName(QStringLiteral("N2"));
    miColMore = miColumns->addAction(QStringLiteral("&More") + QStringLiteral("..."));
    miColMore->setObjectName(QStringLiteral("miColMore"));
    connect(miColMore, &QAction::triggered, this, [this] { miColMoreClick(); });
    QMenu* menu = qxgPersons->pumGrid;
    // value(0) gives null on an empty menu, and inserting before null appends, so the submenu
    // needs no special case.
    menu->insertMenu(menu->actions().value(0), miColumns);
    qxgPersons->OnMenuPopup = [this](QObject*) { PrepareColumnMenu(); };
}

void TUniFinderFrm2::PrepareColumnMenu()
{
    for (QAction* item : miColumns->actions()) {
        // The separator and the "More" entry are not checkable, which is how they are told apart
        // from the columns.
        if (!item->isCheckable())
            continue;
        bool shown = false;
        // Items and columns are matched by their displayed name, here and in SelColClick, so the
        // names must stay distinct.
        for (const TQxObject* c : FVisibleCols)
            if (c->GuiName() == item->text())
                shown = true;
        item->setChecked(shown);
        // The item of the only shown column is disabled, so it cannot be unticked; hidden columns
        // can still be chosen.
        item->setEnabled(FVisibleCols.size() > 1 || !shown);
    }
}

void TUniFinderFrm2::SelColClick(QAction* Item)
{
    // Stores the present widths while index i still belongs to grid column i + 1, which ends as
    // soon as the list changes.
    for (int i = 0; i < FVisibleCols.size(); ++i)
        FVisibleCols[i]->SetValue(QString::number(qxgPersons->Grid->ColWidths(i + 1)));
    TQxObject* col = nullptr;
    for (TQxObject* c : FAllCols)
        if (c->GuiName() == Item->text())
            col = c;
    if (!col)
        return;
    // The action has toggled itself before triggered arrives, so this is the wanted state and not
    // the old one.
    if (Item->isChecked()) {
        if (FVisibleCols.contains(col))
            return;
        // The new column goes in front of the current one: with grid column 3 current it takes
        // index 2. The clamp turns the -1 of column 0 into 0.
        const int at = std::clamp(qxgPersons->Grid->Col() - 1, 0, int(FVisibleCols.size()));
        bool ok = false;
        int w = col->Value().toInt(&ok);
        // A hidden column may hold a negative width from miColMoreClick. Such a width, or an
        // unreadable one, is replaced by an even share, for example 600 / 4 = 150.
        if (!ok || w < 5)
            w = qxgPersons->Grid->viewport()->width() / std::max(1, qxgPersons->Grid->ColCount());
        col->SetValue(QString::number(w));
        FVisibleCols.insert(at, col);
    } else {
        // The last shown column stays.
        if (FVisibleCols.size() <= 1)
            return;
        FVisibleCols.removeAll(col);
    }
    RebuildColumns();
}

void TUniFinderFrm2::miColMoreClick()
{
    TQxObjectList set;
    // The list is local while its columns live on in FAllCols, so it must not own them.
    set.SetOwnsObjects(false);
    for (int i = 0; i < FVisibleCols.size(); ++i) {
        FVisibleCols[i]->SetValue(QString::number(qxgPersons->Grid->ColWidths(i + 1)));
        set.Add(FVisibleCols[i]);
    }
    for (TQxObject* c : FAllCols) {
        if (FVisibleCols.contains(c))
            continue;
        bool ok = false;
        const int w = c->Value().toInt(&ok);
        // The sign carries the visibility: -120 means hidden, with 120 remembered. Only positive
        // widths are turned, so one that is already negative stays hidden.
        if (ok && w > 0)
            c->SetValue(QString::number(-w));
        set.Add(c);
    }
    if (!ColumnChooser)
        ColumnChooser = new TColSelForm(this);
    ColumnChooser->EditColumnSet(set, [this](TColSelForm* Form) { ColumnDialogClosed(Form); });
}

void TUniFinderFrm2::ColumnDialogClosed(TColSelForm* Form)
{
    if (FDestroyed || !Form)
        return;
    QList<TQxObject*> chosen;
    // Takes over the dialog's order, but only entries that are known columns with a positive
    // width. A column left at -120 therefore stays out.
    for (const auto& entry : Form->Columns()) {
        bool ok = false;
        if (entry.second && FAllCols.contains(entry.second) && entry.second->Value().toInt(&ok) > 0 && ok)
            chosen << entry.second;
    }
    // No column chosen: the grid needs one, the shown columns stay.
    if (chosen.isEmpty())
        return;
    FVisibleCols = chosen;
    RebuildColumns();
}

void TUniFinderFrm2::ColumnMoved(int FromIndex, int ToIndex)
{
    // Column 0 holds the images and is not part of FVisibleCols, so moves from or to it are
    // refused.
    if (FromIndex < 1 || ToIndex < 1 || FromIndex - 1 >= FVisibleCols.size() || ToIndex - 1 >= FVisibleCols.size())
        return;
    const qint8 e = qxgPersons->Elastic(FromIndex);
    qxgPersons->SetElastic(FromIndex, qxgPersons->Elastic(ToIndex));
    qxgPersons->SetElastic(ToIndex, e);
    // Grid columns count from 1 and the list from 0: moving grid column 3 to 1 becomes move(2, 0).
    FVisibleCols.move(FromIndex - 1, ToIndex - 1);
    ApplyColumns();
}

void TUniFinderFrm2::RebuildColumns()
{
    // The layout comes first, since the rows and details are refreshed for the new set of columns.
    // ColumnMoved needs only this step because its set stays the same.
    ApplyColumns();
    RefreshAllRows();
    RefreshDetails();
    BuildQuery();
}

// ---- the spinner --------------------------------------------------------------------------

void TUniFinderFrm2::UpdateSpinner()
{
    // A running timer is left alone, since starting it again would put off the next frame at each
    // call.
    if (FSources.Busy().IsEmpty())
        tmrSpinner->stop();
    else if (!tmrSpinner->isActive())
        tmrSpinner->start();
}

void TUniFinderFrm2::tmrSpinnerTimer()
{
    // When nothing is busy any more the timer stops, but the repaint below still runs and wipes
    // the last spinner frame.
    if (FSources.Busy().IsEmpty()) {
        tmrSpinner->stop();
    } else {
        FSpinnerFrame = (FSpinnerFrame + 1) % SpinnerFrameCount;
    }
    // Column 0, where busy rows show the spinner.
    const QRect first = qxgPersons->Grid->CellRect(0, qxgPersons->Grid->TopRow());
    qxgPersons->Grid->viewport()->update(QRect(first.left(), 0, first.width(), qxgPersons->Grid->viewport()->height()));
}
