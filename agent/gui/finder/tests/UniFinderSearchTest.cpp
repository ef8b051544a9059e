// The person search box through the real panel against the simulated server and directory: the
// box's OR search against the AND search, an entry chosen from the box's list, the persons kept for
// a call taking the data of a completion reply, the queue grid's "Refresh", the box's hint and
// source pictures by attendance system, and whether the finder may send mail.
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include "agent/gui/finder/ExLabelEditU.h"

#include "gui/typing/SmartBoxFrame.h"

#include "QxCommon/QxDateTimeU.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace UniFinderSearchTestFile {

namespace
{

class FinderSearchBox : public FinderPanelOnServer
{
protected:
    // The box's menu item "Free text search (in all visible fields)".
    QAction* OrSearchItem() const
    {
        for (QAction* a : Panel->sbfFindBox->Menu()->actions())
            if (a->text() == QLatin1StringView("Free text search (in all visible fields)"))
                return a;
        return nullptr;
    }
    // A search a second and a half after the last one (the one-second gate).
    void SearchLater(const QString& Text)
    {
        ClockMs += 1500;
        Panel->sbfFind->clear();
        Search(Text);
    }
    // A panel of another attendance system, built as the program builds it.
    void RemakePanel(const QString& AttendanceSystem)
    {
        delete Panel;
        TFinderSession s;
        s.UserName = QStringLiteral("agent9");
        s.AttendanceSystem = AttendanceSystem;
        s.CMGEnabled = true;
        s.CanUse = [](const QString&) { return true; };
        s.Send = [this](std::unique_ptr<TQxMessage> M) { Agent->Send(std::move(M)); };
        s.NowMs = [this] { return ClockMs; };
        Panel = new TUniFinderFrm2(nullptr, s);
        Panel->OnCreate();
        Panel->Initialize();
    }
};

// One word: with OR search every shown searchable column, without it the first name field of
// the column order (the surname) alone.
TEST_F(FinderSearchBox, OrSearchFindsByAnyShownColumnAndSearchWithoutItByTheSurname)
{
    QAction* orSearch = OrSearchItem();
    ASSERT_NE(orSearch, nullptr);
    ASSERT_TRUE(orSearch->isChecked());
    Search(QStringLiteral("Alice"));
    QString sent = LastText(QStringLiteral("searchUserInfo"));
    EXPECT_TRUE(sent.contains(QStringLiteral("field=\"givenName\""))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("field=\"extension\""))) << sent.toStdString();
    EXPECT_TRUE(RowKeys().contains(QStringLiteral("1|agent1"))) << RowKeys().join(QLatin1Char(',')).toStdString();
    // A number is searched with a prefix (typed alone it is dialled).
    SearchLater(QStringLiteral("?2002"));
    EXPECT_TRUE(RowKeys().contains(QStringLiteral("1|agent2"))) << "by the extension column";

    orSearch->trigger();
    EXPECT_FALSE(Panel->sbfFindBox->UseOrSearch());
    SearchLater(QStringLiteral("Alice"));
    sent = LastText(QStringLiteral("searchUserInfo"));
    EXPECT_TRUE(sent.contains(QStringLiteral("field=\"sn\""))) << sent.toStdString();
    EXPECT_FALSE(sent.contains(QStringLiteral("field=\"givenName\""))) << sent.toStdString();
    EXPECT_TRUE(RowKeys().isEmpty()) << RowKeys().join(QLatin1Char(',')).toStdString();
    SearchLater(QStringLiteral("?2002"));
    EXPECT_TRUE(RowKeys().isEmpty()) << RowKeys().join(QLatin1Char(',')).toStdString();
    SearchLater(QStringLiteral("Andersson"));
    EXPECT_TRUE(RowKeys().contains(QStringLiteral("1|agent1")));
    // A text in a specific search field makes one word a surname condition with OR search too.
    orSearch->trigger();
    Panel->FieldEdits()[0]->SetText(QStringLiteral("North"));
    Panel->sbfFind->setText(QStringLiteral("Alice"));
    EXPECT_EQ(Panel->Query().Op, opAnd);
    EXPECT_TRUE(Panel->Query().HasField(QStringLiteral("sn")));
    EXPECT_FALSE(Panel->Query().HasField(QStringLiteral("givenName")));
}

