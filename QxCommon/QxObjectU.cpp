/*
 * Checks texts against length, code page and character set, and implements the base business
 * object, whose status set decides what a save has to do. Setters that alter a field lead through
 * SetChanged to SetStatus, which marks the owner as child-changed, calls the handlers and posts to
 * the listeners. SaveToDB and BatchSave choose between add, delete and change by that status. The
 * batch way is finished by BatchSaveOK, which reads the status again, so it must not change
 * between the two calls. The storing steps themselves throw here; a class that can be stored
 * overrides them.
 */
#include "QxCommon/QxObjectU.h"

#include "QxCommon/CodePagesU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/QxUtilsU.h"

#include <algorithm>

// --- syntax checks ----------------------------------------------------------------------------

namespace {

// Text as bytes of a single-byte code page, one byte per character. FirstLost: 1-based position
// of the first character the page does not hold (so would not come back unchanged), 0 when all
// are held.
QByteArray ToCodePageChecked(const QString& Text, int CodePage, int& FirstLost)
{
    FirstLost = 0;
    if (CodePage == CP_LATIN1) {
        FirstLost = FirstNonLatin1Pos(Text);
    } else {
        for (int i = 0; i < Text.size(); ++i) {
            if (!CharInCodePage(Text.at(i), CodePage)) {
                FirstLost = i + 1;
                break;
            }
        }
    }
    // On a loss no bytes are returned. Empty text gives an empty array too, so the caller has to
    // look at FirstLost, not at the size.
    return FirstLost == 0 ? StringToCodePage(Text, CodePage) : QByteArray();
}

int ResolveCodePage(int CodePage)
{
    return CodePage == CP_ACP ? AnsiCodePage() : CodePage;
}

QString Hex4(char16_t Code)
{
    // At least four lowercase hex digits: a tab (9) gives U+0009, a soft hyphen (173) gives
    // U+00ad.
    return QStringLiteral("U+%1").arg(static_cast<uint>(Code), 4, 16, QLatin1Char('0'));
}

QString DescribeChar(QChar C)
{
    // Tested before isSpace because a tab or line feed is both; it is reported as a control
    // character. A no-break space gets as far as the whitespace branch.
    if (C.category() == QChar::Other_Control)
        return QStringLiteral("control character ") + Hex4(C.unicode());
    if (C.isSpace())
        return QStringLiteral("whitespace character ") + Hex4(C.unicode());
    return QLatin1Char('"') + QString(C) + QStringLiteral("\" - ") + Hex4(C.unicode());
}

QString TrimControls(const QString& Text)
{
    // Cuts code units up to 32 from both ends, so blanks and control characters go but a no-break
    // space (160) stays. For text of blanks only, from meets to and the result is empty.
    int from = 0;
    int to = Text.size();
    while (from < to && Text.at(from).unicode() <= 32)
        ++from;
    while (to > from && Text.at(to - 1).unicode() <= 32)
        --to;
    return Text.mid(from, to - from);
}

const TCharSet256& ValueSet()
{
    // Leaves out 0-31 and 127-160, so line breaks, tabs and the no-break space are refused in
    // values.
    static const TCharSet256 s = TCharSet256().AddRange(32, 126).AddRange(161, 255);
    return s;
}

const TCharSet256& DBNameSet()
{
    static const TCharSet256 s =
        TCharSet256().AddRange('0', '9').AddRange('A', 'Z').AddRange('_', '_').AddRange('a', 'z');
    return s;
}

const TCharSet256& GuiNameSet()
{
    // As ValueSet, but without 173, the soft hyphen, which is normally invisible in a displayed
    // name.
    static const TCharSet256 s =
        TCharSet256().AddRange(32, 126).AddRange(161, 172).AddRange(174, 255);
    return s;
}

} // namespace

