#pragma once
// TUniFinderFrm2, the universal finder panel: the Person tab's search box, result grid, status
// bar and the state every feature of the finder shares. Declared once here; each feature's
// members are defined in a file of their own (UniFinderFrame.cpp the panel and its layout,
// UniFinderSearch.cpp the person search, UniFinderGrid.cpp the result grid and its columns,
// UniFinderMarked.cpp the marked person and presence, UniFinderOpMsg.cpp the operator messages,
// UniFinderCompetence.cpp, UniFinderCallInfo.cpp, UniFinderDetails.cpp the later tabs and pages).

#include "agent/gui/finder/CompetenceU.h"
#include "agent/gui/finder/DialStringU.h"
#include "agent/gui/finder/FinderCallPlanU.h"
#include "agent/gui/finder/FinderConfigU.h"
#include "agent/gui/finder/FinderMergeU.h"
#include "agent/gui/finder/FinderQueryU.h"
#include "agent/gui/finder/FinderSessionU.h"
#include "agent/gui/finder/FinderSourcesU.h"
#include "agent/gui/finder/PersonItemFieldU.h"
#include "agent/model/DomainU.h"
#include "agent/model/PersonU.h"

#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/gui/maincores/PhonebookCallRecipientU.h"

#include "gui/grid/QxGridFrameU.h"
#include "gui/panels/BasePanelU.h"

#include "QxCommon/QxObjectListU.h"

#include <QBoxLayout>
#include <QColor>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QGroupBox;
class QMenu;
class MCallStoredProc;
class MSpResult;
class TOperatorMessage;
class QPlainTextEdit;
class QPushButton;
class TColSelForm;
class TSmartBoxFrm;
class TSmartBoxItem;
class TQuickTextFrm;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;
class TQxGridFrame;
class QScrollArea;
class QSplitter;
class QTabWidget;


// The agent filter's part of a search (without the filter: every agent, registered or not).
struct TFilterParams {
    QString SubArea, Skill, Queue;
    TPQSubset PQSubset = pqsNone;
    bool IncludeUnregistered = true;
    bool OnlyReady = true;
    bool Inquirable = false;
};
class TSubArea;
class TDomain;
class QRadioButton;

class TUniFinderFrm2 : public TBasePanel, public IUniFinderPanel, public IPhonebookCallRecipient
{
    Q_OBJECT
public:
    // Session: the session facts and the sending; AgentFinderSession() when none is given.
    explicit TUniFinderFrm2(TPanelManager* Owner);
    TUniFinderFrm2(TPanelManager* Owner, TFinderSession Session);
    ~TUniFinderFrm2() override;

    void OnCreate() override;
    void OnDestroy() override;
    void ShowPanel() override;
    using TBasePanel::Initialize;
    // After creation: the configuration, the sources fitted to the filter, the layout.
    void Initialize() override;
    // The automatic search for the active contact and its data changes.
    void RefreshData(bool ChangedActiveContact) override;
    void UpdateContactKey(int ChangedContactId, const QString& Name, const QString& Value) override;
    bool PreviewKey(int& Key, Qt::KeyboardModifiers Shift) override;
    void UpdateButtons() override;
    void SetOnComposeMail(std::function<void(const QString& Address)> Handler) override
    {
        OnComposeMail = std::move(Handler);
    }
    void SetOnWriteSms(std::function<void(const QString& Numbers)> Handler) override
    {
        OnWriteSms = std::move(Handler);
    }

    // ---- controls of the Person tab
    QLineEdit* sbfFind = nullptr;
    // The search box whose edit sbfFind is (its list: the history of dialled numbers and addresses).
    TSmartBoxFrm* sbfFindBox = nullptr;
    QToolButton* pbnQuickFind = nullptr;
    QLabel* pbxSearch = nullptr;
    QGroupBox* dgbQxFilter = nullptr;
    TQxGridFrame* qxgPersons = nullptr;
    QToolButton* pbnRefresh = nullptr;
    std::array<QLabel*, 3> sbStatus{};
    TQxGridFrame* qxgOpMsg = nullptr;
    QTimer* tmrSearch = nullptr;
    QTimer* tmrReSearch = nullptr;
    QTimer* tmrMarkedPerson = nullptr;
    QTimer* tmrPresence = nullptr;

    // ---- the person search
    TPersonDataSources GetSources() const override { return FSources.GetSources(); }
    void SetSources(const TPersonDataSources& Value) override;
    bool PhoneticSearch() const { return FPhonetic; }
    void SetPhoneticSearch(bool Value);
    void StartSearch();
    void SearchDone();
    void BuildQuery();
    void ClearResult();
    void ClearSearchFields();
    const TFinderQuery& Query() const { return FQuery; }
    const TFinderSources& Sources() const { return FSources; }
    bool Maximized() const { return FMaximized; }
    void pbnQuickFindClick();
    void tmrReSearchTimer();

    // ---- the result grid
    void ApplyColumns();
    void RefreshRow(int ARow);
    void RefreshAllRows();
    QString ScreenReaderText(const TPerson& Person) const;
    void SetResultSelectionHidden(bool Value);
    // The object of the marked row; nullptr while the grid hides its selection.
    TPerson* MarkedPerson() const;
    TPerson* RowPerson(int ARow) const;
    QList<TQxObject*> VisibleCols() const { return FVisibleCols; }
    QList<TQxObject*> AllCols() const { return FAllCols; }
    // The columns again: ApplyColumns, the rows, the details, the search terms.
    void RebuildColumns();
    // The result grid's menu items of the finder's own: copy, the sort-order radio items, and the
    // export's file name.
    void CreateResultGridItems();
    // The current cell's text to the clipboard (none when empty).
    void pmiCopyClick();
    // Which sort-order item is checked; checking one.
    TFinderSortOrder SortOrder() const;
    void SetSortOrder(TFinderSortOrder Value);
    // After a left mouse-up or a key-up on the result grid: what a selection of several rows leaves.
    void UpdateSelectionPanes();
    QAction* pmiCopy = nullptr;
    QMenu* pmiSortOrder = nullptr;
    QAction* pmiSortClearOnNewSearch = nullptr;
    QAction* pmiSortSave = nullptr;
    QAction* pmiSortClearOnClose = nullptr;

