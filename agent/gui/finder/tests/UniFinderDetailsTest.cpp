// The details and activities pages on the finder panel against the simulated server: the marked
// person's fields (hidden columns only, empty ones on demand, the keywords last), its current
// activity and the coming ones by day from the server's "futureActivities", the set-activity and
// log-out buttons for one person and for a selection, and "Log out agent" sent and waited for.
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include "agent/gui/finder/FinderImagesU.h"
#include "agent/gui/people/FutureActivityFrame.h"

#include "QxCommon/QxDateTimeU.h"
#include "QxCommon/SysUtilsU.h"
#include "QxCommon/gui/QxColorsU.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace UniFinderDetailsTestFile {

namespace
{

class FinderDetails : public FinderPanelOnServer
{
protected:
    void SetUp() override
    {
        AttendantTypes = true;
        // The panel's own connection is the session of agent5 (the agent "Log out agent" ends).
        Server.On(QStringLiteral("connect"),
                  [](ccsim::TCcSession& S) { S.SetUserName(QStringLiteral("agent5")); });
        FinderPanelOnServer::SetUp();
        W.Main.OnFutureActivities = [this](const MFutureActivities& M) {
            if (Panel)
                Panel->SetUserFutureActivities(M.RecordId(), M.Source(), M.UcDirectoryName(),
                                               M.FutureActivitiesList());
        };
        auto agent = [](const QString& Id, const QString& Given, const QString& Sn, bool Registered) {
            ccsim::TCcPerson p{
                QStringLiteral("agent"), Id, QString(), QStringLiteral("North"), {}, {}, {}, {}};
            p.Attributes = {
                {QStringLiteral("givenName"), Given},
                {QStringLiteral("sn"), Sn},
                {QStringLiteral("agentStatus"),
                 Registered ? QStringLiteral("ready") : QStringLiteral("loggedOut")},
                {QStringLiteral("isRegistered"), Registered ? QStringLiteral("1") : QStringLiteral("0")}};
            return p;
        };
        Directory.AddPerson(
            agent(QStringLiteral("agent5"), QStringLiteral("Olle"), QStringLiteral("Nyberg"), true));
        Directory.AddPerson(
            agent(QStringLiteral("agent8"), QStringLiteral("Rolf"), QStringLiteral("Nyberg"), true));
        Directory.AddPerson(
            agent(QStringLiteral("agent6"), QStringLiteral("Petra"), QStringLiteral("Nyman"), false));
        ccsim::TCcPerson m{
            QStringLiteral("marvin"), QStringLiteral("m1201"), QString(), QString(), {}, {}, {}, {}};
        m.Attributes = {{QStringLiteral("givenName"), QStringLiteral("Sara")},
                        {QStringLiteral("sn"), QStringLiteral("Nyman")},
                        {QStringLiteral("title"), QStringLiteral("Buyer")},
                        {QStringLiteral("telephoneNumber"), QStringLiteral("+46 8 555 1201")},
                        {QStringLiteral("presenceId"), QStringLiteral("3")},
                        {QStringLiteral("presenceGuiDesc"), QStringLiteral("Lunch")}};
        Directory.AddPerson(m);
        ccsim::TCcPerson t{
            QStringLiteral("marvin"), QStringLiteral("m1202"), QString(), QString(), {}, {}, {}, {}};
        t.Attributes = {{QStringLiteral("givenName"), QStringLiteral("Tora")},
                        {QStringLiteral("sn"), QStringLiteral("Nyman")}};
        Directory.AddPerson(t);
        // A long title, a secret mobile number and a presence with a comment.
        ccsim::TCcPerson v{
            QStringLiteral("marvin"), QStringLiteral("m1203"), QString(), QString(), {}, {}, {}, {}};
        v.Attributes = {{QStringLiteral("givenName"), QStringLiteral("Vera")},
                        {QStringLiteral("sn"), QStringLiteral("Lindahl")},
                        {QStringLiteral("title"), LongTitle},
                        {QStringLiteral("telephoneNumber"), QStringLiteral("+46 8 555 1203")},
                        {QStringLiteral("mobile"), QStringLiteral("+46 70 555 1203")},
                        {QStringLiteral("mail"), QStringLiteral("vera@example.com")},
                        {QStringLiteral("secretFields"), QStringLiteral("mobile")},
                        {QStringLiteral("presenceId"), QStringLiteral("3")},
                        {QStringLiteral("presenceGuiDesc"), QStringLiteral("Lunch")},
                        {QStringLiteral("presenceComment"), QStringLiteral("Back at three")}};
        Directory.AddPerson(v);
        Panel->resize(1000, 700);
        Panel->show();
        Panel->ToggleDetailsPage(Panel->tsDetails);
        Panel->SetDetailsWidth(260);
    }
    // The last request of the kind the contact model received.
    ccsim::TCcRequest LastRequest(const QString& Identifier) const
    {
        ccsim::TCcRequest last;
        for (const ccsim::TCcRequest& r : Model.Received())
            if (r.Identifier == Identifier)
                last = r;
        return last;
    }

