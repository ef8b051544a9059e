// The time line of the personal campaign records window: its range commands (zoom, pan, show all,
// fixed ranges, go to, glide, drag) and its painting.
#include "agent/gui/campaigns/PCROverviewForm.h"

#include "agent/model/AgentPCRU.h"

#include "QxCommon/SysUtilsU.h"

#include <QAction>
#include <QActionGroup>
#include <QCalendarWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTableWidget>
#include <QTimer>

#include <cmath>

namespace
{

// Draws the time range from FMinTime to FMaxTime and lets the user move through it. The box passes
// its paint and mouse events to the form. The zoom, pan, drag and go-to commands work out a new
// range and hand it to SetRange, while a glide steps the two fields directly on each timer tick.
// Painting maps time to pixels with one linear scale and adds its layers in a fixed order, from
// background to current time. It leans on state the list keeps: FRowItems, the current row,
// FTopTime and FBotTime.
int Clamp255(double V) { return std::min(255, std::max(0, int(std::nearbyint(V)))); }

// Day-quarter colours (00, 06, 12, 18, 24): weekend and weekday rows.
const QColor Quarter[2][5] = {
    {{255, 215, 210}, {255, 255, 250}, {255, 255, 255}, {255, 255, 250}, {255, 210, 215}},
    {{212, 212, 210}, {252, 252, 250}, {255, 255, 255}, {250, 250, 255}, {210, 210, 215}}};

// Our own pictures of the sun and the moon (premultiplied alpha).
QImage Picture(bool Sun)
{
    QImage img(13, 13, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (Sun) {
        p.setBrush(QColor(255, 190, 0));
        p.drawEllipse(QRectF(2.5, 2.5, 8, 8));
        p.setPen(QPen(QColor(255, 160, 0), 1));
        for (int i = 0; i < 8; ++i) {
            // Eight rays, 45 degrees apart, run from radius 5 to 6.4 around the centre 6.5. The
            // disc has radius 4, so a gap stays between them, and the longest reach, 6.5 + 6.4 =
            // 12.9, still fits the 13 pixels.
            const double a = i * M_PI / 4;
            p.drawLine(QPointF(6.5 + 5 * std::cos(a), 6.5 + 5 * std::sin(a)),
                       QPointF(6.5 + 6.4 * std::cos(a), 6.5 + 6.4 * std::sin(a)));
        }
    } else {
        QPainterPath moon;
        moon.addEllipse(QRectF(1, 1, 11, 11));
        QPainterPath bite;
        // The second circle has the same size but sits 3.5 to the right and 1.5 higher, so
        // subtracting it leaves a crescent open to the upper right.
        bite.addEllipse(QRectF(4.5, -0.5, 11, 11));
        p.setBrush(QColor(90, 100, 160));
        p.drawPath(moon.subtracted(bite));
    }
    return img;
}

// A record's marker: a small triangle, or the larger one behind it.
void Marker(QPainter& P, const QRect& Box, bool Large, const QColor& Colour)
{
    // The tip sits on the box's centre and the base on its bottom edge; the height of the box is
    // not used.
    const int cx = Box.center().x();
    const int half = Large ? 7 : 4;
    const int bottom = Box.bottom();
    const int top = bottom - (Large ? 12 : 7);
    P.setPen(Qt::NoPen);
    P.setBrush(Colour);
    P.drawPolygon(QPolygon({QPoint(cx, top), QPoint(cx + half, bottom), QPoint(cx - half, bottom)}));
}

} // namespace

TPCRTimeLineBox::TPCRTimeLineBox(TPCROverviewFrm* Form) : QWidget(Form), FForm(Form)
{
    setObjectName(QStringLiteral("pbxTimeLine"));
    setCursor(Qt::SizeHorCursor);
    setAccessibleName(QStringLiteral("Time line"));
}

// The line is painted into an image first, so the form can keep a copy of exactly what went to the
// screen.
void TPCRTimeLineBox::paintEvent(QPaintEvent*)
{
    QImage img(size(), QImage::Format_RGB32);
    FForm->PaintTimeLine(img);
    QPainter(this).drawImage(0, 0, img);
}

void TPCRTimeLineBox::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton)
        FForm->TimeLineMouse(0, Event->position().toPoint());
}

