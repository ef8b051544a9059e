// The agent's sender addresses from the simulated application server.
#include "agent/model/tests/ModelFixture.h"

#include "agent/mail/MailAccountAddressListU.h"

#include "QxCommon/SystemU.h"

// This file's own names, apart from those of the test files compiled with it.
namespace MailAccountAddressListTestFile {

namespace {

// Runs the address list against the simulated server. Items gives "nil" for a null list, so an
// account without addresses shows up as a failed comparison instead of a crash in the test.
class MailAccountAddressListTest : public ModelFixture {
protected:
    static QStringList Items(const TStringList* L) { return L ? L->ToStringList() : QStringList{QStringLiteral("nil")}; }
    void Exec(const QString& Sql) { Server.Db().Exec(Sql); }
};

TEST_F(MailAccountAddressListTest, AccountsWithReturnThenPublicAddressesAndAllOnce)
{
    // One row differs from an existing address only in letter case, the other is empty; the two
    // kinds of list below treat the first differently.
    Exec(QStringLiteral("INSERT INTO mail_public_addresses(account, public_address) VALUES ('support', 'INFO@example.com'),"
                        " ('support', '')"));
    TMailAccountAddressList list;
    // The empty account name stands for all accounts: sorted, with INFO@ and info@ folded into one
    // entry and the empty address dropped.
    EXPECT_EQ(Items(list.GetForAccount(QString())),
              QStringList({QStringLiteral("info@example.com"), QStringLiteral("press@example.com"),
                           QStringLiteral("sales@example.com"), QStringLiteral("support@example.com")}));
    EXPECT_EQ(list.ToStringList(), QStringList({QStringLiteral("press"), QStringLiteral("sales"), QStringLiteral("support")}));
    // A single account keeps its order and its duplicates: the return address first, then the
    // public ones, so support@ comes twice and INFO@ stays beside info@. The account name itself
    // is matched without regard to case.
    EXPECT_EQ(Items(list.GetForAccount(QStringLiteral("SUPPORT"))),
              QStringList({QStringLiteral("support@example.com"), QStringLiteral("info@example.com"),
                           QStringLiteral("support@example.com"), QStringLiteral("INFO@example.com")}));
    EXPECT_EQ(Items(list.GetForAccount(QStringLiteral("press"))), QStringList({QStringLiteral("press@example.com")}));
    EXPECT_EQ(Items(list.GetForAccount(QStringLiteral("sales"))),
              QStringList({QStringLiteral("sales@example.com"), QStringLiteral("info@example.com")}));
    EXPECT_TRUE(list.HasAddress(QString()));
    // Loaded once: the second read asks nothing.
    Server.ClearReceived();
    list.GetForAccount(QString());
    EXPECT_EQ(Opens(QStringLiteral("EmailGetAccountReturnAddressByCurrentProvider")), 0);
}

TEST_F(MailAccountAddressListTest, ExtraAccountsAreAskedForAndAnEmptyOneAgain)
{
    TMailAccountAddressList list;
    EXPECT_EQ(Items(list.GetForAccount(QStringLiteral("partner"))), QStringList({QStringLiteral("partner@example.org")}));
    Server.ClearReceived();
    list.GetForAccount(QStringLiteral("partner"));
    // The counter was cleared after the first request, so 0 means that the extra account's
    // addresses were kept.
    EXPECT_EQ(Opens(QStringLiteral("EmailGetAccountReturnAddressByCurrentProvider")), 0);
    EXPECT_EQ(list.GetForAccount(QStringLiteral("nobody")), nullptr);
    EXPECT_EQ(list.GetForAccount(QStringLiteral("nobody")), nullptr);
    // An account that yields nothing is not remembered: two calls open each of the two queries
    // twice.
    EXPECT_EQ(Opens(QStringLiteral("EmailGetAccountReturnAddressByCurrentProvider")), 2);
    EXPECT_EQ(Opens(QStringLiteral("EmailGetAccountPublicAddressByCurrentProvider")), 2);
    EXPECT_FALSE(list.HasAddress(QStringLiteral("nobody")));
}

TEST_F(MailAccountAddressListTest, AnAgentWithoutAccountsHasNoAddress)
{
    Exec(QStringLiteral("DELETE FROM mail_account_agents"));
    TMailAccountAddressList list;
    EXPECT_FALSE(list.HasAddress(QString()));
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(MailAccountAddressListTest, FaultsRaiseOnReturnAddressesAndAreLoggedElsewhere)
{
    {
        // The fault has to be set before the load. Each block has a list of its own, so nothing
        // loaded earlier can hide the fault.
        Fault(QStringLiteral("EmailGetAccountReturnAddressByCurrentProvider"));
        TMailAccountAddressList list;
        EXPECT_THROW(list.LoadFromDB(), Exception);
    }
    {
        Fault(QStringLiteral("EmailGetAccountPublicAddressByCurrentProvider"));
        TMailAccountAddressList list;
        EXPECT_NO_THROW(list.LoadFromDB());
        // The return addresses read before the fault stay.
        EXPECT_EQ(Items(list.GetForAccount(QString())),
                  QStringList({QStringLiteral("sales@example.com"), QStringLiteral("support@example.com")}));
    }
    {
        TMailAccountAddressList list;
        // Here the extra account is asked for directly, and a fault in its public addresses still
        // leaves its return address.
        Fault(QStringLiteral("EmailGetAccountPublicAddressByCurrentProvider"));
        EXPECT_EQ(Items(list.GetExtraAccount(QStringLiteral("partner"))), QStringList({QStringLiteral("partner@example.org")}));
    }
}

} // namespace

} // namespace MailAccountAddressListTestFile
