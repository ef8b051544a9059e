#pragma once
// What the main window's web commands build: the web panel names, the answer-portal search text
// of a contact, the co-browse and survey addresses and the browser's command line. Values taken
// from outside (contact data, configuration, the user's password) are percent-encoded where they
// go into a query or a form body.

#include <QString>
#include <QStringList>

class TQxContact;

// "URL_" + PanelId, "URL" for an empty id.
QString WebPanelName(const QString& PanelId);

// The answer-portal search text of Contact (null: empty), trimmed; Focus false for a chat (the
// portal then opens without taking the focus).
QString PortalPhrase(const TQxContact* Contact, bool& Focus);

// The co-browse page of a contact.
enum class TCoBrowseLink {
    Open,   // Url is the page to open
    NoBase, // no co-browse configuration: the agent is told
    None,   // nothing to open (a key and base, but no contact id)
};
struct TCoBrowseSettings {
    QString Base;    // "cobConfigAddress"
    QString Timeout; // "cobSessionTimeout"
    QString Rate;    // "cobMouseFilterRate"
    QString Refresh; // "cobHtmlRefreshRate"
};
TCoBrowseLink CoBrowseUrl(int ContactId, const QString& SessionKey, const TCoBrowseSettings& Settings, QString& Url);

// The survey's address with Port put after the host; empty when Address has no "http"/"https"
// scheme or no "/" after the host.
QString SurveyUrl(const QString& Address, const QString& Port);
// The survey's form body; every value percent-encoded.
QString SurveyPostData(const QString& Agent, const QString& SystemId, const QString& Days, const QString& UserId,
                       const QString& Password);
// The survey's header text.
QString SurveyHeaders();

// The program and arguments that open Url with browser command Command (a path, or a desktop
// entry's command line split as a shell would split it, its field codes such as "%u" dropped),
// the URL as the last argument. Empty when Command is empty or Url is not an http or https link
// (a text starting with "-" would be taken for an option).
QStringList BrowserArgv(const QString& Command, const QString& Url);
