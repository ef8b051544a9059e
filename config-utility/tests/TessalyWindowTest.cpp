/*
 * Drives the settings window through its widgets and checks the outcome in four places: the
 * controls, the connection objects in memory, the registry hive files and the list of recorded
 * message texts. A typical test writes hive text with UserHive or MachineHive, calls Start to load
 * it, changes widgets or calls a command, and then reads the store back through a TQxRegistry or
 * TRegistry made afterwards. Hives must be seeded before Start, and answers, inputs and modal
 * steps must be queued before the call that opens the dialog, because that call does not return
 * until the dialog has ended. THive::BeforeBatchCommitHook is static and outlives a test, so
 * whoever sets it must clear it. Two tables, DisplayRow and LogRow, feed the parameterized tests,
 * and each row becomes a test of its own.
 */
#include "config-utility/tests/TessalyFixture.h"

#include "config-utility/ConfigConstantsU.h"
#include "gui/dialogs/AboutForm.h"
#include "gui/grid/QxGridFrameU.h"
#include "platform/filectrls/FileCtrls.h"
#include "platform/tapi/TapiServiceAddress.h"

#include <QAbstractItemView>
#include <QLayout>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QRegularExpression>
#include <QTest>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace TessalyWindowTestFile {

using namespace tessalytest;
using namespace tessaly;

namespace {

// Two connections shared by many tests. The default is stored as "main" while the key is "Main",
// so finding it depends on a comparison that ignores case. Backup holds Light Mode, Main has no
// telephony values and so starts as server-based. The port is hexadecimal: 0x3967 is 14695, the
// number the tests expect.
const QByteArray kTwo = "[ROOT\\Software\\Ixo\\Connections]\n\"DefaultConnection\"=\"main\"\n\n"
                        "[ROOT\\Software\\Ixo\\Connections\\Backup]\n\"TAPIProvider\"=\"Light Mode\"\n\"TAPIDriver\"=\"Light Mode\"\n\n"
                        "[ROOT\\Software\\Ixo\\Connections\\Main]\n\"LocationName\"=\"Floor 2\"\n\n"
                        "[ROOT\\Software\\Ixo\\Connections\\Main\\srv1]\n\"Port\"=dword:00003967\n";

TEST_F(TessalyTest, LanguageResetEndsTheFirstStartAndTheSecondGoesOn)
{
    // The value name is the path of the running test program, with each backslash doubled because
    // a backslash is the escape character inside quoted hive text.
    MachineHive("[ROOT\\Software\\Borland\\Locales]\n\"" + QFile::encodeName(QCoreApplication::applicationFilePath()).replace("\\", "\\\\") + "\"=\"DEU\"\n");
    EXPECT_FALSE(Start());
    EXPECT_EQ(Dialogs.Texts(), QStringList{sLanguageReset});
    EXPECT_FALSE(Window->isVisible());
    Dialogs.Clear();
    // The hive is not seeded again in between, so the second start works on what the first one
    // left behind. It has to succeed with no message, or the program could never get past the
    // reset.
    EXPECT_TRUE(Start());
    EXPECT_TRUE(Dialogs.Texts().isEmpty());
}

TEST_F(TessalyTest, LoadsConnectionsWithTheDefaultMatchedIgnoringCase)
{
    UserHive(kTwo);
    ASSERT_TRUE(Start());
    EXPECT_FALSE(Window->GlobalMode());
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("Personal settings for 'agent1'"));
    ASSERT_EQ(Window->Connections()->Count(), 2);
    EXPECT_EQ(Window->Connections()->DefaultConnection(), Named(QStringLiteral("Main")));
    EXPECT_EQ(Window->SelectedConnection(), Named(QStringLiteral("Main")));
    // Column 1 of the connection grid is the Default check box, and "x" is its checked state. The
    // row is looked up by connection rather than assumed.
    EXPECT_EQ(Window->cggConnections->Cells(1, Window->cggConnections->RowOf(Named(QStringLiteral("Main")))), QStringLiteral("x"));
    EXPECT_EQ(Window->edtLocationName->text(), QStringLiteral("Floor 2"));
    // Row 0 is not data, so the first end point is in row 1, with its name in column 0 and its
    // port in column 1.
    EXPECT_EQ(Window->cggDetails->Cells(0, 1), QStringLiteral("srv1"));
    EXPECT_EQ(Window->cggDetails->Cells(1, 1), QStringLiteral("14695"));
    EXPECT_FALSE(Window->btnRemoveConnection->isEnabled()) << "the default cannot be removed";
    EXPECT_TRUE(Window->rbCurrentUser->isEnabled());
    // Loading fills the same edits and boxes whose change handlers mark the window modified. A
    // load must still end unmodified, or Save would be enabled and closing would ask for no
    // reason.
    EXPECT_FALSE(Window->Touched());
    EXPECT_FALSE(Window->actSave->isEnabled());
}

// How a connection shows, by its stored telephony values and the mode shown just before.
struct DisplayRow {
    const char* name;
    const char* provider;
    const char* driver;
    // True gives connection A a Cisco provider, so the client radio is already checked when B is
    // shown. The same stored values of B can then end differently in memory.
    bool clientBefore;
    // The radio expected to be checked for B: "light", "server" or "client".
    const char* radio;
    const char* memProvider;
    const char* memDriver;
    // Expected ClientBasedCTI of B in memory. In the table it is true only where the client radio
    // follows server mode. With the client radio checked already, it stays false although B shows
    // as client.
    bool memClient;
    // What the store holds for B after it was merely shown. It can differ from the driver the row
    // put there, since showing a connection may correct the stored driver.
    const char* storedDriver;
    // Expected "missingProvider" property on the provider box.
    bool red;
};
// GoogleTest finds this overload through the argument's namespace and prints the row's name in
// failures instead of the raw bytes of the struct.
void PrintTo(const DisplayRow& R, std::ostream* Os) { *Os << R.name; }

// Joins the window fixture to the table, so each row gets a fresh fixture object and GetParam
// returns its row.
class TessalyDisplay : public TessalyTest, public ::testing::WithParamInterface<DisplayRow> {};

TEST_P(TessalyDisplay, RadioListsMemoryAndStore)
{
    const DisplayRow& r = GetParam();
    // A gets telephony values only when the row wants client mode before B. Otherwise A has none
    // and shows as server-based.
    UserHive(QByteArray("[ROOT\\Software\\Ixo\\Connections\\A]\n") +
             (r.clientBefore ? "\"TAPIProvider\"=\"Cisco IP\"\n\"TAPIDriver\"=\"Cisco IP PBX Service Provider\"\n" : "") +
             "\n[ROOT\\Software\\Ixo\\Connections\\B]\n\"TAPIProvider\"=\"" + r.provider + "\"\n\"TAPIDriver\"=\"" + r.driver + "\"\n");
    ASSERT_TRUE(Start());
    // A is selected first to set the mode that comes before B. Without this step the result would
    // depend on which connection the load happens to select.
    Select(QStringLiteral("A"));
    Select(QStringLiteral("B"));
    TMainFrm& w = *Window;
    // With neither of the two other radios checked, the mode is taken as client.
    const QString radio = w.rbLightMode->isChecked() ? QStringLiteral("light")
        : w.rbServerbasedCTI->isChecked()            ? QStringLiteral("server")
                                                     : QStringLiteral("client");
    EXPECT_EQ(radio, QLatin1String(r.radio));
    TQxConnection* b = Named(QStringLiteral("B"));
    EXPECT_EQ(b->TAPIProvider, QLatin1String(r.memProvider));
    EXPECT_EQ(b->TAPIDriver, QLatin1String(r.memDriver));
    EXPECT_EQ(b->ClientBasedCTI, r.memClient);
    EXPECT_EQ(w.cbTAPIProvider->isEnabled(), radio == QLatin1String("client"));
    // The driver box shows text in client mode only. For a Light Mode connection the driver in
    // memory is "Light Mode", yet the box is expected to be empty.
    EXPECT_EQ(w.cbTAPIDriver->currentText(), radio == QLatin1String("client") ? QLatin1String(r.memDriver) : QLatin1String(""));
    EXPECT_EQ(w.cbTAPIProvider->property("missingProvider").toBool(), r.red);
    TQxRegistry reg;
    // Read from the store without any save. In the WrongDriver rows "Old" went in and the Cisco
    // driver must come out, while for the unknown provider "Bar" stays as it was.
    EXPECT_EQ(reg.GetTAPIDriver(QStringLiteral("B")), QLatin1String(r.storedDriver));
    // Correcting a driver while showing the connection does not count as an edit by the user.
    EXPECT_FALSE(w.Touched());
}

