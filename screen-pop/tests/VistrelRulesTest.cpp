// Rule files shaped like the customers' (tests/rules), each run by the real program: the pop
// object over the session bus, or a web pop through the listener. A rule file says what it is
// given ("' in: key=value") and what it leaves in the session ("' expect: name=value TypeName");
// "' pops: n" pops it n times.

#include "platform/registry/tests/TempHives.h"

#include "platform/automation/Automation.h"
#include "screen-pop/UnitQxVistrel.h"
#include "screen-pop/tests/VistrelPopHelpers.h"
#include "screen-pop/tests/VistrelProgramHelpers.h"
#include "testsupport/BuildTree.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <httplib.h>

using namespace poptest;

namespace {

const QString Program = ixotest::inBuild(QStringLiteral(VISTREL_PROGRAM));
const QString RulesDir = ixotest::inBuild(QStringLiteral(VISTREL_RULES_DIR));

// What a rule file says about itself. In keeps the file's order and any repeated key, and Pops
// stays 1 when the file has no such line.
struct TRule {
    QString File;
    QList<QPair<QString, QString>> In;
    struct TExpect {
        QString Name, Value, Type;
    };
    QList<TExpect> Expect;
    int Pops = 1;
};

// Picks out the lines that begin with one of the three markers, which the script language reads as
// comments, so the same file runs unchanged. A marker counts only at the very start of a line and
// with its exact blanks; every other line is passed over.
TRule ReadRule(const QString& File)
{
    TRule r;
    r.File = File;
    QFile f(File);
    f.open(QIODevice::ReadOnly);
    for (QString line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        // With Windows line ends the carriage return would otherwise stick to the value or type
        // name and make the comparison fail.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QStringLiteral("' in: "))) {
            const QString kv = line.mid(6);
            // Split at the first "=" only: "note=a=b" gives the key "note" and the value "a=b".
            r.In.append({kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1)});
        } else if (line.startsWith(QStringLiteral("' expect: "))) {
            const QString e = line.mid(10);
            // The name ends at the first "=" and the type starts after the last blank, so a value
            // may hold both: "who=Ann Lee String" has eq 3 and sp 11, which gives "who", "Ann Lee"
            // and "String".
            const qsizetype eq = e.indexOf(QLatin1Char('='));
            const qsizetype sp = e.lastIndexOf(QLatin1Char(' '));
            r.Expect.append({e.left(eq), e.mid(eq + 1, sp - eq - 1), e.mid(sp + 1)});
        } else if (line.startsWith(QStringLiteral("' pops: "))) {
            r.Pops = line.mid(8).toInt();
        }
    }
    return r;
}

// The language's name of the type a value arrived in.
QString TypeNameOf(const QVariant& V)
{
    // The script's Integer has 16 bits and its Long 32, hence Short and Int here. Other types keep
    // Qt's name, which then shows in the failure message.
    switch (V.typeId()) {
    case QMetaType::Short: return QStringLiteral("Integer");
    case QMetaType::Int: return QStringLiteral("Long");
    case QMetaType::Double: return QStringLiteral("Double");
    case QMetaType::Bool: return QStringLiteral("Boolean");
    case QMetaType::QString: return QStringLiteral("String");
    default: return QString::fromLatin1(V.typeName());
    }
}

QString Shown(const QVariant& V)
{
    // QVariant would write a Boolean as "true" or "false", while the expectations use the script's
    // spelling.
    if (V.typeId() == QMetaType::Bool)
        return V.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return V.toString();
}

class VistrelRulesTest : public ::testing::Test {
protected:
    // The program inherits this environment when it starts, so it must be in place before Start.
    VistrelRulesTest()
        : runtime("XDG_RUNTIME_DIR", QFile::encodeName(hives.Folder()))
        , dataHome("XDG_DATA_HOME", QFile::encodeName(hives.Path("data")))
        , platform("QT_QPA_PLATFORM", "offscreen")
    {
        port = FreePort();
    }
    // Runs before the members are destroyed, so the program has ended by the time its folders and
    // environment go.
    ~VistrelRulesTest() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

    // The settings come before the program, which must listen on this port, and the session object
    // comes last, since its server has to be on the bus by then.
    void Start(const QString& WebRule)
    {
        SetMachineSettings(port, WebRule);
        // The user's copy of the setting, as the configuration utility writes it.
        SetValue(HKEY_CURRENT_USER, QStringLiteral("VistrelConfigFile"), WebRule);
        ASSERT_TRUE(StartServingProgram(program, Program, port));
        session = automation::CreateOleObject(QString::fromLatin1(SessionParamsProgId), QString::fromLatin1(VistrelProgId));
    }

