/*
 * Maps user-interface settings to registry values through getter and setter pairs that share a key
 * and a value name. Both sides build the key with Key. Getters hand it to the base class's read
 * functions along with the default to return, and setters pass through small helpers that run one
 * write inside WriteInKey. Settings of one window share a subkey, so names such as Left and Top
 * recur under different windows. The last-session values take a separate, checked write path, and
 * the last extension also chooses its own registry root.
 */
#include "agent/link/AgentRegistryU.h"

namespace {

// Subkeys below the GUI key, used by getters and setters alike: changing one leaves the settings
// already stored under the old name unread. Some end in a backslash and some do not, and Key
// appends them exactly as they stand.
const QString kQueue = QStringLiteral("TQueueFrm");
const QString kChat = QStringLiteral("TChatMainFrm");
const QString kPCROverview = QStringLiteral("TPCROverviewFrm");
const QString kStatistics = QStringLiteral("TStatisticsFrm\\");
const QString kLastSession = QStringLiteral("LastSession\\");
const QString kDesiredHeights = QStringLiteral("LastSession\\SupportFunctions\\DesiredHeights");

} // namespace

// Joins the fixed prefix and the given subkey, so "TQueueFrm" gives
// "Software\Ixo\Vazad\GUI\TQueueFrm" and an empty Below gives the GUI key itself with its trailing
// backslash. The placeholder is filled before Below is appended, so a percent sign in a caller's
// frame name is left alone.
QString TAgentRegistry::Key(const QString& Below)
{
    return QStringLiteral("Software\\Ixo\\%1\\GUI\\").arg(QStringLiteral("Vazad")) + Below;
}

// Below is relative to the GUI key, not a full path: the helper calls Key itself, whereas the
// getters must call Key before reading.
void TAgentRegistry::WriteIntegerAt(const QString& Below, const QString& Name, int Value)
{
    WriteInKey(Key(Below), [&] { WriteInteger(Name, Value); });
}

void TAgentRegistry::WriteStringAt(const QString& Below, const QString& Name, const QString& Value)
{
    WriteInKey(Key(Below), [&] { WriteString(Name, Value); });
}

void TAgentRegistry::WriteBoolAt(const QString& Below, const QString& Name, bool Value)
{
    WriteInKey(Key(Below), [&] { WriteBool(Name, Value); });
}

// Takes the root from the caller so that SetLatestDn can write to a root of its own choice, and
// uses WriteStringChecked where WriteStringAt uses WriteString.
void TAgentRegistry::WriteCheckedAt(HKEY Root, const QString& Below, const QString& Name,
                                    const QString& Value)
{
    // The root is the one given, not the store's write root.
    WriteInKey(Root, Key(Below), [&] { WriteStringChecked(Name, Value); });
}

// --- Main window ----------------------------------------------------------------------------

bool TAgentRegistry::GetAgentMaximized() { return ReadBoolValue(Key({}), QStringLiteral("AgentMaximized"), false); }

// True is stored, while false is expressed by the value's absence. This works because
// GetAgentMaximized defaults to false, so a deleted value and one that was never written read the
// same. Changing that default would break the pairing.
void TAgentRegistry::SetAgentMaximized(bool Value)
{
    if (Value) {
        WriteBoolAt({}, QStringLiteral("AgentMaximized"), true);
        return;
    }
    WriteInKey(Key({}), [&] { DeleteValue(QStringLiteral("AgentMaximized")); });
}

// The default is 0, so a caller cannot tell a position that was never stored from a stored 0. The
// glued windows below use -1 for that purpose.
int TAgentRegistry::GetAgentXPos() { return ReadIntegerValue(Key({}), QStringLiteral("AgentXPosition"), 0); }
void TAgentRegistry::SetAgentXPos(int Value) { WriteIntegerAt({}, QStringLiteral("AgentXPosition"), Value); }
int TAgentRegistry::GetAgentYPos() { return ReadIntegerValue(Key({}), QStringLiteral("AgentYPosition"), 0); }
void TAgentRegistry::SetAgentYPos(int Value) { WriteIntegerAt({}, QStringLiteral("AgentYPosition"), Value); }

// --- Glued windows --------------------------------------------------------------------------

