// Row commands: what the menu and the bar offer, the owner's query and execution, the
// shortcuts, and saving and checking the rows' objects.
#include "GridFrameFixture.h"

#include "QxCommon/SystemU.h"

#include <QAction>
#include <QToolButton>
#include <QWindow>

namespace {

// A row object whose save the test controls.
class TSaveProbe : public TQxObject {
public:
    TSaveProbe(const QString& Name) : TQxObject(QString(), Name, nullptr, Name, false) {}
    void SaveToDB(bool Reset) override
    {
        // Counted before the throw, so a failed attempt counts as well. The object is marked as
        // saved just when Reset is set and the save did not fail.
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
    // The rows hold plain pointers while Probes owns the objects; as each sits in its own
    // allocation, its address stays good when the vector grows. The rows are added between
    // BeginUpdate and EndUpdate as one change.
    void AddProbes(int N)
    {
        Frame->BeginUpdate(false);
        for (int I = 0; I < N; ++I) {
            Probes.push_back(std::make_unique<TSaveProbe>(QStringLiteral("p%1").arg(I)));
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
    // A handler that does nothing is enough for the command to be offered, because the action it
    // is asked about is left as it came. OnDup has no handler, so the duplicate command stays
    // hidden in both the menu and the bar.
    Frame->OnAdd = [](QObject*, int, bool, TAddAction&) {};
    Frame->UpdateCommands();
    EXPECT_TRUE(Frame->pmiStdAdd->isVisible());
    EXPECT_FALSE(Frame->pmiStdDup->isVisible());
    EXPECT_FALSE(Frame->btnAdd->isHidden());
    EXPECT_TRUE(Frame->btnDup->isHidden());
    EXPECT_EQ(Frame->pmiStdAdd->text(), "Insert");
    Frame->SetEmptyEnding(true);
    // With an empty ending the last row is the blank one, where the command reads "Add"; on a
    // filled row it reads "Insert".
    Frame->GoToCell(0, Frame->RowCount() - 1);
    Frame->UpdateCommands();
    EXPECT_EQ(Frame->pmiStdAdd->text(), "Add");
    EXPECT_EQ(Frame->btnEdit->toolTip(), "Edit  [F2]");
    // The bar follows the cursor by itself.
    Frame->SetEmptyEnding(false);
    Frame->OnDel = [](QObject*, int, bool, TDelAction&) {};
    Frame->SelectRow(1);
    // UpdateCommands is not called after this selection, so the test waits for the bar to catch
    // up.
    EXPECT_TRUE(ixotest::waitFor([&] { return !Frame->btnDel->isHidden() && Frame->btnDel->isEnabled(); }));
}

TEST_F(GridFrameCommands, DeleteByTheOwnersAnswer)
{
    Fill({"saved", "new"});
    Obj(1)->SetNew();
    // The handler leaves daNone as it is and turns any other action into daMark. The same answer
    // then has two outcomes: a saved object keeps its row and is marked deleted, while a new one
    // loses its row.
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
    EXPECT_FALSE(Obj(1)->IsNew());
}

TEST_F(GridFrameCommands, ShortcutsAskFirstAReadOnlyFrameAddsNothing)
{
    Fill({"a"});
    int Runs = 0;
    // The owner is called with Query set to ask, and without it to carry out the command. Counting
    // just the second kind shows that a read-only frame runs nothing, even if it asks.
    Frame->OnAdd = [&](QObject*, int, bool Query, TAddAction&) {
        if (!Query)
            ++Runs;
    };
    Frame->SetReadOnly(true);
    Frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame.get()));
    Frame->Grid->setFocus();
    ASSERT_TRUE(ixotest::waitFor([&] { return Frame->Grid->hasFocus(); }));
    // Through the window, as the platform delivers keys, so the shortcut map sees them.
    QWindow* W = Frame->window()->windowHandle();
    QTest::keyClick(W, Qt::Key_Insert);
    EXPECT_EQ(Runs, 0);
    Frame->SetReadOnly(false);
    QTest::keyClick(W, Qt::Key_Insert);
    EXPECT_EQ(Runs, 1);
}

TEST_F(GridFrameCommands, SaveAllRowsAsksSavesAndReportsFailures)
{
    AddProbes(3);
    // Answers Cancel where that button is offered and OK otherwise, so one hook declines the
    // question before saving and also acknowledges a plain report.
    Frame->MessageHook = [&](const QString& Msg, QMessageBox::Icon, QMessageBox::StandardButtons B) {
        Asked << Msg;
        return int(B & QMessageBox::Cancel ? QMessageBox::Cancel : QMessageBox::Ok);
    };
    EXPECT_EQ(Frame->SaveAllRows(true, QString(), nullptr), QMessageBox::Ok) << "nothing to save";
    EXPECT_TRUE(Asked.isEmpty());
    Probes[1]->SetChanged();
    Probes[2]->SetChanged();
    // The question is answered with Cancel, so no row may be saved, not even the first changed
    // one.
    EXPECT_EQ(Frame->SaveAllRows(true, QString(), nullptr), QMessageBox::Cancel);
    EXPECT_EQ(Probes[1]->Saves, 0);
    Probes[2]->Fail = true;
    // This call saves without asking first. Row p1 is saved before p2 fails and stays saved,
    // although the result as a whole is Abort.
    EXPECT_EQ(Frame->SaveAllRows(false, QStringLiteral("contact"), nullptr), QMessageBox::Abort);
    ASSERT_EQ(Asked.size(), 2);
    // p2 sits in grid row 3, since the first object is in row 1, and the message counts from one
    // above that, hence "row 4". Asked[0] is the question from the cancelled call.
    EXPECT_EQ(Asked[1], "Failed to update contact \"p2\" on row 4: boom") << "the last row: OK only";
    EXPECT_TRUE(Probes[1]->IsSaved());
}

TEST_F(GridFrameCommands, SavingAndCheckingFirstBringHiddenRowsBack)
{
    AddProbes(3);
    Probes[0]->SetChanged();
    Frame->ShowFindRow(true, false);
    Frame->SetFindCriterion(0, QStringLiteral("p2"));
    // The criterion matches p2, so p0 and p1 are hidden; p0 is the changed object that must not be
    // overlooked.
    ASSERT_EQ(Frame->HiddenCount(), 2);
    bool Modified = false;
    EXPECT_TRUE(Frame->CheckGrid(Modified));
    EXPECT_TRUE(Modified) << "the hidden changed object counts";
    EXPECT_FALSE(Frame->Filter());
    // CheckGrid has removed the filter, so it is set again to hide p0 before the save.
    Frame->ShowFindRow(true, false);
    Frame->SetFindCriterion(0, QStringLiteral("p2"));
    EXPECT_EQ(Frame->SaveAllRows(), QString());
    EXPECT_TRUE(Probes[0]->IsSaved());
}

} // namespace
