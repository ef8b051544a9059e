/*
 * Stands in for the agent behind the activity views by registering itself as their host for as
 * long as it lives. Views read lists, rules and clocks from its public members, which a test sets
 * before the view needs them. A request is first recorded as text in Sent, then passed to the Send
 * function if there is one, or answered with Answer.
 */
#pragma once
// A host for the activity views: lists, rules and times set by the test, requests written to the
// wire text and answered by the test (or handed to a real agent object), dialogs recorded.

#include "agent/gui/logout/AttendantMsgHostU.h"

#include "agent/link/GuiProtocolU.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/model/AttendantMessageU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/SysUtilsU.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>

class FakeAttendantHost : public IAttendantMsgHost {
public:
    // There is one registered host at a time. A second object would replace the first and leave
    // none registered when it goes, so a test keeps a single one, declared before its views.
    FakeAttendantHost() { SetAttendantMsgHost(this); }
    ~FakeAttendantHost() override { SetAttendantMsgHost(nullptr); }

    // type id, name, allowed (queue, inquiry, private, logout), duration type, unit, duration, delay
    TAttendantMessage* Add(int Id, const QString& Name, bool Queue, bool Logout, const QString& DurationType,
                           const QString& Unit, int Duration, int Delay = -1)
    {
        auto m = std::make_unique<TAttendantMessage>(Id, Name, QString(), false);
        m->AllowedWhenQueue = Queue;
        // The queue flag also covers private calls. Inquiry has no parameter and keeps the default
        // of TAttendantMessage.
        m->AllowedWhenPrivate = Queue;
        m->AllowedWhenLogout = Logout;
        m->PresenceDurationType = DurationType;
        m->PresenceDurationUnit = Unit;
        m->PresenceDuration = Duration;
        m->AutoLogoutDelay = Delay;
        // Taken before the move; the list owns the activity from then on, and the caller gets a
        // pointer for further changes.
        TAttendantMessage* raw = m.get();
        List.AddMessage(std::move(m));
        return raw;
    }
    void SetCurrent(const QString& Name, const QString& StopTime, const QString& Comment)
    {
        // Replaces an earlier running activity. The type id is 1 whatever the name, so views are
        // expected to match by name.
        Current = std::make_unique<TPresenceData>(1, Name, Comment, StopTime, 0);
    }

    const TAttendantMessageList* AvailableAttendantMessages() const override { return &List; }
    const TPresenceData* CurrentPresenceData() const override { return Current.get(); }
    bool RequireLogoutPresence() const override { return Require; }
    int LogoutPresenceTypeId() const override { return LogoutTypeId; }
    TWorkLevel CurrentWorkLevel() const override { return WorkLevel; }
    QString GetConfig(const QString& Name) const override { return Configs.value(Name); }
    bool IsSettingOn(const QString& Name) const override { return Settings.value(Name) == QLatin1String("on"); }
    QString DateTimeGetNow() override
    {
        // An empty time plays a lost server, so that tests can reach the fallback to LocalNow.
        if (DbNow.isEmpty())
            throw ESocketError(QStringLiteral("no application server"));
        return DbNow;
    }
    TDateTime LocalNow() const override { return Local; }
    bool SendLockAndWait(std::unique_ptr<TQxMessage> Msg) override
    {
        // The text must be made before Msg is moved into Send. A message that can't be converted
        // is still recorded, so the count of requests stays right.
        auto api = TGUIProtocol::OwnerToAPIMsg(Msg.get());
        Sent << (api ? TParser().MakeSendMessage(*api) : QStringLiteral("<unwritable>"));
        return Send ? Send(std::move(Msg)) : Answer;
    }
    void ShowInformation(const QString&, const QString& Text) override { Informed << Text; }
    // An unknown name gives 0.
    int GetSupportFunctionDesiredHeight(const QString& Name) override { return Heights.value(Name); }
    void SetSupportFunctionDesiredHeight(const QString& Name, int Value) override { Heights[Name] = Value; }

    TAttendantMessageList List;
    std::unique_ptr<TPresenceData> Current;
    bool Require = false;
    int LogoutTypeId = 0;
    TWorkLevel WorkLevel = wlQueue;
    QHash<QString, QString> Configs;
    QHash<QString, QString> Settings;
    QString DbNow = QStringLiteral("20260310 09:30:00");
    // Weeks away from DbNow, so a test can tell which of the two clocks a view used.
    TDateTime Local = EncodeDateTime(2026, 4, 1, 8, 15, 0, 0);
    bool Answer = true;
    // Receives ownership of the message. It may do more than answer, for example close the view
    // that is waiting.
    std::function<bool(std::unique_ptr<TQxMessage>)> Send;
    QStringList Sent;
    QStringList Informed;
    QHash<QString, int> Heights;
};
