// Fuzz target of the mail-address lists and checks: any text a customer's mail or an agent's
// address field holds. Nothing may crash, hang or leak; the address check and the comparison
// answer for any text; and our own "; "-joined form of a parsed list whose addresses pass the
// address check reads back to itself (the reply and forward fields are filled with it and parsed
// again when the mail is sent). What the library's loose reading makes of broken addresses need
// not survive that.
#include "QxCommon/MailClassesU.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    (void)IsValidMailAddress(text);
    const TMailAddressList list = ParseMailAddressList(text);
    bool valid = true;
    for (const TMailAddressItem& item : list) {
        valid = IsValidAddrSpec(item.Address) && valid;
        (void)IsValidMailAddress(item.Text);
    }
    if (!list.isEmpty() && !SameMailAddress(list.front().Text, list.front().Text)) {
        std::fprintf(stderr, "an address differs from itself: %s\n", list.front().Text.toUtf8().constData());
        std::abort();
    }
    if (!valid)
        return 0;
    const QString joined = MailAddressListToStr(list);
    const QString again = MailAddressListToStr(ParseMailAddressList(joined));
    if (again != joined) {
        std::fprintf(stderr, "joined list reads back otherwise:\n%s\n%s\n", joined.toUtf8().constData(),
                     again.toUtf8().constData());
        std::abort();
    }
    return 0;
}
