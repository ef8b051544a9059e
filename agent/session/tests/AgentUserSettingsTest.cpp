// The agent user's settings after log-in against the simulated application server: the order of
// the loads, the session cache read table, a write-then-read round trip through the server's rows,
// a failing category that leaves the rest written, and the UC directories.
#include "agent/model/tests/ModelFixture.h"

#include "agent/session/CurrentUserU.h"
#include "agent/model/WorkLevelU.h"
#include "agent/link/Des3EncryptU.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/core/testsupport/FakeSessionDialogs.h"

// This file's own names, apart from those of the test files compiled with it.
namespace AgentUserSettingsTestFile {

namespace {

// Runs a TAgentUser against the simulated server's tables and checks what it loads, what it saves
// and how a password change ends. A test usually seeds rows through Server.Db(), makes a user with
// NewUser, drives one load or save, and then looks at the user, at the stored row or at a second
// user that reads the same tables. The tests share the fixture's Server and the scripted answers
// in Dialogs. Where rights decide what a session cache row may do, GetAccessInfo has to run before
// GetAgentSessionCacheFromDB.
class AgentUserSettings : public ModelFixture {
protected:
    // Sets the name directly instead of logging in; it must stay "agent1", the name that Right and
    // the seeded rows use. The user keeps working with the fixture's Dialogs, so it must not
    // outlive the test. A second user made here shows what was stored, not what the first one
    // still holds in memory.
    std::unique_ptr<TAgentUser> NewUser()
    {
        auto u = std::make_unique<TAgentUser>(&Dialogs);
        u->FUserName = QStringLiteral("agent1");
        u->FOrgAreaName = QStringLiteral("Root");
        return u;
    }
    // Values is pasted into the statement as it is: one or more tuples of agent, category,
    // position, name and value, in that order, each with its own parentheses and quotes.
    void Rows(const QString& Values)
    {
        Server.Db().Exec(QStringLiteral("INSERT INTO session_cache_rows(agent_name, category, position, name, value) "
                                        "VALUES ") +
                         Values);
    }
    // Grants only the right "execute" on one class. A single arg() call fills both %1 places, so
    // the class name also serves as its description. The name is not escaped and must hold no
    // quote.
    void Right(const QString& Function)
    {
        Server.Db().Exec(QStringLiteral("INSERT INTO access_functions(agent_name, object_class_name, right_name, "
                                        "right_gui_description, object_class_gui_description) VALUES ('agent1', '%1', "
                                        "'execute', 'Execute', '%1')")
                             .arg(Function));
    }
    ixotest::FakeSessionDialogs Dialogs;
};

TEST_F(AgentUserSettings, GetDbSettingsLoadsInOrder)
{
    auto user = NewUser();
    // Drops what the server received before this point, so that the list below starts with the
    // first request of GetDbSettings.
    Server.ClearReceived();
    user->GetDbSettings();
    QStringList order;
    // Keeps the first occurrence of each request, so a provider opened twice counts at its
    // earliest place and does not push the later ones back.
    for (const QString& r : Server.Received())
        if ((r.startsWith(QLatin1String("open ")) || r.startsWith(QLatin1String("call "))) && !order.contains(r))
            order << r;
    const QStringList expected = {
        QStringLiteral("open AreaAccessGetByCurrentProvider"),
        QStringLiteral("open AccessFunctionGetByCurrentProvider"),
        QStringLiteral("call AgentEvalSurveyPasswordGet"),
        QStringLiteral("open ParamGetByAppCurrentProvider"),
        QStringLiteral("open ClientSettingsGetAllByAgentProvider"),
    };
    ASSERT_GE(order.size(), expected.size()) << order.join(QLatin1Char('\n')).toStdString();
    // The first five requests must match exactly, with nothing in between; after them only the
    // relative order of three providers is checked.
    EXPECT_EQ(order.mid(0, expected.size()), expected) << order.join(QLatin1Char('\n')).toStdString();
    // indexOf gives -1 for a request that never came, so a missing session cache or directory
    // request fails one of the two comparisons below.
    const auto at = [&](const char* Provider) { return order.indexOf(QLatin1String(Provider)); };
    EXPECT_LT(at("open CustomWorklevelGetByCurrentProvider"), at("open AgentSessionCacheGetByCurrentProvider"));
    EXPECT_LT(at("open AgentSessionCacheGetByCurrentProvider"), at("open UcDirectoryGetByCurrentProvider"));
    EXPECT_EQ(user->FAgentEvalSurveyPassword, QStringLiteral("survey"));
    EXPECT_EQ(user->GetSetting(QStringLiteral("pref_terminal")), QStringLiteral("desk"));
    // An unknown key gives no value at all, which a caller can tell apart from a setting stored as
    // empty text.
    EXPECT_EQ(user->ClientConfiguration(QStringLiteral("absent")), std::nullopt);
    EXPECT_TRUE(user->HasCustomWorkLevels());
    // No directories for the agent: the pseudo "main" alone.
    ASSERT_EQ(user->UcDirectories().Count(), 1);
    EXPECT_EQ(user->UcDirectories().Objects(0)->DBName(), QStringLiteral("main"));
    EXPECT_FALSE(user->HasExternalDirectories());
    EXPECT_TRUE(user->HasMainDirectory());
}

TEST_F(AgentUserSettings, SessionCacheReadTable)
{
    // Only callIncPush is granted. The row for chatIncPush also says "true", but without its right
    // it must not take effect.
    Right(QStringLiteral("callIncPush"));
    // One or two rows for each category that is read in its own way, plus "main" as a plain cache.
    // The two phone rows, at positions 0 and 1, come back joined as "123,456".
    Rows(QStringLiteral("('agent1', 'excludedDomains', 0, 'd1', '0'), ('agent1', 'hiddenDomains', 0, 'h1', '0'), "
                        "('agent1', 'userWLServices', 0, 'callIncPush', 'true'), "
                        "('agent1', 'userWLServices', 1, 'chatIncPush', 'true'), "
                        "('agent1', 'latestWorkLevel', 0, 'Calls', '0'), "
                        "('agent1', 'userPhoneNumber', 0, 'PhoneNumber0', '123'), "
                        "('agent1', 'userPhoneNumber', 1, 'PhoneNumber1', '456'), "
                        "('agent1', 'sortKeysForWL', 0, 'q1', 'name asc'), "
                        "('agent1', 'supFuncsOpen', 0, 'stat', '1'), ('agent1', 'main', 0, 'width', '100')"));
    auto user = NewUser();
    // The rights have to be there first, because reading the cache checks the userWLServices rows
    // against them.
    user->GetAccessInfo();
    user->GetAgentSessionCacheFromDB();
    // Without the rights the domain rows do not come back as domains; hidden ones become a cache.
    EXPECT_TRUE(user->ExcludedDomainsOnServiceLogin().isEmpty());
    EXPECT_EQ(user->GetCacheValue(QStringLiteral("hiddenDomains"), QStringLiteral("h1")), QStringLiteral("0"));
    EXPECT_EQ(user->FLastSessionWorkLevel, QStringLiteral("Calls"));
    EXPECT_EQ(user->FOwnPhoneNumbers, QStringLiteral("123,456"));
    EXPECT_EQ(user->GetWaitingListSortKeyAndDirection(QStringLiteral("q1")), QStringLiteral("name asc"));
    EXPECT_EQ(user->FSupFuncsOpen.Values(QStringLiteral("stat")), QStringLiteral("1"));
    EXPECT_EQ(user->GetCacheValue(QStringLiteral("main"), QStringLiteral("width")), QStringLiteral("100"));
    // The personal work level holds only the service the agent may execute.
    user->SetCurrentCustomWorkLevel(QStringLiteral("[agent1]"));
    // The agent's name in square brackets selects the personal work level, whose database name is
    // this fixed one and not the name passed in.
    EXPECT_EQ(user->CurrentWorkLevelDBName(), QStringLiteral("builtinUnique"));
    EXPECT_EQ(user->ServiceLoginLevel(QStringLiteral("callIncPush")), QStringLiteral("true"));
    // A service without the right reads as an explicit "false", although its stored row says
    // "true".
    EXPECT_EQ(user->ServiceLoginLevel(QStringLiteral("chatIncPush")), QStringLiteral("false"));
}

TEST_F(AgentUserSettings, WriteThenReadRoundTrip)
{
    Right(QStringLiteral("callIncPush"));
    auto user = NewUser();
    user->GetAccessInfo();
    // The last argument tells whether the cache is temporary: false has it saved, true keeps it in
    // memory only. The value mixes a single backslash, a tilde and a double backslash, and all of
    // them must come back unchanged.
    user->PutCache(QStringLiteral("main"), QStringLiteral("path"), QStringLiteral(R"(C:\a~b\\c)"), false);
    user->PutCache(QStringLiteral("temp"), QStringLiteral("k"), QStringLiteral("v"), true);
    user->PutCache(QStringLiteral("chat"), QStringLiteral("k"), QStringLiteral("v"), true);
    user->PutCache(QStringLiteral("chat"), QStringLiteral("k2"), QStringLiteral("v2"), false);
    // The numbers are stored as separate rows and joined with commas on reading, so the comma
    // behind the backslash must neither split a number nor lose its backslash on the way.
    user->FOwnPhoneNumbers = QStringLiteral(R"(123,45\,6)");
    // Deleting a cache that does not exist must neither fail nor leave an entry behind for the
    // next session.
    user->DelCache(QStringLiteral("absent"));
    user->SaveSessionSettingsToDBCache();

    auto again = NewUser();
    again->GetAccessInfo();
    again->GetAgentSessionCacheFromDB();
    EXPECT_EQ(again->GetCacheValue(QStringLiteral("main"), QStringLiteral("path")), QStringLiteral(R"(C:\a~b\\c)"));
    EXPECT_EQ(again->GetCacheValue(QStringLiteral("temp"), QStringLiteral("k")), QString());
    // A later persistent put makes the whole cache persistent.
    EXPECT_EQ(again->GetCacheValue(QStringLiteral("chat"), QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_EQ(again->FOwnPhoneNumbers, QStringLiteral(R"(123,45\,6)"));
    // Looks into the map itself, since GetCacheValue gives an empty text for a missing value and
    // so could not show whether an empty cache had been created.
    EXPECT_FALSE(again->FCacheData.count(QStringLiteral("absent")));
}

// The sort key contains "=" and "~" as ordinary characters, and saving must not take them for
// separators. No rights are loaded here: sort keys come back without them.
TEST_F(AgentUserSettings, SortKeysWithEqualsAndTildeRoundTrip)
{
    auto user = NewUser();
    user->SetWaitingListSortKeyAndDirection(QStringLiteral("q1"), QStringLiteral("a=b~c"));
    user->SaveSessionSettingsToDBCache();
    auto again = NewUser();
    again->GetAgentSessionCacheFromDB();
    EXPECT_EQ(again->GetWaitingListSortKeyAndDirection(QStringLiteral("q1")), QStringLiteral("a=b~c"));
}

TEST_F(AgentUserSettings, OneFailingCategoryLeavesTheRestWritten)
{
    auto user = NewUser();
    // This category is written after the phone numbers, so its return at the end shows that saving
    // went on past the failure.
    user->PutCache(QStringLiteral("main"), QStringLiteral("w"), QStringLiteral("1"), false);
    user->FOwnPhoneNumbers = QStringLiteral("123");
    simappserver::TSimFault f;
    f.Target = QStringLiteral("AgentSessionCacheSetByCurrent");
    f.Code = 7;
    f.Message = QStringLiteral("Disk full");
    f.Skip = 2; // latestWorkLevel, userWLServices, then userPhoneNumber fails
    // Together with Skip this hits exactly one call: the first two pass, the third fails, and the
    // fourth and later ones reach the table again.
    f.Remaining = 1;
    Server.AddFault(f);
    // The save handles the server's error itself; the caller gets no exception and must not take a
    // normal return as proof that everything was stored.
    EXPECT_NO_THROW(user->SaveSessionSettingsToDBCache());
    auto again = NewUser();
    again->GetAgentSessionCacheFromDB();
    EXPECT_TRUE(again->FOwnPhoneNumbers.isEmpty());
    EXPECT_EQ(again->GetCacheValue(QStringLiteral("main"), QStringLiteral("w")), QStringLiteral("1"));
}

// One password dialog and its outcome. Forced chooses between SetNewPassword and ChangePassword;
// Changed is the expectation for the password in memory, the message box and the stored row alike.
struct PasswordCase {
    const char* Name;
    bool Forced;
    bool DialogOk;
    const char* Typed; // the current password typed (ordinary mode)
    bool Changed;
};

// googletest finds this by argument-dependent lookup when it prints a parameter; without it the
// struct would be shown as raw bytes, pointers included.
void PrintTo(const PasswordCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class AgentUserPassword : public AgentUserSettings, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(AgentUserPassword, ChangeThroughTheDialog)
{
    const PasswordCase& c = GetParam();
    ixotest::TAgentJournal journal;
    ixotest::FakeBoxes boxes(journal);
    QString publicKey;
    QString secretKey;
    TRSACrypto::GenerateKeyPair(512, publicKey, secretKey);
    auto user = NewUser();
    user->FPublicKey = publicKey;
    user->FPasswordEnabled = true;
    user->SetPassword(QStringLiteral("secret"));
    // Has to be queued before the change starts, because the dialog takes its answer from here:
    // the button, the current password and the new one.
    Dialogs.PasswordAnswers.push_back({c.DialogOk, QLatin1String(c.Typed), QStringLiteral("n3w")});
    if (c.Forced) {
        user->SetPasswordMustBeChanged(true);
        EXPECT_EQ(user->SetNewPassword(), c.Changed);
        // The forced mode passes its reason to the dialog and does not check the current password:
        // ForcedOk leaves it empty and still succeeds.
        EXPECT_EQ(Dialogs.Calls.last(), QStringLiteral("SetPassword Your password must be changed."));
    } else {
        user->ChangePassword();
        EXPECT_EQ(Dialogs.Calls.last(), QStringLiteral("ChangePassword"));
    }
    EXPECT_EQ(user->Password(), c.Changed ? QStringLiteral("n3w") : QStringLiteral("secret"));
    EXPECT_EQ(journal.With(QStringLiteral("box: ")),
              c.Changed ? QStringList{QStringLiteral("box: The password has been changed")} : QStringList());
    const QString stored = Server.Db().Scalar(QStringLiteral("SELECT password FROM agents WHERE name = 'agent1'")).toString();
    // A changed password is stored encrypted, so the row is only compared with the old plain text
    // and not with "n3w".
    EXPECT_EQ(stored == QLatin1String("secret"), !c.Changed);
}

// In OrdinaryWrongCurrent the dialog is confirmed, but "wrong" does not match "secret", so the
// password stays and no box appears, just as after cancelling.
const PasswordCase PasswordCases[] = {
    {"ForcedOk", true, true, "", true},
    {"ForcedCancelled", true, false, "", false},
    {"OrdinaryOk", false, true, "secret", true},
    {"OrdinaryWrongCurrent", false, true, "wrong", false},
};

// The server's other answers: only 0 and 3 (changed, the statistics password not) change it.
struct ServerPasswordCase {
    const char* Name;
    // Used twice: as the answer forced on the server and as the value AgentPasswordChange must
    // hand back unaltered.
    int Code;
    bool Changed;
};
void PrintTo(const ServerPasswordCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class AgentUserPasswordAnswer : public AgentUserSettings, public ::testing::WithParamInterface<ServerPasswordCase> {};

TEST_P(AgentUserPasswordAnswer, TheServersResultCode)
{
    const ServerPasswordCase& c = GetParam();
    QString publicKey;
    QString secretKey;
    TRSACrypto::GenerateKeyPair(512, publicKey, secretKey);
    auto user = NewUser();
    user->FPublicKey = publicKey;
    user->SetPassword(QStringLiteral("secret"));
    simappserver::TSimFault f;
    f.Target = QStringLiteral("AgentPasswordChange");
    f.Code = c.Code;
    Server.AddFault(f);
    // A result other than 0 need not mean that nothing happened: with 3 the user must already hold
    // "n3w", with 4 it keeps "secret".
    EXPECT_EQ(user->AgentPasswordChange(QStringLiteral("secret"), QStringLiteral("n3w")), c.Code);
    EXPECT_EQ(user->Password(), c.Changed ? QStringLiteral("n3w") : QStringLiteral("secret"));
    // A later change starts from the password the server holds.
    EXPECT_NE(user->AgentPasswordChange(c.Changed ? QStringLiteral("n3w") : QStringLiteral("secret"),
                                        QStringLiteral("x")),
              6);
}

// The lambda turns Name into part of the test's name, so a new case needs a unique one made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Codes, AgentUserPasswordAnswer,
                         ::testing::Values(ServerPasswordCase{"StatisticsNotChanged", 3, true},
                                           ServerPasswordCase{"UsedBefore", 4, false},
                                           ServerPasswordCase{"NotSafe", 5, false},
                                           ServerPasswordCase{"StatisticsBlocked", 2000, false},
                                           ServerPasswordCase{"Internal", 17, false}),
                         [](const ::testing::TestParamInfo<ServerPasswordCase>& I) { return std::string(I.param.Name); });

// Presence types are offered for the current custom work level only when one of them is allowed
// in its work level (queue, inquiry or private).
TEST_F(AgentUserSettings, AttendantMessagesByTheCurrentWorkLevel)
{
    // Starts with no presence type allowed for inquiries, while those for queue and private calls
    // stay as seeded.
    Server.Db().Exec(QStringLiteral("UPDATE presence_types SET allowed_when_inquiry = 0"));
    auto user = NewUser();
    // Before the settings are loaded there is no current work level and nothing to offer, so the
    // answer is false and not an error.
    EXPECT_FALSE(user->HasAvailableAttendantMessagesBasedOnWL());
    user->GetDbSettings();
    const std::pair<const char*, bool> levels[] = {{"Calls", true}, {"Enquiry", false}, {"Private", true}};
    for (const auto& [level, expected] : levels) {
        user->SetCurrentCustomWorkLevel(QLatin1String(level));
        EXPECT_EQ(user->HasAvailableAttendantMessagesBasedOnWL(), expected) << level;
    }
    // Allowing a single type is enough to turn the answer for "Enquiry" to true. A new user loads
    // the settings again to pick up the changed row.
    Server.Db().Exec(QStringLiteral("UPDATE presence_types SET allowed_when_inquiry = 1 WHERE presence_type_id = 3"));
    auto again = NewUser();
    again->GetDbSettings();
    again->SetCurrentCustomWorkLevel(QStringLiteral("Enquiry"));
    EXPECT_TRUE(again->HasAvailableAttendantMessagesBasedOnWL());
}

INSTANTIATE_TEST_SUITE_P(Modes, AgentUserPassword, ::testing::ValuesIn(PasswordCases),
                         [](const ::testing::TestParamInfo<PasswordCase>& I) { return std::string(I.param.Name); });

// Switching passwords off only hides the expiry: the flag and the five days stay stored and show
// again once passwords are switched on.
TEST_F(AgentUserSettings, WithoutPasswordsNothingExpires)
{
    auto user = NewUser();
    user->FPwdValidDays = 5;
    user->SetPasswordMustBeChanged(true);
    user->FPasswordEnabled = false;
    EXPECT_FALSE(user->PasswordMustBeChanged());
    EXPECT_EQ(user->PasswordValidDays(), 0);
    user->FPasswordEnabled = true;
    EXPECT_TRUE(user->PasswordMustBeChanged());
    EXPECT_EQ(user->PasswordValidDays(), 5);
}

// Rows holds the SQL tuples to insert, and Directories the names expected afterwards, in list
// order.
struct DirectoryCase {
    const char* Name;
    const char* Rows;
    QStringList Directories;
    bool External;
    bool Main;
};

void PrintTo(const DirectoryCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class AgentUserDirectories : public AgentUserSettings, public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(AgentUserDirectories, MainAndExternal)
{
    const DirectoryCase& c = GetParam();
    // An INSERT without any tuple is not valid SQL, so a case without rows skips the statement.
    if (*c.Rows)
        Server.Db().Exec(QStringLiteral("INSERT INTO uc_directories(agent_name, uc_directory_name, gui_description, "
                                        "uc_directory_access_id, local_number_plan) VALUES ") +
                         QLatin1String(c.Rows));
    auto user = NewUser();
    user->LoadUcDirectories();
    QStringList names;
    for (int i = 0; i < user->UcDirectories().Count(); ++i)
        names << user->UcDirectories().Objects(i)->DBName();
    EXPECT_EQ(names, c.Directories);
    EXPECT_EQ(user->HasExternalDirectories(), c.External);
    EXPECT_EQ(user->HasMainDirectory(), c.Main);
}

// "main" ends the list in every case, but HasMainDirectory does not simply follow the list: with
// only "ext1" stored, "main" is still added and the answer is false, while with no rows at all it
// is true.
const DirectoryCase DirectoryCases[] = {
    {"None", "", {"main"}, false, true},
    {"MainAndExternal", "('agent1', 'main', 'Main', '', 1), ('agent1', 'ext1', 'Ext', 'x1', 0)", {"ext1", "main"}, true,
     true},
    {"OnlyExternal", "('agent1', 'ext1', 'Ext', 'x1', 0)", {"ext1", "main"}, true, false},
};

INSTANTIATE_TEST_SUITE_P(Rows, AgentUserDirectories, ::testing::ValuesIn(DirectoryCases),
                         [](const ::testing::TestParamInfo<DirectoryCase>& I) { return std::string(I.param.Name); });

// XOR with 0 returns the masking byte itself, which makes it visible here. If one session in 256
// got a zero, 3000 sessions would all miss it with a chance of about 8 in a million.
TEST_F(AgentUserSettings, TheDtmfMaskingByteIsNeverZero)
{
    // A zero byte masks nothing; one session in 256 would get it if zero were allowed, so enough
    // sessions are made that such a fault shows almost surely.
    for (int i = 0; i < 3000; ++i)
        ASSERT_NE(NewUser()->XorWithDTMFXorValue(0), 0) << "session " << i;
}

} // namespace

} // namespace AgentUserSettingsTestFile
