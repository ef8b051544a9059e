#pragma once
// Helpers shared by the tests: printers for Qt types, waiting on a condition while the event loop
// runs, and scratch folders.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <chrono>
#include <functional>
#include <ostream>

QT_BEGIN_NAMESPACE
void PrintTo(const QString& s, std::ostream* os);
void PrintTo(const QByteArray& b, std::ostream* os);
void PrintTo(const QStringList& l, std::ostream* os);
void PrintTo(const QVariant& v, std::ostream* os);
void PrintTo(const QDateTime& d, std::ostream* os);
QT_END_NAMESPACE

namespace ixotest {

// Runs the event loop until pred() holds or the timeout passes; returns pred()'s last value.
bool waitFor(const std::function<bool()>& pred,
             std::chrono::milliseconds timeout = std::chrono::milliseconds(60000));

// A scratch folder removed with the fixture; path(name) gives a file inside it.
class TempFolder {
public:
    TempFolder();
    QString path() const { return FDir.path(); }
    QString path(const QString& name) const { return FDir.filePath(name); }
    bool isValid() const { return FDir.isValid(); }

private:
    QTemporaryDir FDir;
};

// Sets an environment variable for the lifetime of the object and restores the old value.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    QByteArray FName;
    QByteArray FOld;
    bool FHadOld;
};

} // namespace ixotest
