#pragma once
// The seam between the log-file upload (headless, in the agent core) and the widgets that drive
// it and show its results. Header-only: the GUI implements and calls these without linking the
// core.

#include <QString>

// What the upload dialog asks of the upload thread.
class ILogFileUpload {
public:
    virtual ~ILogFileUpload() = default;
    // Asks for one upload.
    virtual void SaveLogFiles() = 0;
    // An upload is running.
    virtual bool IsRunning() const = 0;
};

// What the upload asks of the main window to show its report. Called on the GUI thread.
class ILogFilesGui {
public:
    virtual ~ILogFilesGui() = default;
    // The tray icon's balloon.
    virtual void ShowTrayBalloon(const QString& Text) = 0;
    // The non-modal information dialog (empty Caption: the default one); it stays unseen while
    // the main window is hidden.
    virtual void ShowInformation(const QString& Caption, const QString& Text) = 0;
};
