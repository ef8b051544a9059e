#pragma once
// The stored-procedure requests that add, change, restore and delete an operator message. Each
// returns the request for the caller to send through the stored-procedure handler, or nullptr
// when there is nothing to send.

#include "QxCommon/SystemU.h"

#include <QString>

#include <memory>

class MCallStoredProc;
class TOperatorMessage;

// A new message: the add request for a non-empty text (the message is then saved). A saved one:
// nothing for the same text, the change request for another, the delete request for an empty one.
std::unique_ptr<MCallStoredProc> UpdateMessageText(TOperatorMessage& Msg, const QString& Txt, const QString& UcDirName);
// The change request with the new stop time; nothing when it equals the current one. The
// message's own stop time stays as it is.
std::unique_ptr<MCallStoredProc> UpdateStopTime(const TOperatorMessage& Msg, TDateTime Stop);
// The add request with the message's own text, stop time and UC directory; the message is saved.
std::unique_ptr<MCallStoredProc> Restore(TOperatorMessage& Msg);
std::unique_ptr<MCallStoredProc> Delete(const TOperatorMessage& Msg);
