// The panel manager hosting recording panels offscreen: registration, closing, signals, removal,
// maximising, column-count changes and Ctrl+n.
#include "PanelFixture.h"

#include "platform/winmsg/WinMsg.h"

#include <QEventLoop>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QTest>
#include <QTimer>

// This file's own names, apart from those of the test files compiled with it.
namespace PanelManagerTestFile {

TEST_F(PanelHost, RegisteringANameTwiceGivesTheSamePanel)
{
    Init(1);
    TRecordingPanel* A = Add("A");
    TRecordingPanel* B = Add("B");
    // The star marks the active tab, and Tabs takes the column counted from 0.
    EXPECT_EQ(Tabs(0), (QStringList{"A", "*B"}));
    // The last argument asks for activation. With false the existing panel is only looked up, and
    // B has to stay in front.
    EXPECT_EQ(Add("A", ppRRBal, false), A) << "no new tab";
    EXPECT_EQ(Tabs(0), (QStringList{"A", "*B"}));
    EXPECT_EQ(Add("A", ppRRBal, true), A);
    EXPECT_EQ(Tabs(0), (QStringList{"*A", "B"})) << "activating brings it forward";
    // A single entry shows that B was covered by the activating call alone and not by the lookup
    // before it.
    EXPECT_EQ(Log("B AfterHidePanel").size(), 1);
    EXPECT_EQ(Mgr->Count(), 2);
    EXPECT_EQ(Mgr->GetPanel("B", false), B);
    EXPECT_EQ(Mgr->GetPanel("X", false), nullptr);
}

TEST_F(PanelHost, SelfCloseRemovesOnceAndAClosingPanelCanBeKept)
{
    Init(2);
    TRecordingPanel* A = Add("A");
    TRecordingPanel* B = Add("B");
    A->SelfClose();
    // The panel is already closing, so the second call must not queue another removal.
    A->SelfClose();
    EXPECT_EQ(Mgr->PendingRemovalCount(), 1) << "posted once, never sent";
    EXPECT_EQ(Mgr->Count(), 2) << "removed later, not inside SelfClose";
    EXPECT_EQ(Mgr->GetPanel("A", false), nullptr) << "a closing panel is handed out for reuse only";

    B->SelfClose();
    // The removal message for B is still queued at this point. Registering again only clears the
    // closing state, so the message has to check that state when it arrives instead of removing
    // the panel blindly.
    EXPECT_EQ(Add("B"), B) << "re-registering a closing panel keeps it";
    EXPECT_FALSE(B->Closing());
    // A count of zero means both messages have been handled, the one that removes A and the one
    // that finds B in use again. Checking earlier would prove nothing about B.
    ASSERT_TRUE(ixotest::waitFor([&] { return Mgr->PendingRemovalCount() == 0; }));
    EXPECT_EQ(Mgr->Count(), 1);
    EXPECT_EQ(Mgr->GetPanel(0), B);
    EXPECT_EQ(Log("OnDestroy"), QStringList{"A OnDestroy"});
}

TEST_F(PanelHost, ARemovalMessageForAPanelThatIsGoneIsIgnored)
{
    Init(1);
    TRecordingPanel* A = Add("A");
    Add("B");
    A->SelfClose();
    Mgr->UnregisterPanel("A");  // the host removes it directly while the message is on its way
    ASSERT_TRUE(ixotest::waitFor([&] { return Mgr->PendingRemovalCount() == 0; }));
    EXPECT_EQ(Mgr->Count(), 1);
    // Exactly one entry is expected: the direct removal has told the panel, and the late message
    // must not tell it again.
    EXPECT_EQ(Log("OnDestroy"), QStringList{"A OnDestroy"});

    // A manager freed with a removal pending: the message finds nothing.
    Mgr->GetPanel(0)->SelfClose();
    Host.reset();
    // Posted messages are delivered by hand here, because the manager they were meant for no
    // longer exists. Qt holds deferred deletes back for an event loop, so the next call asks for
    // them by type.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Log("OnDestroy"), (QStringList{"A OnDestroy", "B OnDestroy"}));
}

namespace {
// A panel that waits in a nested loop (a server request) during which its host unregisters it.
class TWaitingPanel : public TRecordingPanel {
public:
    using TRecordingPanel::TRecordingPanel;
    // Returns false when the panel was deleted during the wait, in which case no member may be
    // touched any more.
    bool Wait()
    {
        QPointer<TWaitingPanel> Self(this);
        QEventLoop Loop;
        // A zero timer fires only once Loop is running, so the removal happens with Wait still on
        // the stack. The captures by reference hold because Wait does not return before the loop
        // has ended.
        QTimer::singleShot(0, &Loop, [&] {
            PanelManager()->UnregisterPanel(Name());
            Loop.quit();
        });
        Loop.exec();
        if (!Self)
            return false;
        // Uses a child widget after the panel has been unregistered, which works only if the
        // deletion is put off until Wait has returned.
        Edit->setText(QStringLiteral("after the wait"));
        return true;
    }
};
} // namespace

// Unregistering has two halves with different timing. The panel leaves the manager and hears
// OnDestroy immediately, but its memory is released later from the event loop, since one of its
// own methods may still be running.
TEST_F(PanelHost, UnregisteringAPanelInsideItsOwnWait)
{
    Init(1);
    auto* P = static_cast<TWaitingPanel*>(
        Mgr->RegisterPanel(PanelClass<TWaitingPanel>(), "W", nullptr, ppRRBal, true));
    // Becomes null when the panel is deleted, so the deletion can be observed without touching the
    // freed object.
    QPointer<TWaitingPanel> Guard(P);
    P->Wait();
    EXPECT_EQ(Log("OnDestroy"), QStringList{"W OnDestroy"}) << "told at once";
    EXPECT_EQ(Mgr->Count(), 0);
    ASSERT_TRUE(ixotest::waitFor([&] { return Guard.isNull(); })) << "deleted later";
}

TEST_F(PanelHost, APanelWhoseCreationFailsIsStillHosted)
{
    Init(1);
    // The flag is static and read during creation, so it has to be set before Add.
    TRecordingPanel::ThrowOnCreate = true;
    TRecordingPanel* A = Add("A");
    ASSERT_NE(A, nullptr);
    // A failure while the panel creates its content must not escape from registration. The caller
    // still gets a panel, with an active tab, and the manager opens as usual.
    EXPECT_EQ(Tabs(0), QStringList{"*A"});
    EXPECT_EQ(Mgr->GuiMode(), gmMax);
}

TEST_F(PanelHost, SignalIconsOnVisibleAndHiddenPanels)
{
    Init(1);
    TRecordingPanel* A = Add("A");
    TRecordingPanel* B = Add("B");
    // Both panels share one column, so B, added last, covers A. The rows below rely on one of them
    // being hidden and the other visible.
    ASSERT_TRUE(A->Hidden());
    ASSERT_FALSE(B->Hidden());
    const TTabSignals Pen = SignalBit(tsPen), Both = SignalBit(tsPen) | SignalBit(tsInputRequired);
    struct Row {
        const char* Name;
        TRecordingPanel* Panel;
        TTabSignals Signals;
        int Icon;
    };
    const Row Rows[] = {
        {"pen on a visible panel shows nothing", B, Pen, -1},
        {"pen on a hidden panel", A, Pen, tsPen},
        {"input required wins on a visible panel", B, Both, tsInputRequired},
        {"input required wins on a hidden panel", A, Both, tsInputRequired},
        {"exclamation on a hidden panel", A, SignalBit(tsExclamation), tsExclamation},
        {"no signals", A, 0, -1},
    };
    // SetSignals replaces the whole set: A goes from both signals to the exclamation alone and
    // then to none, and its icon follows each time. Rows can therefore reuse the same two panels.
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Name);
        R.Panel->SetSignals(R.Signals);
        EXPECT_EQ(R.Panel->PanelTab()->ImageIndex(), R.Icon);
    }
    // With only the tab row showing, B is not really in view, so it can collect signals. Returning
    // to gmMax puts B before the user and clears them, while A stays covered and keeps its own.
    Mgr->SetGuiMode(gmMin);
    A->SetSignals(Both);
    B->SetSignals(Both);
    Mgr->SetGuiMode(gmMax);
    EXPECT_EQ(B->Signals(), 0) << "the manager coming back clears the signals of what it shows";
    EXPECT_EQ(A->Signals(), Both);
}

