// The "Contact data" panel bound to the active contact: which editors it shows, when it saves,
// how server updates drive the mandatory count, Close and the tab signal, and what happens when
// things arrive while a save waits for the server.
#include "agent/gui/contactdata/tests/ContactDataFixture.h"
#include "gui/dialogs/InformationForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

// This file's own names, apart from those of the test files compiled with it.
namespace ContactDataPanelTestFile {

namespace {

// Two source types share one set of labels. "inbound" yields three editors (Name, Ref, Colour)
// with two mandatory keys; "campaign" yields Ref and Budget with one. The counts expected in the
// tests below follow from these lists, so a changed key changes them too.
class ContactDataPanel : public ContactDataFixture {
protected:
    void SetUp() override
    {
        ContactDataFixture::SetUp();
        Key("inbound", "Name", "Customer", "optional");
        Key("inbound", "Ref", "Reference", "mandatory");
        Key("inbound", "Colour", "Colour", "mandatory");
        Key("inbound", "Other", "Customer", "optional");  // same label: not shown twice
        Key("campaign", "Ref", "Reference", "optional");
        Key("campaign", "Budget", "Budget", "mandatory");
        // A key with a value set gets a pick list instead of a line edit. The first of each pair
        // is the stored value, the second the text shown.
        Main.Core.AddValueSet(QStringLiteral("Colour"),
                              {{QStringLiteral("r"), QStringLiteral("Red")}, {QStringLiteral("g"), QStringLiteral("Green")}});
    }

    // Key must be shown as a line edit at the time of the call; keys with a value set go through
    // Pick.
    QLineEdit* Line(const char* Key) const { return qobject_cast<TEditFrm*>(Panel->EditorByKey(QString::fromUtf8(Key)))->Edit1; }
    QComboBox* Pick(const char* Key) const { return qobject_cast<TComboFrm*>(Panel->EditorByKey(QString::fromUtf8(Key)))->ComboBox1; }
    bool InputRequired() const { return Panel->Signals() & SignalBit(tsInputRequired); }
    void Type(const char* Key, const char* Text) { QTest::keyClicks(Line(Key), QString::fromUtf8(Text)); }
    // Runs the pending save at once instead of waiting a second. The assertion also proves that an
    // edit has armed the timer; when it fails it leaves this helper, not the calling test.
    void FireTimer()
    {
        ASSERT_TRUE(Panel->EditDoneTimer()->isActive());
        Panel->EditDone();  // what the timer's timeout does
    }
};

TEST_F(ContactDataPanel, BindsTheActiveContactsKeysSkippingShownLabelsAndCountsMissingMandatoryValues)
{
    Contact(7, "inbound", {{"Name", "Ann"}});
    Open();
    EXPECT_EQ(Panel->ContactId(), 7);
    QStringList names;
    for (TBaseControlFrm* e : Panel->Editors())
        names << e->objectName();
    // The number in the name is the key's position: Name 0, Ref 1, Colour 2. Other, at position 3,
    // repeats the label Customer and gets no editor.
    EXPECT_EQ(names, QStringList({QStringLiteral("editFrm0"), QStringLiteral("editFrm1"), QStringLiteral("comboFrm2")}));
    EXPECT_EQ(Line("Name")->text(), QStringLiteral("Ann"));
    // Ref and Colour are empty; Name is filled and optional, so it would not count either way.
    EXPECT_EQ(Panel->NumMandatory(), 2);
    EXPECT_TRUE(InputRequired());
    EXPECT_FALSE(Panel->btnClose->isEnabled());
    EXPECT_TRUE(Panel->btnVistrel->isEnabled());
    EXPECT_FALSE(Line("Name")->isReadOnly()) << "enabled: bound to the active contact, change allowed";
}

TEST_F(ContactDataPanel, AConsultationAddsTheOriginalSourceTypesKeysNotShownYet)
{
    TQxContact& c = Contact(7, "inbound", {{"Ref", "R1"}, {"Colour", "Red"}}, ctConsultAgentIn);
    // Set before Open, because the panel binds there and must already find the second source type.
    c.SetUdataValue(QStringLiteral("origContactSourceType"), QStringLiteral("campaign"));
    Open();
    // Three inbound editors plus Budget. The campaign's own Ref is skipped, as its label Reference
    // is already on the panel. Colour holds the shown text Red here, not the stored r, and still
    // counts as filled.
    ASSERT_EQ(Panel->Editors().size(), 4);
    EXPECT_EQ(Panel->Editors().last()->objectName(), QStringLiteral("editFrm4")) << "3 items before + position 1";
    EXPECT_EQ(Panel->NumMandatory(), 1) << "the empty Budget";
}

TEST_F(ContactDataPanel, WithoutAnActiveContactItIsUnboundAndAnEditIsKeptAndLogged)
{
    Contact(7, "inbound");
    Open();
    // Bind has to notice that the contact is gone and drop the editors made for it.
    Main.Active.reset();
    Panel->Bind();
    EXPECT_EQ(Panel->ContactId(), -1);
    EXPECT_TRUE(Panel->Editors().isEmpty());
    EXPECT_FALSE(Panel->btnVistrel->isEnabled());

    // An unbound panel with an editor the agent typed into.
    TUdataFrm unbound(nullptr);
    auto key = TContactDataPanelKey::Create2(QStringLiteral("Name"), QStringLiteral("Name"), QStringLiteral("optional"), 1);
    TQxContactData item(QString(), QStringLiteral("Name"), true, QStringLiteral("Name"), nullptr);
    unbound.AddKeyEditor(key.get(), &item, QString(), 0, 0);
    // Enabled by hand, as this frame has no active contact to be enabled for.
    unbound.SetEditorsEnabled(true);
    QTest::keyClicks(qobject_cast<TEditFrm*>(unbound.Editors().first())->Edit1, QStringLiteral("Bo"));
    unbound.EditDone();
    // Without a contact id there is nothing to address the change to, so the agent must not be
    // asked at all.
    EXPECT_TRUE(Agent.Sent.isEmpty());
    EXPECT_EQ(unbound.LastEditor(), unbound.Editors().first()) << "the edit stays pending";
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("Not bound to any contact")));
}

