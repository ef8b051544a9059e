/*
 * Expands a quick text in one pass over its characters, putting macro values in the place of
 * unescaped "^". EvaluateQuickText numbers the places and finds the macros, EvaluateQuickTextMacro
 * picks the source by macro type (clock and locale, writing host, or person), and PersonFieldValue
 * maps a directory key to a getter of the person. No state is kept between calls, so the same text
 * can read differently later, once the time, the active contact or the person has changed.
 */
#include "agent/gui/writing/QuickTextEvalU.h"

#include "agent/gui/writing/WritingHostU.h"

#include "agent/model/PersonU.h"
#include "agent/model/QuickTextU.h"

#include "QxCommon/ConstantsU.h"

#include <QDate>
#include <QLocale>
#include <QTime>

QString PersonFieldValue(const TPerson& P, const QString& Key)
{
    switch (StringToDirectoryFieldID(Key)) {
    case fiGivenName: return P.GivenName();
    case fiSurName: return P.SurName();
    case fiStatus: return P.Status();
    case fiPhone: return P.TelephoneNumber();
    case fiMobile: return P.Mobile();
    case fiHomePhone: return P.HomePhone();
    case fiExchange: return P.Exchange();
    case fiPager: return P.Pager();
    case fiEmail: return P.Mail();
    case fiOrgUnit: return P.Ou();
    case fiCommonName: return P.Cn();
    case fiUserID: return P.Uid();
    case fiTitle: return P.Title();
    case fiOrg: return P.O();
    case fiFax: return P.Fax();
    case fiStreet: return P.Street();
    case fiPOBox: return P.PostOfficeBox();
    case fiPostalCode: return P.PostalCode();
    case fiCountry: return P.C();
    case fiPostalAddr: return P.PostalAddress();
    case fiNotes: return P.Notes();
    case fiSIPURI: return P.SipUri();
    case fiMsgAddress: return P.MessageAddress();
    case fiExtension: return P.Extension();
    case fiKeyword: return P.Keyword();
    case fiRoom: return P.Room();
    case fiAltAnswPoint1: return P.AltAnswPoint1();
    case fiAltAnswPoint2: return P.AltAnswPoint2();
    case fiUfCustomField1: case fiUfCustomField2: case fiUfCustomField3: case fiUfCustomField4:
    case fiUfCustomField5: case fiUfCustomField6: case fiUfCustomField7: case fiUfCustomField8:
    case fiUfCustomField9: case fiUfCustomField10:
        // Custom fields count from 1: fiUfCustomField3 gives 3. This relies on the ten ids being
        // consecutive, as the same subtraction does for fiField1 to fiField6 below.
        return P.UfCustomField(StringToDirectoryFieldID(Key) - fiUfCustomField1 + 1);
    case fiDirectory: return P.Directory();
    case fiRole: return P.Role();
    case fiPreferredNumber: return P.PreferredNumber();
    case fiField1: case fiField2: case fiField3: case fiField4: case fiField5: case fiField6:
        return P.Field(StringToDirectoryFieldID(Key) - fiField1 + 1);
    case fiPersonalVoiceMail: return P.PersonalVoiceMail();
    default: return QString();
    }
}

QString EvaluateQuickTextMacro(const TQuickTextMacro& Macro, const TPerson* CurrentPerson)
{
    const QString name = Macro.MacroName();
    const QString type = Macro.MacroType();
    IWritingHost* host = WritingHost();
    QString value;
    if (type == QLatin1String("builtinMacro")) {
        const QLocale l;
        if (name == QLatin1String("agentFirstName"))
            value = host ? host->AgentGivenName() : QString();
        else if (name == QLatin1String("agentLastName"))
            value = host ? host->AgentSurName() : QString();
        else if (name == QLatin1String("dateLong"))
            value = l.toString(QDate::currentDate(), QLocale::LongFormat);
        else if (name == QLatin1String("dateShort"))
            value = l.toString(QDate::currentDate(), QLocale::ShortFormat);
        else if (name == QLatin1String("timeLong"))
            value = l.toString(QTime::currentTime(), QLocale::LongFormat);
        else if (name == QLatin1String("timeShort"))
            value = l.toString(QTime::currentTime(), QLocale::ShortFormat);
    } else if (type == QLatin1String("udataKey")) {
        value = host ? host->ActiveContactValue(name) : QString();
    } else if (type == QLatin1String("userInfo") && CurrentPerson) {
        // An id of 255 skips the lookup, so value stays empty and the name is used below.
        if (StringToDirectoryFieldID(name) != TDirectoryFieldID(255))
            value = PersonFieldValue(*CurrentPerson, name);
    }
    // An unknown type, a missing host and an empty person field all end here: a macro named
    // "title" then shows as "TITLE".
    return value.isEmpty() ? name.toUpper() : value;
}

QString EvaluateQuickText(const TQuickText& Text, const TPerson* CurrentPerson)
{
    const QString text = Text.Text();
    QString r;
    // Places count from 1 in text order. With macros "1" and "2", the text "^ \^ ^" gives the
    // first value, a literal "^" and the second value, as an escaped "^" takes no number.
    int n = 1;
    bool escape = false;
    for (QChar c : text) {
        // The escaped character is copied whatever it is, so a doubled backslash yields one; a
        // single backslash at the end of the text yields nothing.
        if (escape) {
            r += c;
            escape = false;
        } else if (c == QLatin1Char('\\')) {
            escape = true;
        } else if (c == QLatin1Char('^')) {
            // The macro whose database name is the place's number; a place without one stays empty.
            const QString place = QString::number(n++);
            const TQuickTextMacroList& macros = Text.MacroList();
            // Matched by DBName and not by index, so the list's order does not matter; the first
            // match wins.
            for (int i = 0; i < macros.Count(); ++i)
                if (macros.Objects(i)->DBName() == place) {
                    // The value goes straight to the result and is not scanned again: a "^" inside
                    // it stays as it is.
                    r += EvaluateQuickTextMacro(*static_cast<const TQuickTextMacro*>(macros.Objects(i)), CurrentPerson);
                    break;
                }
        } else {
            r += c;
        }
    }
    return r;
}
