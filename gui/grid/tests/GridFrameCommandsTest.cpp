// Row commands: what the menu and the bar offer, the owner's query and execution, the
// shortcuts, and saving and checking the rows' objects.
#include "GridFrameFixture.h"

#include "QxCommon/SystemU.h"

#include "gui/panels/PageScrollerU.h"
#include "shared-client-components/PullTab.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QWindow>

// This file's own names, apart from those of the test files compiled with it.
namespace GridFrameCommandsTestFile {

namespace {

// A row object whose save the test controls.
class TSaveProbe : public TQxObject {
public:
    // A new probe counts as saved until SetChanged is called, so SaveAllRows finds nothing to do
    // right after AddProbes.
    TSaveProbe(const QString& Name) : TQxObject(QString(), Name, nullptr, Name, false) {}
    // Counts attempts, not successes. When it throws, SetSaved is not reached and the object stays
    // changed.
    void SaveToDB(bool Reset) override
    {
        ++Saves;
        if (Fail)
            throw Exception(QStringLiteral("boom"));
        if (Reset)
            SetSaved();
    }
    bool Fail = false;
    int Saves = 0;
};

class GridFrameCommands : public GridFrameFixture {
protected:
    // Adds N rows named p0, p1 and so on in one update. Probes owns the objects and the frame gets
    // plain pointers; those stay valid while the vector grows, because it moves the unique_ptr and
    // not the object.
    void AddProbes(int N)
    {
        Frame->BeginUpdate(false);
        for (int I = 0; I < N; ++I) {
            Probes.push_back(std::make_unique<TSaveProbe>(QStringLiteral("p%1").arg(I)));
            // AddRow returns the index of the row it made, which the cell text needs.
            Frame->SetCell(0, Frame->AddRow(Probes.back().get()), QStringLiteral("p%1").arg(I));
        }
        Frame->EndUpdate(true, false);
    }
    std::vector<std::unique_ptr<TSaveProbe>> Probes;
    QStringList Asked;
};

TEST_F(GridFrameCommands, MenuAndBarOfferWhatTheOwnerAnswers)
{
    Fill({"a", "b"});
    Frame->SetButtonsMode(gbmOpen);
    // An empty handler is an offer: it leaves the proposed action standing. Without a handler, as
    // for the duplicate, the command is hidden.
    Frame->OnAdd = [](QObject*, int, bool, TAddAction&) {};
    Frame->UpdateCommands();
    EXPECT_TRUE(Frame->pmiStdAdd->isVisible());
    EXPECT_FALSE(Frame->pmiStdDup->isVisible());
    // isHidden looks at the button's own flag and not at its parents, so the result does not
    // depend on whether the bar is on screen.
    EXPECT_FALSE(Frame->btnAdd->isHidden());
    EXPECT_TRUE(Frame->btnDup->isHidden());
    EXPECT_EQ(Frame->pmiStdAdd->text(), "Insert");
    Frame->SetEmptyEnding(true);
    // The empty ending is an extra last row without an object. There a new row goes to the end
    // rather than before another, hence "Add" instead of "Insert".
    Frame->GoToCell(0, Frame->RowCount() - 1);
    Frame->UpdateCommands();
    EXPECT_EQ(Frame->pmiStdAdd->text(), "Add");
    EXPECT_EQ(Frame->btnEdit->toolTip(), "Edit  [F2]");
    // The bar follows the cursor by itself.
    Frame->SetEmptyEnding(false);
    Frame->OnDel = [](QObject*, int, bool, TDelAction&) {};
    // No UpdateCommands follows here: moving the cursor must bring the update about, and it may
    // come later, hence the wait.
    Frame->SelectRow(1);
    EXPECT_TRUE(ixotest::waitFor([&] { return !Frame->btnDel->isHidden() && Frame->btnDel->isEnabled(); }));
}

TEST_F(GridFrameCommands, DeleteByTheOwnersAnswer)
{
    Fill({"saved", "new"});
    // Row 2 gets a new object while row 1 keeps a saved one, as the same answer has different
    // results for the two.
    Obj(1)->SetNew();
    // Called both to ask and to run. A proposed daNone is left as it is, so the handler never
    // turns a refusal into a delete.
    Frame->OnDel = [](QObject*, int, bool, TDelAction& A) {
        if (A != daNone)
            A = daMark;
    };
    Frame->SelectRow(1);
    Frame->UpdateCommands();
    Frame->StdDel();
    EXPECT_EQ(Frame->RowOf(Obj(0)), 1) << "a saved object stays, drawn as deleted";
    EXPECT_TRUE(Obj(0)->IsDeleted());
    Frame->StdDel();
    EXPECT_TRUE(Obj(0)->IsDeleted()) << "a deleted object is not deleted again";
    Frame->SelectRow(2);
    Frame->StdDel();
    EXPECT_EQ(Frame->RowOf(Obj(1)), -1) << "a new object's row goes";
    EXPECT_TRUE(Obj(1)->IsDeleted());
    // Deleting replaces the state "new", so the object does not count as both.
    EXPECT_FALSE(Obj(1)->IsNew());
}

TEST_F(GridFrameCommands, ShortcutsAskFirstAReadOnlyFrameAddsNothing)
{
    Fill({"a"});
    int Runs = 0;
    // Query is true when the frame asks whether adding is possible and false when it is to be
    // done; just the second kind is counted.
    Frame->OnAdd = [&](QObject*, int, bool Query, TAddAction&) {
        if (!Query)
            ++Runs;
    };
    Frame->SetReadOnly(true);
    Frame->activateWindow();
    // Shortcuts need an active window and the focus inside it. Both arrive through events, so they
    // are waited for.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame.get()));
    Frame->Grid->setFocus();
    ASSERT_TRUE(ixotest::waitFor([&] { return Frame->Grid->hasFocus(); }));
    // Through the window, as the platform delivers keys, so the shortcut map sees them.
    QWindow* W = Frame->window()->windowHandle();
    QTest::keyClick(W, Qt::Key_Insert);
    EXPECT_EQ(Runs, 0);
    Frame->SetReadOnly(false);
    // The same key the same way, now with an effect. It shows that the count of 0 before came from
    // the read-only state and not from a key that never arrived.
    QTest::keyClick(W, Qt::Key_Insert);
    EXPECT_EQ(Runs, 1);
}

TEST_F(GridFrameCommands, SaveAllRowsAsksSavesAndReportsFailures)
{
    AddProbes(3);
    // Stands in for the message box: it notes the text and answers Cancel where that button is
    // offered, otherwise OK. Without it the test would stop at a dialog.
    Frame->MessageHook = [&](const QString& Msg, QMessageBox::Icon, QMessageBox::StandardButtons B) {
        Asked << Msg;
        return int(B & QMessageBox::Cancel ? QMessageBox::Cancel : QMessageBox::Ok);
    };
    EXPECT_EQ(Frame->SaveAllRows(true, QString(), nullptr), QMessageBox::Ok) << "nothing to save";
    EXPECT_TRUE(Asked.isEmpty());
    Probes[1]->SetChanged();
    Probes[2]->SetChanged();
    // The question comes before the first save, so after Cancel neither probe has been tried.
    EXPECT_EQ(Frame->SaveAllRows(true, QString(), nullptr), QMessageBox::Cancel);
    EXPECT_EQ(Probes[1]->Saves, 0);
    Probes[2]->Fail = true;
    // With false there is no question. p1 is saved, then p2 throws, and the failure makes the
    // result Abort.
    EXPECT_EQ(Frame->SaveAllRows(false, QStringLiteral("contact"), nullptr), QMessageBox::Abort);
    // One question from the cancelled call and one failure report from this one.
    ASSERT_EQ(Asked.size(), 2);
    EXPECT_EQ(Asked[1], "Failed to update contact \"p2\" on row 4: boom") << "the last row: OK only";
    // The later failure does not undo the rows saved before it.
    EXPECT_TRUE(Probes[1]->IsSaved());
}

TEST_F(GridFrameCommands, SavingAndCheckingFirstBringHiddenRowsBack)
{
    AddProbes(3);
    Probes[0]->SetChanged();
    Frame->ShowFindRow(true, false);
    Frame->SetFindCriterion(0, QStringLiteral("p2"));
    // Searching column 0 for "p2" hides p0 and p1. The changed object is p0, so it is among the
    // hidden ones.
    ASSERT_EQ(Frame->HiddenCount(), 2);
    bool Modified = false;
    EXPECT_TRUE(Frame->CheckGrid(Modified));
    EXPECT_TRUE(Modified) << "the hidden changed object counts";
    EXPECT_FALSE(Frame->Filter());
    // CheckGrid has closed the find row and brought the rows back, so they must be hidden again to
    // test saving.
    Frame->ShowFindRow(true, false);
    Frame->SetFindCriterion(0, QStringLiteral("p2"));
    // This form returns the failure as text; empty means that all went well.
    EXPECT_EQ(Frame->SaveAllRows(), QString());
    EXPECT_TRUE(Probes[0]->IsSaved());
}

TEST_F(GridFrameCommands, ABarThatOpensShowsWhatTheOwnerOffersNow)
{
    Fill({"a", "b"});
    Frame->OnAdd = [](QObject*, int, bool, TAddAction&) {};
    Frame->SetButtonsMode(gbmOpen);
    EXPECT_TRUE(ixotest::waitFor([&] { return !Frame->btnAdd->isHidden() && Frame->btnAdd->isEnabled(); }));
    Frame->ptbBtns->Click();
    ASSERT_EQ(Frame->ButtonsMode(), gbmClosed);
    // Set while the bar is closed, so the delete button can appear just through the update that
    // comes with opening.
    Frame->OnDel = [](QObject*, int, bool, TDelAction&) {};
    Frame->ptbBtns->Click();
    EXPECT_EQ(Frame->ButtonsMode(), gbmOpen);
    EXPECT_TRUE(ixotest::waitFor([&] { return !Frame->btnDel->isHidden() && Frame->btnDel->isEnabled(); }));
}

// The bar's buttons, all five an owner can get: where they sit and what they show.
class GridFrameBar : public GridFrameCommands {
protected:
    // Gives every command that needs an owner a handler that accepts, then selects a row with an
    // object, since duplicate, edit and delete need one. UpdateButtons brings the bar up to date
    // at once, without waiting for events.
    void SetUp() override
    {
        GridFrameCommands::SetUp();
        Fill({"a", "b"});
        Frame->OnAdd = [](QObject*, int, bool, TAddAction&) {};
        Frame->OnDup = [](QObject*, int, bool, TAddAction&) {};
        Frame->OnDel = [](QObject*, int, bool, TDelAction&) {};
        Frame->OnEditQuery = [](QObject*, int, int, bool&) {};
        Frame->SetButtonsMode(gbmOpen);
        Frame->SelectRow(1);
        Frame->UpdateButtons();
    }
    // The left edges of the buttons not hidden, in the order in which they stand on the bar, so
    // gaps and a wrong order both show up in the comparison.
    QList<int> Lefts()
    {
        QList<int> L;
        for (QToolButton* B : {Frame->btnAdd, Frame->btnDup, Frame->btnEdit, Frame->btnDel, Frame->btnImport,
                               Frame->btnExport})
            if (!B->isHidden())
                L << B->x();
        return L;
    }
    // Paints the widget into an image and counts pixels that are clearly coloured and not nearly
    // black. Greys have low saturation and do not count, so a disabled picture gives 0.
    static int ColouredPixels(QWidget* W)
    {
        const QImage I = W->grab().toImage();
        int N = 0;
        for (int Y = 0; Y < I.height(); ++Y)
            for (int X = 0; X < I.width(); ++X)
                N += I.pixelColor(X, Y).hsvSaturation() > 80 && I.pixelColor(X, Y).value() > 40;
        return N;
    }
};

TEST_F(GridFrameBar, ButtonsSpreadOverTheSpareWidthUpToTwoPixelsASide)
{
    ASSERT_FALSE(Frame->pscBtns->isHidden());
    struct Case {
        int Width;
        QList<int> Lefts;
        int Panel;
        bool Scrolls;
    };
    // Five buttons of 25 pixels: 125 without spacing.
    const Case Cases[] = {
        {400, {2, 31, 60, 89, 118}, 145, false},
        {135, {1, 28, 55, 82, 109}, 135, false},
        {134, {0, 25, 50, 75, 100}, 125, false},
        {100, {0, 25, 50, 75, 100}, 125, true},
    };
    // The gap is the same on both sides of a button, whole pixels, at most 2. At 400 each button
    // takes 2 + 25 + 2 = 29, so the edges are 2, 31, 60 and so on, and the panel is 145. At 135
    // the spare 10 pixels give 1 a side; at 134 the spare 9 do not suffice for that, so the gap is
    // 0. At 100 even 125 does not fit and the bar scrolls.
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Width);
        Frame->resize(C.Width, 300);
        ASSERT_EQ(Frame->pscBtns->width(), C.Width);
        EXPECT_EQ(Lefts(), C.Lefts);
        EXPECT_EQ(Frame->pnlBtns->width(), C.Panel);
        EXPECT_EQ(Frame->btnAdd->y(), 2);
        EXPECT_EQ(Frame->pscBtns->RightButton()->isVisible(), C.Scrolls);
    }
    // Too narrow: the arrows scroll the buttons into view and back.
    Frame->pscBtns->RightButton()->click();
    // The panel is 25 pixels wider than the bar. The first click moves it by 24, so one pixel is
    // still hidden and the right arrow stays; the second click goes just that one further.
    EXPECT_EQ(Frame->pnlBtns->x(), -24);
    EXPECT_TRUE(Frame->pscBtns->RightButton()->isVisible());
    Frame->pscBtns->RightButton()->click();
    EXPECT_EQ(Frame->pnlBtns->x(), -25) << "no further than the end";
    EXPECT_TRUE(Frame->pscBtns->LeftButton()->isVisible());
    EXPECT_FALSE(Frame->pscBtns->RightButton()->isVisible());
    Frame->pscBtns->LeftButton()->click();
    Frame->pscBtns->LeftButton()->click();
    EXPECT_EQ(Frame->pnlBtns->x(), 0);
    EXPECT_FALSE(Frame->pscBtns->LeftButton()->isVisible());
    // A smaller set closes the gaps at once.
    Frame->resize(400, 300);
    // Clears the one bit for the duplicate button in the full set. The four left keep their step
    // of 29, so the last edge of 118 disappears.
    Frame->SetButtons(AllGridButtons & ~(1u << gbDup));
    EXPECT_TRUE(Frame->btnDup->isHidden());
    EXPECT_EQ(Lefts(), (QList<int>{2, 31, 60, 89}));
}

