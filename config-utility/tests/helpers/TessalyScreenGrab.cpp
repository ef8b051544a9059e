// Tessaly on a real X server (run under xvfb-run): grabs the screen at the mode chooser and at the
// main window with "Main" selected (its Vazad page, its Screen Pop page with the rule-file browser,
// then the log page), writes them as PNG into the folder given, and checks them for size and
// content. Exit 0 when every picture holds.
#include "config-utility/ConfigConstantsU.h"
#include "config-utility/MainForm.h"
#include "config-utility/TessalyStart.h"
#include "config-utility/TessalySystem.h"
#include "config-utility/frmChooseMode.h"

#include "QxCommon/QxDialogsU.h"
#include "gui/grid/QxGridFrameU.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>

namespace {

// Answers with fixed values, so what TessalyMain asks of it does not depend on the account or host
// the test runs under.
class AdminSystem : public ITessalySystem {
public:
    bool IsUserAdmin() override { return true; }
    QString GetComputerNameText() override { return QStringLiteral("host1"); }
    QString GetUserNameText() override { return QStringLiteral("agent1"); }
};

void WriteFile(const QString& Path, const QByteArray& Bytes)
{
    QFile f(Path);
    if (f.open(QIODevice::WriteOnly))
        f.write(Bytes);
}

// Polls until Ready holds and the window has been painted a few times, then runs Then.
void When(std::function<QWidget*()> Ready, std::function<void(QWidget*)> Then)
{
    // The timer has no parent, so it has to free itself once it has fired for good.
    auto* timer = new QTimer;
    // The callback holds copies of what it captures, so the count sits behind a shared pointer,
    // where each tick can raise it.
    auto rounds = std::make_shared<int>(0);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* w = Ready();
        if (!w || !w->windowHandle() || !w->windowHandle()->isExposed())
            return;
        // A few rounds of the loop after exposure, so the window manager-less X server shows
        // the painted window.
        if (++*rounds < 10)
            return;
        // Stopped before Then runs: Then may click or process events, and a live timer could tick
        // again in there and start the same step twice.
        timer->stop();
        timer->deleteLater();
        Then(w);
    });
    timer->start();
}

