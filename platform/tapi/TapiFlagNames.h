#pragma once
// The names of TAPI's flag constants, family by family (the constant's name without its family
// prefix), for diagnostic texts and for reading PBX profiles. Only single-bit constants are
// listed: a value made of several bits has no name of its own.

#include "platform/tapi/Tapi.h"

#include <QString>

#include <cstddef>

namespace tapi {

struct TTapiFlagName {
    DWORD Value;
    const char* Name;
};

enum class TTapiFlagFamily {
    LINEADDRCAPFLAGS,
    LINEADDRFEATURE,
    LINEADDRESSMODE,
    LINEADDRESSSHARING,
    LINEADDRESSSTATE,
    LINEANSWERMODE,
    LINEBEARERMODE,
    LINEBUSYMODE,
    LINECALLCOMPLCOND,
    LINECALLCOMPLMODE,
    LINECALLFEATURE,
    LINECALLINFOSTATE,
    LINECALLORIGIN,
    LINECALLPARAMFLAGS,
    LINECALLPARTYID,
    LINECALLREASON,
    LINECALLSTATE,
    LINECONNECTEDMODE,
    LINEDEVCAPFLAGS,
    LINEDEVSTATE,
    LINEDEVSTATUSFLAGS,
    LINEDIALTONEMODE,
    LINEDIGITMODE,
    LINEDISCONNECTMODE,
    LINEFEATURE,
    LINEFORWARDMODE,
    LINEMEDIAMODE,
    LINEOFFERINGMODE,
    LINEPARKMODE,
    LINEREMOVEFROMCONF,
    LINEROAMMODE,
    LINESPECIALINFO,
    LINETONEMODE,
    LINETRANSFERMODE,
    STRINGFORMAT,
};

struct TTapiFlagTable {
    const TTapiFlagName* Names;
    std::size_t Count;
    const TTapiFlagName* begin() const { return Names; }
    const TTapiFlagName* end() const { return Names + Count; }
};

TTapiFlagTable FlagNames(TTapiFlagFamily Family);
// The names of the bits set in Value, each followed by one blank, lowest bit first; bits without
// a constant add nothing.
QString FlagWordText(TTapiFlagFamily Family, DWORD Value);
// The value of a name of the family (without prefix, any case); 0 when there is none.
DWORD FlagValue(TTapiFlagFamily Family, const QString& Name);

} // namespace tapi
