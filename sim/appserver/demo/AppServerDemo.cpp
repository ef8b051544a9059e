// ixo-appserver-demo: connects the agent's application-server connection to a running
// ixo-sim-appserver, registers, pings and opens a dataset, printing each step.
#include "QxCommon/QxUtilsU.h"
#include "QxCommon/md5.h"
#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/model/AreaU.h"
#include "agent/model/ServicesU.h"
#include "agent/model/WorkLevelU.h"

#include "agent/mail/MailAccountAddressListU.h"
#include "agent/mail/MailDocumentViewU.h"
#include "agent/mail/MailLoaderU.h"
#include "agent/mail/MailMimeU.h"
#include "platform/richedit/Rtf.h"
#include "testsupport/BuildTree.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>

namespace {

// Drives one client session against an application server from the command line and prints the
// outcome of its steps. The control path is linear: connecting yields the server's time stamp, the
// stamp goes into the registration digest, and the ping, the phonebook, the agent model and the
// mail round trip follow on the same run. The model and mail steps depend on shared state, the
// installed session facts, which supply the agent's name and area and so have to be in place
// before them. The small text helpers only turn lists and trees into printable lines.
void Say(const QString& Text)
{
    std::printf("%s\n", qPrintable(Text));
    std::fflush(stdout);
}

// The session facts of the demo's agent: its name and area from the command line, no settings.
class TDemoSession final : public IAgentSessionFacts {
public:
    TDemoSession(QString User, QString Area) : FUser(std::move(User)), FArea(std::move(Area)) {}
    QString UserName() const override { return FUser; }
    QString OrgAreaName() const override { return FArea; }
    // Answers nullopt whatever name is asked for, so a caller has to manage without a configured
    // value.
    std::optional<QString> ClientConfiguration(const QString&) const override { return std::nullopt; }

private:
    QString FUser;
    QString FArea;
};

// Joins the objects' database names with commas, for example "A, B" for two objects. An empty list
// gives "-", so that the labelled places in the printed lines are never blank.
QString Names(TQxObjectList& List)
{
    QStringList out;
    for (TQxObject* o : List)
        out << o->DBName();
    return out.isEmpty() ? QStringLiteral("-") : out.join(QStringLiteral(", "));
}

// The agent's own area, the services and the custom work levels, as the agent model loads them.
void ShowAgentModel()
{
    // The area is looked up by the session's area name, so main must have installed the session
    // facts before this runs.
    auto area = TOrgArea::CreateFromDB(SessionOrgAreaName());
    Say(QStringLiteral("demo: area %1").arg(area->DBName()));
    for (int i = 0; i < area->SubAreaList().Count(); ++i) {
        TSubArea* s = area->SubArea(i);
        Say(QStringLiteral("  %1: groups %2; skills %3; domains %4")
                .arg(s->GuiName(), Names(s->Groups()), Names(s->Skills()), Names(s->Domains())));
    }
    // Objects without a sub-area are reached through their own accessor and not by an index of the
    // loop above, hence the separate line in the same format.
    TSubArea* none = area->NoSubArea();
    Say(QStringLiteral("  %1: groups %2; skills %3; domains %4")
            .arg(none->GuiName(), Names(none->Groups()), Names(none->Skills()), Names(none->Domains())));
    auto services = TServicesList::CreateFromDB(true);
    Say(QStringLiteral("demo: %1 services").arg(services->Count()));
    for (int i = 0; i < services->Count(); ++i)
        Say(QStringLiteral("  %1: %2").arg(services->Service(i)->DBName(), services->Service(i)->GuiName()));
    auto levels = TCustomWorkLevelList::CreateFromDb();
    Say(QStringLiteral("demo: %1 custom work levels").arg(levels->Count()));
    for (int i = 0; i < levels->Count(); ++i) {
        TCustomWorkLevel* w = levels->WorkLevel(i);
        // This string list hides the outer services list inside the loop body; it collects one
        // "service=level" text for each service of the work level.
        QStringList services;
        for (TQxObject* s : w->AssociatedServices())
            services << s->DBName() + QLatin1Char('=') + w->GetServiceLoginLevel(s->DBName());
        Say(QStringLiteral("  %1 (%2): %3")
                .arg(w->GuiName(), WorkLevelToString(w->WorkLevel()),
                     services.isEmpty() ? QStringLiteral("no services") : services.join(QStringLiteral(", "))));
    }
}

// Renders a tree of mail parts recursively as one line. A node without "parts" is a leaf and gives
// just its type, which ends the recursion. A multipart/mixed node holding text/plain and
// application/pdf becomes "multipart/mixed[text/plain, application/pdf]"; a node with an empty
// "parts" array still gets its brackets.
QString Shape(const QJsonObject& Node)
{
    QString s = Node[QStringLiteral("type")].toString();
    if (!Node.contains(QStringLiteral("parts")))
        return s;
    QStringList parts;
    for (const QJsonValue& p : Node[QStringLiteral("parts")].toArray())
        parts << Shape(p.toObject());
    return s + QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The agent's sender addresses, and a rich mail with an attachment composed, checked by Python's
// reader and read back as a mail panel reads it.
bool ShowMail()
{
    TMailAccountAddressList accounts;
    const TStringList* all = accounts.GetForAccount(QString());
    Say(QStringLiteral("demo: sender addresses: %1").arg(all->ToStringList().join(QStringLiteral(", "))));
    // Each entry pairs an account name with a string list kept as its object. The static_cast is
    // not checked at run time, so it relies on the objects being TStringList.
    for (int i = 0; i < accounts.Count(); ++i)
        Say(QStringLiteral("  account %1: %2")
                .arg(accounts[i], static_cast<TStringList*>(accounts.Objects(i))->ToStringList().join(QStringLiteral(", "))));

    // The folder and its files are deleted when this object is destroyed, on every way out of the
    // function. It therefore has to live until the mail is composed and Python has read the file.
    QTemporaryDir dir;
    const QString offer = dir.filePath(QStringLiteral("offert.pdf"));
    {
        // The inner block closes the file, which flushes its bytes to disk before the path is
        // handed on as an attachment.
        QFile f(offer);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("%PDF-1.4 demo offer\n");
    }
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat blue;
    blue.setForeground(QColor(0, 0, 200));
    c.insertText(QStringLiteral("Hej Karl,"));
    c.insertBlock();
    // Each run gets its own format because insertText without one continues with the format at the
    // cursor. That keeps this run plain and stops the blue run from also turning bold.
    c.insertText(QStringLiteral("här kommer "), QTextCharFormat());
    c.insertText(QStringLiteral("offerten"), bold);
    c.insertText(QStringLiteral(" på 1 200 \u20ac."), blue);
    TOutgoingMail mail;
    const TStringList* support = accounts.GetForAccount(QStringLiteral("support"));
    // The lookup may give a null pointer or an empty list; both are tested before Strings(0) is
    // read, and a fixed example address takes over.
    mail.From = QStringLiteral("Kundtjänst <%1>").arg(support && support->Count() ? support->Strings(0) : QStringLiteral("support@example.com"));
    mail.To = QStringLiteral("\"Kund, Karl\" <karl@example.org>");
    mail.Subject = QStringLiteral("Ditt ärende 42");
    mail.SenderAgent = SessionUserName();
    mail.XMailer = QStringLiteral("Vazad, 1.0.0.0");
    mail.Format = mfRTF;
    // Both bodies come from the same document, so the plain text and the rich text carry the same
    // words.
    mail.PlainText = doc.toPlainText();
    mail.Rtf = WriteRtf(doc);
    mail.Date = QDateTime::currentDateTime();
    mail.Attachments = {{offer, QString(), QStringLiteral("offert.pdf")}};
    const QByteArray bytes = ComposeMimeText(mail);
    const QString eml = dir.filePath(QStringLiteral("mail.eml"));
    {
        // Closed at the end of the block, so the whole mail is on disk before the Python process
        // opens it by name.
        QFile f(eml);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(bytes);
    }
    Say(QStringLiteral("demo: composed a rich mail with an attachment, %1 bytes").arg(bytes.size()));

    QProcess py;
    py.start(QStringLiteral("python3"), {ixotest::inBuild(QStringLiteral(MAIL_CHECK_SCRIPT)), eml});
    // waitForFinished is false if Python cannot be started or needs more than 60 seconds, and then
    // the exit code is not looked at. A process still running at the return is killed when py is
    // destroyed.
    if (!py.waitForFinished(60000) || py.exitCode() != 0) {
        Say(QStringLiteral("demo: Python's reader failed: ") + QString::fromUtf8(py.readAllStandardError()));
        return false;
    }
    const QJsonObject checked = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    Say(QStringLiteral("demo: Python's email package reads %1, defects: %2")
            .arg(Shape(checked[QStringLiteral("tree")].toObject()))
            .arg(checked[QStringLiteral("defects")].toArray().isEmpty() ? QStringLiteral("none") : QStringLiteral("some")));
    if (!checked[QStringLiteral("defects")].toArray().isEmpty())
        return false;

    // The view is declared before the panel that is built on it, so it is destroyed after the
    // panel.
    TDocumentMailView view;
    TMailPanelCore panel(view);
    // fromLatin1 turns each byte into one character of the same value, 0xE4 into U+00E4 for
    // instance, so no byte is changed or lost before the mail's own encodings are interpreted.
    panel.SetMimeText(QString::fromLatin1(bytes));
    Say(QStringLiteral("demo: read back: subject \"%1\", from %2, to %3").arg(view.Subject, view.From, view.To));
    for (const auto& item : view.Items)
        Say(QStringLiteral("  attachment %1, %2 bytes, stored in the panel's private folder")
                .arg(QFileInfo(item.Path).fileName())
                .arg(item.Size));
    Say(QStringLiteral("  body: %1").arg(view.Text().replace(QLatin1Char('\n'), QStringLiteral(" / "))));
    Say(QStringLiteral("  format: %1 (the mail has files, so its plain part shows; \"original.html\" kept)")
            .arg(MailFormatToStr(panel.FFormat)));
    return true;
}

} // namespace

// Returns 0 only when the run reaches the end; a failed connect, dataset, model load or mail check
// returns 1.
int main(int argc, char** argv)
{
    // A GUI application object is needed, although no window is shown, because the mail step uses
    // fonts and a text document.
    QGuiApplication app(argc, argv);
    QCommandLineParser cl;
    cl.addHelpOption();
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Server host."), QStringLiteral("host"),
                                  QStringLiteral("localhost"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Server port."), QStringLiteral("port"));
    const QCommandLineOption ca(QStringLiteral("ca"), QStringLiteral("Certificate to trust (PEM)."),
                                QStringLiteral("file"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Agent name."), QStringLiteral("name"),
                                  QStringLiteral("agent1"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Agent password."),
                                      QStringLiteral("text"), QStringLiteral("secret"));
    const QCommandLineOption area(QStringLiteral("area"), QStringLiteral("The agent's organisation area."),
                                  QStringLiteral("name"), QStringLiteral("Root"));
    cl.addOptions({host, port, ca, user, password, area});
    // process ends the program itself for --help and for options it does not know, so the code
    // below sees only a valid command line.
    cl.process(app);

    int lost = 0;
    // The handler counts shutdown messages into lost, which it holds by reference; lost is
    // therefore declared first and outlives the window. The connection below gets this window's
    // handle, so the window must in turn outlive the connection.
    winmsg::TMessageWindow mainWindow([&lost](winmsg::UINT Msg, winmsg::WPARAM, winmsg::LPARAM) {
        if (Msg == winmsg::WM_QXSHUTDOWN)
            ++lost;
    });
    TAppSrvConn conn(mainWindow.Handle());
    // The present settings are copied, changed only where --ca was given, and written back. This
    // happens before connecting and before UsesTls is asked for the printed line.
    appserver::TTransportSettings transport = conn.DM().scktConnQxAppSrv.TransportSettings();
    if (cl.isSet(ca))
        transport.CaCertificates = QSslCertificate::fromPath(cl.value(ca), QSsl::Pem);
    conn.DM().scktConnQxAppSrv.SetTransportSettings(transport);

    const QString address = cl.value(host);
    const int p = cl.value(port).toInt();
    Say(QStringLiteral("demo: connecting to %1:%2 (%3)")
            .arg(address)
            .arg(p)
            .arg(conn.DM().scktConnQxAppSrv.UsesTls() ? QStringLiteral("TLS, server certificate verified")
                                                      : QStringLiteral("plain TCP")));
    QString stamp;
    // A failed connect can show itself in two ways, a false result or an exception, and both end
    // the run.
    try {
        if (!conn.ConnectToAppSrv(address, p, stamp)) {
            Say(QStringLiteral("demo: connect refused"));
            return 1;
        }
    } catch (const Exception& e) {
        Say(QStringLiteral("demo: ") + e.Message());
        return 1;
    }
    Say(QStringLiteral("demo: connected, server time stamp %1").arg(stamp));

    // The registration digest: MD5 over the Latin-1 bytes of password and time stamp.
    const QString digest = TMD5::CreateKey(UnicodeToCodePage(cl.value(password) + stamp, 28591));
    QString word;
    // digest is const, so a changeable copy is passed as the by-reference argument.
    QString digestArg = digest;
    const int status = conn.GetAppSrv().Call(
        QStringLiteral("Register4"),
        {cl.value(user), appserver::TArg::Ref(digestArg), QString(), QString(), QString(), QString(),
         appserver::TArg::Out(word)});
    Say(QStringLiteral("demo: Register4 %1 -> status %2, \"%3\"").arg(cl.value(user)).arg(status).arg(word));

    // The outcome of the ping is read from lost and not from a return value. Events are processed
    // first so that a queued shutdown message reaches the window before the counter is tested.
    conn.Ping();
    QCoreApplication::processEvents();
    Say(lost == 0 ? QStringLiteral("demo: ping ok") : QStringLiteral("demo: ping failed, connection lost"));

    try {
        appserver::TClientDataSet& ds = conn.PhonebookGetByCurrent(cl.value(user));
        Say(QStringLiteral("demo: %1 opened, %2 rows").arg(ds.Name()).arg(ds.RecordCount()));
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QStringList cells;
            for (int i = 0; i < ds.FieldCount(); ++i)
                cells << ds.Fields(i).FieldName() + QLatin1Char('=') + ds.Fields(i).AsString();
            Say(QStringLiteral("  ") + cells.join(QStringLiteral(", ")));
        }
    } catch (const Exception& e) {
        Say(QStringLiteral("demo: opening the dataset failed: ") + e.Message());
        return 1;
    }
    TDemoSession session(cl.value(user), cl.value(area));
    // Only a pointer is handed over, so session has to stay alive while it is installed.
    SetAgentSessionFacts(&session);
    try {
        ShowAgentModel();
        if (!ShowMail())
            return 1;
    } catch (const Exception& e) {
        Say(QStringLiteral("demo: loading the agent model failed: ") + e.Message());
        return 1;
    }
    // Withdrawn while session still exists, before the locals of main are destroyed.
    SetAgentSessionFacts(nullptr);
    conn.DisconnectFromAppSrv();
    Say(QStringLiteral("demo: disconnected"));
    return 0;
}
