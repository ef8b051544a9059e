// The address-book objects against the simulated application server over the real link: what
// each call sends, what a failure leaves, and the rules the windows rely on.
#include "agent/model/QxPhonebookEntryU.h"
#include "agent/model/QxPhonebookListU.h"
#include "agent/model/QxPhonebookSearchEntriesU.h"
#include "agent/model/tests/ModelFixture.h"
#include "sim/appserver/SimPhonebook.h"

#include "QxCommon/ErrorCodesU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/SystemU.h"

#include <functional>

// This file's own names, apart from those of the test files compiled with it.
namespace PhonebookModelTestFile {

namespace {

// Drives the address-book classes over a live link and compares three things: the objects in
// memory, the calls the server recorded and the rows in its database. A test usually builds a list
// for one scope, takes a book from it with FindPhonebook, reads a folder with GetContent and then
// works on the objects found there. The helpers keep this short: Code turns a database error into
// its number, Names and SubFolder look into a folder already read. Server data changed by one step
// stays changed for the later steps of the same test, so their order matters.
class PhonebookModel : public ModelFixture {
protected:
    // The session user has to match the agent registered on the link. The list constructors take
    // no user, and a test that switches agent sets both.
    void SetUp() override
    {
        ModelFixture::SetUp();
        Session.User = QStringLiteral("agent1");
    }

    // The database code a call raised (0: none).
    static int Code(const std::function<void()>& Call)
    {
        // Only database errors become a number. Another exception, such as EConvertError, passes
        // through and fails the test instead of looking like a code.
        try {
            Call();
        } catch (const EQxDatabaseException& x) {
            return x.ErrorCode();
        }
        return 0;
    }
    // Matches whole log entries, so counting "PhonebookChange" does not pick up a longer method
    // name that begins the same way.
    int Calls(const QString& Method) const { return int(Server.Received().count(QStringLiteral("call ") + Method)); }

    // agent1's own book (main folder 3) and the system book "Company" (main folder 1).
    std::unique_ptr<TQxPhonebookList> Personal() { return std::make_unique<TQxPhonebookList>(QString(), ptUser); }
    // The book and folder pointers that tests take from a list are plain pointers, so the list is
    // kept in a local variable for as long as they are used.
    std::unique_ptr<TQxPhonebookList> System() { return std::make_unique<TQxPhonebookList>(QString(), ptSystem); }

