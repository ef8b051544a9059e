#pragma once
// What the main window tells a screen reader without moving the focus: a notification that shows
// for each announcement (a screen reader speaks a notification when it shows), and the main window
// itself read as a frame named by its caption.

#include <QString>
#include <QWidget>

class TAnnouncer : public QWidget {
    Q_OBJECT
public:
    explicit TAnnouncer(QWidget* Parent);
    // Shows Text as a new notification (shown again when the text repeats).
    void Announce(const QString& Text);
    QString Text() const { return FText; }

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    QString FText;
};

// The main window (class Name) reads as a frame with its caption, not as a filler.
void ReadWindowAsFrame(const char* ClassName);
