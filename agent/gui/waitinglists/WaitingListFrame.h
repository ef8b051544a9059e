#pragma once
// The waiting-list panels: the base (a grid of the contacts waiting in one or more domains, new
// ones bold for 30 s after they are first drawn, asked-for ones grey, scheduled ones with a
// green, yellow or red box by age, the e-mail and work-item columns as icons with the text as
// hint) and the panel of one domain, registered under the domain's database name. The domain
// view TWLDomain and its list live here too.

#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/model/ContactDataGridInfoU.h"
#include "gui/panels/BasePanelU.h"

#include "QxCommon/ConstantsU.h"
#include "QxCommon/QxObjectU.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QStaticText>

#include <memory>
#include <vector>

class QAction;
class QTimer;
class TDomain;
class TQxGridFrame;
class TWaitingListContact;
struct THintInfo;

// The waiting-list view of one domain: its kind, icon and two age thresholds.
class TWLDomain : public TQxObject {
public:
    // A view of a domain object (or of none).
    explicit TWLDomain(TDomain* ASource = nullptr);
    // A view without a domain object; the icon comes at once for the kinds that have one.
    TWLDomain(const QString& ADBName, const QString& AGUIName, TCSourceType ACSType);
    QString ClassName() const override { return QStringLiteral("TWLDomain"); }
    QString GetDisplayText() const override;

    int Threshold1() const { return FThresholds[0]; }
    int Threshold2() const { return FThresholds[1]; }
    void SetThresholds(int T1, int T2) { FThresholds[0] = T1, FThresholds[1] = T2; }
    TCSourceType CSType() const { return FCSType; }
    TDomain* Source() const { return FSource; }
    void SetSource(TDomain* Value);
    // The icon, asked of the main window once and kept.
    QPixmap Icon();

    // The kind of a domain from its direction and media.
    static TCSourceType CSTypeOf(const TDomain& Domain);
    // A threshold from the domain, else from the agent's configuration ("thresholdCallback1"/"2").
    static int ThresholdOf(int DomainValue, const QString& ConfigValue);

private:
    int FThresholds[2] = {0, 0};
    TCSourceType FCSType = cstIVR;
    QPixmap FIcon;
    TDomain* FSource = nullptr;
};

// Domain views, found by database name.
class TWLDomainList {
public:
    explicit TWLDomainList(bool Owns) : FOwns(Owns) {}
    ~TWLDomainList();
    int Count() const { return int(FItems.size()); }
    TWLDomain* Item(int Index) const { return FItems.at(size_t(Index)); }
    TWLDomain* GetByDBName(const QString& DBName) const;
    void Add(TWLDomain* Domain) { FItems.push_back(Domain); }
    void Remove(TWLDomain* Domain);
    void Clear();

private:
    bool FOwns;
    std::vector<TWLDomain*> FItems;
};

class TWaitingListBaseFrm : public TBasePanel {
    Q_OBJECT
public:
    explicit TWaitingListBaseFrm(TPanelManager* Owner);
    ~TWaitingListBaseFrm() override;

    void OnCreate() override;
    void OnDestroy() override;
    void AfterHidePanel() override;
    void SelfClose() override;

    bool AskForContactEnabledValue() const { return FAskForContactEnabled; }
    void SetAskForContactEnabledValue(bool Value) { FAskForContactEnabled = Value; }
    void RemoveContactById(int ContactId);
    bool AskForContactFailedById(int ContactId);
    virtual bool HasDomainName(const QString& DomainDBName) const = 0;

    // Adds an announced contact (taken over).
    virtual void AnnounceContactBase(std::unique_ptr<TWaitingListContact> Contact);
    TWaitingListContact* FindContact(int ContactId) const;
    int ContactCount() const { return int(FOriginalRows.size()); }
    QString Title() const { return FTitle; }
    bool ContactHasBeenRetrieved() const { return FContactHasBeenRetrieved; }

    // Handlers (the tests call them as the window does).
    void RedrawTimerTimer();
    void GridCellEdit(int ACol, int ARow, QWidget*& Editor);
    void GridHeaderClick(int ACol, Qt::KeyboardModifiers Shift, bool Down, bool& Allow);
    void GridCellHint(int ACol, int ARow, THintInfo& HintInfo);
    void GridMenuPopup();
    void miAutoSortClick();
    void miCloseMailClick();
    // The close-contact dialog last opened (null when none).
    QWidget* CloseMailDialog() const { return FCloseDialog; }

