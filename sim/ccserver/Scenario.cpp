/*
 * Turns scenario text into a configured server. LoadScenarioFile reads the file and LoadScenario
 * walks its lines, letting the first word choose what happens: settings collect in a local copy
 * that is stored after the last line, while users, replies, actions and directory entries reach
 * the server as their line is read. ParseAction checks an action's words during the load and wraps
 * the work in a function that a session runs later. The first bad line ends the load, and its
 * message travels up through the Error strings until LoadScenario adds the line number.
 */
#include "sim/ccserver/Scenario.h"

#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcDialer.h"
#include "sim/ccserver/CcDirectory.h"
#include "sim/ccserver/CcMailScenario.h"
#include "sim/ccserver/CcMessages.h"
#include "sim/ccserver/CcWaitingListModel.h"
#include "sim/ccserver/CcWaitingLists.h"
#include "sim/ccserver/MessageCatalogue.h"

#include <QDateTime>
#include <QFile>

#include <atomic>
#include <functional>
#include <memory>

namespace ccsim {

namespace {

// The first word of Line and the rest after it (trimmed).
QString TakeWord(QString& Line)
{
    Line = Line.trimmed();
    // Only a space ends a word; a tab inside the line stays part of it. Without a space the whole
    // line is the word and nothing remains, so taking a word from an empty line gives an empty
    // one, which callers use to detect missing arguments.
    const qsizetype sp = Line.indexOf(QLatin1Char(' '));
    const QString word = sp < 0 ? Line : Line.left(sp);
    // Trimming the rest swallows runs of spaces between words but leaves spaces further on alone,
    // which message texts need. "on dropCall  send a b" gives "on" and leaves "dropCall  send a
    // b".
    Line = sp < 0 ? QString() : Line.mid(sp + 1).trimmed();
    return word;
}

// Accepts three spellings for each state, so "keepalive off" and "keepalive ignore" mean the same.
// Case counts, and an unknown word returns false with Value unchanged.
bool OnOff(const QString& Word, bool& Value)
{
    if (Word == QLatin1StringView("on") || Word == QLatin1StringView("true")
        || Word == QLatin1StringView("answer")) {
        Value = true;
        return true;
    }
    if (Word == QLatin1StringView("off") || Word == QLatin1StringView("false")
        || Word == QLatin1StringView("ignore")) {
        Value = false;
        return true;
    }
    return false;
}

// `presence SOURCE ID TYPE [until yyyyMMdd hh:mm:ss] [COMMENT...]`'s words after the keyword,
// checked; TYPE a number or "-" (cleared).
struct TPresenceLine {
    // Type stays text because it may be "-". Stop is empty or holds day and time joined by one
    // space.
    QString Source, Id, Type, Stop, Comment;
};

// Rest is a copy, so the caller's line is not consumed. "cmg u1 5 until 20260304 12:00:00 At
// lunch" gives source cmg, id u1, type 5, stop "20260304 12:00:00" and comment "At lunch".
bool ParsePresence(QString Rest, TPresenceLine& P, QString& Error)
{
    P.Source = TakeWord(Rest);
    P.Id = TakeWord(Rest);
    P.Type = TakeWord(Rest);
    bool number = false;
    // The number itself is dropped; only whether it parsed matters. As the words are taken in
    // order, a missing source or id leaves Type empty too, so the one test below catches all
    // three.
    P.Type.toInt(&number);
    if (P.Type.isEmpty() || (!number && P.Type != QLatin1StringView("-"))) {
        Error = QStringLiteral("presence takes a source, a record id, a type number or - and optionally "
                               "until yyyyMMdd hh:mm:ss and a comment");
        return false;
    }
    // The space belongs to the test: a lone "until" at the end is taken as the comment, while a
    // comment beginning with "until " is read as a stop time.
    if (Rest.startsWith(QLatin1StringView("until "))) {
        TakeWord(Rest);
        const QString day = TakeWord(Rest);
        // The day is taken in a statement of its own because the language does not fix the order
        // in which the operands of + are evaluated.
        P.Stop = day + QLatin1Char(' ') + TakeWord(Rest);
        // Also catches a missing time, which leaves only the day and a space, and impossible
        // values such as hour 25.
        if (!QDateTime::fromString(P.Stop, QStringLiteral("yyyyMMdd HH:mm:ss")).isValid()) {
            Error = QStringLiteral("bad stop time \"%1\"").arg(P.Stop);
            return false;
        }
    }
    P.Comment = Rest;
    return true;
}

// Sets the presence on the server's directory; the pushes for watchers go by Send.
bool ApplyPresence(const TCcServer& Server, const TPresenceLine& P, const std::function<void(const QString&)>& Send,
                   QString& Error)
{
    TCcDirectory* directory = TCcDirectory::Of(Server);
    if (!directory) {
        Error = QStringLiteral("presence needs the server's directory");
        return false;
    }
    // The directory fills this list and nothing is sent until SetPresence has succeeded. Send
    // decides where the pushes go: the running session for an action, the server for a scenario
    // line.
    std::vector<QString> pushes;
    if (!directory->SetPresence(P.Source, P.Id, P.Type, P.Stop, P.Comment, pushes, Error))
        return false;
    for (const QString& t : pushes)
        Send(t);
    return true;
}

// An action: send <text> | catalogue <name> | raw <text> | drop | encrypt | keepalive answer|ignore
// | after <ms> <action> | state <words of ParseCcState> | logout <result word>.
bool ParseAction(TCcServer& Server, QString Rest, TCcAction& Action, QString& Error)
{
    // A branch whose extra condition fails is passed over, and the verb is then tried against the
    // tests further down; if none claims it, it ends as an unknown action.
    const QString verb = TakeWord(Rest);
    if (verb == QLatin1StringView("after")) {
        bool ok = false;
        const int ms = TakeWord(Rest).toInt(&ok);
        TCcAction later;
        if (!ok || ms < 0) {
            Error = QStringLiteral("after takes milliseconds and an action");
            return false;
        }
        // The rest is parsed by this same function, so delays nest: "after 500 after 200 drop"
        // asks for 500 ms and, once that action runs, for another 200. A mistake in the inner
        // action already fails the load.
        if (!ParseAction(Server, Rest, later, Error))
            return false;
        Action = [ms, later](TCcSession& S) { S.Server().Later(ms, later); };
    } else if (verb == QLatin1StringView("state") && Rest.isEmpty()) {
        // The contact model's state as it stands.
        return ParseContactAction(Server, verb, Rest, Action, Error);
    } else if (verb == QLatin1StringView("state")) {
        TCcState state;
        if (!ParseCcState(Rest, state, Error))
            return false;
        // Built once here, so each run of the action sends the same text.
        const QString text = state.Text();
        Action = [text](TCcSession& S) { S.Send(text); };
    } else if (verb == QLatin1StringView("logout") && !Rest.isEmpty() && !Rest.contains(QLatin1Char(' '))) {
        const QString text = LogoutStatusText(Rest);
        Action = [text](TCcSession& S) { S.Send(text); };
    } else if (verb == QLatin1StringView("send") && !Rest.isEmpty()) {
        Action = [Rest](TCcSession& S) { S.Send(Rest); };
    } else if (verb == QLatin1StringView("catalogue")) {
        const TCatalogueMessage* m = FindCatalogueMessage(Rest.trimmed());
        if (!m) {
            Error = QStringLiteral("no catalogue message \"%1\"").arg(Rest.trimmed());
            return false;
        }
        // The name is resolved during the load; running the action needs no further lookup.
        const QString text = QString::fromUtf8(m->Text);
        Action = [text](TCcSession& S) { S.Send(text); };
    } else if (verb == QLatin1StringView("raw") && !Rest.isEmpty()) {
        // Escapes are decoded once, here. Unlike "send", the result goes out through SendRaw as
        // bytes, not as message text.
        const QByteArray bytes = UnescapeRaw(Rest);
        Action = [bytes](TCcSession& S) { S.SendRaw(bytes); };
    } else if (verb == QLatin1StringView("drop") && Rest.isEmpty()) {
        Action = [](TCcSession& S) { S.Drop(); };
    } else if (verb == QLatin1StringView("encrypt") && Rest.isEmpty()) {
        Action = [](TCcSession& S) { S.SwitchToEncryption(); };
    } else if (verb == QLatin1StringView("keepalive")) {
        bool answer = true;
        if (!OnOff(Rest, answer)) {
            Error = QStringLiteral("keepalive takes answer or ignore");
            return false;
        }
        // The switch is made on the server, not on the session that runs the action. The pointer
        // is kept in the action, so the server has to outlive it.
        TCcServer* server = &Server;
        Action = [server, answer](TCcSession&) { server->SetAnswerKeepAlive(answer); };
    } else if (verb == QLatin1StringView("presence")) {
        TPresenceLine p;
        if (!ParsePresence(Rest, p, Error))
            return false;
        const TCcServer* server = &Server;
        // The words were checked during the load, but the directory is consulted only when the
        // action runs. By then the loader's Error is gone, so a failure can only be logged.
        Action = [server, p](TCcSession& S) {
            QString error;
            if (!ApplyPresence(*server, p, [&S](const QString& T) { S.Send(T); }, error))
                qWarning("presence: %s", qPrintable(error));
        };
    } else if (IsContactAction(verb)) {
        // The remaining verbs belong to other modules, asked in this order; the first that
        // recognises the verb parses it and its result is final. A verb recognised by two modules
        // would go to the earlier one.
        return ParseContactAction(Server, verb, Rest, Action, Error);
    } else if (IsWaitingListAction(verb)) {
        return ParseWaitingListAction(verb, Rest, Action, Error);
    } else if (IsWaitingModelAction(verb)) {
        return ParseWaitingModelAction(Server, verb, Rest, Action, Error);
    } else if (IsDialerAction(verb)) {
        return ParseDialerAction(Server, verb, Rest, Action, Error);
    } else {
        Error = QStringLiteral("unknown action \"%1\"").arg(verb);
        return false;
    }
    return true;
}

// Changes only St. After a failure St may already hold the bad value, for instance 0 from a failed
// number; LoadScenario then returns without storing its copy.
bool ApplySet(TCcSettings& St, const QString& Name, const QString& Value, QString& Error)
{
    bool ok = true;
    if (Name == QLatin1StringView("serverPingTime"))
        St.ServerPingTime = Value.toInt(&ok);
    else if (Name == QLatin1StringView("timeoutRequestToServer"))
        St.TimeoutRequestToServer = Value.toInt(&ok);
    else if (Name == QLatin1StringView("encryption"))
        ok = OnOff(Value, St.Encryption);
    else if (Name == QLatin1StringView("endPoints")) {
        // Address and port pairs, as words of their own (no quotes).
        St.EndPoints = Value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // At least one pair is required and no half pair is accepted: "hostA 5000 hostB 5001" has
        // four words, with the ports at positions 1 and 3.
        ok = !St.EndPoints.isEmpty() && St.EndPoints.size() % 2 == 0;
        for (qsizetype i = 1; ok && i < St.EndPoints.size(); i += 2) {
            // toInt overwrites ok, so the range test has to be joined to it afterwards; the loop
            // condition then stops at the first bad port.
            const int port = St.EndPoints.at(i).toInt(&ok);
            ok = ok && port > 0 && port < 65536;
        }
    }
    else if (Name == QLatin1StringView("initResult"))
        St.InitResult = Value;
    else if (Name == QLatin1StringView("connectResult"))
        St.ConnectResult = Value;
    else if (Name == QLatin1StringView("dn"))
        St.Dn = Value;
    else if (Name == QLatin1StringView("emailAddress"))
        St.EmailAddress = Value;
    else if (Name == QLatin1StringView("pwdValidDays"))
        St.PwdValidDays = Value.toInt(&ok);
    else if (Name == QLatin1StringView("chatEntryMaxLength"))
        St.ChatEntryMaxLength = Value.toInt(&ok);
    else if (Name == QLatin1StringView("languages")) {
        St.Languages = Value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Words come in pairs here too, but an empty list passes, since 0 is even.
        ok = St.Languages.size() % 2 == 0;
    }
    else if (Name == QLatin1StringView("wrapupTime"))
        St.WrapupTime = Value.toInt(&ok);
    else if (Name == QLatin1StringView("wrapupExtensions"))
        St.WrapupExtensions = Value.toInt(&ok);
    else if (Name == QLatin1StringView("extensionTime"))
        St.ExtensionTime = Value.toInt(&ok);
    else if (Name == QLatin1StringView("passwordEnabled"))
        ok = OnOff(Value, St.PasswordEnabled);
    else if (Name == QLatin1StringView("casType"))
        St.CasType = Value;
    else if (Name == QLatin1StringView("telephonyResult"))
        St.TelephonyResult = Value;
    else if (Name == QLatin1StringView("timeStamp"))
        St.TimeStamp = Value;
    else if (Name == QLatin1StringView("codePage"))
        St.CodePage = Value.toInt(&ok);
    else if (Name == QLatin1StringView("keepAlive"))
        ok = OnOff(Value, St.AnswerKeepAlive);
    else if (Name == QLatin1StringView("appSrvPortNumber"))
        St.AppSrvPortNumber = Value.toInt(&ok);
    else if (Name == QLatin1StringView("appSrvPingTime"))
        St.AppSrvPingTime = Value.toInt(&ok);
    else {
        // Returns at once so that the "bad value" text below does not replace this one.
        Error = QStringLiteral("unknown setting \"%1\"").arg(Name);
        return false;
    }
    if (!ok)
        Error = QStringLiteral("bad value \"%1\" for %2").arg(Value, Name);
    // The two-argument arg above fills both places in one pass, so a "%2" inside the value is not
    // replaced.
    return ok;
}

} // namespace

// Decodes \n, \r, \t and \x with two hex digits; a backslash before another character yields that
// character, so a doubled backslash gives one. The text a\x41\n becomes the three bytes 61 41 0A
// in hex.
QByteArray UnescapeRaw(const QString& Text)
{
    const QByteArray in = Text.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        // The second test keeps a backslash at the very end as it is, since no character follows
        // it.
        if (in[i] != '\\' || i + 1 >= in.size()) {
            out.append(in[i]);
            continue;
        }
        const char c = in[++i];
        if (c == 'n')
            out.append('\n');
        else if (c == 'r')
            out.append('\r');
        else if (c == 't')
            out.append('\t');
        else if (c == 'x' && i + 2 < in.size()) {
            // i stands on the x here, and the condition made sure that two more characters exist.
            // With fewer, the last branch writes a plain x.
            bool ok = false;
            const int v = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                // One byte goes out whatever its value, so \xFF or \x00 can produce data that is
                // not ordinary text.
                out.append(char(v));
                i += 2;
            } else {
                // Not hex digits: the escape stays as written, and the characters after it are
                // copied by the next rounds.
                out.append("\\x");
            }
        } else
            out.append(c);
    }
    return out;
}

