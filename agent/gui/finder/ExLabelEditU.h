#pragma once
// TExLabelEdit: an edit with a label above it whose small drop button opens a menu (the finder's
// field menu), and which can be locked (a lock mark at its right edge).

#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

class TExLabelEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TExLabelEdit(QWidget* Parent = nullptr);

    QLineEdit* Edit = nullptr;
    QLabel* EditLabel = nullptr;
    QToolButton* DropButton = nullptr;
    QLabel* LockImage = nullptr;

    QString Caption() const;
    void SetCaption(const QString& Value);
    QString DropHint() const;
    void SetDropHint(const QString& Value);
    QMenu* DropMenu() const;
    void SetDropMenu(QMenu* Value);
    bool Locked() const { return FLocked; }
    void SetLocked(bool Value);
    QString Text() const;
    void SetText(const QString& Value);
    // The field item this edit searches (an action of the drop menu while free).
    QAction* Item = nullptr;
    // Before the menu opens (the panel sets its lock item).
    std::function<void(TExLabelEdit*)> OnDropDown;
    // Opens the drop menu below the label (the drop button's click).
    void DropDown();

private:
    QPointer<QMenu> FDropMenu;
    bool FLocked = false;
};
