#pragma once
// An object a script owns, handed to a host object in a QVariant. The variant shares the
// script's reference, so an object stored by a host (a Dictionary item, a session value) lives as
// long as anyone keeps it and comes back as the same reference, never as a second owner. Both
// engines make and read the same reference, so a VBScript rule and a JScript rule may hand one
// object to each other through a host.

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <memory>

namespace script {

// A reference to an object: host objects are not owned; objects a script created are, and go
// with the last reference, whichever engine or host holds it. A JScript engine holds no
// reference: its collector keeps the object while the engine lives, so with the last reference
// gone the object is left to that collector, which deletes it once no script value holds it.
struct TObjectRef {
    QPointer<QObject> Object;
    bool Owned = false;
    std::weak_ptr<void> ScriptEngine; // while it lives, the JScript engine that wraps the object
    // The object this one is a part of (a match of its collection), kept while this reference
    // lives: a part reached through a call's result outlives that result.
    std::shared_ptr<TObjectRef> Whole;
    TObjectRef() = default;
    TObjectRef(const TObjectRef&) = delete;
    TObjectRef& operator=(const TObjectRef&) = delete;
    ~TObjectRef();
};

struct TObjectKeep {
    std::shared_ptr<TObjectRef> Ref;
    QPointer<QObject> Object;
};

// Makes the kept object convert to QObject* wherever a host asks for one. Called before a keep
// is first made.
void RegisterObjectKeep();

// A variant sharing Ref (an owned reference to a live object).
QVariant MakeKeep(const std::shared_ptr<TObjectRef>& Ref);

// The reference a variant shares; nullptr when it holds no keep.
std::shared_ptr<TObjectRef> KeptRef(const QVariant& V);

// The object a variant holds, kept or plain; nullptr when it holds none.
QObject* VariantObject(const QVariant& V);

} // namespace script

Q_DECLARE_METATYPE(script::TObjectKeep)
