// ixo-sim-ccclient: walks the agent's server link through the session start against a server
// (normally ixo-sim-ccserver): open the socket, initRequest, connectAgentGUI, registerAgentGUI with
// the password digest and the RSA-wrapped session key, then unregister. Prints each step. With
// --people, between registration and unregistering: a free-text search of the directory with its
// parts, a presence set on an unregistered agent with the pushed "userPresence", and an operator
// message added and read back.
#include "agent/link/ConnectRegisterMessagesU.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/link/GuiPortU.h"
#include "agent/model/OperatorMessagesU.h"
#include "agent/model/PersonU.h"

#include "QxCommon/QxObjectListU.h"

#include "QxCommon/md5.h"

#include <cstdio>
#include <cstring>

namespace {

// The text goes out as UTF-8 with a fixed prefix and a flush, so each step shows at once even when
// stdout is a pipe or a file.
void Say(const QString& Text)
{
    std::printf("client: %s\n", Text.toUtf8().constData());
    std::fflush(stdout);
}

// Returns the exit code 2 so that main can return the call itself; 1 stands for a step that
// failed.
int Usage()
{
    std::fprintf(stderr, "usage: ixo-sim-ccclient --port N [--host H] [--user U] [--password P] [--people TEXT]\n");
    return 2;
}

// The next message of the wanted class (others are dropped), or nullptr after a few waits.
template <class T>
std::unique_ptr<T> Next(TQxMsgHandler& Owner)
{
    // Each turn takes one message or runs into the owner's time-out. A null message casts to null
    // and only uses up a turn, as does a message of another class, which is destroyed at the end
    // of the turn. The loop therefore ends even if the server keeps sending other messages.
    for (int i = 0; i < 50; ++i) {
        auto m = Owner.WaitForMsg();
        if (auto* t = dynamic_cast<T*>(m.get())) {
            // Ownership moves to the returned pointer. Without the release, m would delete the
            // object at the end of the block while the caller still holds it.
            m.release();
            return std::unique_ptr<T>(t);
        }
    }
    return nullptr;
}

QString PresenceText(const TPerson& P)
{
    // A person may carry no presence at all, so the pointer is tested. Comment and stop time go
    // into one arg call, which fills both places in a single pass: a comment that itself contains
    // "%3" is printed as it stands.
    const TPresenceData* p = P.Presence();
    return p ? QStringLiteral("presence %1 \"%2\" until \"%3\"").arg(p->PresenceType()).arg(p->Comment(), p->StopTime())
             : QStringLiteral("no presence");
}

// The directory steps of the demo.
bool People(TQxMsgHandler& Owner, TGUIPort& Gui, const QString& Text)
{
    // The time-out is not put back at the end, so it still holds on Owner when main goes on to
    // unregister.
    Owner.SetTimeOut(10000);
    Say(QStringLiteral("searchUserInfoMultiText \"%1\" in the Active Directory persons").arg(Text));
    // Send returns without a reply; the answers arrive as separate messages at Owner and are
    // fetched with Next. That is why this is not a SendSync as in main: one search can be answered
    // by several messages.
    Owner.Send(std::make_unique<MSearchUserInfoMultiText>(0, QStringLiteral("agent1"), QString(), QString(), QString(),
                                                          QString(), true, false, false, QString(),
                                                          QStringLiteral("ad"), QString(), Text, std::vector<int>{1}, false),
               &Gui);
    // Runs until a part says it is the last one. A part that does not arrive ends the directory
    // steps with false, which main turns into exit code 1.
    for (bool last = false; !last;) {
        auto r = Next<MSearchResult>(Owner);
        if (!r)
            return false;
        QStringList names;
        for (int i = 0; i < r->PersonCount(); ++i)
            names << r->Person(i)->DBName() + QLatin1Char(' ') + r->Person(i)->DisplayText();
        // Count and names are those of this part, not a running total. At most five names are
        // shown: with 7 persons the first five are printed, followed by ", ...", while the count
        // still says 7.
        Say(QStringLiteral("searchResult part: source %1, %2 persons, last part %3, complete %4: %5")
                .arg(PersonSourceName(r->Source()))
                .arg(r->PersonCount())
                .arg(r->LastPart() ? QStringLiteral("yes") : QStringLiteral("no"),
                     r->ResultComplete() ? QStringLiteral("yes") : QStringLiteral("no"),
                     names.mid(0, 5).join(QStringLiteral(", ")) + (names.size() > 5 ? QStringLiteral(", ...") : QString())));
        last = r->LastPart();
    }
    Say(QStringLiteral("getUserPresence agent2, then setPresenceMsg on it (unregistered)"));
    Owner.Send(std::make_unique<MGetUserPresence>(QStringLiteral("agent"), QString(), QString(),
                                                  QStringList{QStringLiteral("agent2")}),
               &Gui);
    // The answer has to be taken before the presence is set. The pushed message is of the same
    // class, and Next could not tell the two apart if both were waiting.
    auto first = Next<MUserPresence>(Owner);
    // One agent was asked for, so exactly one person must come back; Person(0) below relies on
    // this test.
    if (!first || first->PersonCount() != 1)
        return false;
    Say(QStringLiteral("userPresence: %1 %2").arg(first->Person(0)->DBName(), PresenceText(*first->Person(0))));
    // If the server passes these values on unchanged, the pushed line ends with: presence 12 "At
    // the dentist" until "20301215 13:00:00".
    Owner.Send(std::make_unique<MSetPresenceMessage>(QStringLiteral("agent2"), 12, QStringLiteral("At the dentist"),
                                                     QStringLiteral("20301215 13:00:00")),
               &Gui);
    auto pushed = Next<MUserPresence>(Owner);
    if (!pushed || pushed->PersonCount() != 1)
        return false;
    Say(QStringLiteral("userPresence pushed: %1 %2").arg(pushed->Person(0)->DBName(), PresenceText(*pushed->Person(0))));
    Say(QStringLiteral("callStoredProc AgentOperatorMessageAdd for agent2"));
    // In parameters are given by position, so their order matters. The out parameter has a name,
    // under which its value is read from the result below.
    auto add = std::make_unique<MCallStoredProc>(QStringLiteral("AgentOperatorMessageAdd"));
    add->FRequestId = QStringLiteral("0");
    add->AddInParam(QStringLiteral("agent2"));
    add->AddInParam(QStringLiteral("Back after lunch"));
    add->AddInParam(QString());
    add->AddOutParam(QStringLiteral("message_id"), QStringLiteral("int"));
    Owner.Send(std::move(add), &Gui);
    auto sp = Next<MSpResult>(Owner);
    // Zero and positive results pass; a negative one ends the steps before the messages are read
    // back.
    if (!sp || sp->ResultCode() < 0)
        return false;
    Say(QStringLiteral("spResult: request %1, result %2, message_id %3")
            .arg(sp->RequestId())
            .arg(sp->ResultCode())
            .arg(sp->OutParams()->GetAsString(QStringLiteral("message_id"))));
    // Sent only after the result of the add has arrived, so the list is asked for once the message
    // is stored or refused.
    Owner.Send(std::make_unique<MGetOperatorMessages>(QStringLiteral("agent2"), QStringLiteral("agent"), QString(), QString()),
               &Gui);
    auto msgs = Next<MOperatorMessages>(Owner);
    if (!msgs)
        return false;
    // Only a missing reply counts as a failure here. An empty list prints nothing and the steps
    // still succeed.
    for (int i = 0; i < msgs->OperatorMessageList().Count(); ++i) {
        // The list hands out its entries as a general object type; the unchecked cast relies on it
        // holding nothing but operator messages.
        const auto* o = static_cast<const TOperatorMessage*>(msgs->OperatorMessageList().Objects(i));
        Say(QStringLiteral("operatorMessages: %1 \"%2\" by %3").arg(o->MessageId(), o->MessageText(), o->LastChangingAgentName()));
    }
    return true;
}

} // namespace