TEST_F(PanelHost, RemovingTheActiveTabActivatesTheMostRecentBeforeIt)
{
    Init(1);
    TRecordingPanel* A = Add("A");
    TRecordingPanel* B = Add("B");
    Add("C");
    Mgr->ShowPanel(A);
    // After these calls the order of use is B, A, C. C was activated when it was added, so it is
    // the oldest although it stands right next to B.
    Mgr->ShowPanel(B);
    EXPECT_EQ(Tabs(0), (QStringList{"A", "*B", "C"}));
    Mgr->UnregisterPanel("B");
    EXPECT_EQ(Tabs(0), (QStringList{"*A", "C"})) << "A was used last, not the neighbour C";
}

TEST_F(PanelHost, RemovingTheLastPanelHidesTheManager)
{
    Init(2);
    Add("A");
    // Drops the announcements caused by Add, so the list below holds those of the removal alone.
    Heard.clear();
    Mgr->UnregisterPanel("A");
    // Two announcements are expected, in this order and both with an empty size, because an empty
    // manager takes no room.
    EXPECT_EQ(Heard, (QStringList{"gmHide 0x0", "gmUndefined 0x0"}));
    EXPECT_TRUE(Mgr->isHidden());
}

TEST_F(PanelHost, AddingToAHiddenManagerAnnouncesTheWidthFirst)
{
    Init(2);
    Add("A", ppRRBal, false);
    // At least two entries make sure that the first and the last are different announcements, and
    // that neither access hits an empty list.
    ASSERT_GE(Heard.size(), 2);
    EXPECT_EQ(Heard.front(), QStringLiteral("gmWidth 0x0"));
    // The host hears gmWidth while the manager still has no size, and the final mode only once the
    // new geometry is in place. A host that lays itself out on the last call can thus read valid
    // sizes.
    EXPECT_EQ(Heard.back(), QStringLiteral("gmMin 900x%1").arg(Mgr->TabHeight()))
        << "added without activation: the tab row only, sizes after the change";
    EXPECT_EQ(Mgr->geometry(), QRect(0, 0, 900, Mgr->TabHeight()));
    Mgr->SetGuiMode(gmMax);
    EXPECT_EQ(Heard.back(), QStringLiteral("gmMax 900x500"));
}

