// Tessaly as its user meets it: the program's entry on temporary hives, driven by object names,
// the result read back by other processes.
#include "config-utility/tests/TessalyFixture.h"

#include "config-utility/ConfigConstantsU.h"
#include "config-utility/TessalyStart.h"
#include "testsupport/BuildTree.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStringDecoder>
#include <QTest>

using namespace tessalytest;
using namespace tessaly;

namespace {

// Searches all descendants of Top by object name and type. A miss is reported with the name and
// returned as nullptr, because the fatal ASSERT macros cannot be used in a function that returns a
// value.
template <class T>
T* Find(QWidget* Top, const char* Name)
{
    T* w = Top->findChild<T*>(QLatin1String(Name));
    EXPECT_NE(w, nullptr) << Name;
    return w;
}

// TessalyMain creates the window itself, so the tests have to look for it among the application's
// top-level windows. One that exists but is not yet shown does not count.
TMainFrm* MainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<TMainFrm*>(w); m && m->isVisible())
            return m;
    return nullptr;
}

// Runs Script once the main window shows inside the program's own loop.
void WhenMainShows(std::function<void(TMainFrm&)> Script)
{
    // Polls every 5 ms. The caller starts it before TessalyMain, and the timeouts arrive once an
    // event loop runs.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, Script] {
        if (TMainFrm* m = MainWindow()) {
            // Stopped before the script runs: the script opens modal dialogs with their own event
            // loops, and a further timeout there would start it a second time.
            timer->stop();
            timer->deleteLater();
            Script(*m);
        }
    });
    timer->start();
}

