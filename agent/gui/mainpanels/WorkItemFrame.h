#pragma once
// The work-item reader ("WorkItemReader"): the active work item's header and text, and buttons
// that open or copy the item's link. The main window creates and fills it by state; entering the
// panel may turn to its contact (TryActivateOnChange).

#include "agent/gui/maincores/MainPanelsU.h"

class QLabel;
class QPushButton;
class QTextEdit;
class QWidget;

// Opens a work item's link with the desktop, only as an http, https or mailto link: the link is
// contact data, and the shell would also open local files and programs. A refused link gets a
// debug entry under Function. True when the desktop accepted it.
bool OpenWorkItemLink(const QString& Link, const QString& Function);

class TWorkItemFrm : public TBasePanel, public IWorkItemPanel
{
    Q_OBJECT
public:
    explicit TWorkItemFrm(TPanelManager* Owner);
    ~TWorkItemFrm() override;

    void OnCreate() override;

    // ---- IWorkItemPanel
    int ContactID() const override { return FContactID; }
    void SetContactID(int Value) override;
    void SetHeader(const QString& Value) override;
    void SetText(const QString& Value) override;
    QString Url() const override { return FContentUrl; }
    void SetUrl(const QString& Value) override;
    void SetTryActivateOnChange(bool Value) override;
    bool TryActivateOnChange() const { return FTryActivateOnChange; }

    void btnOpenClick();
    void btnCopyClick();
    // Focus came in from outside the panel: turns to its contact when asked to.
    void FrameEnter();

    QWidget* pnlTop = nullptr;
    QLabel* lblHeader = nullptr;
    QWidget* pnlBody = nullptr;
    QTextEdit* reWorkItemText = nullptr;
    QWidget* pnlBottom = nullptr;
    QPushButton* btnCopy = nullptr;
    QPushButton* btnOpen = nullptr;

private:
    void FocusChanged(QWidget* Old, QWidget* Now);

    int FContactID = 0;
    QString FContentUrl;
    bool FTryActivateOnChange = false;
};
