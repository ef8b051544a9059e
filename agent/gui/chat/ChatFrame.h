#pragma once
// The panel of one chat contact ("x_" + contact id in the chat window): the chat log with a
// coloured header over each run of entries, the other party's typing notice, the agent's input
// with Send, Terminate and Drop. Entries come from the server only: the agent's own text comes
// back as an entry of source "agent", so the panel never echoes what it sends.

#include "gui/dialogs/ExHintU.h"
#include "gui/panels/BasePanelU.h"

#include "QxCommon/QxDateTimeU.h"

#include <QColor>
#include <QPointer>
#include <QString>

#include <optional>

class QAction;
class QLabel;
class QMenu;

class QPlainTextEdit;
class QSplitter;
class QTimer;
class QPushButton;
class QTextEdit;
class QToolButton;
class QWidget;

class TChatFrm : public TBasePanel {
    Q_OBJECT
public:
    explicit TChatFrm(TPanelManager* Owner);
    ~TChatFrm() override;

    void OnCreate() override;
    void OnDestroy() override;

    int ContactId() const { return FContactId; }
    void SetContactId(int Value) { FContactId = Value; }
    QString ClientName() const { return FClientName; }
    void SetClientName(const QString& Value);
    QString Subject() const;
    void SetSubject(const QString& Value);
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    bool IsTyping() const;
    void SetIsTyping(bool Value);
    // The log, the input or one of the buttons has the focus.
    bool HasFocus() const;

    // One entry: Sender "customer", "agent" or anything else (shown as the system's).
    void DisplayNewEntry(const QString& Sender, const QString& TimeStamp, const QString& Alias, const QString& NewText);
    void UpdateButtons();
    void FocusOnEntryField();
    // The balloon over the panel's tab: alias and text.
    void ShowEntryHint(const QString& Alias, const QString& Text);
    // The log's text as the contact's history keeps it.
    void SetLogText(const QString& Text);

    // Whether an entry of Sender at TimeStamp starts a new header; records it as the latest.
    bool NeedsEntryHeader(const QString& Sender, const QString& TimeStamp);

    // The cue an input that may not be written shows.
    static QString CueText();

    // The user cache's section "spelling" ("lang", "auto").
    QString SpellSetting(const QString& Key) const;
    void SetSpellSetting(const QString& Key, const QString& Value);
    int LangIndex() const { return FLangIndex; }
    int WantedFontSize() const { return FWantedFontSize; }

    // The log's and input's menu, as opened on Opener.
    void pumChatLogPopup(QWidget* Opener);
    void miSpellClick() { StartSpellCheck(); }
    void miAutoSpellClick();
    void LangClick(int Index);
    void ChangeFontSize(int Size);
    // The input's height: set by the splitter's move (and stored as "chat"/"InputHeight"), read
    // back when a panel is made.
    int InputHeight() const;
    void SetInputHeight(int Height);
    void sptInputMoved();
    void SpellCheckDone(int Position, int Result);

    // Entering the panel starts the activation timer; leaving stops it.
    void PanelEnter();
    void PanelExit();
    // The activation timer's tick.
    void activationTimerTimer() { reInputClick(); }
    // Hides the new-entry balloon; re-places a shown one.
    void OnDeactivate();
    void OnMove() override;

    void btnSendClick();
    void btnTermWrapupClick();
    void btnDropClick();
    void reInputClick();

    QLabel* lblSubject;
    // Log above, input below; the agent sets the input's height, kept per agent.
    QSplitter* sptInput;
    QWidget* pnlCenter;
    QTextEdit* reChatLog;
    QWidget* pnlOtherPartyActions;
    QLabel* lblIsTyping;
    QLabel* lblNewMess;
    QPlainTextEdit* reInput;
    QWidget* pnlButtons;
    QWidget* pnlForHint;
    QToolButton* pbnCoBrowse;
    QPushButton* btnSend;
    QPushButton* btnTermWrapup;
    QPushButton* btnDrop;

    QTimer* activationTimer;
    QMenu* pumChatLog;
    QAction* miCopy;
    QAction* miPaste;
    QAction* miSpell;
    QAction* miAutoSpell;
    QMenu* miLang;
    QMenu* pmiFontSize;

    QColor clAgentNameColor;
    QColor clCustomerNameColor;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void DoSend();
    void reInputChange();
    void ShowHideInputCueText();
    bool InputIsEmpty() const;
    bool MayWriteDuringCall() const;
    void ApplyLimit();
    void StartSpellCheck();
    void LoadFontSize();
    void LoadInputHeight();
    void ApplyFontSize(int Size);
    void InitSpelling();
    // The menu's opener: the log or the input.
    QWidget* FMenuOpener = nullptr;
    int FLangIndex = 0;
    int FWantedFontSize = 0;

    bool FActive = false;
    int FContactId = -1;
    struct TLatestEntryProps {
        TDateTime Timestamp = 0;
        QString Sender;
    };
    std::optional<TLatestEntryProps> FLatestEntryProps;
    bool FEmptyEntry = true;
    QString FClientName;
    bool FIgnoreReInputChange = false;
    bool FShowingCue = false;
    QPointer<TExHint> FHint;
};
