#pragma once
// The feedback panel: where the agent reports a call-back's or campaign contact's outcome (status,
// new number, route, time window) and sends it with OK. Call-back mode chooses the status in the
// panel; campaign mode shows only what the status chosen in the menu needs. What the agent set is
// written to the window's feedback cache before the window closes the panel and read back when it
// opens it again.

#include "agent/gui/contactdata/ContactDataEditors.h"
#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/model/ContactU.h"

#include "QxCommon/AgentConstantsU.h"

#include <QDateTime>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimeEdit;
class QTimer;
class QWidget;
class TKeyValueList;
class TQxContactData;

class TFeedbackFrm : public TBasePanel, public IFeedbackPanel
{
    Q_OBJECT
public:
    explicit TFeedbackFrm(TPanelManager* Owner);

    void OnCreate() override;
    void OnDestroy() override;
    void UpdateData() override;

    // ---- IFeedbackPanel
    void EnableSendFeedback() override;
    void UpdateContactKeys(int ContactId) override;
    void SetReestablishLaterMinutes(int Minutes) override { FReestablishLaterMinutes = Minutes; }
    void ConfigForCampaign(int Status) override;
    void ConfigForCallBack(int Status) override;
    void SetValuesForReschedule() override;
    void SetAvailableFeedbackTypes(const QStringList& Types) override;
    void RestoreFromCache() override;
    void SaveFeedbackData() override;

    TFeedbackStatus FeedbackStatus() const { return FFeedbackStatus; }
    TCurrentContactsType Mode() const { return FCurrentContactsType; }
    int BaseContactId() const { return FBaseContactId; }

    QLabel* lblStatus = nullptr;
    QComboBox* cbStatus = nullptr;
    QWidget* pnlStatus = nullptr;
    QLabel* lblOutgoingAddress = nullptr;
    QLineEdit* edtOutgoingAddress = nullptr;
    QWidget* pnlOutgoingAddress = nullptr;
    QLabel* lblDomain = nullptr;
    QComboBox* cbDomain = nullptr;
    QWidget* pnlDomain = nullptr;
    QCheckBox* chReestablishPersonally = nullptr;
    QWidget* pnlReestablishPersonally = nullptr;
    QGroupBox* gbTimeInterval = nullptr;
    QLabel* lblTimeInterval = nullptr;
    QLabel* lblStartTime = nullptr;
    QDateEdit* dtpStartDate = nullptr;
    QTimeEdit* dtpStartTime = nullptr;
    QLabel* lblStopTime = nullptr;
    QDateEdit* dtpStopDate = nullptr;
    QTimeEdit* dtpStopTime = nullptr;
    // The contact-data editors: outcome, Cid, task number and comment.
    QScrollArea* ScrollBox1 = nullptr;
    TComboFrm* cbFrmOutcome = nullptr;
    TEditFrm* edtFrmCid = nullptr;
    TEditFrm* edtFrmTaskNumber = nullptr;
    TMemoFrm* memoFrmComment = nullptr;
    QPushButton* btnScheduleNewContact = nullptr;
    QPushButton* btnOk = nullptr;
    // Saves the editor changed last one second after the typing stopped.
    QTimer* tmrEditDone = nullptr;

    // The route entry that sends the contact to the agent's own list.
    static QString PersonalQueueText();

    void UpdateOkButton();
    void btnOkClick();
    // Saves the editor changed last (the timer, leaving the editor or the panel).
    void EditDone();
    TBaseControlFrm* LastEditor() const { return FLastEditor; }

    ~TFeedbackFrm() override;

private:
    TQxContact* BaseContact() const;
    bool IsActiveContact() const;
    bool FuncIsActive(TAgentFunction Func) const;
    void SetStatusState(bool Enabled, bool Visible);
    void SetOutgoingAddressState(bool Enabled, bool Visible);
    void SetDomainState(bool Enabled, bool Visible);
    void SetReestablishPersonallyState(bool Enabled, bool Visible);
    void SetTimeIntervalState(bool Enabled, bool Visible, bool ShowStop);
    void SelectStatus(TFeedbackStatus Status);
    void edtOutgoingAddressChange();
    void dtpStartDateChange();
    void dtpStartTimeChange();
    // Writes the route items; false (with the message shown) when no route is chosen.
    bool AddRoute(TKeyValueList& Data);
    // The contact-data editors.
    bool HasOutcomeSet() const;
    bool CanChangeContactData() const;
    void BindEditors();
    void BindEditor(TBaseControlFrm* Frame, const QString& Key, std::unique_ptr<TQxContactData>& Item);
    void SetEditorState(TBaseControlFrm* Frame, bool Enabled, bool Visible);
    void SetOutcomeState(bool Enabled, bool Visible);
    void SetCidState(bool Enabled, bool Visible) { SetEditorState(edtFrmCid, Enabled, Visible); }
    void SetTaskNumberState(bool Enabled, bool Visible) { SetEditorState(edtFrmTaskNumber, Enabled, Visible); }
    void SetCommentState(bool Enabled, bool Visible) { SetEditorState(memoFrmComment, Enabled, Visible); }
    void SetDataEditorsState(bool Data, bool Comment, bool Visible);
    void MarkEditor(TBaseControlFrm* Frame);
    void EditOnChange(TBaseControlFrm* Sender);
    void FrameExit();
    void UnbindEditors();

    int FBaseContactId = -1;
    TFeedbackStatus FFeedbackStatus = fsUnknown;
    TCurrentContactsType FCurrentContactsType = ctUnknown;
    bool FRescheduleInitiated = false;
    QDateTime FCurrentDateTime;
    int FReestablishLaterMinutes = 0;
    std::vector<std::pair<QString, QString>> FDomains;
    // The items the editors show (owned here; the editors are unbound before they go).
    std::unique_ptr<TQxContactData> FOutcomeItem, FCidItem, FTaskNumberItem, FCommentItem;
    TBaseControlFrm* FLastEditor = nullptr;
    int FBoundContactId = -1;
    bool FSaving = false;
};
