#pragma once
// Panels that stack one contact-data editor per panel key in a scroll box, save an edit one
// second after typing stops or when focus leaves, count the missing mandatory values and offer a
// manual screen pop. TContactDataFrm is the main window's "Contact data" panel, bound to the
// agent's active contact.

#include "agent/gui/contactdata/ContactDataEditors.h"
#include "gui/panels/BasePanelU.h"

#include <QList>
#include <QPointer>
#include <QTimer>

#include <memory>

class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TQxContact;
class TQxObjectList;

class TUdataFrm : public TBasePanel {
    Q_OBJECT
public:
    explicit TUdataFrm(TPanelManager* Owner);
    ~TUdataFrm() override;

    void OnCreate() override;
    void OnDestroy() override;

    // Builds the editor of one panel key bound to Item below Top; Top plus the editor's height.
    int AddKeyEditor(TContactDataPanelKey* Key, TQxContactData* Item, const QString& ErrandId, int Top, int Index);
    void SetEditorsEnabled(bool Value);
    // A contact-data change the server reported.
    void UpdateContactKey(int ChangedContactId, const QString& Name, const QString& Value);
    // Commits the pending edit.
    void EditDone();
    void SetFocusOnFirstField();

    int ContactId() const { return FContactId; }
    int NumMandatory() const { return FNumMandatory; }
    int CurrentTopPos() const { return FCurrentTopPos; }
    TBaseControlFrm* LastEditor() const { return FLastEditor; }
    QList<TBaseControlFrm*> Editors() const { return FEditors; }
    TBaseControlFrm* EditorByKey(const QString& Key) const;
    QTimer* EditDoneTimer() const { return tmrEditDone; }
    QWidget* ScrollContent() const { return FContent; }

    QWidget* pnlButtons;
    QPushButton* btnVistrel;
    QScrollArea* ScrollBox1;

protected:
    void EditOnChange(TBaseControlFrm* Sender);
    void EditOnExit(TBaseControlFrm* Sender);
    void btnVistrelClick();
    // Unbinds and releases every editor (later: a save may still be waiting in one).
    void DestroyEditors();
    // Marks each mandatory editor exactly while its value is empty, counts the marks and sets
    // the input-required signal from the count.
    void RecountMandatory();
    // A save is waiting for the server: edits and rebuilding wait for it.
    bool Saving() const { return FSaving; }
    // Runs after a save returns (the panel still alive), for work that had to wait.
    virtual void AfterSave() {}

    QTimer* tmrEditDone;
    int FContactId = -1;
    QPointer<TBaseControlFrm> FLastEditor;
    int FCurrentTopPos = 0;
    int FNumMandatory = 0;
    QList<TBaseControlFrm*> FEditors;
    QWidget* FContent;
    QVBoxLayout* FContentLayout;

private:
    void FocusChanged(QWidget* Old, QWidget* Now);
    bool FSaving = false;
};

class TContactDataFrm : public TUdataFrm {
    Q_OBJECT
public:
    explicit TContactDataFrm(TPanelManager* Owner);
    ~TContactDataFrm() override;

    void OnCreate() override;
    void OnDestroy() override;

    // Rebuilds the editors for the agent's active contact; while a save waits, right after it.
    void Bind();
    void SetButtonStates();

    QPushButton* btnClose;

protected:
    void btnCloseClick();
    void AddSourceTypeEditors(TQxContact& Contact, const QString& ContactSourceType);
    void AfterSave() override;

private:
    std::unique_ptr<TQxObjectList> FContactDataList;
    bool FBindPending = false;
};
