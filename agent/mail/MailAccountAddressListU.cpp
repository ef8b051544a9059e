/*
 * Keeps sender addresses per mail account in three places: the object's own items (an account name
 * with its address list as the object), FAll (the addresses of those accounts, each once) and
 * FExtra (other accounts looked up by name). GetForAccount loads the first two when FAll does not
 * exist yet, answers from them, and turns to GetExtraAccount for a name it does not find.
 * LoadFromDB and GetExtraAccount read through the same two datasets of ModelDM, so a dataset has
 * to be closed before the next reader opens it.
 */
#include "agent/mail/MailAccountAddressListU.h"

#include "agent/model/AgentDataModule.h"
#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/ModelDBU.h"

#include "QxCommon/LogU.h"

namespace {

std::unique_ptr<TStringList> SortedList(bool Owning)
{
    auto list = std::make_unique<TStringList>(Owning);
    list->SetSorted(true);
    list->SetDuplicates(dupIgnore);
    return list;
}

} // namespace

TMailAccountAddressList::TMailAccountAddressList() : TStringList(true)
{
    SetSorted(true);
    SetDuplicates(dupIgnore);
}

TMailAccountAddressList::~TMailAccountAddressList() = default;

TStringList* TMailAccountAddressList::AccountList(const QString& Account)
{
    // Looked up first, so that an account's return and public addresses land in one list. A new
    // list is not set to sorted and so keeps the order of adding; this object owns it.
    int i = IndexOf(Account);
    if (i < 0)
        i = AddObject(Account, new TStringList());
    return static_cast<TStringList*>(Objects(i));
}

void TMailAccountAddressList::LoadFromDB()
{
    if (FAll) {
        // A reload drops the account lists, so a pointer GetForAccount gave for one of the agent's
        // accounts must not be kept across it.
        FAll->Clear();
        Clear();
    } else {
        FAll = SortedList(false);
    }
    const QString user = SessionUserName();
    appserver::TClientDataSet& ret = ModelDM().cdsEmailGetAccountReturnAddressByCurrent;
    OpenCDS(ret, this, QStringLiteral("LoadFromDB"), QString(),
            {QStringLiteral("@active_user"), user, QStringLiteral("@account"), QString()});
    for (; !ret.Eof(); ret.Next()) {
        const QString address = ret.FieldByName(QStringLiteral("return_address")).AsString();
        if (address.isEmpty())
            continue;
        AccountList(ret.FieldByName(QStringLiteral("account")).AsString())->Add(address);
        FAll->Add(address);
    }
    ret.Close();

    appserver::TClientDataSet& pub = ModelDM().cdsEmailGetAccountPublicAddressByCurrent;
    try {
        OpenCDS(pub, this, QStringLiteral("LoadFromDB"), QStringLiteral("account"),
                {QStringLiteral("@active_user"), user, QStringLiteral("@account"), QString()});
        QString lastAccount;
        TStringList* list = nullptr;
        for (; !pub.Eof(); pub.Next()) {
            const QString address = pub.FieldByName(QStringLiteral("public_address")).AsString();
            if (address.isEmpty())
                continue;
            const QString account = pub.FieldByName(QStringLiteral("account")).AsString();
            // The null test matters for an empty account name in the first row: it equals the
            // still empty lastAccount, and list would be used unset. Successive rows of one
            // account share a single lookup; if accounts come mixed, AccountList finds the earlier
            // list again.
            if (!list || account != lastAccount) {
                list = AccountList(account);
                lastAccount = account;
            }
            list->Add(address);
            FAll->Add(address);
        }
        pub.Close();
    } catch (const Exception& e) {
        pub.Close();
        Log(TLogType::Error, ClassName(), QStringLiteral("LoadFromDB"), e.Message());
    }
}

const TStringList* TMailAccountAddressList::GetExtraAccount(const QString& Account)
{
    // LoadFromDB passes an empty @account to ask for the agent's own accounts, so an empty name
    // cannot stand for an extra one.
    if (Account.isEmpty())
        return nullptr;
    if (!FExtra)
        FExtra = SortedList(true);
    if (const int i = FExtra->IndexOf(Account); i >= 0)
        return static_cast<TStringList*>(FExtra->Objects(i));
    TStringList* list = nullptr;
    auto read = [&](appserver::TClientDataSet& cds, const QString& field) {
        OpenCDS(cds, this, QStringLiteral("GetExtraAccount"), QString(),
                {QStringLiteral("@active_user"), SessionUserName(), QStringLiteral("@account"), Account});
        for (; !cds.Eof(); cds.Next()) {
            const QString address = cds.FieldByName(field).AsString();
            if (address.isEmpty())
                continue;
            // Created at the first non-empty address, so an account without one leaves no entry in
            // FExtra and is queried again next time. The second read call appends to the same
            // list, which puts public addresses after return addresses.
            if (!list) {
                list = new TStringList();
                FExtra->AddObject(Account, list);
            }
            list->Add(address);
        }
        cds.Close();
    };
    appserver::TClientDataSet& ret = ModelDM().cdsEmailGetAccountReturnAddressByCurrent;
    appserver::TClientDataSet& pub = ModelDM().cdsEmailGetAccountPublicAddressByCurrent;
    try {
        read(ret, QStringLiteral("return_address"));
        read(pub, QStringLiteral("public_address"));
    } catch (const Exception& e) {
        ret.Close();
        pub.Close();
        Log(TLogType::Error, ClassName(), QStringLiteral("GetExtraAccount"), e.Message());
    }
    return list;
}

const TStringList* TMailAccountAddressList::GetForAccount(const QString& Account)
{
    // FAll doubles as the mark that loading has been started.
    if (!FAll)
        LoadFromDB();
    if (Account.isEmpty())
        return FAll.get();
    if (const int i = IndexOf(Account); i >= 0)
        return static_cast<TStringList*>(Objects(i));
    return GetExtraAccount(Account);
}

bool TMailAccountAddressList::HasAddress(const QString& Account)
{
    const TStringList* list = GetForAccount(Account);
    return list && list->Count() > 0;
}