// A MinLen or MaxLen of 0 or less switches that length test off, an empty Allowed set accepts
// every character, and CodePage -1 skips the conversion. The tests run in the order length, code
// page, character set, and the first failure fills Err.
bool CheckNameSyntax(const QString& Text, TSyntaxErrorInfo& Err, int MinLen, int MaxLen,
                     bool TrimFirst, const TCharSet256& Allowed, int CodePage)
{
    Err = TSyntaxErrorInfo();
    // The trimmed text counts for the lengths only. The later tests run over Text itself, so their
    // positions fit what the user typed, and a leading tab that is trimmed here can still be
    // refused by the set.
    const QString checked = TrimFirst ? TrimControls(Text) : Text;
    if (MinLen > 0 && checked.size() < MinLen) {
        Err.Msg = QStringLiteral("Value is too short; it must be at least %1 valid characters.")
                      .arg(MinLen);
        Err.Index = static_cast<int>(Text.size());
        return false;
    }
    if (MaxLen > 0 && checked.size() > MaxLen) {
        Err.Msg = QStringLiteral("Value is too long; it can be no more than %1 characters.").arg(MaxLen);
        Err.Index = MaxLen;
        Err.Count = static_cast<int>(Text.size()) - MaxLen;
        return false;
    }

    QByteArray converted;
    if (CodePage != -1) {
        const int cp = ResolveCodePage(CodePage);
        int lost = 0;
        // Allowed is meant for byte values where there is one byte per character: the Cyrillic
        // capital A (U+0410) is byte 192 in code page 1251 and is looked up as 192, not as 1040.
        converted = ToCodePageChecked(Text, cp, lost);
        if (lost > 0) {
            Err.Msg = QStringLiteral("Character at position %1 (%2) is invalid in code page %3.")
                          .arg(QString::number(lost), DescribeChar(Text.at(lost - 1)),
                               QString::number(cp));
            Err.Index = lost;
            Err.Count = 1;
            return false;
        }
    }

    // A multi-byte page (UTF-8 as the ANSI page) has no byte per character: test the characters.
    const bool byBytes = CodePage != -1 && converted.size() == Text.size();
    if (!Allowed.Empty()) {
        for (int i = 0; i < Text.size(); ++i) {
            const int code = byBytes
                                 ? static_cast<unsigned char>(converted.at(i))
                                 : Text.at(i).unicode();
            if (!Allowed.Contains(code)) {
                Err.Msg = QStringLiteral("Character \"%1\" at position %2 is not allowed.")
                              .arg(QString(Text.at(i)), QString::number(i + 1));
                Err.Index = i + 1;
                Err.Count = 1;
                return false;
            }
        }
    }
    return true;
}

// --- TQxObject --------------------------------------------------------------------------------

TQxObject::TQxObject(const QString& Value, const QString& DBName, TQxObject* OrgArea,
                     const QString& GuiName, bool AsNew)
    : FDBName(DBName)
    , FGuiName(GuiName)
    , FOrgArea(OrgArea)
    , FStatus(AsNew ? TStatus{ssNew} : TStatus{})
    , FValue(Value)
{
}

// Status is copied too, so the copy of a new object is itself new. The organisational area comes
// from NewOwner when that has one, else from the template. Handlers and listeners are not taken
// over; they watch the template.
TQxObject::TQxObject(const TQxObject& Template, TQxObject* NewOwner)
    : TObject()
    , FDBName(Template.FDBName)
    , FGuiName(Template.FGuiName)
    , FOrgArea(NewOwner && NewOwner->FOrgArea ? NewOwner->FOrgArea : Template.FOrgArea)
    , FStatus(Template.FStatus)
    , FValue(Template.GetValue())
{
    FOwner = NewOwner;
    // Qualified because the derived part does not exist yet while this constructor runs: an
    // override could not be reached from here, and a derived class must copy its own fields
    // itself.
    TQxObject::CopyFromTemplate(Template);
}

TQxObject::~TQxObject()
{
    // Posted messages are handled later, when this object is gone. A receiver may compare the
    // address with those it holds but must not dereference it. Handlers are not called on
    // destruction.
    const auto self = reinterpret_cast<winmsg::WPARAM>(this);
    for (const TListener& l : FListeners)
        winmsg::PostMessage(l.Handle, l.Msg, self, 0);
}

std::unique_ptr<TQxObject> TQxObject::Clone() const
{
    // Creates a plain TQxObject whatever the class of this object; a derived class needs its own
    // version to keep its type and fields.
    return std::make_unique<TQxObject>(*this);
}

void TQxObject::CopyFromTemplate(const TQxObject&) {}

namespace {
[[noreturn]] void Refuse(const TQxObject& Obj, const char* Proc, const char* What)
{
    throw EQxException(Obj.ClassName(), QString::fromLatin1(Proc),
                       Obj.DBName() + QStringLiteral(": This object has no ")
                           + QString::fromLatin1(What) + QStringLiteral(" procedure!"));
}
} // namespace

