#include "screen-pop/PopupTimeoutU.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

int AnswerWithin(int Seconds, const std::function<int()>& Box)
{
    if (Seconds <= 0)
        return Box();
    bool expired = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &timer, [&expired] {
        // A question box has no close button to press: it is ended as a dialog.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            expired = true;
            dialog->done(QDialog::Rejected);
        }
    });
    timer.start(Seconds * 1000);
    const int answer = Box();
    return expired ? -1 : answer;
}