    int Row(const QString& Key) const { return int(RowKeys().indexOf(Key)) + 1; }
    // Marks one row, or a range of rows, as a click and a shift-click would.
    void Select(int First, int Last = -1)
    {
        Panel->SetResultSelectionHidden(false);
        Panel->qxgPersons->SelectRow(First);
        if (Last > First)
            Panel->qxgPersons->Grid->SetSelection(
                TGridRect{1, First, Panel->qxgPersons->Grid->ColCount() - 1, Last});
        Panel->ResultSelectionChanged();
    }
    void Mark(const QString& Text, const QString& Key)
    {
        ClockMs += 2000;
        Search(Text);
        ASSERT_GT(Row(Key), 0) << RowKeys().join(QLatin1Char(',')).toStdString();
        Select(Row(Key));
    }
    // The details as "caption=value" lines.
    QStringList DetailRows() const
    {
        QStringList out;
        for (int r = 0; r < Panel->sgDetails->RowCount(); ++r)
            out << Panel->sgDetails->Cells(0, r) + QLatin1Char('=') + Panel->sgDetails->Cells(1, r);
        return out;
    }
    static QString DbTime(TDateTime T) { return DateTimeToDBDateTimeStr(T); }
    // The details row of a field; -1 without one.
    int DetailRow(TDirectoryFieldID Id) const
    {
        for (int r = 0; r < Panel->sgDetails->RowCount(); ++r)
            if (const auto* f = dynamic_cast<const TPersonItemField*>(Panel->sgDetails->Objects(0, r));
                f && f->ID() == Id)
                return r;
        return -1;
    }
    // The user unticks the field's column in the grid's column menu.
    void HideColumn(TDirectoryFieldID Id)
    {
        for (TQxObject* c : Panel->VisibleCols())
            if (const auto* f = dynamic_cast<const TPersonItemField*>(c); f && f->ID() == Id) {
                QAction item(f->GuiName());
                item.setCheckable(true);
                item.setChecked(false);
                Panel->SelColClick(&item);
                return;
            }
    }
    // The middle of a details cell, in the viewport.
    QPoint CellCentre(int C, int R) const { return Panel->sgDetails->CellRect(C, R).center(); }
    // The hint shown for a point of the details.
    QString HintAt(const QPoint& Pos) const
    {
        QWidget* v = Panel->sgDetails->viewport();
        QHelpEvent e(QEvent::ToolTip, Pos, v->mapToGlobal(Pos));
        QApplication::sendEvent(v, &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    const QString LongTitle = QStringLiteral("Head of purchasing for the northern and the western regions");
};

TEST_F(FinderDetails, FieldsOfTheMarkedPerson)
{
    Mark(QStringLiteral("Sara"), QStringLiteral("5|m1201"));
    QStringList rows = DetailRows();
    EXPECT_TRUE(rows.contains(QStringLiteral("Title=Buyer"))) << rows.join(QLatin1Char('|')).toStdString();
    // A shown column is no detail row.
    for (int r = 0; r < Panel->sgDetails->RowCount(); ++r)
        EXPECT_FALSE(Panel->VisibleCols().contains(
            static_cast<TQxObject*>(dynamic_cast<TPersonItemField*>(Panel->sgDetails->Objects(0, r)))))
            << Panel->sgDetails->Cells(0, r).toStdString();
    // The keywords of a "marvin" person come last, also without keywords.
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.last(), QStringLiteral("Keyword=")) << rows.join(QLatin1Char('|')).toStdString();
    for (int r = 0; r + 1 < rows.size(); ++r)
        EXPECT_FALSE(rows[r].section(QLatin1Char('='), 1).isEmpty()) << rows[r].toStdString();

    // "Hide empty fields" unchecked: the empty offered fields too, the keywords still last.
    Panel->miHideEmptyFields->trigger();
    const QStringList all = DetailRows();
    EXPECT_GT(all.size(), rows.size());
    EXPECT_EQ(all.last(), QStringLiteral("Keyword="));
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const QString& R) {
        return R.endsWith(QLatin1Char('=')) && R != QStringLiteral("Keyword=");
    }));

    // An agent: no keyword row.
    Mark(QStringLiteral("Petra"), QStringLiteral("1|agent6"));
    EXPECT_FALSE(DetailRows().contains(QStringLiteral("Keyword=")))
        << DetailRows().join(QLatin1Char('|')).toStdString();
}

