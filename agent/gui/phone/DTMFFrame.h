#pragma once
// The DTMF pad ("DTMF"): a twelve-key keypad and a field collecting the digits typed or clicked;
// 600 ms after the field's last change the digits added since the previous send go to the server
// in one request. The field only grows (typing appends, nothing removes).

#include "gui/panels/BasePanelU.h"

#include <QLineEdit>

#include <array>

class QPushButton;
class QTimer;
class QToolButton;
class TDTMFFrm;

// The digit field: every key goes through the pad's handler; no cut, delete, undo, drop or
// middle-button paste.
class TDtmfDigitsEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDtmfDigitsEdit(TDTMFFrm* Pad, QWidget* Parent);

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void inputMethodEvent(QInputMethodEvent* Event) override;

private:
    TDTMFFrm* FPad;
};

class TDTMFFrm : public TBasePanel {
    Q_OBJECT
public:
    explicit TDTMFFrm(TPanelManager* Owner);
    ~TDTMFFrm() override;

    void OnCreate() override;
    void OnDestroy() override;

    // Handlers.
    void btnOkClick();
    void btnDTMFClick(QToolButton* Button);
    void edtDigitsSentChange();
    void EditDoneTimerTimer();
    // The key handler: the key-down step, then the character step; false leaves the key to the
    // field (caret moves, Tab).
    bool edtDigitsSentKeyDown(QKeyEvent* Event);
    void edtDigitsSentKeyUp(QKeyEvent* Event);

    // The buttons in keypad order (1 2 3 / 4 5 6 / 7 8 9 / * 0 #).
    const std::array<QToolButton*, 12>& Buttons() const { return FButtons; }
    QToolButton* Button(const QString& Caption) const;
    const QString& SentDigits() const { return sentDigits; }

    QWidget* pnlCenter;
    TDtmfDigitsEdit* edtDigitsSent;
    QWidget* pnlButtons;
    QPushButton* btnOk;
    QTimer* EditDoneTimer;

private:
    // The keypad character a key stands for: on X the layout's keys typing "#" and "*" with their
    // shift state, Enter, else what the key types with no modifier; offscreen the event's text.
    static QString KeypadChar(const QKeyEvent* Event);
    void KeypadFeedback(const QString& Char, bool Pressed);
    void AppendFiltered(const QString& Text, bool AllowComma);
    void Send();
    std::array<QToolButton*, 12> FButtons{};
    QString sentDigits;
};