TEST_F(GridFrameBar, TheBarOffersForTheLiveSingleRowAndRunsWhatItOffers)
{
    QStringList Calls;
    // An entry holds the row, whether it is a question, and the proposed action as a number. "add
    // 1 1 2" is a question for row 1.
    Frame->OnAdd = [&](QObject*, int Row, bool Query, TAddAction& A) {
        Calls << QStringLiteral("add %1 %2 %3").arg(Row).arg(Query).arg(int(A));
    };
    Frame->OnDup = [&](QObject*, int Row, bool Query, TAddAction& A) {
        Calls << QStringLiteral("dup %1 %2 %3").arg(Row).arg(Query).arg(int(A));
    };
    Frame->UpdateButtons();
    EXPECT_EQ(Calls, (QStringList{"add 1 1 2", "dup 1 1 2"}));
    EXPECT_EQ(Frame->btnAdd->toolTip(), "Insert  [Ins]");
    Calls.clear();
    Frame->btnAdd->click();
    // The 0 marks the run, and the action is the same as in the question before. The last entry is
    // looked at, because the frame may ask again ahead of running.
    EXPECT_EQ(Calls.last(), "add 1 0 2") << "the click runs the bar's own offer";

    // Several rows selected: no duplicate, no delete.
    Frame->Grid->SetOptions(Frame->Grid->Options() | goRangeSelect);
    // Column 0, rows 1 to 2. The grid accepts a selection of several rows through the range option
    // set above.
    Frame->Grid->SetSelection(TGridRect{0, 1, 0, 2});
    Frame->UpdateButtons();
    EXPECT_TRUE(Frame->btnAdd->isEnabled());
    EXPECT_FALSE(Frame->btnDup->isEnabled());
    EXPECT_FALSE(Frame->btnDel->isEnabled());
    // The menu brings its items up to date as it opens and must come to the same answer as the
    // bar.
    Frame->pumGrid->popup(Frame->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(Frame->pumGrid->isVisible());
    EXPECT_FALSE(Frame->pmiStdDup->isEnabled());
    EXPECT_FALSE(Frame->pmiStdDel->isEnabled());
    Frame->pumGrid->hide();

    // A deleted object is no longer live for the bar; a read-only frame offers nothing and asks
    // nobody.
    Frame->Grid->SetOptions(Frame->Grid->Options() & ~goRangeSelect);
    Frame->SelectRow(1);
    Obj(0)->SetDeleted();
    Calls.clear();
    Frame->UpdateButtons();
    // The owner is asked about adding alone: duplicating needs a live object, so that question is
    // not even put.
    EXPECT_EQ(Calls, (QStringList{"add 1 1 2"}));
    EXPECT_FALSE(Frame->btnDup->isEnabled());
    EXPECT_FALSE(Frame->btnDel->isEnabled());
    Frame->SetReadOnly(true);
    Calls.clear();
    Frame->UpdateButtons();
    EXPECT_TRUE(Calls.isEmpty());
    EXPECT_FALSE(Frame->btnAdd->isEnabled());
    // Qt ignores click() on a disabled button, so the handler must not be reached this way either.
    Frame->btnAdd->click();
    EXPECT_TRUE(Calls.isEmpty());
}

TEST_F(GridFrameBar, ButtonsShowTheirItemsPictures)
{
    for (QAction* A : {Frame->pmiStdAdd, Frame->pmiStdDup, Frame->pmiStdEdit, Frame->pmiStdDel, Frame->pmiStdImport,
                       Frame->pmiStdExport, Frame->pmiStdFind})
        EXPECT_FALSE(A->icon().isNull()) << A->text().toStdString();
    // Equal cache keys mean the very same icon, not one that merely looks alike, so button and
    // menu item cannot drift apart.
    EXPECT_EQ(Frame->btnAdd->icon().cacheKey(), Frame->pmiStdAdd->icon().cacheKey());
    EXPECT_EQ(Frame->btnExport->icon().cacheKey(), Frame->pmiStdExport->icon().cacheKey());
    // Enabled in colour, disabled in grey (nothing here can be edited).
    ASSERT_TRUE(Frame->btnAdd->isEnabled());
    ASSERT_FALSE(Frame->btnEdit->isEnabled());
    EXPECT_GT(ColouredPixels(Frame->btnAdd), 10);
    EXPECT_EQ(ColouredPixels(Frame->btnEdit), 0);
    // Every picture is a different drawing.
    QList<QImage> Seen;
    // Drawn at the same size and compared pixel by pixel, so two items with one picture under
    // different names would be caught.
    for (QAction* A : {Frame->pmiStdAdd, Frame->pmiStdDup, Frame->pmiStdEdit, Frame->pmiStdDel, Frame->pmiStdImport,
                       Frame->pmiStdExport, Frame->pmiStdFind}) {
        const QImage I = A->icon().pixmap(16, 16).toImage();
        EXPECT_FALSE(Seen.contains(I)) << A->text().toStdString();
        Seen << I;
    }
}

TEST_F(GridFrameBar, DisablingHidesTheBarAndEnablingBringsItBackAsLeft)
{
    // Opened first so that disabling has a find row to close.
    Frame->ShowFindRow(true, false);
    Frame->SetEnabled(false);
    EXPECT_FALSE(Frame->GetEnabled());
    EXPECT_FALSE(Frame->Grid->isEnabled());
    EXPECT_TRUE(Frame->ptbBtns->isHidden());
    EXPECT_TRUE(Frame->pscBtns->isHidden());
    EXPECT_FALSE(Frame->Filter()) << "a shown find row closes";
    // The mode is what the bar returns to, so hiding it must not be recorded as closing it.
    EXPECT_EQ(Frame->ButtonsMode(), gbmOpen) << "disabled: the kept mode";
    Frame->SetEnabled(true);
    EXPECT_TRUE(Frame->Grid->isEnabled());
    EXPECT_FALSE(Frame->ptbBtns->isHidden());
    EXPECT_FALSE(Frame->pscBtns->isHidden());
    EXPECT_EQ(Frame->ButtonsMode(), gbmOpen);

    // The user closes the bar; Qt's own setEnabled takes the same path.
    Frame->ptbBtns->Click();
    EXPECT_EQ(Frame->ButtonsMode(), gbmClosed);
    Frame->setEnabled(false);
    EXPECT_FALSE(Frame->Grid->isEnabled());
    EXPECT_TRUE(Frame->ptbBtns->isHidden());
    EXPECT_EQ(Frame->ButtonsMode(), gbmClosed);
    Frame->setEnabled(true);
    EXPECT_FALSE(Frame->ptbBtns->isHidden());
    EXPECT_TRUE(Frame->pscBtns->isHidden());
    EXPECT_EQ(Frame->ButtonsMode(), gbmClosed);
    Frame->SetEnabled(true);
    EXPECT_EQ(Frame->ButtonsMode(), gbmClosed) << "no change: nothing happens";
}

TEST_F(GridFrameCommands, ADisabledParentLeavesTheFramesOwnState)
{
    QWidget Holder;
    // A child of Holder, which deletes it at the end of the test.
    auto* F = new TQxGridFrame(&Holder);
    F->SetButtonsMode(gbmOpen);
    Holder.show();
    Holder.setEnabled(false);
    // Qt disables children along with their parent, and the frame must not take that for a call to
    // its own SetEnabled: the bar stays, and the mode with it.
    EXPECT_TRUE(F->GetEnabled());
    EXPECT_FALSE(F->ptbBtns->isHidden());
    Holder.setEnabled(true);
    EXPECT_EQ(F->ButtonsMode(), gbmOpen);
}

TEST_F(GridFrameBar, TheMenuButtonPopsTheMenuUpAtTheCentre)
{
    Frame->btnMenuClick(nullptr);
    ASSERT_TRUE(ixotest::waitFor([&] { return Frame->pumGrid->isVisible(); }));
    // Popup positions are on the screen, so the frame's centre is mapped to global coordinates.
    EXPECT_EQ(Frame->pumGrid->pos(), Frame->mapToGlobal(Frame->rect().center()));
    EXPECT_TRUE(Frame->pmiStdAdd->isVisible()) << "opened as the context menu opens";
    Frame->pumGrid->hide();
    // The items in the order users know.
    const QList<QAction*> A = Frame->pumGrid->actions();
    // Fourteen items and three separators. The separators at 1, 7 and 12 set off the case item,
    // the row commands, the group from export to the wide find, and the grid and sorting items.
    ASSERT_EQ(A.size(), 17);
    // pmiFit is a submenu, which its parent menu lists by its menuAction.
    const QList<QAction*> Items{Frame->pmiCaseSort, Frame->pmiStdAdd,   Frame->pmiStdDup,   Frame->pmiCopyCell,
                                Frame->pmiStdEdit,  Frame->pmiStdDel,   Frame->pmiStdExport, Frame->pmiStdImport,
                                Frame->pmiStdFind,  Frame->pmiWideFind, Frame->pmiGrid,     Frame->pmiFit->menuAction(),
                                Frame->pmiSortAsc,  Frame->pmiSortDesc};
    QList<QAction*> NonSeparators;
    for (QAction* X : A)
        if (!X->isSeparator())
            NonSeparators << X;
    EXPECT_EQ(NonSeparators, Items);
    EXPECT_TRUE(A[1]->isSeparator());
    EXPECT_TRUE(A[7]->isSeparator());
    EXPECT_TRUE(A[12]->isSeparator());
}

} // namespace

} // namespace GridFrameCommandsTestFile