// The rows come in pairs that differ only in the mode shown before B. The unknown provider "Foo"
// shows why: after server mode it is cleared in memory and flagged, after client mode "Foo" stays
// in memory without the flag. Row names become part of the test names, so they must be unique and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, TessalyDisplay,
    ::testing::Values(
        DisplayRow{"LightAfterServer", "Light Mode", "Light Mode", false, "light", "Light Mode", "Light Mode", false, "Light Mode", false},
        DisplayRow{"LightAfterClient", "Light Mode", "Light Mode", true, "light", "Light Mode", "Light Mode", false, "Light Mode", false},
        DisplayRow{"ServerAfterClient", "", "", true, "server", "", "", false, "", false},
        DisplayRow{"CiscoAfterServer", "Cisco IP", "Cisco IP PBX Service Provider", false, "client", "Cisco IP", "Cisco IP PBX Service Provider", true, "Cisco IP PBX Service Provider", false},
        DisplayRow{"CiscoAfterClient", "Cisco IP", "Cisco IP PBX Service Provider", true, "client", "Cisco IP", "Cisco IP PBX Service Provider", false, "Cisco IP PBX Service Provider", false},
        DisplayRow{"WrongDriverAfterServer", "Cisco IP", "Old", false, "client", "Cisco IP", "Cisco IP PBX Service Provider", true, "Cisco IP PBX Service Provider", false},
        DisplayRow{"WrongDriverAfterClient", "Cisco IP", "Old", true, "client", "Cisco IP", "Cisco IP PBX Service Provider", false, "Cisco IP PBX Service Provider", false},
        DisplayRow{"UnknownProviderAfterServer", "Foo", "Bar", false, "client", "", "", true, "Bar", true},
        DisplayRow{"UnknownProviderAfterClient", "Foo", "Bar", true, "client", "Foo", "", false, "Bar", false}),
    [](const ::testing::TestParamInfo<DisplayRow>& I) { return std::string(I.param.name); });

TEST_F(TessalyTest, EditingHandlersChangeTheSelectedConnectionAndMarkModified)
{
    UserHive(kTwo);
    ASSERT_TRUE(Start());
    TMainFrm& w = *Window;
    TQxConnection* main = Named(QStringLiteral("Main"));
    // One edit by the user: a name for the failure trace, the widget change, and the condition
    // that must hold on the connection afterwards.
    struct Step {
        const char* name;
        std::function<void()> act;
        std::function<bool()> holds;
    };
    // The steps share one window and run in this order, each building on the one before. "light"
    // leaves server mode, "client without type" then has to drop the Light Mode provider,
    // "provider" needs client mode, and "server" clears what "provider" chose. Each step must
    // really change its widget, because Qt sends no change signal when a value is set to what it
    // already is. The "refresh" step checks only the modified mark.
    const std::vector<Step> steps = {
        {"location", [&] { w.edtLocationName->setText(QStringLiteral("Floor 3")); }, [&] { return main->LocationName == QLatin1String("Floor 3"); }},
        {"company", [&] { w.edtCompanyName->setText(QStringLiteral("Acme")); }, [&] { return main->CompanyName == QLatin1String("Acme"); }},
        {"rule file", [&] { w.edtVistrel->setText(QStringLiteral("/r.js")); }, [&] { return main->VistrelConfigFile == QLatin1String("/r.js"); }},
        {"bypass", [&] { w.chBypassProxy->setChecked(true); }, [&] { return main->BypassProxy; }},
        {"refresh", [&] { w.chUpdateEndpointList->setChecked(!main->UpdateConnectionEndpoints); }, [&] { return true; }},
        {"dn none", [&] { w.rbNoSave->setChecked(true); }, [&] { return main->DnStorage == QLatin1String("none"); }},
        {"light", [&] { w.rbLightMode->setChecked(true); }, [&] { return main->TAPIProvider == LightMode && main->TAPIDriver == LightMode; }},
        {"client without type", [&] { w.rbClientbasedCTI->setChecked(true); },
         [&] { return main->ClientBasedCTI && main->TAPIProvider.isEmpty() && w.cbTAPIProvider->property("missingProvider").toBool(); }},
        {"provider", [&] {
             // Setting the index in code does not emit activated, which Qt reserves for a choice
             // by the user. The signal is sent by hand so that the handler fills in the driver
             // belonging to "dApc".
             w.cbTAPIProvider->setCurrentIndex(w.cbTAPIProvider->findText(QStringLiteral("dApc")));
             Q_EMIT w.cbTAPIProvider->activated(w.cbTAPIProvider->currentIndex());
         },
         [&] { return main->TAPIProvider == QLatin1String("dApc") && main->TAPIDriver == QLatin1String("dAnswer - TAPI service")
                   && !w.cbTAPIProvider->property("missingProvider").toBool(); }},
        {"server", [&] { w.rbServerbasedCTI->setChecked(true); }, [&] { return main->TAPIProvider.isEmpty() && !main->ClientBasedCTI; }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The mark is cleared before every step, so that a step cannot pass on the mark left by an
        // earlier one.
        w.SetTouched(false);
        s.act();
        EXPECT_TRUE(s.holds());
        EXPECT_TRUE(w.Touched());
        EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" *")));
    }
}

TEST_F(TessalyTest, DnStorageRadiosFollowTheWriteTest)
{
    UserHive(kTwo);
    // The machine hive's path runs through "nofolder", which becomes a plain file below. The
    // folder "sub" can then never be made, and this fails even for a user with full rights, where
    // removing permissions might not.
    ixotest::ScopedEnv machine("IXO_REGISTRY_HKLM", QFile::encodeName(FDir.path(QStringLiteral("nofolder/sub/HKLM.reg"))));
    // A file where the machine hive's folder would be: nothing can be written there.
    QFile blocker(FDir.path(QStringLiteral("nofolder")));
    // Opening for writing creates the file. It must exist before Start, because the radios are
    // checked straight after the load.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(Start());
    EXPECT_FALSE(Window->rbLocalMachine->isEnabled());
    EXPECT_TRUE(Window->rbCurrentUser->isEnabled());
    EXPECT_TRUE(Window->rbNoSave->isEnabled());
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    // The current-user radio is enabled because writing there is possible, but finding that out
    // must not leave a key behind.
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("\\Software\\Ixo\\Vazad"))) << "the test writes nothing";
}

TEST_F(TessalyTest, NewConnectionRefusesAnotherCaseAndAsksAgain)
{
    UserHive(kTwo);
    ASSERT_TRUE(Start());
    // "MAIN" clashes with "Main" when case is ignored. The second input is a cancel, which is what
    // ends the repeated question.
    Dialogs.QueueInput(QStringLiteral("MAIN"));
    Dialogs.QueueInput(QString(), false);
    Window->NewConnection();
    // Prompt, refusal, prompt: the order shows that a refused name leads back to the question
    // instead of ending the command.
    EXPECT_EQ(Dialogs.Texts(), (QStringList{QStringLiteral("New connection: Name of connection:"), sConnectionExists,
                                            QStringLiteral("New connection: Name of connection:")}));
    EXPECT_EQ(Window->Connections()->Count(), 2);
    EXPECT_FALSE(Window->Touched()) << "a refused name changes nothing";
    Dialogs.Clear();
    // A backslash separates keys in a registry path, so "a\b" would name a key inside another one.
    // It is refused, and the next queued input is taken.
    Dialogs.QueueInput(QStringLiteral("a\\b"));
    Dialogs.QueueInput(QStringLiteral("Göteborg"));
    Window->NewConnection();
    EXPECT_TRUE(Dialogs.Texts().contains(sBadName));
    TQxConnection* c = Named(QStringLiteral("Göteborg"));
    ASSERT_NE(c, nullptr);
    // The new connection is selected at once and carries its defaults, current-user storage and
    // endpoint updating, before anything is saved.
    EXPECT_EQ(Window->SelectedConnection(), c);
    EXPECT_EQ(c->DnStorage, QStringLiteral("current_user"));
    EXPECT_TRUE(c->UpdateConnectionEndpoints);
    EXPECT_TRUE(Window->Touched());
}

