// One start of the program as far as the restore concerns it: the first start holds the instance
// key and shows the main window minimised, prints "ready" and waits for a second start's restore
// word; once the window is shown normal and active it prints "restored active" and ends with 0.
// A later start only hands the word over and ends with 0, as the program's entry does.
#include "agent/gui/main/MainForm.h"

#include "platform/singleinstance/SingleInstance.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    singleinstance::TSingleInstance instance(QStringLiteral("QxAgentMutex"));
    if (!instance.Acquire())
        return instance.NotifyHolder() ? 0 : 3;
    TMainFrm frm;
    frm.show();
    // The manager has the window (shown and active) before it is minimised, and has minimised it
    // (the focus left) before the second start is asked for.
    enum { Showing, Minimising, Ready } step = Showing;
    QObject::connect(&instance, &singleinstance::TSingleInstance::RestoreRequested, &frm,
                     [&frm] { frm.RestoreFromSecondStart(); });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (step == Showing && frm.isActiveWindow()) {
            step = Minimising;
            frm.showMinimized();
        } else if (step == Minimising && frm.isMinimized() && !frm.isActiveWindow()) {
            step = Ready;
            std::printf("ready\n");
            std::fflush(stdout);
        } else if (step == Ready && !frm.isMinimized() && frm.isActiveWindow()) {
            std::printf("restored active\n");
            std::fflush(stdout);
            QApplication::exit(0);
        }
    });
    poll.start(20);
    // A hang guard only: the test waits far less.
    QTimer::singleShot(120000, &app, [] { QApplication::exit(2); });
    return QApplication::exec();
}
