#pragma once
// The panel "MyContacts": the contacts the agent has finished since logging in, newest first
// (the main window's list, read from its end), with a finished contact's data in locked editors
// on a double-click and a manual screen pop for it. The main window fills it again at each
// finished contact while it is open.

#include "agent/gui/maincores/MainPanelsU.h"
#include "gui/panels/BasePanelU.h"

#include <QPoint>

#include <memory>
#include <vector>

class QGroupBox;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class TBaseControlFrm;
class TContactDataPanelKey;
class TMainFrm;
class TMyContactsContact;
class TQxGridFrame;

class TMyContactsFrm : public TBasePanel, public IMyContactsPanel {
    Q_OBJECT
public:
    explicit TMyContactsFrm(TPanelManager* Owner);
    ~TMyContactsFrm() override;

    void OnCreate() override;
    void OnDestroy() override;
    void RefreshGrid() override { FillGridMyContacts(); }

    void FillGridMyContacts();
    void AddRow(TMyContactsContact* Contact);
    void ShowDetails();
    void btnOkClick();
    void btnVistrelClick();
    bool DetailsOpen() const { return FDetailsOpen; }
    // The contact of the selected row, null when none.
    TMyContactsContact* SelectedContact() const;
    // The detail editors, in their order.
    const std::vector<TBaseControlFrm*>& DetailEditors() const { return FDetailEditors; }
    // The export's proposed file name.
    static QString ExportFileName() { return QStringLiteral("MyContacts.xls"); }

    TQxGridFrame* cggMyContacts;
    QGroupBox* GroupBox1;
    QScrollArea* ScrollBox1;
    QPushButton* btnVistrel;
    QPushButton* btnOk;

private:
    TMainFrm* Main() const;
    void sgMyContactsGridDrawCell(QObject* Sender, int ACol, int ARow, const QRect& Rect, unsigned State);
    void sgMyContactsGridDblClick();
    void CloseDetails();
    void FocusChanged(QWidget* Old, QWidget* Now);

    QStackedLayout* FStack;
    QWidget* FDetailsContent;
    QVBoxLayout* FDetailsLayout;
    std::vector<TBaseControlFrm*> FDetailEditors;
    // The key "chatHistory" of a chat's details.
    std::unique_ptr<TContactDataPanelKey> FChatHistoryKey;
    QPoint FLastMouseDown{-1, -1};
    bool FDetailsOpen = false;
};