TEST_F(TessalyTest, EndPointsWithRefusalsAndTheDialogOpenedAgain)
{
    UserHive(kTwo);
    ASSERT_TRUE(Start());
    ModalSteps steps;
    // Each added step handles one dialog, in order. The first dialog meets two kinds of refusal: a
    // blank name is caught by the dialog, which stays open with its port 1, while a duplicate name
    // closes it and brings up a new one.
    steps.Add([](QDialog* D) {
        auto* f = qobject_cast<TConnectionAddressFrm*>(D);
        f->sedPort->setValue(1);
        f->Button1->click(); // blank: stays open with the message
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->sedPort->value(), 1);
        // Differs from the existing "srv1" only in case, so it counts as the same server.
        f->edtServerName->setText(QStringLiteral("SRV1"));
        f->Button1->click();                       // refused by the model: opened again
    });
    steps.Add([](QDialog* D) {
        auto* f = qobject_cast<TConnectionAddressFrm*>(D);
        EXPECT_EQ(f->edtServerName->text(), QStringLiteral("SRV1")) << "the typed name is kept";
        // The reopened dialog keeps the typed name but not the port: the 1 entered before is gone
        // and the default 14711 is back.
        EXPECT_EQ(f->sedPort->value(), 14711);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("New connection endpoint"));
        f->edtServerName->setText(QStringLiteral("srv2"));
        f->Button1->click();
    });
    Window->NewConnAddress();
    // No step left over means that exactly the two expected dialogs were opened.
    EXPECT_EQ(steps.Left(), 0);
    EXPECT_EQ(Dialogs.Texts(), (QStringList{sServerNameBlank, sEndpointExists}));
    TQxConnection* main = Named(QStringLiteral("Main"));
    ASSERT_EQ(main->Details().Count(), 2);
    // Item 0 is srv1 from the hive, item 1 is the added srv2. Grid rows are one higher than item
    // indexes, so srv2 is row 2 below.
    EXPECT_EQ(main->Details().GetItem(1)->Port(), 14711);

    // Modify srv2 to srv1's name: refused, then a new port under its own name.
    Window->cggDetails->SelectRow(2);
    Dialogs.Clear();
    // The first entry takes srv1's name and is refused. The second keeps the name srv2 and changes
    // only the port, which shows that an end point does not clash with itself.
    steps.Add(EndPoint(QStringLiteral("srv1"), 5));
    steps.Add(EndPoint(QStringLiteral("srv2"), 6));
    Window->ChangeConnAddress();
    EXPECT_EQ(Dialogs.Texts(), QStringList{sEndpointExists});
    // Port 6 comes from the second try. The 5 typed with the refused name must not have reached
    // the item.
    EXPECT_EQ(main->Details().GetItem(1)->Port(), 6);
    // Cancel changes nothing; remove takes the current row's end point.
    steps.Add(EndPoint(QStringLiteral("zzz"), 7, false));
    Window->NewConnAddress();
    EXPECT_EQ(main->Details().Count(), 2);
    // Row 1 is srv1, so srv2 must move up to item 0 when it is removed.
    Window->cggDetails->SelectRow(1);
    Window->RemoveConnAddress();
    ASSERT_EQ(main->Details().Count(), 1);
    EXPECT_EQ(main->Details().GetItem(0)->ServerName(), QStringLiteral("srv2"));
}

TEST_F(TessalyTest, DefaultByButtonAndByTheCheckBoxCell)
{
    UserHive(kTwo);
    ASSERT_TRUE(Start());
    TMainFrm& w = *Window;
    Select(QStringLiteral("Backup"));
    w.btnSetDefaultConnection->click();
    EXPECT_EQ(w.Connections()->DefaultConnection(), Named(QStringLiteral("Backup")));
    EXPECT_TRUE(w.Touched());

    // A click on Main's Default cell: the row becomes current before the toggle, the grid is
    // refilled inside the toggle, and the clicked row ends checked.
    w.show();
    // Cell positions and mouse events are only dependable once the window is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const int row = w.cggConnections->RowOf(Named(QStringLiteral("Main")));
    QRect box;
    // The click must land on the box itself, so its rectangle is computed from the cell's
    // rectangle and the column's alignment, and the centre is used. Both are in the coordinates of
    // the grid's viewport, which is also where the click is sent.
    CalcCheckBoxRect(w.cggConnections->Grid->CellRect(1, row), w.cggConnections->Alignment(1), box);
    QTest::mouseClick(w.cggConnections->Grid->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    // Polls for up to ten seconds instead of checking once, so the result may arrive through the
    // event loop.
    EXPECT_TRUE(ixotest::waitFor([&] { return w.Connections()->DefaultConnection() == Named(QStringLiteral("Main")); },
                                 std::chrono::milliseconds(10000)));
    EXPECT_EQ(w.SelectedConnection(), Named(QStringLiteral("Main")));
    // The rows are looked up again because the toggle refilled the grid, and a row number from
    // before need not fit any more.
    const int mainRow = w.cggConnections->RowOf(Named(QStringLiteral("Main")));
    const int backupRow = w.cggConnections->RowOf(Named(QStringLiteral("Backup")));
    EXPECT_EQ(w.cggConnections->Cells(1, mainRow), QStringLiteral("x"));
    EXPECT_EQ(w.cggConnections->Cells(1, backupRow), QString());
    EXPECT_FALSE(w.btnRemoveConnection->isEnabled());
    Select(QStringLiteral("Backup"));
    // Backup was the default until the click. Once Main has taken over, Backup can be removed.
    EXPECT_TRUE(w.btnRemoveConnection->isEnabled());
    w.RemoveConnection();
    EXPECT_EQ(w.Connections()->Count(), 1);
}

TEST_F(TessalyTest, SaveInPersonalModeWritesNoLatestUpdate)
{
    UserHive(kTwo);
    ASSERT_TRUE(Start());
    // The text holds a bracket, an equals sign and quotes, all of which have a meaning in the hive
    // file. It must come back unchanged, so writing has to escape it and reading has to undo that.
    Window->edtLocationName->setText(QStringLiteral("Floor ]=\"9\""));
    ASSERT_TRUE(Window->SaveSettings());
    EXPECT_FALSE(Window->Touched());
    EXPECT_FALSE(Window->windowTitle().endsWith(QStringLiteral(" *")));
    TQxRegistry reg;
    EXPECT_EQ(reg.ConnectionNames(), (QStringList{QStringLiteral("Backup"), QStringLiteral("Main")}));
    EXPECT_EQ(reg.GetLocationName(QStringLiteral("Main")), QStringLiteral("Floor ]=\"9\""));
    EXPECT_EQ(reg.GetConnectionEndPointPort(QStringLiteral("Main"), QStringLiteral("srv1")), 14695);
    EXPECT_EQ(reg.GetDefaultConnection(), QStringLiteral("Main"));
    EXPECT_TRUE(reg.GetHkeyLocalMachineUpdated().isEmpty());
    // A save of personal settings must not even create the machine hive file.
    EXPECT_FALSE(QFile::exists(Hives.HklmPath()));
}

TEST_F(TessalyTest, AdministratorChoosesGlobalAndSaveStampsTheMachine)
{
    System.Admin = true;
    UserHive(kTwo);
    // Main is in both hives, Backup only in the user's and Other only in the machine's, so the
    // chooser's two lists can be told apart.
    MachineHive("[ROOT\\Software\\Ixo\\Connections\\Main]\n\n[ROOT\\Software\\Ixo\\Connections\\Other]\n");
    ModalSteps steps;
    steps.Add([](QDialog* D) {
        auto* c = qobject_cast<TFormChooseMode*>(D);
        // An ASSERT inside a lambda leaves only the lambda, not the test around it. Here it keeps
        // the lines below from using a null pointer.
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->rbCurrentUser->isChecked());
        EXPECT_EQ(c->cggConfConn->Cells(0, 1), QStringLiteral("Backup"));
        EXPECT_EQ(c->cggConfConn->Cells(0, 2), QStringLiteral("* Main"));
        // Switching the radio refills the same grid from the other hive. Main is in both lists but
        // drawn differently: "* Main" on the user's side, "[Main]" on the machine's.
        c->rbLocalMachine->click();
        EXPECT_EQ(c->cggConfConn->Cells(0, 1), QStringLiteral("[Main]"));
        EXPECT_EQ(c->cggConfConn->Cells(0, 2), QStringLiteral("Other"));
        c->btnOK->click();
    });
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Window->GlobalMode());
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("Global settings for 'host1'"));
    EXPECT_EQ(Window->Connections()->Count(), 2);
    Dialogs.Clear();
    Window->edtCompanyName->setText(QStringLiteral("Acme"));
    ASSERT_TRUE(Window->SaveSettings());
    TQxRegistry reg;
    // The stamp is eight digits, a blank and a time with seconds, for example "20240131 09:05:07".
    // Only its form is checked, since the value depends on the clock.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{8} \\d\\d:\\d\\d:\\d\\d$")).match(reg.GetHkeyLocalMachineUpdated()).hasMatch())
        << reg.GetHkeyLocalMachineUpdated().toStdString();
    // The global save leaves the machine's own two connections. Backup, which only the user has,
    // must not turn up among them.
    EXPECT_EQ(StoredNames(HKEY_LOCAL_MACHINE), (QStringList{QStringLiteral("Main"), QStringLiteral("Other")}));
}