void TQxObject::AddToDB() { Refuse(*this, "AddToDB", "Add"); }
void TQxObject::ChangeInDB() { Refuse(*this, "ChangeInDB", "Change"); }
void TQxObject::DelInDB() { Refuse(*this, "DelInDB", "Delete"); }
void TQxObject::BatchAdd(TBatchCallList&) { Refuse(*this, "BatchAdd", "BatchAdd"); }
void TQxObject::BatchMod(TBatchCallList&) { Refuse(*this, "BatchMod", "BatchMod"); }
void TQxObject::BatchDel(TBatchCallList&) { Refuse(*this, "BatchDel", "BatchDel"); }
void TQxObject::BatchAddOK(TBatchCall&) { SetSaved(); }
void TQxObject::BatchModOK(TBatchCall&) { SetSaved(); }
void TQxObject::BatchDelOK(TBatchCall&) { SetGone(); }

namespace {
[[noreturn]] void RefuseNewAndDeleted(const TQxObject& Obj)
{
    throw EQxException(QStringLiteral("TQxObject"), QStringLiteral("SaveToDB"),
                       Obj.DBName() + QStringLiteral(": Object both new and deleted!"));
}
} // namespace

void TQxObject::SaveToDB(bool Reset)
{
    // New is tested first: an object created and then edited carries both ssNew and ssSelfChanged
    // and must be added, not changed. Deleted comes before changed, as an edit to an object about
    // to go need not be stored.
    if (IsNew()) {
        if (IsDeleted())
            RefuseNewAndDeleted(*this);
        AddToDB();
    } else if (IsDeleted()) {
        DelInDB();
    } else if (IsChanged()) {
        ChangeInDB();
    }
    // Not reached when the database step throws, so the status survives and the save can be tried
    // again.
    if (Reset)
        SetSaved();
}

void TQxObject::BatchSave(TBatchCallList& Calls)
{
    if (IsNew()) {
        if (IsDeleted())
            RefuseNewAndDeleted(*this);
        BatchAdd(Calls);
    } else if (IsDeleted()) {
        BatchDel(Calls);
    } else if (IsChanged()) {
        BatchMod(Calls);
    }
}

void TQxObject::BatchSaveOK(TBatchCall& Call)
{
    // Picks the branch by the present status, not by what Call contains; it matches the queued
    // call only while the status is the one BatchSave saw.
    if (IsNew()) {
        BatchAddOK(Call);
    } else if (IsDeleted()) {
        BatchDelOK(Call);
        // Makes sure of the status when an override of BatchDelOK does not set it. After the
        // default version this does nothing, as SetStatus finds the status unchanged.
        SetGone();
    } else if (IsChanged()) {
        BatchModOK(Call);
    }
}

// No syntax check is made here; callers test the name with ValidDBName or ValidGuiName first.
void TQxObject::SetDBName(const QString& Value) { ChangeStringField(Value, FDBName); }
void TQxObject::SetGuiName(const QString& Value) { ChangeStringField(Value, FGuiName); }
QString TQxObject::GetDisplayText() const { return FGuiName; }
QString TQxObject::GetValue() const { return FValue; }

void TQxObject::SetValue(const QString& Value)
{
    if (Value != FValue) {
        FValue = Value;
        SetChanged();
    }
}

int TQxObject::GetId() const
{
    bool ok = false;
    // A name that is no decimal number, or one beyond the int range, gives -1, the same result as
    // the name "-1".
    const int id = FDBName.toInt(&ok, 10);
    return ok ? id : -1;
}

// Compares texts, not numbers: SetId(12) on the name "0012" stores "12" and marks the object
// changed.
void TQxObject::SetId(int Value) { ChangeStringField(QString::number(Value), FDBName); }
void TQxObject::SetOrgArea(TQxObject* Value) { ChangeObjectField(Value, FOrgArea); }
QString TQxObject::OrgName() const { return FOrgArea ? FOrgArea->DBName() : QString(); }
// Neither marks this object changed nor tells the owner; the new owner hears of later status
// changes only.
void TQxObject::SetOwner(TQxObject* Value) { FOwner = Value; }
QString TQxObject::DBItemString() const { return FDBName; }