// Each step needs the one before it: the connect reply supplies the extension, the time stamp and
// the public key that the registration is built from. Returns 0 when the registration and any
// directory steps succeeded, 1 when a step failed, and 2 for wrong arguments.
int main(int argc, char** argv)
{
    QString host = QStringLiteral("127.0.0.1");
    QString user = QStringLiteral("agent1");
    QString password = QStringLiteral("secret");
    int port = 0;
    QString people;
    // Options come in pairs of name and value. A last name without a value is not looked at here
    // but caught by the parity test below: "--port 5000 --user" gives argc 4, the loop ends after
    // the port, and the even argc leads to the usage text.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--host") == 0)
            host = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strcmp(argv[i], "--port") == 0)
            port = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--user") == 0)
            user = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strcmp(argv[i], "--password") == 0)
            password = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strcmp(argv[i], "--people") == 0)
            people = QString::fromLocal8Bit(argv[i + 1]);
        else
            return Usage();
    }
    // The port has no usable default. atoi gives 0 for text that is not a number, so this also
    // refuses "--port abc".
    if (port <= 0 || argc % 2 == 0)
        return Usage();

    // Declared before the port, which is given its address, so that it is destroyed after the
    // port.
    TQxMsgHandler owner;
    auto gui = TQxThread::CreateStarted<TGUIPort>(&owner);

    auto open = owner.SendSync(std::make_unique<TOpenSocketMsg>(host, port), gui.get());
    // The cast only looks into the reply, which open keeps owning. No reply and a reply of another
    // class both give null and are reported alike; the later steps follow the same pattern.
    auto* opened = dynamic_cast<TAsyncResultMsg*>(open.get());
    Say(QStringLiteral("open socket %1:%2 -> %3").arg(host).arg(port).arg(opened ? opened->Result : QStringLiteral("no reply")));
    if (!opened || opened->Result != QLatin1StringView("ok"))
        return 1;

    auto initReply = owner.SendSync(std::make_unique<MInitRequest>(QStringLiteral("demo-workstation"),
                                                                   QStringLiteral("agentGUI"), QStringLiteral("Vazad"),
                                                                   QStringLiteral("1.0"), QString()),
                                    gui.get());
    auto* init = dynamic_cast<MInitRequestReply*>(initReply.get());
    if (!init) {
        Say(QStringLiteral("initRequest -> no reply"));
        return 1;
    }
    // The result is printed but not tested; only a missing reply ends the run at this step.
    Say(QStringLiteral("initRequest -> result %1, keep-alive every %2 s, encrypted link %3, end points %4")
            .arg(init->Result())
            .arg(init->ServerPingTime())
            .arg(init->EncryptedTCP() ? QStringLiteral("yes") : QStringLiteral("no"),
                 init->ConnectionEndPointList().ToStringList().join(QLatin1Char(' '))));

    auto connectReply = owner.SendSync(std::make_unique<MConnectAgentGUIReq>(), gui.get());
    auto* connect = dynamic_cast<MConnectAgentGUIReply*>(connectReply.get());
    if (!connect) {
        Say(QStringLiteral("connectAgentGUI -> no reply"));
        return 1;
    }
    Say(QStringLiteral("connectAgentGUI -> result %1, extension %2, time stamp %3, server key of %4 digits")
            .arg(connect->Result(), connect->Dn(), connect->TimeStamp())
            .arg(connect->PublicKey().size()));

    // The session key goes to the port first; the server gets it wrapped with its public key.
    QByteArray key;
    // The port gets the key before the register message goes out, because that message is what
    // makes it known to the server. The wipe has to wait until the key has been wrapped.
    GenerateSessionKey(key);
    gui->SetEncryptionKey(key);
    const QString wrapped = QString::fromLatin1(TRSACrypto(connect->PublicKey()).Encrypt(key));
    WipeKey(key);
    // The password comes first, then the time stamp: "secret" with the time stamp "123" is
    // digested as "secret123". The digest thus depends on the connect reply, and one made for
    // another time stamp does not match.
    const QString digest = TMD5::CreateKey(password.toLatin1() + connect->TimeStamp().toLatin1());
    Say(QStringLiteral("registerAgentGUI as %1 (password sent as its digest, session key RSA-wrapped)").arg(user));
    auto registerReply = owner.SendSync(
        std::make_unique<MRegisterAgentGUIReq>(user, digest, connect->Dn(), QStringLiteral("Stockholm"), QString(),
                                               QString(), QString(), wrapped, QStringLiteral("tapi"), QString(),
                                               QString(), QString(), false),
        gui.get());
    auto* reg = dynamic_cast<MRegisterAgentGUIReply*>(registerReply.get());
    if (!reg) {
        Say(QStringLiteral("registerAgentGUI -> no reply"));
        return 1;
    }
    QStringList areas;
    // The reply may have no area list, in which case the text stays empty. Otherwise each area is
    // printed with its locations, such as "Sales:Stockholm,Malmo".
    if (TOrgLocationList* list = reg->OrgAreas()) {
        for (int i = 0; i < list->Count(); ++i)
            areas << list->GetItem(i)->DBName() + QLatin1Char(':')
                         + list->GetItem(i)->Locations().ToStringList().join(QLatin1Char(','));
    }
    Say(QStringLiteral("registerAgentGUI -> result %1, user %2 %3, mode %4, areas %5")
            .arg(reg->Result(), reg->FirstName(), reg->LastName(), reg->Mode(), areas.join(QLatin1Char(' '))));
    // A refused registration does not end the run here: the directory steps are skipped,
    // unregister is still sent, and the exit code becomes 1.
    const bool registered = reg->Result() == QLatin1StringView("ok");
    bool peopleOk = true;
    if (registered && !people.isEmpty())
        peopleOk = People(owner, *gui, people);

    // Also sent after failed directory steps. Its result is printed but has no influence on the
    // exit code.
    auto bye = owner.SendSync(std::make_unique<MUnregisterAndTerminate>(), gui.get());
    auto* done = dynamic_cast<TAsyncResultMsg*>(bye.get());
    Say(QStringLiteral("unregister -> %1").arg(done ? done->Result : QStringLiteral("no reply")));
    return registered && peopleOk ? 0 : 1;
}