TEST_F(ContactDataPanel, ThreeKeystrokesSendOneChangeWhenTheTimerRunsOut)
{
    Contact(7, "inbound");
    Open();
    for (const char* k : {"B", "o", "b"}) {
        Type("Name", k);
        EXPECT_TRUE(Panel->EditDoneTimer()->isActive());
        EXPECT_EQ(Panel->EditDoneTimer()->interval(), 1000);
        EXPECT_GT(Panel->EditDoneTimer()->remainingTime(), 500) << "restarted by each keystroke";
    }
    EXPECT_TRUE(Agent.Sent.isEmpty());
    // The real timer, waited for: the one send comes a second after the last keystroke.
    ASSERT_TRUE(ixotest::waitFor([&] { return !Agent.Sent.isEmpty(); }));
    // One entry with the whole text; a send for each keystroke would have given B, Bo and Bob.
    EXPECT_EQ(Agent.Sent, QStringList({QStringLiteral("7 Name=Bob")}));
    EXPECT_TRUE(Panel->EditorByKey(QStringLiteral("Name"))->ContactData()->IsSaved());
    EXPECT_FALSE(Panel->EditDoneTimer()->isActive());
}

TEST_F(ContactDataPanel, APickListChoiceSendsTheStoredValueAndAFailedSaveIsLoggedAndSentAgain)
{
    Contact(7, "inbound");
    Open();
    // The server refuses the change; the item must then stay changed so that the value is not
    // lost.
    Agent.Answer = false;
    QComboBox* colour = Pick("Colour");
    // Selecting from code does not emit activated, which Qt keeps for a choice by the user, so the
    // signal is emitted by hand. Index 1 is Green, stored as g.
    colour->setCurrentIndex(1);
    Q_EMIT colour->activated(1);
    FireTimer();
    EXPECT_EQ(Agent.Sent, QStringList({QStringLiteral("7 Colour=g")}));
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("Failed to change contact data")));
    TQxContactData* item = Panel->EditorByKey(QStringLiteral("Colour"))->ContactData();
    EXPECT_TRUE(item->IsChanged());
    Agent.Answer = true;
    Type("Ref", "R");
    FireTimer();
    // A refused save must not block later ones: the next edit still arms the timer and reaches the
    // agent.
    EXPECT_EQ(Agent.Sent.last(), QStringLiteral("7 Ref=R"));
}

