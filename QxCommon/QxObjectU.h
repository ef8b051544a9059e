#pragma once
// Base of every business object (areas, services, work levels, contacts, phone-book entries...):
// value, database name, GUI name, organisation area, owner, and the save status that tells what
// the database has yet to hear about. A status change is told to the owner (which becomes
// child-changed, and so on up the chain), to registered handlers and to registered window
// listeners (by a posted message).
//
// Objects are used from the GUI thread only. A listener window of another thread gets its
// messages on that thread's loop.

#include "QxCommon/SystemU.h"

#include "platform/winmsg/WinMsg.h"

#include <QString>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

class TBatchCall;
class TBatchCallList;
class TQxObject;

// A change handler: a method bound to its object. Two handlers are the same when both the method
// and the object are.
class TNotifyEvent {
public:
    TNotifyEvent() = default;

    template <class T, class U>
    TNotifyEvent(T* Obj, void (U::*Method)(TObject* Sender))
        : FData(Obj), FType(&typeid(Method)), FFn([Obj, Method](TObject* Sender) { (Obj->*Method)(Sender); })
    {
        static_assert(sizeof(Method) <= sizeof(FCode), "method pointer too large");
        std::memcpy(FCode.data(), &Method, sizeof(Method));
    }

    // A free function or lambda; Data and Id together tell it from other handlers.
    TNotifyEvent(std::function<void(TObject* Sender)> Fn, const void* Data, std::uintptr_t Id)
        : FData(Data), FFn(std::move(Fn))
    {
        std::memcpy(FCode.data(), &Id, sizeof(Id));
    }

    explicit operator bool() const { return static_cast<bool>(FFn); }
    void operator()(TObject* Sender) const
    {
        if (FFn)
            FFn(Sender);
    }
    const void* Data() const { return FData; }
    bool SameCode(const TNotifyEvent& Other) const
    {
        return FType == Other.FType && FCode == Other.FCode;
    }
    bool operator==(const TNotifyEvent& Other) const
    {
        return FData == Other.FData && SameCode(Other);
    }

private:
    const void* FData = nullptr;
    const std::type_info* FType = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> FCode{};
    std::function<void(TObject*)> FFn;
};

enum SaveStatus : std::uint8_t {
    ssSaved = 0,
    ssChildChanged = 1,
    ssSelfChanged = 2,
    ssNew = 3,
    ssDeleted = 4,
    ssGone = 5,
};

// A set of SaveStatus, bit n for ordinal n. ssSaved is never put in: saved is the empty set.
class TStatus {
public:
    constexpr TStatus() = default;
    constexpr TStatus(std::initializer_list<SaveStatus> Members)
    {
        for (SaveStatus s : Members)
            FBits = static_cast<std::uint8_t>(FBits | Bit(s));
    }
    static constexpr TStatus FromBits(std::uint8_t Bits)
    {
        TStatus s;
        s.FBits = Bits;
        return s;
    }

    constexpr std::uint8_t Bits() const { return FBits; }
    constexpr bool Contains(SaveStatus S) const { return (FBits & Bit(S)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }

    constexpr TStatus operator+(TStatus Other) const { return FromBits(FBits | Other.FBits); }
    constexpr TStatus operator-(TStatus Other) const
    {
        return FromBits(static_cast<std::uint8_t>(FBits & ~Other.FBits));
    }
    constexpr TStatus operator*(TStatus Other) const { return FromBits(FBits & Other.FBits); }
    constexpr bool operator==(const TStatus&) const = default;

private:
    static constexpr std::uint8_t Bit(SaveStatus S) { return static_cast<std::uint8_t>(1u << S); }
    std::uint8_t FBits = 0;
};

// What a syntax check found wrong: the message, the 1-based position of the first offending
// character (or a length, see the checks) and how many characters are concerned.
struct TSyntaxErrorInfo {
    QString Msg;
    int Index = 0;
    int Count = 0;
};

// The allowed characters of a syntax check: a set of codes 0..255.
class TCharSet256 {
public:
    TCharSet256() = default;
    TCharSet256& AddRange(int From, int To)
    {
        for (int c = From; c <= To; ++c)
            if (c >= 0 && c < 256)
                FBits[static_cast<std::size_t>(c) / 64] |= std::uint64_t(1) << (c % 64);
        return *this;
    }
    bool Contains(int Code) const
    {
        return Code >= 0 && Code < 256
               && (FBits[static_cast<std::size_t>(Code) / 64] >> (Code % 64) & 1u) != 0;
    }
    bool Empty() const { return FBits == std::array<std::uint64_t, 4>{}; }

private:
    std::array<std::uint64_t, 4> FBits{};
};

// The common syntax check of values and names. CodePage -1: none (UTF-16 codes are tested
// against Allowed), 0: the system ANSI code page, else that code page.
bool CheckNameSyntax(const QString& Text, TSyntaxErrorInfo& Err, int MinLen, int MaxLen,
                     bool TrimFirst, const TCharSet256& Allowed, int CodePage);

class TQxObject : public TObject {
public:
    TQxObject(const QString& Value, const QString& DBName, TQxObject* OrgArea,
              const QString& GuiName, bool AsNew);
    // A copy of Template with its status and without its owner. With NewOwner the copy belongs to
    // it and takes its organisation area when it has one. A subclass copies its own fields in its
    // own copying constructor (this one runs only the base's CopyFromTemplate).
    explicit TQxObject(const TQxObject& Template, TQxObject* NewOwner = nullptr);
    // Tells every listener, with lParam 0, that the object is going.
    ~TQxObject() override;
    TQxObject& operator=(const TQxObject&) = delete;

    QString ClassName() const override { return QStringLiteral("TQxObject"); }