    // ---- drawing the cells, their hints, the mouse, and the column menu
    // What the finder draws over the frame's drawing of a cell.
    struct TCellLook {
        // Column 0: the presence image (-1 none), the queue image, the spinner frame (-1 none),
        // the forwarded overlay.
        int PresenceImage = -1;
        bool Queue = false;
        int SpinnerFrame = -1;
        bool Forwarded = false;
        // Field columns: struck out (secret), underlined (web link), the text style, the note
        // image (a presence comment in the Status column), the work-level icon, the match marks.
        bool Field = false;
        bool StrikeOut = false;
        bool Underline = false;
        int Style = 0;
        bool Note = false;
        bool WorkLevel = false;
        QList<TMarkSpan> Marks;
    };
    TCellLook CellLook(int ACol, int ARow) const;
    // The hint of a cell; Pos in the grid's viewport (the note image of the Status column). None:
    // the frame's own hint.
    std::optional<QString> PersonCellHint(int ACol, int ARow, const QPoint& Pos) const;
    void qxgPersonsGridDrawCell(int ACol, int ARow, const QRect& Rect);
    void qxgPersonsGridMouseDown(Qt::MouseButton Button, int X, int Y);
    void qxgPersonsGridEnter();
    // The column items' check and enabled states (as the grid's menu pops up).
    void PrepareColumnMenu();
    void SelColClick(QAction* Item);
    void miColMoreClick();
    void ColumnDialogClosed(TColSelForm* Form);
    void tmrSpinnerTimer();
    int SpinnerFrame() const { return FSpinnerFrame; }
    QMenu* miColumns = nullptr;
    QAction* miColMore = nullptr;
    QTimer* tmrSpinner = nullptr;
    QPointer<TColSelForm> ColumnChooser;

    // ---- the marked person and presence
    void ResultSelectionChanged();
    void tmrMarkedPersonTimer();
    void RequestPersonPresence(const TPerson& Person);
    void RequestFutureActivities(const TPerson& Person);
    void RequestPersonLineStatus(const TPerson& Person);
    void RequestExtendedInfo(const TPerson& Person);
    void RequestMergedPerson(TPersonDataSource Source, const QString& RecordId);

    // ---- replies passed on by the main window (the lists stay the caller's)
    void SetUserPresence(const TQxObjectList* Persons, TPersonDataSource Source, bool LastPart,
                         int ResultCode, const QString& UcDirName) override;
    void SetExtendedUserInfo(const TQxObjectList* Persons, const QString& SourceType, bool Final,
                             int ResultCode) override;
    void SetUserFutureActivities(const QString& UserId, const QString& SourceType, const QString& UcDirName,
                                 const TQxObjectList* FutureActivities) override;
    void SetUserOperatorMessages(const QString& UserId, const QString& UserSource, const QString& SourceType,
                                 const QString& UcDirName, const TQxObjectList* OperatorMessages) override;

    // ---- the operator messages
    void RequestOperatorMessages(bool SkipAttendanceSources);
    QPlainTextEdit* memOpMsgText = nullptr;
    QAction* pmiUndo = nullptr;
    QMenu* pmiOpMsgUseNumber = nullptr;
    QMenu* pmiOpMsgUseAddress = nullptr;
    QMenu* pmiOpMsgOpenUrl = nullptr;
    QAction* N4 = nullptr;
    TOperatorMessage* OpMsgAt(int ARow) const;
    // A copy of the message.
    static std::unique_ptr<TOperatorMessage> CopyOperatorMessage(const TOperatorMessage& M);
    void OpMsgEditCell(int ACol, int ARow, QWidget*& Editor);
    void memOpMsgTextExit();
    void OpMsgDelete(int ARow, bool Query, TDelAction& Action);
    void UndoOpMsgDelete();
    void OpMsgReply(const MSpResult& Reply);
    std::optional<QString> OpMsgCellHint(int ACol, int ARow) const;
    void OpMsgMenuPopup();
    void pmiOpenUrlClick(const QString& Url);
    void miUseNumberClick(const QString& Number);
    void miUseAddressClick(const QString& Address);
    // Messages kept in this system ("agent", "userExtension"); the attendance systems' are read-only.
    static bool OpMsgEditable(const TOperatorMessage* M);
    // What the operator grid draws over the frame's drawing of a row with a message (none for other
    // rows; UniFinderOpMsgDraw.cpp): background kind 1 for "marvin" and "cmg" messages, "No stop
    // time" in style 5 in column 1 of an editable message without one, column 0 word-wrapped.
    struct TOpMsgCellLook {
        int Kind = 0;
        int Style = 0;
        QString Text;
        bool WordWrap = false;
    };
    std::optional<TOpMsgCellLook> OpMsgCellLook(int ACol, int ARow) const;
    void qxgOpMsgGridDrawCell(int ACol, int ARow, const QRect& Rect, TGridDrawState State);
    // While the operator pane is open: column 1 fitted to its contents, at most a third of the
    // frame; the message column takes the rest; every row as high as its text.
    void qxgOpMsgResize();

    // ---- messages to persons (instant message, SMS, mail)
    QWidget* pnlMessage = nullptr;
    QPlainTextEdit* memMsg = nullptr;
    QLabel* lblSendMsgAs = nullptr;
    QCheckBox* chAsIM = nullptr;
    QCheckBox* chAsSms = nullptr;
    QCheckBox* chAsMail = nullptr;
    QPushButton* btnSend = nullptr;
    QLabel* imgIMInfo = nullptr;
    QLabel* imgSmsInfo = nullptr;
    QLabel* imgMailInfo = nullptr;
    // The edit actions (alEdit: the paste action), active only while the memo has the focus.
    QAction* actPaste = nullptr;
    bool EditActionsSuspended() const { return FEditSuspended; }
    void SetEditActionsSuspended(bool Suspended);
    void actPasteExecute();
    // The memo shows the placeholder text, not a message.
    bool MessagePlaceholderShown() const { return FMsgPlaceholder; }
    // Which media the marking or selection offers, with the hints of who cannot be reached.
    void UpdateMessageMedia();
    void btnSendClick();
    void UpdateSendState();
    void ShowMessagePlaceholder();
    void SendInstantMessage(const TPerson* P);
    void SendSmsToPerson(const TPerson* P);
    void SendMailMessage(const QStringList& Addresses);
    // The persons of the selected rows, in row order.
    QList<TPerson*> SelectedPersons() const;
    // The mail sent from the finder is being transferred (its data id is the caption).
    bool MailTransferRunning() const;

    // ---- call forwarding of the marked person's extension
    QWidget* tsCallForward = nullptr;
    // The page's scroll box; its controls stand in two columns when it is wider than 239 pixels.
    class QScrollArea* sbCallFwd = nullptr;
    // The destination edit in front of the numbers' combo (the combo's drop button beside it).
    QWidget* pnlDestinationCF = nullptr;
    QLabel* lblCF = nullptr;
    QLabel* lblExtensionCF = nullptr;
    QLabel* lblDestinationCF = nullptr;
    QLineEdit* edtDestinationCF = nullptr;
    class QComboBox* cbDestinationCF = nullptr;
    class QRadioButton* rbCFUC = nullptr;
    class QRadioButton* rbCFB = nullptr;
    class QRadioButton* rbCFNA = nullptr;
    QPushButton* btnActivateCF = nullptr;
    void UpdateCallForwardControls();
    void CallForwardChange();
    void btnActivateCFClick();

