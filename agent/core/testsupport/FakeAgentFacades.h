#pragma once
// Recording stand-ins for the main window and the session facts, installed for the lifetime of
// the object and removed again.

#include "agent/core/AgentSessionFactsU.h"
#include "agent/core/ContactU.h"
#include "agent/core/MainWindowFacadeU.h"
#include "agent/core/ValueSetU.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace ixotest {

class FakeMainWindow final : public IMainWindowFacade {
public:
    FakeMainWindow() { SetMainWindowFacade(this); }
    ~FakeMainWindow() override
    {
        if (MainWindowFacade() == this)
            SetMainWindowFacade(nullptr);
    }
    FakeMainWindow(const FakeMainWindow&) = delete;
    FakeMainWindow& operator=(const FakeMainWindow&) = delete;

    // A value set for Key with (stored, shown) pairs.
    TValueSet& AddValueSet(const QString& Key, const QList<QPair<QString, QString>>& Values)
    {
        auto set = std::make_unique<TValueSet>(Key);
        for (const auto& v : Values)
            set->AddValue(v.first, v.second);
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
        Calls << QStringLiteral("GetIcon %1").arg(Contact ? Contact->ContactId() : -1);
        return Picture;
    }
    bool GetHasValueSet(const QString& Key) override { return FValueSets.count(Key) > 0; }
    TValueSet* GetValueSet(const QString& Key) override
    {
        auto it = FValueSets.find(Key);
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
    int FPictureTag = 0;
};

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
        if (it == Settings.constEnd())
            return std::nullopt;
        return *it;
    }
};

} // namespace ixotest