TEST_F(TessalyTest, ChooserCancelEndsWithoutWritingAndEmptySidesShowNoRows)
{
    System.Admin = true;
    ModalSteps steps;
    steps.Add([](QDialog* D) {
        auto* c = qobject_cast<TFormChooseMode*>(D);
        // With no connections stored, row 1 exists in the grid but is blank, on both sides.
        EXPECT_TRUE(c->cggConfConn->Cells(0, 1).isEmpty());
        c->rbLocalMachine->click();
        EXPECT_TRUE(c->cggConfConn->Cells(0, 1).isEmpty());
        c->btnCancel->click();
    });
    EXPECT_FALSE(Start());
    // Cancelling must leave no trace: no machine hive file, and no Connections key in the user's
    // hive.
    EXPECT_FALSE(QFile::exists(Hives.HklmPath()));
    EXPECT_FALSE(ReadBytes(Hives.HkcuPath()).contains("Connections"));
    // Closing the chooser is Cancel too.
    steps.Add([](QDialog* D) { D->close(); });
    // The close button of the dialog has to end the start just as the Cancel button does.
    EXPECT_FALSE(Start());
}

TEST_F(TessalyTest, LightModeQuestionNoStopsAndYesSaves)
{
    UserHive(kTwo);
    ASSERT_TRUE(Start());
    // Client mode without a provider is an incomplete setting, and this is what makes the save
    // ask.
    Window->rbClientbasedCTI->setChecked(true);
    const QByteArray before = ReadBytes(Hives.HkcuPath());
    // With "no" the save stops: nothing reaches the store and the window stays modified, so the
    // user can still choose a provider.
    Dialogs.QueueAnswer(false);
    EXPECT_FALSE(Window->SaveSettings());
    EXPECT_TRUE(Dialogs.Texts().contains(Format(sNoConnectionType, {QStringLiteral("Main")})));
    EXPECT_TRUE(Window->Touched());
    TQxRegistry reg;
    EXPECT_EQ(reg.GetTAPIProvider(QStringLiteral("Main")), QString());
    // With "yes" the connection is stored as Light Mode, in provider and driver alike, although
    // the window was set to client mode.
    Dialogs.QueueAnswer(true);
    EXPECT_TRUE(Window->SaveSettings());
    TQxRegistry after;
    EXPECT_EQ(after.GetTAPIProvider(QStringLiteral("Main")), LightMode);
    EXPECT_EQ(after.GetTAPIDriver(QStringLiteral("Main")), LightMode);
}

// "Service Address": usable with client-based CTI only; a malformed one stops the save with the
// reason and the field focused; a good one is stored, read back at the next load and taken by
// Vazad's provider selection; the other modes store none.
TEST_F(TessalyTest, ServiceAddressIsCheckedStoredAndReadBack)
{
    UserHive(kTwo);
    ASSERT_TRUE(Start());
    EXPECT_FALSE(Window->edtTAPIServiceAddress->isEnabled()) << "server-based CTI has no service";
    Window->rbClientbasedCTI->setChecked(true);
    EXPECT_TRUE(Window->edtTAPIServiceAddress->isEnabled());
    // A real provider is chosen, as otherwise the save would stop at the missing connection type
    // and never prove anything about the address.
    Window->cbTAPIProvider->setCurrentIndex(Window->cbTAPIProvider->findText(QStringLiteral("Cisco IP")));
    Q_EMIT Window->cbTAPIProvider->activated(Window->cbTAPIProvider->currentIndex());
    // An address to type, and whether the save is expected to accept it.
    struct Case {
        const char* Address;
        bool Saved;
    };
    // Refused are a relative path with a slash and a name with a colon. Accepted are an absolute
    // socket path and a plain host name. All four run in client mode, because an accepted address
    // is stored together with its provider and loaded again.
    for (const Case& c : {Case{"site/a", false}, Case{"tel:1000", false}, Case{"/run/ixo/pbx.sock", true}, Case{"pbx-1", true}}) {
        SCOPED_TRACE(c.Address);
        Window->edtTAPIServiceAddress->setText(QString::fromLatin1(c.Address));
        EXPECT_TRUE(Window->Touched());
        // The recorded texts are not cleared in this loop, so the count from before the save is
        // kept. A refusal adds exactly one message and a good save adds none.
        const int boxes = int(Dialogs.Texts().size());
        EXPECT_EQ(Window->SaveSettings(), c.Saved);
        EXPECT_EQ(int(Dialogs.Texts().size()), boxes + (c.Saved ? 0 : 1));
        TRegistry raw;
        const QString stored = tapi::ReadTapiServiceAddress(raw, HKEY_CURRENT_USER, QStringLiteral("Main"));
        if (c.Saved) {
            EXPECT_EQ(stored, QString::fromLatin1(c.Address));
            // A new start loads from the hive, so the text seen afterwards comes from the store
            // and not from the edit filled above.
            ASSERT_TRUE(Start());
            EXPECT_EQ(Window->edtTAPIServiceAddress->text(), QString::fromLatin1(c.Address)) << "read back";
        } else {
            EXPECT_TRUE(Dialogs.Texts().last().contains(QStringLiteral("absolute socket path")))
                << Dialogs.Texts().last().toStdString();
        }
    }
    // Back to server-based CTI: no service stored.
    Window->rbServerbasedCTI->setChecked(true);
    EXPECT_FALSE(Window->edtTAPIServiceAddress->isEnabled());
    // The address was stored by the last round of the loop. Saving in server mode has to remove
    // it, not just leave it unused.
    ASSERT_TRUE(Window->SaveSettings());
    TRegistry raw;
    EXPECT_EQ(tapi::ReadTapiServiceAddress(raw, HKEY_CURRENT_USER, QStringLiteral("Main")), QString());
}