TEST_F(PanelHost, ALonePanelWithAMaximiseButtonIsMaximised)
{
    Init(2);
    // The flag is static, so it applies to panels added from here on, B included.
    TRecordingPanel::SizeBtn = true;
    TRecordingPanel* A = Add("A");
    EXPECT_EQ(Mgr->MaximizedPanel(), A);
    EXPECT_EQ(A->GuiMode(), gmMaximized);
    EXPECT_FALSE(A->Hidden());
    // A maximised panel is shown in the manager's shared pane instead of its tab sheet. The link
    // from tab to panel therefore cannot rest on the sheet's content, which is why PanelOf is
    // checked as well.
    EXPECT_EQ(A->PanelTab()->Content(), nullptr) << "its own tab sheet stays empty";
    EXPECT_EQ(Mgr->PanelOf(A->PanelTab()), A);
    EXPECT_EQ(Mgr->MaxPane()->y(), Mgr->TabHeight());

    TRecordingPanel* B = Add("B");
    EXPECT_EQ(Mgr->MaximizedPanel(), nullptr) << "a second panel restores it";
    EXPECT_EQ(A->GuiMode(), gmNormal);
    // B sits in the other column, yet it is hidden too, because the pane spreads over all columns.
    A->SetGuiMode(gmMaximized);
    EXPECT_TRUE(B->Hidden());
    EXPECT_FALSE(A->Hidden());
    Mgr->UnregisterPanel("B");
    EXPECT_EQ(Mgr->MaximizedPanel(), A) << "alone again";
}