    // A new object of the receiver's own class; subclasses override.
    virtual std::unique_ptr<TQxObject> Clone() const;
    virtual void CopyFromTemplate(const TQxObject& Template);

    // Database operations; the base versions refuse with EQxException.
    virtual void AddToDB();
    virtual void ChangeInDB();
    virtual void DelInDB();
    virtual void BatchAdd(TBatchCallList& Calls);
    virtual void BatchMod(TBatchCallList& Calls);
    virtual void BatchDel(TBatchCallList& Calls);
    virtual void BatchAddOK(TBatchCall& Call);
    virtual void BatchModOK(TBatchCall& Call);
    virtual void BatchDelOK(TBatchCall& Call);

    // Turns the status into one database operation; with Reset the object is saved afterwards.
    void SaveToDB() { SaveToDB(true); }
    virtual void SaveToDB(bool Reset);
    // Adds the object's database call to Calls; nothing is reset.
    virtual void BatchSave(TBatchCallList& Calls);
    // The object's call in an executed batch succeeded.
    virtual void BatchSaveOK(TBatchCall& Call);

    // Properties.
    const QString& DBName() const { return FDBName; }
    virtual void SetDBName(const QString& Value);
    const QString& GuiName() const { return FGuiName; }
    virtual void SetGuiName(const QString& Value);
    QString DisplayText() const { return GetDisplayText(); }
    virtual QString GetDisplayText() const;
    QString Value() const { return GetValue(); }
    virtual QString GetValue() const;
    virtual void SetValue(const QString& Value);
    int Id() const { return GetId(); }
    virtual int GetId() const;
    virtual void SetId(int Value);
    TQxObject* OrgArea() const { return FOrgArea; }
    virtual void SetOrgArea(TQxObject* Value);
    QString OrgName() const;
    TQxObject* Owner() const { return FOwner; }
    virtual void SetOwner(TQxObject* Value);
    // The item's text in a list's database string.
    virtual QString DBItemString() const;

    TStatus Status() const { return FStatus; }
    bool IsNew() const { return FStatus.Contains(ssNew); }
    bool IsChanged() const { return FStatus.Contains(ssSelfChanged) || FStatus.Contains(ssChildChanged); }
    bool IsChildChanged() const { return FStatus.Contains(ssChildChanged); }
    bool IsSelfChanged() const { return FStatus.Contains(ssSelfChanged); }
    bool IsDeleted() const { return FStatus.Contains(ssDeleted) || FStatus.Contains(ssGone); }
    bool IsGone() const { return FStatus.Contains(ssGone); }
    bool IsSaved() const { return FStatus.Empty(); }
    bool ElevatedMod() const { return FElevatedMod; }
    bool SameStateAs(const TQxObject& AnObject) const { return FStatus == AnObject.FStatus; }

    // Status operations.
    virtual void SetChanged();
    virtual void SetChildChanged(TQxObject* Child);
    virtual void SetDeleted();
    virtual void SetGone();
    virtual void SetSaved();
    void SetNew();
    void SetElevatedChanged() { FElevatedMod = true; }

    void RegisterHandler(const TNotifyEvent& Handler);
    void UnregisterHandler(const TNotifyEvent& Handler);
    void RegisterListener(winmsg::HWND Handle, quint32 Msg);
    // Msg 0 removes the handle's first entry whatever its message.
    void UnregisterListener(winmsg::HWND Handle, quint32 Msg);
    int HandlerCount() const { return static_cast<int>(FHandlers.size()); }
    int ListenerCount() const { return static_cast<int>(FListeners.size()); }

    // Syntax checks. The virtual forms may be overridden by a subclass; the others call them.
    virtual QString ValueChars() const;
    virtual QString DBNameChars() const;
    virtual QString GuiNameChars() const;
    virtual bool ValidValue(const QString& NewValue, TSyntaxErrorInfo& Err) const;
    virtual bool ValidDBName(const QString& Name, TSyntaxErrorInfo& Err) const;
    virtual bool ValidGuiName(const QString& Name, TSyntaxErrorInfo& Err) const;
    bool ValidValue(const QString& NewValue) const;
    bool ValidValue(const QString& NewValue, QString& Err) const;
    bool ValidDBName(const QString& Name) const;
    bool ValidDBName(const QString& Name, QString& Err) const;
    bool ValidGuiName(const QString& Name) const;
    bool ValidGuiName(const QString& Name, QString& Err) const;
    // The base checks, for use without an object.
    static bool DefaultValidValue(const QString& NewValue, TSyntaxErrorInfo& Err);
    static bool DefaultValidDBName(const QString& Name, TSyntaxErrorInfo& Err);
    static bool DefaultValidGuiName(const QString& Name, TSyntaxErrorInfo& Err);

    static QString DBNameOrEmpty(const TQxObject* Obj);
    static QString ValueOrEmpty(const TQxObject* Obj);

protected:
    // Stores NewText and marks the object changed when it differs; true when it did.
    bool ChangeStringField(const QString& NewText, QString& Field);
    bool ChangeObjectField(TQxObject* NewObject, TQxObject*& Field);
    // The one writer of the status that notifies (see the class comment).
    void SetStatus(TStatus NewStatus);

private:
    struct TListener {
        winmsg::HWND Handle;
        quint32 Msg;
    };

    TQxObject* FOwner = nullptr; // not owned
    std::vector<TNotifyEvent> FHandlers;
    std::vector<TListener> FListeners;
    QString FDBName;
    QString FGuiName;
    TQxObject* FOrgArea = nullptr; // not owned
    TStatus FStatus;
    QString FValue;
    bool FElevatedMod = false;
};