TEST_F(FinderDetails, CurrentAndComingActivitiesByDay)
{
    const TDateTime now = Now();
    Db.Exec(QStringLiteral(
                "INSERT INTO future_activities(source, record_id, presence_gui_desc, start_time, stop_time) "
                "VALUES ('marvin', 'm1201', 'Meeting', '%1', ''), ('marvin', 'm1201', 'Course', '%2', '%3'), "
                "('marvin', 'm1201', 'Holiday', '%4', '%5')")
                .arg(DbTime(now - 1.0), DbTime(now + 1.0), DbTime(now + 1.05), DbTime(now + 3.0),
                     DbTime(now + 3.1)));
    Mark(QStringLiteral("Sara"), QStringLiteral("5|m1201"));
    Panel->ToggleDetailsPage(Panel->tsActivities);
    // The current activity: the person's presence without a stop time.
    ASSERT_NE(Panel->MarkedPerson()->Presence(), nullptr);
    EXPECT_FALSE(Panel->FCurrentActivityPanel->isHidden());
    EXPECT_EQ(Panel->FCurrentActivityPanel->Label1->text(), QStringLiteral("Lunch - Until further notice"));

    Agent->Send(
        std::make_unique<MGetFutureActivities>(QStringLiteral("m1201"), QStringLiteral("marvin"), QString()));
    ASSERT_TRUE(waitFor([this] { return Panel->FutureActivityRows().size() == 2; }));
    const auto acts = Panel->FutureActivityRows();
    EXPECT_EQ(acts[0]->objectName(), QStringLiteral("futActFrm0"));
    EXPECT_TRUE(acts[0]->Label1->text().startsWith(QStringLiteral("Meeting ")));
    EXPECT_TRUE(acts[0]->Label1->text().endsWith(QStringLiteral(" - Until further notice")))
        << acts[0]->Label1->text().toStdString();
    EXPECT_EQ(acts[1]->objectName(), QStringLiteral("futActFrm1"));
    EXPECT_TRUE(acts[1]->Label1->text().startsWith(QStringLiteral("Course ")))
        << acts[1]->Label1->text().toStdString();
    EXPECT_FALSE(Panel->FLblToday->isHidden());
    EXPECT_FALSE(Panel->FLblTomorrow->isHidden());
    EXPECT_TRUE(Panel->FLblDayAfterTomorrow->isHidden());
    // Placed below each other under their day's label.
    EXPECT_LT(Panel->FCurrentActivityPanel->y(), acts[0]->y());
    EXPECT_LT(acts[0]->y(), Panel->FLblTomorrow->y());
    EXPECT_LT(Panel->FLblTomorrow->y(), acts[1]->y());

    // Another marking clears the coming activities.
    Mark(QStringLiteral("Petra"), QStringLiteral("1|agent6"));
    EXPECT_TRUE(Panel->FutureActivityRows().isEmpty());
    EXPECT_TRUE(Panel->FLblTomorrow->isHidden());
}