TEST_F(TessalyTest, InvalidLogFolderStopsTheSaveBeforeAnyConnection)
{
    UserHive(kTwo);
    ASSERT_TRUE(Start());
    Window->edtLocationName->setText(QStringLiteral("changed"));
    // A question mark is not allowed in a folder name. The location is changed too, so there is a
    // pending connection edit that could wrongly be saved.
    Window->edtLogFilePath->setText(QStringLiteral("C:\\Lo?gs"));
    EXPECT_FALSE(Window->SaveSettings());
    EXPECT_TRUE(Dialogs.Texts().contains(QStringLiteral("'C:\\Lo?gs' is not a valid folder name.")));
    TQxRegistry reg;
    // The old name is still stored, which shows that the folder is checked before the connections
    // are written.
    EXPECT_EQ(reg.GetLocationName(QStringLiteral("Main")), QStringLiteral("Floor 2"));
    EXPECT_TRUE(Window->Touched());
}

TEST_F(TessalyTest, ARefusedCommitLeavesTheHiveBytesAndTheWindowModified)
{
    UserHive(kTwo);
    ASSERT_TRUE(Start());
    // The log part is written first, as ordered; the connections are one batch after it.
    ASSERT_TRUE(Window->SaveSettings());
    // Taken after one good save, so the log values are already in the hive. Writing them again
    // changes no bytes, and any difference later could only come from the refused batch.
    const QByteArray before = ReadBytes(Hives.HkcuPath());
    Window->edtLocationName->setText(QStringLiteral("changed"));
    Dialogs.Clear();
    // The hook runs just before a batch is committed. The text it returns is the reason for
    // refusing it, which imitates a full disk.
    THive::BeforeBatchCommitHook = [] { return QStringLiteral("No space left on device"); };
    EXPECT_FALSE(Window->SaveSettings());
    // Cleared before the checks, because a failing ASSERT leaves the test at once and the hook
    // would stay set for the tests that follow.
    THive::BeforeBatchCommitHook = nullptr;
    EXPECT_EQ(ReadBytes(Hives.HkcuPath()), before);
    ASSERT_EQ(Dialogs.Texts().size(), 1);
    EXPECT_TRUE(Dialogs.Texts()[0].contains(Hives.HkcuPath()));
    EXPECT_TRUE(Window->Touched());
    // The edit is kept in memory, so the user can save again once the cause is gone.
    EXPECT_EQ(Named(QStringLiteral("Main"))->LocationName, QStringLiteral("changed"));
}

TEST_F(TessalyTest, RevertAsksWhileModifiedAndReloads)
{
    UserHive(kTwo);
    ASSERT_TRUE(Start());
    Window->edtLocationName->setText(QStringLiteral("changed"));
    Dialogs.QueueAnswer(false);
    Window->Revert();
    // After "no" the edit is untouched. Only "yes" loads the stored "Floor 2" again and clears the
    // modified mark.
    EXPECT_EQ(Named(QStringLiteral("Main"))->LocationName, QStringLiteral("changed"));
    Dialogs.QueueAnswer(true);
    Window->Revert();
    EXPECT_EQ(Dialogs.Texts(), (QStringList{sRevert, sRevert}));
    EXPECT_EQ(Named(QStringLiteral("Main"))->LocationName, QStringLiteral("Floor 2"));
    EXPECT_FALSE(Window->Touched());
}

TEST_F(TessalyTest, CloseAsksYesNoCancel)
{
    UserHive(kTwo);
    // One way to close a modified window: the answer given, whether the save is made to fail, and
    // whether the window is expected to close.
    struct Row {
        const char* name;
        IQxDialogs::TAnswer answer;
        bool failSave;
        bool closes;
    };
    // "Yes" closes only if the save succeeds, as a failed one would otherwise lose the edits. "No"
    // closes without saving, and "cancel" leaves the window open.
    for (const Row& r : {Row{"yes, save fails", IQxDialogs::anYes, true, false}, Row{"yes", IQxDialogs::anYes, false, true},
                         Row{"no", IQxDialogs::anNo, false, true}, Row{"cancel", IQxDialogs::anCancel, false, false}}) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(Start());
        Window->show();
        Window->edtLocationName->setText(QStringLiteral("changed"));
        Dialogs.Clear();
        Dialogs.QueueAnswer3(r.answer);
        if (r.failSave)
            THive::BeforeBatchCommitHook = [] { return QStringLiteral("refused"); };
        Window->close();
        THive::BeforeBatchCommitHook = nullptr;
        EXPECT_EQ(Window->isVisible(), !r.closes);
        // The value call gives an empty string when nothing was recorded, so a missing question
        // fails the check instead of reading past the end of the list.
        EXPECT_EQ(Dialogs.Texts().value(0), sSaveBeforeExit);
        TQxRegistry reg;
        // Of the four rows only "yes" may have changed the store. The comparison goes through
        // std::string because two char pointers would be compared by address.
        EXPECT_EQ(reg.GetLocationName(QStringLiteral("Main")) == QLatin1String("changed"), r.name == std::string("yes"));
        // Puts the original values back, since the "yes" row has written "changed" and the next
        // row must start from "Floor 2".
        UserHive(kTwo);
    }
}

TEST_F(TessalyTest, APartFailedLoadIsShownAndSaveWritesNothing)
{
    // Adds a third connection whose BypassProxy is the text "yes", which cannot be loaded.
    UserHive(kTwo + "\n[ROOT\\Software\\Ixo\\Connections\\Zed]\n\"BypassProxy\"=\"yes\"\n");
    ASSERT_TRUE(Start());
    ASSERT_EQ(Dialogs.Texts().size(), 1);
    const QByteArray before = ReadBytes(Hives.HkcuPath());
    Dialogs.Clear();
    // Saving after a partly failed load could replace good stored connections with an incomplete
    // set. It is refused with one message, and the hive keeps its exact bytes.
    EXPECT_FALSE(Window->SaveSettings());
    EXPECT_EQ(Dialogs.Texts().size(), 1);
    EXPECT_EQ(ReadBytes(Hives.HkcuPath()), before);
}

// The log page by what is stored and the environment.
struct LogRow {
    const char* name;
    QByteArray stored;     // values under Logging
    // Expected state of the "use variables" box. The variable list is shown only while it is
    // checked.
    bool variablesOn;
    const char* edit;      // "DATA" stands for $XDG_DATA_HOME
    const char* variable;  // selected in the list
    // Expected state of the sensitive-data box, which also decides whether the end date can be
    // edited.
    bool sensitive;
    const char* caption;
};
// Same purpose as for DisplayRow: failures name the row.
void PrintTo(const LogRow& R, std::ostream* Os) { *Os << R.name; }

class TessalyLogPage : public TessalyTest, public ::testing::WithParamInterface<LogRow> {};

TEST_P(TessalyLogPage, EditVariablesPickersAndCaption)
{
    const LogRow& r = GetParam();
    // The folder has to exist before the load, which otherwise asks about it. That question would
    // break the check for no dialogs at the end.
    QDir().mkpath(FDir.path(QStringLiteral("logs")));
    QByteArray stored = r.stored;
    stored.replace("LOGS", QFile::encodeName(FDir.path(QStringLiteral("logs"))));
    // The date is worked out from today, so the rows for tomorrow never expire.
    stored.replace("TOMORROW", QDate::currentDate().addDays(1).toString(Qt::ISODate).toLatin1());
    UserHive("[ROOT\\Software\\Ixo\\Logging]\n" + stored);
    ASSERT_TRUE(Start());
    TMainFrm& w = *Window;
    QString edit = QString::fromUtf8(r.edit);
    // The same path replaces LOGS in the stored value and in the expected text, as the temporary
    // folder differs from run to run.
    edit.replace(QStringLiteral("LOGS"), FDir.path(QStringLiteral("logs")));
    EXPECT_EQ(w.edtLogFilePath->text(), edit);
    EXPECT_EQ(w.chbVariables->isChecked(), r.variablesOn);
    // A widget counts as visible only when its window is shown, which this test never does. The
    // hidden flag tells whether the list itself was hidden, window or not.
    EXPECT_EQ(!w.cbVariables->isHidden(), r.variablesOn);
    EXPECT_EQ(w.cbVariables->currentText(), QLatin1String(r.variable));
    EXPECT_EQ(w.cbLogSensitiveData->isChecked(), r.sensitive);
    EXPECT_EQ(w.dtpUntilDate->isEnabled(), r.sensitive);
    EXPECT_EQ(w.cbLogSensitiveData->text(), QLatin1String(r.caption));
    EXPECT_FALSE(w.Touched());
    EXPECT_TRUE(Dialogs.Texts().isEmpty());
}

