#pragma once
// A strip that shows one control wider than itself by scrolling it sideways with two small
// arrow buttons at its ends; the buttons appear only while the control does not fit.

#include <QPointer>
#include <QWidget>

#include <functional>

class QToolButton;

class TPageScroller : public QWidget {
    Q_OBJECT
public:
    explicit TPageScroller(QWidget* Parent = nullptr);

    QWidget* Control() const { return FControl; }
    void SetControl(QWidget* Value);
    // How far the control is scrolled to the left (0 .. its width - ours).
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    // The pixels an arrow click scrolls by.
    int ButtonSize() const { return FButtonSize; }
    // Places the control and the arrows again (after the control's width changed).
    void UpdateScroll();
    QToolButton* LeftButton() const { return FLeft; }
    QToolButton* RightButton() const { return FRight; }

    // Fired after every change of our size, before the control is placed again.
    std::function<void(QObject* Sender)> OnResize;

protected:
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QPointer<QWidget> FControl;
    QToolButton* FLeft;
    QToolButton* FRight;
    int FPosition = 0;
    int FButtonSize = 12;
};
