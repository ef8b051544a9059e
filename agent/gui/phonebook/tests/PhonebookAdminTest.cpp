// The administration window as the agent meets it, offscreen, with the real agent user and the real
// address-book objects against the simulated application server over the real link: keys and
// clicks on its controls, the messages read from the information dialogs it opens. Stand-ins for
// what no peer gives: the main window the dialogs need shown, the user's answers to questions and
// the file the export is saved to.
#include "agent/gui/phonebook/PhonebookAdminForm.h"
#include "agent/gui/phonebook/PhonebookEntryAttributeFrame.h"
#include "agent/gui/phonebook/PhonebookEntryForm.h"
#include "agent/gui/phonebook/PhonebookNewFolderForm.h"
#include "agent/core/testsupport/FakeSessionDialogs.h"
#include "agent/model/QxPhonebookEntryU.h"
#include "agent/model/QxPhonebookListU.h"
#include "agent/model/QxPhonebookRootFolderU.h"
#include "agent/model/tests/ModelFixture.h"
#include "agent/session/CurrentUserU.h"
#include "gui/dialogs/InformationForm.h"
#include "agent/gui/phonebook/tests/StandInMainFrm.h"
#include "agent/gui/phonebook/tests/PhonebookTestSteps.h"
#include "gui/dialogs/QxMainFrmIntf.h"
#include "gui/dialogs/SaveDialogU.h"

#include "QxCommon/ErrorCodesU.h"
#include "QxCommon/QxDialogsU.h"

#include "testsupport/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

// This file's own names, apart from those of the test files compiled with it.
namespace PhonebookAdminTestFile {

namespace {


// The user's choice in the export's file dialog: the first type whose filter holds Pattern, and a name.
class CsvSaveDialog : public ISaveDialog {
public:
    // The default pattern picks the text export; a test that wants another type passes a piece of
    // that type's filter.
    explicit CsvSaveDialog(QString Name, QString Pattern = QStringLiteral("csv"))
        : FName(std::move(Name)), FPattern(std::move(Pattern))
    {
    }
    // FilterIndex counts from 1: a match at i = 1 is stored as 2. The loop also ends when it
    // reaches the type already chosen, which then stays.
    bool Execute(QWidget*) override
    {
        for (int i = 0; i < Filters.size() && FilterIndex != i + 1; ++i)
            if (Filters[i].contains(FPattern, Qt::CaseInsensitive)) {
                FilterIndex = i + 1;
                break;
            }
        // The name and type are set before OnAccept, as the callback may look at them. A
        // SetTypedName made inside it changes FName, which this run has already copied.
        FileName = FName;
        if (OnAccept)
            OnAccept();
        return true;
    }
    QString TypedName() const override { return FName; }
    void SetTypedName(const QString& Name) override { FName = Name; }

private:
    QString FName, FPattern;
};

// Each test opens the window as one of the simulator's users, works it through its widgets or
// public handlers, and then compares three things: the tree and list, the messages shown, and the
// calls the server received. Answers to questions must be queued in Boxes before the step that
// asks. Messages must be read between steps, or texts of an earlier step turn up in a later
// comparison.
class PhonebookAdmin : public ModelFixture {
protected:
    // The main window must be shown and registered, and the question boxes replaced, before a test
    // opens anything that could show a dialog.
    void SetUp() override
    {
        ModelFixture::SetUp();
        Main.Window.show();
        SetMainFrm(&Main);
        SetQxDialogs(&Boxes);
    }
    // The window goes before the user it was built on, and the message dialogs before the main
    // window they were shown over. The two globals are cleared here because Main and Boxes die
    // with the fixture.
    void TearDown() override
    {
        Window.reset();
        CloseMessages();
        SetQxDialogs(nullptr);
        SetMainFrm(nullptr);
        User.reset();
        ModelFixture::TearDown();
    }
    // The window for a user of the simulator, registered on the link.
    void Open(const QString& Name)
    {
        // A failing ASSERT leaves only this helper, not the calling test, which then goes on
        // without a new window.
        ASSERT_EQ(Register(Name, QStringLiteral("sso-") + Name), QStringLiteral("ok"));
        Session.User = Name;
        // This replaces the user while an earlier window may still refer to the old one. A test
        // that opens a second time must therefore reset Window first.
        User = std::make_unique<TAgentUser>(&Dialogs);
        User->FUserName = Name;
        // Only pbarea belongs to the area "South"; every other user of these tests is placed in
        // "Root".
        User->FOrgAreaName = Name == QLatin1String("pbarea") ? QStringLiteral("South") : QStringLiteral("Root");
        // The access information is fetched before the window is built, since the window takes its
        // scopes from the user's rights.
        User->GetAccessInfo();
        Window = std::make_unique<TPhonebookAdminFrm>(*User);
        Window->show();
        // Qt gives a widget the focus only in the active window, and nobody activates one
        // offscreen. The key tests depend on it.
        QApplication::setActiveWindow(Window.get());
    }
    static QStringList Messages() { return phonebooktest::Messages(); }
    // A message as the information dialog shows it (its line breaks as the text edit keeps them).
    static QString Shown(const QString& Text)
    {
        QPlainTextEdit edit;
        edit.setPlainText(Text);
        return edit.toPlainText();
    }
    static void CloseMessages() { phonebooktest::CloseMessages(); }
    // The path is made of node names joined by "/", starting at the book. The tests compare the
    // result with nullptr to show that a node is gone.
    QTreeWidgetItem* Node(const QString& Path) { return phonebooktest::Node(Window->tvBooks, Path); }
    // The tree gets the focus first, so that the commands and keys that follow apply to it and not
    // to the list.
    void Select(const QString& Path)
    {
        QTreeWidgetItem* n = Node(Path);
        ASSERT_NE(n, nullptr) << Path.toStdString();
        Window->tvBooks->setFocus();
        Window->tvBooks->setCurrentItem(n);
    }
    // A row reads as first name, space, surname. An entry without a first name therefore starts
    // with a space, as " 100% Service" does.
    QStringList ListRows() const
    {
        QStringList rows;
        for (int i = 0; i < Window->lvItems->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = Window->lvItems->topLevelItem(i);
            rows << it->text(1) + QLatin1Char(' ') + it->text(2);
        }
        return rows;
    }
    QTreeWidgetItem* Row(const QString& Names) const
    {
        for (int i = 0; i < Window->lvItems->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = Window->lvItems->topLevelItem(i);
            if (it->text(1) + QLatin1Char(' ') + it->text(2) == Names)
                return it;
        }
        return nullptr;
    }
    // Selects exactly the named rows: the old selection is cleared once, then each row is added to
    // it.
    void SelectRows(const QStringList& Names)
    {
        Window->lvItems->setFocus();
        Window->lvItems->clearSelection();
        for (const QString& n : Names) {
            QTreeWidgetItem* r = Row(n);
            ASSERT_NE(r, nullptr) << n.toStdString();
            r->setSelected(true);
            // NoUpdate matters: making a row current would otherwise select it alone and lose the
            // rows before it.
            Window->lvItems->setCurrentItem(r, 0, QItemSelectionModel::NoUpdate);
        }
    }
    // Takes the key as an int so that a table of plain numbers can feed it; the cast to Qt::Key
    // happens here.
    void Key(QWidget* W, int K, Qt::KeyboardModifiers M = Qt::NoModifier) { QTest::keyClick(W, Qt::Key(K), M); }
    // Every node stands for a live object where the node stands: a top-level node for a book of the
    // window's list, any other for an object in its parent node's folder. The check reads only
    // objects it has found alive (a node of a freed folder would make it read freed memory).
    QStringList NodesWithoutTheirObjects() const
    {
        QStringList wrong;
        // Compares addresses only and never looks into O, which may point to a freed object.
        const auto in = [](const TQxObjectList& List, const TQxPhonebookObject* O) {
            for (const TQxObject* o : List)
                if (o == O)
                    return true;
            return false;
        };
        // A node is entered only after its object was found alive, so the cast here reads live
        // memory. If the object is no folder, each child counts as wrong. A wrong node is reported
        // by its path and not followed further.
        const std::function<void(QTreeWidgetItem*, const QString&)> walk = [&](QTreeWidgetItem* N, const QString& Path) {
            const auto* folder = dynamic_cast<const TQxPhonebookFolder*>(TPhonebookAdminFrm::ObjectOf(N));
            for (int i = 0; i < N->childCount(); ++i) {
                QTreeWidgetItem* c = N->child(i);
                const QString path = Path + QLatin1Char('/') + c->text(0);
                if (!folder || !in(folder->Contents(), TPhonebookAdminFrm::ObjectOf(c)))
                    wrong << path;
                else
                    walk(c, path);
            }
        };
        for (int i = 0; i < Window->tvBooks->topLevelItemCount(); ++i) {
            QTreeWidgetItem* n = Window->tvBooks->topLevelItem(i);
            // Top-level nodes have no parent folder and are looked up in the window's own list of
            // books. With no list at all, each one is wrong.
            if (!Window->Books() || !in(*Window->Books(), TPhonebookAdminFrm::ObjectOf(n)))
                wrong << n->text(0);
            else
                walk(n, n->text(0));
        }
        return wrong;
    }
    // Looks the folder up by path each time. Pointers are not worth keeping across RefreshNode,
    // which frees the objects below the node and reads them again.
    TQxPhonebookFolder* FolderAt(const QString& Path)
    {
        return dynamic_cast<TQxPhonebookFolder*>(TPhonebookAdminFrm::ObjectOf(Node(Path)));
    }
    // Makes the entry through the model, past the window. The window's list learns of it only when
    // the node is read again, so the callers follow up with RefreshNode.
    void AddEntry(const QString& Path, const char* Given, const char* Surname)
    {
        TPhonebookEntryAttributes v;
        v.GivenName = QString::fromLatin1(Given);
        v.SN = QString::fromLatin1(Surname);
        TQxPhonebookEntry::CreateNew(FolderAt(Path), v, std::nullopt);
    }
    // Counts since the last Server.ClearReceived(), or since the start of the test if there was
    // none.
    int Calls(const QString& Method) const { return int(Server.Received().count(QStringLiteral("call ") + Method)); }