    // Keeps the order of the contents, so comparing with a literal list checks the sorting as well
    // as the names.
    static QStringList Names(const TQxPhonebookFolder& F)
    {
        QStringList l;
        for (TQxObject* o : F.Contents())
            l << o->DisplayText();
        return l;
    }
    // Looks at direct children already in memory and does not ask the server, so GetContent must
    // have run on the folder first. Entries fail the cast and are passed over; null means that no
    // subfolder has the name.
    static TQxPhonebookFolder* SubFolder(TQxPhonebookFolder& F, const QString& Name)
    {
        for (TQxObject* o : F.Contents())
            if (auto* f = dynamic_cast<TQxPhonebookFolder*>(o); f && f->GuiName() == Name)
                return f;
        return nullptr;
    }
};

TEST_F(PhonebookModel, ScopesListTheBooksTheAgentReadsInTheServersOrder)
{
    EXPECT_EQ(Personal()->ToStringList(), QStringList{QStringLiteral("My contacts")});
    // A list for one area holds that area's books. Each points back to its list, and here its
    // stamp is -1, while the parameterless list below brings the server's stamps.
    auto area = std::make_unique<TQxPhonebookList>(QStringLiteral("South"), ptOrgArea);
    ASSERT_EQ(area->Count(), 1);
    auto* south = static_cast<TQxPhonebookRootFolder*>(area->Objects(0));
    EXPECT_EQ(south->List, area.get());
    EXPECT_EQ(south->Timestamp(), -1);
    EXPECT_TRUE(south->AnalyzeNumbers());
    // The parameterless list: the server's books for the agent, with their stamps.
    TQxPhonebookList current;
    EXPECT_EQ(current.Scope(), ptUser);
    // The list keeps the order received: "My contacts" stands before "Head office", which sorting
    // by name would reverse.
    EXPECT_EQ(current.ToStringList(), (QStringList{QStringLiteral("Company"), QStringLiteral("My contacts"),
                                                   QStringLiteral("Head office"), QStringLiteral("South office"),
                                                   QStringLiteral("North office")}));
    EXPECT_EQ(current.FindPhonebook(2)->Timestamp(), 1);
    EXPECT_EQ(current.FindPhonebook(99), nullptr);
    // True while at least one book is unvisited. New books start unvisited, so all of them must be
    // marked before the answer turns False.
    EXPECT_TRUE(current.HasNotVisited());
    for (TQxObject* o : current)
        static_cast<TQxPhonebookRootFolder*>(o)->SetVisited(true);
    EXPECT_FALSE(current.HasNotVisited());
    current.SetAllNotVisited();
    EXPECT_TRUE(current.HasNotVisited());
    // A failing call builds no list: an unknown scope, an area of no access (refused).
    EXPECT_THROW(TQxPhonebookList(QString(), static_cast<TPhonebookType>(7)), EConvertError);
    // Both the session and the link change to the other agent; the two refusals below are judged
    // by that agent's rights.
    Session.User = QStringLiteral("pbarea");
    ASSERT_EQ(Register(QStringLiteral("pbarea"), QStringLiteral("sso-pbarea")), QStringLiteral("ok"));
    // The codes tell the cases apart: 1 is an area the agent may not read, 4 an area that does not
    // exist.
    EXPECT_EQ(Code([] { TQxPhonebookList(QStringLiteral("North"), ptOrgArea); }), 1);
    EXPECT_EQ(Code([] { TQxPhonebookList(QStringLiteral("Nowhere"), ptOrgArea); }), 4);
}

TEST_F(PhonebookModel, UnknownTypeIsAConvertError)
{
    // The value lies outside the known scopes, so turning it into text raises instead of sending
    // the server a made-up word.
    try {
        PhonebookTypeToText(static_cast<TPhonebookType>(3));
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unknown TPhoneBookType"));
    }
}

// A folder shows 200 objects: the 201st read is dropped and the answer is False until refreshed.
TEST_F(PhonebookModel, AFolderShowsTwoHundredObjects)
{
    auto books = System();
    auto* company = books->FindPhonebook(1);
    // Reading the book's main folder comes first, because SubFolder finds nothing in a folder that
    // was not read.
    ASSERT_TRUE(company->GetContent());
    TQxPhonebookFolder* suppliers = SubFolder(*company, QStringLiteral("Suppliers"));
    ASSERT_NE(suppliers, nullptr);
    // False does not mean an empty folder: 200 objects are loaded and can be shown, and the answer
    // says that there were more.
    EXPECT_FALSE(suppliers->GetContent());
    EXPECT_EQ(suppliers->Contents().Count(), 200);
    // One open for the book's main folder and one for Suppliers. The repeated GetContent below
    // leaves the count at 2.
    EXPECT_EQ(Opens(QStringLiteral("PhonebookGetFolderContentProvider")), 2);
    EXPECT_FALSE(suppliers->GetContent()) << "the verdict repeats without a new read";
    EXPECT_EQ(Opens(QStringLiteral("PhonebookGetFolderContentProvider")), 2);
    // Sorted by display text: the last one by name went.
    EXPECT_EQ(suppliers->Contents().Objects(199)->DisplayText(), QStringLiteral(" Supplier 200"));
    // Deleted behind the model's back, which takes the folder from 201 entries to 200. The model
    // notices only because RefreshContent reads again.
    Server.Db().Exec(QStringLiteral("DELETE FROM phonebook_entries WHERE entry_id = 1201"));
    suppliers->RefreshContent();
    EXPECT_EQ(suppliers->Contents().Count(), 200);
    EXPECT_TRUE(suppliers->GetContent()) << "exactly 200: all of them";
}

TEST_F(PhonebookModel, GeneratedFoldersReadLikeAnyOther)
{
    // Makes "Bulk" under main folder 3, with three subfolders of 201 entries, one above what a
    // folder shows. It happens before the list is built, so the model meets the folders as
    // ordinary server data.
    const auto made = simappserver::GeneratePhonebookFolders(Server.Db(), 3, QStringLiteral("Bulk"), 3, 201);
    ASSERT_EQ(made.SubFolders.size(), 3u);
    auto books = Personal();
    auto* mine = books->FindPhonebook(2);
    ASSERT_TRUE(mine->GetContent());
    TQxPhonebookFolder* bulk = SubFolder(*mine, QStringLiteral("Bulk"));
    ASSERT_NE(bulk, nullptr);
    ASSERT_TRUE(bulk->GetContent());
    EXPECT_EQ(Names(*bulk), (QStringList{QStringLiteral("Sub 01"), QStringLiteral("Sub 02"), QStringLiteral("Sub 03")}));
    TQxPhonebookFolder* sub = SubFolder(*bulk, QStringLiteral("Sub 02"));
    EXPECT_FALSE(sub->GetContent()) << "201 entries: one too many to show";
    EXPECT_EQ(sub->Contents().Objects(0)->DisplayText(), QStringLiteral("Given001 Sur001"));
    // The book's change stamp is 2 after 3 x 201 = 603 new entries, so it does not count entries.
    EXPECT_EQ(Server.Db().Scalar(QStringLiteral("SELECT last_changed FROM phonebooks WHERE phonebook_id = 2")).toInt(), 2);
    // A name taken under the parent: nothing is made.
    const QVariant before = Server.Db().Scalar(QStringLiteral("SELECT COUNT(*) FROM phonebook_folders"));
    EXPECT_THROW(simappserver::GeneratePhonebookFolders(Server.Db(), 3, QStringLiteral("Bulk"), 1, 1),
                 simappserver::ESimDbError);
    EXPECT_THROW(simappserver::GeneratePhonebookFolders(Server.Db(), 999, QStringLiteral("X"), 1, 1),
                 simappserver::ESimDbError);
    EXPECT_EQ(Server.Db().Scalar(QStringLiteral("SELECT COUNT(*) FROM phonebook_folders")), before);
}

TEST_F(PhonebookModel, EntriesAreMadeChangedAndReadOnlyAfterTheServerAgreed)
{
    auto books = Personal();
    auto* mine = books->FindPhonebook(2);
    ASSERT_TRUE(mine->GetContent());
    // The common name is left empty on purpose, so the entry gets it from given name and surname.
    TPhonebookEntryAttributes v;
    v.SN = QStringLiteral("Lind");
    v.GivenName = QStringLiteral("Ola");
    v.PhoneNo = QStringLiteral("+46 8 1");
    // CreateNew stores the entry on the server and also puts it into the folder's contents, so the
    // folder needs no new read. The entry counts as fetched because its values are already known.
    TQxPhonebookEntry* ola = TQxPhonebookEntry::CreateNew(mine, v, QByteArray("GIF89a"));
    EXPECT_EQ(ola->CommonName(), QStringLiteral("Ola Lind")) << "an empty common name is the two names";
    EXPECT_EQ(ola->StoredCommonName(), QStringLiteral("Ola Lind"));
    EXPECT_TRUE(ola->HasFetchedFromDB());
    EXPECT_EQ(Names(*mine), (QStringList{QStringLiteral("Eva Falk"), QStringLiteral("Ola Lind")}));
    // A change to a name the book holds fails and changes nothing.
    TPhonebookEntryAttributes clash = v;
    clash.CN = QStringLiteral("Eva Falk");
    clash.Mobile = QStringLiteral("+46 70 9");
    // The same clash has different numbers for different calls: 3 when changing an entry, 4 when
    // adding one.
    EXPECT_EQ(Code([&] { ola->Change(clash, std::nullopt); }), 3);
    // The clashing values also carried a mobile number. That it is still empty shows that the
    // object takes new values only after the server has accepted them.
    EXPECT_EQ(ola->Mobile(), QString());
    EXPECT_EQ(ola->Photo(), std::optional<QByteArray>(QByteArray("GIF89a")));
    // A new name with the same common name fails too (4), and no entry is made.
    EXPECT_EQ(Code([&] { TQxPhonebookEntry::CreateNew(mine, clash, std::nullopt); }), 4);
    EXPECT_EQ(mine->Contents().Count(), 2);
    // A change that succeeds replaces values and picture, and the folder stays sorted.
    v.GivenName = QStringLiteral("Ada");
    // Passing no picture removes the stored one; it does not mean "leave it". Afterwards the photo
    // is present but empty, which differs from the missing value of an entry whose attributes were
    // not read.
    ola->Change(v, std::nullopt);
    EXPECT_EQ(ola->Photo(), std::optional<QByteArray>(QByteArray()));
    // The new given name changes the display text, and the entry moves from behind "Eva Falk" to
    // before it.
    EXPECT_EQ(Names(*mine), (QStringList{QStringLiteral("Ada Lind"), QStringLiteral("Eva Falk")}));
    // A row entry knows its names only; its attributes are read once.
    auto books2 = Personal();
    auto* again = books2->FindPhonebook(2);
    again->GetContent();
    auto* read = dynamic_cast<TQxPhonebookEntry*>(again->Contents().Objects(0));
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->Photo().has_value());
    EXPECT_EQ(read->StoredCommonName(), QString());
    // Called twice on purpose: the first call reads the attributes, the second finds them there,
    // and the provider is opened once.
    read->GetAttributes();
    read->GetAttributes();
    EXPECT_EQ(Opens(QStringLiteral("PhonebookGetEntryProvider")), 1);
    EXPECT_EQ(read->StoredCommonName(), QStringLiteral("Ada Lind")) << "an empty common name follows the names";
    EXPECT_EQ(read->TelephoneNo(), QStringLiteral("+46 8 1"));
    // Both names empty: the display text is one space.
    TQxPhonebookEntry bare(nullptr, 5, QString(), QString(), QString());
    EXPECT_EQ(bare.DisplayText(), QStringLiteral(" "));
    EXPECT_EQ(bare.PhonebookId(), -1);
}

TEST_F(PhonebookModel, ASeededPhotoIsReadAsItsBytes)
{
    auto books = System();
    auto* company = books->FindPhonebook(1);
    company->GetContent();
    auto* anna = dynamic_cast<TQxPhonebookEntry*>(company->Contents().Objects(0));
    ASSERT_NE(anna, nullptr);
    // The folder's rows bring no picture or mail address, so the attributes have to be read before
    // either is checked.
    anna->GetAttributes();
    ASSERT_TRUE(anna->Photo().has_value());
    EXPECT_TRUE(anna->Photo()->startsWith("\xff\xd8")) << "a JPEG file";
    EXPECT_EQ(anna->Mail(), QStringLiteral("anna@example.com"));
}

TEST_F(PhonebookModel, FolderCopiesAreNamedUniquelyInTheDestination)
{
    auto books = Personal();
    auto* mine = books->FindPhonebook(2);
    mine->GetContent();
    // Unlike a new entry, a new folder counts as not fetched, so its contents are still to be read
    // from the server.
    TQxPhonebookFolder* x = TQxPhonebookFolder::CreateNew(QStringLiteral("X"), mine);
    EXPECT_FALSE(x->HasFetchedFromDB());
    // Copying into the same parent forces a new name each time: "Copy of X", then "Copy of X(1)",
    // then "Copy of X(2)".
    for (int i = 0; i < 3; ++i)
        x->CopyTo(mine);
    EXPECT_NE(SubFolder(*mine, QStringLiteral("Copy of X")), nullptr);
    EXPECT_NE(SubFolder(*mine, QStringLiteral("Copy of X(1)")), nullptr);
    TQxPhonebookFolder* third = SubFolder(*mine, QStringLiteral("Copy of X(2)"));
    ASSERT_NE(third, nullptr);
    EXPECT_GT(third->FolderId(), 0);
    // Renaming to a sibling's name fails and keeps the name; deleting removes it from its parent.
    EXPECT_EQ(Code([&] { third->Change(QStringLiteral("X")); }), 3);
    EXPECT_EQ(third->GuiName(), QStringLiteral("Copy of X(2)"));
    third->Delete();
    EXPECT_EQ(SubFolder(*mine, QStringLiteral("Copy of X(2)")), nullptr);
    // The main folder never goes (4), and a folder with contents neither (2).
    EXPECT_EQ(Code([&] { mine->TQxPhonebookFolder::Delete(); }), 4);
}

TEST_F(PhonebookModel, LegalMoves)
{
    // Reads the chain Company, Sales, Nordic, Oslo one level at a time, because a subfolder can be
    // found only after its parent's contents are loaded.
    auto system = System();
    auto* company = system->FindPhonebook(1);
    company->GetContent();
    TQxPhonebookFolder* sales = SubFolder(*company, QStringLiteral("Sales"));
    sales->GetContent();
    TQxPhonebookFolder* nordic = SubFolder(*sales, QStringLiteral("Nordic"));
    nordic->GetContent();
    TQxPhonebookFolder* oslo = SubFolder(*nordic, QStringLiteral("Oslo"));
    auto personal = Personal();
    auto* mine = personal->FindPhonebook(2);
    auto* carl = dynamic_cast<TQxPhonebookEntry*>(sales->Contents().Objects(sales->Contents().IndexOf(QStringLiteral("Carl Dahl"))));
    ASSERT_NE(carl, nullptr);
    // A folder may not go onto itself, below itself or onto the parent it already has; an entry
    // may not go onto its own folder or onto an entry; a book does not move. Nordic onto Company
    // is legal because Company is its grandparent, not its parent.
    struct Row {
        const char* What;
        TQxPhonebookObject* Moving;
        TQxPhonebookObject* Onto;
        bool Legal;
    } rows[] = {
        {"folder onto its sub-sub-folder", sales, oslo, false},
        {"folder onto itself", sales, sales, false},
        {"folder onto its parent", sales, company, false},
        {"folder onto another book", sales, mine, true},
        {"folder onto a sibling's child", nordic, company, true},
        {"entry onto its folder", carl, sales, false},
        {"entry onto a book", carl, company, true},
        {"entry onto an entry", carl, carl, false},
        {"book onto a folder", mine, sales, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.Moving->IsLegalMove(r.Onto), r.Legal) << r.What;
}

TEST_F(PhonebookModel, MovesFollowTheServer)
{
    auto personal = Personal();
    auto* mine = personal->FindPhonebook(2);
    mine->GetContent();
    TQxPhonebookFolder* a = TQxPhonebookFolder::CreateNew(QStringLiteral("A"), mine);
    auto* eva = dynamic_cast<TQxPhonebookEntry*>(mine->Contents().Objects(mine->Contents().IndexOf(QStringLiteral("Eva Falk"))));
    ASSERT_NE(eva, nullptr);
    // A move updates both sides at once: the entry's parent, the contents of the new folder and
    // those of the old one.
    eva->MoveTo(a);
    EXPECT_EQ(eva->ParentFolder(), a);
    EXPECT_EQ(Names(*a), QStringList{QStringLiteral("Eva Falk")});
    EXPECT_FALSE(mine->Contents().Contains(eva));
    // Across books the server refuses (4) and nothing moves.
    auto system = System();
    auto* company = system->FindPhonebook(1);
    // After the refusal the entry keeps its parent, so the objects are rearranged only once the
    // server has agreed.
    EXPECT_EQ(Code([&] { eva->MoveTo(company); }), 4);
    EXPECT_EQ(eva->ParentFolder(), a);
    // A copy is a new, unfetched entry in the destination.
    auto* copy = dynamic_cast<TQxPhonebookEntry*>(eva->CopyTo(company));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->HasFetchedFromDB());
    EXPECT_EQ(copy->ParentFolder(), company);
    EXPECT_NE(copy->EntryId(), eva->EntryId());
    eva->Delete();
    EXPECT_TRUE(a->Contents().IsEmpty());
}

TEST_F(PhonebookModel, BooksAreCopiedInTheirListAndDeletedByTheirOwner)
{
    auto personal = Personal();
    auto* mine = personal->FindPhonebook(2);
    // The flag is already False, so the call count stays at 0; setting it to True sends the one
    // expected call.
    mine->SetAnalyzeNumbers(false);
    EXPECT_EQ(Calls(QStringLiteral("PhonebookChange")), 0) << "an unchanged flag sends nothing";
    mine->SetAnalyzeNumbers(true);
    EXPECT_EQ(Calls(QStringLiteral("PhonebookChange")), 1);
    // A book has no parent folder to be copied into, so the destination is null and the copy joins
    // the list of the book it was made from.
    auto* copy = dynamic_cast<TQxPhonebookRootFolder*>(mine->CopyTo(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GuiName(), QStringLiteral("Copy of My contacts"));
    EXPECT_EQ(copy->List, personal.get());
    EXPECT_TRUE(copy->AnalyzeNumbers());
    EXPECT_EQ(copy->Timestamp(), -1);
    EXPECT_EQ(personal->Count(), 2);
    // Deleting a book removes it on the server but leaves the object in its list, unlike a folder,
    // which leaves its parent's contents. The object is therefore still valid for the second
    // Delete, which the server answers with 2.
    copy->Delete();
    EXPECT_EQ(personal->Count(), 2) << "the book stays listed; its owner drops it";
    EXPECT_EQ(Code([&] { copy->Delete(); }), 2) << "gone";
    // A new book of the agent's own.
    auto team = TQxPhonebookRootFolder::CreateNew(QString(), QStringLiteral("Team"), ptUser, true);
    EXPECT_GT(team->PhonebookId(), 0);
    EXPECT_GT(team->FolderId(), 0);
    EXPECT_EQ(team->List, nullptr);
    // System books are agent1's to change, not to create.
    EXPECT_EQ(Code([] { TQxPhonebookRootFolder::CreateNew(QString(), QStringLiteral("Global"), ptSystem, true); }), 1);
}

TEST_F(PhonebookModel, SearchFindsWhatTheFilterMatchesInOneBook)
{
    // The server accepts a narrow form of filter and refuses the rest with code 3. A doubled quote
    // is part of the text, so the quoted OR row searches for odd text and finds nothing; a single
    // quote ends the text, and what follows is refused. Lower-case "like" and "and", the field cn,
    // doubled parentheses and an empty filter are refused too.
    struct Row {
        const char* Filter;
        int Found; // -1: refused with code 3
    } rows[] = {
        {"sn LIKE 'O''Brien%'", 1},
        {"o LIKE 'Nord%' AND sn LIKE '1%'", 1},
        {"sn LIKE '%'", 201}, // the server's row limit
        {"(telephoneNumber LIKE '+353%' OR mobile LIKE '+353%')", 1},
        {"sn LIKE '%x'' OR ''a''=''a%'", 0},
        {"sn LIKE 'x' OR 'a'='a%'", -1},
        {"sn LIKE 'O'Brien%'", -1},
        {"sn LIKE 'x", -1},
        {"sn LIKE 'x'; DROP TABLE phonebook_entries", -1},
        {"cn LIKE 'x%'", -1},
        {"sn like 'x%'", -1},
        {"sn LIKE 'x%' and sn LIKE 'y%'", -1},
        {"((sn LIKE 'x%'))", -1},
        {"", -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Filter);
        // Neither a count nor the table's -1, so a search that threw cannot be taken for a result.
        int found = -2;
        const int code = Code([&] { found = TQxPhonebookSearchEntries(1, QString::fromUtf8(r.Filter)).Count(); });
        if (r.Found < 0) {
            EXPECT_EQ(code, 3);
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(found, r.Found);
        }
    }
    // All 210 entries are still there, so the statement after the semicolon in one of the filters
    // was not run.
    EXPECT_EQ(Server.Db().Scalar(QStringLiteral("SELECT COUNT(*) FROM phonebook_entries")).toInt(), 210);
    TQxPhonebookSearchEntries hits(1, QStringLiteral("sn LIKE 'O''%'"));
    ASSERT_EQ(hits.Count(), 1);
    // A hit knows its book but has no parent folder, so code that handles hits must not rely on
    // ParentFolder.
    EXPECT_EQ(hits.Entry(0)->PhonebookId(), 1);
    EXPECT_EQ(hits.Entry(0)->ParentFolder(), nullptr);
    EXPECT_EQ(hits.Entry(0)->UserId(), QStringLiteral("sobrien"));
}

// The server's verdicts when the connection is called past any window: each agent reads and
// changes only what its rights give; a refusal changes nothing and is recorded.
TEST_F(PhonebookModel, TheServerChecksEveryRight)
{
    // A row calls the connection directly, without the model classes, so the result is the
    // server's own decision. The user name is passed in because these calls carry it as an
    // argument.
    struct Row {
        const char* User;
        const char* What;
        std::function<void(TAppSrvConn&, const QString&)> Call;
        int Code;
    };
    TPhonebookEntryAttributes e;
    e.CN = QStringLiteral("Rights Test");
    QByteArray none;
    // The rows run in order on one database and the permitted calls take effect. The system book
    // is deleted near the end, after the rows that still need it.
    const std::vector<Row> rows = {
        {"pbnone", "system entry added", [&](TAppSrvConn& C, const QString& U) { C.PhonebookAddEntry(U, 1, e, none); }, 1},
        {"pbnone", "area book read", [](TAppSrvConn& C, const QString& U) { C.PhonebookGetFolderContent(U, 7); }, 1},
        {"pbnone", "agent1's book read", [](TAppSrvConn& C, const QString& U) { C.PhonebookGetFolderContent(U, 3); }, 1},
        {"pbnone", "system book read", [](TAppSrvConn& C, const QString& U) { C.PhonebookGetFolderContent(U, 1); }, 0},
        {"pbarea", "own area folder added", [](TAppSrvConn& C, const QString& U) { int id; C.PhonebookAddFolder(U, QStringLiteral("F"), 7, id); }, 0},
        {"pbarea", "other area folder added", [](TAppSrvConn& C, const QString& U) { int id; C.PhonebookAddFolder(U, QStringLiteral("F"), 6, id); }, 1},
        {"pbarea", "area book created", [](TAppSrvConn& C, const QString& U) { int b, f; C.PhonebookAdd(U, QStringLiteral("South"), QStringLiteral("S2"), QStringLiteral("orgArea"), b, f); }, 0},
        {"pbarea", "area book named like another area's", [](TAppSrvConn& C, const QString& U) { int b, f; C.PhonebookAdd(U, QStringLiteral("South"), QStringLiteral("Head office"), QStringLiteral("orgArea"), b, f); }, 9},
        {"pbarea", "area book named like this area's", [](TAppSrvConn& C, const QString& U) { int b, f; C.PhonebookAdd(U, QStringLiteral("South"), QStringLiteral("South office"), QStringLiteral("orgArea"), b, f); }, 8},
        {"pbarea", "system book deleted", [](TAppSrvConn& C, const QString& U) { C.PhonebookDel(U, 1); }, 1},
        {"agent1", "area book created (modify only)", [](TAppSrvConn& C, const QString& U) { int b, f; C.PhonebookAdd(U, QStringLiteral("South"), QStringLiteral("S3"), QStringLiteral("orgArea"), b, f); }, 1},
        {"agent1", "known-only area changed", [](TAppSrvConn& C, const QString& U) { C.PhonebookChange(U, 5, false); }, 1},
        {"agent1", "system flag changed", [](TAppSrvConn& C, const QString& U) { C.PhonebookChange(U, 1, false); }, 0},
        {"agent1", "another agent's name", [](TAppSrvConn& C, const QString&) { C.PhonebookDelEntry(QStringLiteral("agent2"), 9); }, 1},
        {"pbglobal", "system book deleted", [](TAppSrvConn& C, const QString& U) { C.PhonebookDel(U, 1); }, 0},
        {"pbglobal", "unknown scope", [](TAppSrvConn& C, const QString& U) { int b, f; C.PhonebookAdd(U, QString(), QStringLiteral("G"), QStringLiteral("global"), b, f); }, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.User) + ": " + r.What);
        const QString user = QString::fromLatin1(r.User);
        // Registers the row's agent on the link, which the server compares with the name in the
        // call. Agent1 calling as "agent2" is refused for that reason.
        ASSERT_EQ(Register(user, QStringLiteral("sso-") + user), QStringLiteral("ok"));
        // Cleared after registering, so the single "refused" entry expected below can only come
        // from this row's call.
        Server.ClearReceived();
        const int entries = Server.Db().Scalar(QStringLiteral("SELECT COUNT(*) FROM phonebook_entries")).toInt();
        const int folders = Server.Db().Scalar(QStringLiteral("SELECT COUNT(*) FROM phonebook_folders")).toInt();
        EXPECT_EQ(Code([&] { r.Call(*Conn, user); }), r.Code);
        // The check for unchanged tables and a recorded refusal applies to code 1, missing rights.
        // Codes 5, 8 and 9 are other errors and are compared by number alone.
        if (r.Code == 1) {
            EXPECT_EQ(Server.Db().Scalar(QStringLiteral("SELECT COUNT(*) FROM phonebook_entries")).toInt(), entries);
            EXPECT_EQ(Server.Db().Scalar(QStringLiteral("SELECT COUNT(*) FROM phonebook_folders")).toInt(), folders);
            EXPECT_TRUE(Server.Received().filter(QStringLiteral("refused")).size() == 1) << Server.Received().join('\n').toStdString();
        }
    }
}

} // namespace

} // namespace PhonebookModelTestFile
