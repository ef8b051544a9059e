#pragma once
// The administrator's choice between the machine's settings and the own ones, with the
// connections of the side chosen shown below.

#include <QDialog>
#include <QStringList>

#include <memory>

class QLabel;
class QPushButton;
class QRadioButton;
class TQxGridFrame;

class TFormChooseMode : public QDialog {
    Q_OBJECT
public:
    TFormChooseMode(const QString& ComputerName, const QString& UserName, QWidget* Parent = nullptr);
    ~TFormChooseMode() override;

    // mrYes (6) for the machine's settings, mrNo (7) for the user's, mrCancel (2) when
    // cancelled or closed. DefaultConn plays no part.
    int SelectMode(int NoOfLocalConnections, int NoOfGlobalConnections, const QString& DefaultConn,
                   const QStringList& GlobalConnections, const QStringList& LocalConnections);

    static constexpr int mrCancel = 2;
    static constexpr int mrYes = 6;
    static constexpr int mrNo = 7;

    QLabel* lblMode;
    QRadioButton* rbLocalMachine;
    QRadioButton* rbCurrentUser;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    TQxGridFrame* cggConfConn;

private:
    void RadioClick();
    int FNoOfLocalConnections = 0;
    int FNoOfGlobalConnections = 0;
    QStringList FLocalConnections;
    QStringList FGlobalConnections;
};
