#pragma once
// The quick-text selector: typing "#" and the start of an acronym in an attached editor pops up
// the acronyms that start with what was typed, under the "#"; choosing one replaces "#" and the
// typed letters by the evaluated quick text. "Open list..." opens the quick-text window instead.
// One editor at a time is attached: the selector watches its keys, mouse and changes, and lets
// go when the editor loses the focus.

#include <QPointer>
#include <QWidget>

class QListWidget;
class TPerson;
class TQuickTextFrm;

class TQTSelectForm : public QWidget {
    Q_OBJECT
public:
    explicit TQTSelectForm(QWidget* PopupParent = nullptr);
    ~TQTSelectForm() override;

    // AnEditor: a QPlainTextEdit or QTextEdit; APerson: the person of "userInfo" macros.
    void AssociateEditor(QWidget* AnEditor, const TPerson* APerson);
    // Forgets the editor (being destroyed) when it is the attached one.
    void DeassociateEditor(QWidget* AnEditor);
    QWidget* Editor() const { return FEditor; }
    void FormHide();
    // Looks for a "#" left of the caret and shows or hides the list.
    void CheckTrigger();
    // The entry selected in the list is chosen.
    void SelectItem();
    QString Filter() const { return FFilter; }
    TQuickTextFrm* QuickTextForm() const;

    static QString OpenListText() { return QStringLiteral("Open list..."); }

    QListWidget* lbQTexts;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    // The position of the "#" and the letters and digits after it; false when there is none.
    bool FindTrigger(int& Pos, QString& Filter) const;
    void UpdateList();
    void PlacePopup(int TriggerPos);
    void ReplaceTrigger(const QString& Text);
    void RemoveTrigger();
    void Detach();

    QPointer<QWidget> FEditor;
    QString FFilter;
    const TPerson* FPerson = nullptr;
    int OldItemIndex = -1;
    QMetaObject::Connection FChange;
    QPointer<TQuickTextFrm> FQuickTextFrm;
};