// With nothing stored the page falls back to the APPDATA variable. An end time in the future turns
// sensitive logging on, with or without a time of day. A past end and a text that is no date both
// count as off, and raise no message.
INSTANTIATE_TEST_SUITE_P(
    Table, TessalyLogPage,
    ::testing::Values(
        LogRow{"NothingStored", "", true, "%APPDATA%\\Ixo", "APPDATA", false, "Turned off"},
        LogRow{"PlainFolder", "\"LogFilePath\"=\"LOGS\"\n", false, "LOGS", "", false, "Turned off"},
        LogRow{"SensitiveTomorrow", "\"LogSensitive\"=\"TOMORROW 10:00:00\"\n", true, "%APPDATA%\\Ixo", "APPDATA", true, "Turned on until"},
        LogRow{"SensitiveDateAlone", "\"LogSensitive\"=\"TOMORROW\"\n", true, "%APPDATA%\\Ixo", "APPDATA", true, "Turned on until"},
        LogRow{"SensitivePast", "\"LogSensitive\"=\"2001-01-01 10:00:00\"\n", true, "%APPDATA%\\Ixo", "APPDATA", false, "Turned off"},
        LogRow{"SensitiveUnreadable", "\"LogSensitive\"=\"soon\"\n", true, "%APPDATA%\\Ixo", "APPDATA", false, "Turned off"}),
    [](const ::testing::TestParamInfo<LogRow>& I) { return std::string(I.param.name); });

TEST_F(TessalyTest, MissingLogFolderWhileLoadingWritesTheAnswerAtOnce)
{
    // The default log folder is removed before the start, so the load finds it missing and asks.
    QDir(FDir.path(QStringLiteral("data/Ixo"))).removeRecursively();
    Dialogs.QueueAnswer(false);
    ASSERT_TRUE(Start());
    TQxRegistry reg;
    EXPECT_EQ(reg.GetLogFilePath(), QStringLiteral("c:\\"));
    EXPECT_EQ(Window->edtLogFilePath->text(), QStringLiteral("c:\\"));
    QDir(FDir.path(QStringLiteral("data/Ixo"))).removeRecursively();
    UserHive("");
    Dialogs.Clear();
    Dialogs.QueueAnswer(true);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(QFileInfo(FDir.path(QStringLiteral("data/Ixo"))).isDir());
    TQxRegistry again;
    EXPECT_EQ(again.GetLogFilePathVariable(), QStringLiteral("APPDATA"));
    EXPECT_TRUE(Window->chbVariables->isChecked());
}

TEST_F(TessalyTest, SensitiveEndIsCappedAtADayAndWrittenWithoutMidnight)
{
    ASSERT_TRUE(Start());
    TMainFrm& w = *Window;
    w.cbLogSensitiveData->setChecked(true);
    // Five days ahead is well past the limit of one day, so the save must shorten it.
    w.dtpUntilDate->setDate(QDate::currentDate().addDays(5));
    ASSERT_TRUE(w.SaveSettings());
    TQxRegistry reg;
    const QDateTime end = TQxRegistry::ParseLogSensitiveEndTime(reg.GetLogSensitiveEndTime());
    ASSERT_TRUE(end.isValid());
    // The upper bound is 24 hours with one second to spare, that is 86401 seconds. The lower bound
    // of 23 hours shows that the end was cut to the limit and not dropped or set to now.
    EXPECT_LE(end, QDateTime::currentDateTime().addSecs(24 * 3600 + 1));
    EXPECT_GT(end, QDateTime::currentDateTime().addSecs(23 * 3600));
    // Exactly midnight: the date alone, which the store reads back as midnight.
    w.cbLogSensitiveData->setChecked(true);
    // The coming midnight is at most a day away, so the limit does not alter it and the exact
    // value can be checked.
    w.dtpUntilDate->setDate(QDate::currentDate().addDays(1));
    w.dtpUntilTime->setTime(QTime(0, 0));
    ASSERT_TRUE(w.SaveSettings());
    TQxRegistry reg2;
    // Only the date is stored, with no "00:00:00" after it. The check below makes sure this short
    // form still reads as switched on.
    EXPECT_EQ(reg2.GetLogSensitiveEndTime(), QDate::currentDate().addDays(1).toString(Qt::ISODate));
    EXPECT_TRUE(reg2.GetLogSensitive());
    w.cbLogSensitiveData->setChecked(false);
    ASSERT_TRUE(w.SaveSettings());
    TQxRegistry reg3;
    // Unchecking the box has to clear the stored end time, or logging would stay on until it ran
    // out.
    EXPECT_EQ(reg3.GetLogSensitiveEndTime(), QString());
}

TEST_F(TessalyTest, UnknownVariableUnchecksUseVariablesAndIsNoValidFolder)
{
    ASSERT_TRUE(Start());
    TMainFrm& w = *Window;
    EXPECT_TRUE(w.chbVariables->isChecked());
    w.edtLogFilePath->setText(QStringLiteral("%IXO_NOT_A_VARIABLE%\\x"));
    // The text names a variable that is not in the list, so the box is unchecked and the list has
    // no selection. The typed text itself must stay as it is.
    EXPECT_FALSE(w.chbVariables->isChecked());
    EXPECT_EQ(w.cbVariables->currentIndex(), -1);
    EXPECT_EQ(w.edtLogFilePath->text(), QStringLiteral("%IXO_NOT_A_VARIABLE%\\x"));
    EXPECT_FALSE(w.btnCreateFolder->isEnabled());
    // With no known variable in front, the percent signs are not resolved, and the whole text is
    // judged as a folder name and refused.
    EXPECT_FALSE(w.SaveSettings());
    EXPECT_TRUE(Dialogs.Texts().contains(QStringLiteral("'%IXO_NOT_A_VARIABLE%\\x' is not a valid folder name.")));
}

// A drive that cannot be read: its text is shown and the drive box goes back to the root,
// whose folder the list then shows.
TEST_F(TessalyTest, ADriveThatCannotBeReadIsShownAndTheRootTakenInstead)
{
    ASSERT_TRUE(Start());
    TMainFrm& w = *Window;
    const QString folderBefore = w.dlbLogFilePath->Directory();
    // Starting somewhere other than the root is what gives the last check its meaning: the list
    // must really have moved there.
    ASSERT_NE(folderBefore, QStringLiteral("/"));
    const QString gone = FDir.path(QStringLiteral("unplugged"));
    // A path that was never created stands in for the unplugged drive, which explains the system's
    // "No such file or directory" in the message.
    w.dcbLogFilePath->addItem(gone);
    w.dcbLogFilePath->setCurrentIndex(w.dcbLogFilePath->count() - 1);
    Q_EMIT w.dcbLogFilePath->activated(w.dcbLogFilePath->count() - 1); // as the user's choice
    EXPECT_EQ(Dialogs.Texts(), QStringList{sDriveError + gone + QStringLiteral(": No such file or directory")});
    EXPECT_EQ(w.dcbLogFilePath->Drive(), QStringLiteral("/"));
    EXPECT_EQ(w.dlbLogFilePath->Directory(), QStringLiteral("/"));
}

