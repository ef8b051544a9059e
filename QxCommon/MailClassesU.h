#pragma once
// What the mail panels, the finder and the main window share about mail: the formats and
// content-type names, a syntax check of addresses, comparing and joining address lists, and the
// history the address fields complete from.

#include "QxCommon/StringHistoryU.h"

#include <QList>
#include <QString>

#include <functional>

class TStringList;

enum TAttMode { amHide, amShow, amCanSave, amCanOpenWarned, amCanOpen };
enum TMailFormat { mfMime, mfPlainText, mfHTML, mfRTF };
enum TReplyTargetType { rtNormal, rtNormalAll, rtAgent, rtOriginal };
using TOpenMailFileEvent = std::function<bool(const QString& FileName, int AsContactID)>;

inline constexpr int ContentTypeNone = 255;

// Initialises GMime once; every GMime user calls it first.
void EnsureGMime();

TMailFormat StrToMailFormat(const QString& Text);
QString MailFormatToStr(TMailFormat Format);
// Prefix match, lower case: "text/plainx" is 0.
int StrToContentType(const QString& Text);
QString ContentTypeToStr(int Index);

bool IsValidMailAddress(const QString& Text);
bool IsValidAddrSpec(const QString& Text);
bool SameMailAddress(const QString& Text1, const QString& Text2);

// One address of a parsed list: display name (may be empty), bare address, and the full text
// as the address library formats it.
struct TMailAddressItem {
    QString Name;
    QString Address;
    QString Text;
};
using TMailAddressList = QList<TMailAddressItem>;

// Parses an address list; ",", and ";" outside quotes and angle brackets, separate mailboxes.
// Group members are listed in place. Unparsable pieces are left out.
TMailAddressList ParseMailAddressList(const QString& Value);
void AddMailAddressesToList(const QString& Value, TStringList& List);
// The item of a mailbox whose display name and address are known already (a parsed header's):
// its text as ParseMailAddressList gives it, so that parsing the text gives the same name back.
TMailAddressItem MailAddressItem(const QString& Name, const QString& Address);
// A display name as a phrase the address library reads back to the same name: as it is when it
// holds only atoms with single blanks between them, else quoted (a name that looks like an
// encoded word: one encoded word); control characters become blanks, blanks at either end go.
QString MailboxPhrase(const QString& Name);
// Joined with "; ": the full text for an item whose display name differs from its address,
// else the bare address.
QString MailAddressListToStr(const TMailAddressList& AddressList);

class TMailAddrHistory : public TStringHistory {
public:
    QString ClassName() const override { return QStringLiteral("TMailAddrHistory"); }
    int IndexOfText(const QString& Text) const override;
};
