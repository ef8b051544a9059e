#include "platform/script/ObjectKeep.h"

#include <mutex>

namespace script {

void RegisterObjectKeep()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QMetaType::registerConverter<TObjectKeep, QObject*>(
            [](const TObjectKeep& K) -> QObject* { return K.Object.data(); });
    });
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
