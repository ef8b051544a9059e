#pragma once
// The panel "InteractionView": the search of the interaction history (criteria, area, result
// codes), the result grid and its menu, the automatic search for an offered contact, and the
// detail panels and close and delete requests it starts.

#include "agent/gui/interaction/InteractionViewCoreU.h"
#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/model/InteractionListU.h"

#include "gui/panels/BasePanelU.h"

#include <QPointer>

#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class TAgentUser;
class TAsyncMsg;
class TDateTimePicker;
class TMailReadPanel;
class TQxContact;
class TQxGridFrame;
class TQxObjectList;

class TInteractionViewFrm : public TBasePanel, public IInteractionViewPanel
{
    Q_OBJECT
public:
    explicit TInteractionViewFrm(TPanelManager* Owner);
    ~TInteractionViewFrm() override;

    void OnCreate() override;
    void OnDestroy() override;

    // IInteractionViewPanel
    bool ResultIsFromAutoSearch() const override { return FResultIsFromAutoSearch; }
    int AutoSearchContactId() const override { return FAutoSearchContactId; }
    void ClearSearchResult() override;
    void AutoSearch(const QString& Key, const QString& Value) override;
    // Sends the close dialog's request (the bar runs until the status answer).
    void PerformCloseEmail(std::unique_ptr<TAsyncMsg> Msg) override;
    // Frees the close dialog's request.
    void ClearCloseEmailMsg(std::unique_ptr<TAsyncMsg> Msg) override;
    void UpdateClosedEmailStatus(const TQxObjectList& ClosedEmails) override;

    void SetAutoSearchKey(const QString& Value) { FSetAutoSearchKey = Value; }
    void SetAutoSearchValue(const QString& Value) { FSetAutoSearchValue = Value; }
    void ExecuteAutoSearch();
    void SetOrgAreaToSearch(const QString& Value);
    QString OrgAreaToSearch() const { return FOrgAreaToSearch; }

    // Handlers of the form.
    void SearchValueChange();
    // Names the row's value fields by the key chosen.
    void NameSearchValue(int Row);
    void cbKeyChange(int Row);
    void rbPersonalClick();
    void rbOrgAreaClick();
    void cbOrgAreaChange();
    void chAdvancedClick();
    void ToggleSearchBox();
    void actSearchExecute();
    void actClearExecute();
    void actViewInfoExecute();
    void actViewContentExecute();
    void pumResultPopup();
    void miEraseContactClick();
    // Asks to close the selected waiting mails (each contact once).
    void miCloseContactClick();
    // Deletes the interaction (the delete dialog's OK, through the main window).
    void EraseInteraction(int InteractionId) override;
    // The contact ids the last close request was made for.
    QStringList EmailsToClose() const { return FEmailsToClose; }
    // The open detail panels follow the current row.
    void actUpdateInfoExecute();
    void actUpdateContentExecute();
    void cggResultGridDblClick();
    // The search continued after the repaint (window message 0x401).
    void WMContinueSearch();

    // The result shown, in grid order from the first data row.
    TInteractionList& Interactions() { return *FInteractionList; }
    TInteraction* RowInteraction(int Row) const;
    TInteraction* CurrentInteraction() const;
    bool SearchRunning() const { return FSearchPosted; }
    bool EmailReading() const { return FEmailReading; }
    bool SearchBoxExpanded() const { return FSearchGroupBoxVisible; }
    ivcore::TSearchValueType SearchValueType(int Row) const { return FSearchValueType[size_t(Row)]; }
    QString SearchKey(int Row) const { return FSearchKey[size_t(Row)]; }
    // The parameters the criteria give now.
    QList<QPair<QString, QVariant>> CurrentParameters() const;
    // The grid's description of a key ("cstGeneral").
    static QString GuiDesc(const QString& Key);

    QFrame* pnlOrgArea;
    QRadioButton* rbPersonal;
    QRadioButton* rbOrgArea;
    QLabel* lblOrgArea;
    QComboBox* cbOrgArea;
    QGroupBox* gbSearch;
    QLabel* imTriangle;
    std::array<QComboBox*, 3> cbKey;
    std::array<QLineEdit*, 3> edtSearchValue;
    std::array<QComboBox*, 3> cbSearchOption;
    std::array<TDateTimePicker*, 3> dtp;
    std::array<QComboBox*, 3> cbSearchOptions;
    QCheckBox* chAdvanced;
    QPushButton* btnClear;
    QPushButton* btnSearch;
    QLabel* imgWarning;
    QLabel* lblResult;
    QLabel* aniWait;
    TQxGridFrame* cggResult;
    QPushButton* btnViewEmail;
    QPushButton* btnViewInfo;
    QProgressBar* ProgressBarCloseEmails;
    QTimer* TimerProgressBar;
    QTimer* tmrViewIVData;
    QAction* actViewInfo;
    QAction* actViewContent;
    QAction* actClear;
    QAction* actSearch;
    QAction* miViewInfo;
    QAction* miViewContent;
    QAction* miCloseContact;
    QAction* miEraseContact;

protected:
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TAgentUser* User() const;
    QString UserName() const;
    QString OwnAreaName() const;
    void FillOrgAreaPanel();
    void ResetToOwnArea();
    void ClearCriteria();
    void LoadSearchKeys();
    void RefillListCombo(int Row);
    void ArrangeRows();
    void ArrangeAreaRow();
    void SelectKey(int Row, const QString& Key, bool Last);
    void UpdateViewActions();
    void ShowResult(int Code, int Count);
    void FillGrid();
    void FreeResult();
    QList<const TInteraction*> SelectedInteractions() const;
    void DrawCell(QObject* Sender, int ACol, int ARow, const QRect& Rect, unsigned State);
    void InfoTip(int ACol, int ARow, QString& Tip);

    int FSelectedColumn = 1;
    bool FSearchGroupBoxVisible = true;
    bool FAutoSearch = false;
    bool FResultIsFromAutoSearch = false;
    int FAutoSearchContactId = 0;
    int FAutoSearchStartedFor = 0;
    QString FOrgAreaToSearch;
    bool FOrgAreaSet = false;
    std::unique_ptr<TQxObjectList> FSearchKeyList;
    std::unique_ptr<TInteractionList> FInteractionList;
    QString FSetAutoSearchValue;
    QString FSetAutoSearchKey;
    bool FOrgAreaPanelVisible = false;
    bool FDbUnavailErrMsgShown = false;
    std::array<QString, 3> FSearchKey;
    std::array<ivcore::TSearchValueType, 3> FSearchValueType{ivcore::svtEdit, ivcore::svtEdit,
                                                             ivcore::svtEdit};
    QString FAgentHint;
    bool FSearchPosted = false;
    int FLastMouseRow = -1;
    QStringList FEmailsToClose;
    // The e-mail read: one at a time, the next one's id waiting.
    TMailReadPanel* EmailPanel(bool Create);
    void ShowEmail(const QString& EmailId, bool KeepReadOnly);
    void ReadEmail(TMailReadPanel* Reader, const QString& EmailId);
    bool FEmailReading = false;
    bool FEmailAbort = false;
    bool FEmailPending = false;
    bool FNextEmailReadOnly = false;
    QString FNextEmailId;
};
