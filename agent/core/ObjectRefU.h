#pragma once
// Holds one object and frees it with itself.

#include "QxCommon/SystemU.h"

#include <memory>

class TObjectRef : public TObject {
public:
    TObjectRef() = default;
    QString ClassName() const override { return QStringLiteral("TObjectRef"); }

    TObject* Obj() const { return FObj.get(); }
    // Takes Value over; the object held before is freed.
    void SetObj(std::unique_ptr<TObject> Value) { FObj = std::move(Value); }

private:
    std::unique_ptr<TObject> FObj;
};