    // ---- the automatic search for the active contact
    // One call contact the finder has seen: an enquiry call has a paired contact; the person found
    // for it (a copy), or none.
    struct TOngoingCall {
        int ContactId = 0;
        bool Enquiry = false;
        std::unique_ptr<TPerson> Person;
    };
    const std::vector<TOngoingCall>& OngoingCalls() const { return FOngoingCallsList; }
    int AutoSearchMadeForContactId() const { return FAutoSearchMadeForContactId; }

    // The enquirer name of the completion searches (the panel's own is its object name).
    QString CompletionEnquirer() const { return objectName() + QStringLiteral(".completion"); }

    std::function<void(const QString& Address)> OnComposeMail;
    std::function<void(const QString& Numbers)> OnWriteSms;

    // ---- the saved configuration ("unifinder" section of the agent user's cache)
    void SaveConfig();
    // The configuration as last read or written (the values of controls the panel does not show
    // are kept from it).
    const TFinderConfig& Config() const { return FConfig; }
    // The parts read after the size (UniFinderConfig.cpp): the agent filter's login state and
    // choices, the focus targets, the panes; and the panel's state for writing.
    void LoadFilterConfig(const TFinderConfig& Config);
    void LoadTargetConfig(const TFinderConfig& Config);
    void LoadPanesConfig(const TFinderConfig& Config);
    void SaveLayoutConfig(TFinderConfig& Config) const;

    // ---- the dial box and the quick buttons
    QWidget* pnlDial = nullptr;
    class QComboBox* cbDial = nullptr;
    QLineEdit* edtDial = nullptr;
    QToolButton* pbnQuickDial = nullptr;
    QToolButton* pbnQuickMail = nullptr;
    void pbnQuickMailClick();
    // Records a dialled number or used address in the search box's history (UniFinderHistory.cpp):
    // without a person a plain number; never a secret field or the personal voice mail.
    void AddDialHistory(const QString& Text, int FieldId, const TPerson* Person);
    // The search box's entry an action takes: the one at its item index while nothing is marked.
    TSmartBoxItem* TakenHistoryItem() const;
    // The quick-text window of Ctrl+Alt+Q (created on first use); nullptr before.
    TQuickTextFrm* QuickTextWindow() const;
    void SetCallActions(TFinderCallActions Actions) override;
    // Fills the dial box from the marked object (SelectForwarded: the forwarded agent's item 1, else
    // item 0; otherwise the person's primary number).
    void LoadDialBoxFor(bool SelectForwarded);
    void cbDialChange();
    // The combo's list closed: with the combo focused the edit takes the focus (editable unless the
    // user id is selected).
    void cbDialCloseUp();
    void edtDialChange();
    // Up and Down in the dial edit while the combo shows: without modifiers the combo steps to the
    // previous or next number, with Alt its list opens or closes; true when the key was consumed.
    bool edtDialKeyDown(class QKeyEvent* E);
    void pbnQuickDialClick();
    // The selected item's field id; -1 without a selection.
    int SelectedNumberField() const;
    TQuickAction QuickAction() const { return FQuickAction; }
    const QString& EnteredPhone() const { return FEnteredPhone; }
    bool DialChanged() const { return FDialChanged; }

    // ---- the arrangement: panes, splitters, colours, display sizes (UniFinderLayout.cpp)
    QWidget* pnlAttendantCallInfo = nullptr;
    QWidget* pnlResult = nullptr;
    // The body (everything but the floating pieces) in its scroll area.
    QScrollArea* sbBody = nullptr;
    QWidget* pnlBody = nullptr;
    QBoxLayout* BodyLayout() const { return qobject_cast<QBoxLayout*>(pnlBody->layout()); }
    QSplitter* sptDetails = nullptr;
    QTabWidget* pcDetails = nullptr;
    QWidget* tsDetails = nullptr;
    QWidget* tsActivities = nullptr;
    QSplitter* sptFunctions = nullptr;
    QWidget* pnlBottom2 = nullptr;
    QSplitter* sptOperator = nullptr;
    QTabWidget* pcOperator = nullptr;
    QWidget* tsOpMessages = nullptr;
    QWidget* pnlFunctionButtons = nullptr;
    int DetailsWidth() const;
    void SetDetailsWidth(int W);
    void OpenDetails();
    // "Show details" / "Show activities": opens the closed pane, closes it on its own page.
    void ToggleDetailsPage(QWidget* Page);
    // The operator pages alike.
    void ToggleOperatorPage(QWidget* Page);
    int OperatorWidth() const;
    void SetOperatorWidth(int W);
    int DetailsLastWidth() const { return FDetailsLastWidth; }
    int OperatorFunctionsLastWidth() const { return FOperatorFunctionsLastWidth; }
    bool DetailsOpen() const { return FDetailsOpen; }
    bool OperatorOpen() const { return FPtbOperatorOpen; }
    int PnlBottomDesiredHeight() const { return FPnlBottomDesiredHeight; }
    void sptDetailsMoved();
    void sptOperatorMoved();
    void sptFunctionsMoved();
    void pcDetailsResize();
    void pcOperatorResize();
    // The operator splitter's handle: a small arrow pointing right while the pane is closed.
    void sptOperatorPaint(class QPainter& P, const QRect& R);
    // The tab background, the focused group's line and the other groups' line colours.
    QColor TabBackground() const { return FTabBG; }
    QColor LineColor() const { return FLineClr; }
    QColor ColdLineColor() const { return FColdLineClr; }
    void UpdateColours();
    // 8 (small), 12 (medium) or 16 (large) points; both menu items of that size are checked.
    void SetDisplaySize(int Size);
    int DisplaySize() const { return FWantedFontSize; }
    QFont DisplayFont() const;
    void ChangeDisplaySize();
    void PlaceRefreshButton();
    // The display-size items of the queue grid's menu (mi...) and of the result grid's menu (pmi...),
    // each in its menu's "Display size" submenu; their data is the size in points.
    QAction* miDisplaySmall = nullptr;
    QAction* miDisplayMedium = nullptr;
    QAction* miDisplayLarge = nullptr;
    QAction* pmiDisplaySmall = nullptr;
    QAction* pmiDisplayMedium = nullptr;
    QAction* pmiDisplayLarge = nullptr;
    void ChangeDisplaySizeClick(QAction* Sender);

