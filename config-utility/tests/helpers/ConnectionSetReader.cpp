// Reads the connections through the settings store in a loop, as Vazad does at start, and
// checks that every read sees one whole set: the names all of one set and complete, and each
// connection's end points complete (or the connection gone because the next set replaced it).
// Usage: tessaly_set_reader SECONDS COUNT ENDPOINTS. Prints "reads N" and exits 0, or the first
// torn read and exits 1.
#include "QxCommon/QxRegistryU.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const int seconds = atoi(argv[1]), count = atoi(argv[2]), endPoints = atoi(argv[3]);
    TQxRegistry reg;
    QElapsedTimer clock;
    clock.start();
    int reads = 0;
    while (clock.elapsed() < seconds * 1000) {
        const QStringList names = reg.ConnectionNames();
        if (names.isEmpty())
            continue; // before the first save
        const QChar set = names.first().at(0);
        bool whole = names.size() == count;
        for (const QString& n : names)
            whole = whole && n.at(0) == set;
        if (!whole) {
            std::printf("torn names: %d, %s\n", int(names.size()), qPrintable(names.join(QLatin1Char(','))));
            return 1;
        }
        // The end points come from one look at the store: a connection found there has all of
        // its end points. One gone since the names were read is the next set's doing. (Asking
        // for the names again would not tell: under load two saves can pass meanwhile and the
        // alternating set is back.)
        const QString probe = names.at(reads % names.size());
        try {
            const QStringList eps = reg.GetConnectionEndPoints(probe);
            if (eps.size() != endPoints) {
                std::printf("torn end points of %s: %d\n", qPrintable(probe), int(eps.size()));
                return 1;
            }
        } catch (const EOpenKeyFailure&) {
        }
        ++reads;
    }
    std::printf("reads %d\n", reads);
    return 0;
}
