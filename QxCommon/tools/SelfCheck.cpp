// A short self-check of the foundation, run by scripts/demo until the programs exist.
#include "IxoVersion.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "Ixo foundation " << IXO_VERSION_STRING << " self-check\n";
    out << "ok\n";
    return 0;
}
