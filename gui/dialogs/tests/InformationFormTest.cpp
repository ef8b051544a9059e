// The information dialog: when ShowInformation shows anything, how the dialog grows with its
// text, and how OK, Cancel, Escape and the close box end it through the main window.
#include "gui/dialogs/InformationForm.h"
#include "gui/dialogs/QxMainFrmIntf.h"

#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace InformationFormTestFile {

namespace {

// Puts a fake in the main window's place, then opens real dialogs through ShowInformation and
// follows them to their end. SetMainFrm registers the fake, and the dialog code uses it for the
// parent window, the close request and the disposal of the dialog; CloseRequests and Disposed
// record the last two. The fixture has to register the fake before a dialog opens and clear it
// before the fake dies. Line counting is tested apart from this, through a static function with a
// given font and width.
class FakeMainFrm : public IQxMainFrm {
public:
    TContactDataPanelKey* GetPanelKey(const QString&, int) override { return nullptr; }
    TContactDataPanelKey* GetPanelKey(const QString&, const QString&) override { return nullptr; }
    int GetPanelKeyCount(const QString&) override { return 0; }
    bool GetHasValueSet(const QString&) override { return false; }
    TValueSet* GetValueSet(const QString&) override { return nullptr; }
    TQxContact* GetCurrentContact(int) override { return nullptr; }
    TQxContact* GetActiveContact() override { return nullptr; }
    QWidget* Widget() override { return &Window; }
    bool IsVisible() override { return Window.isVisible(); }
    void PostCloseRequest() override { ++CloseRequests; }
    void DestroyObject(QObject* Object) override
    {
        // An entry dangles once the deferred deletion has run, so the tests read only the size of
        // this list.
        Disposed.append(Object);
        // Deletion is deferred, so a test can still ask a dialog whether it is visible right after
        // closing it.
        Object->deleteLater();
    }

    QWidget Window;
    int CloseRequests = 0;
    QList<QObject*> Disposed;
};

// A set family and pixel size keep wrapping and line heights from following the platform's default
// font and resolution.
QFont FixedFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    return f;
}

struct Info : ::testing::Test {
    void SetUp() override
    {
        QApplication::setFont(FixedFont());
        Main.Window.resize(400, 300);
        Main.Window.show();
        SetMainFrm(&Main);
    }
    // Main is a member of the fixture, so its registration must end before it is destroyed.
    void TearDown() override { SetMainFrm(nullptr); }
    FakeMainFrm Main;
};

struct FlagCase {
    const char* Name;
    bool HaveMain;
    bool MainShown;
    unsigned Flags;
    bool Shown;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.Name; }

// A hidden main window and no main window at all give the same result: nothing is shown unless
// ifShowWithoutMainWindow is passed.
const FlagCase FlagCases[] = {
    {"MainShown", true, true, 0, true},
    {"MainInTheTray", true, false, 0, false},
    {"MainInTheTrayWithFlag2", true, false, ifShowWithoutMainWindow, true},
    {"NoMainWindow", false, false, 0, false},
    {"NoMainWindowWithFlag2", false, false, ifShowWithoutMainWindow, true},
};

// Info already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
struct Flags : Info, ::testing::WithParamInterface<FlagCase> {};

TEST_P(Flags, ShowsOnlyWithAVisibleMainWindowUnlessAsked)
{
    const FlagCase& c = GetParam();
    if (!c.HaveMain)
        SetMainFrm(nullptr);
    Main.Window.setVisible(c.MainShown);
    // The QPointer turns null when the dialog is destroyed, which is how the end of this test sees
    // that it was freed.
    QPointer<TInformationFrm> dlg = ShowInformation(QString(), QStringLiteral("Server notice"), c.Flags);
    ASSERT_EQ(dlg != nullptr, c.Shown);
    if (!dlg)
        return;
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->isModal());
    EXPECT_TRUE(dlg->isWindow());
    EXPECT_EQ(dlg->parentWidget(), c.HaveMain ? &Main.Window : nullptr) << "transient for the main window";
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Information"));
    dlg->btnOk->click();
    EXPECT_FALSE(dlg->isVisible());
    ASSERT_TRUE(ixotest::waitFor([&] {
        // Qt holds back DeferredDelete events that were posted outside a running event loop, so
        // they are sent explicitly here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dlg.isNull();
    })) << "freed later";
}

