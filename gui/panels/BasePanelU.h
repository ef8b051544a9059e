#pragma once
// The base of every panel hosted by a panel manager. A panel never lives on its own: the manager
// creates it through its class (a factory), runs Initialize and the virtual OnCreate, hosts it on
// a tab of one of its columns, and calls OnDestroy before it frees it. A panel closes only
// through SelfClose, which posts the removal to its manager.
//
// A panel whose code waits in a nested event loop (a server request) may be unregistered by its
// host while it waits: it is detached and told OnDestroy at once and deleted later. Such code
// keeps a QPointer to the panel and touches nothing after the wait when it is gone.

#include <QFrame>
#include <QPointer>

#include <cstdint>
#include <functional>

class TPanelManager;
class TTabSheet;
class TBasePanel;

enum TPanelGuiMode { gmNormal, gmMaximized };
enum TStoreMode { smNone, smCompName, smClassName };
enum TTabSignal { tsExclamation, tsPen, tsInputRequired };
using TTabSignals = std::uint8_t;  // bit (1 << TTabSignal)
constexpr TTabSignals SignalBit(TTabSignal S) { return TTabSignals(1u << S); }
// Signals that stay on the tab while the panel is in view.
inline constexpr TTabSignals AlwaysShownSignals = SignalBit(tsInputRequired);
// The highest signal present (tsInputRequired > tsPen > tsExclamation) as its icon index, -1 for
// none.
int HighestSignal(TTabSignals Signals);

// What the manager instantiates.
using TBasePanelClass = std::function<TBasePanel*(TPanelManager* Owner)>;
template <class T>
TBasePanelClass PanelClass()
{
    return [](TPanelManager* Owner) -> TBasePanel* { return new T(Owner); };
}

class TBasePanel : public QFrame {
    Q_OBJECT
public:
    using TCloseQueryEvent = std::function<void(TBasePanel* Sender, bool& CanClose)>;

    explicit TBasePanel(TPanelManager* Owner);
    ~TBasePanel() override;

    // Also used to reuse a panel that was closing.
    void Initialize(const QString& AName);

    QString Name() const { return objectName(); }
    TPanelManager* PanelManager() const { return FPanelManager; }

    QString Caption() const;
    virtual void SetCaption(const QString& Value);
    bool CloseBtnEnabled() const { return FCloseEnabled; }
    virtual void SetCloseBtnEnabled(bool Value);
    bool CloseBtnVisible() const { return FCloseBtn; }
    virtual void SetCloseBtnVisible(bool Value);
    bool Closing() const { return FClosing; }
    void SetClosing(bool Value) { FClosing = Value; }
    int DesiredHeight() const { return FDesiredHeight; }
    void SetDesiredHeight(int Value) { FDesiredHeight = Value; }
    TPanelGuiMode GuiMode() const { return FGuiMode; }
    void SetGuiMode(TPanelGuiMode Value);
    bool GuiModeControlVisible() const { return FSizeBtn; }
    void SetGuiModeControlVisible(bool Value);
    bool Hidden() const;
    bool KeyPreview() const { return FKeyPreview; }
    TTabSheet* PanelTab() const;
    int PanelPosition() const;
    TTabSignals Signals() const { return FSignals; }
    virtual void SetSignals(TTabSignals Value);
    bool ShouldBeRememberedOnClose() const { return FShouldBeRememberedOnClose; }
    void SetShouldBeRememberedOnClose(bool Value) { FShouldBeRememberedOnClose = Value; }
    TStoreMode StoreMode() const { return FStoreMode; }
    QString StoredName() const;
    void FlashPanel(bool Toggle);

    // Hooks the manager calls.
    virtual void AfterHidePanel() {}
    virtual bool Modified() { return false; }
    virtual void OnCreate();
    virtual void OnDestroy() {}
    virtual void OnMove() {}
    virtual bool PreviewKey(int& Key, Qt::KeyboardModifiers Shift);
    virtual void SelfClose();
    virtual void ShowPanel();
    virtual void SyncGuiMode(TPanelGuiMode Mode);
    virtual void UpdateData() {}
    // Focuses the first focusable tab-stop control inside, else the panel itself.
    virtual void SetFocus();

    TCloseQueryEvent OnCloseQuery;

protected:
    TPanelManager* FPanelManager;
    TPanelGuiMode FGuiMode = gmNormal;
    bool FClosing = false;
    bool FCloseBtn = false;
    bool FSizeBtn = false;
    bool FCloseEnabled = true;
    TTabSignals FSignals = 0;
    int FDesiredHeight = 0;
    bool FKeyPreview = false;
    TStoreMode FStoreMode = smCompName;
    bool FShouldBeRememberedOnClose = false;

private:
    void RepaintTab();
};