TEST_F(PanelHost, FocusEnteringAnotherColumnRestoresTheMaximisedPanel)
{
    Init(2);
    TRecordingPanel::SizeBtn = true;
    TRecordingPanel* A = Add("A");  // column 2
    TRecordingPanel* B = Add("B");  // column 1
    Host->activateWindow();
    // Window activation is asynchronous, and focus changes take effect only in an active window,
    // so the test waits before it moves the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Host.get()));
    B->SetGuiMode(gmMaximized);
    B->Edit->setFocus();
    ASSERT_EQ(Mgr->ActivePanel(), B);
    ASSERT_TRUE(A->isHidden());
    // Page controls count from 0, so this is column 2, the one holding A. Focus reaching its tab
    // row is enough to end the maximised state.
    Mgr->GetPageControl(1)->setFocus();
    EXPECT_EQ(Mgr->MaximizedPanel(), nullptr);
    EXPECT_FALSE(A->isHidden()) << "the column's panel is shown again";
    EXPECT_EQ(Mgr->ActivePanel(), A) << "the focused column's panel";
}

TEST_F(PanelHost, FewerColumnsMoveTheirTabs)
{
    Init(3);
    // With balanced placement the panels land in columns 1, 2 and 3, and D, finding a tie, goes to
    // column 1.
    TRecordingPanel* A = Add("A", ppBalanced);
    TRecordingPanel* B = Add("B", ppBalanced);
    // The button is switched on for C alone, so C is the only one of the four panels meant to be
    // maximised.
    TRecordingPanel::SizeBtn = true;
    TRecordingPanel* C = Add("C", ppBalanced);
    TRecordingPanel::SizeBtn = false;
    Add("D", ppBalanced);
    ASSERT_EQ(C->PanelPosition(), 3);
    B->SetCaption(QStringLiteral("Bee"));
    B->SetSignals(SignalBit(tsInputRequired));
    C->SetGuiMode(gmMaximized);
    ASSERT_EQ(Mgr->MaximizedPanel(), C);
    // Cleared so that OnMove entries come only from the change of columns.
    PanelLog().clear();

    // The new column count travels in the last argument. The message is posted, not sent, so the
    // change happens later in the event loop and has to be waited for.
    ASSERT_TRUE(winmsg::PostMessage(Mgr->Handle(), winmsg::WM_QXSETCOLUMNS, 0, 1));
    ASSERT_TRUE(ixotest::waitFor([&] { return Mgr->ColumnCount() == 1; }));
    EXPECT_EQ(Mgr->GetPageControl(1), nullptr);
    const QStringList T = Tabs(0);
    EXPECT_EQ(T.size(), 4);
    EXPECT_TRUE(T.contains("Bee") || T.contains("*Bee"));
    TTabSheet* BTab = B->PanelTab();
    EXPECT_EQ(BTab->ImageIndex(), tsInputRequired) << "the icon moves with the tab";
    // Only tabs from columns that disappear are told, in the order of their old columns. A and D
    // were in column 1 already and hear nothing.
    EXPECT_EQ(Log("OnMove"), (QStringList{"B OnMove", "C OnMove"}));
    EXPECT_EQ(Mgr->MaximizedPanel(), C) << "a maximised panel stays maximised";
    EXPECT_EQ(C->PanelPosition(), 1);
    EXPECT_EQ(A->PanelPosition(), 1);
    EXPECT_EQ(Mgr->minimumWidth(), 100);
}

