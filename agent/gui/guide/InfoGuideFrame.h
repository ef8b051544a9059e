#pragma once
// TInfoGuidePanel ("InfoGuide"): the user's information guides, searched by the values of the
// guide's keys (from the contact's data or typed) and a free text; the headlines found, and the
// topic of the chosen headline to read and copy.

#include "agent/gui/maincores/MainPanelsU.h"
#include "gui/panels/BasePanelU.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTextEdit;
class TInfoGuide;

class TInfoGuidePanel : public TBasePanel, public IInfoGuidePanel {
    Q_OBJECT
public:
    explicit TInfoGuidePanel(TPanelManager* Owner);

    void OnCreate() override;

    // IInfoGuidePanel
    void SetSessionData(TObjectRef* Data) override { FSessionData = Data; }
    void SearchGuide(int GuideId, const QStringList& ContactData) override;

    // Searches the selected guide with the values and free text shown.
    void Search();
    // Shows the topic of headline Row.
    void ShowTopic(int Row);
    // The topic's selection, else all of it, to the clipboard.
    void CopyTopic();

    QComboBox* Guides() const { return cbGuides; }
    QTableWidget* Criteria() const { return grdCriteria; }
    QComboBox* FreeText() const { return cbFreeText; }
    QListWidget* Headlines() const { return lbHeadlines; }
    QTextEdit* Topic() const { return reTopic; }
    QLabel* Result() const { return lblResult; }

private:
    void GuideChanged();
    TInfoGuide* SelectedGuide() const;

    QComboBox* cbGuides = nullptr;
    QTableWidget* grdCriteria = nullptr;
    QComboBox* cbFreeText = nullptr;
    QPushButton* btnSearch = nullptr;
    QLabel* lblResult = nullptr;
    QListWidget* lbHeadlines = nullptr;
    QTextEdit* reTopic = nullptr;
    QPushButton* btnCopy = nullptr;
    TObjectRef* FSessionData = nullptr;
};
