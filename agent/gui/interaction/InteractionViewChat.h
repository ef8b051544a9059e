#pragma once
// The panel "InteractionViewChat": the text of a chat from the interaction history, read in pieces
// 10 ms after the shown interaction changes (so the emptied text shows first), decoded whole in
// the system's ANSI code page. The panel cannot be closed while a read runs. Its desired height
// is read at creation and, with "auto_min_supfunc" on, kept when it goes.

#include "gui/panels/BasePanelU.h"

#include <QByteArray>

class QLabel;
class QPlainTextEdit;
class QTimer;

class TInteractionViewChatFrm : public TBasePanel
{
    Q_OBJECT
public:
    explicit TInteractionViewChatFrm(TPanelManager* Owner);

    void OnCreate() override;
    void OnDestroy() override;
    // -1 empties the text; another id reads its chat; the same id does nothing.
    int InteractionID() const { return FInteractionID; }
    void SetInteractionID(int Value);
    bool CanClose() const { return FCanClose; }
    void tmrFetchChatTimer();
    void OnFetchProgress(int Count, bool& Abort);

    QPlainTextEdit* memBody;
    QLabel* aniWait;
    QTimer* tmrFetchChat;

private:
    int FInteractionID = -1;
    bool FCanClose = true;
    QByteArray FStream;
};