    // Members are destroyed in reverse order: the window before the user, the user before the
    // dialogs it points to, and all of them before the main window.
    StandInMainFrm Main;
    TQxScriptedDialogs Boxes;
    ixotest::FakeSessionDialogs Dialogs;
    std::unique_ptr<TAgentUser> User;
    std::unique_ptr<TPhonebookAdminFrm> Window;
};

TEST_F(PhonebookAdmin, ScopesFollowTheAgentsRights)
{
    // Area stands for the area button and its list being visible, AreaListEnabled for the list
    // offering a choice, System for the system-wide scope. pbarea is the case in between: it sees
    // the area list but cannot change it.
    struct Row {
        const char* User;
        bool Area, AreaListEnabled, System;
    } rows[] = {
        {"agent1", true, true, true},
        {"pbnone", false, false, false},
        {"pbarea", true, false, false},
        {"pbglobal", false, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.User);
        Open(QString::fromLatin1(r.User));
        EXPECT_TRUE(Window->rbPersonal->isChecked());
        EXPECT_EQ(Window->rbOrgArea->isVisible(), r.Area);
        EXPECT_EQ(Window->cbOrgAreas->isVisible(), r.Area);
        EXPECT_EQ(Window->cbOrgAreas->isEnabled(), r.AreaListEnabled);
        EXPECT_EQ(Window->rbSystem->isVisible(), r.System);
        EXPECT_FALSE(Window->actNewBook->isEnabled()) << "no new books in the personal scope";
        // Needed before the next turn, because Open replaces the user this window was built on.
        Window.reset();
    }
    // agent1's areas: the preferred one (its own, Root) chosen.
    Open(QStringLiteral("agent1"));
    EXPECT_EQ(Window->cbOrgAreas->count(), 2);
    // The list shows the area's display name: "Head office" stands for the area "Root" that Open
    // gave the user.
    EXPECT_EQ(Window->cbOrgAreas->currentText(), QStringLiteral("Head office"));
}

// Opening the window is what makes the book, named after the user, with one call to the server.
TEST_F(PhonebookAdmin, AnAgentWithoutBooksGetsItsPersonalBookOnce)
{
    Open(QStringLiteral("pbnone"));
    ASSERT_EQ(Window->tvBooks->topLevelItemCount(), 1);
    EXPECT_EQ(Window->tvBooks->topLevelItem(0)->text(0), QStringLiteral("pbnone"));
    EXPECT_EQ(Calls(QStringLiteral("PhonebookAdd2")), 1);
    Window.reset();
    Open(QStringLiteral("pbnone"));
    // The server's record was not cleared in between, so a total of still 1 proves that the second
    // window made no call.
    EXPECT_EQ(Calls(QStringLiteral("PhonebookAdd2")), 1) << "made once";
}

TEST_F(PhonebookAdmin, TheTreeListsFoldersSortedAndAFullFolderSaysSoAtEachSelection)
{
    Open(QStringLiteral("agent1"));
    // A radio button reacts only on its indicator and text. The click goes to the left edge at
    // half height, where the indicator is, as the middle of a wide button may be empty.
    QTest::mouseClick(Window->rbSystem, Qt::LeftButton, {}, QPoint(4, Window->rbSystem->height() / 2));
    ASSERT_TRUE(Window->rbSystem->isChecked());
    ASSERT_NE(Node(QStringLiteral("Company/Sales")), nullptr);
    QTreeWidgetItem* company = Node(QStringLiteral("Company"));
    // Children come sorted by name: "Sales" before "Suppliers".
    EXPECT_EQ(company->child(0)->text(0), QStringLiteral("Sales"));
    EXPECT_EQ(company->child(1)->text(0), QStringLiteral("Suppliers"));
    // Opening the book loads its folders: the full one says so then, and at each selection.
    company->setExpanded(true);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("It is not possible to view all the entries in the folder.")});
    Select(QStringLiteral("Company/Suppliers"));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("It is not possible to view all the entries in the folder.")});
    // The folder holds one entry more than can be shown, so the list stops at 200 and the message
    // tells of the rest.
    EXPECT_EQ(Window->lvItems->topLevelItemCount(), 200);
    Select(QStringLiteral("Company/Sales"));
    // Read and thrown away, so that the next comparison sees only what selecting the full folder
    // says.
    Messages();
    Select(QStringLiteral("Company/Suppliers"));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("It is not possible to view all the entries in the folder.")});

    // One entry fewer: all 200 without a word, at F5 and at each selection.
    Server.Db().Exec(QStringLiteral("DELETE FROM phonebook_entries WHERE entry_id = 1201"));
    // The row was deleted directly in the simulator's database, which the window cannot notice. F5
    // makes it read the node again, and exactly 200 entries are no longer too many.
    Key(Window->tvBooks, Qt::Key_F5);
    EXPECT_EQ(Messages(), QStringList());
    EXPECT_EQ(Window->lvItems->topLevelItemCount(), 200);
    Select(QStringLiteral("Company/Sales"));
    Select(QStringLiteral("Company/Suppliers"));
    EXPECT_EQ(Messages(), QStringList());
    EXPECT_EQ(Window->lvItems->topLevelItemCount(), 200);

    // Sorting: a click on the sort column turns it round; on the hidden column nothing sorts.
    Select(QStringLiteral("Company/Sales/Nordic"));
    // Sorted by first name, ascending: the entry without one comes first.
    EXPECT_EQ(ListRows(), (QStringList{QStringLiteral(" 100% Service"), QStringLiteral("Sean O'Brien")}));
    Window->SortColumn(1);
    // The sign carries the direction: column 1 clicked again becomes -1, descending, and the two
    // rows change places.
    EXPECT_EQ(Window->ColumnToSort(), -1);
    EXPECT_EQ(ListRows(), (QStringList{QStringLiteral("Sean O'Brien"), QStringLiteral(" 100% Service")}));
    Window->SortColumn(2);
    // A different column starts ascending again, whatever direction the last one had.
    EXPECT_EQ(Window->ColumnToSort(), 2);
}