// An entry chosen from the box's list gives the query nothing: the specific search fields alone
// search. Typed, the same text is a surname condition beside them.
TEST_F(FinderSearchBox, AChosenEntrySearchesTheSearchFieldsAlone)
{
    ccsim::TCcPerson p{QStringLiteral("marvin"), QStringLiteral("m1201"), QString(), QString(), {}, {}, {}, {}};
    p.Attributes = {{QStringLiteral("givenName"), QStringLiteral("Hugo")},
                    {QStringLiteral("sn"), QStringLiteral("Holm")},
                    {QStringLiteral("ou"), QStringLiteral("Support")}};
    Directory.AddPerson(p);
    TExLabelEdit* department = Panel->FieldEdits()[0];
    ASSERT_EQ(department->Caption(), QStringLiteral("Department"));
    department->SetText(QStringLiteral("Supp"));
    Search(QStringLiteral("Dahl"));
    EXPECT_TRUE(Panel->Query().HasField(QStringLiteral("sn")));
    EXPECT_TRUE(RowKeys().isEmpty()) << RowKeys().join(QLatin1Char(',')).toStdString();

    // An entry of the saved list without data (no number, user or address to act on).
    Panel->sbfFind->clear();
    Panel->sbfFindBox->AddItem(QStringLiteral("Dahl"), false, 1, InvalidDateTime, -1, QString(), false);
    ClockMs += 1500;
    Panel->sbfFindBox->SetItemIndex(0);
    ASSERT_EQ(Panel->sbfFind->text(), QStringLiteral("Dahl"));
    ASSERT_EQ(Panel->sbfFindBox->ItemIndex(), 0);
    EXPECT_EQ(Panel->Query().Terms.size(), 1);
    EXPECT_TRUE(Panel->Query().HasField(QStringLiteral("ou")));
    Panel->pbnQuickFindClick();
    ASSERT_TRUE(waitFor([this] { return !SearchRunning(); }));
    EXPECT_EQ(RowKeys(), QStringList{QStringLiteral("5|m1201")});
    // Without a field text the chosen entry leaves nothing to search.
    department->SetText(QString());
    EXPECT_TRUE(Panel->Query().Terms.isEmpty());
    EXPECT_FALSE(Panel->pbnQuickFind->isEnabled());
}

// The person kept for a call is replaced by a copy of its row once a completion reply updated the
// row: the agent found by its extension takes its merged "marvin" person.
TEST_F(FinderSearchBox, TheCallsPersonTakesTheCompletedRow)
{
    // A ready agent with an extension no other person's number ends with, mapped to m1002.
    ccsim::TCcPerson agent{QStringLiteral("agent"), QStringLiteral("agent5"), QString(), QStringLiteral("North"),
                           {}, {}, {}, {}};
    agent.Attributes = {{QStringLiteral("givenName"), QStringLiteral("Bo")},
                        {QStringLiteral("sn"), QStringLiteral("Berg")},
                        {QStringLiteral("uid"), QStringLiteral("agent5")},
                        {QStringLiteral("extension"), QStringLiteral("2005")},
                        {QStringLiteral("agentStatus"), QStringLiteral("ready")},
                        {QStringLiteral("isRegistered"), QStringLiteral("1")}};
    Directory.AddPerson(agent);
    auto view = std::make_shared<TAgentUserView>();
    view->UserName = QStringLiteral("agent9");
    view->AttendanceSystem = QStringLiteral("marvin");
    view->AgentMappings.push_back({QStringLiteral("agent5"), {{QStringLiteral("marvin"), QStringLiteral("m1002")}}});
    PublishAgentUserView(view);
    ActivateCall(9, QStringLiteral("inbound"),
                 {{QStringLiteral("ufSearchKeyCallingPart"), QStringLiteral("Ani")},
                  {QStringLiteral("Ani"), QStringLiteral("2005")}});
    Panel->RefreshData(true);
    ASSERT_TRUE(waitFor([this] { return !SearchRunning(); }));
    ASSERT_EQ(RowKeys(), QStringList{QStringLiteral("1|agent5")});
    ASSERT_EQ(Panel->OngoingCalls().size(), 1u);
    const TPerson* kept = Panel->OngoingCalls()[0].Person.get();
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(dynamic_cast<const TQxPerson*>(kept), nullptr);
    EXPECT_EQ(dynamic_cast<const TQxPerson*>(kept)->CasPerson(), nullptr);
    // Marking the agent asks for its attendance-system person (a completion search).
    ASSERT_TRUE(MarkPersonRow(QStringLiteral("1|agent5")));
    Panel->tmrMarkedPersonTimer();
    ASSERT_TRUE(waitFor([this] {
        const auto* a = dynamic_cast<const TQxPerson*>(Panel->OngoingCalls()[0].Person.get());
        return a && a->CasPerson();
    }));
    const auto* now = dynamic_cast<const TQxPerson*>(Panel->OngoingCalls()[0].Person.get());
    EXPECT_EQ(now->CasPerson()->RecordID(), QStringLiteral("m1002"));
    EXPECT_NE(static_cast<const TPerson*>(now), Panel->RowPerson(1)) << "a copy, not the row's person";
}