bool TAgentRegistry::GetQueueStatusOpen() { return ReadBoolValue(Key({}), QStringLiteral("QStatusOpen"), false); }
// Unlike the maximized flag, false is written as a value here and not deleted. It sits directly in
// the GUI key, not in the queue window's subkey.
void TAgentRegistry::SetQueueStatusOpen(bool Value) { WriteBoolAt({}, QStringLiteral("QStatusOpen"), Value); }
QString TAgentRegistry::GetQueueStatusGlue() { return ReadStringValue(Key(kQueue), QStringLiteral("Glue"), QString()); }
void TAgentRegistry::SetQueueStatusGlue(const QString& Value) { WriteStringAt(kQueue, QStringLiteral("Glue"), Value); }
// For position and size, -1 means nothing is stored, so callers have to test for it before
// applying the number to a window.
int TAgentRegistry::GetQueueStatusXPos() { return ReadIntegerValue(Key(kQueue), QStringLiteral("Left"), -1); }
void TAgentRegistry::SetQueueStatusXPos(int Value) { WriteIntegerAt(kQueue, QStringLiteral("Left"), Value); }
int TAgentRegistry::GetQueueStatusYPos() { return ReadIntegerValue(Key(kQueue), QStringLiteral("Top"), -1); }
void TAgentRegistry::SetQueueStatusYPos(int Value) { WriteIntegerAt(kQueue, QStringLiteral("Top"), Value); }
int TAgentRegistry::GetQueueStatusWidth() { return ReadIntegerValue(Key(kQueue), QStringLiteral("Width"), -1); }
void TAgentRegistry::SetQueueStatusWidth(int Value) { WriteIntegerAt(kQueue, QStringLiteral("Width"), Value); }
int TAgentRegistry::GetQueueStatusHeight() { return ReadIntegerValue(Key(kQueue), QStringLiteral("Height"), -1); }
void TAgentRegistry::SetQueueStatusHeight(int Value) { WriteIntegerAt(kQueue, QStringLiteral("Height"), Value); }

// Each column has its own value beside the window's geometry: column 3 is read from "Column3" in
// the queue window's key. The index is not range checked, and an unknown column simply gives -1.
int TAgentRegistry::GetQueueStatusColumnWidth(int Column)
{
    return ReadIntegerValue(Key(kQueue), QStringLiteral("Column%1").arg(Column), -1);
}

void TAgentRegistry::SetQueueStatusColumnWidth(int Column, int Value)
{
    WriteIntegerAt(kQueue, QStringLiteral("Column%1").arg(Column), Value);
}

// The chat window uses the same value names as the queue window. Only the subkey keeps the two
// apart, as it does for the overview window further down.
QString TAgentRegistry::GetChatFormGlue() { return ReadStringValue(Key(kChat), QStringLiteral("Glue"), QString()); }
void TAgentRegistry::SetChatFormGlue(const QString& Value) { WriteStringAt(kChat, QStringLiteral("Glue"), Value); }
int TAgentRegistry::GetChatFormXPos() { return ReadIntegerValue(Key(kChat), QStringLiteral("Left"), -1); }
void TAgentRegistry::SetChatFormXPos(int Value) { WriteIntegerAt(kChat, QStringLiteral("Left"), Value); }
int TAgentRegistry::GetChatFormYPos() { return ReadIntegerValue(Key(kChat), QStringLiteral("Top"), -1); }
void TAgentRegistry::SetChatFormYPos(int Value) { WriteIntegerAt(kChat, QStringLiteral("Top"), Value); }
int TAgentRegistry::GetChatFormWidth() { return ReadIntegerValue(Key(kChat), QStringLiteral("Width"), -1); }
void TAgentRegistry::SetChatFormWidth(int Value) { WriteIntegerAt(kChat, QStringLiteral("Width"), Value); }
int TAgentRegistry::GetChatFormHeight() { return ReadIntegerValue(Key(kChat), QStringLiteral("Height"), -1); }
void TAgentRegistry::SetChatFormHeight(int Value) { WriteIntegerAt(kChat, QStringLiteral("Height"), Value); }

QString TAgentRegistry::GetPCROverviewGlue() { return ReadStringValue(Key(kPCROverview), QStringLiteral("Glue"), QString()); }
void TAgentRegistry::SetPCROverviewGlue(const QString& Value) { WriteStringAt(kPCROverview, QStringLiteral("Glue"), Value); }
int TAgentRegistry::GetPCROverviewXPos() { return ReadIntegerValue(Key(kPCROverview), QStringLiteral("Left"), -1); }
void TAgentRegistry::SetPCROverviewXPos(int Value) { WriteIntegerAt(kPCROverview, QStringLiteral("Left"), Value); }
int TAgentRegistry::GetPCROverviewYPos() { return ReadIntegerValue(Key(kPCROverview), QStringLiteral("Top"), -1); }
void TAgentRegistry::SetPCROverviewYPos(int Value) { WriteIntegerAt(kPCROverview, QStringLiteral("Top"), Value); }
int TAgentRegistry::GetPCROverviewWidth() { return ReadIntegerValue(Key(kPCROverview), QStringLiteral("Width"), -1); }
void TAgentRegistry::SetPCROverviewWidth(int Value) { WriteIntegerAt(kPCROverview, QStringLiteral("Width"), Value); }
int TAgentRegistry::GetPCROverviewHeight() { return ReadIntegerValue(Key(kPCROverview), QStringLiteral("Height"), -1); }
void TAgentRegistry::SetPCROverviewHeight(int Value) { WriteIntegerAt(kPCROverview, QStringLiteral("Height"), Value); }

// --- Panels and frames ----------------------------------------------------------------------