void TPCRTimeLineBox::mouseMoveEvent(QMouseEvent* Event)
{
    // A move event reports no single button, so the held buttons are tested instead.
    if (Event->buttons() & Qt::LeftButton)
        FForm->TimeLineMouse(1, Event->position().toPoint());
}

void TPCRTimeLineBox::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton)
        FForm->TimeLineMouse(2, Event->position().toPoint());
}

// Qt delivers the second press of a double click as this event, so no new drag begins and the
// release that follows finds FDragging off.
void TPCRTimeLineBox::mouseDoubleClickEvent(QMouseEvent*) { FForm->ShowAll(); }

void TPCROverviewFrm::TimeLineMouse(int Kind, const QPoint& Pos)
{
    // The cursor is not confined: the line follows x wherever the mouse goes while held.
    if (Kind == 0) {
        FDragging = true;
        FMouseDn = Pos.x();
        // The grab keeps moves and the release coming while the pointer is outside the box; Kind 2
        // must give it back.
        pbxTimeLine->grabMouse();
    } else if (Kind == 1 && FDragging) {
        pcr::TRange r{FMinTime, FMaxTime};
        pcr::Drag(r, pbxTimeLine->width(), FMouseDn, Pos.x());
        // The anchor follows the pointer, so each move hands on just the distance since the last
        // one: a press at 100 and moves to 110 and 115 give the pairs (100, 110) and (110, 115).
        FMouseDn = Pos.x();
        SetRange(r.Min, r.Max);
    } else if (Kind == 2 && FDragging) {
        FDragging = false;
        pbxTimeLine->releaseMouse();
    }
}

void TPCROverviewFrm::UncheckRanges()
{
    for (QAction* a : FRangeGroup->actions())
        a->setChecked(false);
}

void TPCROverviewFrm::ZoomIn()
{
    UncheckRanges();
    pcr::TRange r{FMinTime, FMaxTime};
    TPCRItem* item = RowRecord(sgToDo->currentRow());
    // With a record selected, its start time goes along as the point to zoom at; without one the
    // flag is false and the 0 is a filler. The width is kept at 1 or more. If the helper returns
    // false the range stays as it is.
    if (pcr::ZoomIn(r, std::max(1, pbxTimeLine->width()), item != nullptr, item ? item->StartTime() : 0))
        SetRange(r.Min, r.Max);
    // The Ctrl keys for zoom and pan are handled by the list's event filter, so the focus goes
    // back there even when nothing changed.
    sgToDo->setFocus();
}

void TPCROverviewFrm::ZoomOut()
{
    UncheckRanges();
    pcr::TRange r{FMinTime, FMaxTime};
    if (pcr::ZoomOut(r))
        SetRange(r.Min, r.Max);
    sgToDo->setFocus();
}

void TPCROverviewFrm::ShowAll()
{
    UncheckRanges();
    QList<TDateTime> starts;
    for (TPCRItem* item : FRowItems)
        starts << item->StartTime();
    // The current time is passed beside the start times, so an empty list still gives the helper
    // one point to work from.
    const pcr::TRange r = pcr::ShowAll(FCurrentTime, starts);
    SetRange(r.Min, r.Max);
    sgToDo->setFocus();
}

void TPCROverviewFrm::PanLeft()
{
    const double step = pcr::PanStep({FMinTime, FMaxTime});
    // Both ends move by the same step, which keeps the length of the range; that is why the
    // fixed-range check marks are left alone here.
    SetRange(FMinTime - step, FMaxTime - step);
}