    // ---- the tabs, the focus entering and leaving the panel, hiding, the deferred repaint and
    // rows as high as their wrapped text (UniFinderTabs.cpp)
    QTabWidget* pcTabs = nullptr;
    QWidget* tsComp = nullptr;
    QWidget* tsPerson = nullptr;
    // The finder's own tab change: the page, then both handlers as a click on the tab runs them.
    void SetActiveTab(int Index);
    void pcTabsChanging(int OldIndex, bool& AllowChange);
    void pcTabsChange();
    void FrameEnter();
    void FrameExit();
    void AfterHidePanel() override;
    bool CanHaveDefaultBtn() const { return FCanHaveDefaultBtn; }
    // The control the tab gives the focus to when it is shown again.
    QWidget* LastControl(int Tab) const;
    QString LastMarkedPerson() const { return FLastMarkedPerson; }
    // Repaints the control (the whole panel when none) once the events queued before have run.
    void InvalidateLater(QWidget* Control);
    int PendingRepaints() const { return FPendingRepaints; }
    // The row as high as its cell's text wrapped within the column (less 4) needs, plus 9.
    static void FitRowHeightToText(class TStringGrid* Grid, int Col, int Row);
    // The specific search fields of the saved configuration ("Fields": a field id, or for a locked
    // field the id, a comma and its text), the first three fields without one (UniFinderConfigFields.cpp).
    void LoadSearchFields(const std::optional<QString>& Saved);
    QString SavedSearchFields() const;

protected:
    void CreateTabs();
    void PanelFocusChanged(QWidget* Old, QWidget* Now);
    bool FCanHaveDefaultBtn = false;
    bool FHasFocus = false;
    std::array<QPointer<QWidget>, 2> FLastControl;
    QString FLastMarkedPerson;
    int FActiveTab = 1;
    int FPendingRepaints = 0;

public:

    // ---- around the search: status bar, indicator, presence refresh, phonetic search,
    // directory chooser, find-same, clearing (UniFinderStatus.cpp)
    QToolButton* btnPhoneticSearch = nullptr;
    // The main window's phone-book action as a button of the search panel (hidden without it).
    QToolButton* pbnPhonebook = nullptr;
    QToolButton* btnClear = nullptr;
    QMenu* pumQuickFind = nullptr;
    QAction* miPhonetic = nullptr;
    QLabel* lblUcDirectory = nullptr;
    class QComboBox* cbUcDirectory = nullptr;
    QAction* miFindSame = nullptr;
    QAction* miFindSamePhonetic = nullptr;
    int SearchFrame() const { return FSearchFrame; }
    QString CurrentUcDir() const { return FCurrentUcDir; }
    QString CurrentUcDirId() const { return FCurrentUcDirId; }
    void tmrSearchTimer();
    void RefreshPresence();
    void pbnRefreshClick();
    // "Refresh" of the queue grid's menu: the Competence tab's search button.
    QAction* miRefresh = nullptr;
    void miRefreshClick();
    void CreateRefreshItem();
    // The source pictures by source - 1 (dsAgent first): the search box's entries and the status bar.
    QList<QIcon> pilSources;
    void btnPhoneticSearchClick();
    void miPhoneticClick();
    void btnClearClick();
    void cbUcDirectoryChange();
    void SetCurrentUcDir(const QString& DBName, const QString& AccessId);
    // Searches Value in Field alone (equals), or as the multi-text.
    void FindSame(const TPersonItemField& Field, const QString& Value);
    void miFindSameClick(bool Phonetic);
    void PrepareFindSameMenu();
    // Multi-text mode (UniFinderFindSameWords.cpp): a cell with blanks gives find-same sub-items,
    // the whole text (under 50 characters) and each word; one without keeps "Find same: " + text.
    void PrepareFindSameWords(const QString& Cell, bool Enabled);
    // Alt+n (Ctrl+Alt+n phonetic) on column n of the marked row; false when it does nothing.
    bool FindSameInColumn(int Column, bool Phonetic);
    // The specific search field of Field gets Value (the fields shown); false without one.
    bool FindSameInSearchField(const TPersonItemField& Field, const QString& Value);
    QMenu* pumGridFindSameMultitext = nullptr;
    // The source whose image is at X of the status bar's first panel.
    std::optional<TPersonDataSource> SourceAt(int X) const;
    void sbStatusMouseMove(int X);
    void UpdateSourcePanel();
    void RefreshSourceHint();
    void UpdateQuickFindButton();

    // ---- the agent filter (UniFinderAgentFilter.cpp)
    QLabel* lblSub2 = nullptr;
    class QComboBox* cbSub2 = nullptr;
    QLabel* lblSkill2 = nullptr;
    class QComboBox* cbSkill2 = nullptr;
    QLabel* lblQueue2 = nullptr;
    class QComboBox* cbQueue2 = nullptr;
    QRadioButton* rbAll = nullptr;
    QRadioButton* rbLoggedIn = nullptr;
    QRadioButton* rbOnlyReady = nullptr;
    QCheckBox* chAndInq = nullptr;
    QCheckBox* chAndQable = nullptr;
    QLabel* lblFilterHint = nullptr;
    // 0 sub-area, 1 skill, 2 queue.
    int FilterLevel() const { return FFilterLevel; }
    void SetFilterLevel(int Level);
    void FillSkillBox();
    void FillQueueBox();
    void FilterChanged();
    void UpdateFilterHint(bool IgnoreTabIndex);
    void SetLoginStateBoxes(bool Enabled);
    // The login state's effect on "Enquirable" and "Enqueueable" (a click, RefreshData).
    void ApplyLoginState();
    TFilterParams FilterParams() const;
    QString PrefSkill() const { return FPrefSkill2; }
    QString PrefQueue() const { return FPrefQueue2; }
    // The rounded frames of the three levels, their connector lines, and the login state's lines
    // (UniFinderFilterLook.cpp).
    class TFinderShape* shpS2_r = nullptr;
    class TFinderShape* shpG2_r = nullptr;
    class TFinderShape* shpQ2_r = nullptr;
    class TFinderShape* shpG2_l = nullptr;
    class TFinderShape* shpQ2_l1 = nullptr;
    class TFinderShape* shpQ2_l2 = nullptr;
    // shpFilterLoggedIn1, shpFilterLoggedIn2, shpFilterReady2, shpFilterH1..H3, shpFilterV1, shpFilterV2.
    std::array<class TFinderShape*, 8> FilterLines{};
    QAction* miShowAgents = nullptr;
    // The wide or narrow form of the filter (captions, frames, boxes, lines).
    void ArrangeAgentFilter();
    // The frame of the filter's level highlighted, the others cold.
    void PaintFilterLevel();
    // The login state's lines as the login state and the active contact give.
    void PaintLoginStateLines();
    // The marked queue's agents: the queue chosen, level queue, the filter checked.
    void miShowAgentsClick();

