#pragma once
// The dialog asking for a server end point: a host name and a port. One dialog serves the
// program's whole life; the caller reads the result and the two values after each showing.

#include <QDialog>

class QLabel;
class QLineEdit;
class QSpinBox;
class QPushButton;

class TConnectionAddressFrm : public QDialog {
    Q_OBJECT
public:
    explicit TConnectionAddressFrm(QWidget* Parent = nullptr);

    // Labels, port 14711 and caption for a new end point; the name edit keeps its text, so
    // after a refusal the user corrects what was typed. Returns the modal result.
    int CreateNewConnectionAddress();
    int ModifyConnectionAddress(const QString& OldServerName, int OldPort);
    QString ReadServerName() const;
    int ReadPort() const;

    QLabel* lblServerName;
    QLineEdit* edtServerName;
    QLabel* lblPort;
    QSpinBox* sedPort;
    QPushButton* Button1;
    QPushButton* Button2;

    // OK with an empty name stays open with a message; Cancel, Escape and closing close.
    void done(int Result) override;

private:
    void SetLabels();
};