    TQxGridFrame* sgContacts;
    QAction* miCloseMail;
    QAction* miAutoSort;
    QTimer* RedrawTimer;

protected:
    virtual QStringList TakeDomainNames();
    void PanelCloseQuery(bool& CanClose);
    void AddContactRow(TWaitingListContact* Contact);
    TContactDataColumnKey* GetColumnKey(int Col, const TWaitingListContact* Contact) const;
    QString CellText(const TWaitingListContact& Contact, const TContactDataColumnKey& Key) const;
    void UpdateCaption();
    quint32 ComputeColour(const TWaitingListContact& Contact);
    void SetUpColumns();
    // The grid lets go of its column objects (before they are freed).
    void DropColumnObjects();
    void RestoreArrivalOrder();
    void ClearGrid();
    // Rows of the contacts that pass the test leave the grid and are freed.
    void RemoveContactsIf(const std::function<bool(const TWaitingListContact&)>& Test);
    void StoreSortState();
    void OpenDrainBracket();
    void CloseDrainBracket();
    void GrowColumnsToTexts(const std::vector<TWaitingListContact*>& Added);
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    QDateTime CurrentDateTime();

    bool FAskForContactEnabled = false;
    bool FContactHasBeenRetrieved = false;
    std::vector<std::unique_ptr<TWaitingListContact>> FOriginalRows;
    QHash<int, TWaitingListContact*> FById;
    QString FTitle;
    std::unique_ptr<TContactDataColumnList> FColumns;
    std::unique_ptr<TTypedContactDataColumnList> FTypedColumns;
    bool FDrainOpen = false;
    bool FCaptionDirty = false;
    // The contacts added since the drain's bracket opened.
    std::vector<TWaitingListContact*> FDrainAdded;
    // A drawn cell's text laid out once (bold or not, cut to the width): most of a paint of a long
    // list is shaping text. Keyed by contact and column, dropped with the contact; the text kept
    // to tell a contact made later at the same address.
    struct TCellText {
        QString Source;
        int Width = -1;
        bool Bold = false;
        QStaticText Text;
    };
    QHash<std::pair<const void*, int>, TCellText> FCellTexts;
    // What a new row of a contact of one kind shows, read from the columns once (a burst adds
    // thousands of rows): whether each column has its object, and its key (null: the kind's
    // number). Dropped with the column objects.
    void ForgetCellTexts(const TWaitingListContact* Contact);
    // Rows share many texts (a domain's name, a status, a product): a text laid out once at a
    // width, bold or not, serves every cell that shows it. Keyed by the text and width * 2 + bold.
    QHash<std::pair<QString, int>, QStaticText> FSharedTexts;
    // The server's clock less the local one, read once a tick.
    qint64 FServerOffsetMs = 0;
    bool FOffsetRead = false;
    QPointer<QWidget> FCloseDialog;

private:
    void sgContactsGridDrawCell(int ACol, int ARow, const QRect& Rect);
};

// The waiting list of one domain.
class TWaitingListFrm : public TWaitingListBaseFrm, public IWaitingListPanel {
    Q_OBJECT
public:
    explicit TWaitingListFrm(TPanelManager* Owner);
    ~TWaitingListFrm() override;

    void OnCreate() override;
    void OnDestroy() override;

    void AnnounceContact(std::unique_ptr<TWaitingListContact> Contact) override;
    bool HasDomain(const QString& Domain) const override { return HasDomainName(Domain); }
    bool HasDomainName(const QString& DomainDBName) const override;
    void RemoveContact(int ContactId) override { RemoveContactById(ContactId); }
    void Subscribe(const QString& Domain, const QString& GuiName) override;
    void SetAskForContactEnabled(bool Value) override { SetAskForContactEnabledValue(Value); }
    bool AskForContactFailed(int ContactId) override { return AskForContactFailedById(ContactId); }

    TWLDomain* Domain() const { return FDomain.get(); }
    // The grid's columns (none: the grid shows no columns); Subscribe loads them.
    void UseColumns(std::unique_ptr<TContactDataColumnList> Columns);

protected:
    QStringList TakeDomainNames() override;

private:
    std::unique_ptr<TWLDomain> FDomain;
};

// The domain objects of the agent's organisation area (all sub-areas), in list order.
std::vector<TDomain*> AgentAreaDomains();
