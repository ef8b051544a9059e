#pragma once
// TAnswerPortalPanel: the web panel that shows one of the agent's answer portals, chosen in a
// combo box above the page, searched with a phrase from the active contact.

#include "agent/gui/web/HTMLFrame.h"

#include <functional>

class QComboBox;
class QLabel;
class TAnswerPortalList;

class TAnswerPortalPanel : public THTMLPanel, public IAnswerPortalPanel {
    Q_OBJECT
public:
    explicit TAnswerPortalPanel(TPanelManager* Owner);

    void OnCreate() override;
    // Moved to another column: the selected portal again with the saved phrase.
    void OnMove() override;

    // IAnswerPortalPanel
    bool ShowPortal(const QString& Portal, const QString& Phrase, bool FocusWanted) override;
    void SetOnPortalOpened(std::function<void(int)> Handler) override { FOnPortalOpened = std::move(Handler); }

    // Selects the portal with id Portal (not a number: the first); an unknown id keeps the selection.
    void SetPortal(const QString& Portal);
    const QString& SavedPhrase() const { return FSavedPhrase; }
    QComboBox* Portals() const { return cbPortals; }

private:
    void cbPortalsChange();
    TAnswerPortalList* UserPortals() const;

    QLabel* lblSearchIn = nullptr;
    QComboBox* cbPortals = nullptr;
    QString FSavedPhrase;
    std::function<void(int)> FOnPortalOpened;
};
