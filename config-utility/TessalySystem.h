#pragma once
// What Tessaly's start asks of the system: whether the user may edit the machine's settings,
// and the names shown in the captions. Tests install a fake.

#include <QString>

class ITessalySystem {
public:
    virtual ~ITessalySystem() = default;
    // The effective user is root, or this process may replace the machine's hive (its folder,
    // and the file when present). Any failure is False.
    virtual bool IsUserAdmin() = 0;
    // gethostname; empty on failure.
    virtual QString GetComputerNameText() = 0;
    // The effective user's login name; empty on failure.
    virtual QString GetUserNameText() = 0;
};

class TTessalySystem : public ITessalySystem {
public:
    bool IsUserAdmin() override;
    QString GetComputerNameText() override;
    QString GetUserNameText() override;
};
