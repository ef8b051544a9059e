// The yardstick of Vazad's start: a Qt Widgets program that prints "shown" when its first window
// is shown, then ends.
#include <QApplication>
#include <QShowEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class TWindow : public QWidget {
protected:
    void showEvent(QShowEvent* Event) override
    {
        QWidget::showEvent(Event);
        if (FShown)
            return;
        FShown = true;
        std::puts("shown");
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

private:
    bool FShown = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TWindow w;
    w.resize(662, 92);
    w.show();
    return QApplication::exec();
}