// With "Use variables" the edit gets the variable and the rest of the folder whole, however
// long (a cut at 100 characters named another folder).
TEST_F(TessalyTest, FolderListGivesTheVariableAndTheWholeRestOfTheFolder)
{
    ASSERT_TRUE(Start());
    TMainFrm& w = *Window;
    ASSERT_TRUE(w.chbVariables->isChecked());
    ASSERT_EQ(w.cbVariables->currentText(), QStringLiteral("APPDATA"));
    // The rest is 5 + 120 + 5 = 130 characters, so the edit's text with "%APPDATA%" is 139 long
    // and well over the old cut.
    const QString rest = QStringLiteral("/Ixo/") + QString(120, QLatin1Char('n')) + QStringLiteral("/deep");
    ASSERT_TRUE(QDir().mkpath(FDir.path(QStringLiteral("data")) + rest));
    w.dlbLogFilePath->SetDirectory(FDir.path(QStringLiteral("data")) + rest);
    EXPECT_EQ(w.edtLogFilePath->text(), QStringLiteral("%APPDATA%") + rest);
    EXPECT_TRUE(w.chbVariables->isChecked());
    EXPECT_TRUE(w.SaveSettings());
    TQxRegistry reg;
    EXPECT_EQ(reg.GetLogFilePathVariable(), QStringLiteral("APPDATA"));
    // The store keeps both: the variable's name in one value and the resolved folder in the other.
    EXPECT_EQ(reg.GetLogFilePath(), FDir.path(QStringLiteral("data")) + rest);
    // Outside the variable's folder the box is unchecked and the edit is the folder.
    w.dlbLogFilePath->SetDirectory(FDir.path(QStringLiteral("home")));
    // "home" lies beside "data" and not inside it, so no part of the path can be replaced by the
    // variable.
    EXPECT_FALSE(w.chbVariables->isChecked());
    EXPECT_EQ(w.edtLogFilePath->text(), FDir.path(QStringLiteral("home")));
}

// "&About..." makes the About window for each click, modal, and frees it after.
TEST_F(TessalyTest, AboutIsMadePerClickShownModalAndFreed)
{
    ASSERT_TRUE(Start());
    // A QPointer turns null by itself when its object is destroyed, so the list can show later
    // whether each window was freed.
    QList<QPointer<TAboutFrm>> seen;
    for (int click = 0; click < 2; ++click) {
        // The trigger below does not return while the modal window is open, so the window must be
        // checked and closed from inside its own event loop. A timer polls for it every 5
        // milliseconds.
        auto* poll = new QTimer;
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, [&seen, poll] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* about = qobject_cast<TAboutFrm*>(top); about && about->isVisible()) {
                    // Stopped before the window is closed, so it cannot fire again and count the
                    // same window twice.
                    poll->stop();
                    poll->deleteLater();
                    EXPECT_EQ(about->windowModality(), Qt::ApplicationModal);
                    seen << about;
                    about->close();
                    return;
                }
        });
        poll->start();
        Window->actAbout->trigger();
        // Each click must add exactly one window.
        ASSERT_EQ(seen.size(), click + 1);
        // Checked right after the click returns, so the window may not linger until the program
        // ends.
        EXPECT_TRUE(seen.last().isNull()) << "freed after it closed";
    }
    EXPECT_EQ(Window->actAbout->text(), QStringLiteral("&About..."));
}

// Opening the driver list widens its drop-down to the longest entry.
TEST_F(TessalyTest, DriverListOpensAsWideAsItsLongestEntry)
{
    ASSERT_TRUE(Start());
    Window->show();
    QComboBox* drivers = Window->cbTAPIDriver;
    // Nothing is stored here, so the window is in server mode, where the list is not in use. It is
    // enabled by hand to open it.
    drivers->setEnabled(true);
    const QString longest = QStringLiteral("Cisco Unified Communications Manager TSP, line device of a very long name");
    drivers->addItem(QStringLiteral("short"));
    drivers->addItem(longest);
    // At 80 pixels the box is far narrower than the long entry, so the drop-down cannot be wide
    // enough merely by matching the box.
    drivers->resize(80, drivers->height());
    const int need = drivers->fontMetrics().horizontalAdvance(longest);
    // Shows that the width is not there beforehand and comes from opening the list.
    EXPECT_LT(drivers->view()->minimumWidth(), need);
    drivers->showPopup();
    EXPECT_GE(drivers->view()->minimumWidth(), need);
    drivers->hidePopup();
}

// The connection list takes 0.327 of the Connections page's height (rounded), the details the
// rest, at every page height.
TEST_F(TessalyTest, ConnectionListTakesItsShareOfThePageExactly)
{
    UserHive(kTwo);
    ASSERT_TRUE(Start());
    TMainFrm& w = *Window;
    QWidget* page = w.tsConnections;
    // The heights make the rounding go both ways: 0.327 * 480 = 156.96 gives 157 and leaves 323,
    // while 0.327 * 613 = 200.451 gives 200 and leaves 413.
    for (const int height : {480, 517, 613, 1001}) {
        SCOPED_TRACE(height);
        page->resize(540, height);
        // Applies the layout at once. The window is not shown, so waiting for the usual layout
        // event could leave the old geometry in place.
        page->layout()->setGeometry(page->rect());
        const int share = qRound(0.327 * height);
        EXPECT_EQ(w.pnlConnectionList->geometry(), QRect(0, 0, 540, share));
        EXPECT_EQ(w.pnlDetails->geometry(), QRect(0, share, 540, height - share));
    }
}

// At its least size the window still gives every details page what its contents need: a smaller
// one squeezed the telephony box until its radios and lists were cut off. On a screen smaller than
// that (here the offscreen one, 800x600) the window stays within it and the pages scroll.
TEST_F(TessalyTest, TheLeastWindowCutsOffNoDetails)
{
    UserHive(kTwo);
    ASSERT_TRUE(Start());
    TMainFrm& w = *Window;
    // The screen's usable area less 16 by 48 pixels. For 800x600 this leaves 784x552.
    const QSize room = w.screen()->availableGeometry().size() - QSize(16, 48);
    // The window asks for at least 517 by 602, but never more than the room there is. With 784x552
    // the width bound is 517, and the height must be exactly 552, as it is held from both sides.
    EXPECT_GE(w.minimumWidth(), std::min(517, room.width()));
    EXPECT_GE(w.minimumHeight(), std::min(602, room.height()));
    EXPECT_LE(w.minimumHeight(), room.height());
    EXPECT_LE(w.minimumWidth(), room.width());
    w.pcConnectionDetails->setCurrentWidget(w.tsAgent);
    w.show();
    w.resize(w.minimumSize());
    // A resize may take effect only later, so the size is awaited and the pending layout events
    // are then run before anything is measured.
    ASSERT_TRUE(ixotest::waitFor([&] { return w.size() == w.minimumSize(); }));
    QApplication::processEvents();
    const QList<QWidget*> parts{w.gbBriskoAgentTAPI, w.rbServerbasedCTI, w.cbTAPIProvider,
                                w.cbTAPIDriver,      w.rbNoSave,         w.edtLocationName};
    for (QWidget* part : parts) {
        SCOPED_TRACE(part->objectName().toStdString());
        EXPECT_GE(part->height(), part->minimumSizeHint().height());
    }
    const int page = w.tsConnections->height();
    // The connection list keeps its share of the page also when the page is taller than the part
    // in view.
    EXPECT_EQ(w.pnlConnectionList->height(), qRound(0.327 * page));
    // Scrolling is expected only where the pages need more height than the view has. On a large
    // screen everything fits and there is nothing to check.
    if (w.pcMain->minimumSizeHint().height() > w.sbMain->viewport()->height()) {
        EXPECT_GT(w.sbMain->verticalScrollBar()->maximum(), 0) << "the pages scroll";
    }
}

