// The start-up and log-in dialogs, offscreen: each dialog runs its own modal loop, driven from a
// queued callback as a user would act on it.
#include "agent/gui/login/LoginDialogsU.h"

#include "QxCommon/QxDialogsU.h"
#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs Act once the modal loop of the dialog that Show opens is running.
template <typename F>
auto WhileModal(const std::function<void(QWidget*)>& Act, F&& Show)
{
    // The zero timer cannot fire here, since no event loop runs yet; it fires in the loop that the
    // dialog starts inside Show. Act is captured by value, so the queued callback does not depend
    // on the caller's argument.
    QTimer::singleShot(0, [Act] {
        // The dialog is looked up through the application, which also reaches dialogs that Show
        // creates internally and the test has no variable for, as in ConnectionChoice.
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        Act(modal);
    });
    // Show blocks until the dialog ends, so Act must close it on every path by a button or
    // reject(); otherwise this call does not return. The dialog's own result is passed on to the
    // test.
    return Show();
}

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override { SetQxDialogs(&FBoxes); }
    // Unhooked before the fixture is destroyed, because SetUp handed out the address of a member
    // that dies with it.
    void TearDown() override { SetQxDialogs(nullptr); }
    TQxScriptedDialogs FBoxes;
};

// ------------------------------------------------------------------------------------------
// Login dialog: extension

struct TDnCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only characters that GoogleTest accepts in names.
    const char* Name;
    QString TelephonyDn;
    QString Supplied;
    QString LastDn;
    bool DisplaySupplied;
    // Selects which of the remaining fields count: with true, ComboItems and ComboIndex are
    // compared; with false, only EditText. The others are fillers in that case.
    bool ComboShown;
    QString EditText;
    QStringList ComboItems;
    int ComboIndex;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. It makes a failing case show its name instead of a dump of the object's bytes.
