#pragma once
// TInfoGuidePanel ("InfoGuide"): the user's information guides, searched by the values of the
// guide's keys (from the contact's data, typed or chosen from the key's values) and a free text;
// the headlines found, and the topic of the chosen headline to read and copy.

#include "agent/gui/maincores/MainPanelsU.h"
#include "gui/panels/BasePanelU.h"

#include "QxCommon/SystemU.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTextEdit;
class QTimer;
class QToolButton;
class TInfoGuide;

// What the panel keeps over the agent's session (held by the agent user's session data of
// "InfoGuide"): the last guide chosen and the free-text history as comma text.
class TSessionData : public TObject {
public:
    QString ClassName() const override { return QStringLiteral("TSessionData"); }
    int LastGuideID = -1;
    QString FreeTexts;
};

// The select delay's level from the X server's keyboard repeat delay (XKB): 0 to 3 in 250 ms steps
// from 250 ms; 3 when it cannot be read (no X server: Wayland, offscreen).
int KeyboardDelayLevel();

class TInfoGuidePanel : public TBasePanel, public IInfoGuidePanel {
    Q_OBJECT
public:
    explicit TInfoGuidePanel(TPanelManager* Owner);
    ~TInfoGuidePanel() override;

    void OnCreate() override;
    void OnDestroy() override;
    void SyncGuiMode(TPanelGuiMode Mode) override;

    // IInfoGuidePanel
    void SetSessionData(TObjectRef* Data) override;
    void SearchGuide(int GuideId, const QStringList& ContactData) override;

    // Searches the selected guide with the values and free text shown.
    void Search();
    // Empties the criteria, the headlines and the topic.
    void Clear();
    // Shows the topic of headline Row.
    void ShowTopic(int Row);
    // The topic's selection, else all of it, to the clipboard.
    void CopyTopic();

    QComboBox* Guides() const { return cbGuides; }
    QTableWidget* Criteria() const { return grdCriteria; }
    QComboBox* FreeText() const { return cbFreeText; }
    QListWidget* Headlines() const { return lbHeadlines; }
    QTextEdit* Topic() const { return reTopic; }
    QGroupBox* Result() const { return gbHitList; }
    QGroupBox* SearchBox() const { return gbSearch; }
    QGroupBox* TextBox() const { return gbText; }
    QPushButton* SearchButton() const { return btnSearch; }
    QPushButton* CopyButton() const { return btnCopy; }
    // The value list laid over a value cell while it is edited.
    QComboBox* ValueEditor() const { return FValue; }
    QTimer* SelectDelay() const { return tmrSelectDelay; }
    // The triangle that collapses and expands the criteria box.
    QToolButton* Triangle() const { return imTriangle; }
    // Collapses (false) or expands the criteria box.
    void SetCriteriaShown(bool Shown);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void GuideChanged();
    void StoreLastGuide();
    void StoreFreeTexts();
    void RememberFreeText();
    void UpdateGuideControls();
    void UpdateSearchEnabled();
    void ApplySplit();
    void LayoutColumns();
    TInfoGuide* SelectedGuide() const;
    TSessionData* Data() const;
    // Editing the value cell of Row: the value list over it when the row's key has values.
    bool BeginValueEdit(int Row);
    void PlaceValueEditor();
    void CommitValue();
    void CancelValue();
    bool ValueEditorKey(int Key);
    void ShowSelectedTopic();

    QWidget* pnlBody = nullptr;
    QWidget* pnlSearch = nullptr;
    QGroupBox* gbSearch = nullptr;
    QToolButton* imTriangle = nullptr;
    bool FCriteriaShown = true;
    QComboBox* cbGuides = nullptr;
    QTableWidget* grdCriteria = nullptr;
    QLabel* lblFreeText = nullptr;
    QComboBox* cbFreeText = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnSearch = nullptr;
    QGroupBox* gbHitList = nullptr;
    QListWidget* lbHeadlines = nullptr;
    QGroupBox* gbText = nullptr;
    QTextEdit* reTopic = nullptr;
    QWidget* pnlButtons = nullptr;
    QPushButton* btnCopy = nullptr;
    QComboBox* FValue = nullptr;
    QTimer* tmrSelectDelay = nullptr;
    TObjectRef* FSessionData = nullptr;
    // Record ids of the headlines, by list position.
    QList<int> FHitList;
    int FGuideDropWidth = 0;
    int FValueDropWidth = 0;
    QString FKeyBuf;
    QString FUndoText;
    bool FForceDropDown = false;
    bool FMouseSelection = false;
    bool FCanHaveDefaultBtn = false;
    bool FCommitting = false;
};
