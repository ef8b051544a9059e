// The marks of the address-book window (cut, copy, their look), the paste, and dragging entries and
// folders onto the tree (PhonebookAdminForm.h).
#include "agent/gui/phonebook/PhonebookAdminForm.h"
#include "agent/gui/phonebook/PhonebookAdminParts.h"

#include "agent/gui/phonebook/PhonebookAdminRulesU.h"
#include "agent/model/QxPhonebookEntryU.h"

#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/gui/QxColorsU.h"

#include <QAction>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QTreeWidget>
#include <QUuid>

using namespace PhonebookAdminParts;

// ---------------------------------------------------------------------------------------------
// Marks

void TMarkList::Add(QTreeWidgetItem* Item, bool IsItem, TQxPhonebookObject* Object, bool AsCut)
{
    // Appends without looking for an existing mark of the same object or node. Setting the item's
    // CutRole is left to the caller, as MarkSelection does right after adding.
    FList.push_back(TPBRef{AsCut, IsItem, Item, Object});
}

// Searches from the newest mark back, so if an object was added twice the later mark is found.
// Gives -1 when no mark names the object; that value must not reach Delete, which uses its index
// unchecked.
int TMarkList::IndexOf(const TQxPhonebookObject* Object) const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (FList[size_t(i)].Object == Object)
            return i;
    return -1;
}

int TMarkList::IndexOfItem(const QTreeWidgetItem* Item) const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (FList[size_t(i)].Item == Item)
            return i;
    return -1;
}

// Cuts the link from the marks to a widget item but keeps the marks themselves. Object stays
// usable, so actPasteExecute can still handle such a mark: it looks up a folder's node again
// through NodeOf and skips the row removal for an entry.
void TMarkList::Detach(const QTreeWidgetItem* Item)
{
    for (TPBRef& r : FList)
        if (r.Item == Item)
            r.Item = nullptr;
}

// Index must lie in 0..Count()-1. The item's cut flag is cleared first, while the mark still names
// the item; a detached mark has no item and is only erased. References obtained from GetItem for
// this or a later mark are invalid afterwards.
void TMarkList::Delete(int Index)
{
    TPBRef& r = FList[size_t(Index)];
    if (r.Item)
        r.Item->setData(0, CutRole, false);
    FList.erase(FList.begin() + Index);
}

void TMarkList::Clear()
{
    // Going from the end means each erase removes the last element, so the indices still to be
    // visited keep their meaning.
    for (int i = Count() - 1; i >= 0; --i)
        Delete(i);
}

// ---------------------------------------------------------------------------------------------
// Marks: cut, copy and paste

bool TPhonebookAdminFrm::IsCut(const QTreeWidgetItem* Item) const { return Item->data(0, CutRole).toBool(); }

// Changes only the flag on the item; FMarked is not touched. The repaint is subject to the restyle
// condition in UpdateMarkLook.
void TPhonebookAdminFrm::SetCut(QTreeWidgetItem* Item, bool Cut)
{
    Item->setData(0, CutRole, Cut);
    UpdateMarkLook();
}