// Reads the key through the registry tool in a process of its own, so what is compared is what was
// really stored and not this process's view. The tool writes UTF-16LE to standard output.
QString Export(const QString& Key)
{
    QProcess p;
    p.start(ixotest::inBuild(QStringLiteral(IXO_REG_TOOL)), {QStringLiteral("export"), Key, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringDecoder utf16(QStringDecoder::Utf16LE);
    QString text = utf16(p.readAllStandardOutput());
    // A byte order mark still present is dropped and line ends become LF, the form in which the
    // expected text is compared.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// The file is opened without text translation, so its line ends count in the comparison and have
// to be LF.
QString Golden(const char* Name)
{
    QFile f(ixotest::inBuild(QStringLiteral(TESSALY_TEST_DATA)) + QLatin1Char('/') + QLatin1String(Name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << Name;
    return QString::fromUtf8(f.readAll());
}

// The export with what varies from run to run put in words.
QString Normalised(QString Text, const QString& Temp)
{
    // The pattern demands eight digits, a space and a time such as 09:05:07. A stamp of any other
    // form is left in place and makes the comparison fail.
    Text.replace(QRegularExpression(QStringLiteral("\"LatestUpdate\"=\"\\d{8} \\d\\d:\\d\\d:\\d\\d\"")),
                 QStringLiteral("\"LatestUpdate\"=\"<yyyymmdd hh:nn:ss>\""));
    // Here any quoted text is accepted; only the presence of the value is checked.
    Text.replace(QRegularExpression(QStringLiteral("\"LatestSyncToLocalMachine\"=\"[^\"]*\"")),
                 QStringLiteral("\"LatestSyncToLocalMachine\"=\"<stamp>\""));
    Text.replace(Temp, QStringLiteral("<tmp>"));
    return Text;
}

// Adds nothing to the fixture but gives these tests a suite name of their own.
class TessalyEndToEnd : public TessalyTest {};

// Two program runs share the same hives. In the first an administrator sets up the machine's
// settings through the widgets; in the second an ordinary user starts and gets a copy. After each
// run the stored key is exported and compared with an expected file.
TEST_F(TessalyEndToEnd, GlobalConfigurationThenThePersonalCopy)
{
    // The fixture has made the default log folder; removing it makes the program ask whether to
    // create it.
    QDir(FDir.path(QStringLiteral("data/Ixo"))).removeRecursively();
    QDir().mkpath(FDir.path(QStringLiteral("rules")));
    QFile rule(FDir.path(QStringLiteral("rules/pop.js")));
    ASSERT_TRUE(rule.open(QIODevice::WriteOnly));
    rule.close();
    // The chooser shows only to an administrator.
    System.Admin = true;
    ModalSteps steps;
    // The chooser: both sides empty; the machine's settings.
    steps.Add([](QDialog* D) {
        auto* c = qobject_cast<TFormChooseMode*>(D);
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->cggConfConn->Cells(0, 1).isEmpty());
        c->rbLocalMachine->click();
        c->btnOK->click();
    });
    Dialogs.QueueAnswer(true); // create the missing log folder
    bool scripted = false;
    // The script runs inside the TessalyMain call below, so capturing this function's locals by
    // reference is sound.
    WhenMainShows([&](TMainFrm& w) {
        scripted = true;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Global settings for 'host1'"));
        EXPECT_TRUE(QFileInfo(FDir.path(QStringLiteral("data/Ixo"))).isDir());
        auto* btnNew = Find<QPushButton>(&w, "btnNewConnection");
        for (const char* name : {"Main", "Backup"}) {
            Dialogs.QueueInput(QString::fromUtf8(name));
            btnNew->click();
        }
        // "MAIN" clashes with "Main", after which the program asks for a name again; the second
        // queued answer cancels that, so one click uses up both.
        Dialogs.QueueInput(QStringLiteral("MAIN"));
        Dialogs.QueueInput(QString(), false);
        btnNew->click();
        EXPECT_TRUE(Dialogs.Texts().contains(sConnectionExists));
        auto* grid = Find<TQxGridFrame>(&w, "cggConnections");
        grid->SelectRow(1); // Main
        ASSERT_EQ(w.SelectedConnection()->Name(), QStringLiteral("Main"));
        // Steps are queued before the click, because the click returns only after the modal dialog
        // has closed. Port -1 leaves the port field at its preset value.
        steps.Add(EndPoint(QStringLiteral("srv1"), -1));
        Find<QPushButton>(&w, "btnNewConnAddress")->click();
        // "SRV1" is refused because of "srv1" and the dialog shows again, so a single click takes
        // this step and the next.
        steps.Add(EndPoint(QStringLiteral("SRV1"), 15000));
        steps.Add(EndPoint(QStringLiteral("srv2"), 15000));
        Find<QPushButton>(&w, "btnNewConnAddress")->click();
        steps.Add(EndPoint(QStringLiteral("srv3"), 16000));
        Find<QPushButton>(&w, "btnNewConnAddress")->click();
        // Row 3 is the third end point, srv3, whose port then changes from 16000 to 16001.
        Find<TQxGridFrame>(&w, "cggDetails")->SelectRow(3);
        steps.Add(EndPoint(QStringLiteral("srv3"), 16001));
        Find<QPushButton>(&w, "btnChangeConnAddress")->click();
        // No step is left over, so each expected dialog did show, the repeated one included.
        EXPECT_EQ(steps.Left(), 0);
        Find<QRadioButton>(&w, "rbClientbasedCTI")->click();
        auto* provider = Find<QComboBox>(&w, "cbTAPIProvider");
        provider->setCurrentIndex(provider->findText(QStringLiteral("Cisco IP")));
        // Setting the index from code does not emit activated, which a user's choice would, so it
        // is emitted by hand.
        Q_EMIT provider->activated(provider->currentIndex());
        Find<QLineEdit>(&w, "edtLocationName")->setText(QStringLiteral("Floor 1"));
        Find<QLineEdit>(&w, "edtCompanyName")->setText(QStringLiteral("Acme"));
        Find<QCheckBox>(&w, "chBypassProxy")->click();
        Find<QRadioButton>(&w, "rbNoSave")->click();
        Find<TDirectoryListBox>(&w, "dlbVistrel")->SetDirectory(FDir.path(QStringLiteral("rules")));
        Find<TFileListBox>(&w, "flbVistrel")->setCurrentRow(0);
        EXPECT_EQ(Find<QLineEdit>(&w, "edtVistrel")->text(), FDir.path(QStringLiteral("rules/pop.js")));
        // The row is looked up by the connection object, so this does not depend on where the grid
        // puts "Backup".
        grid->SelectRow(grid->RowOf(w.Connections()->FindByName(QStringLiteral("Backup"))));
        Find<QRadioButton>(&w, "rbLightMode")->click();
        Find<QPushButton>(&w, "btnSetDefaultConnection")->click();
        Find<QSpinBox>(&w, "sedLogSize")->setValue(1000);
        Find<QSpinBox>(&w, "sedNoOfLogFiles")->setValue(3);
        Find<QComboBox>(&w, "cbLogLevel")->setCurrentIndex(1);
        EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" *")));
        // The key press reaches the save shortcut only while the window is active.
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        // The title without the trailing " *" shows that the save went through; quitting then has
        // no unsaved changes.
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Global settings for 'host1'"));
        Find<QAction>(&w, "actQuit")->trigger();
    });
    char arg0[] = "tessaly";
    char* argv[] = {arg0, nullptr};
    EXPECT_EQ(TessalyMain(1, argv, &System), 0);
    // Had the main window not shown, none of the checks in the script would have run and the test
    // would say nothing.
    ASSERT_TRUE(scripted);
    const QString temp = FDir.path();
    EXPECT_EQ(Normalised(Export(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Ixo")), temp), Golden("global.reg"));

    // A user's first start copies the machine's settings, without the proxy bypass.
    System.Admin = false;
    // No chooser step is queued for this run; a modal dialog that did show would be rejected by
    // the step runner.
    WhenMainShows([](TMainFrm& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Personal settings for 'agent1'"));
        EXPECT_EQ(w.Connections()->Count(), 2);
        w.close();
    });
    EXPECT_EQ(TessalyMain(1, argv, &System), 0);
    EXPECT_EQ(Normalised(Export(QStringLiteral("HKEY_CURRENT_USER\\Software\\Ixo")), temp), Golden("personal.reg"));
}

// Saves two distinguishable sets in turn while another process keeps reading. All names in a set
// start with the same letter, so a read that mixes two saves can be told from a whole one.
TEST_F(TessalyEndToEnd, AnotherProgramReadsOnlyWholeSetsWhileSavesAlternate)
{
    ASSERT_TRUE(Start());
    auto fill = [&](QChar Set) {
        TQxConnections* list = Window->Connections();
        // The grid finds its rows by connection object, so it is emptied before those connections
        // are freed.
        Window->cggConnections->Clear();
        while (list->Count() > 0)
            list->Delete(list->GetItem(0));
        for (int i = 0; i < 200; ++i) {
            // The number is padded to three digits, giving a000 to a199 or b000 to b199. Each
            // connection gets four end points, such as a-ep0 with port 14711 up to a-ep3 with port
            // 14714.
            auto c = std::make_unique<TQxConnection>(QStringLiteral("%1%2").arg(Set).arg(i, 3, 10, QLatin1Char('0')));
            for (int e = 0; e < 4; ++e)
                c->AddDetails(QStringLiteral("%1-ep%2").arg(Set).arg(e), 14711 + e);
            c->DnStorage = QStringLiteral("current_user");
            list->Add(std::move(c));
        }
        // The model was changed directly and not through the widgets, so the window has to be told
        // that there is something to save.
        Window->SetTouched(true);
        ASSERT_TRUE(Window->SaveSettings());
    };
    // One whole set is stored before the reader starts, so it does not meet an empty hive.
    fill(QLatin1Char('a'));
    QProcess reader;
    reader.start(ixotest::inBuild(QStringLiteral(TESSALY_SET_READER)), {QStringLiteral("4"), QStringLiteral("200"), QStringLiteral("4")});
    ASSERT_TRUE(reader.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    int saves = 0;
    // Goes on until both 3 seconds have passed and 4 saves are done; a slow machine still gets its
    // 4 saves.
    while (clock.elapsed() < 3000 || saves < 4) {
        // Set a is already stored, so the loop begins with b: saves 0, 1, 2 write b, a, b.
        fill(saves % 2 ? QLatin1Char('a') : QLatin1Char('b'));
        ++saves;
    }
    ASSERT_TRUE(reader.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(reader.readAllStandardOutput());
    // An exit code means something only after a normal exit, so a crash is checked for separately.
    EXPECT_EQ(reader.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(reader.exitCode(), 0) << out.toStdString() << reader.readAllStandardError().toStdString();
    EXPECT_TRUE(out.startsWith(QStringLiteral("reads "))) << out.toStdString();
}

// The program's command line, answered before anything starts and without a display: -h, --help
// and --version end with 0; an unknown option is named and ends the program with 2.
TEST(TessalyProgram, TheCommandLineNeedsNoDisplay)
{
    // Only the child process gets this reduced environment. Without a display or a chosen Qt
    // platform, a program that started its user interface first could not be relied on to answer.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    // The texts are searched for within the output, not compared whole, as the usage text and the
    // version line go on after them.
    const struct {
        const char* Arg;
        int Code;
        const char* Out;
        const char* Err;
    } rows[] = {
        {"-h", 0, "Usage: tessaly", ""},
        {"--help", 0, "Usage: tessaly", ""},
        {"--version", 0, "tessaly (Ixo Tessaly) ", ""},
        {"--no-such-option", 2, "", "tessaly: unknown option '--no-such-option'"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Arg);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(ixotest::inBuild(QStringLiteral(TESSALY_PROGRAM)), {QString::fromLatin1(row.Arg)});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), row.Code);
        EXPECT_TRUE(p.readAllStandardOutput().contains(row.Out));
        EXPECT_TRUE(p.readAllStandardError().contains(row.Err));
    }
}

} // namespace