// Follows the mandatory count through 2, 1, 0, back to 2 and again to 0. Each value is filled and
// emptied once or more, so a key counted twice, or not taken off the count, shows up as a wrong
// number.
TEST_F(ContactDataPanel, ServerUpdatesFillAndEmptyMandatoryValuesAndDriveCloseAndTheSignal)
{
    Contact(7, "inbound");
    Open();
    ASSERT_EQ(Panel->NumMandatory(), 2);
    Panel->UpdateContactKey(8, QStringLiteral("Ref"), QStringLiteral("R1"));
    EXPECT_EQ(Panel->NumMandatory(), 2) << "another contact";
    Panel->UpdateContactKey(7, QStringLiteral("Ref"), QStringLiteral("R1"));
    EXPECT_EQ(Line("Ref")->text(), QStringLiteral("R1"));
    EXPECT_EQ(Panel->NumMandatory(), 1);
    // The server sends the stored value g, and the pick list must translate it to Green.
    Panel->UpdateContactKey(7, QStringLiteral("Colour"), QStringLiteral("g"));
    EXPECT_EQ(Pick("Colour")->currentText(), QStringLiteral("Green"));
    EXPECT_EQ(Panel->NumMandatory(), 0);
    EXPECT_FALSE(InputRequired());
    // Called before the button is read, so that the check sees a state made from the present
    // count.
    Panel->SetButtonStates();
    EXPECT_TRUE(Panel->btnClose->isEnabled());

    // Emptied again by the server: the edit and the pick list are marked and counted.
    Panel->UpdateContactKey(7, QStringLiteral("Ref"), QString());
    EXPECT_TRUE(Panel->EditorByKey(QStringLiteral("Ref"))->MissingData());
    Panel->UpdateContactKey(7, QStringLiteral("Colour"), QString());
    EXPECT_TRUE(Panel->EditorByKey(QStringLiteral("Colour"))->MissingData());
    EXPECT_EQ(Panel->NumMandatory(), 2);
    EXPECT_TRUE(InputRequired());
    Panel->SetButtonStates();
    EXPECT_FALSE(Panel->btnClose->isEnabled());
    // Filled once more: nothing stays counted.
    Panel->UpdateContactKey(7, QStringLiteral("Colour"), QStringLiteral("r"));
    Panel->UpdateContactKey(7, QStringLiteral("Ref"), QStringLiteral("R2"));
    EXPECT_EQ(Panel->NumMandatory(), 0);
}

TEST_F(ContactDataPanel, TextTypedDuringTheSaveStaysPendingAndIsSentNext)
{
    Contact(7, "inbound");
    Open();
    Type("Name", "Bo");
    // Runs inside the agent's wait, after Bo was recorded as sent. The keystroke makes the text
    // Bob, and the nested EditDone must not start a second send.
    Agent.DuringWait = [this] {
        Type("Name", "b");
        Panel->EditDone();  // the focus moved on meanwhile: only keeps the edit pending
    };
    FireTimer();
    // Still one entry: the nested call sent nothing.
    EXPECT_EQ(Agent.Sent, QStringList({QStringLiteral("7 Name=Bo")}));
    TQxContactData* item = Panel->EditorByKey(QStringLiteral("Name"))->ContactData();
    EXPECT_TRUE(item->IsChanged()) << "holds newer text than was sent";
    // Needs a running timer, so the key typed during the wait must have left it armed for the next
    // send.
    FireTimer();
    EXPECT_EQ(Agent.Sent.last(), QStringLiteral("7 Name=Bob"));
    EXPECT_TRUE(item->IsSaved());
}

TEST_F(ContactDataPanel, AServerUpdateForTheKeyBeingTypedKeepsTheTyping)
{
    Contact(7, "inbound");
    Open();
    Type("Ref", "mine");
    // The edit is still pending, so the user's text wins over the server's; replacing it would
    // lose what was typed.
    Panel->UpdateContactKey(7, QStringLiteral("Ref"), QStringLiteral("theirs"));
    EXPECT_EQ(Line("Ref")->text(), QStringLiteral("mine"));
    EXPECT_FALSE(Panel->EditorByKey(QStringLiteral("Ref"))->MissingData());
    EXPECT_EQ(Panel->NumMandatory(), 1) << "only the colour is missing";
    FireTimer();
    EXPECT_EQ(Agent.Sent, QStringList({QStringLiteral("7 Ref=mine")}));
}