TEST_F(PanelHost, CtrlNumberWorksAfterTheColumnsComeBack)
{
    Init(3);
    Add("A");
    Add("B");
    TRecordingPanel* C = Add("C");
    ASSERT_EQ(C->PanelPosition(), 2);
    Host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Host.get()));
    // A stands in column 3 and is pushed into column 2. When the third column returns it is empty,
    // so D, placed by balance, is sure to land there.
    Mgr->SetColumnCount(2);
    Mgr->SetColumnCount(3);
    TRecordingPanel* D = Add("D", ppBalanced);
    ASSERT_EQ(D->PanelPosition(), 3);
    // Focus starts away from D, so the key press has to move it for the check below to pass.
    static_cast<TRecordingPanel*>(Mgr->GetPanel("A", false))->Edit->setFocus();
    QTest::keyClick(Host.get(), Qt::Key_3, Qt::ControlModifier);
    EXPECT_TRUE(ixotest::waitFor([&] { return QApplication::focusWidget() == D->Edit; }))
        << "Ctrl+3 focuses the panel of the third column";
    Mgr->SetColumnCount(2);
    QTest::keyClick(Host.get(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(ixotest::waitFor([&] { return Mgr->ActivePanel() && Mgr->ActivePanel()->PanelPosition() == 1; }));
    // The action index counts from 0, so 2 belongs to Ctrl+3. It is disabled while its column is
    // absent and has to be enabled again when the column comes back.
    EXPECT_FALSE(Mgr->MoveToPosAction(2)->isEnabled()) << "Ctrl+3 does nothing with two columns";
}

TEST_F(PanelHost, StoredPositionsAndWidths)
{
    QStringList Positions{"A=2"};
    // The manager writes into the list it is handed, so positions of new panels show up in the
    // test's own variable.
    Mgr->SetSupFuncPositions(&Positions);
    Init(2);
    Mgr->SetPanelMinWidth(325);
    Mgr->SetPageWidthStr("100,abc");
    // Only the first two items are compared, since the text carries a width for further columns as
    // well.
    EXPECT_EQ(Mgr->PageWidthStr().left(7), QStringLiteral("325,325"));
    TRecordingPanel* A = Add("A");
    EXPECT_EQ(A->PanelPosition(), 2) << "the remembered column";
    Add("B");
    EXPECT_TRUE(Positions.contains("B=1"));
    // Two panels of 325 and one gap of 3 pixels.
    EXPECT_EQ(Mgr->minimumWidth(), 653);

    // Shrinking below the widths keeps every column at its minimum while space allows.
    Mgr->SetPanelMinWidth(200);
    Mgr->SetPageWidthStr("300,600");
    Host->resize(603, 500);
    // 603 less the gap leaves 600 for widths that summed to 900. The 300 shrinks to 200, which
    // just meets the minimum, and the 600 shrinks to 400.
    EXPECT_EQ(Mgr->GetPageControl(0)->width(), 200);
    EXPECT_EQ(Mgr->GetPageControl(1)->width(), 400);
}

TEST_F(PanelHost, EveryColumnPaintsAgainAfterTheManagerIsResized)
{
    // A resize lays the columns out inside the manager's redraw guard, and a column with tabs
    // recomputes its tab widths inside a guard of its own.
    Init(3);
    // Round robin starts at the right, so this panel lands in the third column.
    Add("Last");
    ASSERT_EQ(Mgr->GetPageControl(2)->PageCount(), 1);
    Host->resize(1000, 500);
    Host->resize(950, 480);
    for (int C = 0; C < 3; ++C)
        EXPECT_TRUE(Mgr->GetPageControl(C)->updatesEnabled()) << "column " << C + 1;

    // What the user sees: the panel's column is drawn, not left as the window's background.
    const QPixmap Shot = Host->grab();
    const QRect Column(Mgr->GetPageControl(2)->mapTo(Host.get(), QPoint(0, 0)), Mgr->GetPageControl(2)->size());
    const QImage Part = Shot.copy(Column).toImage();
    // A column that was never drawn shows one flat colour, so a second colour is proof that
    // something was painted there.
    QSet<QRgb> Colours;
    for (int Y = 0; Y < Part.height(); Y += 2)
        for (int X = 0; X < Part.width(); X += 2)
            Colours.insert(Part.pixel(X, Y));
    EXPECT_GT(Colours.size(), 1) << "the last column is not painted";

    // Guards nest: inside a guard of the manager a column's own guard leaves it to the manager.
    {
        TRedrawGuard Outer(Mgr);
        {
            // Qt enables child widgets again together with their parent, except those that were
            // disabled explicitly. If the inner guard left such a mark behind, the column would
            // stay frozen after the outer guard ends.
            TRedrawGuard Inner(Mgr->GetPageControl(2));
        }
        EXPECT_FALSE(Mgr->GetPageControl(2)->updatesEnabled());
    }
    EXPECT_TRUE(Mgr->GetPageControl(2)->updatesEnabled());
}

} // namespace PanelManagerTestFile
