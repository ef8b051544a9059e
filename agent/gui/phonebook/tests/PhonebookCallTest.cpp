// "Call via address book" offscreen, with the real agent user and address-book objects against the
// simulated application server over the real link. Stand-ins for what no peer gives here: the main
// window the messages need shown, its make-call and direct-transfer calls (recorded), and the
// universal finder as the recipient (a recording IPhonebookCallRecipient).
#include "agent/gui/phonebook/PhonebookCallForm.h"
#include "agent/gui/maincores/PhonebookCallRecipientU.h"
#include "agent/gui/phonebook/PhonebookEntryAttributeFrame.h"
#include "agent/gui/phonebook/tests/StandInMainFrm.h"
#include "agent/gui/phonebook/tests/PhonebookTestSteps.h"
#include "agent/core/testsupport/FakeSessionDialogs.h"
#include "agent/link/protocol/VevodavevAPIU.h"
#include "agent/model/QxPhonebookListU.h"
#include "agent/model/tests/ModelFixture.h"
#include "agent/session/CurrentUserU.h"
#include "gui/dialogs/InformationForm.h"
#include "gui/dialogs/QxMainFrmIntf.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

// This file's own names, apart from those of the test files compiled with it.
namespace PhonebookCallTestFile {

namespace {

class RecordingFinder : public QObject, public IPhonebookCallRecipient {
public:
    void SetPhoneNumber(const TKeyValueList& Entry, const QString& Field) override { Take("copy", Entry, Field); }
    void SetPhoneNumberAndCall(const TKeyValueList& Entry, const QString& Field) override { Take("call", Entry, Field); }
    void SetPhoneNumberAndDirectTransfer(const TKeyValueList& Entry, const QString& Field) override
    {
        Take("transfer", Entry, Field);
    }
    void Take(const char* What, const TKeyValueList& Entry, const QString& Field)
    {
        Calls << QString::fromLatin1(What) + QLatin1Char(' ') + Field;
        QString text;
        Entry.AppendAPIText(text);
        Entries << text;
        Keys.clear();
        for (int i = 0; i < Entry.Count(); ++i)
            Keys << Entry.GetName(i);
        Analyse = Entry.GetAsBool(QStringLiteral("analyze_phone_number"));
        GivenName = Entry.GetAsString(QStringLiteral("givenName"));
    }
    QStringList Calls, Entries, Keys;
    QString GivenName;
    bool Analyse = false;
};

class PhonebookCall : public ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        Main.Window.show();
        SetMainFrm(&Main);
        User = std::make_unique<TAgentUser>(&Dialogs);
        User->FUserName = QStringLiteral("agent1");
        User->FOrgAreaName = QStringLiteral("Root");
        Session.User = QStringLiteral("agent1");
        TPhonebookCallFrm::TMainWindowCalls calls;
        calls.MakeCallToNumber = [this](const QString& N, const QString& O) {
            MainCalls << QStringLiteral("call ") + N + QLatin1Char('|') + O;
            return true;
        };
        calls.DirectTransferCall = [this](const QString& N, const QString& O) {
            MainCalls << QStringLiteral("transfer ") + N + QLatin1Char('|') + O;
        };
        Dialog = std::make_unique<TPhonebookCallFrm>(*User, std::move(calls));
        Dialog->SetEnableMakeCall(true);
        Dialog->SetEnableDirectTransferCall(true);
    }
    void TearDown() override
    {
        Dialog.reset();
        Messages();
        SetMainFrm(nullptr);
        User.reset();
        ModelFixture::TearDown();
    }
    static QStringList Messages() { return phonebooktest::Messages(); }
    QTreeWidgetItem* Node(const QString& Path) { return phonebooktest::Node(Dialog->tvPhonebookFolders, Path); }
    void Select(const QString& Path)
    {
        QTreeWidgetItem* n = Node(Path);
        ASSERT_NE(n, nullptr) << Path.toStdString();
        Dialog->tvPhonebookFolders->setCurrentItem(n);
    }
    QStringList Books() const
    {
        QStringList names;
        for (int i = 0; i < Dialog->tvPhonebookFolders->topLevelItemCount(); ++i)
            names << Dialog->tvPhonebookFolders->topLevelItem(i)->text(0);
        return names;
    }

    StandInMainFrm Main;
    ixotest::FakeSessionDialogs Dialogs;
    std::unique_ptr<TAgentUser> User;
    std::unique_ptr<TPhonebookCallFrm> Dialog;
    QStringList MainCalls;
};

