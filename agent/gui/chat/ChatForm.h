#pragma once
// The one chat window: a tool window beside the main window whose panel manager holds a panel per
// chat contact ("x_" + contact id), the active chat's panel among them. The main window makes it
// when the work level takes chats, drives it through IChatWindow and releases it; the user cannot
// close it.

#include "agent/gui/chat/RollUpFormU.h"
#include "agent/gui/maincores/MainPanelsU.h"

#include "gui/panels/PanelManagerU.h"

#include <QWidget>

#include <memory>

class QAction;
class QMenu;
class TChatEntranceList;
class TChatFrm;
class TPanelManager;
class TQTSelectForm;

class TChatMainFrm : public TRollUpForm, public IChatWindow {
    Q_OBJECT
public:
    explicit TChatMainFrm(QWidget* Parent = nullptr);
    ~TChatMainFrm() override;

    // IChatWindow
    void Initialize(int PanelCount) override;
    void ActivatePanel(int ContactId) override;
    void DeactivatePanel(int ContactId) override;
    void ClosePanel(int ContactId) override;
    void DisplayNewEntry(int ContactId, const TChatEntry& Entry) override;
    void IndicateActivity(int ContactId, bool IsTyping) override;
    void UpdateAllChatPanelButtons() override;
    void RefreshChatPanelManagerPanels() override;
    void FocusActiveEntryField() override;

    TChatFrm* ActivePanel() const;
    int ActivePanelId() const { return FActivePanelId; }
    int PanelCount() const { return FPanelCount; }
    // Panels in the manager.
    int ChatCount() const;
    TChatFrm* Panel(int ContactId) const;
    TPanelManager* PanelManager() const { return pmChat; }
    // The entrances read when the window was made.
    const TChatEntranceList& ChatEntrances() const { return *FChatEntrances; }
    // The quick-text selector of the chat inputs (nullptr when the agent has no quick texts).
    TQTSelectForm* QTSelectorForChat() const { return FQTSelectorForChat; }
    // The main window lets it go: from then on a close request is granted.
    void Release() { FReleased = true; }

    static QString PanelName(int ContactId) { return QStringLiteral("x_") + QString::number(ContactId); }

    // The panel manager's mode: the window's height follows it, and gmMin rolls the window up.
    void GuiModeChange(TGuiMode Mode, int Width, int Height);
    int SavedFrmHeight() const { return FSavedFrmHeight; }
    // The parked-chat menu rebuilt: every chat but the active one, parked ones selectable.
    void pumChatListPopup();
    void ChatSelected(const QString& PanelName);
    // The parked-chat menu at the window's left + 25, top + 25.
    void actShowChatListExecute();

    TPanelManager* pmChat;
    QMenu* pumChatList;
    QAction* actShowChatList;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    std::unique_ptr<TChatEntranceList> FChatEntrances;
    int FChatCount = 0;
    int FActivePanelId = 0;
    int FPanelCount = 2;
    bool FReleased = false;
    TQTSelectForm* FQTSelectorForChat = nullptr;
    int FSavedFrmHeight = 0;
    bool FApplyingMode = false;
    // The hints of the panels from First on hidden.
    void HidePanelHints(int First);
};
