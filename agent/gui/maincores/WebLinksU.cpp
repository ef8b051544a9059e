/*
 * Turns contact data and settings into panel names, search phrases, links, form data and a browser
 * command line. The public functions are independent of one another and keep no contact state;
 * they share only the Encoded helper. Free text placed in a query or form body goes through
 * Encoded, while base addresses and the survey port are used as given. Input that cannot be used
 * yields an empty result or a status other than Open, so callers have to test the outcome before
 * using it.
 */
#include "agent/gui/maincores/WebLinksU.h"

#include "agent/model/ContactU.h"

#include "QxCommon/md5.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

namespace {
// Percent-encoding keeps a value from ending its field: "a&b" becomes "a%26b". The result is plain
// ASCII, so fromLatin1 loses nothing.
QString Encoded(const QString& Value) { return QString::fromLatin1(QUrl::toPercentEncoding(Value)); }

// "Errand", "Menuchoice" and "Entrance" in their GUI forms, the first two each followed by a blank
// when set.
QString ErrandMenuEntrance(const TQxContact& C)
{
    QString s;
    for (const char* name : {"Errand", "Menuchoice"}) {
        const QString v = C.GetUdataValueGUIName(QLatin1String(name));
        if (!v.isEmpty())
            s += v + QLatin1Char(' ');
    }
    return s + C.GetUdataValueGUIName(QStringLiteral("Entrance"));
}
} // namespace

QString WebPanelName(const QString& PanelId)
{
    return PanelId.isEmpty() ? QStringLiteral("URL") : QStringLiteral("URL_") + PanelId;
}

QString PortalPhrase(const TQxContact* Contact, bool& Focus)
{
    // Set before the null test so that the caller gets a defined value on every path; only the
    // chat branch clears it.
    Focus = true;
    if (!Contact)
        return QString();
    const TQxContact& c = *Contact;
    const QString media = c.Media();
    const QString direction = c.Direction();
    const TCurrentContactsType type = c.CurrentContactsType();
    QString phrase;
    // The emailCategories value wins here, and the errand texts are used only when it is empty.
    if (media == QLatin1String("call") && direction == QLatin1String("incoming") && type == ctIvr) {
        phrase = c.GetUdataValue(QStringLiteral("emailCategories"));
        if (phrase.isEmpty())
            phrase = ErrandMenuEntrance(c);
    } else if (media == QLatin1String("call") && direction == QLatin1String("outgoing") && type == ctCallback)
        phrase = ErrandMenuEntrance(c);
    else if (media == QLatin1String("email") && type == ctMailServer) {
        // The order is the priority, as the loop below takes the first value that is not empty.
        QStringList candidates{c.GetUdataValue(QStringLiteral("emailRecvPreview")),
                               c.GetUdataValue(QStringLiteral("emailCategories")),
                               c.GetUdataValueGUIName(QStringLiteral("Errand"))};
        // A work item never falls back to the subject, so its phrase may stay empty.
        if (!c.IsWorkItem())
            candidates << c.GetUdataValue(QStringLiteral("emailHdrSubject"));
        for (const QString& v : candidates)
            if (!v.isEmpty()) {
                phrase = v;
                break;
            }
    } else if (media == QLatin1String("chat") && type == ctChat) {
        phrase = c.GetUdataValue(QStringLiteral("visitorQuestion"));
        if (phrase.isEmpty())
            phrase = c.GetUdataValueGUIName(QStringLiteral("Errand"));
        Focus = false;
    }
    // Also removes the blank ErrandMenuEntrance leaves when Entrance is empty: "A", "B" and no
    // entrance give "A B " and then "A B".
    return phrase.trimmed();
}

TCoBrowseLink CoBrowseUrl(int ContactId, const QString& SessionKey, const TCoBrowseSettings& S, QString& Url)
{
    const QString tail = QStringLiteral("&timeout=") + Encoded(S.Timeout) + QStringLiteral("&rate=") + Encoded(S.Rate) +
                         QStringLiteral("&refresh=") + Encoded(S.Refresh);
    if (SessionKey.isEmpty() || S.Base.isEmpty()) {
        // Url is written only when the result is Open; on NoBase and None it keeps what the caller
        // had in it.
        if (S.Base.isEmpty())
            return TCoBrowseLink::NoBase;
        // Without a session key the link carries the contact id itself, and an id of 0 is accepted
        // here, unlike in the branch with a key.
        Url = S.Base + QStringLiteral("/agent.html?action=startCOBNoKey&contactId=") + QString::number(ContactId) + tail;
        return TCoBrowseLink::Open;
    }
    if (ContactId == 0)
        return TCoBrowseLink::None;
    // The hash is over the key as the server has it; the query carries it encoded.
    const QString hash =
        TMD5::CreateKey((QString::number(ContactId) + QStringLiteral("##") + SessionKey).toLatin1());
    // For contact 42 and key "a+b" the hash is taken over "42##a+b", while the query holds
    // "key=a%2Bb".
    Url = S.Base + QStringLiteral("/agent.html?key=") + Encoded(SessionKey) + QStringLiteral("&hash=") + hash + tail;
    return TCoBrowseLink::Open;
}

QString SurveyUrl(const QString& Address, const QString& Port)
{
    QString rest = Address;
    QString scheme;
    // "https" has to be tried first, since a search for "http" would match it too and then cut one
    // character too few.
    qsizetype at = rest.indexOf(QLatin1String("https"));
    if (at >= 0) {
        scheme = QStringLiteral("https://");
        rest.remove(at, 8);
    } else if ((at = rest.indexOf(QLatin1String("http"))) >= 0) {
        scheme = QStringLiteral("http://");
        rest.remove(at, 7);
    } else
        return QString();
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return scheme + rest.left(slash) + QLatin1Char(':') + Port + rest.mid(slash);
}

QString SurveyPostData(const QString& Agent, const QString& SystemId, const QString& Days, const QString& UserId,
                       const QString& Password)
{
    return QStringLiteral("agent=") + Encoded(Agent) + QStringLiteral("&systemid=") + Encoded(SystemId) +
           QStringLiteral("&daystoshow=") + Encoded(Days) + QStringLiteral("&userid=") + Encoded(UserId) +
           QStringLiteral("&password=") + Encoded(Password);
}

QString SurveyHeaders() { return QStringLiteral("Content-type: application/x-www-form-urlencoded\n\r"); }

QStringList BrowserArgv(const QString& Command, const QString& Url)
{
    const QUrl url(Url);
    const QString scheme = url.scheme().toLower();
    // Only web addresses get a command line; any other scheme, or none, gives an empty list.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    // A path naming a program (spaces and all) is the program; otherwise a command line.
    const QString command = Command.trimmed();
    const QFileInfo program(command);
    QStringList argv = program.isFile() && program.isExecutable() ? QStringList{command} : QProcess::splitCommand(command);
    static const QRegularExpression fieldCode(QStringLiteral("^%[a-zA-Z]$"));
    // Drops placeholders that stand alone as an argument, so "browser --new %u" leaves "browser"
    // and "--new". One inside a longer argument stays.
    argv.removeIf([](const QString& A) { return fieldCode.match(A).hasMatch(); });
    if (argv.isEmpty())
        return {};
    // The address goes last as an argument of its own, so its characters are not split or unquoted
    // like the command's.
    argv << Url;
    return argv;
}
