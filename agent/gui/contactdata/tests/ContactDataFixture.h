/*
 * Registers a fake main window and a scripted agent before a test, and clears both again after it.
 * A test first fills Main through Key() and Contact(), then calls Open(), which creates, binds and
 * shows the panel. Saves made by the panel land in the agent's lists, where the test reads them
 * back. The panel must go before the two registrations do, so TearDown destroys it first.
 */
#pragma once
// A contact-data panel with its surroundings: a main window that serves panel keys, value sets and
// the active contact, and an agent whose save waits can be scripted (what happens during the wait,
// and the server's answer).

#include "QxCommon/tests/LogCapture.h"
#include "agent/gui/contactdata/UdataFrame.h"
#include "agent/gui/contactdata/tests/PanelHost.h"

#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class FakeContactDataAgent : public IContactDataAgent {
public:
    bool SendLockAndWait(MChangeContactDataKey& Msg) override
    {
        // One entry per save in the form "7 Name=Bob", recorded before the wait starts, so a
        // script can already see it.
        Sent << QStringLiteral("%1 %2=%3").arg(Msg.FContactId).arg(Msg.FKeyName, Msg.FNewValue);
        if (DuringWait) {
            // Moved out and cleared before it runs: a save started from inside the script then
            // finds no script and cannot run it a second time.
            auto during = std::move(DuringWait);
            DuringWait = nullptr;
            // The wait's own loop: what arrives meanwhile runs inside it.
            during();
            QEventLoop loop;
            loop.processEvents();
        }
        // Read after the wait, so the script may still change the answer.
        return Answer;
    }
    bool CanChangeContactData() override { return MayChange; }
    QString Setting(const QString& Name) override { return Settings.value(Name); }
    int GetSupportFunctionDesiredHeight(const QString&) override { return DesiredHeight; }
    void SetSupportFunctionDesiredHeight(const QString& Name, int Value) override
    {
        HeightsWritten << QStringLiteral("%1=%2").arg(Name).arg(Value);
    }
    int ManualPop(TQxContact& Contact) override
    {
        Pops << Contact.ContactId();
        if (PopThrows)
            throw std::runtime_error("pop failed");
        return PopResult;
    }

    QStringList Sent;
    std::function<void()> DuringWait;
    bool Answer = true;
    bool MayChange = true;
    QMap<QString, QString> Settings;
    int DesiredHeight = 0;
    QStringList HeightsWritten;
    QList<int> Pops;
    int PopResult = 0;
    bool PopThrows = false;
};

class ContactDataFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(11);
        QApplication::setFont(f);
        SetMainFrm(&Main);
        SetContactDataAgent(&Agent);
        Main.Window.resize(500, 400);
    }
    void TearDown() override
    {
        // Null when the test has deleted the panel itself, since QPointer clears on deletion;
        // OnDestroy is then not called again.
        if (Panel) {
            Panel->OnDestroy();
            delete Panel.data();
        }
        SetContactDataAgent(nullptr);
        SetMainFrm(nullptr);
    }

    void Key(const char* Type, const char* UdataKey, const char* Label, const char* Principle, int Rows = 1)
    {
        Main.AddKey(QString::fromUtf8(Type), QString::fromUtf8(UdataKey), QString::fromUtf8(Label),
                    QString::fromUtf8(Principle), Rows);
    }

    // The active contact: id, source type, then key=value pairs.
    TQxContact& Contact(int Id, const char* SourceType, const QList<QPair<const char*, const char*>>& Values = {},
                        TCurrentContactsType Type = ctInbound)
    {
        // Frees the previous contact, so a reference returned by an earlier call is dead from here
        // on.
        Main.Active = std::make_unique<TQxContact>(Id);
        Main.Active->SetCurrentContactsType(Type);
        Main.Active->SetUdataValue(QStringLiteral("contactSourceType"), QString::fromUtf8(SourceType));
        for (const auto& v : Values)
            Main.Active->SetUdataValue(QString::fromUtf8(v.first), QString::fromUtf8(v.second));
        return *Main.Active;
    }

    TContactDataFrm& Open()
    {
        // Panel does not own the frame. A test that opens a second one must first destroy the
        // first, or TearDown will not reach it.
        Panel = new TContactDataFrm(nullptr);
        Panel->Initialize(QStringLiteral("ContactData"));
        Panel->OnCreate();
        Panel->resize(460, 400);
        Panel->show();
        return *Panel;
    }

    TLogCapture LogFile;
    FakeContactMainFrm Main;
    FakeContactDataAgent Agent;
    QPointer<TContactDataFrm> Panel;
};
