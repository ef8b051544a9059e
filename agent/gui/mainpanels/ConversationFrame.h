#pragma once
// The conversations panel ("Conversations"): the agent's instant-message conversations as a list,
// one conversation's history with a reply field, and the notices of new messages. The
// conversations are the agent user's; the panel holds the open one by its remote address and looks
// it up again after every wait.

#include "agent/gui/maincores/MainPanelsU.h"

#include <QPointer>
#include <QRect>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QPushButton;
class QTextEdit;
class TQxGridFrame;
class TQxObject;
class QWidget;
class TConversationsList;
class TExHint;

class TConversationFrm : public TBasePanel, public IConversationsPanel
{
    Q_OBJECT
public:
    explicit TConversationFrm(TPanelManager* Owner);
    ~TConversationFrm() override;

    void OnCreate() override;
    void OnDestroy() override;
    void OnMove() override;
    void AfterHidePanel() override;
    // The main window was deactivated: the notice goes.
    void OnDeactivate();

    // ---- IConversationsPanel
    void NewIMReceived(TConversation& Conversation, TConversationEntry& Entry) override;

    // The open conversation (nullptr in the list view).
    TConversation* OpenConversation() const;
    // The notice kind of the last entry told (0 none, 1 tab, 2 balloon, 3 row, 4 button).
    int LastNoticeKind() const { return FLastNoticeKind; }
    TExHint* Hint() const { return FHint; }

    // The list's rows: the first data row and the number of conversations listed; a row's
    // conversation key (remote address, or the administrators' key).
    int FirstDataRow() const;
    int ListCount() const;
    QString RowKey(int Row) const;
    // The row whose close cell is drawn hot (the pointer over it); -1 none.
    int HotCloseRow() const { return FHotCloseRow; }

    // Opens the conversation of the list's row Row.
    void OpenRow(int Row);
    // Terminates the conversation of the list's row Row.
    void CloseRow(int Row);
    void btnConversationsListClick();
    // Sends the entry field's text to the open conversation's party; false when nothing went.
    bool SendEntry();

    QWidget* pnlList = nullptr;
    TQxGridFrame* cggConversations = nullptr;
    QWidget* pnlConversationLog = nullptr;
    QLabel* lblRemotePart = nullptr;
    QPushButton* btnConversationsList = nullptr;
    QWidget* pnlMsgStatus = nullptr;
    QLabel* lblMessageStatus = nullptr;
    QTextEdit* reConversationLog = nullptr;
    QTextEdit* reEntryField = nullptr;
    QAction* actPaste = nullptr;
    // Pastes the clipboard into the entry field as plain text.
    void actPasteExecute();
    // The focus came into the reply field: the window's quick-text selector follows it.
    void reEntryFieldEnter();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TConversationsList* Conversations() const;
    void FillList();
    void ShowListView();
    void ShowConversationView();
    void RenderEntry(const TConversation& Conversation, const TConversationEntry& Entry, bool Scroll = true);
    void ConfirmRead(const TConversation& Conversation, TConversationEntry& Entry);
    void SetButtonSignal(bool On);
    void ShowNotice(int Kind, const TConversation& Conversation, const QString& Text);
    void DrawCell(QObject* Sender, int ACol, int ARow, const QRect& Rect, unsigned State);
    void SetHotCloseRow(int Row);
    QRect CloseButtonRect(int Row) const;
    // The row whose close button is at (X, Y) of the grid; -1 none.
    int CloseButtonAt(int X, int Y) const;
    void GridMouseUp(Qt::MouseButton Button, int X, int Y);

    QString FOpenAddress;
    bool FOpen = false;
    bool FButtonSignal = false;
    int FLastNoticeKind = 0;
    TExHint* FHint = nullptr;
    // One key object per listed row (the grid's row objects).
    std::vector<std::unique_ptr<TQxObject>> FRowKeys;
    int FHotCloseRow = -1;
    bool FCloseBtnDown = false;
};
