// A look at the dialog kit and the contact-data panel, run by hand (not by ctest): the start-up
// splash with progress lines and the Cancel link, the About window with two comment lines, a
// ten-line notice, a confirmation, a balloon flipped at the screen's right edge, group boxes, the
// column chooser and a contact-data panel with missing mandatory values.
//   xvfb-run -s "-screen 0 1600x1000x24" build/agent/contactdata/dialog-gallery --shot gallery.png
#include "agent/gui/contactdata/UdataFrame.h"
#include "agent/gui/contactdata/tests/PanelHost.h"
#include "gui/dialogs/AboutForm.h"
#include "gui/grid/ColSelFormU.h"
#include "gui/dialogs/DynGroupBox.h"
#include "gui/dialogs/ExHintU.h"
#include "gui/dialogs/InformationForm.h"
#include "gui/dialogs/SplashBaseForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// Fixed to the source type inbound, which is also what the gallery's contact carries; keys of
// another type would not appear on its panel.
void Key(FakeContactMainFrm& M, const char* UdataKey, const char* Label, const char* Principle, int Rows = 1)
{
    M.AddKey(QStringLiteral("inbound"), QString::fromUtf8(UdataKey), QString::fromUtf8(Label),
             QString::fromUtf8(Principle), Rows);
}

} // namespace