void TPCROverviewFrm::PanRight()
{
    const double step = pcr::PanStep({FMinTime, FMaxTime});
    SetRange(FMinTime + step, FMaxTime + step);
}

void TPCROverviewFrm::ZoomFixed(int Kind)
{
    // The range is laid around FocusTime: the selected record's start, or the middle of the
    // present range without one.
    const pcr::TRange r = pcr::FixedRange(FocusTime(), Kind);
    SetRange(r.Min, r.Max);
    sgToDo->setFocus();
}

void TPCROverviewFrm::GoTo()
{
    mcGoTo->adjustSize();
    mcGoTo->move((width() - mcGoTo->width()) / 2, 0);
    mcGoTo->setSelectedDate(DateTimeToQDate(FocusTime()));
    // The calendar emits this signal itself just when its page changes. Sending it by hand runs
    // the slot from SetupToDo, so the days with records are bold even if the month shown is the
    // same as before.
    Q_EMIT mcGoTo->currentPageChanged(mcGoTo->yearShown(), mcGoTo->monthShown());
    mcGoTo->show();
    mcGoTo->raise();
    mcGoTo->setFocus();
}

void TPCROverviewFrm::mcGoToExit()
{
    // Moving the focus to the list can already have run this through the event filter, so a second
    // call must find the calendar hidden and do nothing.
    if (!mcGoTo->isVisible())
        return;
    mcGoTo->hide();
    const pcr::TRange r = pcr::MonthAround(QDateToDateTime(mcGoTo->selectedDate()));
    SetRange(r.Min, r.Max);
    sgToDo->setFocus();
}

void TPCROverviewFrm::tmrTickTimer()
{
    // The interval tells the timer's two jobs apart: SelectionChanged sets 20 ms for a glide,
    // while at 1000 ms or more a tick just repaints the line.
    if (tmrTick->interval() < 1000) {
        pcr::TRange r{FMinTime, FMaxTime};
        if (pcr::GlideStep(r, FGlideTarget)) {
            FMinTime = r.Min;
            FMaxTime = r.Max;
        } else {
            // The glide is over. The interval leaves the glide range before UpdateTickInterval
            // runs and the timer restarts. The list is repainted because DrawCell fades records
            // outside the range, which the glide has moved.
            tmrTick->stop();
            tmrTick->setInterval(1000);
            UpdateTickInterval();
            tmrTick->start();
            sgToDo->viewport()->update();
        }
    }
    pbxTimeLine->update();
}

void TPCROverviewFrm::PaintTimeLine(QImage& Image)
{
    {
        // The inner block ends the painter before the image is copied.
        QPainter p(&Image);
        PaintTimeLine(p, Image.width(), Image.height());
    }
    FTimeLineImage = Image.copy();
}