bool TAgentRegistry::GetStatisticsAreaChecked(const QString& Area)
{
    return ReadBoolValue(Key(kStatistics), Area, false);
}

// The area's name is itself the value name, so each area is ticked independently, and one that was
// never stored reads as unticked.
void TAgentRegistry::SetStatisticsAreaChecked(const QString& Area, bool Value)
{
    WriteBoolAt(kStatistics, Area, Value);
}

QString TAgentRegistry::GetLatestPhoneNumbers(const QString& Frame)
{
    // The frame name becomes a subkey of its own: a frame "X" is read from "...\GUI\X\". The
    // setter has to append the same backslash to reach the same place.
    return ReadStringValue(Key(Frame + QLatin1Char('\\')), QStringLiteral("LatestPhoneNumbers"), QString());
}

void TAgentRegistry::SetLatestPhoneNumbers(const QString& Frame, const QString& Value)
{
    WriteStringAt(Frame + QLatin1Char('\\'), QStringLiteral("LatestPhoneNumbers"), Value);
}

QString TAgentRegistry::GetLatestRequirement(const QString& Frame, const QString& Req)
{
    return ReadStringValue(Key(Frame + QLatin1Char('\\')), Req, QString());
}

// Requirements live in the same key as the frame's phone numbers, with Req as the value name. A
// requirement called "LatestPhoneNumbers" would therefore share that value.
void TAgentRegistry::SetLatestRequirement(const QString& Frame, const QString& Req, const QString& Value)
{
    WriteStringAt(Frame + QLatin1Char('\\'), Req, Value);
}

// Gives 0 when no height is stored for this name, which is also the answer for every name after
// ClearDesiredHeights has succeeded.
int TAgentRegistry::GetSupportFunctionDesiredHeight(const QString& SupportFunctionName)
{
    return ReadIntegerValue(Key(kDesiredHeights), SupportFunctionName, 0);
}

void TAgentRegistry::SetSupportFunctionDesiredHeight(const QString& SupportFunctionName, int Value)
{
    WriteIntegerAt(kDesiredHeights, SupportFunctionName, Value);
}

// Removes the whole key in one step instead of deleting height by height, so the names in use need
// not be known.
bool TAgentRegistry::ClearDesiredHeights()
{
    // Held across the selection, the test and the deletion, so other code using this lock cannot
    // come between them. The mutex is recursive, so a called function may take it again on the
    // same thread.
    std::lock_guard<std::recursive_mutex> lock(CS());
    SelectWrite();
    const QString key = Key(kDesiredHeights);
    // A missing key counts as success and skips the deletion, which makes a second call return
    // true as well.
    return !KeyExists(key) || DeleteKey(key);
}

// --- Last session ---------------------------------------------------------------------------

QString TAgentRegistry::GetLatestCasUserName()
{
    return ReadStringValue(Key(kLastSession), QStringLiteral("CasUserName"), QString());
}

void TAgentRegistry::SetLatestCasUserName(const QString& Value)
{
    // The write root is read and then used under one lock, so a change of root made under the same
    // lock cannot fall between the two steps.
    std::lock_guard<std::recursive_mutex> lock(CS());
    WriteCheckedAt(RootKeyWrite(), kLastSession, QStringLiteral("CasUserName"), Value);
}

QString TAgentRegistry::GetLatestCasUserDomain()
{
    return ReadStringValue(Key(kLastSession), QStringLiteral("CasUserDomain"), QString());
}

void TAgentRegistry::SetLatestCasUserDomain(const QString& Value)
{
    std::lock_guard<std::recursive_mutex> lock(CS());
    WriteCheckedAt(RootKeyWrite(), kLastSession, QStringLiteral("CasUserDomain"), Value);
}

QString TAgentRegistry::GetLatestDn(TDNStorage DnStorage)
{
    // With no storage chosen, the registry is not touched and the text is empty, the same result
    // as for an extension that was never stored.
    if (DnStorage == TDNStorage::none)
        return {};
    // The read root is switched under the lock, so no other accessor sees it.
    std::lock_guard<std::recursive_mutex> lock(CS());
    const HKEY previous = RootKeyRead();
    SetRootKeyRead(DnStorageToRootKey(DnStorage));
    const QString dn = ReadStringValue(Key(kLastSession), QStringLiteral("Dn"), QString());
    // The old root must be back before the lock is released, because the other getters read from
    // whichever root is set.
    SetRootKeyRead(previous);
    return dn;
}

// Needs no root switching, unlike GetLatestDn, because WriteCheckedAt accepts the root as an
// argument. Both use DnStorageToRootKey, so a value written for one storage is found again by a
// read for the same storage.
void TAgentRegistry::SetLatestDn(TDNStorage DnStorage, const QString& Value)
{
    if (DnStorage == TDNStorage::none)
        return;
    std::lock_guard<std::recursive_mutex> lock(CS());
    WriteCheckedAt(DnStorageToRootKey(DnStorage), kLastSession, QStringLiteral("Dn"), Value);
}
