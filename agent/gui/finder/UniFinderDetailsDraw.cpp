// The details grid's own drawing (highlight levels, struck-out secret values, the note image of a
// presence comment, links) and hints, its resizing, and the focus handling of the details pane and
// the activities page.
#include "agent/gui/finder/FinderImagesU.h"
#include "agent/gui/finder/UniFinderFrame.h"

#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include "QxCommon/gui/QxColorsU.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>

namespace
{

QColor Q(TColor C)
{
    return ColorToQColor(C);
}

} // namespace

// The person the details show: the result grid's current row (also while its selection is hidden).
static TPerson* DetailsPerson(const TUniFinderFrm2& F)
{
    // An empty result grid gives null, so every user of this function has to cope with having no
    // person.
    return F.qxgPersons->IsEmpty() ? nullptr : F.RowPerson(F.qxgPersons->Grid->Row());
}

// The look is worked out here alone and shared: sgDetailsDrawCell paints by it and DetailsHint
// asks it whether the cell carries the note image, so drawing and hint agree.
TUniFinderFrm2::TDetailsCellLook TUniFinderFrm2::DetailsCellLook(int ACol, int ARow) const
{
    TDetailsCellLook look;
    look.Kind = ACol == 0 ? 1 : 0;
    look.Style = ACol == 0 ? 1 : 0;
    const TPerson* p = DetailsPerson(*this);
    const bool queue = dynamic_cast<const TQxDomainPerson*>(p) != nullptr;
    const bool selected = ARow == sgDetails->Row();
    if (queue) {
        // The queue's two headings; no selection.
        if (ACol == 0 && (ARow == 0 || ARow == 4)) {
            look.Bold = true;
            look.Style = 5;
        }
    } else if (selected) {
        // Only the current row gets a level here. It is 128 while the result selection is hidden
        // and the grid lacks the focus, and 255 otherwise.
        look.Level = FSelectionHidden && !sgDetails->hasFocus() ? 128 : 255;
    }
    // The row is checked before Objects is asked, and a row whose object is no TPersonItemField
    // leaves f null.
    const auto* f = ARow >= 0 && ARow < sgDetails->RowCount()
                        ? dynamic_cast<const TPersonItemField*>(sgDetails->Objects(0, ARow))
                        : nullptr;
    if (ACol != 1 || !f || !p || queue)
        return look;
    const TPresenceData* presence = p->Presence();
    // The order of the cases matters: a secret phone or mail value is struck out and gets no link
    // look, because the later cases are then skipped.
    if (p->SecretFields().Contains(f->ID())) {
        look.Style = 5;
        look.StrikeOut = true;
    } else if (f->ID() == fiStatus && presence && !presence->Comment().isEmpty()) {
        look.Note = true;
    } else if ((f->Type() == ftString && !ExtractUrl(sgDetails->Cells(1, ARow)).isEmpty()) ||
               f->Type() == ftPhone || f->Type() == ftMail) {
        look.Style = 2;
        look.Underline = true;
    }
    return look;
}

