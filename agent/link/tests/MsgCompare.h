/*
 * Stops at the first difference and describes it in Why, with a path such as data/0/2 for item 2
 * of the list at item 0 of the data. SameList compares class and identifier, then SameItems walks
 * the items and calls SameList again for nested lists. Why is written only when the answer is
 * false.
 */
#pragma once
// Structural comparison of two messages through the model's public reads: kinds, texts, names
// and nested lists. Used by the tests and the parser's fuzz target.

#include "agent/link/protocol/VevodavevAPIU.h"

#include <QString>

namespace msgcompare {

// Declared ahead because SameItems and SameList call each other.
inline bool SameList(const TItemList& A, const TItemList& B, QString& Why, const QString& Path);

inline bool SameItems(const TItemList& A, const TItemList& B, QString& Why, const QString& Path)
{
    // Once the counts agree, every index below is valid in both lists.
    if (A.Count() != B.Count()) {
        Why = Path + QStringLiteral(": %1 items against %2").arg(A.Count()).arg(B.Count());
        return false;
    }
    auto* kvA = dynamic_cast<const TKeyValueList*>(&A);
    auto* kvB = dynamic_cast<const TKeyValueList*>(&B);
    auto* mA = dynamic_cast<const TMetaList*>(&A);
    auto* mB = dynamic_cast<const TMetaList*>(&B);
    for (int i = 0; i < A.Count(); ++i) {
        const QString at = Path + QStringLiteral("/%1").arg(i);
        // Names are compared by position and letter case, so the same pairs in another order count
        // as different.
        if (kvA && kvB && kvA->GetName(i) != kvB->GetName(i)) {
            Why = at + QStringLiteral(": name ") + kvA->GetName(i) + QStringLiteral(" against ") + kvB->GetName(i);
            return false;
        }
        const TMetaItemType tA = A.GetItemType(i);
        const TMetaItemType tB = B.GetItemType(i);
        if (tA != tB) {
            Why = at + QStringLiteral(": kind %1 against %2").arg(int(tA)).arg(int(tB));
            return false;
        }
        // Nested lists are compared by recursion, which extends the path, instead of through
        // GetAsString.
        if (mA && mB && tA == itMetaList) {
            if (!SameList(*mA->GetAsMetaList(i), *mB->GetAsMetaList(i), Why, at))
                return false;
        } else if (mA && mB && tA == itValueList) {
            if (!SameList(*mA->GetAsValueList(i), *mB->GetAsValueList(i), Why, at))
                return false;
        } else if (mA && mB && tA == itKeyValueList) {
            if (!SameList(*mA->GetAsKeyValueList(i), *mB->GetAsKeyValueList(i), Why, at))
                return false;
        } else if (A.GetAsString(i) != B.GetAsString(i)) {
            Why = at + QStringLiteral(": ") + A.GetAsString(i) + QStringLiteral(" against ") + B.GetAsString(i);
            return false;
        }
    }
    return true;
}

inline bool SameList(const TItemList& A, const TItemList& B, QString& Why, const QString& Path)
{
    // An empty key-value list and an empty value list both hold nothing, so the class is what
    // tells them apart.
    if (A.ClassName() != B.ClassName()) {
        Why = Path + QStringLiteral(": ") + A.ClassName() + QStringLiteral(" against ") + B.ClassName();
        return false;
    }
    auto* mA = dynamic_cast<const TMetaList*>(&A);
    auto* mB = dynamic_cast<const TMetaList*>(&B);
    if (mA && mB && mA->Identifier() != mB->Identifier()) {
        Why = Path + QStringLiteral(": identifier ") + mA->Identifier() + QStringLiteral(" against ") +
              mB->Identifier();
        return false;
    }
    return SameItems(A, B, Why, Path);
}

// True when both messages hold the same header and data; otherwise Why tells the first
// difference.
inline bool SameMessage(const TVevodavevMsg& A, const TVevodavevMsg& B, QString& Why)
{
    // The data is looked at only when the headers agree.
    return SameList(*A.Header(), *B.Header(), Why, QStringLiteral("header")) &&
           SameList(*A.Data(), *B.Data(), Why, QStringLiteral("data"));
}

} // namespace msgcompare
