#pragma once
// A row harness for the call controllers: a controller of any definition against a call list of
// stand-in call machines. What goes to the server is the port's queue (the port is never
// started), what goes to a call is its machine's journal, and the state is the controller's.

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"
#include "agent/telephony/QxCallListU.h"
#include "agent/telephony/TelePortU.h"
#include "agent/telephony/tests/TelephonyLogCapture.h"

#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include "FakeCallMachine.h"

#include <gtest/gtest.h>

class TControllerHarness {
public:
    // Def: the definition the controller runs (the reference when nullptr).
    void SetUpHarness(std::shared_ptr<const telephony::TControllerDef> Def = nullptr)
    {
        ASSERT_TRUE(FLog.Started());
        SetTelePort(std::make_unique<TTelePort>(nullptr));
        FController = std::make_unique<telephony::TFSMCallControllerMeridianMCA1st>(FClock, std::move(Def));
        FList = telephony::CreateGlobalCallList(FMachines.Factory());
    }
    void TearDownHarness()
    {
        FList->RemoveAllCalls();
        telephony::FreeGlobalCallList();
        telephony::ReapCallMachines(true);
        FController.reset();
    }

    enum TSlot { First, Inquiry, Conference };
    // A call in a slot with a TAPI state (-1: none yet); its machine's journal. A conference
    // call has contact id 56 until SetConferenceContactId.
    std::shared_ptr<TMachineJournal> Call(int ContactId, int State, TSlot Slot = First)
    {
        if (Slot == Inquiry)
            EXPECT_TRUE(FList->CreateInquiryCallInitialNormal(ContactId));
        else if (Slot == Conference)
            EXPECT_TRUE(FList->CreateConferenceCall());
        else
            EXPECT_TRUE(FList->CreateFirstCall(ContactId));
        if (State != -1) {
            FList->SetTAPICallId(ContactId, tapi::HCALL(0x100 + ContactId));
            FList->SetCallStateByTAPICallId(tapi::HCALL(0x100 + ContactId), State);
        }
        return FMachines[FMachines.Count() - 1];
    }
    std::shared_ptr<TMachineJournal> Call(int ContactId, int State, bool IsInquiry)
    {
        return Call(ContactId, State, IsInquiry ? Inquiry : First);
    }
    // The TAPI state of the call that Call() made with this contact id (by its handle: the id
    // may have moved to the conference call since).
    void State(int ContactId, int TapiState) { FList->SetCallStateByTAPICallId(tapi::HCALL(0x100 + ContactId), TapiState); }
    void In(const char* StateName, telephony::TStateArgs Args = {})
    {
        FController->ChangeState(FController->MakeState(QString::fromLatin1(StateName), Args));
    }
    void Do(std::unique_ptr<TQxMessage> Msg) { FController->Dispatch(std::move(Msg)); }
    // An operation of the server: recorded as the active operation before the state sees it, as
    // the dispatch does.
    QString StateName() const { return FController->State()->ClassName(); }
    // What went to the server, in order.
    std::vector<std::unique_ptr<TQxMessage>> Sent()
    {
        std::vector<std::unique_ptr<TQxMessage>> sent;
        while (TelePort()->MsgInQ())
            sent.push_back(TelePort()->MsgHandler()->WaitForMsg());
        return sent;
    }
    static QStringList Names(const std::vector<std::unique_ptr<TQxMessage>>& Msgs)
    {
        QStringList names;
        for (const auto& m : Msgs)
            names << m->ClassName();
        return names;
    }
    // The server's messages as "Class id[,id2]" (failures "TOperationFailedMsg error reason op").
    QStringList SentText()
    {
        QStringList out;
        for (const auto& m : Sent()) {
            if (auto* f = dynamic_cast<telephony::TOperationFailedMsg*>(m.get()))
                out << QStringLiteral("TOperationFailedMsg %1 %2 %3")
                           .arg(f->ErrorNum())
                           .arg(telephony::ReasonToString(f->Reason()), f->ActiveOperation());
            else if (auto* two = dynamic_cast<telephony::TTelephonyTwoCallsEventMsg*>(m.get()))
                out << QStringLiteral("%1 %2,%3").arg(m->ClassName()).arg(two->ContactId()).arg(two->ContactIdSecondCall());
            else if (auto* t = dynamic_cast<telephony::TTelephonyBaseMsg*>(m.get()))
                out << QStringLiteral("%1 %2").arg(m->ClassName()).arg(t->ContactId());
            else
                out << m->ClassName();
        }
        return out;
    }

    TTelephonyLogCapture FLog;
    ixotest::FakeClock FClock;
    TFakeMachines FMachines;
    std::shared_ptr<telephony::TQxCallList> FList;
    std::unique_ptr<telephony::TFSMCallControllerMeridianMCA1st> FController;
};
