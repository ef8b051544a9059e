#pragma once
// Borderless, per-pixel transparent windows drawn from one picture: the picture and the texts of
// the window's labels go into one premultiplied image, and the image's alpha shapes the window
// (a mask as well, so the shape holds without a compositor). The start-up splash builds on it.

#include <QImage>
#include <QLabel>
#include <QWidget>

// A label the splash draws into its picture; it paints nothing itself.
class TSplashLabel : public QLabel {
    Q_OBJECT
public:
    explicit TSplashLabel(const QString& Text, QWidget* Parent);

protected:
    void paintEvent(QPaintEvent*) override {}
};

class TSplashBaseFrm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashBaseFrm(QWidget* Parent = nullptr);

    // Our own artwork: the 390 x 390 picture and its 8-bit mask.
    static QImage DefaultPicture();
    static QImage DefaultMask();

    QImage Picture() const { return FPicture; }
    void SetPicture(const QImage& Value);
    // The image shown, premultiplied.
    const QImage& Rendered() const { return FBM; }

    // Draws the picture and the visible labels, in child order, and applies the mask.
    virtual void RenderSplash();

protected:
    virtual void InitTexts() {}
    void paintEvent(QPaintEvent* Event) override;

    QImage FPicture;
    QImage FMask;
    QImage FBM;
};

class TSplashScreenFrm : public TSplashBaseFrm {
    Q_OBJECT
public:
    explicit TSplashScreenFrm(QWidget* Parent = nullptr);

    TSplashLabel* lblVersion;
    TSplashLabel* lblCopyright;
    TSplashLabel* lblInfo1;
    TSplashLabel* lblInfo2;
    TSplashLabel* lblCancel;

    // Both repaint at once: the start-up retries run on the GUI thread.
    void SetInfoText(const QString& Line1, const QString& Line2);
    void CancelAvailable(bool Value);
    bool CancelLogin() const { return FCancelLogin; }

Q_SIGNALS:
    void CancelRequested();

protected:
    void InitTexts() override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;

private:
    bool FCancelLogin = false;
};
