#pragma once
// The queue-status window: every domain the agent sees with its waiting contacts, queue times,
// agents and service levels, refreshed from the application server on a timer, VIP rows blinking,
// glued to a side of the main window. The main window keeps one and frees it on close.

#include "agent/gui/sessionpanels/QueueStatusCoreU.h"

#include "QxCommon/AgentConstantsU.h"

#include <QWidget>

#include <array>
#include <memory>

class QAction;
class QTimer;
class TAgentDomain;
class TAgentDomainList;
class TQxGridFrame;
class TSxMagnet;

class TQueueFrm : public QWidget
{
    Q_OBJECT
public:
    explicit TQueueFrm(QWidget* Parent = nullptr);
    ~TQueueFrm() override;

    TQxGridFrame* sgQueueStatus;
    TSxMagnet* SxMagnet1;
    QTimer* RefreshDomainStatusTimer;
    QTimer* tmrBlink;
    // The run-time items of the grid's menu; null without the hide right.
    QAction* FmmiHideMarkedDomain = nullptr;
    QAction* FmmiConfigureDomains = nullptr;
    QAction* FmmiClearSelectedDomains = nullptr;

    void RefreshDomainStatus();
    void RefreshDomainStatusTimerTimer();
    void AnnounceVIP(const QString& DomainName, int Count, bool Announce);
    void FindFirstAnnouncedVIPAndOpen();
    void ResetHiddenDomains();
    TAgentDomain* GetAgentDomain(const QString& Name) const;
    void SetPosition(bool ReplaceWhereRoom);
    void UpdateGlue();

    bool ShowAllHidden() const { return FShowAllHidden; }
    TGluePos Glue() const { return FGlue; }
    int BlinkIndex() const { return FBlinkIndex; }
    const TAgentDomainList& CurrentDomainList() const { return *FCurrentDomainList; }

    void pmGridPopup();
    void mmiHideMarkedDomainClick();
    void mmiConfigureDomainsClick();
    void mmiClearSelectedDomainsClick();
    void tmrBlinkTimer();

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;

private:
    bool HideRight() const;
    bool IsHidden(const TAgentDomain* D) const;
    bool GetsRow(const TAgentDomain* D) const;
    int FirstDataRow() const;
    int DataRowEnd() const;
    TAgentDomain* RowDomain(int Row) const;
    int DomainRow(const QString& DBName) const;
    void FillGrid();
    void FillRow(int Row);
    void FitQueueTime(int Row);
    void SortGrid();
    void UpdateGridAgentDomain();
    void ReportTrayStatus();
    void StorePlaceAndColumns();
    void DrawCell(QObject* Sender, int ACol, int ARow, const QRect& Rect, unsigned State);
    void GridMouseMove(int X, int Y);
    void GridMouseUp(Qt::MouseButton Button, int X, int Y);
    void OpenCell(int Col, int Row, const QString& Function);
    void CheckToggle(int ACol, int ARow, bool Checked);
    void InfoTip(int ACol, int ARow, QString& Tip);
    bool HiddenMarkerShown() const;

    int FLastRow = -1;
    int FLastCol = -1;
    int FBlinkIndex = 0;
    std::array<TColor, 16> FBlinkColour{};
    TGluePos FGlue = gpNone;
    int FXPos = 0;
    int FYPos = 0;
    bool FInitialised = false;
    std::unique_ptr<TAgentDomainList> FCurrentDomainList;
    std::unique_ptr<TAgentDomainList> FUpdateDomainList;
    bool FShowAllHidden = false;
};