// Takes the whole screen, not just W, and saves the picture before checking it, so a picture that
// fails is still there to look at. Problem is set only when the result is false.
bool Grab(QWidget* W, const QString& Path, QString& Problem)
{
    // Lets paint events that are still queued reach the window before the screen is read.
    QApplication::processEvents();
    const QImage shot = W->screen()->grabWindow(0).toImage();
    shot.save(Path);
    const QRect frame = W->frameGeometry();
    if (shot.width() < frame.width() || shot.height() < frame.height()) {
        Problem = QStringLiteral("%1: %2x%3 smaller than the window").arg(Path).arg(shot.width()).arg(shot.height());
        return false;
    }
    QSet<QRgb> colours;
    // Only the part of the frame that lies on the screen is sampled: pixel() must not be asked for
    // a point outside the image, and the background around the window should not count as content.
    const QRect area = frame.intersected(shot.rect());
    // Every third pixel both ways, about one in nine, is enough to tell a drawn window from an
    // empty one.
    for (int y = area.top(); y <= area.bottom(); y += 3)
        for (int x = area.left(); x <= area.right(); x += 3)
            colours.insert(shot.pixel(x, y));
    // A window that was never painted shows one or two flat colours; text, borders and controls
    // bring far more than eight.
    if (colours.size() < 8) {
        Problem = QStringLiteral("%1: blank (%2 colours)").arg(Path).arg(colours.size());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tessaly_screen_grab OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QTemporaryDir dir;
    // The settings roots, the home and the data folder all point into the temporary folder. This
    // comes before the application object and TessalyMain, so neither can pick up the real user's
    // values first.
    qputenv("IXO_REGISTRY_HKLM", QFile::encodeName(dir.filePath(QStringLiteral("HKLM.reg"))));
    qputenv("IXO_REGISTRY_HKCU", QFile::encodeName(dir.filePath(QStringLiteral("HKCU.reg"))));
    qputenv("HOME", QFile::encodeName(dir.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    qunsetenv("APPDATA");
    QDir().mkpath(dir.filePath(QStringLiteral("data/Ixo")));
    // A rule-file folder with plain and hidden sub-folders for the Screen Pop page's browser.
    for (const char* sub : {"rules/Archive", "rules/.hidden", "rules/Zeta", "rules/Mixed Case"})
        QDir().mkpath(dir.filePath(QLatin1String(sub)));
    WriteFile(dir.filePath(QStringLiteral("rules/Screen.xml")), "<rules/>\n");
    WriteFile(dir.filePath(QStringLiteral("rules/other.xml")), "<rules/>\n");
    const QByteArray ruleFile = QDir::toNativeSeparators(dir.filePath(QStringLiteral("rules/Screen.xml"))).toUtf8();
    // The user's connections: "Main" is the default and has two end points, "Backup" has none. The
    // ports are hexadecimal, so 00003977 is 14711 and 00003978 is 14712.
    WriteFile(dir.filePath(QStringLiteral("HKCU.reg")),
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_CURRENT_USER\\Software\\Ixo\\Connections]\n\"DefaultConnection\"=\"Main\"\n\n"
              "[HKEY_CURRENT_USER\\Software\\Ixo\\Connections\\Backup]\n\"TAPIProvider\"=\"Light Mode\"\n\"TAPIDriver\"=\"Light Mode\"\n\n"
              "[HKEY_CURRENT_USER\\Software\\Ixo\\Connections\\Main]\n\"LocationName\"=\"Floor 2\"\n"
              "\"TAPIProvider\"=\"Cisco IP\"\n\"TAPIDriver\"=\"Cisco IP PBX Service Provider\"\n"
              "\"VistrelConfigFile\"=\"" + ruleFile + "\"\n\n"
              "[HKEY_CURRENT_USER\\Software\\Ixo\\Connections\\Main\\srv1.example.com]\n\"Port\"=dword:00003977\n\n"
              "[HKEY_CURRENT_USER\\Software\\Ixo\\Connections\\Main\\srv2.example.com]\n\"Port\"=dword:00003978\n");
    // The machine-wide side repeats "Main" and adds "Site B", a name the user's side does not
    // have.
    WriteFile(dir.filePath(QStringLiteral("HKLM.reg")),
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Ixo\\Connections\\Main]\n\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Ixo\\Connections\\Site B]\n");
    QApplication app(argc, argv);
    TQxScriptedDialogs dialogs;
    SetQxDialogs(&dialogs);
    AdminSystem system;
    bool ok = true;
    QStringList problems;
    // Set up before TessalyMain is called, because that call does not return until the program is
    // done; these steps run from timers inside its event loop.
    When(
        [] { return qobject_cast<TFormChooseMode*>(QApplication::activeModalWidget()); },
        [&](QWidget* W) {
            QString problem;
            if (!Grab(W, out + QStringLiteral("/tessaly-chooser.png"), problem)) {
                ok = false;
                problems << problem;
            }
            // The click runs the chooser's handlers at once; the wait for the main window is set
            // up after it and starts counting from there.
            qobject_cast<TFormChooseMode*>(W)->btnOK->click(); // personal settings
            When(
                [] {
                    // The main window is not modal, so it is looked for among the visible
                    // top-level windows.
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (auto* m = qobject_cast<TMainFrm*>(w); m && m->isVisible())
                            return static_cast<QWidget*>(m);
                    return static_cast<QWidget*>(nullptr);
                },
                [&](QWidget* M) {
                    auto* main = qobject_cast<TMainFrm*>(M);
                    // The row is found by way of the connection's name, so the order of the rows
                    // in the grid does not matter.
                    main->cggConnections->SelectRow(main->cggConnections->RowOf(main->Connections()->FindByName(QStringLiteral("Main"))));
                    main->pcConnectionDetails->setCurrentWidget(main->tsAgent);
                    // The Vazad page, then the Screen Pop page's rule-file browser, then the log
                    // page with its folder list, each after it has been painted.
                    auto grab = [&, main](const QString& Name) {
                        QString problem2;
                        if (!Grab(main, out + QLatin1Char('/') + Name, problem2)) {
                            ok = false;
                            problems << problem2;
                        }
                    };
                    // The lambda holds its own copy of grab, since the local one is gone when the
                    // timer fires. With main as the context object, the call is dropped if the
                    // window is destroyed first.
                    QTimer::singleShot(200, main, [&, main, grab] {
                        grab(QStringLiteral("tessaly-main.png"));
                        main->pcConnectionDetails->setCurrentWidget(main->tsVistrel);
                        QTimer::singleShot(200, main, [&, main, grab] {
                            grab(QStringLiteral("tessaly-screenpop.png"));
                            main->pcMain->setCurrentWidget(main->tsLogging);
                            QTimer::singleShot(200, main, [main, grab] {
                                grab(QStringLiteral("tessaly-log.png"));
                                // Closing the window after the last picture lets the program end,
                                // and with it the TessalyMain call below.
                                main->close();
                            });
                        });
                    });
                });
        });
    const int code = TessalyMain(argc, argv, &system);
    // Taken out again before the local dialogs object is destroyed.
    SetQxDialogs(nullptr);
    for (const QString& p : problems)
        std::fprintf(stderr, "%s\n", qPrintable(p));
    // Both have to hold: a clean exit of the program and no picture with a problem.
    return code == 0 && ok ? 0 : 1;
}
