// automation-call: creates an object of an automation server through the session bus and calls
// methods on it, one after another, printing each result. For scripts and by hand.
//
//   automation-call [--service NAME] PROGID METHOD [ARG...] [-- METHOD [ARG...]]...
//
// Arguments that read as whole numbers are passed as integers, all others as texts.
#include "platform/automation/Automation.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString service;
    if (args.value(0) == QStringLiteral("--service") && args.size() > 1) {
        service = args.at(1);
        args = args.mid(2);
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "Usage: automation-call [--service NAME] PROGID METHOD [ARG...] [-- METHOD [ARG...]]...\n");
        return 2;
    }
    const QString progId = args.takeFirst();
    try {
        auto obj = automation::CreateOleObject(progId, service);
        while (!args.isEmpty()) {
            const QString method = args.takeFirst();
            QVariantList in;
            while (!args.isEmpty() && args.first() != QStringLiteral("--")) {
                bool isNumber = false;
                const int n = args.first().toInt(&isNumber);
                in << (isNumber ? QVariant(n) : QVariant(args.first()));
                args.removeFirst();
            }
            if (!args.isEmpty())
                args.removeFirst();
            QStringList out;
            for (const QVariant& v : obj->Invoke(method, in))
                out << (v.isValid() ? v.toString() : QStringLiteral("-"));
            std::printf("%s: %s\n", qPrintable(method), qPrintable(out.join(QStringLiteral(" | "))));
        }
    } catch (const automation::EAutomationError& e) {
        std::fprintf(stderr, "automation-call: %s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
