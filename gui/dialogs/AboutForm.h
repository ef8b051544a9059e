#pragma once
// The About window: product and version, legal notice, build flags and the version block's comment
// lines drawn into the splash picture, with a close button of its own (the window has no frame).

#include "gui/dialogs/AppInfoU.h"
#include "gui/dialogs/SplashBaseForm.h"

#include <QList>
#include <QPointer>

class TAboutFrm : public TSplashBaseFrm {
    Q_OBJECT
public:
    enum class TBtnState { bsGray, bsNormal, bsHot, bsDown };

    explicit TAboutFrm(QWidget* Parent = nullptr, const TAppVersionInfo& Info = AppVersionInfo());

    TSplashLabel* lblVersion;
    TSplashLabel* lblCopyright;
    TSplashLabel* lblBuildInfo;
    // The comment lines, top to bottom.
    QList<TSplashLabel*> CommentLabels() const { return FComments; }

    QRect CloseButtonRect() const { return FXRect; }
    TBtnState ButtonState() const { return FXState; }

    void RenderSplash() override;
    // The configuration utility shows it modally; returns when it closes.
    void ShowModal();

protected:
    void InitTexts() override;
    void keyPressEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void ShowState(TBtnState State, bool Force = false);
    QImage ButtonImage(TBtnState State) const;
    void FollowMouse(const QPoint& Pos);

    TAppVersionInfo FInfo;
    QList<TSplashLabel*> FComments;
    QRect FXRect;
    TBtnState FXState = TBtnState::bsGray;
};
