#pragma once
// What the agent model asks of the main window: pictures for contacts and domains, the value sets
// of contact-data keys, and opening a domain's waiting list. The GUI implements it; the model
// reaches it through the one instance installed at start (tests install a recording fake).
//
// A picture is an opaque handle owned by the main window; nullptr means none. No widget type
// crosses this line, so the model stays QtCore only.

#include <QString>

class TQxContact;
class TValueSet;

struct TPictureHandle;
using TPicture = const TPictureHandle*;

class IMainWindowFacade {
public:
    virtual ~IMainWindowFacade() = default;

    // The picture of a contact in the current-contacts and own-contacts grids.
    virtual TPicture GetIcon(const TQxContact* Contact) = 0;
    // Whether the main window holds a value set for the contact-data key, and that set.
    virtual bool GetHasValueSet(const QString& Key) = 0;
    virtual TValueSet* GetValueSet(const QString& Key) = 0;
    // The picture of a domain row, chosen by its words ("started" in Status for a running
    // campaign).
    virtual TPicture GetDomainIcon(const QString& Media, const QString& Direction,
                                   const QString& Distribution, const QString& Status) = 0;
    // Shows the waiting list of the domain.
    virtual void OpenDomain(const QString& DomainName, const QString& GuiName) = 0;
};

// The installed main window, or nullptr before one is installed. Installed once at start, on the
// GUI thread; the model reads it there only.
IMainWindowFacade* MainWindowFacade();
void SetMainWindowFacade(IMainWindowFacade* Facade);
