#pragma once
// The feedback panel: where the agent reports a call-back's or campaign contact's outcome (status,
// new number, route, time window) and sends it with OK. Call-back mode chooses the status in the
// panel; campaign mode shows only what the status chosen in the menu needs. What the agent set is
// written to the window's feedback cache before the window closes the panel and read back when it
// opens it again.

#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/model/ContactU.h"

#include "QxCommon/AgentConstantsU.h"

#include <QDateTime>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QWidget;
class TKeyValueList;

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
    QPushButton* btnScheduleNewContact = nullptr;
    QPushButton* btnOk = nullptr;

    // The route entry that sends the contact to the agent's own list.
    static QString PersonalQueueText();

    void UpdateOkButton();
    void btnOkClick();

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

    int FBaseContactId = -1;
    TFeedbackStatus FFeedbackStatus = fsUnknown;
    TCurrentContactsType FCurrentContactsType = ctUnknown;
    bool FRescheduleInitiated = false;
    QDateTime FCurrentDateTime;
    int FReestablishLaterMinutes = 0;
    std::vector<std::pair<QString, QString>> FDomains;
};
