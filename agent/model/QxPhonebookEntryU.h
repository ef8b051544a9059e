#pragma once
// An address-book entry: known by id and names from a folder or search row, with all attributes
// once fetched (GetAttributes), created (CreateNew) or changed (Change).

#include "agent/model/AppSrvConnU.h"
#include "agent/model/QxPhonebookObjectU.h"

#include <QByteArray>

#include <optional>

class TQxPhonebookFolder;

class TQxPhonebookEntry : public TQxPhonebookObject {
public:
    // Known by id and names only; the book id is the folder's (-1 without one); added to the
    // folder's contents when a folder is given. Not fetched.
    TQxPhonebookEntry(TQxPhonebookFolder* ParentFolder, int EntryId, const QString& SN, const QString& GivenName,
                      const QString& UId);
    // Creates the entry on the server, then in the folder with all values (fetched). An empty
    // common name becomes given name + " " + surname. Image: the picture's bytes (nullopt: none).
    static TQxPhonebookEntry* CreateNew(TQxPhonebookFolder* ParentFolder, const TPhonebookEntryAttributes& Values,
                                        const std::optional<QByteArray>& Image);
    QString ClassName() const override { return QStringLiteral("TQxPhonebookEntry"); }

    // Changes the entry on the server; only then are the values and the picture replaced.
    void Change(const TPhonebookEntryAttributes& Values, const std::optional<QByteArray>& Image);
    // Reads the whole entry unless it is fetched.
    void GetAttributes();
    void RefreshAttributes();

    TQxPhonebookObject* CopyTo(TQxPhonebookObject* Destination) override;
    void Delete() override;
    bool IsLegalMove(const TQxPhonebookObject* Destination) const override;
    void MoveTo(TQxPhonebookObject* Destination) override;
    // Always given name + " " + surname.
    QString GetDisplayText() const override;

    int EntryId() const { return FEntryId; }
    // The stored common name, or given name + " " + surname when it is empty.
    QString CommonName() const;
    // The common name as stored (may be empty).
    const QString& StoredCommonName() const { return FValues.CN; }
    const TPhonebookEntryAttributes& Values() const { return FValues; }
    // The picture's bytes; nullopt until created or fetched (unlike an empty picture).
    const std::optional<QByteArray>& Photo() const { return FPhoto; }

    QString SurName() const { return FValues.SN; }
    QString GivenName() const { return FValues.GivenName; }
    QString TelephoneNo() const { return FValues.PhoneNo; }
    QString Mobile() const { return FValues.Mobile; }
    QString HomePhoneNo() const { return FValues.HomePhone; }
    QString Exchange() const { return FValues.Exchg; }
    QString FacsimilePhoneNo() const { return FValues.Fax; }
    QString Mail() const { return FValues.EMail; }
    QString Notes() const { return FValues.Notes; }
    QString Pager() const { return FValues.Pager; }
    QString Title() const { return FValues.Title; }
    QString Street() const { return FValues.Street; }
    QString POBox() const { return FValues.POBox; }
    QString PostalCode() const { return FValues.PostalCode; }
    QString PostalAddress() const { return FValues.PostalAddress; }
    QString UserId() const { return FValues.UId; }
    QString Org() const { return FValues.O; }
    QString OrgUnit() const { return FValues.OU; }
    QString Country() const { return FValues.C; }

    void SetCommonName(const QString& V) { FValues.CN = V; }
    void SetSurName(const QString& V) { FValues.SN = V; }
    void SetGivenName(const QString& V) { FValues.GivenName = V; }
    void SetTelephoneNo(const QString& V) { FValues.PhoneNo = V; }
    void SetMobile(const QString& V) { FValues.Mobile = V; }
    void SetHomePhoneNo(const QString& V) { FValues.HomePhone = V; }
    void SetExchange(const QString& V) { FValues.Exchg = V; }
    void SetFacsimilePhoneNo(const QString& V) { FValues.Fax = V; }
    void SetMail(const QString& V) { FValues.EMail = V; }
    void SetNotes(const QString& V) { FValues.Notes = V; }
    void SetPager(const QString& V) { FValues.Pager = V; }
    void SetTitle(const QString& V) { FValues.Title = V; }
    void SetStreet(const QString& V) { FValues.Street = V; }
    void SetPOBox(const QString& V) { FValues.POBox = V; }
    void SetPostalCode(const QString& V) { FValues.PostalCode = V; }
    void SetPostalAddress(const QString& V) { FValues.PostalAddress = V; }
    void SetUserId(const QString& V) { FValues.UId = V; }
    void SetOrg(const QString& V) { FValues.O = V; }
    void SetOrgUnit(const QString& V) { FValues.OU = V; }
    void SetCountry(const QString& V) { FValues.C = V; }
    void SetPhoto(const std::optional<QByteArray>& V) { FPhoto = V; }

private:
    // Stores every value and the picture, marks the entry fetched and keeps the folder sorted.
    void Store(const TPhonebookEntryAttributes& Values, const std::optional<QByteArray>& Image);

    int FEntryId = -1;
    TPhonebookEntryAttributes FValues;
    std::optional<QByteArray> FPhoto;
};
