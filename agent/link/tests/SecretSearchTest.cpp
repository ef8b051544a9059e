// No secret reaches a file, whatever the server sends and however logging is set: sessions of the
// GUI port against the simulated server with the log at Debug, then every file written in the
// log folder and the settings folder is searched for the secrets of the session.
#include "agent/link/ConnectRegisterMessagesU.h"
#include "agent/link/GuiPortU.h"

#include "sim/ccserver/CcServer.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxRegistryU.h"
#include "QxCommon/md5.h"
#include "platform/registry/tests/TempHives.h"
#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace SecretSearchTestFile {

using ccsim::TCcSession;

namespace {

// Each secret is a distinctive string, so finding one in a file points to that secret and not to
// ordinary log text.
const QString Password = QStringLiteral("Pw!7q2Zr9");
const QString SsoCode = QStringLiteral("sso-5b1e0c77");
const QString CasPassword = QStringLiteral("cas-Pw-4410");
const QString LoginDtmf = QStringLiteral("98765#");

// How the server answers the registration.
enum class TReply {
    Normal,       // carries the login code
    StrayByte,    // one byte before the reply: the whole buffer is malformed
    TypeError,    // the reply breaks the model's types and is refused
    UnknownAfter, // the reply, then a message nobody knows carrying credentials
};

struct TSessionRow {
    const char* Name;
    bool Encrypted;
    TReply Reply;
    bool LogSensitive;
};

void PrintTo(const TSessionRow& Row, std::ostream* Os) { *Os << Row.Name; }

// Builds the canned registration reply. The ${result} placeholder is left in the text, as arg only
// replaces the numbered markers. A type error is made by dropping the quotes around the language
// pair, and a stray byte by putting an x before the opening brace.
QString RegisterReply(bool StrayByte, bool TypeError)
{
    return QStringLiteral("%1{[reply~ok~\"F\"]~registerAgentGUI=[(result=${result}~userName=\"agent1\"~firstName=\"Ada\""
                          "~lastName=\"Agent\"~emailAddress=\"\"~orgareaName=\"default\"~logLevelOverride=\"\""
                          "~aapPollNumber=\"555\"~aapLoginDTMF=\"%2\"~mode=tapi~pwdValidDays=30)"
                          "~<%3>~[]~[default=[<\"Stockholm\">]]~[(default=\"Default\")]]}")
        .arg(StrayByte ? QStringLiteral("x") : QString(), LoginDtmf,
             TypeError ? QStringLiteral("en~English") : QStringLiteral("\"en\"~\"English\""));
}

// An ordinary message that reaches the owner (or answers a waiting request) once everything
// before it was handled.
const QString Marker = QStringLiteral("{[reply~ok~\"F\"]~initRequest=[(result=ok~serverPingTime=30~timeoutRequestToServer=9"
                                      "~ssoLoopbackPort=0~ssoLoopbackPortSpan=0~ssoLoginTimeout=0)~<>]}");

// Gives null when the message is missing or of another type, so one assertion covers both. The
// message still belongs to the unique_ptr, which must outlive the returned pointer.
template <class T>
T* As(const std::unique_ptr<TQxMessage>& M)
{
    return dynamic_cast<T*>(M.get());
}

class SecretSearch : public testing::TestWithParam<TSessionRow> {
protected:
    // Sends a request through the port and blocks the calling thread until its reply arrives or
    // the time runs out.
    std::unique_ptr<TQxMessage> Sync(std::unique_ptr<TSyncMsg> Msg)
    {
        Msg->ReplyBox().SetTimeOut(10000); // a hang guard only
        return Owner.SendSync(std::move(Msg), Port.get());
    }

    // Takes the next message the port delivers to the owner itself, as opposed to a reply to a
    // waiting request.
    std::unique_ptr<TQxMessage> OwnerMsg()
    {
        Owner.SetTimeOut(10000);
        return Owner.WaitForMsg();
    }

    // Every file below Folder, read whole.
    static QString FilesBelow(const QString& Folder, QStringList& Names)
    {
        QString all;
        // Hidden files and subfolders are included, so that a file in an unexpected place is
        // searched too.
        QDirIterator it(Folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = it.next();
            QFile f(name);
            if (f.open(QIODevice::ReadOnly)) {
                // Only files that could be opened are listed, so the trace shows what was really
                // searched.
                Names << name;
                all += QString::fromUtf8(f.readAll());
            }
        }
        return all;
    }