INSTANTIATE_TEST_SUITE_P(Cases, Flags, ::testing::ValuesIn(FlagCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct LineCase {
    const char* Name;
    QString Text;
    int Lines;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.Name; }

struct Lines : ::testing::TestWithParam<LineCase> {};

// The width 371 is the one the memo has in the dialog. Displayed rows are counted, not line
// breaks: an empty text still takes one row, and the long sentence has no break but wraps onto
// two.
TEST_P(Lines, CountsWhatTheMemoDisplays)
{
    EXPECT_EQ(TInformationFrm::DisplayLineCount(GetParam().Text, FixedFont(), 371), GetParam().Lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Lines,
    ::testing::Values(LineCase{"Empty", QString(), 1}, LineCase{"One", QStringLiteral("Done."), 1},
                      LineCase{"TrailingBreakNotCounted", QStringLiteral("a\nb\n"), 2},
                      LineCase{"InnerEmptyLineCounted", QStringLiteral("a\n\nb"), 3},
                      LineCase{"WrappedLineCountsTwice",
                               QStringLiteral("The server refused the request because the contact "
                                              "is already handled by another agent of the team."),
                               2}),
    [](const auto& info) { return std::string(info.param.Name); });

// The design is 427 x 100 with a memo 53 high, which puts the OK button at x 344 and y 67. All
// added height goes to the memo: a dialog 200 high has a memo of 153. The memo keeps its left edge
// and width, 48 + 371 = 419, and the button stays 8 pixels above the bottom.
TEST_F(Info, TenLinesEnlargeTheDialogAndOneKeepsItsDesign)
{
    QPointer<TInformationFrm> one = ShowInformation(QStringLiteral("Result"), QStringLiteral("Saved."));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->size(), QSize(427, 100));
    EXPECT_EQ(one->windowTitle(), QStringLiteral("Result"));
    EXPECT_EQ(one->btnOk->geometry(), QRect(427 - 8 - 75, 100 - 8 - 25, 75, 25));
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten << QStringLiteral("Line %1").arg(i);
    QPointer<TInformationFrm> big = ShowInformation(QString(), ten.join(QLatin1Char('\n')));
    ASSERT_TRUE(big);
    const int lineHeight = QFontMetrics(FixedFont()).lineSpacing();
    EXPECT_GE(big->memInformation->viewport()->height(), 10 * lineHeight);
    EXPECT_EQ(big->height() - 100, big->memInformation->height() - 53);
    EXPECT_EQ(big->btnOk->y(), big->height() - 8 - 25);
    EXPECT_EQ(big->memInformation->geometry().left(), 48);
    EXPECT_EQ(big->memInformation->width(), 371);
    one->btnOk->click();
    big->btnOk->click();
}

// Only OK asks for the close, while both ways out hand the dialog over to be freed. After the
// second dialog there is still one close request but two disposals.
TEST_F(Info, OkWithFlag1AsksTheMainWindowToCloseAndTheCloseBoxDoesNot)
{
    TInformationFrm* dlg = ShowInformation(QString(), QStringLiteral("Shut down?"), ifCloseMainWindowOnOk);
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->btnCancel->isHidden());
    dlg->btnOk->click();
    EXPECT_EQ(Main.CloseRequests, 1);
    EXPECT_EQ(Main.Disposed.size(), 1) << "handed to the main window to be freed";

    TInformationFrm* other = ShowInformation(QString(), QStringLiteral("Shut down?"), ifCloseMainWindowOnOk);
    ASSERT_TRUE(other);
    other->close();
    EXPECT_FALSE(other->isVisible());
    EXPECT_EQ(Main.CloseRequests, 1);
    EXPECT_EQ(Main.Disposed.size(), 2);
}

// Cancel starts hidden, and Escape then leaves the dialog open. The same key goes to the same
// dialog twice, so the button's visibility is the only difference between the two outcomes.
TEST_F(Info, EscapeEndsOnlyThroughAVisibleCancel)
{
    QPointer<TInformationFrm> dlg = ShowInformation(QString(), QStringLiteral("x"));
    ASSERT_TRUE(dlg);
    QTest::keyClick(dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
    dlg->btnCancel->show();
    QTest::keyClick(dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(Main.CloseRequests, 0);
}

// The signal's argument is true when the dialog was not the active window at the time of the
// check. The check comes after ShowInformation has returned, so the spy can be attached and the
// active window changed before it.
TEST_F(Info, RingsOnlyWhenNotActiveAfterBeingExposed)
{
    QWidget elsewhere;
    elsewhere.show();
    QPointer<TInformationFrm> dlg = ShowInformation(QString(), QStringLiteral("x"));
    ASSERT_TRUE(dlg);
    QSignalSpy checked(dlg.data(), &TInformationFrm::NotifyChecked);
    elsewhere.activateWindow();  // the user went on working in another window
    ASSERT_TRUE(ixotest::waitFor([&] { return checked.count() == 1; }));
    EXPECT_TRUE(checked.at(0).at(0).toBool());

    QPointer<TInformationFrm> active = ShowInformation(QString(), QStringLiteral("y"));
    ASSERT_TRUE(active);
    QSignalSpy checked2(active.data(), &TInformationFrm::NotifyChecked);
    active->activateWindow();
    ASSERT_TRUE(ixotest::waitFor([&] { return checked2.count() == 1; }));
    EXPECT_FALSE(checked2.at(0).at(0).toBool());
    // Both dialogs are closed while the fake is still registered, because TearDown clears it next.
    dlg->SelfClose();
    active->SelfClose();
}

} // namespace

} // namespace InformationFormTestFile