    // ---- the stop time of operator messages (UniFinderOpMsgStopTime.cpp)
    class TDateTimeFrame* dtfOpMsgStopTime = nullptr;
    void StopTimeEditCell(int ARow, QWidget*& Editor);
    void dtfOpMsgStopTimeExit();

    // ---- the specific search fields (UniFinderFields.cpp)
    QWidget* pnlFields = nullptr;
    QToolButton* btnAddField = nullptr;
    QToolButton* btnDelField = nullptr;
    QMenu* pumFields = nullptr;
    QAction* pmiLocked = nullptr;
    QList<class TExLabelEdit*> FieldEdits() const { return FFieldEdit; }
    class TExLabelEdit* AddSearchField(QAction* Item, bool Locked, const QString& Text);
    void RemoveLastSearchField();
    // The item's field for the edit whose menu was opened.
    void SwapSearchField(QAction* Item);
    void edtFieldChange();
    bool edtFieldKeyDown(class QKeyEvent* K);
    // Alt + keypad N: the marked person's value of the N-th field, else that field focused.
    void alFindSame1Execute(int N);
    // The fields' texts for the query (none while the panel is hidden or disabled).
    QList<TQueryFieldText> FieldTexts() const;
    // The edits share the width from 4 pixels to the buttons, 4 pixels apart (UniFinderFieldLayout.cpp).
    void ArrangeFieldEdits();
    // '+' or '-' for Ctrl with the keypad's key or with the key that types it on the current
    // keyboard layout (the key event's own key without an X display); none otherwise.
    static QChar FieldKeySign(const class QKeyEvent* K);
    // The Qt key of the key typing "+" on the X layout in use, pressed without Shift (Qt::Key_Plus
    // without a known layout).
    static int PlusKeyOfLayout();
    // The display size's font on the edits and their labels, the panel's height.
    void ApplyFieldsFont();
    // The pull tab under pnlFields (hidden in telepo mode): open while the fields show (Open,
    // SetOpen; the saved "pullTab").
    class TPullTab* ptbFields = nullptr;
    // A click on the pull tab, after it toggled: the refresh button placed, the search terms and
    // the quick buttons again.
    void ptbFieldsClick();
    // Ctrl+Alt+D: the pull tab toggled with its click's steps; the first field focused when open.
    void actFieldsExecute();

    // ---- the details and activities pages (UniFinderDetails.cpp)
    class TStringGrid* sgDetails = nullptr;
    QMenu* pumDetails = nullptr;
    QAction* miFindSame2 = nullptr;
    QAction* miCopy = nullptr;
    QAction* miHideEmptyFields = nullptr;
    class QScrollArea* sbActivities = nullptr;
    QLabel* FLblToday = nullptr;
    QLabel* FLblTomorrow = nullptr;
    QLabel* FLblDayAfterTomorrow = nullptr;
    class TFutureActFrm* FCurrentActivityPanel = nullptr;
    QWidget* pnlActButtons = nullptr;
    QWidget* pnlForHint = nullptr;
    QPushButton* btnSetPresence = nullptr;
    QPushButton* btnForceUnregister = nullptr;
    QLabel* imgSetPresenceInfo = nullptr;
    // The activity rows of the coming days, in their order on the page.
    QList<class TFutureActFrm*> FutureActivityRows() const;
    // How often the details were rebuilt (the layout's tests read it).
    int DetailsRefreshes() const { return FDetailsRefreshes; }
    void FitDetailColumns();
    void RefreshActivityRows();
    void miCopyClick();
    void miHideEmptyFieldsClick();
    void pumDetailsPopup();
    void sgDetailsMouseDown(Qt::MouseButton Button, int X, int Y);
    void btnSetPresenceClick();
    void btnForceUnregisterClick();
    void FutureActivityDblClick(class TFutureActFrm* Frame);
    // The set-presence dialog closed (only OK acts).
    void SetPresenceDialogClosed(class TSetAttMsgFrm* Dialog);
    // The presence refresh of a person (or none: the marked one) after Interval ms.
    void RequestPresenceRefresh(const TPerson* Person, int Interval);
    void RestartPresenceTimer(int Interval);
    void tmrPresenceTimer();
    // The stop time (database form) lies before now; false for none.
    bool IsStopTimePassed(const QString& StopTime) const;
    // Opens the set-presence dialog (the program's; tests give their own).
    std::function<class TSetAttMsgFrm*(const std::vector<TPerson*>& Persons, const std::vector<TPerson*>& Unavailable,
                                       const std::vector<TPerson*>& AgentsInMix, bool StartTimeVis,
                                       bool StartTimeCheck, bool StartTimeMand, bool CreateNew,
                                       const class TUcFutureActivity* Activity)>
        OpenPresenceDialog;
    const std::vector<std::unique_ptr<TPerson>>& PersonsToSetPresenceFor() const { return FPersonsToSetPresenceFor; }

    // ---- the details grid's drawing and hints, the pages' focus handling (UniFinderDetailsDraw.cpp)
    // How a cell of the details is drawn: background kind, text style, highlight level, font.
    struct TDetailsCellLook {
        int Kind = 0;
        int Style = 0;
        int Level = 0;
        bool Bold = false;
        bool StrikeOut = false;
        bool Underline = false;
        bool Note = false;
    };
    TDetailsCellLook DetailsCellLook(int ACol, int ARow) const;
    void sgDetailsDrawCell(int ACol, int ARow, const QRect& Rect);
    // The hint at a point of the details' viewport and where it stands; none: the grid's own.
    struct TDetailsHint {
        QString Text;
        QPoint Pos;
        QRect Area; // the hint goes when the mouse leaves it
    };
    std::optional<TDetailsHint> DetailsHint(const QPoint& Pos) const;
    // The details grid resized from OldWidth.
    void sgDetailsResized(int OldWidth);
    void pcDetailsChange();
    void pcDetailsEnter();
    void tsActivitiesEnter();
    void tsActivitiesExit();
    // The focus moved: entering and leaving the details pane and the activities page.
    void DetailsFocusChanged(QWidget* Old, QWidget* Now);
    void pnlActButtonsResize();
    bool FinderDestroyed() const { return FDestroyed; }

    // ---- a phone-book entry handed in by the call dialog (UniFinderPhoneEntry.cpp): the only result
    // row, marked, its number chosen; then called or transferred to
    void SetPhoneNumber(const TKeyValueList& Entry, const QString& PhoneNumberField) override;
    void SetPhoneNumberAndCall(const TKeyValueList& Entry, const QString& PhoneNumberField) override;
    void SetPhoneNumberAndDirectTransfer(const TKeyValueList& Entry, const QString& PhoneNumberField) override;

