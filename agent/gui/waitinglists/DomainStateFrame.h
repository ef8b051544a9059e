#pragma once
// The panel "Login specific queues" ("DomainState"): per service a block with a check box per
// domain as the server reports them; OK sends the changed services' selections back. Each status
// message rebuilds every block (unsaved checks go).

#include "agent/gui/maincores/MainPanelsU.h"
#include "gui/panels/BasePanelU.h"

#include "QxCommon/QxObjectU.h"

#include <QFrame>
#include <QScrollArea>

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QVBoxLayout;

// The scroll box: focusing a block inside never scrolls it.
class TDomainStateScrollBox : public QScrollArea {
    Q_OBJECT
public:
    using QScrollArea::QScrollArea;

protected:
    bool focusNextPrevChild(bool Next) override { return QWidget::focusNextPrevChild(Next); }
};

// One service's block.
class TDomainStateServiceFrm : public QFrame {
    Q_OBJECT
public:
    explicit TDomainStateServiceFrm(QWidget* Parent = nullptr);
    ~TDomainStateServiceFrm() override;

    // The service's database name (sent) and its label.
    QString ServiceDBName() const { return FServiceDBName; }
    void SetService(const QString& DBName, const QString& GuiName);
    // One object per domain: GUI name shown, database name sent, value "true" or "false". Owned.
    void SetDomains(std::vector<std::unique_ptr<TQxObject>> Domains);
    const std::vector<std::unique_ptr<TQxObject>>& Domains() const { return FDomains; }
    bool IsChanged() const;

    void chAllDomainsClick();
    void chlDomainsClickCheck(QListWidgetItem* Item);
    void UpdateAllDomains();

    QCheckBox* chAllDomains;
    QLabel* lblService;
    QListWidget* chlDomains;

private:
    QString FServiceDBName;
    std::vector<std::unique_ptr<TQxObject>> FDomains;
    bool FUpdating = false;
};

class TDomainStateFrm : public TBasePanel, public IDomainStatePanel {
    Q_OBJECT
public:
    explicit TDomainStateFrm(TPanelManager* Owner);
    ~TDomainStateFrm() override;

    void OnCreate() override;
    void OnDestroy() override;
    void Init() override;
    void NewState(const MServiceDomainStatus& Msg) override;

    void btnOKClick();
    void btnCancelClick();
    // The blocks now shown, in order.
    std::vector<TDomainStateServiceFrm*> Blocks() const;

    QFrame* pnlCenter;
    TDomainStateScrollBox* ScrollBox1;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    QWidget* FContent;
    QVBoxLayout* FContentLayout;
    int FTopPos = 0;
};
