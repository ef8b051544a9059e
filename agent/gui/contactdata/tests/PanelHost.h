#pragma once
// What a contact-data panel needs around it outside the agent program: a main window that serves
// panel keys, value sets and the active contact, and an agent that accepts every save at once.
// Tests, the gallery and the benchmark share it.

#include "agent/gui/contactdata/ContactDataAgentIntf.h"
#include "agent/model/CSTContactDataPanelU.h"
#include "agent/model/ContactU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/core/testsupport/FakeAgentFacades.h"
#include "gui/dialogs/QxMainFrmIntf.h"

#include <QWidget>

#include <memory>

class FakeContactMainFrm : public IQxMainFrm {
public:
    TContactDataPanelKey* GetPanelKey(const QString& T, int P) override { return Keys.GetPanelKey(T, P); }
    TContactDataPanelKey* GetPanelKey(const QString& T, const QString& K) override
    {
        return Keys.GetPanelKeyByUdataKey(T, K);
    }
    int GetPanelKeyCount(const QString& T) override { return Keys.GetPanelKeyCount(T); }
    bool GetHasValueSet(const QString& K) override { return Core.GetHasValueSet(K); }
    TValueSet* GetValueSet(const QString& K) override { return Core.GetValueSet(K); }
    TQxContact* GetCurrentContact(int Id) override { return Active && Active->ContactId() == Id ? Active.get() : nullptr; }
    TQxContact* GetActiveContact() override { return Active.get(); }
    QWidget* Widget() override { return &Window; }
    bool IsVisible() override { return CountsAsShown || Window.isVisible(); }
    void PostCloseRequest() override {}
    void DestroyObject(QObject* Object) override { Object->deleteLater(); }

    // A panel key of the given source type.
    void AddKey(const QString& Type, const QString& UdataKey, const QString& Label, const QString& Principle,
                int Rows = 1)
    {
        Keys.AddKey(Type, TContactDataPanelKey::Create2(UdataKey, Label, Principle, Rows));
    }

    TCSTContactDataPanelKeysList Keys;
    ixotest::FakeMainWindow Core;  // value sets as the contact data see them
    std::unique_ptr<TQxContact> Active;
    QWidget Window;
    bool CountsAsShown = false;  // notices need a shown main window; the gallery's and benchmark's never is
};

class AcceptingContactDataAgent : public IContactDataAgent {
public:
    bool SendLockAndWait(MChangeContactDataKey&) override { return true; }
    bool CanChangeContactData() override { return true; }
    QString Setting(const QString&) override { return QString(); }
    int GetSupportFunctionDesiredHeight(const QString&) override { return 0; }
    void SetSupportFunctionDesiredHeight(const QString&, int) override {}
    int ManualPop(TQxContact&) override { return 0; }
};
