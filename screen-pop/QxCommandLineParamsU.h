#pragma once
// The pop request that the browser-based agent hands over on the command line
// ("norvanefarlanepop:" and the request), and its forwarding to a Vistrel that runs already.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The command-line prefix as it must be written (the browser writes URL schemes in lower case).
inline constexpr char PopUrlPrefix[] = "norvanefarlanepop:";

// Where refusals of the command line go: text and error code.
using TLogErrorFunc = std::function<void(const QString& Text, int ErrorNum)>;

// The pop request from the program's parameters (program name excluded; the automation server
// switches do not count), or an empty text. More than one parameter is refused with 18013, one
// without the prefix with 18012.
QString GetPopPayload(const QStringList& Params, const TLogErrorFunc& LogError = {});

// The form body that carries a pop request: "popString=" and the request, form-encoded ("+" and
// every other reserved character as %XX).
QByteArray PopFormBody(const QString& Payload);

// Sends the command line's pop request to the running instance's listener (the user's
// "VistrelPort" on the loopback host). Every failure is ignored.
void ForwardPopToRunningInstance(const QStringList& Params);