TEST_F(ContactDataPanel, ARebindDuringTheSaveWaitsForItAndThenRebuilds)
{
    Contact(7, "inbound");
    Open();
    Type("Name", "Bob");
    // Watches the editor whose save is under way, to tell when it is really freed.
    QPointer<TBaseControlFrm> saving = Panel->EditorByKey(QStringLiteral("Name"));
    // The old contact is destroyed and replaced while its save is still waiting. Bind must put off
    // the rebuild, because the returning save still uses the old editor.
    Agent.DuringWait = [this] {
        Contact(9, "campaign", {{"Budget", "100"}});
        Panel->Bind();
    };
    FireTimer();
    EXPECT_EQ(Agent.Sent, QStringList({QStringLiteral("7 Name=Bob")}));
    EXPECT_EQ(Panel->ContactId(), 9);
    // The campaign keys Ref and Budget. Budget has the value 100 and Ref is optional there, so
    // nothing is missing.
    ASSERT_EQ(Panel->Editors().size(), 2);
    EXPECT_EQ(Panel->NumMandatory(), 0);
    // Painting must be on again after the rebuild, or the panel would stay frozen on screen.
    EXPECT_TRUE(Panel->updatesEnabled());
    EXPECT_FALSE(saving.isNull()) << "released later, not under the returning save";
    // Objects given to deleteLater go when an event loop handles the request. The test body runs
    // outside such a loop, so it delivers these events itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(saving.isNull());
}

TEST_F(ContactDataPanel, APanelClosedDuringTheSaveIsLeftAlone)
{
    Contact(7, "inbound");
    Open();
    Type("Name", "Bob");
    // Once the wait returns, the panel that called it no longer exists. EditDone must find that
    // out before it touches any member.
    Agent.DuringWait = [this] {
        Panel->OnDestroy();
        delete Panel.data();
    };
    Panel->EditDone();
    // Also keeps TearDown from destroying the panel a second time.
    EXPECT_TRUE(Panel.isNull());
    EXPECT_EQ(Agent.Sent.size(), 1);
}

TEST_F(ContactDataPanel, TheCloseButtonSavesFirstAndTheDesiredHeightIsWrittenBackWhenAsked)
{
    // Height and setting are in place before Open, which is where the panel takes over the height
    // checked below.
    Agent.DesiredHeight = 220;
    Agent.Settings[QStringLiteral("auto_min_supfunc")] = QStringLiteral("on");
    // Both mandatory values are filled; otherwise Close would be disabled and the click would do
    // nothing.
    Contact(7, "inbound", {{"Ref", "R"}, {"Colour", "Red"}});
    Open();
    EXPECT_EQ(Panel->DesiredHeight(), 220);
    Type("Name", "Bob");
    // The timer has not run out yet, so the send must come from the click itself.
    QTest::mouseClick(Panel->btnClose, Qt::LeftButton);
    EXPECT_EQ(Agent.Sent, QStringList({QStringLiteral("7 Name=Bob")}));
    EXPECT_TRUE(Panel->Closing());
    Panel->OnDestroy();
    EXPECT_EQ(Agent.HeightsWritten, QStringList({QStringLiteral("ContactData=220")}));
    // OnDestroy has already run by hand; with the panel deleted, TearDown does not call it again.
    delete Panel.data();
}

TEST_F(ContactDataPanel, ThePopButtonHidesOnlyForExactlyOffAndTellsTheListedResults)
{
    // Differs from the hiding value in its capital letter alone, so the button must stay.
    Agent.Settings[QStringLiteral("pop_manual")] = QStringLiteral("Off");
    Contact(7, "inbound");
    Open();
    EXPECT_FALSE(Panel->btnVistrel->isHidden());
    // Notices need a shown main window, and the fake counts as shown once its window is visible.
    Main.Window.show();
    Agent.PopResult = 18001;
    QTest::mouseClick(Panel->btnVistrel, Qt::LeftButton);
    EXPECT_EQ(Agent.Pops, QList<int>({7}));
    TInformationFrm* shown = nullptr;
    // The notice is a window of its own, not a child of the panel, so it is searched for among the
    // top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TInformationFrm*>(w); f && f->isVisible())
            shown = f;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Lines(), QStringLiteral("Could not open the Screen Pop configuration file [18001]"));
    shown->close();
    // The exception must end inside the click handler as a log line; it may not travel on through
    // Qt's event handling.
    Agent.PopThrows = true;
    QTest::mouseClick(Panel->btnVistrel, Qt::LeftButton);
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("Send Vistrel failed")));

    // The first panel is destroyed before Open points Panel at a new one. The new panel then finds
    // the changed setting when it is created.
    Panel->OnDestroy();
    delete Panel.data();
    Agent.Settings[QStringLiteral("pop_manual")] = QStringLiteral("off");
    Open();
    EXPECT_TRUE(Panel->btnVistrel->isHidden());
}

} // namespace

} // namespace ContactDataPanelTestFile