bool LoadScenario(TCcServer& Server, const QString& Text, quint16& Port, QString& Error)
{
    Port = 0;
    // Starting from the current settings lets names that the scenario does not mention keep their
    // values. Code that asks the server for its settings while lines are being read still sees the
    // old ones.
    TCcSettings st = Server.Settings();
    const QStringList lines = Text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        // Trimming also removes the carriage return of Windows line ends. A # starts a comment
        // only at the beginning of a line; elsewhere it is content, as in "dropCall#2".
        QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QString err;
        const QString key = TakeWord(line);
        bool ok = true;
        if (key == QLatin1StringView("port")) {
            const int p = line.toInt(&ok);
            ok = ok && p >= 0 && p < 65536;
            Port = static_cast<quint16>(p);
            if (!ok)
                err = QStringLiteral("bad port");
        } else if (key == QLatin1StringView("user")) {
            // Split at spaces, so neither name nor password can contain one. Without a third word
            // the result is "ok".
            const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            ok = w.size() == 2 || w.size() == 3;
            if (ok)
                Server.AddUser(TCcUser{w[0], w[1], w.size() == 3 ? w[2] : QStringLiteral("ok")});
            else
                err = QStringLiteral("user takes a name, a password and optionally a result");
        } else if (key == QLatin1StringView("set")) {
            const QString name = TakeWord(line);
            ok = ApplySet(st, name, line, err);
        } else if (key == QLatin1StringView("reply")) {
            const QString id = TakeWord(line);
            ok = !id.isEmpty() && !line.isEmpty();
            if (ok)
                Server.SetReply(id, line);
            else
                err = QStringLiteral("reply takes an identifier and a message text");
        } else if (key == QLatin1StringView("on")) {
            // "on dropCall#2 ...": the action runs at the second "dropCall" only.
            QString id = TakeWord(line);
            // Zero stands for no count, in which case the action runs each time.
            int nth = 0;
            if (const qsizetype hash = id.indexOf(QLatin1Char('#')); hash >= 0) {
                nth = id.mid(hash + 1).toInt(&ok);
                id.truncate(hash);
                if (!ok || nth < 1) {
                    err = QStringLiteral("on IDENTIFIER#N takes a count from 1");
                    ok = false;
                    // ok is assigned anew below, so clearing the identifier is what makes the line
                    // fail there, before ParseAction could overwrite err.
                    id.clear();
                }
            }
            TCcAction action;
            ok = !id.isEmpty() && ParseAction(Server, line, action, err);
            // Copies of the action share one counter through the shared pointer, and the atomic
            // counts correctly from several threads. With nth 2 the first call makes it 1 and does
            // nothing, the second makes it 2 and runs, the third makes it 3 and does nothing. The
            // count belongs to the line, not to a session.
            if (ok && nth > 0)
                action = [seen = std::make_shared<std::atomic<int>>(0), nth, once = std::move(action)](TCcSession& S) {
                    if (++*seen == nth)
                        once(S);
                };
            if (ok)
                Server.On(id, std::move(action));
        } else if (key == QLatin1StringView("after")) {
            const int ms = TakeWord(line).toInt(&ok);
            TCcAction action;
            // A bad delay skips ParseAction and leaves err empty, which selects the general
            // message below; otherwise the more exact message from ParseAction is kept.
            ok = ok && ms >= 0 && ParseAction(Server, line, action, err);
            if (ok)
                Server.After(ms, std::move(action));
            else if (err.isEmpty())
                err = QStringLiteral("after takes milliseconds and an action");
        } else if (key == QLatin1StringView("attribute")) {
            TCcDirectory* directory = TCcDirectory::Of(Server);
            // Declarations in one statement are initialised left to right, so the words come off
            // in this order. What remains in line is the value and may be empty.
            const QString source = TakeWord(line), id = TakeWord(line), name = TakeWord(line);
            if (!directory)
                err = QStringLiteral("attribute needs the server's directory");
            else if (name.isEmpty())
                err = QStringLiteral("attribute takes a source, a record id, a key and optionally a value");
            ok = directory && !name.isEmpty() && directory->SetAttribute(source, id, name, line, err);
        } else if (key == QLatin1StringView("opmsg")) {
            TCcDirectory* directory = TCcDirectory::Of(Server);
            const QString id = TakeWord(line), changer = TakeWord(line);
            if (!directory)
                err = QStringLiteral("opmsg needs the server's directory");
            ok = directory && directory->AddAgentOperatorMessage(id, changer, line, err);
        } else if (key == QLatin1StringView("presence")) {
            // Now: the pushes go to the current connection, if any.
            TPresenceLine p;
            ok = ParsePresence(line, p, err)
                 && ApplyPresence(Server, p, [&Server](const QString& T) { Server.Send(T); }, err);
        } else if (key == QLatin1StringView("contacts") || key == QLatin1StringView("script")
                   || key == QLatin1StringView("spelling")) {
            ok = ParseContactLine(Server, key, line, err);
        } else if (key == QLatin1StringView("mail")) {
            ok = ParseMailLine(Server, line, err);
        } else if (key == QLatin1StringView("waitinglists") || key == QLatin1StringView("servicedomains")) {
            ok = ParseWaitingModelLine(Server, key, line, err);
        } else if (key == QLatin1StringView("dialer")) {
            ok = ParseDialerLine(Server, line, err);
        } else {
            ok = false;
            err = QStringLiteral("unknown keyword \"%1\"").arg(key);
        }
        if (!ok) {
            // The index counts from 0, the message from 1. Lines before the bad one have already
            // reached the server; only the collected settings are discarded.
            Error = QStringLiteral("line %1: %2").arg(n + 1).arg(err);
            return false;
        }
    }
    // Reached only when each line was accepted, so the settings change together or not at all.
    Server.SetSettings(st);
    return true;
}

bool LoadScenarioFile(TCcServer& Server, const QString& FileName, quint16& Port, QString& Error)
{
    QFile f(FileName);
    // Port keeps its old value on this path, because LoadScenario, which resets it to 0, is not
    // called.
    if (!f.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("cannot read %1").arg(FileName);
        return false;
    }
    return LoadScenario(Server, QString::fromUtf8(f.readAll()), Port, Error);
}

} // namespace ccsim
