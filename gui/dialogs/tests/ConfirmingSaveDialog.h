// The user's answer to an export's save dialog in tests: the name proposed is kept (with the
// chosen filter after a "|" when asked), then confirmed in a folder of the test's own.
#pragma once

#include "gui/dialogs/SaveDialogU.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <utility>

class TConfirmingSaveDialog : public ISaveDialog
{
public:
    TConfirmingSaveDialog(QString Folder, QString& Proposed, bool WithFilter = false)
        : FFolder(std::move(Folder)), FProposed(Proposed), FWithFilter(WithFilter)
    {
    }
    bool Execute(QWidget*) override
    {
        FProposed = FWithFilter ? FileName + QLatin1Char('|') + Filters.value(FilterIndex - 1) : FileName;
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
    bool FWithFilter;
};
