#pragma once
// One activity of a person in the finder's activity list: the current presence or a planned one,
// as a stripe in the online state's colour and two text lines. A double click on a modifiable row
// asks its owner to edit it.

#include "agent/model/AttendantMessageU.h"

#include "QxCommon/gui/QxColorsU.h"

#include <QFrame>
#include <QPixmap>

#include <functional>
#include <memory>

class QLabel;
class QTimer;
class QWidget;

// The stripe's colour of each online state.
TColor OnlineStateColor(TOnlineState State);

class TFutureActFrm : public QFrame {
    Q_OBJECT
public:
    using TNotify = std::function<void(TFutureActFrm* Sender)>;

    explicit TFutureActFrm(QWidget* Owner = nullptr);
    ~TFutureActFrm() override;

    void SetOnDblClick(TNotify Value) { FOnDblClick = std::move(Value); }
    void SetActivity(const QString& Value);
    void SetNote(const QString& Value);
    bool Deletable() const { return FDeletable; }
    void SetDeletable(bool Value) { FDeletable = Value; }
    bool Modifiable() const { return FModifiable; }
    void SetModifiable(bool Value);
    void SetBold(bool Value);
    bool Available() const { return FAvailable; }
    void SetAvailable(bool Value) { FAvailable = Value; }
    bool Recurring() const { return FRecurring; }
    void SetRecurring(bool Value);
    TOnlineState OnlineState() const { return FOnlineState; }
    void SetOnlineState(TOnlineState Value) { FOnlineState = Value; }
    bool PresenceStopTimePassed() const { return FPresenceStopTimePassed; }
    void SetPresenceStopTimePassed(bool Value);
    bool Ongoing() const { return FOngoing; }
    void SetOngoing(bool Value);
    TUcFutureActivity* UcFutureActivity() const { return FUcFutureActivity.get(); }
    // The row owns the activity.
    void SetUcFutureActivity(std::unique_ptr<TUcFutureActivity> Value);

    // Fits the row to its parent and repaints the stripe.
    void Refresh();
    // Runs the double-click action; true when the row was modifiable.
    bool EditActivity();

    // The stripe as painted: the gradient from the state colour's highlight to the state colour,
    // and the forwarded mark when the row is not available and the state is not "no disturb".
    QPixmap StripeImage() const;
    bool ShowsForwardedMark() const { return !FAvailable && FOnlineState != osNoDisturb; }

    QFrame* Panel1;
    QWidget* PaintBox1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* ImgRecurring;
    QLabel* ImgLocked;
    QTimer* ClickTimer;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void LabelClick();
    void Panel1DblClick();
    void UpdateHint();
    void PlaceImages();

    bool FDeletable = false;
    bool FAvailable = true;
    bool FOngoing = false;
    TNotify FOnDblClick;
    std::unique_ptr<TUcFutureActivity> FUcFutureActivity;
    bool FRecurring = false;
    TOnlineState FOnlineState = osOffline;
    bool FPresenceStopTimePassed = false;
    bool FEnabled = true;
    bool FModifiable = true;
};