// For the main window: the books the agent reads, an entry chosen in the tree, its number called
// and remembered among the agent's own numbers; "C&opy number" disabled.
TEST_F(PhonebookCall, TheMainWindowCallsTheChosenNumber)
{
    Dialog->Open(&Main.Window);
    ASSERT_TRUE(Dialog->isVisible());
    EXPECT_EQ(Messages(), QStringList());
    EXPECT_EQ(Books(), (QStringList{QStringLiteral("Company"), QStringLiteral("Head office"), QStringLiteral("My contacts"),
                                    QStringLiteral("North office"), QStringLiteral("South office")}));
    EXPECT_FALSE(Dialog->btnOK->isEnabled());
    EXPECT_TRUE(Dialog->btnMakeCall->isDefault());
    EXPECT_EQ(Dialog->tvPhonebookFolders->currentItem(), Node(QStringLiteral("Company")));
    EXPECT_TRUE(Dialog->EntryAttribute->InCallMode());
    // The book's node was loaded on selection: its folders and entries below it.
    ASSERT_NE(Node(QStringLiteral("Company/Sales")), nullptr);
    Select(QStringLiteral("Company/Anna Berg"));
    EXPECT_EQ(Dialog->EntryAttribute->GivenName(), QStringLiteral("Anna"));
    // With IXO_PICTURES set, the dialog with the chosen entry is left there to be looked at.
    if (const QString pictures = qEnvironmentVariable("IXO_PICTURES"); !pictures.isEmpty()) {
        EXPECT_TRUE(Dialog->grab().save(pictures + QStringLiteral("/call-via-address-book.png")));
    }
    const QString chosen = Dialog->SelectedNumber();
    EXPECT_TRUE(chosen.contains(QStringLiteral("+46 8 555 0101"))) << chosen.toStdString();
    Dialog->btnMakeCall->click();
    ASSERT_EQ(MainCalls.size(), 1);
    EXPECT_TRUE(MainCalls[0].startsWith(QStringLiteral("call ")) && MainCalls[0].endsWith(QStringLiteral("555 0101|")))
        << "the number part, no option: " << MainCalls[0].toStdString();
    EXPECT_TRUE(User->FOwnPhoneNumbers.contains(QStringLiteral("+46 8 555 0101"))) << User->FOwnPhoneNumbers.toStdString();
    EXPECT_FALSE(Dialog->isVisible());

    // A folder chosen: no number, the dialog stays.
    Dialog->Open(&Main.Window);
    Select(QStringLiteral("Company/Sales"));
    Dialog->btnDirectTransfer->click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Select a telephone number to dial.")});
    EXPECT_TRUE(Dialog->isVisible());
    Select(QStringLiteral("Company/Sales/Carl Dahl"));
    Dialog->btnDirectTransfer->click();
    ASSERT_EQ(MainCalls.size(), 2);
    EXPECT_TRUE(MainCalls[1].startsWith(QStringLiteral("transfer "))) << MainCalls[1].toStdString();
    EXPECT_FALSE(Dialog->isVisible());
}

// For the finder: the entry as key-value pairs in their order with the book's number analysis, and
// the chosen field; "C&opy number" copies even without a number.
TEST_F(PhonebookCall, TheFinderGetsTheEntryAndItsField)
{
    RecordingFinder finder;
    Dialog->SetEnableMakeCall(false);
    Dialog->Open(&finder);
    EXPECT_TRUE(Dialog->btnOK->isEnabled());
    EXPECT_TRUE(Dialog->btnDirectTransfer->isDefault()) << "the first enabled of call, transfer, copy";
    Select(QStringLiteral("Company/Anna Berg"));
    Dialog->btnOK->click();
    ASSERT_EQ(finder.Calls, QStringList{QStringLiteral("copy telephoneNumber")});
    EXPECT_EQ(finder.Keys,
              (QStringList{"recordId", "givenName", "sn", "uid", "mail", "cn", "telephoneNumber", "mobile", "homePhone",
                           "exchange", "facsimilePhoneNumber", "pager", "ou", "o", "street", "postOfficeBox",
                           "postalCode", "postalAddress", "c", "notes", "title", "analyze_phone_number"}));
    EXPECT_EQ(finder.GivenName, QStringLiteral("Anna"));
    auto books = std::make_unique<TQxPhonebookList>();
    EXPECT_EQ(finder.Analyse, books->FindPhonebook(1)->AnalyzeNumbers());

    Dialog->Open(&finder);
    Select(QStringLiteral("Company/Sales"));
    Dialog->btnOK->click();
    EXPECT_EQ(finder.Calls.size(), 2) << "copied without a number";
    EXPECT_EQ(finder.Calls[1], QStringLiteral("copy ")) << "and without a field";
    Dialog->Open(&finder);
    Select(QStringLiteral("Company/Sales/Carl Dahl"));
    Dialog->btnDirectTransfer->click();
    EXPECT_TRUE(finder.Calls.last().startsWith(QStringLiteral("transfer "))) << finder.Calls.last().toStdString();
    EXPECT_FALSE(Dialog->isVisible());
}

