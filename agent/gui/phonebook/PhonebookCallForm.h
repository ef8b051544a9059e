#pragma once
// "Call via address book": the books the agent reads as a tree, a search page and the chosen entry
// in call mode. The chosen number goes to the universal finder (IPhonebookCallRecipient) or to the
// main window (its make-call and direct-transfer calls). Made once and kept; closing hides it.

#include "agent/gui/maincores/MainPanelsU.h"
#include "gui/dialogs/StandardFrm.h"

#include <QPointer>

#include <functional>
#include <memory>

class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TAgentUser;
class TKeyValueList;
class TPhonebookEntryAttributeFrm;
class TPhonebookSearchFrm;
class TQxPhonebookEntry;
class TQxPhonebookFolder;
class TQxPhonebookList;
class TSpeedBoxFrm;

class TPhonebookCallFrm : public TStandardForm, public IPhonebookCallWindow {
    Q_OBJECT
public:
    // The main window's calls (number, option) when it is the recipient.
    struct TMainWindowCalls {
        std::function<bool(const QString& Number, const QString& Option)> MakeCallToNumber;
        std::function<void(const QString& Number, const QString& Option)> DirectTransferCall;
    };

    TPhonebookCallFrm(TAgentUser& User, TMainWindowCalls MainWindow, QWidget* Parent = nullptr);
    ~TPhonebookCallFrm() override;

    // IPhonebookCallWindow. Recipient: an IPhonebookCallRecipient (the universal finder), else
    // the main window.
    void Open(QObject* Recipient) override;
    void SetEnableMakeCall(bool Value) override;
    void SetEnableDirectTransferCall(bool Value) override;
    bool IsVisible() const override { return isVisible(); }
    void Hide() override { hide(); }
    QWidget* Window() override { return this; }

    bool EnableMakeCall() const { return FEnableMakeCall; }
    bool EnableDirectTransferCall() const { return FEnableDirectTransferCall; }
    TQxPhonebookList* Phonebooks() const { return FPhonebooks.get(); }
    bool PreviouslyOpened() const { return FPreviouslyOpened; }

    void btnMakeCallClick();
    void btnDirectTransferClick();
    void btnOKClick();
    void btnSearchClick();
    // F5: the selected folder's contents or entry read again.
    void RefreshSelectedNode();
    // The shown entry as the finder takes it.
    std::unique_ptr<TKeyValueList> EntryValues() const;
    // The number to dial: the entry frame's choice for its book's number analysis, trimmed.
    QString SelectedNumber() const;

    QTabWidget* pgcTreeSearch;
    QWidget *tbsTree, *tbsSearch;
    QTreeWidget* tvPhonebookFolders;
    TPhonebookSearchFrm* PhonebookSearch;
    QTreeWidget* lvPhonbookFolderContent;
    TPhonebookEntryAttributeFrm* EntryAttribute;
    QPushButton *btnMakeCall, *btnDirectTransfer;
    TSpeedBoxFrm* PhoneSpeedBox;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void LoadPhonebooks();
    void RefreshPhonebooks();
    void RebuildTree();
    void FreePhonebooks();
    void NodeSelected(QTreeWidgetItem* Node);
    // False when the node went (its book or folder is gone).
    bool LoadNode(QTreeWidgetItem* Node, bool Refreshing);
    void ShowEntry(TQxPhonebookEntry* Entry, bool Refresh, QTreeWidgetItem* SearchRow);
    void RowSelected();
    void PageChanged();
    void SortResults(int Column);
    bool Analyse() const;
    void UseMainWindowNumber(const QString& Number);
    void SetDefaultButton();
    QTreeWidgetItem* NodeOfFolder(const TQxPhonebookFolder* Folder) const;

    TAgentUser& FUser;
    TMainWindowCalls FMainWindow;
    std::unique_ptr<TQxPhonebookList> FPhonebooks;
    bool FPreviouslyOpened = false;
    bool FIsCollapsingOrExpanding = false;
    int FColumnToSort = 0;
    QPointer<QObject> FRecipient;
    bool FEnableMakeCall = false;
    bool FEnableDirectTransferCall = false;
};

// The dialog of the program, made on first use for User and the main window's calls; nullptr
// before. Freed with FreePhonebookCallWindow (at exit).
TPhonebookCallFrm* PhonebookCallFrm();
TPhonebookCallFrm& MakePhonebookCallFrm(TAgentUser& User, TPhonebookCallFrm::TMainWindowCalls MainWindow);
void FreePhonebookCallWindow();