TEST_F(FinderDetails, ButtonsForOnePersonAndForASelection)
{
    // A registered agent can be logged out, not given an activity.
    Mark(QStringLiteral("Olle"), QStringLiteral("1|agent5"));
    EXPECT_TRUE(Panel->btnForceUnregister->isVisibleTo(Panel->pnlActButtons));
    EXPECT_TRUE(Panel->btnForceUnregister->isEnabledTo(Panel->pnlActButtons));
    EXPECT_FALSE(Panel->pnlForHint->isVisibleTo(Panel->pnlActButtons));
    // An agent not logged in may get an activity, but has one (type 0): not offered.
    Mark(QStringLiteral("Petra"), QStringLiteral("1|agent6"));
    EXPECT_FALSE(Panel->btnForceUnregister->isVisibleTo(Panel->pnlActButtons));
    EXPECT_FALSE(Panel->btnSetPresence->isEnabledTo(Panel->pnlActButtons));
    EXPECT_EQ(Panel->pnlForHint->toolTip(), QStringLiteral("Activity can not be set for selected person"));
    // A directory person without an activity gets one.
    Mark(QStringLiteral("Tora"), QStringLiteral("5|m1202"));
    EXPECT_FALSE(Panel->btnForceUnregister->isVisibleTo(Panel->pnlActButtons));
    EXPECT_TRUE(Panel->pnlForHint->isVisibleTo(Panel->pnlActButtons));
    EXPECT_TRUE(Panel->btnSetPresence->isEnabledTo(Panel->pnlActButtons));
    EXPECT_EQ(Panel->pnlForHint->toolTip(), QString());
    ASSERT_EQ(Panel->PersonsToSetPresenceFor().size(), 1u);

    // Two of five cannot change presence.
    ClockMs += 2000;
    Search(QStringLiteral("Ny"));
    ASSERT_EQ(RowKeys().size(), 5) << RowKeys().join(QLatin1Char(',')).toStdString();
    Select(1, 5);
    ASSERT_EQ(Panel->SelectedPersons().size(), 5);
    const QString info = Panel->imgSetPresenceInfo->toolTip();
    EXPECT_TRUE(info.startsWith(QStringLiteral("Activity will not be set for:"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("\n\rOlle Nyberg"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("\n\rRolf Nyberg"))) << info.toStdString();
    EXPECT_FALSE(info.contains(QStringLiteral("Petra"))) << info.toStdString();
    EXPECT_TRUE(Panel->imgSetPresenceInfo->isVisibleTo(Panel->pnlActButtons));
    EXPECT_TRUE(Panel->btnSetPresence->isEnabledTo(Panel->pnlActButtons));
    EXPECT_FALSE(Panel->btnForceUnregister->isVisibleTo(Panel->pnlActButtons));

    // Only such persons: no activity for any of them.
    ClockMs += 2000;
    Search(QStringLiteral("Nyberg"));
    ASSERT_EQ(RowKeys().size(), 2) << RowKeys().join(QLatin1Char(',')).toStdString();
    Select(1, 2);
    EXPECT_EQ(Panel->imgSetPresenceInfo->toolTip(),
              QStringLiteral("Activity cannot be set for\r\nany of the selected persons"));
    EXPECT_FALSE(Panel->btnSetPresence->isEnabledTo(Panel->pnlActButtons));
    EXPECT_EQ(Panel->pnlForHint->toolTip(), QStringLiteral("Activity can not be set for selected person"));
}

TEST_F(FinderDetails, OwnAgentRowOffersNeither)
{
    // The logged-in agent's own row (the fixture's agent is agent9).
    auto agent = ccsim::TCcPerson{QStringLiteral("agent"),
                                  QStringLiteral("agent9"),
                                  QString(),
                                  QStringLiteral("North"),
                                  {},
                                  {},
                                  {},
                                  {}};
    agent.Attributes = {{QStringLiteral("givenName"), QStringLiteral("Nils")},
                        {QStringLiteral("sn"), QStringLiteral("Nygren")},
                        {QStringLiteral("agentStatus"), QStringLiteral("ready")},
                        {QStringLiteral("isRegistered"), QStringLiteral("1")}};
    Directory.AddPerson(agent);
    Mark(QStringLiteral("Nygren"), QStringLiteral("1|agent9"));
    EXPECT_FALSE(Panel->btnForceUnregister->isVisibleTo(Panel->pnlActButtons));
    EXPECT_FALSE(Panel->btnSetPresence->isEnabledTo(Panel->pnlActButtons));
    EXPECT_TRUE(Panel->PersonsToSetPresenceFor().empty());
}

TEST_F(FinderDetails, LogOutAgentWaitsThenRefreshesOrLogsTheFailure)
{
    Panel->ToggleDetailsPage(Panel->tsActivities);
    // agent8 has no session: the server refuses, the failure is logged, nothing is refreshed.
    Mark(QStringLiteral("Rolf"), QStringLiteral("1|agent8"));
    ASSERT_TRUE(Panel->btnForceUnregister->isEnabled());
    Panel->btnForceUnregister->click();
    EXPECT_EQ(LastRequest(QStringLiteral("forceUnregisterUser")).Field(QStringLiteral("agentName")),
              QStringLiteral("agent8"));
    EXPECT_FALSE(Panel->tmrPresence->isActive());

    // agent5's session is unregistered; the presence is asked again 3.5 seconds later.
    Mark(QStringLiteral("Olle"), QStringLiteral("1|agent5"));
    ASSERT_TRUE(Panel->btnForceUnregister->isEnabled());
    Panel->btnForceUnregister->click();
    EXPECT_EQ(LastRequest(QStringLiteral("forceUnregisterUser")).Field(QStringLiteral("agentName")),
              QStringLiteral("agent5"));
    ASSERT_TRUE(Panel->tmrPresence->isActive());
    EXPECT_EQ(Panel->tmrPresence->interval(), 3500);
    EXPECT_TRUE(waitFor([this] {
        return !W.J.With(QStringLiteral("automation: Unregister forceUnregister")).empty();
    })) << W.J.Lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(FinderDetails, ValuesDrawnAsSecretNoteOrLinkWithTheSelectionLevel)
{
    Panel->miHideEmptyFields->setChecked(false);
    HideColumn(fiStatus);
    HideColumn(fiEmail);
    Mark(QStringLiteral("Vera"), QStringLiteral("5|m1203"));
    const int mobile = DetailRow(fiMobile), status = DetailRow(fiStatus), mail = DetailRow(fiEmail),
              title = DetailRow(fiTitle);
    ASSERT_GE(mobile, 0) << DetailRows().join(QLatin1Char('|')).toStdString();
    ASSERT_GE(status, 0) << DetailRows().join(QLatin1Char('|')).toStdString();
    ASSERT_GE(mail, 0) << DetailRows().join(QLatin1Char('|')).toStdString();
    ASSERT_GE(title, 0);
    struct Case {
        const char* Name;
        int Row;
        int Style;
        bool StrikeOut, Note, Underline;
    } cases[] = {{"secret value struck out", mobile, 5, true, false, false},
                 {"status with a comment gets the note", status, 0, false, true, false},
                 {"mail address as a link", mail, 2, false, false, true},
                 {"plain text", title, 0, false, false, false}};
    for (const Case& c : cases) {
        const auto look = Panel->DetailsCellLook(1, c.Row);
        EXPECT_EQ(look.Style, c.Style) << c.Name;
        EXPECT_EQ(look.StrikeOut, c.StrikeOut) << c.Name;
        EXPECT_EQ(look.Note, c.Note) << c.Name;
        EXPECT_EQ(look.Underline, c.Underline) << c.Name;
        EXPECT_EQ(look.Kind, 0) << c.Name;
        // The caption beside it: its own kind and style, never a link or struck out.
        const auto cap = Panel->DetailsCellLook(0, c.Row);
        EXPECT_EQ(cap.Kind, 1) << c.Name;
        EXPECT_EQ(cap.Style, 1) << c.Name;
        EXPECT_FALSE(cap.StrikeOut || cap.Note || cap.Underline) << c.Name;
    }

    // The current row is highlighted fully while the details have the focus, half while neither
    // they have it nor the result shows its selection; other rows not at all.
    Panel->sgDetails->SetRow(title);
    Panel->sgDetails->setFocus();
    ASSERT_TRUE(waitFor([this] { return Panel->sgDetails->hasFocus(); }));
    EXPECT_EQ(Panel->DetailsCellLook(1, title).Level, 255);
    EXPECT_EQ(Panel->DetailsCellLook(1, mobile).Level, 0);
    Panel->qxgPersons->Grid->setFocus();
    ASSERT_TRUE(waitFor([this] { return !Panel->sgDetails->hasFocus(); }));
    EXPECT_EQ(Panel->DetailsCellLook(1, title).Level, 255);
    Panel->SetResultSelectionHidden(true);
    EXPECT_EQ(Panel->DetailsCellLook(1, title).Level, 128);

    // As painted: the current row's background, the note image at the status value's right end.
    const QImage shot = Panel->sgDetails->viewport()->grab().toImage();
    const QRect t = Panel->sgDetails->CellRect(1, title);
    EXPECT_EQ(shot.pixelColor(t.right() - 1, t.bottom() - 1), ColorToQColor(GetHighlightBackColour(0, 128)));
    Panel->sgDetails->SetTopRow(status);
    const QImage noteShot = Panel->sgDetails->viewport()->grab().toImage();
    const QRect s = Panel->sgDetails->CellRect(1, status);
    const QColor back = ColorToQColor(GetHighlightBackColour(0, 0));
    EXPECT_EQ(noteShot.pixelColor(s.left() + 1, s.bottom() - 1), back);
    bool noteDrawn = false;
    for (int x = s.right() - NoteImageSize.width() + 1; x <= s.right(); ++x)
        for (int y = s.top(); y <= s.bottom(); ++y)
            noteDrawn = noteDrawn || noteShot.pixelColor(x, y) != back;
    EXPECT_TRUE(noteDrawn);
}

TEST_F(FinderDetails, QueueHeadingsBoldWithoutSelection)
{
    // A queue row as the Competence's "show agents" path leaves one in the result.
    const int queueRow = Panel->qxgPersons->AddRow(
        new TQxDomainPerson(QStringLiteral("q2"), QStringLiteral("Callbacks"), QString()));
    Select(queueRow);
    ASSERT_EQ(Panel->sgDetails->RowCount(), 8);
    Panel->sgDetails->SetRow(0);
    for (int r = 0; r < 8; ++r) {
        const auto look = Panel->DetailsCellLook(0, r);
        EXPECT_EQ(look.Bold, r == 0 || r == 4) << r;
        EXPECT_EQ(look.Style, r == 0 || r == 4 ? 5 : 1) << r;
        EXPECT_EQ(look.Level, 0) << r;
    }
}

TEST_F(FinderDetails, HintsForACutValueAndForTheNote)
{
    HideColumn(fiStatus);
    Mark(QStringLiteral("Vera"), QStringLiteral("5|m1203"));
    const int title = DetailRow(fiTitle), status = DetailRow(fiStatus);
    ASSERT_GE(title, 0);
    ASSERT_GE(status, 0);
    const QRect t = Panel->sgDetails->CellRect(1, title);
    ASSERT_LT(t.width(), Panel->sgDetails->fontMetrics().horizontalAdvance(LongTitle));
    EXPECT_EQ(HintAt(t.center()), LongTitle);
    const auto at = Panel->DetailsHint(t.center());
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(at->Pos, QPoint(t.left(), t.top() - 1)) << "one pixel above the cell";
    // A caption that fits shows no hint of its own.
    EXPECT_FALSE(Panel->DetailsHint(CellCentre(0, title)).has_value());
    // Over the note image, the presence comment; beside it, nothing (the status fits).
    const QRect s = Panel->sgDetails->CellRect(1, status);
    EXPECT_EQ(HintAt(QPoint(s.right() - 2, s.center().y())), QStringLiteral("Back at three"));
    EXPECT_FALSE(Panel->DetailsHint(QPoint(s.left() + 4, s.center().y())).has_value());
}

TEST_F(FinderDetails, ARightPressMakesTheRowCurrentWithoutCalling)
{
    Mark(QStringLiteral("Vera"), QStringLiteral("5|m1203"));
    Panel->UpdateButtons();
    ASSERT_TRUE(Panel->btnCall2->isEnabled());
    const int phone = DetailRow(fiPhone) >= 0 ? DetailRow(fiPhone) : DetailRow(fiMobile);
    ASSERT_GE(phone, 0) << DetailRows().join(QLatin1Char('|')).toStdString();
    const int other = phone == 0 ? 1 : 0;
    Panel->sgDetails->SetRow(other);
    Panel->edtDial->clear();
    const auto mark = Model.Received().size();
    QWidget* v = Panel->sgDetails->viewport();
    QTest::mouseClick(v, Qt::RightButton, {}, CellCentre(1, phone));
    EXPECT_EQ(Panel->sgDetails->Row(), phone);
    EXPECT_EQ(Panel->edtDial->text(), QString()) << "a right press is no click on the number";
    EXPECT_EQ(Model.Received().size(), mark);
    // The copy acts on that row.
    Panel->miCopy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), Panel->sgDetails->Cells(1, phone));
    // A left press on the number takes it into the dial box.
    QTest::mouseClick(v, Qt::LeftButton, {}, CellCentre(1, phone));
    EXPECT_EQ(Panel->edtDial->text(), Panel->sgDetails->Cells(1, phone));
}

TEST_F(FinderDetails, FocusInTheActivitiesPageTakesTheDefaultButtonAway)
{
    Mark(QStringLiteral("Sara"), QStringLiteral("5|m1201"));
    Panel->qxgPersons->Grid->setFocus();
    ASSERT_TRUE(waitFor([this] { return Panel->qxgPersons->Grid->hasFocus(); }));
    EXPECT_TRUE(Panel->CanHaveDefaultBtn());
    Panel->ToggleDetailsPage(Panel->tsActivities);
    Panel->btnSetPresence->setEnabled(true);
    Panel->btnSetPresence->setFocus();
    ASSERT_TRUE(waitFor([this] { return Panel->btnSetPresence->hasFocus(); }));
    EXPECT_FALSE(Panel->CanHaveDefaultBtn());
    Panel->qxgPersons->Grid->setFocus();
    ASSERT_TRUE(waitFor([this] { return Panel->qxgPersons->Grid->hasFocus(); }));
    EXPECT_TRUE(Panel->CanHaveDefaultBtn());

    // Entering the details shows the result's selection again.
    Panel->SetResultSelectionHidden(true);
    Panel->ToggleDetailsPage(Panel->tsDetails);
    Panel->sgDetails->setFocus();
    ASSERT_TRUE(waitFor([this] { return Panel->sgDetails->hasFocus(); }));
    EXPECT_NE(Panel->MarkedPerson(), nullptr);

    // A page change while no control has the focus gives it to the tab's last control.
    QApplication::focusWidget()->clearFocus();
    ASSERT_TRUE(waitFor([] { return QApplication::focusWidget() == nullptr; }));
    Panel->pcDetails->setCurrentWidget(Panel->tsActivities);
    EXPECT_TRUE(Panel->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(FinderDetails, ActionButtonsStandAtTheRightEdge)
{
    Panel->ToggleDetailsPage(Panel->tsActivities);
    Mark(QStringLiteral("Olle"), QStringLiteral("1|agent5"));
    const int right = Panel->pnlActButtons->width() - 10;
    EXPECT_EQ(Panel->btnForceUnregister->geometry().right() + 1, right);
    Mark(QStringLiteral("Sara"), QStringLiteral("5|m1201"));
    EXPECT_EQ(Panel->pnlForHint->geometry().right() + 1, right);
    EXPECT_EQ(Panel->imgSetPresenceInfo->x(), Panel->pnlForHint->geometry().right() + 1);
    // They follow a resize of the pane.
    Panel->SetDetailsWidth(320);
    ASSERT_TRUE(waitFor(
        [this] { return Panel->pnlActButtons->width() - 10 == Panel->pnlForHint->geometry().right() + 1; }));
}

} // namespace

} // namespace UniFinderDetailsTestFile
