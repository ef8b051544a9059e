#pragma once
// A tool window that rolls up to a strip and down again. The window manager draws the caption,
// so the roll button sits at the right end of the window's own top edge; a press released outside
// it does nothing. Rolling up keeps the height to return to and the minimum-height constraint.

#include <QWidget>

#include <functional>

class QToolButton;

class TRollUpForm : public QWidget {
    Q_OBJECT
public:
    explicit TRollUpForm(QWidget* Parent = nullptr);

    bool RolledUp() const { return FRolledUp; }
    void SetRolledUp(bool Value);
    int FullHeight() const { return FFullHeight; }
    void SetFullHeight(int Value);
    int SmallHeight() const { return FSmallHeight; }
    void SetSmallHeight(int Value);

    std::function<void(TRollUpForm* Sender)> OnRollUp;
    QToolButton* btnRollUp;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void PlaceButton();

    bool FRolledUp = false;
    int FFullHeight = 0;
    int FMinHeight = 0;
    int FSmallHeight = 0;
};