// The end-point commands follow the rows of the connection shown (the control states are
// brought up to date once the details are filled, not by the grid's refill).
TEST_F(TessalyTest, EndPointCommandsFollowTheConnectionShown)
{
    UserHive("[ROOT\\Software\\Ixo\\Connections\\A]\n\n"
             "[ROOT\\Software\\Ixo\\Connections\\B]\n\n"
             "[ROOT\\Software\\Ixo\\Connections\\B\\srv1]\n\"Port\"=dword:00003977\n");
    ASSERT_TRUE(Start());
    TMainFrm& w = *Window;
    // Going back and forth covers both changes, from no end points to one and the other way round,
    // so a state left over from the previous connection would show.
    for (const char* name : {"A", "B", "A", "B"}) {
        SCOPED_TRACE(name);
        Select(QLatin1String(name));
        const bool rows = QLatin1String(name) == QLatin1String("B");
        // Remove and change need a row to work on. Adding one must be possible for A as well,
        // which has none.
        EXPECT_EQ(w.btnRemoveConnAddress->isEnabled(), rows);
        EXPECT_EQ(w.btnChangeConnAddress->isEnabled(), rows);
        EXPECT_TRUE(w.btnNewConnAddress->isEnabled());
    }
}

// Names are drawn as stored unless the volume neither compares nor keeps letter case; the
// item's text (what a screen reader says) stays the stored name.
TEST(TessalyFolderList, NamesDrawnInLowerCaseOnlyWhereTheVolumeIgnoresCase)
{
    const QString name = QStringLiteral("Logs ÄB");
    EXPECT_EQ(TTessalyDirectoryListBox::DrawnName(name, true, true), name);
    EXPECT_EQ(TTessalyDirectoryListBox::DrawnName(name, true, false), name);
    EXPECT_EQ(TTessalyDirectoryListBox::DrawnName(name, false, true), name);
    // Only with both flags false is the name lowered. The Ä becoming ä shows that this covers
    // letters outside ASCII.
    EXPECT_EQ(TTessalyDirectoryListBox::DrawnName(name, false, false), QStringLiteral("logs äb"));
    TTessalyDirectoryListBox list;
    list.SetDirectory(QStringLiteral("/"));
    // The root folder gives the list a real volume to ask, one that compares and keeps case.
    EXPECT_TRUE(list.CaseSensitive());
    EXPECT_TRUE(list.PreserveCase());
}

// Showing another connection lays out nothing beyond the details: the caption's new text
// used to lay out and repaint the whole window at every change.
TEST_F(TessalyTest, ShowingAnotherConnectionLaysOutNoWindow)
{
    UserHive("[ROOT\\Software\\Ixo\\Connections\\A]\n\n"
             "[ROOT\\Software\\Ixo\\Connections\\A much longer connection name]\n\n"
             "[ROOT\\Software\\Ixo\\Connections\\B]\n");
    ASSERT_TRUE(Start());
    TMainFrm& w = *Window;
    w.show();
    // Counts layout requests, once for all objects and once for the window alone. The total tells
    // when layout has come to rest, the window's count is the result.
    struct Count : QObject {
        int Anywhere = 0, Window = 0;
        QObject* Top = nullptr;
        bool eventFilter(QObject* O, QEvent* E) override
        {
            if (E->type() == QEvent::LayoutRequest) {
                ++Anywhere;
                Window += O == Top;
            }
            return false;
        }
    } count;
    count.Top = &w;
    // A filter on the application object sees the events of all widgets, so none of them needs a
    // filter of its own.
    qApp->installEventFilter(&count);
    const QStringList names{QStringLiteral("A"), QStringLiteral("A much longer connection name"), QStringLiteral("B")};
    // Showing the window lays it out level by level: let that end first.
    auto settle = [&] {
        // Layout is taken as finished after three passes in a row without a new request, because
        // one pass can cause requests for the next. The limit of 1000 passes keeps an endless
        // layout from hanging the test.
        for (int quiet = 0, i = 0; quiet < 3 && i < 1000; ++i) {
            const int before = count.Anywhere;
            QApplication::processEvents();
            quiet = count.Anywhere == before ? quiet + 1 : 0;
        }
    };
    // Each connection is shown once before counting starts, so layout work done only the first
    // time is not held against the later changes.
    for (const QString& n : names)
        Select(n);
    settle();
    count.Window = 0;
    for (int round = 0; round < 2; ++round)
        for (const QString& n : names) {
            // Two rounds over three names make six changes, among them from the longest caption to
            // a short one and back.
            w.cggConnections->SelectRow(w.cggConnections->RowOf(Named(n)));
            settle();
            // Confirms that the caption really changed, since no layout would be needed if the
            // selection had done nothing.
            EXPECT_EQ(w.lblConnectionDetails->text(), QStringLiteral("Connection details (%1)").arg(n));
        }
    qApp->removeEventFilter(&count);
    EXPECT_EQ(count.Window, 0);
}

} // namespace

// A port is 1 to 65535: one typed beyond is refused with a message and the dialog stays open; the
// end point takes only a good one.
TEST_F(TessalyTest, APortBeyondTheRangeIsRefusedWithAMessage)
{
    UserHive(kTwo);
    ASSERT_TRUE(Start());
    ModalSteps steps;
    steps.Add([](QDialog* D) {
        auto* f = qobject_cast<TConnectionAddressFrm*>(D);
        f->edtServerName->setText(QStringLiteral("srv9"));
        // One value above the range and one below. They are typed as keys over the selected text,
        // as a user would do, because a value set in code need not take the same path.
        for (const char* typed : {"99999", "0"}) {
            f->sedPort->selectAll();
            QTest::keyClicks(f->sedPort, QLatin1String(typed));
            f->Button1->click();
            EXPECT_TRUE(f->isVisible()) << typed;
        }
        f->sedPort->selectAll();
        // 65535 is the highest valid port, so the limit itself must still be accepted.
        QTest::keyClicks(f->sedPort, QStringLiteral("65535"));
        f->Button1->click();
    });
    Window->NewConnAddress();
    EXPECT_EQ(steps.Left(), 0);
    // One message for each refused value and none for the good one, all within the same dialog.
    EXPECT_EQ(Dialogs.Texts(), (QStringList{sBadPort, sBadPort}));
    TQxConnection* main = Named(QStringLiteral("Main"));
    ASSERT_EQ(main->Details().Count(), 2);
    EXPECT_EQ(main->Details().GetItem(1)->Port(), 65535);
}

// The rule file's path is checked as the log folder is: a control character stops the save.
TEST_F(TessalyTest, ARuleFileWithAControlCharacterIsNotSaved)
{
    UserHive(kTwo);
    ASSERT_TRUE(Start());
    // The escape ends after 01 because "p" is not a hexadecimal digit, so the path holds the
    // character with code 1 followed by "p.js".
    const QString bad = QStringLiteral("/rules/po\x01p.js");
    Window->edtVistrel->setText(bad);
    EXPECT_FALSE(Window->SaveSettings());
    // The message speaks of a folder name even though the path is that of a file, as the same text
    // serves both checks.
    EXPECT_TRUE(Dialogs.Texts().contains(QStringLiteral("'%1' is not a valid folder name.").arg(bad))) << Dialogs.Texts().join('|').toStdString();
    TQxRegistry reg;
    EXPECT_TRUE(reg.GetVistrelConfigFile(QStringLiteral("Main")).isEmpty());
    EXPECT_TRUE(Window->Touched());
}

// With no rule file yet the lists show the home folder, so one can be browsed to.
TEST_F(TessalyTest, TheRuleFileListsOpenOnTheHomeFolder)
{
    UserHive(kTwo);
    ASSERT_TRUE(Start());
    // The home folder may not exist where the tests run. It is made first, since canonicalPath
    // gives an empty string for a missing folder and the comparison would say nothing.
    QDir().mkpath(QDir::homePath());
    // Called again after the folder has been made, so the lists are filled with it in place.
    Window->ShowConnectionDetails();
    auto* files = Window->findChild<TFileListBox*>(QStringLiteral("flbVistrel"));
    ASSERT_NE(files, nullptr);
    // Both sides are made canonical, so a symbolic link in the home path does not count as a
    // difference.
    EXPECT_EQ(QDir(files->Directory()).canonicalPath(), QDir(QDir::homePath()).canonicalPath());
}

} // namespace TessalyWindowTestFile
