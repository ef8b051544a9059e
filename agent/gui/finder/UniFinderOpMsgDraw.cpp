// The operator grid's own drawing (the attendance systems' messages on the grey background, "No
// stop time", the message text word-wrapped) and its sizing: the stop-time column fitted, the rows
// as high as their text.
#include "agent/gui/finder/UniFinderFrame.h"

#include "agent/model/OperatorMessagesU.h"

#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include "QxCommon/gui/QxColorsU.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTextLayout>

namespace
{

const QString NoStopTime = QStringLiteral("No stop time");

// The frame runs the panel's sizing after its own resize handling.
class TOpMsgGridFrame : public TQxGridFrame
{
public:
    TOpMsgGridFrame(QWidget* Parent, std::function<void()> Resized) : TQxGridFrame(Parent), FResized(std::move(Resized))
    {
    }

protected:
    void resizeEvent(QResizeEvent* Event) override
    {
        TQxGridFrame::resizeEvent(Event);
        if (FResized)
            FResized();
    }

private:
    std::function<void()> FResized;
};

// Text broken into lines at word boundaries as an edit control breaks it, from the top of R; a
// line that would not show whole is left out, and the last line shown then ends in an ellipsis.
void DrawWrappedText(QPainter& P, const QRect& R, QString Text)
{
    Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(Text, P.font(), P.device());
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    struct TLine {
        int Start, Length;
        qreal Top, Ascent;
    };
    QList<TLine> lines;
    bool cut = false;
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, R.width()));
        if (y + line.height() > R.height()) {
            cut = true;
            break;
        }
        lines << TLine{line.textStart(), line.textLength(), y, line.ascent()};
        y += line.height();
    }
    layout.endLayout();
    const QFontMetricsF fm(P.font(), P.device());
    for (int i = 0; i < lines.size(); ++i) {
        const TLine& l = lines[i];
        QString s = cut && i == lines.size() - 1 ? Text.mid(l.Start) : Text.mid(l.Start, l.Length);
        s.replace(QChar::LineSeparator, QLatin1Char(' '));
        if (cut && i == lines.size() - 1)
            s = fm.elidedText(s, Qt::ElideRight, R.width());
        P.drawText(QPointF(R.left(), R.top() + l.Top + l.Ascent), s.trimmed().isEmpty() ? QString() : s);
    }
}

} // namespace

TQxGridFrame* TUniFinderFrm2::CreateOpMsgFrame()
{
    auto* frame = new TOpMsgGridFrame(this, [this] {
        if (!FDestroyed)
            qxgOpMsgResize();
    });
    frame->SetHideSelection(true);
    // The finder draws over the frame's drawing; the stop-time column is fitted to what it shows.
    frame->Grid->OnDrawCell = [this, frame](QObject* S, int C, int R, const QRect& Rect, TGridDrawState St) {
        frame->GridDrawCell(S, C, R, Rect, St);
        qxgOpMsgGridDrawCell(C, R, Rect, St);
    };
    frame->OnCellMeasure = [this, frame](QObject*, int C, int R, QSize& Size) {
        if (const auto look = C == 1 ? OpMsgCellLook(C, R) : std::nullopt) {
            const QFontMetrics fm(frame->Grid->font());
            Size = QSize(fm.horizontalAdvance(look->Text), fm.height());
        }
    };
    return frame;
}

bool TUniFinderFrm2::OpMsgEditable(const TOperatorMessage* M)
{
    return M && (M->SourceType() == QLatin1StringView("agent") || M->SourceType() == QLatin1StringView("userExtension"));
}

std::optional<TUniFinderFrm2::TOpMsgCellLook> TUniFinderFrm2::OpMsgCellLook(int ACol, int ARow) const
{
    const TOperatorMessage* m = OpMsgAt(ARow);
    if (!m || ACol < 0 || ACol >= qxgOpMsg->Grid->ColCount())
        return std::nullopt;
    TOpMsgCellLook look;
    const QString& type = m->SourceType();
    look.Kind = type == QLatin1StringView("marvin") || type == QLatin1StringView("cmg") ? 1 : 0;
    look.Text = qxgOpMsg->Cells(ACol, ARow);
    if (ACol == 1 && OpMsgEditable(m) && m->StopTime() == 0) {
        look.Text = NoStopTime;
        look.Style = 5;
    }
    look.WordWrap = ACol == 0;
    return look;
}

void TUniFinderFrm2::qxgOpMsgGridDrawCell(int ACol, int ARow, const QRect& Rect, TGridDrawState State)
{
    auto* g = qxgOpMsg->Grid;
    QPainter* canvas = g->Canvas();
    if (!canvas || FDestroyed || Rect.height() <= 0)
        return;
    const auto look = OpMsgCellLook(ACol, ARow);
    if (!look)
        return;
    QPainter& P = *canvas;
    const int level = qxgOpMsg->GetCellHighlightLevel(ACol, ARow);
    const QColor back = ColorToQColor(GetHighlightBackColour(look->Kind, level));
    P.fillRect(Rect, back);
    P.setFont(g->font());
    P.setPen(ColorToQColor(GetHighlightTextColour(look->Kind, look->Style, level)));
    P.setBrush(Qt::NoBrush);
    const QRect r = Rect.adjusted(3, 2, -3, -2);
    if (look->WordWrap)
        DrawWrappedText(P, r, look->Text);
    else
        P.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   P.fontMetrics().elidedText(look->Text, Qt::ElideRight, r.width(), Qt::TextSingleLine));
    if ((State & gdFocused) && g->hasFocus()) {
        QStyleOptionFocusRect o;
        o.initFrom(g);
        o.rect = Rect;
        o.backgroundColor = back;
        g->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &P, g);
    }
}

void TUniFinderFrm2::qxgOpMsgResize()
{
    if (FDestroyed || !qxgOpMsg || !FPtbOperatorOpen)
        return;
    auto* g = qxgOpMsg->Grid;
    g->BeginUpdate();
    // The stop times as wide as they need, but no more than a third of the frame (rounded up).
    const int third = (qxgOpMsg->width() + 2) / 3;
    if (g->ColWidths(1) < third)
        qxgOpMsg->FitColumn(1, false, true);
    if (g->ColWidths(1) > third)
        qxgOpMsg->SetColWidth(1, third);
    qxgOpMsg->FitElasticColumns(-1);
    for (int r = g->FixedRows(); r < g->RowCount(); ++r)
        FitRowHeightToText(g, 0, r);
    // The blank row's invitation wraps in a narrow pane: the row as high as its lines.
    if (const int last = g->RowCount() - 1; last >= g->FixedRows() && qxgOpMsg->RowIsBlank(last))
        g->SetRowHeights(last, std::max(g->RowHeights(last), qxgOpMsg->InvitationHeight()));
    g->EndUpdate();
    g->InvalidateGrid();
}