    // ---- calls from the result grid and the call part of its menu (UniFinderGridCalls.cpp)
    QMenu* miCall = nullptr;
    QAction* miToQ = nullptr;
    QAction* miMail = nullptr;
    QMenu* miSms = nullptr;
    QAction* miCallToVoiceMail = nullptr;
    QAction* miDirectTransferToVoiceMail = nullptr;
    QAction* miShowDetails = nullptr;
    QAction* miShowActivities = nullptr;
    QMenu* pumGridMakeCall = nullptr;
    // A click on a phone cell calls its number (a menu of them when it holds several); on a mail
    // cell, mails.
    void CallFromGridCell(int ACol, int ARow);
    void PrepareGridMenu();
    // The number chosen from a menu: the dial box takes it and the call button is clicked.
    void CallNumberFromGrid(const QString& Number);

protected:
    void resizeEvent(QResizeEvent* E) override;

    // ---- members of the later features, filled in their own files
    virtual void RequestQueueFigures(const QString& RecordId);
    virtual void UpdateButtonHints();
    virtual void RequestMarkedQueuePosition();
    virtual void UpdateCallPersonState(const TPerson& Person);
    virtual void RefreshMarkedPresenceLine();
    virtual void RefreshCallInformation();
    virtual void LoadDialBox();
    virtual TQuickAction QuickActionFromText();
    virtual void UpdateQuickButtons();
    virtual void SearchAreaActivated();
    virtual void LoadConfig();
    virtual void RefreshDetails();
    virtual void ClearFutureActivities();
    virtual void ShowFutureActivities(const TQxObjectList& Activities, bool ReadOnly);
    virtual void UpdatePresenceButtons();
    void CreateDetailsPages();
    void CreateGridCallMenu();
    void FillNumberItems(QMenu* Menu, const QStringList& Numbers);
    void AddDetailRow(const TPersonItemField* Field, const QString& Value);
    void ShowCurrentActivity(const TPerson& Person);
    void OpenSetPresenceDialog(bool StartTimeVis, bool StartTimeCheck, bool StartTimeMand, bool CreateNew,
                               const class TUcFutureActivity* Activity);
    std::vector<std::unique_ptr<TPerson>> FPersonsToSetPresenceFor, FUnavailable, FAgentsInMix;
    bool FUseUcPresenceTypes = false;
    bool FShowTodayForFuture = false;
    const TPersonItemField* FLastDetail = nullptr;
    int FDetailsRefreshes = 0;
    int FDetailRows = 0;
    // The presence refresh lists by source.
    std::map<TPersonDataSource, QStringList> FPersonsToRefresh;
    void ReloadCallForward();
    // The dial box's number (the SMS to a typed number).
    virtual QString DialEditText();
    // The history entry of a call that went (TakenItem: the search box's entry it took).
    void RecordCallHistory(const struct TCallStep& Step, TSmartBoxItem* TakenItem);
    void OpenQuickText();
    QPointer<TQuickTextFrm> FQuickTextFrm;
    // The person the quick-text window evaluates for (a copy: the grid's rows may go meanwhile).
    std::unique_ptr<TPerson> FQuickTextPerson;

    // The grid's rows for the merge rules.
    class TGridRows;

    void AddSearchResult(const QString& Enquirer, TQxObjectList& Persons, TPersonDataSource Source,
                         const QString& UcDirName, bool Complete, bool Final, int ResultCode,
                         bool AutoSearch);
    void AddSearchResultForPerson(const QString& Enquirer, TQxObjectList& Persons, TPersonDataSource Source,
                                  const QString& UcDirName, bool Complete, bool Final, int ResultCode);
    void RequestLineStatus();
    // Each person kept for an ongoing call that a result row holds (same database name) becomes a
    // copy of that row's person.
    void UpdateCallListPersons();
    // Steps 4 and 5 of a search start, without the status text.
    void PrepareSearch();
    void AutoSearch(const TQxContact& Contact);
    void RememberCallPerson();
    // Drops the calls that are gone or parked; true when an enquiry call went.
    bool PurgeEndedCalls();
    bool SelectUcDirectory(const QString& Name);
    void RequestLineStatusList(const QList<const TPerson*>& Persons);
    void RequestPresenceCompletion();
    void FitSourcesToFilter();
    void ShowSearchError(const TFinalOutcome& Outcome);
    void UpdateStatusText(const QString& Text);
    void ArrangeLayout(bool Changed);
    void CreateColumnMenu();
    void CreateOpMsgGrid();
    // The operator grid's frame: its resizes run qxgOpMsgResize after the frame's own handling.
    TQxGridFrame* CreateOpMsgFrame();
    void CreateCallForwardPage();
    void SendOpMsgRequest(std::unique_ptr<MCallStoredProc> Request);
    // The operator grid emptied; a message being edited is saved first (nothing typed is lost).
    void ClearOpMsgRows();
    // The message the memo edits while it shows (its row's object), else null.
    TOperatorMessage* OpMsgBeingEdited() const;
    void CreateMessageArea();
    void NameSearchControls();
    void memMsgEnter();
    void memMsgExit();
    bool FEditSuspended = true;
    // The placeholder shown or removed as for a memo with or without the focus.
    void PlaceholderFor(bool Focused);
    void ColumnMoved(int FromIndex, int ToIndex);
    // Starts the spinner while a source is busy.
    void UpdateSpinner();
    void changeEvent(QEvent* E) override;
    void CreateLayout();
    void AddCallForwardPage();
    void ArrangePanes(bool Changed);
    void ApplyGridFont(TQxGridFrame* Frame);
    void ApplyGridFont(class TCustomGrid* Grid);
    void CreateDisplaySizeMenus();
    // The saved display size applied (LoadConfig), and the current one as saved (SaveConfig).
    void ApplySavedDisplaySize(TFinderDisplaySize Size);
    TFinderDisplaySize SavedDisplaySize() const;
    int FDetailsLastWidth = 0;
    int FOperatorFunctionsLastWidth = 0;
    bool FDetailsOpen = false;
    bool FPtbOperatorOpen = true;
    int FPnlBottomDesiredHeight = -1;
    bool FArrangingPanes = false;
    int FDetailsReopenWidth = 0;
    int FOperatorReopenWidth = 0;
    int FOperatorHiddenWidth = 200;
    QColor FTabBG, FLineClr, FColdLineClr;
    int FWantedFontSize = 12;
    QString FWantedFontName;
    void CreateSearchExtras();
    void BuildUcDirectoryChooser();
    const TPersonItemField* CurrentColumnField() const;
    int FSearchFrame = 0;
    int FLastSourceI = -1;
    void CreateAgentFilter();
    void CreateFilterLook();
    void SetFilterTabStops(bool On);
    TSubArea* FilterSubArea() const;
    const TDomain* FilterQueue() const;
    int FFilterLevel = 0;
    QString FPrefSkill2, FPrefQueue2;
    void CreateStopTimeEditor();
    void CreateSearchFields();
    void CreateFieldsPullTab();
    void ReturnFieldItem(QAction* Item);
    TPersonItemField* FieldOfItem(const QAction* Item) const;
    void UpdateFieldButtons();
    void ClearUnlockedFields();
    QList<class TExLabelEdit*> FFieldEdit;
    QList<QAction*> FFieldActions;
    QPointer<class TExLabelEdit> FMenuEdit;