TEST_F(PhonebookAdmin, TheTipListsTheEntrysAttributesInSections)
{
    Open(QStringLiteral("agent1"));
    Window->rbSystem->click();
    Select(QStringLiteral("Company"));
    QTreeWidgetItem* anna = Row(QStringLiteral("Anna Berg"));
    ASSERT_NE(anna, nullptr);
    // The separator is twelve em dashes on a line of their own. It stands only between sections
    // that have something to show: here names, numbers, and the rest.
    const QString line = QStringLiteral("\r\n") + QString(12, QChar(0x2014)) + QStringLiteral("\r\n");
    EXPECT_EQ(Window->EntryTip(anna), QStringLiteral("First name: Anna\r\nSurname: Berg") + line
                                          + QStringLiteral("Work: +46 8 555 0101") + line
                                          + QStringLiteral("Email: anna@example.com\r\nCompany/Organisation: Ixo"));
}

TEST_F(PhonebookAdmin, TheEntryDialogKeepsWhatWasTypedWhenTheServerRefuses)
{
    Open(QStringLiteral("agent1"));
    Select(QStringLiteral("My contacts"));
    Window->actNewItem->trigger();
    // The window keeps one entry dialog and uses it for new, edited and duplicated entries, so
    // this pointer stays good through the whole test.
    TPhonebookEntryFrm* dialog = Window->EntryForm();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("New entry in My contacts"));
    // No name: the dialog stays.
    dialog->btnOK->click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Enter the name for entry.")});
    EXPECT_TRUE(dialog->isVisible());
    // A common name the book holds: refused (4), the dialog stays with what was typed.
    TPhonebookEntryAttributeFrm* f = dialog->EntryAttributes;
    // "My contacts" already holds an entry of this name. Only first name and surname are typed,
    // yet the server refuses the common name, so the dialog must have formed it from the two.
    QTest::keyClicks(f->edtGivenName, QStringLiteral("Eva"));
    QTest::keyClicks(f->edtSurname, QStringLiteral("Falk"));
    QTest::keyClicks(f->edtMobile, QStringLiteral("070 1"));
    dialog->btnOK->click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Could not create entry because: The name already exists.")});
    EXPECT_TRUE(dialog->isVisible());
    // A refusal must not cost the user the typing: fields that had no part in the clash are still
    // filled.
    EXPECT_EQ(f->Mobile(), QStringLiteral("070 1"));
    // Another name: made, listed, the dialog closed.
    f->edtGivenName->setText(QStringLiteral("Eve"));
    dialog->btnOK->click();
    EXPECT_EQ(Messages(), QStringList());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(ListRows().contains(QStringLiteral("Eve Falk")));

    // Editing to a name the book holds: refused (3), still open.
    SelectRows({QStringLiteral("Eve Falk")});
    Window->actEditItem->trigger();
    // The dialog opens again in its editing role, which the title shows. The refusal below has a
    // wording of its own, "save changes" instead of "create entry".
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit entry"));
    f->edtCommonName->setText(QStringLiteral("Eva Falk"));
    dialog->btnOK->click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Could not save changes because: The name already exists.")});
    EXPECT_TRUE(dialog->isVisible());
    // While it shows, another command only says so.
    Window->actNewItem->trigger();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Complete current entry.")});
    dialog->btnCancel->click();

    // A duplicate keeps numbers and empties the names.
    SelectRows({QStringLiteral("Eve Falk")});
    Window->actCopyItem->trigger();
    // The number is the one saved with the first entry. The names are emptied because a copy in
    // the same book would otherwise clash on the common name at once.
    EXPECT_EQ(f->Mobile(), QStringLiteral("070 1"));
    EXPECT_EQ(f->GivenName(), QString());
    EXPECT_EQ(f->CommonName(), QString());
    dialog->btnCancel->click();
}

TEST_F(PhonebookAdmin, CutEntriesArePastedIntoTheFolderSelectedLater)
{
    Open(QStringLiteral("agent1"));
    Select(QStringLiteral("My contacts"));
    Window->CreateNewFolder(QStringLiteral("Team"), dynamic_cast<TQxPhonebookFolder*>(TPhonebookAdminFrm::ObjectOf(Node(QStringLiteral("My contacts")))));
    // Making a folder can move the selection to it, so the book is selected again before its list
    // is used.
    Select(QStringLiteral("My contacts"));
    for (const char* n : {"Ann", "Bo"}) {
        TPhonebookEntryAttributes v;
        v.GivenName = QString::fromLatin1(n);
        v.SN = QStringLiteral("Lind");
        TQxPhonebookEntry::CreateNew(dynamic_cast<TQxPhonebookFolder*>(TPhonebookAdminFrm::ObjectOf(Node(QStringLiteral("My contacts")))), v, std::nullopt);
    }
    // The two entries were made in the model behind the window's back; reading the node again
    // brings them into the list.
    Window->RefreshNode(Node(QStringLiteral("My contacts")));
    SelectRows({QStringLiteral("Ann Lind"), QStringLiteral("Bo Lind")});
    Key(Window->lvItems, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Window->Marks().Count(), 2);
    Select(QStringLiteral("My contacts/Team"));
    EXPECT_TRUE(Window->actPaste->isEnabled());
    // From here on the server's record holds only the paste, so the count of 2 below is one move
    // for each marked entry.
    Server.ClearReceived();
    Key(Window->tvBooks, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Calls(QStringLiteral("PhonebookMoveEntry")), 2);
    // "Team" is still selected, so the list shows its new contents without a further refresh by
    // the test. The marks are used up by the paste.
    EXPECT_EQ(ListRows(), (QStringList{QStringLiteral("Ann Lind"), QStringLiteral("Bo Lind")}));
    EXPECT_EQ(Window->Marks().Count(), 0);

    // Cancel cut, then paste: nothing moves.
    SelectRows({QStringLiteral("Ann Lind")});
    Key(Window->lvItems, Qt::Key_X, Qt::ControlModifier);
    Key(Window->lvItems, Qt::Key_Escape);
    Select(QStringLiteral("My contacts"));
    Server.ClearReceived();
    // Calls the handler directly. With no marks the paste command may be disabled, and its key
    // would then prove nothing about the handler itself.
    Window->actPasteExecute();
    EXPECT_EQ(Calls(QStringLiteral("PhonebookMoveEntry")), 0);

    // A copied entry pastes only into another book.
    Select(QStringLiteral("My contacts/Team"));
    SelectRows({QStringLiteral("Bo Lind")});
    Key(Window->lvItems, Qt::Key_C, Qt::ControlModifier);
    Select(QStringLiteral("My contacts"));
    // "Team" and "My contacts" belong to the same book, and a copied entry cannot go into the book
    // it came from.
    EXPECT_FALSE(Window->actPaste->isEnabled());
}

