#pragma once
// The agent's status field: a read-only, line-edit-looking field with the status word and its
// clock. A screen reader finds it by its name and reads the whole text when it asks; the field
// tells it of a new text only when the status itself changes, not on every tick of the clock.
// It never keeps the focus: it reports that it got it and the window hands the focus on.

#include <QString>
#include <QWidget>

class TStatusField : public QWidget {
    Q_OBJECT
public:
    explicit TStatusField(QWidget* Parent = nullptr);

    // The field's text: Status + three spaces + Time. A change of Status is announced.
    void SetStatus(const QString& Status, const QString& Time);
    QString text() const { return FText; }
    QString Status() const { return FStatus; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void Entered(Qt::FocusReason Reason);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;

private:
    QString FText;
    QString FStatus;
    bool FHasStatus = false;
};
