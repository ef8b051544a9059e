#pragma once
// The line-level call controller of the Centrex first-party line ("Centrex 1:st party"): the
// table-driven controller run with its definition (StatesFSMCallControllerCentrexU), holding
// what the line last said about its line current.

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"

namespace telephony
{

class TFSMCallControllerCentrex : public TFSMCallControllerMeridianMCA1st
{
public:
    explicit TFSMCallControllerCentrex(const IQxClock& Clock = TQxSystemClock::Instance());

    static std::unique_ptr<TFSMCallController> Create(const IQxClock& Clock = TQxSystemClock::Instance());

    // Set when the line reported the loss of line current, cleared when it reported it again.
    bool LineCurrentLostSent() const { return FLineCurrentLostSent; }
    void SetLineCurrentLostSent(bool Value) { FLineCurrentLostSent = Value; }

private:
    bool FLineCurrentLostSent = false;
};

} // namespace telephony
