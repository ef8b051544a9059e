// Shows a grid frame with a thousand rows: sorted by a header click, with a check-box column,
// a super caption and an elastic column. With --grab FILE it saves a picture and ends.
// With --script it reads commands from its standard input, one a line, and answers each with
// "done <command>" once it ran, so a screen-reader client can watch what the frame announces:
//   goto C R | selectrow R | top | clear | add N | rowmode | quit
// --rows N shows N rows instead of a thousand.
#include "gui/grid/QxGridFrameU.h"

#include "QxCommon/QxObjectU.h"

#include <QApplication>
#include <QWindow>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const QStringList Queues = {"Sales", "Support", "Billing", "Returns"};

void FillRow(TQxGridFrame& Frame, int R, int I)
{
    Frame.SetCell(0, R, QStringLiteral("Customer %1").arg((I * 7919) % 1000));
    Frame.SetCell(1, R, Queues[I % Queues.size()]);
    Frame.SetCell(2, R, QStringLiteral("%1 s").arg((I * 37) % 600));
    Frame.SetCell(3, R, QString::number(I % 5));
    Frame.SetCell(4, R, I % 3 == 0 ? QStringLiteral("x") : QString());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    QString Grab;
    const QStringList Args = App.arguments();
    if (const int I = Args.indexOf(QStringLiteral("--grab")); I >= 0 && I + 1 < Args.size())
        Grab = Args[I + 1];
    int Rows = 1000;
    if (const int I = Args.indexOf(QStringLiteral("--rows")); I >= 0 && I + 1 < Args.size())
        Rows = Args[I + 1].toInt();
    const bool Script = Args.contains(QStringLiteral("--script"));

    TQxGridFrame Frame;
    Frame.setWindowTitle(QStringLiteral("Grid frame"));
    Frame.resize(640, 420);
    Frame.SetColCount(5);
    const QStringList Captions = {"Name", "Queue", "Waiting", "Priority", "Done"};
    for (int C = 0; C < Captions.size(); ++C)
        Frame.SetCaptions(C, Captions[C]);
    Frame.AddSuperCaption(QStringLiteral("Contact"), 1, 2);
    Frame.AddCheckBox(4, false);
    std::vector<std::unique_ptr<TQxObject>> Objects;
    auto AddRows = [&](int N) {
        Frame.BeginUpdate(false);
        for (int K = 0; K < N; ++K) {
            const int I = int(Objects.size());
            Objects.push_back(std::make_unique<TQxObject>(QString(), QString::number(I), nullptr, QString(), false));
            FillRow(Frame, Frame.AddRow(Objects.back().get()), I);
        }
        Frame.EndUpdate(false, false);
    };
    AddRows(Rows);
    if (!Script) {
        Frame.FitColumns(true, true);
        Frame.SetElastic(0, 1);
        Frame.Sort(2, true);
        if (Rows > 500)
            Frame.GoToObject(Objects[500].get());
    }
    Frame.SetButtonsMode(gbmOpen);
    Frame.show();
    Frame.SetFocus();

    if (!Grab.isEmpty()) {
        QTimer::singleShot(300, [&] {
            Frame.grab().save(Grab);
            App.quit();
        });
    }
    std::unique_ptr<QSocketNotifier> Input;
    if (Script) {
        Input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(Input.get(), &QSocketNotifier::activated, [&] {
            char Line[256];
            if (!std::fgets(Line, sizeof Line, stdin)) {
                App.quit();
                return;
            }
            const QString Cmd = QString::fromUtf8(Line).trimmed();
            const QStringList W = Cmd.split(' ', Qt::SkipEmptyParts);
            if (W.isEmpty())
                return;
            auto Arg = [&](int I) { return I < W.size() ? W[I].toInt() : 0; };
            if (W[0] == "goto")
                Frame.GoToCell(Arg(1), Arg(2));
            else if (W[0] == "selectrow")
                Frame.SelectRow(Arg(1));
            else if (W[0] == "top")
                Frame.GoToTop();
            else if (W[0] == "clear")
                Frame.Clear();
            else if (W[0] == "add")
                AddRows(Arg(1));
            else if (W[0] == "rowmode")
                Frame.Grid->SetOptions(Frame.Grid->Options() | goRowSelect);
            else if (W[0] == "quit")
                App.quit();
            std::printf("done %s\n", qPrintable(Cmd));
            std::fflush(stdout);
        });
        // A screen reader hears the cursor's moves while the grid has the keyboard focus: the
        // client starts once the window is active.
        Frame.activateWindow();
        auto Ready = [&Frame] {
            static bool Said = false;
            if (Said || !Frame.isActiveWindow())
                return;
            Said = true;
            std::printf("ready\n");
            std::fflush(stdout);
        };
        QObject::connect(&App, &QGuiApplication::focusWindowChanged, &App, [Ready](QWindow*) { Ready(); });
        Ready();
    }
    return App.exec();
}