TEST_F(PhonebookAdmin, DeletingAsksAsTheCaseNeeds)
{
    Open(QStringLiteral("agent1"));
    Select(QStringLiteral("My contacts"));
    auto* mine = dynamic_cast<TQxPhonebookFolder*>(TPhonebookAdminFrm::ObjectOf(Node(QStringLiteral("My contacts"))));
    for (const char* n : {"A", "B", "C"}) {
        TPhonebookEntryAttributes v;
        v.GivenName = QString::fromLatin1(n);
        v.SN = QStringLiteral("Del");
        TQxPhonebookEntry::CreateNew(mine, v, std::nullopt);
    }
    Window->RefreshNode(Node(QStringLiteral("My contacts")));
    SelectRows({QStringLiteral("A Del"), QStringLiteral("B Del"), QStringLiteral("C Del")});
    // One queued answer serves all three deletions: after "yes to all" the window must not ask
    // again, so only the first entry's question is recorded.
    Boxes.QueueAnswer3(IQxDialogs::anYesToAll);
    Key(Window->lvItems, Qt::Key_Delete);
    EXPECT_EQ(Boxes.Texts(), QStringList{QStringLiteral("Do you want to delete entry A Del?")}) << "asked once";
    // What remains is the entry the simulator's data put there.
    EXPECT_EQ(ListRows(), QStringList{QStringLiteral("Eva Falk")});
    EXPECT_EQ(Calls(QStringLiteral("PhonebookDelEntry")), 3);

    // A book of the personal scope is never deleted here.
    Select(QStringLiteral("My contacts"));
    // Called directly, since the personal scope is expected to refuse here whatever the state of
    // the command. The refusal comes as a message.
    Window->actDelBookExecute();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Not authorised to delete the address book.")});
}

TEST_F(PhonebookAdmin, RenamingGoesThroughTheNameEdit)
{
    Open(QStringLiteral("agent1"));
    Select(QStringLiteral("My contacts"));
    auto* mine = dynamic_cast<TQxPhonebookFolder*>(TPhonebookAdminFrm::ObjectOf(Node(QStringLiteral("My contacts"))));
    Window->CreateNewFolder(QStringLiteral("A"), mine);
    Window->CreateNewFolder(QStringLiteral("B"), mine);
    // Each attempt starts with Select, which gives the tree the focus that F2 needs and makes the
    // right folder the current one.
    Select(QStringLiteral("My contacts/B"));
    Key(Window->tvBooks, Qt::Key_F2);
    ASSERT_TRUE(Window->edtName->isVisible());
    EXPECT_TRUE(Window->edtName->hasFocus());
    // The same limit of 30 characters as in the new-folder dialog.
    EXPECT_EQ(Window->edtName->maxLength(), 30);
    Window->edtName->clear();
    Key(Window->edtName, Qt::Key_Return);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("The name must not be empty.")});
    // An empty name is refused and the node keeps its old text, so "B" is still found under its
    // path.
    EXPECT_NE(Node(QStringLiteral("My contacts/B")), nullptr);
    Select(QStringLiteral("My contacts/B"));
    Key(Window->tvBooks, Qt::Key_F2);
    // "A" is the name of the sibling made above. The next attempt looks for "B" again, so the
    // refused rename must have left it alone.
    Window->edtName->setText(QStringLiteral("A"));
    Key(Window->edtName, Qt::Key_Return);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("The folder A already exists.")});
    Select(QStringLiteral("My contacts/B"));
    Key(Window->tvBooks, Qt::Key_F2);
    Window->edtName->setText(QStringLiteral("C"));
    Key(Window->edtName, Qt::Key_Return);
    EXPECT_EQ(Messages(), QStringList());
    EXPECT_NE(Node(QStringLiteral("My contacts/C")), nullptr);
    // Escape keeps the name.
    Select(QStringLiteral("My contacts/C"));
    Key(Window->tvBooks, Qt::Key_F2);
    Window->edtName->setText(QStringLiteral("D"));
    Key(Window->edtName, Qt::Key_Escape);
    // Looking the node up by its old path shows that the typed "D" was dropped.
    EXPECT_NE(Node(QStringLiteral("My contacts/C")), nullptr);
}

TEST_F(PhonebookAdmin, TheNewFolderDialogWantsAName)
{
    Open(QStringLiteral("agent1"));
    Select(QStringLiteral("My contacts"));
    Window->actNewFolder->trigger();
    // The function gives the single instance that the command has just shown, not a new dialog.
    TPhonebookNewFolderFrm& dialog = PhonebookNewFolderFrm();
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New folder in My contacts"));
    dialog.btnOK->click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Enter name of address book.")});
    EXPECT_TRUE(dialog.isVisible());
    // The empty name is caught in the dialog: it stays open and the server is not called.
    EXPECT_EQ(Calls(QStringLiteral("PhonebookAddFolder")), 0);
    QTest::keyClicks(dialog.edtName, QStringLiteral("Friends"));
    dialog.btnOK->click();
    // OK closes the dialog before the folder is made, so it is already hidden when the new node
    // appears.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_NE(Node(QStringLiteral("My contacts/Friends")), nullptr);
    // The new folder becomes the current node, not just a visible one.
    EXPECT_EQ(Window->tvBooks->currentItem(), Node(QStringLiteral("My contacts/Friends")));
}

TEST_F(PhonebookAdmin, AnAreaBookNamedLikeThisAreasAsksAgain)
{
    Open(QStringLiteral("pbarea"));
    Window->rbOrgArea->click();
    // New books are off in the personal scope; switching to the area scope is what enables the
    // command.
    ASSERT_TRUE(Window->actNewBook->isEnabled());
    Window->actNewBook->trigger();
    TPhonebookNewPhonebookFrm& dialog = PhonebookNewPhonebookFrm();
    ASSERT_TRUE(dialog.isVisible());
    // The user's own area already has a book of this name.
    QTest::keyClicks(dialog.edtName, QStringLiteral("South office"));
    dialog.btnOK->click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral(
                              "Could not create address book because: The name of the address book is not unique in "
                              "the organisation area.")});
    // The dialog closes before the server is asked, so being visible now means that it was shown
    // again after the refusal, with the typed name put back.
    EXPECT_TRUE(dialog.isVisible()) << "offered again";
    EXPECT_EQ(dialog.edtName->text(), QStringLiteral("South office"));
    dialog.edtName->setText(QStringLiteral("South two"));
    dialog.btnOK->click();
    EXPECT_NE(Node(QStringLiteral("South two")), nullptr);
}

