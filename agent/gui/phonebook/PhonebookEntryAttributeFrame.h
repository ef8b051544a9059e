#pragma once
// All attributes of one address-book entry: the editor of the entry dialog, and in call mode
// (read-only, one of five numbers chosen) the number picker of the phone-book call dialog.

#include <QByteArray>
#include <QFrame>
#include <QPixmap>

#include <array>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TQxPhonebookEntry;

class TPhonebookEntryAttributeFrm : public QFrame {
    Q_OBJECT
public:
    explicit TPhonebookEntryAttributeFrm(QWidget* Parent = nullptr);

    // Shows an entry whose attributes have been read.
    void SetEntryValues(const TQxPhonebookEntry& Entry);
    void Clear();
    // Read-only, a number to choose; there is no way back.
    void SetToCallFrom();
    bool InCallMode() const { return FInCallMode; }
    // The chosen number for dialling: "=" first without number analysis, then " [tag] common
    // name" when there is a common name; empty when none is chosen or it is empty.
    QString GetSelectedPhoneNumber(bool AnalyzeNumber) const;
    // "telephoneNumber", "mobile", "pager", "homePhone" or "exchange"; empty when none is chosen.
    QString GetSelectedPhoneNumberField() const;
    void SetDefaultPicture();
    // The picture button: a file dialog, then LoadPictureFile with the chosen file.
    void btnSelectPictureClick();
    // Takes the picture file when it is at most 8000 bytes (else says how big it is); false when
    // it was not taken.
    bool LoadPictureFile(const QString& FileName);

    QString GivenName() const;
    void SetGivenName(const QString& V);
    QString Surname() const;
    void SetSurname(const QString& V);
    QString Mobile() const;
    void SetMobile(const QString& V);
    QString CommonName() const;
    void SetCommonName(const QString& V);
    QString UserId() const;
    void SetUserId(const QString& V);
    QString WorkPhone() const;
    QString Pager() const;
    QString Exchange() const;
    QString HomePhone() const;
    QString Fax() const;
    QString Email() const;
    QString Notes() const;
    QString Title() const;
    QString Org() const;
    QString OrgUnit() const;
    QString StreetAddress() const;
    QString POBox() const;
    QString PostalCode() const;
    QString PostalAddress() const;
    QString Country() const;
    int EntryId() const { return FEntryId; }
    int PhonebookId() const { return FPhonebookId; }
    // The picture's bytes while it is the entry's own or one chosen; nullopt otherwise.
    std::optional<QByteArray> Photo() const;
    bool EntryHasPhoto() const { return FEntryHasPhoto; }

    QLineEdit *edtGivenName, *edtSurname;
    QTabWidget* pgcEntryAttr;
    QWidget *tbsPhoneNo, *tbsPersonal, *tbsAddress;
    QRadioButton *rbWork, *rbExchange, *rbMobile, *rbHome, *rbPager;
    QLabel *lblWork, *lblExchange, *lblMobile, *lblHome, *lblPager;
    QLabel *lblShortWork, *lblShortExchange, *lblShortMobile, *lblShortHome, *lblShortPager;
    QLineEdit *edtWork, *edtExchange, *edtMobile, *edtHomePhone, *edtPager, *edtFax, *edtEmail;
    QLineEdit *edtCommonName, *edtUserId, *edtTitle;
    QPlainTextEdit* memNotes;
    QLineEdit *edtOrg, *edtOrgUnit, *edtStreetAddress, *edtPOBox, *edtPostalCode, *edtPostalAdress, *edtCountry;
    QLabel* imgEntry;
    QPushButton* btnSelectPicture;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct TNumber {
        QRadioButton* Radio;
        QLabel* Label;
        QLineEdit* Edit;
        QLabel* Tag;
        const char* Field;
    };
    // Work, Mobile, Pager, Home, Exchange: the order the chosen number is looked for in.
    std::array<TNumber, 5> Numbers() const;
    void ShowPicture(const QByteArray& Bytes);
    void RadioChecked();
    void CheckIfEnabled(QRadioButton* Radio);

    bool FInCallMode = false;
    bool FEntryHasPhoto = false;
    int FEntryId = -1;
    int FPhonebookId = -1;
    QRadioButton* FLastRadio = nullptr;
    QByteArray FPhotoBytes;
    QPixmap FDefaultPicture;
};
