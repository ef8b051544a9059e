#pragma once
// A character search tree: a key is the path of its characters below the root, and a value is
// one more character under the key's last node. The HTML helpers keep the entity and tag names
// in two of them.

#include <QChar>
#include <QString>

#include <memory>
#include <vector>

class TStringTree {
public:
    TStringTree(TStringTree* AParent, QChar AnID) : FParent(AParent), FID(AnID) {}
    TStringTree(const TStringTree&) = delete;
    TStringTree& operator=(const TStringTree&) = delete;

    // Adds the characters below this node, reusing existing children; the node of the last
    // character (this node for an empty string). A new child for the last character goes first,
    // other new children last.
    TStringTree* AddString(const QString& AString);
    // Follows the characters from this node (children searched from the first); this node for an
    // empty string, nullptr when a character has no child.
    TStringTree* Find(const QString& AString);
    // The child with that character, searched from the last child down; -1 when none.
    int IndexOf(QChar AnID) const;

    void Add(std::unique_ptr<TStringTree> ATree);
    TStringTree* Get(int Index) const { return FItems[static_cast<std::size_t>(Index)].get(); }
    void Put(int Index, std::unique_ptr<TStringTree> ATree);
    void Clear() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }

    QChar ID() const { return FID; }
    // The characters from the root's child down to this node (the root's own ID when it has one).
    QString Name() const;
    TStringTree* Parent() const { return FParent; }
    bool HasChildren() const { return !FItems.empty(); }
    bool HasOneLeaf() const { return FItems.size() == 1 && FItems.front()->IsLeaf(); }
    bool IsLeaf() const { return FItems.empty(); }
    bool HasParent() const { return FParent != nullptr; }
    bool IsRoot() const { return FParent == nullptr; }

private:
    TStringTree* ChildWith(QChar C) const;

    TStringTree* FParent;
    QChar FID;
    std::vector<std::unique_ptr<TStringTree>> FItems;
};
