#pragma once
// A group box whose caption is a check box: unchecking hides the controls inside and collapses
// the box to its caption row, checking shows them again at the height the box had.

#include <QGroupBox>

class QCheckBox;

class TDynGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TDynGroupBox(QWidget* Parent = nullptr);

    // The larger of the screen's logical resolutions, read once when the first box is made.
    static int Dpi();
    static void SetDpi(int Value);  // stands in for the screen's (tests)

    QString Caption() const;
    void SetCaption(const QString& Value);
    bool Checked() const;
    void SetChecked(bool Value);
    QCheckBox* CheckBox() const { return FCheck; }
    int FullSize() const { return FFullSize; }
    int CollapsedHeight() const;

Q_SIGNALS:
    // After a toggle was applied, whether the user or the program toggled.
    void Click();

protected:
    void changeEvent(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    void Toggle();
    void ApplyState();
    void SizeCheck();

    QCheckBox* FCheck;
    int FFullSize = 0;
    int FMaxHeight = QWIDGETSIZE_MAX;
    int FChkSize;
    int FMargin;
    int FCaptOffs;
};
