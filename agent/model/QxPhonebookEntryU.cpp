/*
 * Keeps an address-book entry in step with the server and with its place in the parent folder's
 * sorted contents. Creating, changing, copying, moving and deleting call the server first and
 * touch the local objects afterwards, so an exception from the server leaves the local tree as it
 * was. Created, changed and fetched values all pass through Store, which marks the entry fetched;
 * GetAttributes then skips the server until RefreshAttributes clears the mark.
 */
#include "agent/model/QxPhonebookEntryU.h"

#include "agent/model/QxPhonebookFolderU.h"

#include "QxCommon/QxObjectListU.h"

namespace {

// With an empty CN, "Ann" and "Lee" give "Ann Lee"; if both names are empty too, the result is a
// single space, not an empty string.
QString DefaultCommonName(const TPhonebookEntryAttributes& V)
{
    return V.CN.isEmpty() ? V.GivenName + QLatin1Char(' ') + V.SN : V.CN;
}

TQxPhonebookFolder* AsFolder(TQxPhonebookObject* O) { return dynamic_cast<TQxPhonebookFolder*>(O); }

} // namespace

TQxPhonebookEntry::TQxPhonebookEntry(TQxPhonebookFolder* ParentFolder, int EntryId, const QString& SN,
                                     const QString& GivenName, const QString& UId)
    : TQxPhonebookObject(QString(), ParentFolder ? ParentFolder->PhonebookId() : -1, ParentFolder),
      FEntryId(EntryId)
{
    FValues.SN = SN;
    FValues.GivenName = GivenName;
    FValues.UId = UId;
    // The names are set before this because the folder sorts by display text: added earlier, the
    // entry would be filed under a lone space.
    if (ParentFolder)
        ParentFolder->Add(this);
}

TQxPhonebookEntry* TQxPhonebookEntry::CreateNew(TQxPhonebookFolder* ParentFolder,
                                                const TPhonebookEntryAttributes& Values,
                                                const std::optional<QByteArray>& Image)
{
    TPhonebookEntryAttributes v = Values;
    v.CN = DefaultCommonName(Values);
    QByteArray bytes = Image.value_or(QByteArray());
    const int id = PhonebookConn().PhonebookAddEntry(PhonebookUser(), ParentFolder->FolderId(), v, bytes);
    auto* entry = new TQxPhonebookEntry(ParentFolder, id, v.SN, v.GivenName, v.UId);
    // The constructor has already filed the entry under these names, so Store finds them unchanged
    // and does not sort it in again.
    entry->Store(v, Image.value_or(QByteArray()));
    return entry;
}

void TQxPhonebookEntry::Change(const TPhonebookEntryAttributes& Values, const std::optional<QByteArray>& Image)
{
    TPhonebookEntryAttributes v = Values;
    v.CN = DefaultCommonName(Values);
    QByteArray bytes = Image.value_or(QByteArray());
    PhonebookConn().PhonebookChangeEntry(PhonebookUser(), FEntryId, v, bytes);
    Store(v, Image.value_or(QByteArray()));
}

void TQxPhonebookEntry::Store(const TPhonebookEntryAttributes& Values, const std::optional<QByteArray>& Image)
{
    // The display text is the folder's sort key: the entry takes its place again under the new one.
    auto* folder = AsFolder(FParent);
    const bool resort = folder && (Values.SN != FValues.SN || Values.GivenName != FValues.GivenName);
    if (resort)
        folder->Remove(this);
    // The names change only while the entry is out of the folder: it is removed as "Ann Lee" and
    // added again as "Ann Moor".
    FValues = Values;
    FPhoto = Image;
    FHasFetchedFromDB = true;
    if (resort)
        folder->Add(this);
}

void TQxPhonebookEntry::GetAttributes()
{
    if (FHasFetchedFromDB)
        return;
    appserver::TClientDataSet& ds = PhonebookConn().PhonebookGetEntry(PhonebookUser(), FEntryId);
    ds.First();
    const auto text = [&ds](const char* Name) { return ds.FieldByName(QLatin1String(Name)).AsString(); };
    TPhonebookEntryAttributes v;
    v.CN = text("cn");
    v.SN = text("sn");
    v.GivenName = text("givenName");
    v.PhoneNo = text("telephoneNumber");
    v.Mobile = text("mobile");
    v.HomePhone = text("homePhone");
    v.Exchg = text("exchange");
    v.Fax = text("facsimilePhoneNumber");
    v.EMail = text("mail");
    v.Notes = text("notes");
    v.Pager = text("pager");
    v.Title = text("title");
    v.Street = text("street");
    v.POBox = text("postOfficeBox");
    v.PostalCode = text("postalCode");
    v.PostalAddress = text("postalAddress");
    v.UId = text("uid");
    v.O = text("o");
    v.OU = text("ou");
    v.C = text("c");
    const QByteArray photo = ds.FieldByName(QStringLiteral("jpegPhoto")).AsBytes();
    ds.Close();
    Store(v, photo);
}

void TQxPhonebookEntry::RefreshAttributes()
{
    // The old values stay readable until Store replaces them; if the read throws, the cleared mark
    // makes the next GetAttributes try again.
    FHasFetchedFromDB = false;
    GetAttributes();
}

// Destination must be a folder. The copy starts with its id and names only and joins the folder in
// its constructor; GetAttributes reads the rest later.
TQxPhonebookObject* TQxPhonebookEntry::CopyTo(TQxPhonebookObject* Destination)
{
    auto* dest = AsFolder(Destination);
    int id = 0;
    PhonebookConn().PhonebookCopyEntry(PhonebookUser(), FEntryId, dest->FolderId(), id);
    return new TQxPhonebookEntry(dest, id, FValues.SN, FValues.GivenName, FValues.UId);
}

void TQxPhonebookEntry::MoveTo(TQxPhonebookObject* Destination)
{
    auto* dest = AsFolder(Destination);
    PhonebookConn().PhonebookMoveEntry(PhonebookUser(), FEntryId, dest->FolderId());
    if (auto* from = AsFolder(FParent))
        from->Remove(this);
    FParent = dest;
    dest->Add(this);
}

void TQxPhonebookEntry::Delete()
{
    PhonebookConn().PhonebookDelEntry(PhonebookUser(), FEntryId);
    if (auto* folder = AsFolder(FParent))
        folder->Remove(this);
    // The entry must be out of the folder by now, or FreeContents would delete it a second time.
    // Callers must drop their pointer.
    delete this;
}

bool TQxPhonebookEntry::IsLegalMove(const TQxPhonebookObject* Destination) const
{
    return dynamic_cast<const TQxPhonebookFolder*>(Destination) && Destination != FParent;
}

QString TQxPhonebookEntry::GetDisplayText() const { return FValues.GivenName + QLatin1Char(' ') + FValues.SN; }

QString TQxPhonebookEntry::CommonName() const { return DefaultCommonName(FValues); }
