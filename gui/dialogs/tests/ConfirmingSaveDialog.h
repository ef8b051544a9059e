// The user's answer to an export's save dialog in tests: the name proposed is kept, then confirmed
// in a folder of the test's own.
#pragma once

#include "gui/dialogs/SaveDialogU.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <utility>

class TConfirmingSaveDialog : public ISaveDialog
{
public:
    TConfirmingSaveDialog(QString Folder, QString& Proposed) : FFolder(std::move(Folder)), FProposed(Proposed) {}
    bool Execute(QWidget*) override
    {
        FProposed = FileName;
        FileName = QDir(FFolder).filePath(FileName);
        if (OnAccept)
            OnAccept();
        return true;
    }
    QString TypedName() const override { return QFileInfo(FileName).fileName(); }
    void SetTypedName(const QString& Name) override { FileName = QDir(QFileInfo(FileName).path()).filePath(Name); }

private:
    QString FFolder;
    QString& FProposed;
};
