/*
 * Lets a test run agent code without a real main window or logged-in user. The test fills the
 * public fields or adds value sets, runs the code, and then compares the text lines the fakes
 * collected in Calls. FakeMainWindow and FakeSessionFacts register themselves as the current
 * object when built and withdraw when destroyed, so code that asks for the current one finds them.
 * FakeOpFailedEnv registers nothing and has to be handed to the code by the test.
 */
#pragma once
// Recording stand-ins for the main window and the session facts, installed for the lifetime of
// the object and removed again.

#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/ContactU.h"
#include "agent/model/MainWindowFacadeU.h"
#include "agent/link/QxAgentOpFailedU.h"
#include "agent/model/ValueSetU.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace ixotest {

// Value sets are answered from what the test added. The picture and domain calls are recorded,
// while looking up a value set leaves no line in Calls.
class FakeMainWindow final : public IMainWindowFacade {
public:
    FakeMainWindow() { SetMainWindowFacade(this); }
    ~FakeMainWindow() override
    {
        // Clears the registration only if it is still this object's. If a later fake has taken
        // over, that one stays installed.
        if (MainWindowFacade() == this)
            SetMainWindowFacade(nullptr);
    }
    // A copy would not be the registered object, and its Picture would still point at the tag
    // inside the original.
    FakeMainWindow(const FakeMainWindow&) = delete;
    FakeMainWindow& operator=(const FakeMainWindow&) = delete;

    // A value set for Key with (stored, shown) pairs.
    TValueSet& AddValueSet(const QString& Key, const QList<QPair<QString, QString>>& Values)
    {
        auto set = std::make_unique<TValueSet>(Key);
        for (const auto& v : Values)
            set->AddValue(v.first, v.second);
        // The reference is taken before the pointer is moved into the map and stays good because
        // the set itself does not move. Adding a set for the same key again destroys the earlier
        // one, and references to it with it.
        TValueSet& ref = *set;
        FValueSets[Key] = std::move(set);
        return ref;
    }

    // Every call, one line each ("GetIcon 12", "GetDomainIcon call,incoming,push,",
    // "OpenDomain Sales,Sales queue").
    QStringList Calls;
    // What the picture calls answer.
    TPicture Picture = reinterpret_cast<TPicture>(&FPictureTag);

    TPicture GetIcon(const TQxContact* Contact) override
    {
        // A null contact is allowed and recorded as -1.
        Calls << QStringLiteral("GetIcon %1").arg(Contact ? Contact->ContactId() : -1);
        return Picture;
    }
    bool GetHasValueSet(const QString& Key) override { return FValueSets.count(Key) > 0; }
    TValueSet* GetValueSet(const QString& Key) override
    {
        auto it = FValueSets.find(Key);
        // An unknown key gives null and not an empty set. The search uses find, as indexing the
        // map would add an entry and make GetHasValueSet true from then on.
        return it == FValueSets.end() ? nullptr : it->second.get();
    }
    TPicture GetDomainIcon(const QString& Media, const QString& Direction, const QString& Distribution,
                           const QString& Status) override
    {
        Calls << QStringLiteral("GetDomainIcon %1,%2,%3,%4").arg(Media, Direction, Distribution, Status);
        return Picture;
    }
    void OpenDomain(const QString& DomainName, const QString& GuiName) override
    {
        Calls << QStringLiteral("OpenDomain %1,%2").arg(DomainName, GuiName);
    }

private:
    std::map<QString, std::unique_ptr<TValueSet>> FValueSets;
    // Its address alone is used: it gives Picture a non-null value that tests can recognise. It is
    // not a real picture and must not be drawn or read as one.
    int FPictureTag = 0;
};

// The fields are public and read at each call, so a test can change user, area or settings while
// the code under test is running.
class FakeSessionFacts final : public IAgentSessionFacts {
public:
    explicit FakeSessionFacts(QString User = QStringLiteral("agent1"), QString Area = QStringLiteral("Root"))
        : User(std::move(User)), Area(std::move(Area))
    {
        SetAgentSessionFacts(this);
    }
    ~FakeSessionFacts() override
    {
        if (AgentSessionFacts() == this)
            SetAgentSessionFacts(nullptr);
    }
    FakeSessionFacts(const FakeSessionFacts&) = delete;
    FakeSessionFacts& operator=(const FakeSessionFacts&) = delete;

    QString User;
    QString Area;
    QMap<QString, QString> Settings;

    QString UserName() const override { return User; }
    QString OrgAreaName() const override { return Area; }
    std::optional<QString> ClientConfiguration(const QString& DBName) const override
    {
        auto it = Settings.constFind(DBName);
        // A setting that is absent gives no value, while one stored as an empty text is returned
        // as such; callers can tell the two apart.
        if (it == Settings.constEnd())
            return std::nullopt;
        return *it;
    }
};

// The main window and agent user as the operation-failure handling sees them: answers from its
// fields, every call one line in Calls ("ShowInformation 2 <text>", "AskForContactFailed 7",
// "AddConversationEntry system|addr||ocs|<text>|0|0", "SetOcsEnabled 0").
class FakeOpFailedEnv final : public IOpFailedEnv {
public:
    QString AttendanceSystem;
    QString PollNumber;
    QString LoginDTMF;
    bool ExternalDirectories = false;
    QStringList Calls;

    void SetAdInvalidCredentials(bool Value) override
    {
        // The flag is written as a number, so true appears as 1 and false as 0.
        Calls << QStringLiteral("SetAdInvalidCredentials %1").arg(int(Value));
    }
    void SetMarvinInvalidUserId() override { Calls << QStringLiteral("SetMarvinInvalidUserId"); }
    void SetCMGInvalidUserId() override { Calls << QStringLiteral("SetCMGInvalidUserId"); }
    void AskForContactFailed(int ContactId) override
    {
        Calls << QStringLiteral("AskForContactFailed %1").arg(ContactId);
    }
    void ActivateContactFailed(int ContactId) override
    {
        Calls << QStringLiteral("ActivateContactFailed %1").arg(ContactId);
    }
    void ShowInformation(const QString& Text, int Flags) override
    {
        // The text is appended after the number is filled in, so a "%1" inside it is left alone.
        Calls << QStringLiteral("ShowInformation %1 ").arg(Flags) + Text;
    }
    QString CustomerAttendanceSystem() const override { return AttendanceSystem; }
    void SetOcsEnabled(bool Value) override { Calls << QStringLiteral("SetOcsEnabled %1").arg(int(Value)); }
    QString AAPPollNumber() const override { return PollNumber; }
    QString AAPLoginDTMF() const override { return LoginDTMF; }
    bool HasExternalDirectories() const override { return ExternalDirectories; }
    void AddConversationEntry(const QString& MessageSender, const QString& RemotePartAddress,
                              const QString& RemotePartDisplayName, const QString& RemotePartSource,
                              const QString& Text, bool ConfirmWhenRead, bool IsMessageReceipt) override
    {
        // Joined first and added as one entry. Empty parts keep their place: a missing display
        // name shows as two bars in a row, as in "system|addr||ocs|hello|0|0".
        Calls << QStringList{QStringLiteral("AddConversationEntry ") + MessageSender, RemotePartAddress,
                             RemotePartDisplayName, RemotePartSource, Text,
                             QString::number(int(ConfirmWhenRead)), QString::number(int(IsMessageReceipt))}
                     .join(QLatin1Char('|'));
    }
};

} // namespace ixotest