bool TQxObject::ChangeStringField(const QString& NewText, QString& Field)
{
    // An equal text leaves the status alone, so writing back an unedited field causes no save. Qt
    // treats null and empty strings as equal here.
    if (NewText == Field)
        return false;
    Field = NewText;
    SetChanged();
    return true;
}

bool TQxObject::ChangeObjectField(TQxObject* NewObject, TQxObject*& Field)
{
    if (NewObject == Field)
        return false;
    Field = NewObject;
    SetChanged();
    return true;
}

// The new status is stored before anyone is told, so receivers see it. The owner comes first and
// passes the change on to its own owner, so the chain of owners must not form a circle. A handler
// must not free this object, as its members are still used afterwards.
void TQxObject::SetStatus(TStatus NewStatus)
{
    // ssChildChanged is left out of the comparison, so each further child change is passed on
    // although the flag is already set. In contrast, a second edit of an object holding only
    // ssSelfChanged ends here and tells nobody.
    const TStatus current = FStatus - TStatus{ssChildChanged};
    if (NewStatus == current)
        return;
    // The flags present both before and after, sent to the listeners: going from ssSelfChanged to
    // ssSelfChanged with ssDeleted keeps ssSelfChanged.
    const TStatus kept = current * NewStatus;
    FStatus = NewStatus;
    if (FOwner)
        FOwner->SetChildChanged(this);
    // By index with the size read each time: a handler may unregister itself (or another).
    for (std::size_t i = 0; i < FHandlers.size(); ++i) {
        // A copy, because the handler may unregister itself and so overwrite its own entry while
        // it runs.
        const TNotifyEvent handler = FHandlers[i];
        handler(this);
    }
    const auto self = reinterpret_cast<winmsg::WPARAM>(this);
    const std::vector<TListener> listeners = FListeners;
    for (const TListener& l : listeners)
        winmsg::PostMessage(l.Handle, l.Msg, self, static_cast<winmsg::LPARAM>(kept.Bits()));
}

void TQxObject::SetChanged() { SetStatus(FStatus + TStatus{ssSelfChanged}); }
void TQxObject::SetChildChanged(TQxObject*) { SetStatus(FStatus + TStatus{ssChildChanged}); }

void TQxObject::SetDeleted()
{
    // A new object has no database row to delete, so its status becomes empty and a later save
    // does nothing. Otherwise the other flags stay beside ssDeleted.
    SetStatus(IsNew() ? TStatus{} : FStatus + TStatus{ssDeleted});
}

void TQxObject::SetGone() { SetStatus(TStatus{ssGone}); }

void TQxObject::SetSaved()
{
    // Written directly, so owner, handlers and listeners are not told. SetStatus with an empty set
    // would also return early on a status of ssChildChanged alone and leave that flag standing.
    FStatus = TStatus{};
    FElevatedMod = false;
}

void TQxObject::SetNew()
{
    FElevatedMod = false;
    // For a deleted object this takes the deletion back instead of marking it new: ssSelfChanged
    // with ssDeleted becomes ssSelfChanged, and the next save is a change.
    if (IsDeleted())
        SetStatus(FStatus - TStatus{ssDeleted, ssGone});
    else
        SetStatus(FStatus + TStatus{ssNew});
}

// Handlers are told apart by method and object together: two views of the same class watching one
// object must both be called, and one of them unregistering must not remove the other.
void TQxObject::RegisterHandler(const TNotifyEvent& Handler)
{
    if (std::find(FHandlers.begin(), FHandlers.end(), Handler) != FHandlers.end())
        return;
    FHandlers.push_back(Handler);
}

void TQxObject::UnregisterHandler(const TNotifyEvent& Handler)
{
    // The last handler fills the gap, so the order of calls is not the order of registration.
    auto it = std::find(FHandlers.begin(), FHandlers.end(), Handler);
    if (it == FHandlers.end())
        return;
    *it = FHandlers.back();
    FHandlers.pop_back();
}

void TQxObject::RegisterListener(winmsg::HWND Handle, quint32 Msg)
{
    for (const TListener& l : FListeners)
        if (l.Handle == Handle && l.Msg == Msg)
            return;
    FListeners.push_back({Handle, Msg});
}

