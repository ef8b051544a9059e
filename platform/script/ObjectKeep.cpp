/*
 * Carries a script's object reference through a QVariant, so that a keep read back yields the very
 * reference it was made from, and settles how an owned object ends with its last reference.
 */
#include "platform/script/ObjectKeep.h"

#include <QJSEngine>

#include <mutex>

namespace script {

TObjectRef::~TObjectRef()
{
    if (!Owned || !Object)
        return;
    // While the engine lives, a script value may still wrap the object, so a delete here would
    // take it from under that value.
    if (!ScriptEngine.expired())
        QJSEngine::setObjectOwnership(Object.data(), QJSEngine::JavaScriptOwnership);
    else
        delete Object.data();
}

void RegisterObjectKeep()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QMetaType::registerConverter<TObjectKeep, QObject*>(
            [](const TObjectKeep& K) -> QObject* { return K.Object.data(); });
    });
}

QVariant MakeKeep(const std::shared_ptr<TObjectRef>& Ref)
{
    RegisterObjectKeep();
    return QVariant::fromValue(TObjectKeep{Ref, Ref->Object});
}

std::shared_ptr<TObjectRef> KeptRef(const QVariant& V)
{
    if (V.metaType() != QMetaType::fromType<TObjectKeep>())
        return nullptr;
    return V.value<TObjectKeep>().Ref;
}

QObject* VariantObject(const QVariant& V)
{
    if (V.metaType() == QMetaType::fromType<TObjectKeep>())
        return V.value<TObjectKeep>().Object.data();
    if (V.typeId() == QMetaType::QObjectStar)
        return V.value<QObject*>();
    return nullptr;
}

} // namespace script
