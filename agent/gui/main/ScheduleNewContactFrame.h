#pragma once
// The panel "ScheduleNewContact": the agent schedules a call-back (number, route, time window,
// errand, priority and some contact data, prefilled from the current contact) and OK sends
// "addCallback". Opened by the schedule command and, prefilled for the active contact, by the
// reschedule, which then drops that contact and opens the first announced VIP domain.
//
// The routes are the static outgoing call domains of the agent's own area, in the area's order,
// then the agent's personal queue. The panel's template contact is a copy it frees; its data
// items are its own, bound to its editors. The earliest selectable time of a time picker is the
// moment the panel took as "now", and only while its date is that day. A second load (the
// reschedule of an open panel) rebuilds the editors over new items.

#include "agent/gui/maincores/MainPanelsU.h"
#include "gui/panels/BasePanelU.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QVBoxLayout;
class TBaseControlFrm;
class TComboFrm;
class TDateTimePicker;
class TMainFrm;
class TQxContact;
class TQxContactData;
class TKeyValueList;

class TScheduleNewContactFrm : public TBasePanel, public IScheduleNewContactPanel {
    Q_OBJECT
public:
    explicit TScheduleNewContactFrm(TPanelManager* Owner);
    ~TScheduleNewContactFrm() override;

    // The route entry that sends the agent's own name.
    static QString PersonalEntry() { return QStringLiteral("- Personal queue/waiting list -"); }

    void OnCreate() override;
    void OnDestroy() override;
    void SetFocus() override;
    void SetValuesForReschedule() override;

    void btnClearClick();
    void btnOkClick();
    void btnCloseClick();
    void UpdateOkButton();
    bool RescheduleInitiated() const { return FRescheduleInitiated; }
    // The moment the panel took as "now" (the application server's time when it could be had).
    QDateTime DefaultNow() const { return FNow; }
    // The editors in the scroll box, in their order.
    const std::vector<TBaseControlFrm*>& Editors() const { return FEditors; }
    // The contact-data item of a key (the first with that name), null when none.
    TQxContactData* Item(const QString& Key) const;
    // The key-value list OK sends, from the panel as it stands (no checks).
    std::unique_ptr<TKeyValueList> BuildContactDataList();

    QLabel* lblDomain;
    QComboBox* cbDomain;
    QLabel* lblOutgoingAddress;
    QLineEdit* edtOutgoingAddress;
    TComboFrm* cbfrmErrand;
    QGroupBox* gbTimeInterval;
    QLabel* lblStartTime;
    TDateTimePicker* dtpStartDate;
    TDateTimePicker* dtpStartTime;
    QLabel* lblStopTime;
    TDateTimePicker* dtpStopDate;
    TDateTimePicker* dtpStopTime;
    QWidget* pnlContactData;
    QScrollArea* ScrollBox1;
    QWidget* pnlPrio;
    QLabel* lblPrio;
    // The edit with its up-down in one: 1 to 9, one digit.
    QSpinBox* edtPrio;
    QPushButton* btnClear;
    QPushButton* btnOk;
    QPushButton* btnCancel;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TMainFrm* Main() const;
    void SetDefaultTimes();
    // The earliest time of each time picker follows its date.
    void UpdateTimeMinimums();
    void LoadContactData(const TQxContact* Contact);
    void AddEditor(const QString& Key, int Lines);
    void FreeEditors();
    void FillRoutes();
    void SelectErrand(const QString& DBName);
    QString SelectedErrand() const;
    void dtpStartDateChange();
    void dtpStartTimeChange();
    void edtOutgoingAddressChange();
    void FocusChanged(QWidget* Old, QWidget* Now);
    void LogDebug(const QString& Function, const QString& Description) const;

    std::vector<std::unique_ptr<TQxContactData>> FContactDataList;
    std::vector<TBaseControlFrm*> FEditors;
    QWidget* FEditorsContent;
    QVBoxLayout* FEditorsLayout;
    bool FRescheduleInitiated = false;
    int FCurrentTopPos = 0;
    int FFrameNumber = 0;
    QDateTime FNow;
    bool FFiltering = false;
};