    TFinderSession FSession;
    TCustomerAttendanceSystem FCasType = casNone;
    TPersonDataSource FCasSource = dsUnknown;
    std::vector<std::unique_ptr<TPersonItemField>> FAllData;
    QList<TQxObject*> FAllCols;
    QList<TQxObject*> FVisibleCols;
    std::unique_ptr<TQxObject> FScreenReaderCol;
    // The result rows by presence ids, kept between presence replies (TPresenceRowIndex's rule).
    std::unique_ptr<TPresenceRowIndex> FPresenceIndex;
    TFinderQuery FQuery;
    QString FMultiSearchText;
    TFinderSources FSources;
    TQuickAction FQuickAction = qaSearch;
    TNameOrder FNameOrder = noSurnameFirst;
    bool FMaximized = false;
    bool FPhonetic = false;
    bool FCanSearchUCSystem = false;
    bool FPerformMultiTextSearch = false;
    bool FCanSendIM = false;
    bool FCanSendMail = false;
    bool FNewCallFwd = true;
    bool FFindSamePerformed = false;
    bool FAutoSearch = false;
    QString FCurrentUcDir, FCurrentUcDirId;
    QString FCurrentSelectedRecordId = QStringLiteral("-1");
    int FAutoSearchMadeForContactId = 0;
    std::int64_t FLastSearch = 0; // 0: no search gate
    // StartSearch is processing events: a nested start is dropped.
    bool FStarting = false;
    // OnDestroy ran: nothing more is sent or touched.
    bool FDestroyed = false;
    // The details grid's event filter: gone before QWidget's destructor deletes the grid, whose last
    // events would otherwise reach a panel that is no longer one.
    QObject* FDetailsEvents = nullptr;
    bool FSelectionHidden = true;
    int FSpinnerFrame = 0;
    bool FMsgPlaceholder = false;
    QString FSmsNoPersonsHintText;
    std::vector<TOngoingCall> FOngoingCallsList;
    std::unique_ptr<TQxObjectList> FOpMsgRestorationMemory;
    QString FOpMsgChangedText;
    // The message the memo edits: the edit saves to it whatever the grid's current row is then.
    TOperatorMessage* FOpMsgEdited = nullptr;
    TFinderConfig FConfig;
    void CreateDialBox();
    void PlaceDialEdit();
    TFinderCallActions FCallActions;
    QString FEnteredPhone;
    bool FDialChanged = false;
public:

    // ---- the call, transfer and queue actions of the Person tab (UniFinderCalls.cpp)
    QPushButton* btnCall2 = nullptr;
    QToolButton* btnCallExtras = nullptr;
    QPushButton* btnDirectTransfer = nullptr;
    QToolButton* btnDirectTransferExtra = nullptr;
    QPushButton* btnToQ2 = nullptr;
    QToolButton* btnToQExtras = nullptr;
    QPushButton* btnCancel2 = nullptr;
    class QProgressBar* pbCancelRepeat2 = nullptr;
    QLabel* imgToQInfo = nullptr;
    QMenu* pumCallExtras = nullptr;
    QMenu* pumDirectTransferExtra = nullptr;
    QMenu* pumToQExtras = nullptr;
    QAction* actCallEnquire = nullptr;
    QAction* actCallEnquireWithoutAnalysis = nullptr;
    QAction* actCallEnquireThroughTelepo = nullptr;
    QAction* actDirectTransferCall = nullptr;
    QAction* actDirectTransferCallWithoutAnalysis = nullptr;
    QAction* actCallToVoiceMail = nullptr;
    QAction* actDirectTransferToVoiceMail = nullptr;
    QAction* actToQWithoutRecall = nullptr;
    QAction* actMail = nullptr;
    void btnCall2Click();
    void btnToQ2Click();
    void btnCancel2Click();
    // Sends M and waits for the server's unlocking answer when the session can wait, else only
    // sends it: false when the wait failed (or nothing could send).
    bool SendAndWait(std::unique_ptr<TQxMessage> M);
    // Clicks the button when it is visible and enabled; whether it did.
    static bool ClickIfUsable(class QAbstractButton* Button);
    // What the actions read now: the marked object, the dial box, functions, rights, contact.
    struct TCallPlanInput CallPlanInput() const;
    bool CallMadeFromUnifinder() const { return FCallMadeFromUnifinder; }