    QVariant Session(const QString& Name) { return session->Invoke(QStringLiteral("GetParamByName"), {Name}).value(0); }

    // Compares text and type separately, so a String "5" does not pass for a Long 5.
    void CheckExpectations(const TRule& R)
    {
        for (const TRule::TExpect& e : R.Expect) {
            const QVariant v = Session(e.Name);
            EXPECT_EQ(Shown(v), e.Value) << e.Name.toStdString();
            EXPECT_EQ(TypeNameOf(v), e.Type) << e.Name.toStdString();
        }
    }

    // Declared first, because the environment values below are built from its folders.
    TTempHives hives;
    ixotest::ScopedEnv runtime;
    ixotest::ScopedEnv dataHome;
    ixotest::ScopedEnv platform;
    int port = 0;
    QProcess program;
    std::unique_ptr<automation::IAutomationObject> session;
};

} // namespace

TEST_F(VistrelRulesTest, EveryRuleFileRunsThroughThePopObject)
{
    const QStringList files = QDir(RulesDir).entryList(QDir::Files, QDir::Name);
    // An empty folder would otherwise pass without running a single rule.
    ASSERT_GE(files.size(), 10);
    Start(RulesDir + QStringLiteral("/pop-event.vbs"));
    const QString progId = QString::fromLatin1(VistrelProgId);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const TRule rule = ReadRule(RulesDir + QLatin1Char('/') + name);
        ASSERT_FALSE(rule.Expect.isEmpty());
        auto pop = automation::CreateOleObject(progId);
        ASSERT_EQ(pop->Invoke("InitializePop", {rule.File}).value(0).toInt(), 0);
        for (int i = 0; i < rule.Pops; ++i) {
            // Each round starts a new pop and adds the same input again.
            ASSERT_EQ(pop->Invoke("InitNewPop", {}).value(0).toInt(), 0);
            for (const auto& [key, value] : rule.In)
                ASSERT_EQ(pop->Invoke("AddKeyValue", {key, value}).value(0).toInt(), 0);
            const QVariantList res = pop->Invoke("Pop", {"treat"});
            ASSERT_EQ(res.value(0).toInt(), 0) << res.value(1).toString().toStdString();
        }
        CheckExpectations(rule);
    }
}

TEST_F(VistrelRulesTest, WebPopsRunTheConfiguredRuleFile)
{
    // The machine's rule file of web pops, and another chosen by editing the setting between
    // two program runs.
    for (const QString& name : {QStringLiteral("pop-event.vbs"), QStringLiteral("phone-cleanup.vbs")}) {
        SCOPED_TRACE(name.toStdString());
        const TRule rule = ReadRule(RulesDir + QLatin1Char('/') + name);
        Start(rule.File);
        QStringList extra;
        // The event travels as an argument of ContactData, "answer" unless the file names one, so
        // it is kept out of the extra items.
        for (const auto& [key, value] : rule.In)
            if (key != QStringLiteral("popEvent"))
                extra << key + QLatin1Char('=') + value;
        QString event = QStringLiteral("answer");
        for (const auto& [key, value] : rule.In)
            if (key == QStringLiteral("popEvent"))
                event = value;
        httplib::Client c("127.0.0.1", port);
        const QByteArray body =
            "popString=" + QUrl::toPercentEncoding(Chunk("0", "true", Base64(ContactData("W1", event, extra))));
        httplib::Result r = c.Post("/", body.constData(), static_cast<size_t>(body.size()), "application/x-www-form-urlencoded");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        const TRule::TExpect& first = rule.Expect.first();
        // The answer to the POST does not show that the rule has run, so the session is polled.
        // The first expectation of a file used here must therefore have a value that is not empty.
        ASSERT_TRUE(ixotest::waitFor([&] { return !Session(first.Name).toString().isEmpty(); }));
        CheckExpectations(rule);
        session.reset();
        program.kill();
        program.waitForFinished(5000);
        // While the old name is still registered, the next Start could take it for the new
        // program's.
        ASSERT_TRUE(ixotest::waitFor([] { return !VistrelOnTheBus(); }));
    }
}