void TQxObject::UnregisterListener(winmsg::HWND Handle, quint32 Msg)
{
    for (std::size_t i = 0; i < FListeners.size(); ++i) {
        // Msg 0 matches any message of the window. One call removes at most one entry, so a window
        // registered for two messages needs two calls.
        if (FListeners[i].Handle == Handle && (Msg == 0 || FListeners[i].Msg == Msg)) {
            FListeners[i] = FListeners.back();
            FListeners.pop_back();
            return;
        }
    }
}

QString TQxObject::ValueChars() const { return QStringLiteral("ISO 8859-1 (Latin1)"); }

QString TQxObject::DBNameChars() const
{
    return QStringLiteral("\"a\"..\"z\",\"A\"..\"Z\",\"0\"..\"9\",\"_\"");
}

QString TQxObject::GuiNameChars() const
{
    return QStringLiteral("\" \":\"\u00FF\" - <NBSP>,<SHY>");
}

bool TQxObject::DefaultValidValue(const QString& NewValue, TSyntaxErrorInfo& Err)
{
    // No length limits, so an empty value is valid.
    return CheckNameSyntax(NewValue, Err, 0, 0, false, ValueSet(), 0);
}

bool TQxObject::DefaultValidDBName(const QString& Name, TSyntaxErrorInfo& Err)
{
    // Without a code page the characters are tested by their Unicode number, so the result does
    // not depend on the machine's ANSI page.
    return CheckNameSyntax(Name, Err, 1, 16, false, DBNameSet(), -1);
}

bool TQxObject::DefaultValidGuiName(const QString& Name, TSyntaxErrorInfo& Err)
{
    if (!CheckNameSyntax(Name, Err, 1, 30, true, GuiNameSet(), 0))
        return false;
    // The set allows blanks and the length test ignores them at the ends, so leading ones are
    // caught here: two spaces before a name give Index 1 and Count 2. Trailing spaces are
    // accepted.
    int leading = 0;
    while (leading < Name.size() && Name.at(leading).isSpace())
        ++leading;
    if (leading > 0) {
        Err.Msg = QStringLiteral("Initial spaces are not allowed");
        Err.Index = 1;
        Err.Count = leading;
        return false;
    }
    return true;
}

// The two shorter overloads below end up in this one, so a class with other rules for values
// changes them here; names work the same way.
bool TQxObject::ValidValue(const QString& NewValue, TSyntaxErrorInfo& Err) const
{
    return DefaultValidValue(NewValue, Err);
}

bool TQxObject::ValidDBName(const QString& Name, TSyntaxErrorInfo& Err) const
{
    return DefaultValidDBName(Name, Err);
}

bool TQxObject::ValidGuiName(const QString& Name, TSyntaxErrorInfo& Err) const
{
    return DefaultValidGuiName(Name, Err);
}

bool TQxObject::ValidValue(const QString& NewValue) const
{
    TSyntaxErrorInfo err;
    return ValidValue(NewValue, err);
}

bool TQxObject::ValidValue(const QString& NewValue, QString& Err) const
{
    TSyntaxErrorInfo err;
    const bool ok = ValidValue(NewValue, err);
    // Written on success as well, so a message from an earlier check does not remain in the
    // caller's variable.
    Err = err.Msg;
    return ok;
}

bool TQxObject::ValidDBName(const QString& Name) const
{
    TSyntaxErrorInfo err;
    return ValidDBName(Name, err);
}

bool TQxObject::ValidDBName(const QString& Name, QString& Err) const
{
    TSyntaxErrorInfo err;
    const bool ok = ValidDBName(Name, err);
    Err = err.Msg;
    return ok;
}

bool TQxObject::ValidGuiName(const QString& Name) const
{
    TSyntaxErrorInfo err;
    return ValidGuiName(Name, err);
}

bool TQxObject::ValidGuiName(const QString& Name, QString& Err) const
{
    TSyntaxErrorInfo err;
    const bool ok = ValidGuiName(Name, err);
    Err = err.Msg;
    return ok;
}

// An empty result does not tell a null pointer from an object whose name is empty.
QString TQxObject::DBNameOrEmpty(const TQxObject* Obj) { return Obj ? Obj->DBName() : QString(); }
QString TQxObject::ValueOrEmpty(const TQxObject* Obj) { return Obj ? Obj->GetValue() : QString(); }