TEST_F(PhonebookAdmin, ExportWritesEveryEntryBelowWithItsPath)
{
    Open(QStringLiteral("agent1"));
    Window->rbSystem->click();
    Select(QStringLiteral("Company/Sales"));
    ixotest::TempFolder folder;
    const QString file = folder.path() + QStringLiteral("/book.csv");
    // The file name is captured by value: the factory runs later, when the export asks for its
    // dialog.
    Window->ExportDialogFactory = [file] { return std::make_unique<CsvSaveDialog>(file); };
    Window->actExport->trigger();
    QFile f(file);
    // If the file is not there, the window's messages go into the failure text, as they tell why
    // the export stopped.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << Messages().join('\n').toStdString();
    const QString text = QString::fromUtf8(f.readAll());
    // The export covers the selected folder and what lies below it: a title with the scope, then
    // entries of "Sales" itself and of "Nordic", each with its full path separated by backslashes.
    EXPECT_TRUE(text.contains(QStringLiteral("System global"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Company\\Sales\\Nordic"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Carl"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("O'Brien"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Picture bytes"))) << text.toStdString();

    // A workbook typed as ".xls" is written as .xlsx; openpyxl reads the header, the titles and the rows.
    const QString typed = folder.path() + QStringLiteral("/book.xls");
    // The pattern includes the brackets: "xls" alone would also match a filter that names ".xlsx".
    Window->ExportDialogFactory = [typed] { return std::make_unique<CsvSaveDialog>(typed, QStringLiteral("(*.xls)")); };
    Window->actExport->trigger();
    const QString book = folder.path() + QStringLiteral("/book.xlsx");
    ASSERT_TRUE(QFile::exists(book)) << Messages().join('\n').toStdString();
    // The workbook is read by another program, so the test does not rely on the writer's own idea
    // of the format. The script prints one line per row with the cells joined by "|" and empty
    // cells as nothing.
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, openpyxl\n"
                                 "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                 "for row in ws.iter_rows(values_only=True):\n"
                                 "    print('|'.join('' if v is None else str(v) for v in row))\n"),
                  book});
    ASSERT_TRUE(reader.waitForFinished(60000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QStringList rows = QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // At least the scope's title, the line of column titles and the entries' rows must be there.
    // Blank lines were already dropped by the split.
    ASSERT_GE(rows.size(), 4) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("System global"))) << rows[0].toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("Path|First name|Surname|Username|Work|Exchange|Mobile|Home|Pager|Fax|Email|"
                                             "Common Name|Title|Notes|Company/Organisation|Department|Address|PO Box|"
                                             "Postal code|Town|Country|Picture bytes")))
        << rows.join('\n').toStdString();
    // Exactly one row may hold the name: no entry is exported twice when a folder below the
    // selected one is walked.
    const QStringList sean = rows.filter(QStringLiteral("O'Brien"));
    ASSERT_EQ(sean.size(), 1);
    EXPECT_TRUE(sean[0].startsWith(QStringLiteral("Company\\Sales\\Nordic|Sean|O'Brien|"))) << sean[0].toStdString();
    EXPECT_TRUE(sean[0].endsWith(QStringLiteral("|0"))) << "no photo: 0 bytes";
}

TEST_F(PhonebookAdmin, DragsGoOnlyWhereTheObjectsMayGo)
{
    Open(QStringLiteral("agent1"));
    Window->rbSystem->click();
    // The nodes below are fetched only when their parent opens, so both levels are expanded before
    // the pointers are taken.
    Node(QStringLiteral("Company"))->setExpanded(true);
    Node(QStringLiteral("Company/Sales"))->setExpanded(true);
    // Opening "Company" reports its full folder; that message is of no interest here.
    Messages();
    QTreeWidgetItem* sales = Node(QStringLiteral("Company/Sales"));
    QTreeWidgetItem* nordic = Node(QStringLiteral("Company/Sales/Nordic"));
    QTreeWidgetItem* company = Node(QStringLiteral("Company"));
    QTreeWidgetItem* suppliers = Node(QStringLiteral("Company/Suppliers"));
    // A folder: not on itself, its parent or below itself.
    Window->PrepareDrag(sales, false);
    EXPECT_FALSE(Window->DropAccepted(sales));
    EXPECT_FALSE(Window->DropAccepted(company));
    EXPECT_FALSE(Window->DropAccepted(nordic));
    EXPECT_TRUE(Window->DropAccepted(suppliers));
    // Within a book the drop menu offers no copy.
    Window->PrepareDropMenu(suppliers);
    // "Sales" and "Suppliers" are in the same book, and copying a folder by drop is only for
    // another book.
    EXPECT_FALSE(Window->pmiDropCopy->isEnabled());
    Window->EndDrag();
    // A left drop of a folder moves it and its node.
    Window->PrepareDrag(nordic, false);
    Window->DropOn(suppliers, false, QPoint());
    EXPECT_NE(Node(QStringLiteral("Company/Suppliers/Nordic")), nullptr);
    EXPECT_EQ(Node(QStringLiteral("Company/Sales/Nordic")), nullptr);
    Window->EndDrag();
    // Once more, onto the book, which is then read again (freeing what it held): one node for the
    // moved folder, of a live one, which selects.
    Window->PrepareDrag(Node(QStringLiteral("Company/Suppliers/Nordic")), false);
    Window->DropOn(company, false, QPoint());
    Window->EndDrag();
    EXPECT_EQ(Node(QStringLiteral("Company/Suppliers/Nordic")), nullptr);
    // Frees and reads again everything below the book. A node left over from before the move would
    // now point to freed memory, which NodesWithoutTheirObjects reports without touching it.
    Window->RefreshNode(company);
    Messages();
    EXPECT_EQ(NodesWithoutTheirObjects(), QStringList());
    Select(QStringLiteral("Company/Nordic"));
    // The moved folder brought its two entries along.
    EXPECT_EQ(ListRows().size(), 2);
    // Entries: every selected one must accept the node; a left drop moves them.
    Select(QStringLiteral("Company/Sales"));
    SelectRows({QStringLiteral("Carl Dahl")});
    // With no node given, the drag carries the entries selected in the list.
    Window->PrepareDrag(nullptr, false);
    // An entry may not be dropped on the folder it is already in, but may go to the book above.
    EXPECT_FALSE(Window->DropAccepted(Node(QStringLiteral("Company/Sales"))));
    EXPECT_TRUE(Window->DropAccepted(company));
    Server.ClearReceived();
    Window->DropOn(company, false, QPoint());
    EXPECT_EQ(Calls(QStringLiteral("PhonebookMoveEntry")), 1);
    // "Sales" is still selected and held only this one entry directly, so its list is now empty.
    EXPECT_EQ(ListRows(), QStringList());
    Window->EndDrag();
}

} // namespace

