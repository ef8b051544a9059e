#pragma once
// An object a script owns, handed to a host object in a QVariant. The variant shares the
// script's reference, so an object stored by a host (a Dictionary item, say) lives as long as
// the host keeps it and comes back as the same reference, never as a second owner.

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <memory>

namespace script {

struct TObjectKeep {
    std::shared_ptr<void> Ref; // the script engine's reference; only that engine reads it back
    QPointer<QObject> Object;
};

// Makes the kept object convert to QObject* wherever a host asks for one. Called before a keep
// is first made.
void RegisterObjectKeep();

// The object a variant holds, kept or plain; nullptr when it holds none.
QObject* VariantObject(const QVariant& V);

} // namespace script

Q_DECLARE_METATYPE(script::TObjectKeep)
