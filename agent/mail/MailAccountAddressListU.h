#pragma once
// The logged-in agent's mail accounts and the sender addresses of each (the return addresses,
// then the public ones), as the application server gives them; and, asked for by name, the
// addresses of accounts that are not the agent's own. One list lives as long as the main window.

#include "QxCommon/ClassesU.h"

#include <memory>

class TMailAccountAddressList : public TStringList {
public:
    // Sorted, doubles ignored, case-blind; owns the account lists.
    TMailAccountAddressList();
    ~TMailAccountAddressList() override;

    QString ClassName() const override { return QStringLiteral("TMailAccountAddressList"); }

    // Loads on first use. An empty Account gives every address of every account (sorted, each
    // once); an account of the agent its addresses in the order read; any other account its
    // looked-up addresses, or nullptr. The lists belong to this object.
    const TStringList* GetForAccount(const QString& Account);
    // GetForAccount gives at least one address.
    bool HasAddress(const QString& Account);
    // (Re)loads the agent's accounts. A failure of the return addresses reaches the caller; one
    // of the public addresses is logged and keeps what was read.
    void LoadFromDB();
    // The addresses of an account that is not the agent's own; nullptr when it has none (asked
    // again next time) or the lookup failed (logged).
    const TStringList* GetExtraAccount(const QString& Account);

private:
    TStringList* AccountList(const QString& Account);

    std::unique_ptr<TStringList> FAll;
    std::unique_ptr<TStringList> FExtra;
};