void TPhonebookAdminFrm::UpdateMarkLook()
{
    const QPalette p = palette();
    // Blended as the colour routines do, on resolved red-green-blue values.
    const auto blend = [](const QColor& A, const QColor& B, int Alpha) {
        // Packs red into the lowest byte, then green, then blue: red 255, green 128, blue 0 gives
        // 255 + 128 * 256 = 33023. The return line below unpacks in the same order, so both must
        // change together.
        const auto toT = [](const QColor& C) { return TColor(C.red() | (C.green() << 8) | (C.blue() << 16)); };
        const TColor c = BlendColors(toT(A), toT(B), std::uint8_t(Alpha));
        return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    };
    // List items: the cut ones dimmed, the other marked ones blended with the highlight (128). A
    // list just filled without marks has nothing to restyle.
    const bool restyle = FMarked.Count() > 0 || FStyled;
    FStyled = FMarked.Count() > 0;
    for (int i = 0; i < lvItems->topLevelItemCount() && restyle; ++i) {
        QTreeWidgetItem* item = lvItems->topLevelItem(i);
        const bool marked = FMarked.IndexOfItem(item) >= 0;
        for (int c = 0; c < lvItems->columnCount(); ++c) {
            // The cut flag is tested before the mark, so an item that is both gets the dimmed look
            // and not the blended one.
            if (IsCut(item)) {
                QColor dim = p.color(QPalette::Text);
                dim.setAlpha(128);
                item->setForeground(c, dim);
                // An empty brush hands the background back to the view, which removes a highlight
                // left from an earlier copy mark.
                item->setBackground(c, QBrush());
            } else if (marked) {
                item->setForeground(c, blend(p.color(QPalette::Text), p.color(QPalette::HighlightedText), 128));
                item->setBackground(c, blend(p.color(QPalette::Base), p.color(QPalette::Highlight), 128));
            } else {
                item->setForeground(c, QBrush());
                item->setBackground(c, QBrush());
            }
        }
    }
    // Tree nodes: a marked node and everything below a marked folder blended (200).
    for (QTreeWidgetItemIterator it(tvBooks); *it && restyle; ++it) {
        bool marked = false;
        // Climbs from the node to its top-level ancestor and stops at the first marked one. With
        // folder A marked and B inside A, visiting B tests B, then A, and B counts as marked.
        for (QTreeWidgetItem* at = *it; at && !marked; at = at->parent())
            marked = FMarked.IndexOfItem(at) >= 0;
        // Only the node's own flag is tested here. Folders below a cut folder don't carry the
        // flag, so they take the blended look of the next branch.
        if (IsCut(*it)) {
            QColor dim = p.color(QPalette::Text);
            dim.setAlpha(128);
            (*it)->setForeground(0, dim);
            (*it)->setBackground(0, QBrush());
        } else if (marked) {
            (*it)->setForeground(0, blend(p.color(QPalette::Text), p.color(QPalette::HighlightedText), 200));
            (*it)->setBackground(0, blend(p.color(QPalette::Base), p.color(QPalette::Highlight), 200));
        } else {
            (*it)->setForeground(0, QBrush());
            (*it)->setBackground(0, QBrush());
        }
    }
}

// Takes the cut flag off the items of the chosen controls and detaches their marks, without
// removing the marks from FMarked. A caller that wants the marks gone has to drop them itself:
// actCutExecute does so through MarkSelection, actCancelCutExecute before calling here.
void TPhonebookAdminFrm::CancelCut(bool Tree, bool List)
{
    if (Tree)
        for (QTreeWidgetItemIterator it(tvBooks); *it; ++it)
            if (IsCut(*it)) {
                (*it)->setData(0, CutRole, false);
                FMarked.Detach(*it);
            }
    if (List)
        for (int i = 0; i < lvItems->topLevelItemCount(); ++i)
            if (QTreeWidgetItem* item = lvItems->topLevelItem(i); IsCut(item)) {
                item->setData(0, CutRole, false);
                FMarked.Detach(item);
            }
    UpdateMarkLook();
}

// Replaces all former marks with the active control's selection: one node from the tree, or every
// selected row of the list. If neither control is active, the marks end up empty.
void TPhonebookAdminFrm::MarkSelection(bool AsCut)
{
    FMarked.Clear();
    if (FActiveControl == tvBooks) {
        if (QTreeWidgetItem* node = tvBooks->currentItem()) {
            FMarked.Add(node, false, ObjectOf(node), AsCut);
            // Writing AsCut rather than true means that copying also resets a cut flag the node
            // may still carry.
            node->setData(0, CutRole, AsCut);
        }
    } else if (FActiveControl == lvItems) {
        for (QTreeWidgetItem* item : lvItems->selectedItems()) {
            FMarked.Add(item, true, ObjectOf(item), AsCut);
            item->setData(0, CutRole, AsCut);
        }
    }
    UpdateMarkLook();
    // Paste depends on both the marks and the tree's current node, so its state is worked out
    // again once the new marks are in place.
    actPaste->setEnabled(PasteAllowedOnSelection());
}

void TPhonebookAdminFrm::actCutExecute()
{
    // Runs before MarkSelection, because it searches for flagged items in the active control;
    // afterwards it would strip the flags just set.
    CancelCut(FActiveControl == tvBooks, FActiveControl == lvItems);
    MarkSelection(true);
}

void TPhonebookAdminFrm::actCopyExecute() { MarkSelection(false); }

void TPhonebookAdminFrm::actCancelCutExecute()
{
    // Cancelled cut marks are dropped: a later paste moves nothing the agent took back.
    for (int i = FMarked.Count() - 1; i >= 0; --i)
        if (FMarked.GetItem(i).Move)
            FMarked.Delete(i);
    // Deleting the marks above already cleared the flag on items they still pointed to. This sweep
    // catches flagged items without such a mark and repaints. Copy marks survive the cancel.
    CancelCut(true, true);
}