void PrintTo(const TDnCase& C, std::ostream* Os) { *Os << C.Name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from DialogsTest.
class LoginExtension : public DialogsTest, public ::testing::WithParamInterface<TDnCase> {};

TEST_P(LoginExtension, EditOrComboByWhatIsKnown)
{
    const TDnCase& c = GetParam();
    TLoginDialogSetup setup;
    setup.TelephonyDn = c.TelephonyDn;
    TLoginFrm frm(setup);
    TLoginInfo info;
    info.UserId = QStringLiteral("agent1");
    info.Dn = c.Supplied;
    // Rejecting at once is enough: GetLoginInfo has filled the fields before its loop runs, and
    // they keep their contents after the dialog closes, so they are checked afterwards.
    const bool ok = WhileModal([](QWidget* W) { static_cast<QDialog*>(W)->reject(); },
                               [&] { return frm.GetLoginInfo(info, c.DisplaySupplied, false, c.LastDn); });
    EXPECT_FALSE(ok);
    // isHidden() tells whether the field itself was hidden. isVisible() would be false for both
    // fields here, because the dialog around them is already closed.
    EXPECT_EQ(!frm.cbDn->isHidden(), c.ComboShown);
    EXPECT_EQ(frm.edtDn->isHidden(), c.ComboShown);
    if (c.ComboShown) {
        QStringList items;
        for (int i = 0; i < frm.cbDn->count(); ++i)
            items << frm.cbDn->itemText(i);
        EXPECT_EQ(items, c.ComboItems);
        EXPECT_EQ(frm.cbDn->currentIndex(), c.ComboIndex);
    } else {
        EXPECT_EQ(frm.edtDn->text(), c.EditText);
    }
}

// The combo box appears when the telephone's number differs from the other known one. The supplied
// number takes first place if it differs from the telephone's, otherwise the last one does:
// telephone 300, supplied 400, last 200 lists 400 and 300. When the supplied number is to be
// displayed, it decides the selection: 300 in the list 200, 300 gives index 1, and an empty one
// gives -1. Without a telephone number, the plain edit shows the supplied number, or else the last
// one.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginExtension,
    ::testing::Values(
        TDnCase{"NoTelephoneSuppliedShown", "", "100", "200", false, false, "100", {}, 0},
        TDnCase{"NoTelephoneLastShown", "", "", "200", false, false, "200", {}, 0},
        TDnCase{"TelephoneDiffersFromLastStoredFirst", "300", "", "200", false, true, "", {"200", "300"}, 0},
        TDnCase{"SuppliedDiffersFromTelephone", "300", "400", "200", false, true, "", {"400", "300"}, 0},
        TDnCase{"SuppliedShownWhenAsked", "300", "300", "200", true, true, "", {"200", "300"}, 1},
        TDnCase{"SuppliedNotListedNoSelection", "300", "", "200", true, true, "", {"200", "300"}, -1},
        TDnCase{"SuppliedEqualsTelephonePlainEdit", "300", "300", "", false, false, "300", {}, 0},
        TDnCase{"LastEqualsTelephonePlainEdit", "300", "", "300", false, false, "", {}, 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// ------------------------------------------------------------------------------------------
// Login dialog: focus

struct TFocusCase {
    const char* Name;
    bool PasswordEnabled;
    bool Sso;
    bool Cas;
    QString UserId;
    QString Dn;
    QString CasUser;
    // Object name of the widget expected to have the focus, so the names set in the dialog must
    // match these strings.
    QString Focus;
};
void PrintTo(const TFocusCase& C, std::ostream* Os) { *Os << C.Name; }

class LoginFocus : public DialogsTest, public ::testing::WithParamInterface<TFocusCase> {};

TEST_P(LoginFocus, GoesToTheFirstFieldThatNeedsInput)
{
    const TFocusCase& c = GetParam();
    TLoginDialogSetup setup;
    setup.PasswordEnabled = c.PasswordEnabled;
    setup.CasCredentialsRequired = c.Cas;
    // Set in every case so that CasCredentialsRequired alone decides whether the attendance fields
    // take part; with the system "none" the panel would stay hidden regardless.
    setup.AttendanceSystem = QStringLiteral("marvin");
    TLoginFrm frm(setup);
    TLoginInfo info;
    info.UserId = c.UserId;
    info.Dn = c.Dn;
    info.CasUserName = c.CasUser;
    QString focused;
    WhileModal(
        [&focused](QWidget* W) {
            // Read while the dialog is still open. A missing focus widget becomes an empty name,
            // which fails the comparison below instead of crashing the test.
            focused = W->focusWidget() ? W->focusWidget()->objectName() : QString();
            static_cast<QDialog*>(W)->reject();
        },
        [&] { return frm.GetLoginInfo(info, false, c.Sso, QString()); });
    // The property holds the dialog's own choice and the captured name holds where the focus
    // really landed. Checking both separates a wrong choice from a focus that was moved
    // afterwards.
    EXPECT_EQ(frm.property("initialFocus").toString(), c.Focus);
    EXPECT_EQ(focused, c.Focus);
}

// The order is user name, password, extension, then the attendance fields, each skipped when
// filled or not in use. Single sign-on drops the first two, so an empty user name does not hold
// the focus there. In the last case the user is given and passwords are off, so the empty
// extension comes before the attendance password. With nothing left to fill, the login button gets
// the focus.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginFocus,
    ::testing::Values(TFocusCase{"EmptyUserName", true, false, false, "", "100", "", "edtUserName"},
                      TFocusCase{"Password", true, false, false, "agent1", "100", "", "edtPwd"},
                      TFocusCase{"SsoEmptyExtension", true, true, false, "", "", "", "edtDn"},
                      TFocusCase{"SsoAllFilled", true, true, false, "", "100", "", "btnLogin"},
                      TFocusCase{"SsoCasUserMissing", true, true, true, "", "100", "", "edtCasUserName"},
                      TFocusCase{"NoPasswordsCasUserGiven", false, false, true, "agent1", "100", "cas1",
                                 "edtCasPassword"},
                      TFocusCase{"NoPasswordsEmptyExtension", false, false, true, "agent1", "", "cas1", "edtDn"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// ------------------------------------------------------------------------------------------
// Login dialog: layout, status bar, result

TEST_F(DialogsTest, LoginLayoutByPasswordsAndAttendanceLogin)
{
    TLoginDialogSetup plain;
    plain.PasswordEnabled = false;
    plain.LightMode = true;
    plain.ConnectionName = QStringLiteral("Main");
    plain.GuiEngineAddress = QStringLiteral("cc1:5001");
    TLoginFrm a(plain);
    EXPECT_TRUE(a.pnlPwd->isHidden());
    EXPECT_TRUE(a.pnlCas->isHidden());
    EXPECT_TRUE(a.pnlLoginTitle->isHidden());
    // PanelOrder() also counts hidden panels, so the difference of 1 means that not even a hidden
    // panel lies between the location and the buttons.
    EXPECT_EQ(a.PanelOrder().indexOf(a.pnlButtons), a.PanelOrder().indexOf(a.pnlWorkLvlLocation) + 1);
    EXPECT_EQ(a.windowTitle(), QStringLiteral("Login"));
    // The left status text depends on the mode: light mode reports no TAPI connection, a
    // server-based setup leaves it empty, and the third dialog below, with neither set, reports
    // that one exists.
    EXPECT_EQ(a.StatusPanel0->text(), QStringLiteral("No TAPI connection"));
    EXPECT_EQ(a.StatusPanel1->text(), QStringLiteral("Connection: Main (cc1:5001)"));
    EXPECT_EQ(a.cbDn->toolTip(), QStringLiteral("The first number in the list is a previously entered extension\r\n"
                                                "the second is the extension read from the telephone"));

    TLoginDialogSetup ocs;
    ocs.CasCredentialsRequired = true;
    // This name selects the Lync captions; the other system name used below gets the general
    // "Attendance system" ones.
    ocs.AttendanceSystem = QStringLiteral("ocs");
    ocs.ServerBased = true;
    TLoginFrm b(ocs);
    EXPECT_FALSE(b.pnlCas->isHidden());
    EXPECT_FALSE(b.pnlPwd->isHidden());
    EXPECT_EQ(b.PanelOrder().last(), b.pnlButtons);
    EXPECT_EQ(b.lblCasUserName->text(), QStringLiteral("Lync username"));
    EXPECT_EQ(b.lblCasTitle->text(), QStringLiteral("Lync login information:"));
    EXPECT_EQ(b.StatusPanel0->text(), QString());

    // The copy keeps CasCredentialsRequired on, so only the system name, the mode and the splash
    // position differ from the dialog before.
    TLoginDialogSetup other = ocs;
    other.AttendanceSystem = QStringLiteral("marvin");
    other.ServerBased = false;
    other.SplashGeometry = QRect(100, 50, 400, 200);
    TLoginFrm c(other);
    EXPECT_EQ(c.lblCasUserDomain->text(), QStringLiteral("Attendance system domain"));
    EXPECT_EQ(c.lblCasTitle->text(), QStringLiteral("Attendance system login information:"));
    EXPECT_EQ(c.StatusPanel0->text(), QStringLiteral("TAPI connection exists"));
    // The dialog starts directly below the splash: top 50 plus height 200 gives 250.
    // QRect::bottom() would give 249, one less.
    EXPECT_EQ(c.pos().y(), 250);

    // Attendance credentials asked for, but no attendance system: no attendance panel.
    other.AttendanceSystem = QStringLiteral("none");
    TLoginFrm d(other);
    EXPECT_TRUE(d.pnlCas->isHidden());
}

TEST_F(DialogsTest, LoginResultAndCancel)
{
    int cancelled = 0;
    TLoginDialogSetup setup;
    // Together with the last extension 200 passed below, this gives the combo box the entries 200
    // and 300, so index 1 picks the telephone's number.
    setup.TelephonyDn = QStringLiteral("300");
    setup.OnCancelled = [&cancelled] { ++cancelled; };
    TLoginFrm frm(setup);
    TLoginInfo info;
    info.Location = QStringLiteral("Floor 2");
    // An empty user name is refused and the dialog stays; then the user fills it in.
    const bool ok = WhileModal(
        [&frm](QWidget*) {
            // Only the user name is reported for this click, although the password is empty too:
            // an empty password does not stop the login.
            frm.btnLogin->click();
            frm.edtUserName->setText(QStringLiteral("agent7"));
            frm.edtPwd->setText(QStringLiteral("pw"));
            frm.cbDn->setCurrentIndex(1);
            frm.btnLogin->click();
        },
        [&] { return frm.GetLoginInfo(info, false, false, QStringLiteral("200")); });
    ASSERT_TRUE(ok);
    // Exactly one text is expected, which also shows that the second click raised no message.
    EXPECT_EQ(FBoxes.Texts(), QStringList{QStringLiteral("The following fields were not filled in correctly: \r\nUsername")});
    EXPECT_EQ(info.UserId, QStringLiteral("agent7"));
    EXPECT_EQ(info.Password, QStringLiteral("pw"));
    EXPECT_EQ(info.Dn, QStringLiteral("300"));
    EXPECT_EQ(info.Location, QStringLiteral("Floor 2"));
    // With a location passed in, its field is locked, yet the value still comes back in the
    // result.
    EXPECT_FALSE(frm.edtLocation->isEnabled());
    // The password is handed over in info and then wiped from the field, so it does not remain in
    // a dialog that is used again for the next attempt.
    EXPECT_TRUE(frm.edtPwd->text().isEmpty());
    // Neither the refused click nor the successful login may run the callback; it belongs to
    // cancelling alone.
    EXPECT_EQ(cancelled, 0);

    // The same dialog again: cancelled, the typed password gone as well.
    EXPECT_FALSE(WhileModal(
        [&frm](QWidget*) {
            frm.edtPwd->setText(QStringLiteral("typed"));
            frm.btnCancel->click();
        },
        [&] { return frm.GetLoginInfo(info, false, false, QString()); }));
    EXPECT_TRUE(frm.edtPwd->text().isEmpty());
    EXPECT_EQ(cancelled, 1);

    // With single sign-on no user name is needed and the desktop-login text shows instead.
    TLoginInfo sso;
    // Equal to the telephone's number, so the plain edit is shown already filled and the login can
    // go through without typing.
    sso.Dn = QStringLiteral("300");
    EXPECT_TRUE(WhileModal(
        [&frm](QWidget*) {
            // The same form served two password logins before, so single sign-on has to be applied
            // on each call and not once in the constructor.
            EXPECT_FALSE(frm.lblSSOInfoText->isHidden());
            EXPECT_EQ(frm.lblSSOInfoText->text(), QStringLiteral("Using desktop login"));
            EXPECT_TRUE(frm.edtUserName->isHidden());
            EXPECT_TRUE(frm.pnlPwd->isHidden());
            frm.btnLogin->click();
        },
        [&] { return frm.GetLoginInfo(sso, false, true, QString()); }));
}

// ------------------------------------------------------------------------------------------
// Connection, area, extension and location

TEST_F(DialogsTest, ConnectionChoice)
{
    TQtSessionDialogs dialogs;
    QString name;
    EXPECT_TRUE(WhileModal(
        [](QWidget* W) {
            // The cast holds because ChooseConnection opens a TChooseConnectionFrm as the modal
            // dialog. It is created inside the call, so it may be used only within this callback.
            auto* frm = static_cast<TChooseConnectionFrm*>(W);
            EXPECT_EQ(frm->sgConnections->horizontalHeaderItem(0)->text(), QStringLiteral("Connection"));
            EXPECT_EQ(frm->sgConnections->currentRow(), 0);
            frm->sgConnections->setCurrentCell(1, 0);
            frm->btnOk->click();
        },
        [&] { return dialogs.ChooseConnection({QStringLiteral("Main"), QStringLiteral("Backup")}, name); }));
    EXPECT_EQ(name, QStringLiteral("Backup"));
    EXPECT_FALSE(WhileModal([](QWidget* W) { static_cast<QDialog*>(W)->reject(); },
                            [&] { return dialogs.ChooseConnection({QStringLiteral("Main")}, name); }));
}

TEST_F(DialogsTest, AreaChoicePreselectsAndSorts)
{
    const QList<TAreaChoice> areas = {{QStringLiteral("S"), QStringLiteral("south")},
                                      {QStringLiteral("N"), QStringLiteral("North")},
                                      {QStringLiteral("R"), QStringLiteral("Root")}};
    TChooseAreaForm frm;
    QString area = QStringLiteral("R");
    EXPECT_TRUE(WhileModal(
        [&frm](QWidget*) {
            QStringList items;
            for (int i = 0; i < frm.cbArea->count(); ++i)
                items << frm.cbArea->itemText(i);
            EXPECT_EQ(items, QStringList({QStringLiteral("North"), QStringLiteral("Root"), QStringLiteral("south")}));
            EXPECT_EQ(frm.cbArea->currentText(), QStringLiteral("Root"));
            // Index 2 refers to the sorted list, where it is "south". In the unsorted input it
            // would be "Root", so the result S shows that each caption keeps its own code through
            // the sorting.
            frm.cbArea->setCurrentIndex(2);
            frm.btnOk->click();
        },
        [&] { return frm.GetOrgArea(area, areas); }));
    EXPECT_EQ(area, QStringLiteral("S"));

    // An area that is not listed: the first is chosen and OK is enabled at once.
    TChooseAreaForm other;
    QString unknown = QStringLiteral("X");
    EXPECT_FALSE(WhileModal(
        [&other](QWidget*) {
            EXPECT_EQ(other.cbArea->currentIndex(), 0);
            // OK must not wait for a change of selection, since the user may simply accept the
            // first area.
            EXPECT_TRUE(other.btnOk->isEnabled());
            other.btnAbort->click();
        },
        [&] { return other.GetOrgArea(unknown, areas); }));
    // Aborting leaves the caller's value alone, even though the dialog had another area selected.
    EXPECT_EQ(unknown, QStringLiteral("X"));
}

TEST_F(DialogsTest, ExtensionAndLocationListEveryMissingFieldInOneMessage)
{
    TChooseDnLocationFrm frm;
    QString location;
    QString dn;
    EXPECT_TRUE(WhileModal(
        [&frm](QWidget*) {
            EXPECT_TRUE(frm.edtDn->isEnabled());
            // The locations arrive as b, A. The first after sorting is preselected when the caller
            // has no location yet, so only the extension is missing on the first click.
            EXPECT_EQ(frm.cbLocation->currentText(), QStringLiteral("A"));
            frm.btnOk->click();
            // After a refusal the focus goes to the field that was reported, so the user can type
            // at once.
            EXPECT_EQ(frm.focusWidget(), frm.edtDn);
            frm.edtDn->setText(QStringLiteral("555"));
            frm.btnOk->click();
        },
        [&] { return frm.GetDnLocation(false, QStringLiteral("Choose"), {QStringLiteral("b"), QStringLiteral("A")},
                                       location, dn); }));
    EXPECT_EQ(dn, QStringLiteral("555"));
    EXPECT_EQ(location, QStringLiteral("A"));

    TChooseDnLocationFrm fixed;
    QString none;
    QString fixedDn = QStringLiteral("100");
    EXPECT_FALSE(WhileModal(
        [&fixed](QWidget*) {
            EXPECT_FALSE(fixed.edtDn->isEnabled());
            fixed.btnOk->click();
            EXPECT_EQ(fixed.focusWidget(), fixed.cbLocation);
            // A fixed extension is disabled for the user but still checked. Emptying it from code
            // makes both fields invalid, which must give one message naming both.
            fixed.edtDn->clear();
            fixed.btnOk->click();
            fixed.btnTerminate->click();
        },
        [&] { return fixed.GetDnLocation(true, QString(), {}, none, fixedDn); }));
    // FBoxes collects over both dialogs: one text from the first, two from the second. Within a
    // message the extension comes before the location.
    EXPECT_EQ(FBoxes.Texts(), QStringList({QStringLiteral("The following fields were not filled in correctly: \r\nExtension"),
                                           QStringLiteral("The following fields were not filled in correctly: \r\nLocation"),
                                           QStringLiteral("The following fields were not filled in correctly: "
                                                          "\r\nExtension\r\nLocation")}));
}

// ------------------------------------------------------------------------------------------
// Password change

class TUser : public IPasswordChangeUser {
public:
    bool Must = false;
    // The old password that the dialog falls back on when the user is not asked for it, as in the
    // forced change.
    QString Stored = QStringLiteral("old");
    // Returned by AgentPasswordChange; the dialog chooses its message, and whether it closes, by
    // this code.
    int Result = 0;
    QStringList Calls;
    bool MustChangePassword() const override { return Must; }
    QString StoredPassword() const override { return Stored; }
    int AgentPasswordChange(const QString& OldPassword, const QString& NewPassword) override
    {
        // Both passwords go into one entry, so comparing the list checks their order, their values
        // and the number of calls together.
        Calls << OldPassword + QLatin1Char('>') + NewPassword;
        return Result;
    }
};

struct TValidationCase {
    const char* Name;
    QString Old;
    QString New1;
    QString New2;
    bool OkEnabled;
    bool OldError;
    bool New1Error;
    bool New2Error;
    QString New2Hint;
};
void PrintTo(const TValidationCase& C, std::ostream* Os) { *Os << C.Name; }

class PasswordValidation : public DialogsTest, public ::testing::WithParamInterface<TValidationCase> {};

TEST_P(PasswordValidation, ColoursHintsAndOk)
{
    const TValidationCase& c = GetParam();
    TChangePasswordFrm frm;
    // The form is never opened; the text changes alone trigger the validation. In the "Empty" case
    // setText changes nothing and sends no signal, so that case checks the state the constructor
    // leaves behind.
    frm.edtOldPassword->setText(c.Old);
    frm.edtNewPassword1->setText(c.New1);
    frm.edtNewPassword2->setText(c.New2);
    // An invalid field is recognised by the base colour of its palette, compared with the colour
    // the dialog itself publishes.
    const auto isError = [](QLineEdit* E) { return E->palette().color(QPalette::Base) == TChangePasswordFrm::ErrorColour(); };
    EXPECT_EQ(frm.btnOK->isEnabled(), c.OkEnabled);
    EXPECT_EQ(isError(frm.edtOldPassword), c.OldError);
    EXPECT_EQ(isError(frm.edtNewPassword1), c.New1Error);
    EXPECT_EQ(isError(frm.edtNewPassword2), c.New2Error);
    EXPECT_EQ(frm.edtNewPassword2->toolTip(), c.New2Hint);
}

const QString Latin1Hint = QStringLiteral("The password cannot contain other characters than ISO-8859-1 (\"Latin-1\").");
// The comparison of old and new ignores surrounding spaces, so " old " counts as the old password
// and marks both fields. The repeat field is marked only for a mismatch or an invalid character;
// when empty like the first one, it merely gets a hint. U+20AC lies above U+00FF and is refused,
// while U+00E5 lies within Latin-1 and passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordValidation,
    ::testing::Values(
        TValidationCase{"Empty", "", "", "", false, true, true, false, "Repeat the desired new password here."},
        TValidationCase{"Valid", "old", "new", "new", true, false, false, false, ""},
        TValidationCase{"SameAfterTrimming", "old", " old ", " old ", false, true, true, false, ""},
        TValidationCase{"Mismatch", "old", "new", "neu", false, false, false, true,
                        "The new passwords you entered do not match."},
        TValidationCase{"EuroSign", "old", QStringLiteral("n\u20ACw"), QStringLiteral("n\u20ACw"), false, false, true,
                        true, Latin1Hint},
        TValidationCase{"Latin1Accepted", "old", QStringLiteral("n\u00E5w"), QStringLiteral("n\u00E5w"), true, false,
                        false, false, ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(DialogsTest, PasswordHintsOnEmptyAndSame)
{
    TChangePasswordFrm frm;
    frm.edtOldPassword->setText(QStringLiteral("old"));
    EXPECT_EQ(frm.edtOldPassword->toolTip(), QString());
    EXPECT_EQ(frm.edtNewPassword1->toolTip(), QStringLiteral("Enter the desired new password here."));
    frm.edtNewPassword1->setText(QStringLiteral("old"));
    // Typing in the new field must also update the hint of the old one, because the rule concerns
    // the pair.
    EXPECT_EQ(frm.edtOldPassword->toolTip(), QStringLiteral("The new password is no different from the old one."));
    EXPECT_EQ(frm.edtNewPassword1->toolTip(), QStringLiteral("The new password is no different from the old one."));
}

struct TResultCase {
    const char* Name;
    int Result;
    // True when the dialog closes with success. Code 3 does so despite its message, since the main
    // password was changed.
    bool Ends;
    QString Message;
    // Looked at only when the dialog stays open; in the cases that end it, the value is a filler.
    bool OldEmptied;
};
void PrintTo(const TResultCase& C, std::ostream* Os) { *Os << C.Name; }

class PasswordResult : public DialogsTest, public ::testing::WithParamInterface<TResultCase> {};

TEST_P(PasswordResult, MessageAndWhetherTheDialogEnds)
{
    const TResultCase& c = GetParam();
    TUser user;
    user.Result = c.Result;
    TChangePasswordFrm frm;
    bool stillOpen = false;
    const bool ok = WhileModal(
        [&](QWidget*) {
            frm.edtOldPassword->setText(QStringLiteral("old"));
            frm.edtNewPassword1->setText(QStringLiteral("new"));
            frm.edtNewPassword2->setText(QStringLiteral("new"));
            frm.btnOK->click();
            // click() runs the handler before it returns, so visibility already tells whether the
            // result code ended the dialog.
            stillOpen = frm.isVisible();
            if (stillOpen) {
                // After a refusal both new passwords must be typed again. The old one is kept
                // unless it was itself the reason, which is code 6.
                EXPECT_TRUE(frm.edtNewPassword1->text().isEmpty());
                EXPECT_TRUE(frm.edtNewPassword2->text().isEmpty());
                EXPECT_EQ(frm.edtOldPassword->text().isEmpty(), c.OldEmptied);
                // Needed to leave the modal loop after a refusal; it also makes ChangePassword
                // return false.
                frm.btnCancel->click();
            }
        },
        [&] { return frm.ChangePassword(user); });
    EXPECT_EQ(ok, c.Ends);
    EXPECT_EQ(stillOpen, !c.Ends);
    EXPECT_EQ(user.Calls, QStringList{QStringLiteral("old>new")});
    EXPECT_EQ(FBoxes.Texts(), c.Message.isEmpty() ? QStringList() : QStringList{c.Message});
}

// Codes 0 and 3 end the dialog, 0 without a message. A code without a text of its own, here 17,
// gets the general message with the number appended.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordResult,
    ::testing::Values(
        TResultCase{"Changed", 0, true, "", false},
        TResultCase{"StatisticsNotChanged", 3, true,
                    "The password has been changed, but the password for statistics reports could not be changed", false},
        TResultCase{"UsedBefore", 4, false, "You have entered a password that has already been used.", false},
        TResultCase{"NotSafe", 5, false,
                    "The new password does not meet the safety requirements. Please ask your system administrator.", false},
        TResultCase{"WrongOld", 6, false,
                    "The password has not been changed\r\nYou have entered an invalid existing password", true},
        TResultCase{"Maintenance", 2000, false,
                    "The password has not been changed, since the Ixo Statistics Database is blocked due to maintenance",
                    false},
        TResultCase{"Other", 17, false, "The password has not been changed\r\nInternal error: 17", false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(DialogsTest, ForcedChangeHidesTheCurrentPasswordYetChecksIt)
{
    TUser user;
    user.Must = true;
    TChangePasswordFrm frm;
    const bool ok = WhileModal(
        [&](QWidget*) {
            EXPECT_TRUE(frm.edtOldPassword->isHidden());
            EXPECT_FALSE(frm.btnCancel->isEnabled());
            // The label of the hidden field is reused to show the reason passed to SetPassword.
            EXPECT_EQ(frm.lblOldPassword->text(), QStringLiteral("Your password has expired"));
            frm.edtNewPassword1->setText(QStringLiteral("old"));
            frm.edtNewPassword2->setText(QStringLiteral("old"));
            // "old" equals the stored password, so the comparison works although the user never
            // sees or types the current one.
            EXPECT_FALSE(frm.btnOK->isEnabled());
            frm.edtNewPassword1->setText(QStringLiteral("fresh"));
            frm.edtNewPassword2->setText(QStringLiteral("fresh"));
            frm.btnOK->click();
        },
        [&] { return frm.SetPassword(QStringLiteral("Your password has expired"), user); });
    EXPECT_TRUE(ok);
    // The old password in the call comes from StoredPassword(), as nothing was typed into the
    // hidden field.
    EXPECT_EQ(user.Calls, QStringList{QStringLiteral("old>fresh")});
}

} // namespace