void TUniFinderFrm2::sgDetailsDrawCell(int ACol, int ARow, const QRect& Rect)
{
    QPainter* canvas = sgDetails->Canvas();
    if (!canvas || FDestroyed)
        return;
    QPainter& P = *canvas;
    const TDetailsCellLook look = DetailsCellLook(ACol, ARow);
    QRect r = Rect;
    P.fillRect(r, Q(GetHighlightBackColour(look.Kind, look.Level)));
    QFont font = sgDetails->font();
    font.setBold(look.Bold);
    font.setStrikeOut(look.StrikeOut);
    font.setUnderline(look.Underline);
    if (look.Note) {
        // right() is the last pixel inside the rectangle, hence the + 1. With a cell from 0 to 99
        // and an image 16 wide, the image starts at 84 and the text keeps 0 to 83.
        DrawNoteImage(P, QPoint(r.right() + 1 - NoteImageSize.width(), r.top()));
        r.setRight(r.right() - NoteImageSize.width());
    }
    P.setFont(font);
    P.setPen(Q(GetHighlightTextColour(look.Kind, look.Style, look.Level)));
    P.setBrush(Qt::NoBrush);
    QString text = sgDetails->Cells(ACol, ARow);
    // This needs the font already set on the painter and the rectangle already narrowed; otherwise
    // the text would be measured wrongly or run under the note image.
    FitTextToCell(P.fontMetrics(), r, text, false);
    P.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

std::optional<TUniFinderFrm2::TDetailsHint> TUniFinderFrm2::DetailsHint(const QPoint& Pos) const
{
    int col = -1, row = -1;
    sgDetails->MouseToCell(Pos.x(), Pos.y(), col, row);
    if (col < 0 || row < 0 || row >= sgDetails->RowCount())
        return std::nullopt;
    const QRect cell = sgDetails->CellRect(col, row);
    const QString text = sgDetails->Cells(col, row);
    const TPerson* p = DetailsPerson(*this);
    const TPresenceData* presence = p ? p->Presence() : nullptr;
    // The note image at the value's right end shows the presence comment.
    if (col == 1 && dynamic_cast<const TPersonItemField*>(sgDetails->Objects(0, row)) &&
        DetailsCellLook(col, row).Note && presence) {
        // The same place as in sgDetailsDrawCell, but over the full height of the cell. Elsewhere
        // in that cell the check for cut text below still applies.
        const QRect note(cell.right() + 1 - NoteImageSize.width(), cell.top(), NoteImageSize.width(),
                         cell.height());
        if (note.contains(Pos))
            return TDetailsHint{presence->Comment(), QPoint(note.left(), cell.top() - 1), note};
    }
    // A text cut by its cell shows whole.
    if (sgDetails->fontMetrics().horizontalAdvance(text) + 6 > cell.width())
        return TDetailsHint{text, QPoint(cell.left(), cell.top() - 1), cell};
    return std::nullopt;
}

void TUniFinderFrm2::sgDetailsResized(int OldWidth)
{
    FitDetailColumns();
    const int w = sgDetails->width();
    // A grid without width cannot usefully hold the focus, so the result grid takes it over.
    if (w == 0) {
        if (sgDetails->hasFocus())
            qxgPersons->Grid->setFocus();
    } else if (OldWidth <= 0) {
        // Widened from nothing: the details were not kept while out of sight.
        RefreshDetails();
    }
}

void TUniFinderFrm2::pcDetailsChange()
{
    if (FDestroyed)
        return;
    QWidget* focused = QApplication::focusWidget();
    // The focus stays where it is when a control of this frame already has it; only otherwise does
    // the active tab's last control get it, if visible.
    if (focused && isAncestorOf(focused))
        return;
    if (QWidget* c = LastControl(FActiveTab); c && c->isVisible())
        c->setFocus();
}

void TUniFinderFrm2::pcDetailsEnter()
{
    SetResultSelectionHidden(false);
}

void TUniFinderFrm2::tsActivitiesEnter()
{
    // The flag has to change before UpdateButtons runs; tsActivitiesExit undoes it in the same
    // order.
    FCanHaveDefaultBtn = false;
    UpdateButtons();
}

void TUniFinderFrm2::tsActivitiesExit()
{
    FCanHaveDefaultBtn = true;
    UpdateButtons();
}

// Turns the change from one focused widget to another into enter and exit calls. A move between
// two controls of the same area calls nothing, and a null widget counts as outside.
void TUniFinderFrm2::DetailsFocusChanged(QWidget* Old, QWidget* Now)
{
    if (FDestroyed || !pcDetails)
        return;
    // isAncestorOf is false for the widget itself, so the area is compared separately.
    const auto inside = [](QWidget* Area, QWidget* W) { return W && (W == Area || Area->isAncestorOf(W)); };
    if (inside(pcDetails, Now) && !inside(pcDetails, Old))
        pcDetailsEnter();
    const bool wasIn = inside(tsActivities, Old), isIn = inside(tsActivities, Now);
    if (isIn && !wasIn)
        tsActivitiesEnter();
    else if (wasIn && !isIn)
        tsActivitiesExit();
}

void TUniFinderFrm2::pnlActButtonsResize()
{
    if (!pnlActButtons)
        return;
    const int right = pnlActButtons->width() - 10;
    const auto vCentre = [this](QWidget* W) {
        // A control higher than the panel is placed at the top, not above it.
        return std::max(0, (pnlActButtons->height() - W->height()) / 2);
    };
    // Both controls end at the same right edge, 10 pixels inside the panel: in a panel 300 wide,
    // one 80 wide starts at 210.
    pnlForHint->move(right - pnlForHint->width(), vCentre(pnlForHint));
    btnForceUnregister->move(right - btnForceUnregister->width(), vCentre(btnForceUnregister));
    // Placed last, since it reads the new geometry of pnlForHint.
    imgSetPresenceInfo->move(pnlForHint->geometry().right() + 1, vCentre(imgSetPresenceInfo));
}
