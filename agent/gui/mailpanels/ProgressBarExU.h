#pragma once
// A progress bar with a centred bold caption over it; the transfers of the mail panels draw on it.

#include "agent/core/LargeDataU.h"

#include <QProgressBar>

class QLabel;

class TProgressBarEx : public QProgressBar, public ILargeDataProgress
{
    Q_OBJECT
public:
    explicit TProgressBarEx(QWidget* Parent = nullptr);

    QString Caption() const;
    void SetCaption(const QString& Value);

    // ILargeDataProgress: the bar repaints in place (no event loop runs).
    int Maximum() const override { return maximum(); }
    void SetPosition(int Value) override;
    void SetVisible(bool Value) override { setVisible(Value); }

private:
    QLabel* FCaption;
};
