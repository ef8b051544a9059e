#pragma once
// What agent1's feedback panel shows beside a call-back's outcome: the "outcome" value set (a
// pick list) and the call-back's panel keys "outcome", "Cid", "taskNumber" and "comment" (three
// lines), the comment mandatory for errand "E1".

namespace simappserver {

extern const char* const SimFeedbackKeysSeed;

} // namespace simappserver
