#pragma once
// The base of our OK/Cancel dialogs: Escape ends with Abort through Cancel unless a grid or an
// open combo list needs the key, F1 shows a control's hint as a "What's this?" balloon, and every
// dialog class remembers its last place and size (or maximised state) for the rest of the run.
//
// The memory is keyed by the most-derived class name, so every dialog declares Q_OBJECT.

#include <QDialog>
#include <QPoint>
#include <QSize>

#include <optional>

class QFrame;
class QPushButton;

struct TFormData {
    QPoint Pos;
    QSize Size;  // the client area
    bool Maxed = false;
};

class TStandardForm : public QDialog {
    Q_OBJECT
public:
    enum { mrOk = 1, mrCancel = 2, mrAbort = 3 };
    static constexpr int HintHidePause = 2500;

    explicit TStandardForm(QWidget* Parent = nullptr);
    ~TStandardForm() override;

    QPushButton* btnOK;
    QPushButton* btnCancel;
    QFrame* pnlMain;

    virtual TFormData CaptureFormData() const;
    virtual void ApplyFormData(const TFormData& Value);

    // What the run remembers of a dialog class; empty before the first close.
    static std::optional<TFormData> StoredFormData(const QString& ClassName);
    static void ForgetFormData();

    // How long the F1 balloon of a hint of Length characters stays.
    static int BalloonHideAfter(int Length);
    void ShowHintForControl(QWidget* Control);
    // Whether Escape would end the dialog now.
    bool EscapeCloses(Qt::KeyboardModifiers Modifiers) const;

    void setVisible(bool Visible) override;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void Remember();

    QString FClassName;  // the most-derived name, known from the first show on
    bool FApplied = false;
};
