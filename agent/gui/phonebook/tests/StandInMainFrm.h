#pragma once
// The main window the address-book windows' messages need shown: a stand-in, since no peer gives
// one (the information dialogs show nothing while the main window is absent or hidden).
#include "gui/dialogs/QxMainFrmIntf.h"

#include <QWidget>

class StandInMainFrm : public IQxMainFrm {
public:
    TContactDataPanelKey* GetPanelKey(const QString&, int) override { return nullptr; }
    TContactDataPanelKey* GetPanelKey(const QString&, const QString&) override { return nullptr; }
    int GetPanelKeyCount(const QString&) override { return 0; }
    bool GetHasValueSet(const QString&) override { return false; }
    TValueSet* GetValueSet(const QString&) override { return nullptr; }
    TQxContact* GetCurrentContact(int) override { return nullptr; }
    TQxContact* GetActiveContact() override { return nullptr; }
    QWidget* Widget() override { return &Window; }
    bool IsVisible() override { return Window.isVisible(); }
    void PostCloseRequest() override {}
    void DestroyObject(QObject* Object) override { Object->deleteLater(); }
    QWidget Window;
};