TEST_F(PhonebookAdmin, IconsAndListShowTheSameEntriesWithTheirSelectionMarksSortAndTip)
{
    Open(QStringLiteral("agent1"));
    Select(QStringLiteral("My contacts"));
    for (const char* n : {"Ann", "Bo"}) {
        TPhonebookEntryAttributes v;
        v.GivenName = QString::fromLatin1(n);
        v.SN = QString::fromLatin1(n) + QStringLiteral("sson");
        TQxPhonebookEntry::CreateNew(dynamic_cast<TQxPhonebookFolder*>(
                                         TPhonebookAdminFrm::ObjectOf(Node(QStringLiteral("My contacts")))),
                                     v, std::nullopt);
    }
    Window->RefreshNode(Node(QStringLiteral("My contacts")));
    EXPECT_TRUE(Window->pmiDetailed->isChecked());
    // The order is set in the detailed list; the icons have no column heads and must follow it.
    Window->SortColumn(-2); // surname, descending
    Window->pmiIcons->trigger();
    EXPECT_TRUE(Window->pmiIcons->isChecked());
    EXPECT_FALSE(Window->pmiDetailed->isChecked());
    EXPECT_TRUE(Window->lvIcons->isVisible());
    EXPECT_FALSE(Window->lvItems->isVisible());
    EXPECT_EQ(Window->lvIcons->viewMode(), QListView::IconMode);
    // The same rows in the same (sorted) order, each shown by its common name with its picture.
    QAbstractItemModel* model = Window->lvIcons->model();
    // Both views are held to the same number and order of rows, which the index lookup below
    // depends on: row i of the model is item i of the list.
    ASSERT_EQ(model->rowCount(), Window->lvItems->topLevelItemCount());
    ASSERT_GE(model->rowCount(), 2);
    for (int i = 0; i < model->rowCount(); ++i) {
        EXPECT_EQ(model->index(i, 0).data().toString(), Window->lvItems->topLevelItem(i)->text(0));
        EXPECT_FALSE(model->index(i, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    }
    // Descending by surname means that the first surname is not less than the second.
    EXPECT_GE(Window->lvItems->topLevelItem(0)->text(2).localeAwareCompare(
                  Window->lvItems->topLevelItem(1)->text(2)),
              0);

    // A click in the icons selects the entry for the actions; the tip and Ctrl+X work there.
    QTreeWidgetItem* ann = Row(QStringLiteral("Ann Annsson"));
    ASSERT_NE(ann, nullptr);
    const QModelIndex annIndex = model->index(Window->lvItems->indexOfTopLevelItem(ann), 0);
    // visualRect can lie outside the visible part; scrolling there first makes the point
    // clickable.
    Window->lvIcons->scrollTo(annIndex);
    const QPoint at = Window->lvIcons->visualRect(annIndex).center();
    QTest::mouseClick(Window->lvIcons->viewport(), Qt::LeftButton, {}, at);
    // The click went to the icons, but the selection is read from the hidden list: the two share
    // it, and the commands work from it.
    EXPECT_EQ(Window->lvItems->selectedItems(), QList<QTreeWidgetItem*>{ann});
    EXPECT_TRUE(Window->actEditItem->isEnabled());
    // A real tip waits for the mouse to rest, so the event is built by hand and sent to the
    // viewport, whose coordinates the point is in.
    QHelpEvent help(QEvent::ToolTip, at, Window->lvIcons->viewport()->mapToGlobal(at));
    QApplication::sendEvent(Window->lvIcons->viewport(), &help);
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Surname: Annsson")))
        << QToolTip::text().toStdString();
    QToolTip::hideText();
    Key(Window->lvIcons, Qt::Key_X, Qt::ControlModifier);
    ASSERT_EQ(Window->Marks().Count(), 1);
    // Cut entries are drawn half transparent: alpha 128 of 255.
    EXPECT_EQ(annIndex.data(Qt::ForegroundRole).value<QBrush>().color().alpha(), 128);

    // "List", then back to "Detailed list": the mark and the selection stay.
    Window->pmiList->trigger();
    EXPECT_EQ(Window->lvIcons->viewMode(), QListView::ListMode);
    EXPECT_TRUE(Window->lvIcons->isVisible());
    Window->pmiDetailed->trigger();
    EXPECT_TRUE(Window->lvItems->isVisible());
    EXPECT_FALSE(Window->lvIcons->isVisible());
    EXPECT_EQ(Window->lvItems->selectedItems(), QList<QTreeWidgetItem*>{ann});
    // The mark was set while the icons were shown, and the detailed list draws it as well.
    EXPECT_EQ(ann->foreground(1).color().alpha(), 128);
}

// What the server refuses across books: the window's message with the server's reason in it, the
// tree and the list as they were.
TEST_F(PhonebookAdmin, MovesIntoAnotherBookAreRefusedAndChangeNothing)
{
    Open(QStringLiteral("agent1"));
    TQxPhonebookRootFolder::CreateNew(QString(), QStringLiteral("Team"), ptUser, true);
    // The second book was made through the model; a new window reads the list of books afresh and
    // so has a node for it.
    Window.reset();
    Open(QStringLiteral("agent1"));
    ASSERT_NE(Node(QStringLiteral("Team")), nullptr);
    Select(QStringLiteral("My contacts"));
    Window->CreateNewFolder(QStringLiteral("Crew"),
                            dynamic_cast<TQxPhonebookFolder*>(TPhonebookAdminFrm::ObjectOf(Node(QStringLiteral("My contacts")))));
    Select(QStringLiteral("My contacts"));

    // A cut entry pasted into the other book.
    SelectRows({QStringLiteral("Eva Falk")});
    Key(Window->lvItems, Qt::Key_X, Qt::ControlModifier);
    Select(QStringLiteral("Team"));
    // A cut mark may be pasted anywhere as far as the window knows; the refusal comes from the
    // server.
    ASSERT_TRUE(Window->actPaste->isEnabled());
    Key(Window->tvBooks, Qt::Key_V, Qt::ControlModifier);
    // The expected text is put together from the window's sentence and the text for result 4 of
    // this call, then passed through Shown, because the dialog's text edit changes the line
    // breaks.
    const QString entryText = QStringLiteral("An attempt to copy Eva Falk to Team failed because: \n\r")
                              + GetSPErrorText(QStringLiteral("PhonebookMoveEntry"), 4);
    EXPECT_EQ(Messages(), QStringList{Shown(entryText)});
    // "Team" is selected and still empty; the check after the next selection shows that the entry
    // never left its folder.
    EXPECT_EQ(ListRows(), QStringList());
    Select(QStringLiteral("My contacts"));
    EXPECT_EQ(ListRows(), QStringList{QStringLiteral("Eva Falk")});
    // Takes the mark off again, so that the failed cut plays no part in the folder case below.
    Key(Window->lvItems, Qt::Key_Escape);

    // A folder dropped onto the other book.
    Window->PrepareDrag(Node(QStringLiteral("My contacts/Crew")), false);
    ASSERT_TRUE(Window->DropAccepted(Node(QStringLiteral("Team")))) << "the server, not the window, knows the books";
    Window->DropOn(Node(QStringLiteral("Team")), false, QPoint());
    Window->EndDrag();
    const QString folderText = QStringLiteral("An attempt to transfer Crew to Team failed because: \n\r")
                               + GetSPErrorText(QStringLiteral("PhonebookMoveFolder"), 4);
    EXPECT_EQ(Messages(), QStringList{Shown(folderText)});
    // A drop moves the node only when the server has agreed, so after the refusal it must be found
    // at the old path and not at the new one.
    EXPECT_NE(Node(QStringLiteral("My contacts/Crew")), nullptr);
    EXPECT_EQ(Node(QStringLiteral("Team/Crew")), nullptr);
}

TEST_F(PhonebookAdmin, DeletingAFolderOrBookTheServerCannotDelete)
{
    Open(QStringLiteral("agent1"));
    Window->rbSystem->click();
    Node(QStringLiteral("Company"))->setExpanded(true);
    // Throws away the message about the full folder that expanding the book brings.
    Messages();
    // A folder with entries stays, with the server's reason.
    Select(QStringLiteral("Company/Sales"));
    // The answer is queued first, because the question comes up while the key is being handled.
    Boxes.QueueAnswer(true);
    Key(Window->tvBooks, Qt::Key_Delete);
    EXPECT_EQ(Boxes.Texts(), QStringList{QStringLiteral("Do you want to delete the folder Sales?")});
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Could not delete the folder Sales because: ")
                                      + GetSPErrorText(QStringLiteral("PhonebookDelFolder"), 2)});
    EXPECT_NE(Node(QStringLiteral("Company/Sales")), nullptr);

    // A folder deleted elsewhere: said so, and its parent read again without it.
    Window->rbPersonal->click();
    Select(QStringLiteral("My contacts"));
    Window->CreateNewFolder(QStringLiteral("Old"),
                            dynamic_cast<TQxPhonebookFolder*>(TPhonebookAdminFrm::ObjectOf(Node(QStringLiteral("My contacts")))));
    // The number is taken while the folder is still there; the call below needs it to delete the
    // folder past the window.
    const int old = dynamic_cast<TQxPhonebookFolder*>(TPhonebookAdminFrm::ObjectOf(Node(QStringLiteral("My contacts/Old"))))->FolderId();
    Conn->PhonebookDelFolder(QStringLiteral("agent1"), old);
    // The node still stands, since the window has not heard of the deletion. Only its own attempt
    // to delete brings the server's answer that the folder is gone.
    Select(QStringLiteral("My contacts/Old"));
    Boxes.QueueAnswer(true);
    Window->actDelFolderExecute();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("The folder Old does not exist.")});
    EXPECT_EQ(Node(QStringLiteral("My contacts/Old")), nullptr);
    Window.reset();

    // A book deleted elsewhere is dropped without a word.
    Open(QStringLiteral("pbglobal"));
    Window->rbSystem->click();
    ASSERT_NE(Node(QStringLiteral("Company")), nullptr);
    // Another client's deletion is played by calling the server directly.
    Conn->PhonebookDel(QStringLiteral("pbglobal"), 1);
    Select(QStringLiteral("Company"));
    // Selecting a book the server no longer has may bring messages of its own; they are dropped,
    // so that the check below covers only the deletion.
    Messages();
    Boxes.QueueAnswer(true);
    Window->actDelBookExecute();
    // The user wanted the book gone and it is, so there is nothing to report: the node simply
    // disappears.
    EXPECT_EQ(Messages(), QStringList());
    EXPECT_EQ(Node(QStringLiteral("Company")), nullptr);
}

