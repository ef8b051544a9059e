#pragma once
// The merged waiting list ("MergedWaitingList"): the waiting contacts of several domains of
// different kinds in one grid, each column showing per kind its own key and the first column the
// domain's icon. It subscribes and unsubscribes domains as the agent's queues change.

#include "agent/gui/waitinglists/WaitingListFrame.h"

class TMergedWaitingListFrm : public TWaitingListBaseFrm, public IMergedWaitingListPanel {
    Q_OBJECT
public:
    explicit TMergedWaitingListFrm(TPanelManager* Owner);
    ~TMergedWaitingListFrm() override;

    void OnCreate() override;
    void OnDestroy() override;

    void AnnounceContact(std::unique_ptr<TWaitingListContact> Contact, const QString& Domain) override;
    bool HasDomain(const QString& Domain) const override { return HasDomainName(Domain); }
    bool HasDomainName(const QString& DomainDBName) const override;
    void RemoveContact(int ContactId) override { RemoveContactById(ContactId); }
    void Subscribe(const QStringList& Domains) override;
    void SetAskForContactEnabled(bool Value) override { SetAskForContactEnabledValue(Value); }

    const TWLDomainList& Domains() const { return FDomains; }

protected:
    QStringList TakeDomainNames() override;

private:
    TWLDomainList FDomains{false};
    TWLDomainList FKnownDomains{true};
};