// The marks as the paste rules see them; HoldsTarget: a shown folder node at or above Target.
static std::vector<PhonebookAdminRules::TMarkFacts> MarkFacts(const TMarkList& Marks, const QTreeWidgetItem* Target)
{
    // Reads PhonebookId through every mark's Object, so a mark must be dropped before its object
    // is freed, as ForgetMarksBelow does for a folder's contents. The facts keep the order of the
    // marks.
    std::vector<PhonebookAdminRules::TMarkFacts> facts;
    for (int i = 0; i < Marks.Count(); ++i) {
        const TPBRef& r = Marks.GetItem(i);
        bool holds = false;
        // Entries and detached folders leave holds false. For a folder the walk starts at Target
        // itself, so pasting onto the marked folder counts as held too: with A marked and target
        // A/B/C it compares C, B and then A.
        if (!r.IsItem && r.Item)
            for (const QTreeWidgetItem* at = Target; at && !holds; at = at->parent())
                holds = at == r.Item;
        facts.push_back({r.Move, r.IsItem, r.Object->PhonebookId(), holds});
    }
    return facts;
}

bool TPhonebookAdminFrm::PasteAllowedOnSelection() const
{
    QTreeWidgetItem* node = tvBooks->currentItem();
    const TQxPhonebookObject* target = ObjectOf(node);
    // The book number -1 stands in when there is no target; the rule returns false on the missing
    // target before it compares numbers.
    return PhonebookAdminRules::PasteAllowedOnSelection(MarkFacts(FMarked, node), target != nullptr,
                                                        target ? target->PhonebookId() : -1);
}

bool TPhonebookAdminFrm::PasteAllowedOnTarget() const
{
    // Differs from PasteAllowedOnSelection in taking the node from TargetNode instead of the
    // tree's current item, and in a rule that also admits copied folders.
    QTreeWidgetItem* node = TargetNode();
    const TQxPhonebookObject* target = ObjectOf(node);
    return PhonebookAdminRules::PasteAllowedOnTarget(MarkFacts(FMarked, node), target != nullptr,
                                                     target ? target->PhonebookId() : -1);
}

