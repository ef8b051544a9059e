/*
 * Stands in for the host behind ISessionPanelsHost, so that panels can run in a test without a
 * main window. Questions are answered from fields the test sets beforehand, while requests are
 * appended to lists or counted for the test to read afterwards. No request reaches an agent or a
 * server; the one visible effect is that an unglued form may be moved.
 */
#pragma once
// The main window as the session panels see it, recording what it is asked.

#include "agent/gui/sessionpanels/SessionPanelsHostU.h"

#include <QMap>
#include <QStringList>
#include <QWidget>

class RecordingHost : public ISessionPanelsHost
{
public:
    // A service missing from the map counts as off, because QMap::value then returns false.
    QMap<QString, bool> On;
    TCustomWorkLevel* Current = nullptr;
    // A request is only noted: Current stays as the test set it. The levels are not owned.
    QList<TCustomWorkLevel*> Requested;
    // Requests without data of their own are added here under their method name, so their order
    // relative to ExecuteAction calls can be checked.
    QStringList Actions;
    // One entry per call, so the names passed together stay together.
    QList<QStringList> Closed;
    QStringList Tray;
    int QueueCloses = 0;
    int Resets = 0;
    // Where the last glued move was asked to go.
    TGluePos MovedGlue = gpNone;
    QPoint MovedOffsets;
    bool ServiceOn(const QString& Service) const override { return On.value(Service); }
    TCustomWorkLevel* CurrentCustomWorkLevel() const override { return Current; }
    void SetRequestedCustomWorkLevel(TCustomWorkLevel* Level) override { Requested << Level; }
    void ExecuteAction(const QString& Name) override { Actions << Name; }
    bool QStatusShown = false;
    bool QStatusOn() const override { return QStatusShown; }
    void ResetTrayIcon() override { Actions << QStringLiteral("ResetTrayIcon"); }
    // No main window: every place is free, the offsets are the window's own place.
    TGluePos GetGluePos(const QWidget* Form, int& XPos, int& YPos) const override
    {
        XPos = Form->x();
        YPos = Form->y();
        return gpNone;
    }
    void MoveGluedFormToPos(QWidget* Form, TGluePos Glue, int X, int Y, bool) override
    {
        MovedGlue = Glue;
        MovedOffsets = QPoint(X, Y);
        // The request is recorded above in every case, but a negative coordinate leaves the form
        // where it is: (-1, 20) is remembered without a move.
        if (Glue == gpNone && X >= 0 && Y >= 0)
            Form->move(X, Y);
    }
    void CloseDomains(const QStringList& DomainNames) override { Closed << DomainNames; }
    void UpdateTrayIconDomainStatus(const QString& Col) override { Tray << Col; }
    void QueueFormClose() override { ++QueueCloses; }
    void QueueFormResetHiddenDomains() override { ++Resets; }
    void RefreshChatPanelManagerPanels() override { Actions << QStringLiteral("RefreshChatPanelManagerPanels"); }
    void UpdateSearchedPhonebooks() override { Actions << QStringLiteral("UpdateSearchedPhonebooks"); }
    QPixmap GetWorkLevelIcon(const QString& WorkLevel) const override
    {
        QPixmap p(16, 16);
        p.fill(WorkLevel == QLatin1String("queue") ? Qt::green : Qt::gray);
        return p;
    }
};
