#pragma once
// Bringing a form to the front: the incoming-contact alert, the restore of a running instance,
// the shut-down message and several contact operations ask for it. X11 activation is
// asynchronous and a window manager may refuse it, so the answer is only what the form reports
// at once; no caller decides anything on it. Tests install TRecordingForegroundWindow (offscreen
// has no activation to speak of).

#include <QString>

#include <vector>

class QWidget;

class IForegroundWindow {
public:
    virtual ~IForegroundWindow() = default;
    // Un-minimises the form (a maximised one stays maximised), raises and activates it (a hidden
    // one stays hidden; over a modal window that blocks it, the modal window is activated); whether
    // that window is the active one afterwards.
    virtual bool ForceForegroundWindow(QWidget* Form) = 0;
};

class TQtForegroundWindow : public IForegroundWindow {
public:
    bool ForceForegroundWindow(QWidget* Form) override;
};

class TRecordingForegroundWindow : public IForegroundWindow {
public:
    bool ForceForegroundWindow(QWidget* Form) override
    {
        Calls.push_back(Form);
        return Answer;
    }
    std::vector<QWidget*> Calls;
    bool Answer = true;
};

// The one in use (the Qt one unless another is installed); null installs the Qt one again. The
// caller keeps ownership of what it installs.
void SetForegroundWindowImpl(IForegroundWindow* Impl);
IForegroundWindow* ForegroundWindowImpl();
bool ForceForegroundWindow(QWidget* Form);
