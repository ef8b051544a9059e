// A program that starts like Vazad's entry: the first instance prints "first" and counts restore
// words ("restore N") until killed; a second one sends the word and exits 0 silently.
#include "platform/singleinstance/SingleInstance.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    singleinstance::TSingleInstance instance(QStringLiteral("QxAgentMutex"));
    if (!instance.Acquire()) {
        instance.NotifyHolder();
        return 0;
    }
    int count = 0;
    QObject::connect(&instance, &singleinstance::TSingleInstance::RestoreRequested, [&count] {
        std::printf("restore %d\n", ++count);
        std::fflush(stdout);
    });
    std::printf("first\n");
    std::fflush(stdout);
    return app.exec();
}