// Shows every sample window at a fixed place, then runs the event loop until the user closes them
// or the picture is taken. The fake main window and agent are registered before the first window
// is made and cleared after the panel's OnDestroy. Being declared first, they also outlive the
// panel, as locals are destroyed in reverse order.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vazad"));
    QString shot;
    const QStringList args = QApplication::arguments();
    // The file name must follow the option. With "--shot gallery.png" the option is at index 1 and
    // 2 < 3 holds, so the name is taken; with "--shot" alone 2 < 2 fails and the gallery stays
    // open as if no option were given.
    if (const int i = args.indexOf(QStringLiteral("--shot")); i >= 0 && i + 1 < args.size())
        shot = args[i + 1];

    FakeContactMainFrm main;
    AcceptingContactDataAgent agent;
    main.CountsAsShown = true;
    SetMainFrm(&main);
    SetContactDataAgent(&agent);

    TSplashScreenFrm splash;
    splash.move(10, 10);
    splash.show();
    splash.SetInfoText(QStringLiteral("Connecting to the contact-centre server"),
                       QStringLiteral("Attempt 3 of 10, next in 5 seconds"));
    splash.CancelAvailable(true);

    TAppVersionInfo info = AppVersionInfo();
    info.ProductName = QStringLiteral("Vazad");
    // The separator is a backslash and the letter n, two characters and not a line break; the
    // About window is what makes two lines of it.
    info.Comments = QStringLiteral("Licensed to Example Contact Centre Ltd\\nSupport line 555 0100");
    TAboutFrm about(nullptr, info);
    about.move(410, 10);
    about.show();

    QStringList lines;
    for (int i = 1; i <= 10; ++i)
        lines << QStringLiteral("Line %1: the server's message to the agent.").arg(i);
    // The result may be null when no notice was made, so the window is moved only if there is one.
    if (TInformationFrm* notice = ShowInformation(QStringLiteral("Server message"), lines.join(QLatin1Char('\n')),
                                                  ifShowWithoutMainWindow))
        notice->move(810, 10);
    auto* confirm = new TInformationFrm;
    confirm->setWindowTitle(QStringLiteral("Confirm"));
    confirm->SetConfirmStyle(true);
    confirm->SetLines(QStringLiteral("Log out while a contact is still in wrap-up?"));
    confirm->btnCancel->show();
    confirm->move(810, 330);
    confirm->show();

    // Lives on the stack and owns the layout and both group boxes through Qt's parent links, so
    // they go with it.
    QWidget boxes;
    boxes.setWindowTitle(QStringLiteral("Group boxes"));
    auto* boxLayout = new QVBoxLayout(&boxes);
    auto* open = new TDynGroupBox(&boxes);
    open->SetCaption(QStringLiteral("Forward calls"));
    open->SetChecked(true);
    auto* openLayout = new QVBoxLayout(open);
    openLayout->addWidget(new QLabel(QStringLiteral("Forward to:"), open));
    openLayout->addWidget(new QLineEdit(QStringLiteral("555 0199"), open));
    auto* closed = new TDynGroupBox(&boxes);
    closed->SetCaption(QStringLiteral("Personal schedule"));
    auto* closedLayout = new QVBoxLayout(closed);
    closedLayout->addWidget(new QLabel(QStringLiteral("Hidden while unchecked"), closed));
    boxLayout->addWidget(open);
    boxLayout->addWidget(closed);
    // Takes up the height left over, so that the boxes stay at the top and a collapsed one leaves
    // no gap between them.
    boxLayout->addStretch(1);
    boxes.resize(300, 260);
    boxes.move(10, 430);
    boxes.show();
    // Unchecked last, when its label exists and the window is shown, so the box has content to
    // hide.
    closed->SetChecked(false);

    // The chooser frees itself when it closes: it and its columns live on the heap.
    auto* columnSet = new TQxObjectList;
    TQxObjectList& columns = *columnSet;
    // Keeps the columns in the order they are added; sorting would rearrange them by text.
    columns.SetSorted(false);
    columns.SetOwnsObjects(true);
    const char* names[] = {"Contact id", "Customer", "Phone", "Errand", "Waiting time"};
    // Runs parallel to names: entry i is the width of column i, and the loop's 5 must match the
    // length of both arrays.
    const char* widths[] = {"80", "", "120", "", "60"};
    for (int i = 0; i < 5; ++i)
        columns.Add(new TQxObject(QString::fromUtf8(widths[i]), QString::fromUtf8(names[i]), nullptr,
                                  QString::fromUtf8(names[i]), false));
    auto* chooser = new TColSelForm;
    chooser->move(330, 430);
    chooser->EditColumnSet(columns, [](TColSelForm*) {});

    // Keys, value sets and the contact must be complete before the panel's OnCreate further down,
    // which builds the editors from them.
    Key(main, "Name", "Customer", "optional");
    Key(main, "Phone", "Phone number", "mandatory");
    Key(main, "Colour", "Product colour", "mandatory");
    Key(main, "Size", "Size", "optional");
    Key(main, "Notes", "Notes from the customer about the delivery", "optional", 2);
    Key(main, "Id", "Customer id", "locked");
    // Turns Colour into a pick list. The contact gets no colour and no phone, so these two
    // mandatory keys show as missing.
    main.Core.AddValueSet(QStringLiteral("Colour"), {{QStringLiteral("r"), QStringLiteral("Red")},
                                                     {QStringLiteral("g"), QStringLiteral("Green")}});
    main.Core.AddValueSet(QStringLiteral("Size"), {{QStringLiteral("s"), QStringLiteral("Small")},
                                                   {QStringLiteral("l"), QStringLiteral("Large")}});
    main.Active = std::make_unique<TQxContact>(42);
    main.Active->SetCurrentContactsType(ctInbound);
    main.Active->SetUdataValue(QStringLiteral("contactSourceType"), QStringLiteral("inbound"));
    main.Active->SetUdataValue(QStringLiteral("Name"), QStringLiteral("Ann Example"));
    // The stored value, not the text: the pick list shows it as Large.
    main.Active->SetUdataValue(QStringLiteral("Size"), QStringLiteral("l"));
    main.Active->SetUdataValue(QStringLiteral("Id"), QStringLiteral("C-1042"));
    TContactDataFrm panel(nullptr);
    panel.Initialize(QStringLiteral("ContactData"));
    panel.setWindowTitle(QStringLiteral("Contact data"));
    panel.setWindowFlag(Qt::Window);
    panel.setMinimumHeight(0);
    panel.resize(460, 330);
    panel.move(1130, 440);
    panel.OnCreate();
    panel.show();

    TExHint hint;
    hint.SetDelay(60000);
    hint.SetDirection(T2DDirection::dirUpRight);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Close enough to the edge that a balloon opening to the right has no room. On a screen 1600
    // wide, right() is 1599 and the tip sits at x = 1579.
    hint.SetHotSpot(QPoint(screen.right() - 20, 300));
    hint.ShowHint(QStringLiteral("A balloon near the right edge flips its tip to stay on the screen."));

    if (!shot.isEmpty()) {
        // The delay gives the windows time to be laid out and painted, which happens in the event
        // loop started below.
        QTimer::singleShot(2500, &app, [&app, shot] {
            // Waits until the import program has finished, so quitting cannot cut the picture
            // short. The arguments go as a list without a shell, so a file name with spaces works.
            QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot});
            app.quit();
        });
    }
    const int rc = app.exec();
    // The panel lets go of its surroundings while the agent and main window are still registered.
    panel.OnDestroy();
    SetContactDataAgent(nullptr);
    SetMainFrm(nullptr);
    return rc;
}
