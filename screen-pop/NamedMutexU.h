#pragma once
// A named mutex of the user's session, for "only one instance of this program": the first
// holder creates it, every later creator finds that it exists already. The name is held by a
// locked file in the user's runtime folder ($XDG_RUNTIME_DIR, else a private folder under the
// temporary folder); the lock goes with the process, however it ends.

#include <QString>

class TNamedMutex {
public:
    explicit TNamedMutex(const QString& Name);
    ~TNamedMutex();
    TNamedMutex(const TNamedMutex&) = delete;
    TNamedMutex& operator=(const TNamedMutex&) = delete;

    // Another process held the name when this one was created.
    bool AlreadyExists() const { return FExisted; }
    QString Path() const { return FPath; }

private:
    QString FPath;
    int FFd = -1;
    bool FExisted = false;
};
