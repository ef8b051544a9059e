#pragma once
// The quick-text window: the agent's acronyms beside the evaluated text of the selected one, which
// is inserted into an editor (Insert) or copied to the clipboard (Copy). It closes when it loses
// the activation, and keeps its size and the list's width in the user cache ("quickText").

#include <QDialog>

#include <functional>

class QListWidget;
class QPushButton;
class QSplitter;
class QTextEdit;
class TPerson;
class TQuickText;

class TQuickTextFrm : public QDialog {
    Q_OBJECT
public:
    using TQuickTextInsertEvent = std::function<void(const QString& Text)>;
    using TQuickTextCancelEvent = std::function<void()>;

    explicit TQuickTextFrm(QWidget* Parent = nullptr);
    ~TQuickTextFrm() override;

    void Open(bool AllowInsert, TQuickTextInsertEvent OnInsert, TQuickTextCancelEvent OnCancel,
              const TPerson* CurrentPerson);
    TQuickText* SelectedQuickText() const;

    void btnCopyClick();
    void btnInsertClick();
    void btnCancelClick();

    QListWidget* cggQuickTextAcronyms;
    QSplitter* sptQuickText;
    QTextEdit* reQuickText;
    QPushButton* btnCopy;
    QPushButton* btnInsert;
    QPushButton* btnCancel;

protected:
    void changeEvent(QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void SelectionChanged();
    void StoreSizes();

    TQuickTextInsertEvent FOnInsert;
    TQuickTextCancelEvent FOnCancel;
    const TPerson* FPerson = nullptr;
    bool FClosing = false;
};
