// The agent user's look-up lists against the simulated application server: phone books with the
// finder's choice, the interaction view's lists, the current presence, presence types for the UC
// directories from a server message, and the installed browsers from desktop entries.
#include "agent/model/tests/ModelFixture.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/session/CurrentUserU.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/core/testsupport/FakeSessionDialogs.h"
#include "agent/model/AttendantMessageU.h"

#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>

// This file's own names, apart from those of the test files compiled with it.
namespace AgentUserLookupsTestFile {

namespace {

class AgentUserLookups : public ModelFixture {
protected:
    // Builds a user without agent object or log-in. Name and area, which a log-in would otherwise
    // supply, are set by hand because the look-ups depend on them.
    std::unique_ptr<TAgentUser> NewUser()
    {
        auto u = std::make_unique<TAgentUser>(&Dialogs);
        u->FUserName = QStringLiteral("agent1");
        u->FOrgAreaName = QStringLiteral("Root");
        return u;
    }
    // Passed to each user by pointer. As a fixture member it outlives the users, which are local
    // to the test bodies.
    ixotest::FakeSessionDialogs Dialogs;
};

// Writes the list as "id=value" in its own order, so one comparison checks content, order and
// choice together.
QStringList Books(TQxObjectList& L)
{
    QStringList r;
    for (int i = 0; i < L.Count(); ++i) {
        auto* o = static_cast<TQxObject*>(L.Objects(i));
        r << o->DBName() + QLatin1Char('=') + o->Value();
    }
    return r;
}

TEST_F(AgentUserLookups, PhonebooksPersonalFirstUserBookRemovedFinderChoiceApplied)
{
    // Must be stored before UpdateClientConfigurations reads the settings. The value names one
    // known book, one unknown and the personal one.
    Server.Db().Exec(QStringLiteral("INSERT INTO client_settings(agent_name, name, value) VALUES "
                                    "('agent1', 'uf_phonebooks', '1,99,0')"));
    auto user = NewUser();
    user->UpdateClientConfigurations();
    // Book 2 is the agent's own ("user" scope): the personal entry stands for it; 99 is unknown.
    // The area books of the areas agent1 reaches (3 Head office, 5 North, 4 South) are not chosen.
    EXPECT_EQ(Books(user->AllPhonebooks()),
              (QStringList{QStringLiteral("0=true"), QStringLiteral("1=true"), QStringLiteral("3=false"),
                           QStringLiteral("5=false"), QStringLiteral("4=false")}));
    // The stored choice is kept word for word and in its order: 99 stays in it although no such
    // book is in the list above.
    EXPECT_EQ(user->UnifinderPhonebooks(), (QStringList{QStringLiteral("1"), QStringLiteral("99"), QStringLiteral("0")}));
}

TEST_F(AgentUserLookups, InteractionViewKeysOncePerDisplayAndName)
{
    // Adds a row for d_mail under a subarea. However many rows name the same object with the same
    // description, its key may appear only once.
    Server.Db().Exec(QStringLiteral("INSERT INTO area_objects(orgarea_name, object_class_name, object_name, "
                                    "gui_description, subarea_name) VALUES ('Root', 'domain', 'd_mail', 'Mail', 'Sales')"));
    auto user = NewUser();
    TStringList& domains = user->GetIVDomainListByOrgArea(QStringLiteral("Root"));
    QStringList keys;
    for (int i = 0; i < domains.Count(); ++i)
        keys << domains[i];
    EXPECT_EQ(keys.count(QStringLiteral("Mail (d_mail)")), 1);
    EXPECT_TRUE(keys.contains(QStringLiteral("Support queue (d_support)")));
    // Compares addresses, not contents: a second call must hand back the same list object, so
    // references held by callers stay good.
    EXPECT_EQ(&user->GetIVDomainListByOrgArea(QStringLiteral("Root")), &domains) << "kept for the run";
    EXPECT_EQ(user->GetIVAgentListByOrgArea(QStringLiteral("Root")).Count(), 0);
}

struct PresenceCase {
    const char* Name;
    const char* Type;
    // Whether the user holds presence data afterwards. Type 0 means none, so it clears, while a
    // type that is not known is still held and shown as Unknown.
    bool Held;
    const char* GuiName;
};

void PrintTo(const PresenceCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class AgentUserPresence : public AgentUserLookups, public ::testing::WithParamInterface<PresenceCase> {};

TEST_P(AgentUserPresence, FromStatusData)
{
    auto user = NewUser();
    // The message below carries only the number of the type, so the name Lunch has to come from
    // what is loaded here.
    user->GetDbSettings();
    auto msg = TParser().ParseMessage(
        QStringLiteral(R"({[event~ok~"F"]~x=[(agentStatus=""~startStatusTimer=false~presenceType=%1~presenceComment="c")]})")
            .arg(QLatin1String(GetParam().Type)));
    ASSERT_TRUE(msg);
    const TAgentStatusData data(*msg->Data());
    user->SetCurrentPresenceData(&data);
    EXPECT_EQ(user->HasPresenceData(), GetParam().Held);
    // Only looked into when held, since a cleared presence has no data to read.
    if (GetParam().Held) {
        EXPECT_EQ(user->CurrentPresenceData()->PresenceGuiName(), QLatin1String(GetParam().GuiName));
        EXPECT_EQ(user->CurrentPresenceData()->Comment(), QStringLiteral("c"));
    }
}

const PresenceCase PresenceCases[] = {
    {"ZeroClears", "0", false, ""},
    {"Known", "1", true, "Lunch"},
    {"UnknownType", "77", true, "Unknown"},
};

INSTANTIATE_TEST_SUITE_P(Types, AgentUserPresence, ::testing::ValuesIn(PresenceCases),
                         [](const ::testing::TestParamInfo<PresenceCase>& I) { return std::string(I.param.Name); });

TEST_F(AgentUserLookups, PresenceTypesFillTheirDirectory)
{
    auto user = NewUser();
    // The directories must exist before the message is handled, because its types are stored in
    // the directory it names.
    user->LoadUcDirectories();
    // The first record describes the whole message and the others are one type each. The empty
    // ucDirectoryName stands for the main directory, which is where the two types are looked for
    // below.
    auto m = ixotest::ServerMessage(QStringLiteral(
        R"(ucPresenceTypes=[(unLock=false~source=telepo~ucDirectoryName="")~(available=true~casPresenceId="L1"~casPresenceGuiDesc="Lunch")~(available=false~casPresenceId="M1"~casPresenceGuiDesc="Meeting")])"));
    auto* types = dynamic_cast<MucPresenceTypes*>(m.get());
    ASSERT_TRUE(types);
    user->HandleUcPresenceTypes(*types);
    auto* main = dynamic_cast<TUcDirectory*>(user->UcDirectories().GetByDBName(QStringLiteral("main")));
    ASSERT_TRUE(main && main->UcAttendantMessageList());
    ASSERT_EQ(main->UcAttendantMessageList()->Count(), 2);
    auto* first = static_cast<TUcAttendantMessage*>(main->UcAttendantMessageList()->Objects(0));
    EXPECT_EQ(first->CasPresenceType(), QStringLiteral("L1"));
    EXPECT_EQ(first->CasPresenceGuiDesc(), QStringLiteral("Lunch"));
    EXPECT_TRUE(first->Available());
    // Types that are not available are kept in the list and only marked, so the count is two and
    // not one.
    EXPECT_FALSE(static_cast<TUcAttendantMessage*>(main->UcAttendantMessageList()->Objects(1))->Available());
}

TEST_F(AgentUserLookups, BrowsersFromDesktopEntriesWithoutTheWindowsKey)
{
    ixotest::TempFolder data;
    QDir().mkpath(data.path(QStringLiteral("applications")));
    // The ASSERT inside leaves only this lambda, not the test; a file that could not be written
    // shows up again in the path checks below.
    const auto write = [&](const char* Name, const QByteArray& Text) {
        QFile f(data.path(QStringLiteral("applications/") + QLatin1String(Name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text);
    };
    // The entry has a second Exec in an action group. The path must come from the main group,
    // without the %u placeholder and without --new-window.
    write("firefox-esr.desktop", "[Desktop Entry]\nName=Firefox ESR\nExec=/usr/lib/firefox-esr/firefox-esr %u\n"
                                 "[Desktop Action new-window]\nExec=/usr/lib/firefox-esr/firefox-esr --new-window %u\n");
    write("chromium.desktop", "[Desktop Entry]\nExec=/usr/bin/chromium %U\n");
    write("gimp.desktop", "[Desktop Entry]\nExec=gimp %U\n");
    // Both variables are replaced, the first by a folder that does not exist, so that browsers
    // installed on the test machine are not found. The guards must stay in scope until the last
    // look-up.
    ixotest::ScopedEnv home("XDG_DATA_HOME", QFile::encodeName(data.path(QStringLiteral("none"))));
    ixotest::ScopedEnv dirs("XDG_DATA_DIRS", QFile::encodeName(data.path()));
    Server.Db().Exec(QStringLiteral("INSERT INTO client_settings(agent_name, name, value) VALUES "
                                    "('agent1', 'pref_ext_browser', 'chrome')"));
    auto user = NewUser();
    user->UpdateClientConfigurations();
    EXPECT_EQ(user->GetBrowserPath(QStringLiteral("firefox")), QStringLiteral("/usr/lib/firefox-esr/firefox-esr"));
    // An empty name asks for the agent's preferred browser. The setting says chrome, and the
    // chromium entry serves for it.
    EXPECT_EQ(user->GetBrowserPath(QString()), QStringLiteral("/usr/bin/chromium"));
    EXPECT_EQ(user->GetBrowserPath(QStringLiteral("explorer")), QString());
    // Firefox and Chromium are counted; gimp has a valid entry too but is not a browser.
    EXPECT_EQ(user->InstalledWebBrowsers().Count(), 2);
}

} // namespace

} // namespace AgentUserLookupsTestFile