void TPCROverviewFrm::PaintTimeLine(QPainter& p, int w, int h)
{
    p.fillRect(QRect(0, 0, w, h), Qt::white);
    const double range = FMaxTime - FMinTime;
    // An empty range or area leaves plain white and keeps the division below from dividing by
    // zero.
    if (w <= 0 || h <= 0 || range <= 0)
        return;
    // Pixels per day: 700 pixels for 7 days give 100, so noon on the first day falls at x = 50.
    // The marks and their shades below all depend on this scale.
    const double s = w / range;
    auto x = [this, s](TDateTime T) { return int(std::nearbyint((T - FMinTime) * s)); };
    const QColor outside = pcr::FromTColor(0x00FFF8F8);
    if (FMinTime < FTopTime)
        p.fillRect(QRect(0, 0, x(FTopTime), h), outside);
    if (FMaxTime > FBotTime) {
        // When the last listed record lies left of the range, its x is negative; starting at 0
        // then tints the full width.
        const int from = std::max(0, x(FBotTime));
        p.fillRect(QRect(from, 0, w - from, h), outside);
    }
    const pcr::TMarks marks = pcr::MarksAt(s);
    const QColor gray(0x80, 0x80, 0x80);
    // The colours are combined bit by bit with AND, so a line can darken what is there but never
    // lighten it, and a white pen leaves no trace. The normal mode must come back for the fills
    // and text that follow. Tops differ by rank: 2 pixels for hours, 5 for days, a quarter of the
    // height for weeks, half for months, all of it for years.
    auto line = [&](int X, int Top, const QColor& Colour) {
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        p.setPen(Colour);
        p.drawLine(X, Top, X, h - 1);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    };
    const TDateTime firstDay = std::floor(FMinTime);
    if (marks.Days) {
        // The level runs from 0 at 2 pixels a day to 255 at about 66, so the ticks change shade
        // gradually with the zoom.
        const QColor pen = pcr::BlendColors(gray, Qt::white, Clamp255((s - 2) * 4));
        for (TDateTime d = firstDay; d < FMaxTime; d += 1) {
            if (marks.QuarterLevel > 0) {
                const int dow = DateTimeToQDate(d).dayOfWeek();
                const QColor* row = Quarter[dow >= 6 ? 0 : 1];
                for (int q = 0; q < 4; ++q) {
                    const int x0 = x(d + q * 0.25), x1 = x(d + (q + 1) * 0.25);
                    if (x1 < 0 || x0 > w)
                        continue;
                    // The gradient spans the whole quarter even when part of it is off the canvas,
                    // so a cut quarter keeps the right shade at the edge.
                    QLinearGradient g(x0, 0, x1, 0);
                    g.setColorAt(0, pcr::BlendColors(row[q], Qt::white, marks.QuarterLevel));
                    g.setColorAt(1, pcr::BlendColors(row[q + 1], Qt::white, marks.QuarterLevel));
                    p.fillRect(QRect(x0, 0, x1 - x0, h), g);
                }
            }
            if (d + 1 > FMinTime && d + 1 <= FMaxTime)
                line(x(d + 1), h - 5, pen);
        }
    }
    if (marks.Hours) {
        const QColor pen = pcr::BlendColors(gray, Qt::white, Clamp255(s - 24));
        // The small subtraction absorbs rounding noise: a start of 240.0000000001 hours would
        // otherwise round up to 241 and lose the tick at 240.
        const double firstHour = std::ceil(FMinTime * 24 - 1e-9) / 24;
        for (int i = 0;; ++i) {
            // Each hour is worked out from its index, so no error builds up as repeated adding of
            // 1/24 would.
            const TDateTime t = firstHour + i / 24.0;
            if (t > FMaxTime)
                break;
            if (t > FMinTime)
                line(x(t), h - 2, pen);
        }
        if (marks.SunMoon) {
            if (FSun.isNull()) {
                FSun = Picture(true);
                FMoon = Picture(false);
            }
            // The pictures grow stronger with the scale and stop at 200/255: 170 pixels a day give
            // 50/255, about a fifth.
            p.setOpacity(std::min(200, int(std::nearbyint(s - 120))) / 255.0);
            // Half-day steps from a midnight hit midnight and noon in turn; a fraction of 0 takes
            // the moon and 0.5 the sun.
            for (TDateTime d = firstDay; d <= FMaxTime + 1; d += 0.5) {
                if (d < FMinTime || d > FMaxTime)
                    continue;
                const bool noon = std::fmod(d, 1.0) > 0.25;
                const QImage& pic = noon ? FSun : FMoon;
                p.drawImage(x(d) - pic.width() / 2, 6, pic);
            }
            p.setOpacity(1);
        }
    }
    if (marks.Weeks) {
        // 4.0 / 7 pixels a day are four pixels a week, the point where the level starts at 0; 4.0
        // / 30 does the same for a month of 30 days.
        const QColor pen = pcr::BlendColors(pcr::FromTColor(0x0000A0), Qt::white, Clamp255((s - 4.0 / 7) * 28));
        for (TDateTime d = firstDay; d <= FMaxTime; d += 1)
            if (d > FMinTime && DateTimeToQDate(d).dayOfWeek() == 1)
                line(x(d), h * 3 / 4, pen);
    }
    const QDate firstDate = DateTimeToQDate(FMinTime);
    if (marks.Months) {
        const QColor pen = pcr::BlendColors(gray, Qt::white, Clamp255((s - 4.0 / 30) * 120));
        // The walk starts at the first of the month holding the left edge, usually before the
        // range, so the test on FMinTime drops that line.
        for (QDate m(firstDate.year(), firstDate.month(), 1);; m = m.addMonths(1)) {
            const TDateTime t = QDateToDateTime(m);
            if (t > FMaxTime)
                break;
            if (t > FMinTime)
                line(x(t), h / 2, pen);
        }
    }
    if (marks.Years) {
        for (int y = firstDate.year();; ++y) {
            const TDateTime t = QDateToDateTime(QDate(y, 1, 1));
            if (t > FMaxTime)
                break;
            if (t > FMinTime)
                line(x(t), 0, gray);
        }
    }
    // Labels.
    QFont small(QStringLiteral("Small Fonts"));
    small.setPointSize(7);
    p.setFont(small);
    const QFontMetrics sfm(small);
    if (marks.DayNumbers) {
        for (TDateTime d = firstDay; d < FMaxTime; d += 1) {
            const int x0 = x(d), x1 = x(d + 1);
            // firstDay begins at or left of the edge, so it gets no number, and neither does a day
            // that runs past the right edge.
            if ((d == firstDay && x0 < 1) || x1 > w)
                continue;
            const QDate day = DateTimeToQDate(d);
            p.setPen(day.dayOfWeek() == 7 ? pcr::FromTColor(0x0000A0) : QColor(Qt::black));
            // The text box is 40 pixels wide and can be wider than the day; the clip keeps a
            // number out of its neighbours.
            p.setClipRect(QRect(std::max(0, x0), 0, std::min(w, x1) - std::max(0, x0), h));
            p.drawText(QRect(x(d + 0.5) - 20, h - 10 - sfm.height(), 40, sfm.height()), Qt::AlignCenter,
                       QString::number(day.day()));
            p.setClipping(false);
        }
    } else if (marks.WeekNumbers) {
        p.setPen(Qt::black);
        // A week that began up to six days before the left edge still needs its label: if the
        // first day is a Sunday, six days back is its Monday.
        for (TDateTime d = firstDay - 6; d < FMaxTime; d += 1) {
            const QDate day = DateTimeToQDate(d);
            if (day.dayOfWeek() != 1)
                continue;
            const int x0 = std::max(0, x(d)), x1 = std::min(w, x(d + 7));
            if (x1 <= x0)
                continue;
            p.drawText(QRect(x0, h - 11 - sfm.height(), x1 - x0, sfm.height()), Qt::AlignCenter,
                       QStringLiteral("w%1").arg(day.weekNumber(), 2, 10, QLatin1Char('0')));
        }
    }
    if (marks.MonthNames) {
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(12);
        p.setFont(f);
        p.setPen(pcr::BlendColors(Qt::black, gray, 128));
        const QFontMetrics fm(f);
        for (QDate m(firstDate.year(), firstDate.month(), 1);; m = m.addMonths(1)) {
            const TDateTime t0 = QDateToDateTime(m), t1 = QDateToDateTime(m.addMonths(1));
            if (t0 > FMaxTime)
                break;
            const QString name = FormatDateTime(QStringLiteral("mmm"), t0);
            const int x0 = std::max(0, x(t0)), x1 = std::min(w, x(t1));
            const int tw = fm.horizontalAdvance(name);
            const int left = (x0 + x1) / 2 - tw / 2;
            // The name is centred in the visible part of its month and dropped if it does not fit:
            // 26 pixels of text in a part from 0 to 20 would start at -3.
            if (left < x0 || left + tw > x1)
                continue;
            p.save();
            // Letters are squeezed to 80 percent of their height, so the baseline is divided by
            // 0.8 to land where it was meant: an ascent of 12 gives 15, drawn at 12.
            p.setTransform(QTransform::fromScale(1, 0.8));
            p.drawText(QPoint(left, int((2 + fm.ascent() - 2) / 0.8)), name);
            p.restore();
        }
    }
    // Years as a watermark.
    {
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(20);
        const QFontMetrics fm(f);
        const int eights = std::max(1, fm.horizontalAdvance(QStringLiteral("8888")));
        const QDate from = DateTimeToQDate(FMinTime - 1);
        for (int y = from.year();; ++y) {
            const TDateTime t0 = QDateToDateTime(QDate(y, 1, 1));
            if (t0 > FMaxTime)
                break;
            const int x0 = std::max(0, x(t0)), x1 = std::min(w, x(QDateToDateTime(QDate(y + 1, 1, 1))));
            // A year is stretched to at most four times its width and less where its visible span
            // is short: with "8888" 50 pixels wide, a span of 100 gives factor 2 and a span of 400
            // gives 4. Years without a visible span fall under the 4-pixel test below.
            const double factor = 4 * std::min(1.0, double(x1 - x0) / (4 * eights));
            const QString text = QString::number(y);
            const int tw = int(fm.horizontalAdvance(text) * factor);
            if (tw < 4)
                continue;
            QImage mark(fm.horizontalAdvance(text), fm.height(), QImage::Format_RGB32);
            mark.fill(Qt::white);
            {
                QPainter mp(&mark);
                mp.setFont(f);
                mp.setPen(Qt::black);
                mp.drawText(mark.rect(), Qt::AlignCenter, text);
            }
            p.setOpacity(20 / 255.0);
            // Just the width is stretched, which is why the text is first drawn into an image of
            // its own; the height stays.
            p.drawImage(QRect((x0 + x1) / 2 - tw / 2, -3, tw, mark.height()), mark);
            p.setOpacity(1);
        }
    }
    // Records: above the current row, below it, the current one last.
    const int current = sgToDo->currentRow();
    QList<int> order;
    for (int r = 0; r < FRowItems.size(); ++r)
        if (r != current)
            order << r;
    if (current >= 0 && current < FRowItems.size())
        order << current;
    const QPalette& pal = palette();
    for (int r : order) {
        TPCRItem* item = FRowItems[r];
        if (item->StartTime() < FMinTime || item->StartTime() > FMaxTime)
            continue;
        const int cx = x(item->StartTime());
        // The 12-pixel box puts its centre, and so the marker's tip, on cx: for 100 it runs from
        // 95 to 106. Its bottom edge is h - 9, which leaves room for the ticks below.
        const QRect box(cx - 5, h / 2 - 9, 12, h - 8 - (h / 2 - 9));
        auto colour = [item](QColor C, int Level) { return item->Active() ? pcr::BlendColors(C, Qt::red, Level) : C; };
        // The small marker goes over the large one, so the current record shows a rim in the
        // highlight colour.
        if (r == current) {
            Marker(p, box, true, colour(pal.color(QPalette::Highlight), 192));
            Marker(p, box, false, colour(pal.color(QPalette::HighlightedText), 96));
        } else {
            Marker(p, box, false, colour(pal.color(QPalette::WindowText), 96));
        }
    }
    // Drawn last, so the current time stays visible over records and labels; a time exactly on
    // either edge is not drawn.
    if (FMinTime < FCurrentTime && FCurrentTime < FMaxTime) {
        p.setPen(pcr::FromTColor(0x0000A0F0));
        p.drawLine(x(FCurrentTime), 0, x(FCurrentTime), h - 1);
    }
}