    TTempHives Hives;
    ixotest::TempFolder LogDir;
    ixotest::FakeClock Clock{1000};
    ccsim::TCcServer Server;
    TQxMsgHandler Owner;
    // Declared last and so destroyed first, before the Owner it was given a pointer to, should a
    // failed assertion end the test early.
    std::unique_ptr<TGUIPort> Port;
};

TEST_P(SecretSearch, NoSecretInAnyFileWritten)
{
    const TSessionRow& row = GetParam();
    // Sets the end of sensitive logging an hour ahead, so it stays on for the whole session. The
    // secrets must stay out of the files in these rows as well.
    if (row.LogSensitive) {
        TQxRegistry reg;
        reg.SetLogSensitiveEndTime(
            QDateTime::currentDateTime().addSecs(3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        ASSERT_TRUE(reg.GetLogSensitive());
    }
    ccsim::TCcSettings settings = Server.Settings();
    settings.Encryption = row.Encrypted;
    Server.SetSettings(settings);
    Server.AddUser({QStringLiteral("agent1"), Password});
    Server.SetReply(QStringLiteral("registerAgentGUI"),
                    RegisterReply(row.Reply == TReply::StrayByte, row.Reply == TReply::TypeError));
    // Written by the server's action and read by the test thread, hence the lock around each use.
    QByteArray serverKey;
    bool registerSeen = false;
    std::mutex keyLock;
    Server.On(QStringLiteral("registerAgentGUI"), [&](TCcSession& S) {
        {
            std::lock_guard lock(keyLock);
            serverKey = S.SessionKey();
            registerSeen = true;
        }
        // The refused reply does not complete the registration, so the marker is sent to answer
        // the waiting request in its place.
        if (row.Reply == TReply::TypeError)
            S.Send(Marker);
        // Puts the secrets into a message of unknown type, where no model says which fields to
        // mask. The marker after it shows when that message has been dealt with.
        if (row.Reply == TReply::UnknownAfter) {
            S.Send(QStringLiteral("{[event~ok~\"F\"]~agentSecretsNobodyKnows=[(password=\"%1\"~ssoCode=\"%2\""
                                  "~aapLoginDTMF=\"%3\"~digits=\"%3\")]}")
                       .arg(Password, SsoCode, LoginDtmf));
            S.Send(Marker);
        }
    });
    ASSERT_TRUE(Server.Listen());

    // Declared outside the block because the search at the end needs them after the session and
    // its logger have ended.
    QString digest, wrapped;
    QByteArray key;
    {
        // Lives only in this block, so logging has ended before the files are read.
        TQxMasterLogger master(QStringLiteral("Vazad"));
        master.SetWriteLog(true);
        master.SetLoglevel(LOG_LVL_DEBUG);
        master.CreateLog(QStringLiteral("AgentGUI"))->InitLogToFile(QStringLiteral("Debug"), 2, 500, LogDir.path());
        Port = TQxThread::CreateStarted<TGUIPort>(&Owner, Clock);

        ASSERT_TRUE(As<TOpenSocketReply>(Sync(std::make_unique<TOpenSocketMsg>(QStringLiteral("127.0.0.1"), Server.Port()))));
        ASSERT_TRUE(As<MInitRequestReply>(Sync(std::make_unique<MInitRequest>(
            QStringLiteral("WS1"), QStringLiteral("agentGUI"), QStringLiteral("Vazad"), QStringLiteral("1.0"), QString()))));
        // Keeps the reply alive while connect points into it.
        auto connectMsg = Sync(std::make_unique<MConnectAgentGUIReq>());
        auto* connect = As<MConnectAgentGUIReply>(connectMsg);
        ASSERT_TRUE(connect);

        GenerateSessionKey(key);
        // The port must hold the key before the registration goes out, since that request hands
        // the same key, wrapped with the server's public key, to the other side.
        Port->SetEncryptionKey(key);
        wrapped = QString::fromLatin1(TRSACrypto(connect->PublicKey()).Encrypt(key));
        // The password is sent only as this digest over password and server time stamp, so the
        // digest is searched for as well.
        digest = TMD5::CreateKey(Password.toLatin1() + connect->TimeStamp().toLatin1());
        auto request = std::make_unique<MRegisterAgentGUIReq>(
            QStringLiteral("agent1"), digest, connect->Dn(), QStringLiteral("Stockholm"), QStringLiteral("casUser"),
            CasPassword, QStringLiteral("casDomain"), wrapped, QStringLiteral("tapi"), SsoCode, QString(), QString(), true);
        // Runs on another thread because the call blocks until the reply comes, while the
        // stray-byte case needs this thread to read the protocol error and send the marker.
        auto registered = std::async(std::launch::async, [&, r = std::move(request)]() mutable { return Sync(std::move(r)); });

        if (row.Reply == TReply::StrayByte) {
            // The whole buffer goes, with one protocol error; the marker then answers the request.
            ASSERT_TRUE(As<TProtocolErrorMsg>(OwnerMsg()));
            Server.Send(Marker);
        }
        const auto reply = registered.get();
        if (row.Reply == TReply::Normal || row.Reply == TReply::UnknownAfter) {
            auto* reg = As<MRegisterAgentGUIReply>(reply);
            ASSERT_TRUE(reg);
            // Shows that the login code really reached the client in readable form, so its absence
            // from the files means something.
            EXPECT_EQ(reg->AAPLoginDTMF(), LoginDtmf);
        } else {
            EXPECT_TRUE(As<MInitRequestReply>(reply));
        }
        // The registration was already answered here, so the marker arrives at the owner as a
        // message of its own.
        if (row.Reply == TReply::UnknownAfter) {
            EXPECT_TRUE(As<MInitRequestReply>(OwnerMsg()));
        }

        // The server took the very key the port holds; the link is encrypted as the row says. Its
        // action runs after the reply is on its way, so the reply can arrive first.
        ASSERT_TRUE(ixotest::waitFor([&] {
            std::lock_guard lock(keyLock);
            return registerSeen;
        }));
        {
            std::lock_guard lock(keyLock);
            EXPECT_EQ(serverKey.isEmpty(), !row.Encrypted);
            if (row.Encrypted) {
                EXPECT_EQ(serverKey, key);
            }
        }
        Port->Post(std::make_unique<MLogoutStatusRequest>());
        // The request was posted without waiting for a reply, so the test waits for its arrival
        // before looking at how it was sent.
        ASSERT_TRUE(Server.WaitForCount(QStringLiteral("logoutStatusRequest"), 1));
        for (const auto& r : Server.Received()) {
            if (r.Identifier == QLatin1StringView("logoutStatusRequest")) {
                EXPECT_EQ(r.Encrypted, row.Encrypted);
            }
        }

        ASSERT_TRUE(As<MUnregisterAndTerminateReply>(Sync(std::make_unique<MUnregisterAndTerminate>())));
        // Ends the port while the logger still exists, so that its last entries are written before
        // the search.
        Port.reset();
    }

    QStringList names;
    const QString files = FilesBelow(LogDir.path(), names) + FilesBelow(Hives.Folder(), names);
    SCOPED_TRACE(names.join(QLatin1Char(' ')).toStdString());
    // The log was written at Debug, the sent registration with it.
    ASSERT_TRUE(files.contains(QStringLiteral("registerAgentGUI=[(userName=\"agent1\"~password=***")));

    // The key as a decimal number in both byte orders: bytes 01 02 give 0x0102 = 258 and 0x0201 =
    // 513. A quint64 has room for eight bytes.
    quint64 be = 0, le = 0;
    for (int i = 0; i < key.size(); ++i) {
        be = (be << 8) | quint8(key[i]);
        le |= quint64(quint8(key[i])) << (8 * i);
    }
    // Besides the plain values this lists the forms in which the session key might be printed:
    // wrapped, as hex with and without blanks, and as either number.
    const QStringList secrets = {Password,
                                 digest,
                                 wrapped,
                                 QString::fromLatin1(key.toHex()),
                                 QString::fromLatin1(key.toHex().toUpper()),
                                 QString::fromLatin1(key.toHex(' ')),
                                 QString::number(be),
                                 QString::number(le),
                                 SsoCode,
                                 CasPassword,
                                 LoginDtmf};
    for (const QString& secret : secrets) {
        // An empty string is found in every text and a very short one could turn up by chance, so
        // a secret that came out too short stops the test.
        ASSERT_GE(secret.size(), 6);
        EXPECT_FALSE(files.contains(secret, Qt::CaseInsensitive)) << secret.toStdString();
    }
}

// Combines the reply kinds with plain and encrypted links and with sensitive logging off and on,
// though not in every combination.
INSTANTIATE_TEST_SUITE_P(
    Sessions, SecretSearch,
    testing::Values(TSessionRow{"Plain", false, TReply::Normal, false},
                    TSessionRow{"Encrypted", true, TReply::Normal, false},
                    TSessionRow{"PlainSensitiveLogging", false, TReply::Normal, true},
                    TSessionRow{"EncryptedSensitiveLogging", true, TReply::Normal, true},
                    TSessionRow{"PlainStrayByte", false, TReply::StrayByte, false},
                    TSessionRow{"EncryptedStrayByteInAFrame", true, TReply::StrayByte, false},
                    TSessionRow{"StrayByteSensitiveLogging", true, TReply::StrayByte, true},
                    TSessionRow{"PlainTypeError", false, TReply::TypeError, false},
                    TSessionRow{"EncryptedTypeErrorSensitiveLogging", true, TReply::TypeError, true},
                    TSessionRow{"UnknownIdentifier", true, TReply::UnknownAfter, false},
                    TSessionRow{"UnknownIdentifierSensitiveLogging", false, TReply::UnknownAfter, true}),
    [](const testing::TestParamInfo<TSessionRow>& I) { return std::string(I.param.Name); });

} // namespace

} // namespace SecretSearchTestFile
