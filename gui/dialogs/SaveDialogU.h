#pragma once
// The save dialog the export asks for a file name with, behind a small interface so that tests
// script it: title, filter entries, chosen entry, file name, default suffix, overwrite question,
// and a callback when the user picks another entry.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

class ISaveDialog {
public:
    virtual ~ISaveDialog() = default;
    // Shows the dialog; true when the user confirmed a name (then FileName holds it, with its
    // folder, and FilterIndex the chosen entry).
    virtual bool Execute(QWidget* Parent) = 0;
    // The name the user has typed so far, and writing it back (the type-change rule).
    virtual QString TypedName() const = 0;
    virtual void SetTypedName(const QString& Name) = 0;

    QString Title;
    QStringList Filters;
    int FilterIndex = 1; // from 1
    QString FileName;
    QString DefaultExt;
    bool OverwritePrompt = true;
    // Runs after the user picked another filter entry (FilterIndex already updated).
    std::function<void()> OnTypeChange;
    // Runs on a confirmed name before the overwrite question; may change the typed name.
    std::function<void()> OnAccept;
};

// The widget dialog: a QFileDialog of Qt's own (the platform's may not report the entry change).
std::unique_ptr<ISaveDialog> CreateQtSaveDialog();
