#pragma once
// The panel "InteractionViewData": the contact data of an interaction from the history, read-only
// (a one-line edit, or a memo for a long value or name), and the manual screen pop of those data.

#include "gui/panels/BasePanelU.h"

#include <QList>

#include <memory>

class QAction;
class QPushButton;
class QScrollArea;
class QWidget;
class TBaseControlFrm;
class TOrgArea;
class TQxObjectList;

class TInteractionViewDataFrm : public TBasePanel
{
    Q_OBJECT
public:
    explicit TInteractionViewDataFrm(TPanelManager* Owner);
    ~TInteractionViewDataFrm() override;

    void OnCreate() override;
    void OnDestroy() override;

    int InteractionID() const { return FInteractionID; }
    // Reads the interaction's data and rebuilds the editors.
    void SetInteractionID(int Value);
    // The area the items get (the interaction's; the panel keeps it while it shows them).
    void SetInteractionOrgArea(std::shared_ptr<TOrgArea> Value) { FInteractionOrgArea = std::move(Value); }
    TOrgArea* InteractionOrgArea() const { return FInteractionOrgArea.get(); }
    const TQxObjectList& InteractionData() const { return *FInteractionDataList; }
    const QList<TBaseControlFrm*>& Editors() const { return FEditors; }

    // The manual screen pop of the shown data (ActionVistrel).
    void btnVistrelClick();

    QWidget* PanelButtons;
    QPushButton* btnVistrel;
    QScrollArea* ScrollBox;
    QAction* ActionVistrel;

private:
    void RebuildEditors();

    int FInteractionID = -1;
    std::shared_ptr<TOrgArea> FInteractionOrgArea;
    std::unique_ptr<TQxObjectList> FInteractionDataList;
    QWidget* FContent;
    QList<TBaseControlFrm*> FEditors;
};