    // ---- the attendant call information (UniFinderCallInfo.cpp)
    class TStringGrid* sgAttCallInfo1 = nullptr;
    class TStringGrid* sgAttCallInfo2 = nullptr;
    class TFinderShape* shAttCallInfo1 = nullptr;
    class TFinderShape* shAttCallInfo2 = nullptr;
    void ShowCallInformation();
    void FillAttCallInfo();
    void ShowMarkedInAttCallInfo();
    void pnlAttendantCallInfoResize();
    // The first row of each grid at least 17 pixels high, the grids as high as their rows, the
    // panel 10 pixels below the first grid (after a display-size change).
    void FitAttCallInfoRows();
    void SetDnLineStatus(const TQxObjectList* Persons) override;
    void SetAgentQueueInfo(const QString& AgentName, int AgentsNonPaused, int TrendValueQTime,
                           int EstimatedQPos) override;
    bool DrawAgentNameAsLink() const { return FDrawAgentNameAsLink; }
    bool ValuesForMarkedRowDisplayed() const { return FValuesForMarkedRowDisplayed; }
    // The person stored for the call; nullptr without entry or person.
    TPerson* CallListPerson(int ContactId) const;
    // Stores a copy for the call's entry (the one held before is freed); without entry nothing.
    void SetCallListPerson(int ContactId, const TPerson& Person);
    // The persons of the ongoing calls, relative to the active contact.
    TPerson* OutgoingCallPerson() const;
    TPerson* CallingPartyPerson() const;
    TPerson* EnquiryPerson() const;
    TPerson* RecallPerson() const;
    TPerson* ForwardedCallPerson() const;
    void sgAttCallInfo1MouseUp(int X, int Y);
    // The agent name in the left grid's cell (0,4): searches that agent (and asks its queue position).
    void FollowAgentLink();
    // The presence refresh of the marked person after Ms milliseconds.
    void RequestPresenceRefresh(int Ms);
    // ---- the Competence tab (UniFinderCompetence.cpp)
    void SetQueueInfo(std::unique_ptr<TQxObjectList> Queues) override;
    void SetInquiryAgentInfo(const QString& SubAreaName, const QString& DomainName, const QString& SkillName,
                             int AgentsNonPaused, int ReadyAgents) override;
    // The shown values of the details grid's rows (column 1) a queue person's figures go to.
    QString DetailsFigure(int Row) const { return FDetailsFigures.value(Row); }
    // The Competence tab's button hint shown in the right grid ("" none).
    QString CompetenceCallHint() const { return FCompCallHint; }
    QString CompetenceToQueueHint() const { return FCompToQueueHint; }
    // The Competence tab's focus role: 0 the sub-area box, 1 the search edit, 2 the grid.
    int CompTarget() const { return FCompTarget; }
    // Gives the focus role to the area: 0 the sub-area box, 1 the search edit, 2 the grid.
    void SetCompFocusRole(int Area);
    QLabel* lblSub1 = nullptr;
    class QComboBox* cbSub1 = nullptr;
    // The rounded frames of the sub-area box (with its label) and the grid (with lblQueue): the one
    // of the focus role drawn in FLineClr on the highlight blended 64/255 over FTabBG, the other in
    // FColdLineClr without brush (PaintCompFrames). A left press (no Shift, Ctrl, Alt) on a frame
    // or its label focuses the framed control.
    class TFinderShape* shpS1_r = nullptr;
    class TFinderShape* shpQ1_r = nullptr;
    void PaintCompFrames();
    void shpS1_rMouseDown(class QMouseEvent* E);
    void shpQ1_rMouseDown(class QMouseEvent* E);
    QLineEdit* edSearch = nullptr;
    QToolButton* sbtnSearch = nullptr;
    QToolButton* sbtnClearSearch = nullptr;
    QLabel* lblQueue = nullptr;
    TQxGridFrame* qxgQueue1 = nullptr;
    QGroupBox* gbShow = nullptr;
    QRadioButton* rbShowAll = nullptr;
    QRadioButton* rbShowSkills = nullptr;
    QRadioButton* rbShowQueues = nullptr;
    QRadioButton* rbShowOnlyQueueable = nullptr;
    QGroupBox* gbCall = nullptr;
    QLabel* lblAgentAvailableValue = nullptr;
    QLabel* lblAgentReadyValue = nullptr;
    QPushButton* btnCall1 = nullptr;
    QPushButton* btnCancel1 = nullptr;
    class QProgressBar* pbCancelRepeat1 = nullptr;
    QGroupBox* gbToQueue = nullptr;
    QLabel* lblToQueueAvailableValue = nullptr;
    QLabel* lblToQueueQueueTimeValue = nullptr;
    QLabel* lblToQueueQueuePosValue = nullptr;
    QPushButton* btnToQ1 = nullptr;
    QTimer* tmrMarkedQueue = nullptr;
    // Refills the grid; Focus: a single row takes the focus, else the search edit.
    void FillQueueGrid(bool Focus);
    void radioButtonClick(QRadioButton* Button);
    // The queue, personal queue or skill of the marked row; nullptr when none.
    TQxObject* MarkedCompObject() const;
    QStringList FavouriteQueues() const { return FFavouriteQueues; }
    QStringList FavouriteSkills() const { return FFavouriteSkills; }
    void UpdateCompetenceButtons();
    // The Competence tab's call by requirement, placing in the chosen queue and cancelling a
    // repeating enquiry.
    void btnCall1Click();
    void btnToQ1Click();
    void btnCancel1Click();
    // The show mode (1 all, 2 skills, 3 queues).
    int DefaultShowMode() const { return FDefaultShowMode; }

    void CreateCallInfo();
    void AttCallInfoDrawCell(class TStringGrid* G, int C, int R, const QRect& Rect);
    void AttCallInfoMouseMove(class TStringGrid* G, int X, int Y);
    void CreateCompetenceTab();
    void qxgQueue1SelectionChanged();
    void tmrMarkedQueueTimer();
    void ToggleCompFavourite(int Row);
    void qxgQueue1GridDrawCell(int ACol, int ARow, const QRect& Rect);
    TCompContact CompContact() const;
    TCompPlacement CompPlacement() const;
    void RequestInquiryAgentInfo(const QString& Queue, const QString& Skill);
    void ShowCompQueueFigures(const TCompQueueFigures& F);
    void ShowDetailsFigures();
    void ShowCompetenceHintInCallInfo();
    // The call button or, while a repeating enquiry runs, the cancel button with its bar.
    void ShowCompetenceCallButtons();
    void CallByRequirement();
    void PlaceInCompetenceQueue();
    // The saved configuration's Competence choices: read (without change events) and written.
    void LoadCompetenceConfig(const TFinderConfig& Config);
    void SaveCompetenceConfig(TFinderConfig& Config) const;

protected:
    bool FDrawAgentNameAsLink = false;
    bool FValuesForMarkedRowDisplayed = false;
    int FCompTarget = 1;
    QString FCompCallHint, FCompToQueueHint;
    QMap<int, QString> FDetailsFigures;
    // The call information's facts of the active contact.
    struct TCallInfoInput CallInfoInput() const;
    std::unique_ptr<TDomain> FPersonalQ;
    int FDefaultShowMode = 1;
    // The grid is being refilled: its selection changes mark nothing.
    bool FFillingQueue = false;
    QString FPrefQueue1;
    QStringList FFavouriteQueues, FFavouriteSkills;

public:

private:
    void CreateCallButtons();
    void ShowCallButtons(const struct TFinderButtonStates& States);
    // Runs a step through the main window's make-call family; true when it went.
    bool RunCallStep(const struct TCallStep& Step);
    void CallMarked();
    void CallWithoutAnalysis();
    void CallThroughTelepo();
    void DirectTransfer(bool WithoutAnalysis);
    void ToVoiceMail(class QAbstractButton* Button);
    void PlaceMarkedInQueue();
    void PlaceInChosenQueue(const QString& Domain);
    void MailMarked();
    // A queue of the agent's organisation area by database name (all sub-areas); nullptr when none.
    const TDomain* FindQueue(const QString& DBName) const;
    bool CanPlaceInQueue(const TQxContact* Contact, const TDomain* Queue) const;
    // The operation run once a pending mail reply is saved (not after OnDestroy).
    void RunAfterMailReply(std::function<void()> Operation);
    bool FNoRecallRequested = false;
    bool FCallMadeFromUnifinder = false;
};