TEST_F(PhonebookAdmin, AnAreaBookNamedLikeAnotherAreasIsRefusedWithItsText)
{
    Open(QStringLiteral("pbarea"));
    Window->rbOrgArea->click();
    Window->actNewBook->trigger();
    TPhonebookNewPhonebookFrm& dialog = PhonebookNewPhonebookFrm();
    // This name is taken by a book of another area. The server answers with 9 here, not with the 8
    // it gives for a name used in the user's own area.
    QTest::keyClicks(dialog.edtName, QStringLiteral("Head office"));
    dialog.btnOK->click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Could not create address book because: ")
                                      + GetSPErrorText(QStringLiteral("PhonebookAdd"), 9)});
    // The dialog was closed by OK and stays closed, unlike after result 8, where it comes back
    // with the typed name.
    EXPECT_FALSE(dialog.isVisible()) << "only this area's name (8) offers the dialog again";
    EXPECT_EQ(Node(QStringLiteral("Head office")), nullptr);
}

// The keys of the list and the tree, one row each.
TEST_F(PhonebookAdmin, KeysOfTheListAndTheTree)
{
    Open(QStringLiteral("agent1"));
    Select(QStringLiteral("My contacts"));
    auto* mine = dynamic_cast<TQxPhonebookFolder*>(TPhonebookAdminFrm::ObjectOf(Node(QStringLiteral("My contacts"))));
    // One folder and one entry are enough: the list rows work on the entry, the tree rows on the
    // folder.
    Window->CreateNewFolder(QStringLiteral("Crew"), mine);
    TPhonebookEntryAttributes v;
    v.GivenName = QStringLiteral("Bo");
    v.SN = QStringLiteral("Lind");
    TQxPhonebookEntry::CreateNew(mine, v, std::nullopt);
    // What names the row in failure texts, InList picks the widget that gets the key, and Check
    // runs right after the key.
    struct Row {
        const char* What;
        bool InList;
        int Key;
        Qt::KeyboardModifiers Mods;
        std::function<void()> Check;
    };
    // The checks capture the fixture by reference and run within this test. Each one that opens a
    // dialog or an edit closes it again, because an open entry dialog would block the commands of
    // later rows.
    const std::vector<Row> rows = {
        {"Insert in the list: a new entry", true, Qt::Key_Insert, Qt::NoModifier,
         [&] {
             ASSERT_NE(Window->EntryForm(), nullptr);
             EXPECT_TRUE(Window->EntryForm()->isVisible());
             EXPECT_EQ(Window->EntryForm()->windowTitle(), QStringLiteral("New entry in My contacts"));
             Window->EntryForm()->btnCancel->click();
         }},
        {"Enter in the list: the selected entry edited", true, Qt::Key_Return, Qt::NoModifier,
         [&] {
             ASSERT_NE(Window->EntryForm(), nullptr);
             EXPECT_EQ(Window->EntryForm()->windowTitle(), QStringLiteral("Edit entry"));
             EXPECT_EQ(Window->EntryForm()->EntryAttributes->GivenName(), QStringLiteral("Bo"));
             Window->EntryForm()->btnCancel->click();
         }},
        {"Ctrl+A in the list: every entry selected", true, Qt::Key_A, Qt::ControlModifier,
         [&] { EXPECT_EQ(Window->lvItems->selectedItems().size(), Window->lvItems->topLevelItemCount()); }},
        {"Ctrl+X then Esc in the list: the cut cancelled", true, Qt::Key_X, Qt::ControlModifier,
         [&] {
             EXPECT_EQ(Window->Marks().Count(), 1);
             Key(Window->lvItems, Qt::Key_Escape);
             EXPECT_EQ(Window->Marks().Count(), 0);
         }},
        {"Delete in the list: the entry's question", true, Qt::Key_Delete, Qt::NoModifier,
         [&] { EXPECT_EQ(Boxes.Texts(), QStringList{QStringLiteral("Do you want to delete entry Bo Lind?")}); }},
        {"Delete in the tree: the folder's question", false, Qt::Key_Delete, Qt::NoModifier,
         [&] { EXPECT_EQ(Boxes.Texts(), QStringList{QStringLiteral("Do you want to delete the folder Crew?")}); }},
        {"F2 in the tree: the name edit", false, Qt::Key_F2, Qt::NoModifier,
         [&] {
             EXPECT_TRUE(Window->edtName->isVisible());
             Key(Window->edtName, Qt::Key_Escape);
             EXPECT_FALSE(Window->edtName->isVisible());
         }},
        {"F5 in the tree: the node read again", false, Qt::Key_F5, Qt::NoModifier,
         [&] { EXPECT_GE(Opens(QStringLiteral("PhonebookGetFolderContentProvider")), 1); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.What);
        // Gives each row the same start and, the first time, brings the entry made through the
        // model into the list.
        Window->RefreshNode(Node(QStringLiteral("My contacts")));
        if (r.InList) {
            Select(QStringLiteral("My contacts"));
            SelectRows({QStringLiteral("Bo Lind")});
        } else {
            // F5 is tried on the book, the other tree keys on the folder. No answer is queued for
            // the Delete rows, and the F2 row needs the folder to be still there afterwards.
            Select(r.Key == Qt::Key_F5 ? QStringLiteral("My contacts") : QStringLiteral("My contacts/Crew"));
        }
        // Questions and calls of the row before must not count for this one.
        Boxes.Clear();
        Server.ClearReceived();
        // The cast gives both branches of the conditional a common type.
        Key(r.InList ? static_cast<QWidget*>(Window->lvItems) : Window->tvBooks, r.Key, r.Mods);
        r.Check();
        Messages();
    }

    // On the search page the actions' keys do nothing.
    Window->pgcTreeSearch->setCurrentWidget(Window->tbsSearch);
    Boxes.Clear();
    Key(Window->tbsSearch, Qt::Key_Insert);
    // The dialog exists once a row above has opened it, so either no dialog or a hidden one will
    // do.
    EXPECT_TRUE(Window->EntryForm() == nullptr || !Window->EntryForm()->isVisible());
}

// A folder cut and pasted by keys (no drop target, no context menu) or through the context menu's
// target: its node moves with it, and refreshing the destination (which frees and reads again what
// it holds) leaves no node of the old place behind.
TEST_F(PhonebookAdmin, AFolderCutAndPastedMovesItsNodeAndNoNodeOutlivesItsFolder)
{
    Open(QStringLiteral("agent1"));
    Select(QStringLiteral("My contacts"));
    Window->CreateNewFolder(QStringLiteral("A"), FolderAt(QStringLiteral("My contacts")));
    Window->CreateNewFolder(QStringLiteral("B"), FolderAt(QStringLiteral("My contacts")));
    // "Inner" is there to show that a folder moves with all that lies below it.
    Window->CreateNewFolder(QStringLiteral("Inner"), FolderAt(QStringLiteral("My contacts/A")));
    AddEntry(QStringLiteral("My contacts/A"), "Ann", "Lind");
    // Reading the book again replaces the folder objects, so the steps after it work by path and
    // keep no pointer from before.
    Window->RefreshNode(Node(QStringLiteral("My contacts")));
    Select(QStringLiteral("My contacts/A"));
    ASSERT_NE(Node(QStringLiteral("My contacts/A/Inner")), nullptr);

    // Keys: Ctrl+X on the folder, another folder selected, Ctrl+V.
    Select(QStringLiteral("My contacts/A"));
    Key(Window->tvBooks, Qt::Key_X, Qt::ControlModifier);
    ASSERT_EQ(Window->Marks().Count(), 1);
    Select(QStringLiteral("My contacts/B"));
    ASSERT_TRUE(Window->actPaste->isEnabled());
    Server.ClearReceived();
    Key(Window->tvBooks, Qt::Key_V, Qt::ControlModifier);
    // One call moves the whole folder; its entry and its inner folder need none of their own.
    EXPECT_EQ(Calls(QStringLiteral("PhonebookMoveFolder")), 1);
    EXPECT_EQ(Messages(), QStringList());
    EXPECT_EQ(Node(QStringLiteral("My contacts/A")), nullptr) << "no node left at the old place";
    // Every node must now match an object in its parent's folder, at the old place as well as the
    // new one.
    EXPECT_EQ(NodesWithoutTheirObjects(), QStringList());
    // The moved folder selected at its new place shows what it holds.
    Node(QStringLiteral("My contacts/B"))->setExpanded(true);
    Select(QStringLiteral("My contacts/B/A"));
    EXPECT_EQ(ListRows(), QStringList{QStringLiteral("Ann Lind")});
    Node(QStringLiteral("My contacts/B/A"))->setExpanded(true);
    EXPECT_NE(Node(QStringLiteral("My contacts/B/A/Inner")), nullptr);

    // The context menu's target: the folder goes back under the book, its node with it.
    Key(Window->tvBooks, Qt::Key_X, Qt::ControlModifier);
    Select(QStringLiteral("My contacts"));
    // As the tree's context menu opens on the node: its paste works on the menu's target.
    Window->PreparePopup();
    ASSERT_TRUE(Window->actPaste->isEnabled());
    Window->actPaste->trigger();
    EXPECT_EQ(Messages(), QStringList());
    EXPECT_NE(Node(QStringLiteral("My contacts/A")), nullptr);
    EXPECT_EQ(Node(QStringLiteral("My contacts/B/A")), nullptr);
    EXPECT_EQ(NodesWithoutTheirObjects(), QStringList());
    // F5 on the book reads it again: still one node per folder, each of a live one.
    Key(Window->tvBooks, Qt::Key_F5);
    // One more reading frees what the window held. Had a node kept its old object, it would show
    // up here.
    EXPECT_EQ(NodesWithoutTheirObjects(), QStringList());
    Select(QStringLiteral("My contacts/A"));
    EXPECT_EQ(ListRows(), QStringList{QStringLiteral("Ann Lind")});
}

// Deleting a folder frees everything it held: a mark on an entry inside it goes with it, so a
// later paste copies nothing (the server held the folder empty: its entry was taken elsewhere).
TEST_F(PhonebookAdmin, DeletingAFolderForgetsTheMarksOfWhatItHeld)
{
    Open(QStringLiteral("agent1"));
    Select(QStringLiteral("My contacts"));
    Window->CreateNewFolder(QStringLiteral("Old"), FolderAt(QStringLiteral("My contacts")));
    AddEntry(QStringLiteral("My contacts/Old"), "Ann", "Lind");
    Window->RefreshNode(Node(QStringLiteral("My contacts")));
    Select(QStringLiteral("My contacts/Old"));
    SelectRows({QStringLiteral("Ann Lind")});
    // A copy mark is used, as it would outlive a paste, and it refers to an entry object that the
    // folder owns.
    Key(Window->lvItems, Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(Window->Marks().Count(), 1);
    // Elsewhere the entry went: the server holds the folder empty and lets it be deleted.
    Server.Db().Exec(QStringLiteral("DELETE FROM phonebook_entries WHERE givenName = 'Ann' AND sn = 'Lind'"));
    // The database changed but the window's objects did not: the folder still holds the entry in
    // memory, and with it the marked object.
    Select(QStringLiteral("My contacts/Old"));
    Boxes.QueueAnswer(true);
    Key(Window->tvBooks, Qt::Key_Delete);
    EXPECT_EQ(Messages(), QStringList());
    ASSERT_EQ(Node(QStringLiteral("My contacts/Old")), nullptr);
    // The deletion frees the entry, and a mark left behind would point to freed memory.
    EXPECT_EQ(Window->Marks().Count(), 0) << "the mark of the entry inside went with the folder";
    EXPECT_EQ(NodesWithoutTheirObjects(), QStringList());
    Server.ClearReceived();
    // Called directly, so that the handler runs even if the command is disabled. The count of copy
    // calls since the clearing must stay 0.
    Window->actPasteExecute();
    EXPECT_EQ(Calls(QStringLiteral("PhonebookCopyEntry")), 0);
}

} // namespace PhonebookAdminTestFile
