#pragma once
// Lets the user choose which columns a result list shows, in which order and how wide. Each
// column is a persistent object whose display text is its name and whose value is its width in
// pixels; an empty value hides the column. The dialog is non-modal and cancels itself when it
// loses the activation.

#include <QDialog>
#include <QList>
#include <QPair>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class TQxObject;
class TQxObjectList;

class TColSelForm : public QDialog {
    Q_OBJECT
public:
    enum { mrOk = 1, mrCancel = 2, mrAbort = 3 };
    using TOnClose = std::function<void(TColSelForm* Sender)>;

    explicit TColSelForm(QWidget* Parent = nullptr);

    QListWidget* clbColumns;
    QPushButton* pngBtnUp;
    QPushButton* pngBtnDown;
    QLabel* lblWidth;
    QSpinBox* sedWidth;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // Shows the column set non-modally; OnClose runs after OK only.
    void EditColumnSet(const TQxObjectList& ColumnSet, TOnClose OnClose);
    // The names and column objects in the order shown.
    QList<QPair<QString, TQxObject*>> Columns() const;

    void done(int Result) override;
    void reject() override;

protected:
    void changeEvent(QEvent* Event) override;

private:
    TQxObject* SelectedObject() const;
    void RefreshItemStates();
    void SelectionChanged();
    void MoveSelected(int Delta);

    TOnClose FOnClose;
    bool FClosing = false;
};
