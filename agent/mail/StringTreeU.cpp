/*
 * Stores strings as paths of one-character nodes: AddString and Find walk down from the node they
 * are called on, while Name climbs the parent pointers. Parents own their children, so each
 * insertion must also set FParent.
 */
#include "agent/mail/StringTreeU.h"

TStringTree* TStringTree::ChildWith(QChar C) const
{
    for (const auto& child : FItems)
        if (child->FID == C)
            return child.get();
    return nullptr;
}

TStringTree* TStringTree::AddString(const QString& AString)
{
    TStringTree* node = this;
    for (qsizetype i = 0; i < AString.size(); ++i) {
        const QChar c = AString[i];
        TStringTree* next = node->ChildWith(c);
        if (!next) {
            auto made = std::make_unique<TStringTree>(node, c);
            next = made.get();
            // ChildWith scans from the front, so the newest final character is met first, and
            // Get(0) returns it.
            if (i == AString.size() - 1)
                node->FItems.insert(node->FItems.begin(), std::move(made));
            else
                node->FItems.push_back(std::move(made));
        }
        node = next;
    }
    return node;
}

TStringTree* TStringTree::Find(const QString& AString)
{
    TStringTree* node = this;
    for (QChar c : AString) {
        node = node->ChildWith(c);
        if (!node)
            return nullptr;
    }
    return node;
}

// Add does not look for duplicates; among equal characters this returns the last, whereas Find
// follows the first.
int TStringTree::IndexOf(QChar AnID) const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (FItems[static_cast<std::size_t>(i)]->FID == AnID)
            return i;
    return -1;
}

void TStringTree::Add(std::unique_ptr<TStringTree> ATree)
{
    ATree->FParent = this;
    FItems.push_back(std::move(ATree));
}

// Destroys the subtree that was at Index, which must already exist.
void TStringTree::Put(int Index, std::unique_ptr<TStringTree> ATree)
{
    ATree->FParent = this;
    FItems[static_cast<std::size_t>(Index)] = std::move(ATree);
}

QString TStringTree::Name() const
{
    QString name;
    for (const TStringTree* n = this; n; n = n->FParent)
        if (n->FParent || !n->FID.isNull())
            name.prepend(n->FID);
    return name;
}