TEST_F(FinderSearchBox, RefreshInTheQueueGridsMenuClicksTheCompetenceSearchButton)
{
    ASSERT_NE(Panel->miRefresh, nullptr);
    EXPECT_EQ(Panel->miRefresh->text(), QStringLiteral("Refresh"));
    ASSERT_TRUE(Panel->qxgQueue1->pumGrid->actions().contains(Panel->miRefresh));
    QSignalSpy clicked(Panel->sbtnSearch, &QToolButton::clicked);
    Panel->miRefresh->trigger();
    EXPECT_EQ(clicked.count(), 1);
}

// The hint names what the attendance system's directories add, the OR search is offered but for
// the multi-text search; the box shows the sources' pictures: this system's for agents and queues, the address book's, a directory's.
TEST_F(FinderSearchBox, TheHintAndSourcePicturesFollowTheAttendanceSystem)
{
    const QString base = QStringLiteral("Type:\r\nPhone number[Enter] to call entered number,\r\nText[Enter] to find "
                                        "people or queues,\r\n?number[Enter] to find people with given number");
    const QString directory = QStringLiteral(",\n\rText<directory[Enter] to search in specific directory");
    const QString phonetic = QStringLiteral(",\n\rName[Ctrl+Enter] to perform phonetic search");
    const struct {
        const char* System;
        QString Hint;
        bool OrSearchItem;
    } cases[] = {{"marvin", base, true},
                 {"cmg", base + directory, true},
                 {"telepo", base + phonetic, false},
                 {"none", base, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.System);
        RemakePanel(QLatin1String(c.System));
        EXPECT_EQ(Panel->sbfFind->toolTip(), c.Hint);
        EXPECT_EQ(OrSearchItem()->isVisible(), c.OrSearchItem) << "the multi-text search has no OR search";
    }
    const QList<QIcon>& images = Panel->sbfFindBox->Images;
    ASSERT_EQ(images.size(), dsDomain);
    auto picture = [&](TPersonDataSource S) { return images[S - 1].pixmap(16, 16).toImage(); };
    EXPECT_EQ(picture(dsAgent), picture(dsDomain));
    EXPECT_NE(picture(dsAgent), picture(dsPhoneBook));
    EXPECT_NE(picture(dsPhoneBook), picture(dsMarvin));
    EXPECT_EQ(picture(dsAD), picture(dsTelepo));
    // An entry of an agent shows the agent picture (its icon is the source less one).
    Panel->sbfFindBox->AddItem(QStringLiteral("2001 (Alice Andersson)"), false, 1, InvalidDateTime, dsAgent - 1,
                               QStringLiteral("U:agent1"), true);
    EXPECT_EQ(images[Panel->sbfFindBox->Items(0)->FIcon].pixmap(16, 16).toImage(), picture(dsAgent));
}

// Mail from the finder needs an address and a subject, and the address must be one of the agent's
// mail accounts' sender addresses.
TEST_F(FinderSearchBox, MailIsOfferedOnlyFromASenderAddressOfTheAgentsAccounts)
{
    MailSenders = {QStringLiteral("desk@example.com"), QStringLiteral("sales@example.com")};
    const struct {
        const char* Address;
        const char* Subject;
        bool Mail;
    } cases[] = {{"desk@example.com", "From the desk", true},
                 {"  desk@example.com ", "From the desk", true},
                 {"home@example.com", "From the desk", false},
                 {"desk@example.com", "  ", false},
                 {"", "From the desk", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Address) + "/" + c.Subject);
        Settings[QStringLiteral("uf_email_adr")] = QLatin1String(c.Address);
        Settings[QStringLiteral("uf_email_subj")] = QLatin1String(c.Subject);
        delete Panel;
        Panel = MakePanel();
        EXPECT_EQ(!Panel->chAsMail->isHidden(), c.Mail);
    }
}

} // namespace

} // namespace UniFinderSearchTestFile