// A later opening keeps the tree while nothing changed, rebuilds it for a changed book and drops a
// book deleted meanwhile; "phb_collapsed" "off" folds every node.
TEST_F(PhonebookCall, ALaterOpeningFollowsTheServersBooks)
{
    Dialog->Open(&Main.Window);
    EXPECT_FALSE(Dialog->PreviouslyOpened());
    Select(QStringLiteral("Company/Sales"));
    QTreeWidgetItem* sales = Node(QStringLiteral("Company/Sales"));
    Node(QStringLiteral("Company"))->setExpanded(true);
    Dialog->hide();
    Dialog->Open(&Main.Window);
    EXPECT_TRUE(Dialog->PreviouslyOpened());
    EXPECT_EQ(Node(QStringLiteral("Company/Sales")), sales) << "the same tree";
    EXPECT_TRUE(Node(QStringLiteral("Company"))->isExpanded());

    // A book changed (its stamp raised) and one deleted on the server.
    Select(QStringLiteral("My contacts"));
    int id = 0;
    Conn->PhonebookAddFolder(QStringLiteral("agent1"), QStringLiteral("New"), 3, id);
    ASSERT_EQ(Register(QStringLiteral("pbglobal"), QStringLiteral("sso-pbglobal")), QStringLiteral("ok"));
    Conn->PhonebookDel(QStringLiteral("pbglobal"), 1);
    ASSERT_EQ(Register(QStringLiteral("agent1"), QStringLiteral("sso-agent1")), QStringLiteral("ok"));
    Dialog->hide();
    Dialog->Open(&Main.Window);
    EXPECT_EQ(Books(), (QStringList{QStringLiteral("Head office"), QStringLiteral("My contacts"),
                                    QStringLiteral("North office"), QStringLiteral("South office")}));
    Select(QStringLiteral("My contacts"));
    EXPECT_NE(Node(QStringLiteral("My contacts/New")), nullptr) << "the changed book read anew";

    User->FClientConfigurations[QStringLiteral("phb_collapsed")] = QStringLiteral("off");
    Node(QStringLiteral("My contacts"))->setExpanded(true);
    Dialog->hide();
    Dialog->Open(&Main.Window);
    EXPECT_FALSE(Node(QStringLiteral("My contacts"))->isExpanded());
}

// No book loaded: both messages, the dialog hidden and the list dropped.
TEST_F(PhonebookCall, NoBooksSaysSoAndStaysHidden)
{
    Fault(QStringLiteral("PhonebookGetByCurrentProvider"));
    Dialog->Open(&Main.Window);
    QStringList said = Messages();
    said.sort(); // both shown, in no particular order among the top-level windows
    EXPECT_EQ(said, (QStringList{QStringLiteral("Could not download address books because: Disk full"),
                                 QStringLiteral("There are no address books available.")}));
    EXPECT_FALSE(Dialog->isVisible());
    EXPECT_EQ(Dialog->Phonebooks(), nullptr);
    // The next opening loads anew.
    Dialog->Open(&Main.Window);
    EXPECT_TRUE(Dialog->isVisible());
    EXPECT_FALSE(Dialog->PreviouslyOpened());
}

// What went on the server meanwhile: F5 on an entry deleted says so and re-reads its folder; a
// folder of a deleted book says so and the book goes.
TEST_F(PhonebookCall, WhatWentOnTheServerIsSaidAndDropped)
{
    Dialog->Open(&Main.Window);
    Select(QStringLiteral("My contacts"));
    Select(QStringLiteral("My contacts/Eva Falk"));
    const int eva = Dialog->EntryAttribute->EntryId();
    ASSERT_GT(eva, 0);
    Conn->PhonebookDelEntry(QStringLiteral("agent1"), eva);
    QTest::keyClick(Dialog->tvPhonebookFolders, Qt::Key_F5);
    QPlainTextEdit shown;
    shown.setPlainText(QStringLiteral("Entry Eva Falk does not exist.\n\rUpdates the contents in My contacts."));
    EXPECT_EQ(Messages(), QStringList{shown.toPlainText()});
    EXPECT_EQ(Node(QStringLiteral("My contacts/Eva Falk")), nullptr);
    EXPECT_EQ(Dialog->tvPhonebookFolders->currentItem(), Node(QStringLiteral("My contacts")));

    ASSERT_EQ(Register(QStringLiteral("pbglobal"), QStringLiteral("sso-pbglobal")), QStringLiteral("ok"));
    Conn->PhonebookDel(QStringLiteral("pbglobal"), 1);
    ASSERT_EQ(Register(QStringLiteral("agent1"), QStringLiteral("sso-agent1")), QStringLiteral("ok"));
    Select(QStringLiteral("Company/Sales"));
    QStringList said = Messages();
    said.sort();
    EXPECT_EQ(said, (QStringList{QStringLiteral("The address book Company does not exist."),
                                 QStringLiteral("The folder Sales does not exist.")}));
    EXPECT_EQ(Node(QStringLiteral("Company")), nullptr);
    EXPECT_EQ(Dialog->Phonebooks()->FindPhonebook(1), nullptr);
}

} // namespace

} // namespace PhonebookCallTestFile
