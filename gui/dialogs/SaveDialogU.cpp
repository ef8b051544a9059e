/*
 * Runs a save dialog from the settings held in ISaveDialog and writes the user's choice back into
 * them. Execute builds the Qt dialog on the stack, and for as long as it runs FDialog points to
 * it, so the callbacks can read and change the typed name. Outside Execute, TypedName returns an
 * empty string and SetTypedName does nothing.
 */
#include "gui/dialogs/SaveDialogU.h"

#include <QFileDialog>
#include <QLineEdit>

namespace {

class TTypedFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    std::function<void()> BeforeAccept;

protected:
    void accept() override
    {
        // The hook runs first, so QFileDialog checks the name as the callback left it.
        if (BeforeAccept)
            BeforeAccept();
        QFileDialog::accept();
    }
};

class TQtSaveDialog : public ISaveDialog {
public:
    bool Execute(QWidget* Parent) override
    {
        TTypedFileDialog D(Parent, Title);
        FDialog = &D;
        D.setOption(QFileDialog::DontUseNativeDialog);
        D.setAcceptMode(QFileDialog::AcceptSave);
        D.setFileMode(QFileDialog::AnyFile);
        D.setOption(QFileDialog::DontConfirmOverwrite, !OverwritePrompt);
        D.setNameFilters(Filters);
        // FilterIndex counts from 1, so 2 selects Filters[1]; a value out of range leaves the
        // dialog's own choice.
        if (FilterIndex >= 1 && FilterIndex <= Filters.size())
            D.selectNameFilter(Filters[FilterIndex - 1]);
        D.setDefaultSuffix(DefaultExt);
        if (!FileName.isEmpty())
            D.selectFile(FileName);
        QObject::connect(&D, &QFileDialog::filterSelected, &D, [this](const QString& F) {
            FilterIndex = int(Filters.indexOf(F)) + 1;
            if (OnTypeChange)
                OnTypeChange();
        });
        D.BeforeAccept = [this] {
            if (OnAccept)
                OnAccept();
        };
        const bool Ok = D.exec() == QDialog::Accepted && !D.selectedFiles().isEmpty();
        if (Ok)
            FileName = D.selectedFiles().constFirst();
        // D dies on return, so the pointer must not outlive it.
        FDialog = nullptr;
        return Ok;
    }

    QString TypedName() const override
    {
        const QLineEdit* E = FDialog ? FDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        return E ? E->text() : QString();
    }

    void SetTypedName(const QString& Name) override
    {
        if (QLineEdit* E = FDialog ? FDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr)
            E->setText(Name);
    }

private:
    TTypedFileDialog* FDialog = nullptr;
};

} // namespace

std::unique_ptr<ISaveDialog> CreateQtSaveDialog() { return std::make_unique<TQtSaveDialog>(); }