// Carries out each mark on the destination folder, newest first, and updates the widgets as it
// goes. Errors are sorted by code into those after which the remaining marks may still be tried
// and those that end the paste; the affected folders are refreshed at the end.
void TPhonebookAdminFrm::actPasteExecute()
{
    QTreeWidgetItem* targetNode = TargetNode();
    TQxPhonebookFolder* dest = FolderOf(ObjectOf(targetNode));
    if (!dest)
        return;
    std::vector<const TQxPhonebookObject*> refresh; // folders whose nodes are refreshed
    // Ignores a null node, which is what parent() gives for a top-level item, and adds each object
    // once. Objects are stored instead of nodes, so the node is looked up only when it is about to
    // be refreshed.
    const auto addRefresh = [&refresh](QTreeWidgetItem* Node) {
        if (Node && std::find(refresh.begin(), refresh.end(), ObjectOf(Node)) == refresh.end())
            refresh.push_back(ObjectOf(Node));
    };
    const QString destText = dest->DisplayText();
    // Runs backwards because a moved entry erases its mark at i; the lower indices stay valid. It
    // also makes i == 0 the last mark, which the error handling below relies on.
    for (int i = FMarked.Count() - 1; i >= 0; --i) {
        TPBRef& r = FMarked.GetItem(i);
        QString message;
        // Together with message this steers the loop: message set and failed true means the user
        // may go on with the next mark, message set and failed false means the paste stops.
        bool failed = false;
        try {
            if (r.IsItem) {
                auto* entry = static_cast<TQxPhonebookEntry*>(r.Object);
                if (r.Move) {
                    entry->MoveTo(dest);
                    // Copied out first, because r refers to the list element that the next
                    // statement erases.
                    QTreeWidgetItem* item = r.Item;
                    // Must come before DeleteListItem: Delete still writes the cut flag through
                    // the mark's Item, so the row has to exist at that point.
                    FMarked.Delete(i);
                    if (item)
                        DeleteListItem(item);
                } else {
                    entry->CopyTo(dest);
                }
            } else {
                auto* folder = static_cast<TQxPhonebookFolder*>(r.Object);
                if (r.Move) {
                    // A mark detached by CancelCut has no Item, so the node is searched by its
                    // folder. If that finds nothing either, a new node is added under the target
                    // after the move.
                    QTreeWidgetItem* node = r.Item ? r.Item : NodeOf(folder);
                    folder->MoveTo(dest);
                    // The tree follows the move however the paste was started (keys or menu).
                    if (node)
                        MoveNodeUnder(node, targetNode);
                    else if (targetNode)
                        AddFolderNode(targetNode, folder);
                    tvBooks->sortItems(0, Qt::AscendingOrder);
                } else {
                    folder->CopyTo(dest);
                }
            }
        } catch (const EQxDatabaseException& e) {
            // MoveTo comes before the mark is erased, so when it throws, r still names the mark
            // and its object can be asked for its text.
            const QString what = r.Object->DisplayText();
            const int code = e.ErrorCode();
            if (r.IsItem) {
                if (code == 2) {
                    message = QStringLiteral("Entry %1 does not exist.\n\rUpdates the contents in %2.").arg(what, destText);
                    failed = true;
                } else if (code == 3) {
                    // With the destination gone, the remaining marks would fail as well, so failed
                    // stays false and the loop ends after the message.
                    message = QStringLiteral("The folder %1 does not exist.").arg(destText);
                    addRefresh(tvBooks->currentItem() ? tvBooks->currentItem()->parent() : nullptr);
                } else {
                    message = QStringLiteral("An attempt to copy %1 to %2 failed because: \n\r%3").arg(what, destText, e.Message());
                    failed = true;
                }
            } else if (r.Move) {
                if (code == 2) {
                    message = QStringLiteral("The folder %1 does not exist.").arg(what);
                    failed = true;
                    addRefresh(r.Item ? r.Item->parent() : nullptr);
                } else if (code == 3) {
                    message = QStringLiteral("The folder %1 does not exist.").arg(destText);
                    addRefresh(tvBooks->currentItem() ? tvBooks->currentItem()->parent() : nullptr);
                } else {
                    message = QStringLiteral("An attempt to transfer %1 to %2 failed because: \n\r%3").arg(what, destText, e.Message());
                    failed = true;
                }
            } else {
                // The codes mean different things per operation: when copying a folder, 2 reports
                // an existing copy and 4 a missing destination, whereas the moves report the
                // missing destination as 3.
                if (code == 2) {
                    message = QStringLiteral("A copy of folder %1 already exists in %2.").arg(what, destText);
                    failed = true;
                    addRefresh(r.Item ? r.Item->parent() : nullptr);
                } else if (code == 4) {
                    message = QStringLiteral("The folder %1 does not exist.").arg(destText);
                    addRefresh(tvBooks->currentItem() ? tvBooks->currentItem()->parent() : nullptr);
                } else {
                    message = QStringLiteral("An attempt to copy %1 to %2 failed because: \n\r%3").arg(what, destText, e.Message());
                    failed = true;
                }
            }
        }
        if (!message.isEmpty()) {
            // Asking whether to continue makes sense only if marks are left. With three marks, a
            // failure at i = 2 or 1 asks, while one at i = 0 just informs.
            if (!failed || i == 0) {
                ShowInformationMessage(message);
                break;
            }
            if (!AskYesNo(message + QStringLiteral("\n\rContinue?")))
                break;
        }
    }
    // The current node is refreshed even when the loop stopped early, since earlier marks may
    // already have been pasted.
    addRefresh(tvBooks->currentItem());
    for (const TQxPhonebookObject* folder : refresh)
        if (QTreeWidgetItem* node = NodeOf(folder))
            RefreshNode(node);
    FTarget = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Dragging

void TPhonebookAdminFrm::PrepareDrag(QTreeWidgetItem* FromNode, bool RightButton)
{
    FRightDrag = RightButton;
    FTarget = nullptr;
    // A null FromNode means that the list's selected entries are being dragged; DropAccepted and
    // DropOn tell the two kinds of drag apart by this field.
    FDragSource = FromNode;
    FDragging = true;
    // Each drag gets its own token, which BeginDrag puts into the MIME data, so one drag's data
    // can be told from another's.
    FDragToken = QUuid::createUuid().toString();
}

void TPhonebookAdminFrm::BeginDrag(QTreeWidgetItem* FromNode, bool RightButton)
{
    FContextMenuHeld = false;
    PrepareDrag(FromNode, RightButton);
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(DragMimeType(), FDragToken.toLatin1());
    // The QDrag takes ownership of the MIME data, so it is not deleted here.
    drag->setMimeData(data);
    // One entry or several: the cursor's picture says which.
    const bool many = !FromNode && lvItems->selectedItems().size() >= 2;
    QPixmap cursor = Image(FromNode ? imFolder : imEntry).pixmap(16, 16);
    if (many) {
        // Two 16-pixel pictures shifted by 6 need 16 + 6 = 22 pixels each way. The transparent
        // fill is required because a new pixmap's contents are undefined.
        QPixmap two(22, 22);
        two.fill(Qt::transparent);
        QPainter g(&two);
        g.drawPixmap(6, 6, cursor);
        g.drawPixmap(0, 0, cursor);
        cursor = two;
    }
    drag->setPixmap(cursor);
    // Blocks until the drag is over, with moving as the default action. The state set by
    // PrepareDrag must hold for that whole time, which is why EndDrag follows only afterwards.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    EndDrag();
}

// FRightDrag and FTarget keep their values here; the next PrepareDrag sets both anew.
void TPhonebookAdminFrm::EndDrag()
{
    FDragging = false;
    FDragSource = nullptr;
    FDragToken.clear();
}

bool TPhonebookAdminFrm::DropAccepted(QTreeWidgetItem* Node) const
{
    const TQxPhonebookObject* target = ObjectOf(Node);
    if (!target)
        return false;
    // Stays empty while a folder is dragged, as the rule then looks only at the folder's own
    // legality. A selected row without an object counts as not allowed and so blocks the whole
    // drop.
    std::vector<bool> entries;
    if (!FDragSource)
        for (const QTreeWidgetItem* item : lvItems->selectedItems())
            entries.push_back(ObjectOf(item) && ObjectOf(item)->IsLegalMove(target));
    return PhonebookAdminRules::DropAccepted(true, FDragSource != nullptr,
                                             FDragSource && ObjectOf(FDragSource)->IsLegalMove(target), entries);
}

void TPhonebookAdminFrm::PrepareDropMenu(QTreeWidgetItem* Node)
{
    const TQxPhonebookObject* target = ObjectOf(Node);
    const TQxPhonebookObject* dragged = ObjectOf(FDragSource);
    // The const_cast is there only because FolderOf takes a non-const pointer; the target is
    // tested, not changed.
    pmiDropCopy->setEnabled(PhonebookAdminRules::DropCopyEnabled(
        dragged != nullptr, FolderOf(const_cast<TQxPhonebookObject*>(target)) != nullptr,
        dragged ? dragged->PhonebookId() : -1, target ? target->PhonebookId() : -1));
}

void TPhonebookAdminFrm::DropOn(QTreeWidgetItem* Node, bool RightButton, const QPoint& Where)
{
    // A left-button drop moves at once. A right-button drop goes on to the menu, where the user
    // picks between move and copy.
    if (!RightButton) {
        if (FDragSource)
            MoveFolderNode(FDragSource, Node);
        else
            MoveSelectedEntries(Node);
        return;
    }
    FTarget = Node;
    tvBooks->setCurrentItem(tvBooks->currentItem()); // the selection stays; the target is highlighted
    Node->setBackground(0, palette().color(QPalette::Highlight).lighter(160));
    PrepareDropMenu(Node);
    // The menu runs its own event loop, during which the tree may be destroyed; QPointer then
    // turns null, which a plain pointer would not.
    QPointer<QTreeWidget> tree = tvBooks;
    // Taken before the menu opens, so the choice is applied to the folder this drop began with.
    QTreeWidgetItem* source = FDragSource;
    QAction* chosen = pumDrop->exec(Where);
    // Nodes are found again after the menu's own event loop.
    if (!tree || !NodeOf(ObjectOf(Node)))
        return;
    Node->setBackground(0, QBrush());
    if (chosen == pmiDropMove) {
        if (source && NodeOf(ObjectOf(source)))
            MoveFolderNode(source, Node);
        else if (!source)
            MoveSelectedEntries(Node);
    } else if (chosen == pmiDropCopy && source && NodeOf(ObjectOf(source))) {
        // Copying by drop exists for folders only. For dragged entries source is null, and
        // PrepareDropMenu has disabled the copy item.
        CopyFolderNode(source, Node);
    }
    FTarget = nullptr;
}

void TPhonebookAdminFrm::MoveSelectedEntries(QTreeWidgetItem* Node)
{
    TQxPhonebookFolder* dest = FolderOf(ObjectOf(Node));
    const QString destText = Node->text(0);
    const TQxPhonebookObject* destObject = ObjectOf(Node);
    // The rows are collected before any is moved, because DeleteListItem changes the list while
    // the loop below is working through them.
    QList<QTreeWidgetItem*> selected;
    for (int i = 0; i < lvItems->topLevelItemCount(); ++i)
        if (lvItems->topLevelItem(i)->isSelected())
            selected << lvItems->topLevelItem(i);
    bool gone = false, destGone = false;
    for (int i = selected.size() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = selected[i];
        TQxPhonebookEntry* e = EntryOf(item);
        if (!e)
            continue;
        try {
            e->MoveTo(dest);
            // Reached only if MoveTo did not throw, so an entry that could not be moved keeps its
            // row.
            DeleteListItem(item);
        } catch (const EQxDatabaseException& x) {
            // The flags gather over the whole loop and are acted on after it. Refreshing inside
            // the loop could invalidate the row pointers still waiting in selected.
            gone = gone || x.ErrorCode() == 2;
            destGone = destGone || x.ErrorCode() == 3;
            const QString message = QStringLiteral("An attempt to transfer %1 to %2 failed because: \n\r%3")
                                        .arg(item->text(0), destText, x.Message());
            if (i == 0) {
                ShowInformationMessage(message);
                break;
            }
            if (!AskYesNo(message + QStringLiteral("\n\rContinue?")))
                break;
        }
    }
    if (gone)
        if (QTreeWidgetItem* node = tvBooks->currentItem())
            RefreshNode(node);
    // The node is looked up again from the object, since the refresh just above may have changed
    // the tree.
    if (destGone)
        if (QTreeWidgetItem* node = NodeOf(destObject))
            RefreshParentOrRemoveBook(node);
}

// Neither removeChild nor takeTopLevelItem deletes the node, so it moves with its whole subtree.
// It must be taken out first, as Qt does not add an item that still has a parent. Parent must not
// lie inside Node's subtree.
void TPhonebookAdminFrm::MoveNodeUnder(QTreeWidgetItem* Node, QTreeWidgetItem* Parent)
{
    if (QTreeWidgetItem* from = Node->parent())
        from->removeChild(Node);
    else
        tvBooks->takeTopLevelItem(tvBooks->indexOfTopLevelItem(Node));
    Parent->addChild(Node);
}

void TPhonebookAdminFrm::MoveFolderNode(QTreeWidgetItem* Source, QTreeWidgetItem* Node)
{
    auto* folder = FolderOf(ObjectOf(Source));
    try {
        // The object moves before the node: if MoveTo throws, the tree still shows the folder in
        // its old place. Source must hold a folder.
        folder->MoveTo(ObjectOf(Node));
        MoveNodeUnder(Source, Node);
        tvBooks->sortItems(0, Qt::AscendingOrder);
    } catch (const EQxDatabaseException& e) {
        FolderDropFailed(e, Source, Node, QStringLiteral("An attempt to transfer %1 to %2 failed because: \n\r%3"));
    }
}

void TPhonebookAdminFrm::CopyFolderNode(QTreeWidgetItem* Source, QTreeWidgetItem* Node)
{
    auto* folder = FolderOf(ObjectOf(Source));
    try {
        // CopyTo returns the new folder object, and the node is built for that copy; the source
        // node and its object stay where they are.
        auto* copy = FolderOf(folder->CopyTo(ObjectOf(Node)));
        AddFolderNode(Node, copy);
        tvBooks->sortItems(0, Qt::AscendingOrder);
    } catch (const EQxDatabaseException& e) {
        FolderDropFailed(e, Source, Node, QStringLiteral("An attempt to copy %1 to %2 failed because: \n\r%3"));
    }
}

void TPhonebookAdminFrm::FolderDropFailed(const EQxDatabaseException& E, QTreeWidgetItem* Source, QTreeWidgetItem* Node,
                                          const QString& OtherText)
{
    const QString text = Source->text(0);
    if (E.ErrorCode() == 2) {
        ShowInformationMessage(QStringLiteral("The folder %1 does not exist.").arg(text));
        RefreshParentOrRemoveBook(Source);
    } else if (E.ErrorCode() == 3) {
        ShowInformationMessage(QStringLiteral("The folder %1 does not exist.").arg(text));
        RefreshParentOrRemoveBook(Node);
    } else {
        // OtherText must hold %1, %2 and %3 for source, target and error text. The three are
        // filled in by one call, so a folder name that itself contains "%2" is not substituted
        // again.
        ShowInformationMessage(OtherText.arg(text, Node->text(0), E.Message()));
    }
}
