// Shows a grid frame with a thousand rows: sorted by a header click, with a check-box column,
// a super caption and an elastic column. With --grab FILE it saves a picture and ends.
#include "agent/gui/QxGridFrameU.h"

#include "QxCommon/QxObjectU.h"

#include <QApplication>
#include <QTimer>

#include <memory>
#include <vector>

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    QString Grab;
    const QStringList Args = App.arguments();
    if (const int I = Args.indexOf(QStringLiteral("--grab")); I >= 0 && I + 1 < Args.size())
        Grab = Args[I + 1];

    TQxGridFrame Frame;
    Frame.setWindowTitle(QStringLiteral("Grid frame"));
    Frame.resize(640, 420);
    Frame.SetColCount(5);
    const QStringList Captions = {"Name", "Queue", "Waiting", "Priority", "Done"};
    for (int C = 0; C < Captions.size(); ++C)
        Frame.SetCaptions(C, Captions[C]);
    Frame.AddSuperCaption(QStringLiteral("Contact"), 1, 2);
    Frame.AddCheckBox(4, false);
    const QStringList Queues = {"Sales", "Support", "Billing", "Returns"};
    std::vector<std::unique_ptr<TQxObject>> Objects;
    Frame.BeginUpdate(false);
    for (int I = 0; I < 1000; ++I) {
        Objects.push_back(std::make_unique<TQxObject>(QString(), QString::number(I), nullptr, QString(), false));
        const int R = Frame.AddRow(Objects.back().get());
        Frame.SetCell(0, R, QStringLiteral("Customer %1").arg((I * 7919) % 1000));
        Frame.SetCell(1, R, Queues[I % Queues.size()]);
        Frame.SetCell(2, R, QStringLiteral("%1 s").arg((I * 37) % 600));
        Frame.SetCell(3, R, QString::number(I % 5));
        Frame.SetCell(4, R, I % 3 == 0 ? QStringLiteral("x") : QString());
    }
    Frame.EndUpdate(true, false);
    Frame.FitColumns(true, true);
    Frame.SetElastic(0, 1);
    Frame.Sort(2, true);
    Frame.GoToObject(Objects[500].get());
    Frame.SetButtonsMode(gbmOpen);
    Frame.show();
    Frame.SetFocus();

    if (!Grab.isEmpty()) {
        QTimer::singleShot(300, [&] {
            Frame.grab().save(Grab);
            App.quit();
        });
    }
    return App.exec();
}
