/*
 * Puts a combo box of the agent's portals above a web page and loads the chosen one, with a search
 * phrase if there is one. A choice in the box, a call from outside and a move of the panel all end
 * in ShowPortal, which finds the portal in the user's list and navigates. OnCreate must run first,
 * because the other methods use the combo box without testing it.
 */
#include "agent/gui/web/AnswerPortalFrame.h"

#include "agent/core/QxAgentU.h"
#include "agent/model/AnswerPortalU.h"
#include "agent/session/CurrentUserU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/SysUtilsU.h"
#include "QxCommon/gui/QxGuiUtilsU.h"

#include <QComboBox>
#include <QLabel>
#include <QUrl>

namespace {
const QString Module = QStringLiteral("AnswerPortalFrame");
} // namespace

TAnswerPortalPanel::TAnswerPortalPanel(TPanelManager* Owner) : THTMLPanel(Owner) {}

// Gives null without an agent or when the user is not a TAgentUser, so callers test the result.
// The list stays the user's property.
TAnswerPortalList* TAnswerPortalPanel::UserPortals() const
{
    TQxAgent* agent = QxAgent();
    auto* user = agent ? dynamic_cast<TAgentUser*>(agent->AgentUser()) : nullptr;
    return user ? &user->AnswerPortalList() : nullptr;
}

void TAnswerPortalPanel::OnCreate()
{
    THTMLPanel::OnCreate();
    setMinimumWidth(350);
    QWidget* top = TopArea();
    top->setFixedHeight(41);
    // The base class creates the strip above the page hidden.
    top->show();
    lblSearchIn = new QLabel(QStringLiteral("Search in"), top);
    lblSearchIn->setObjectName(QStringLiteral("lblSearchIn"));
    lblSearchIn->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblSearchIn->setGeometry(8, 15, 80, lblSearchIn->sizeHint().height());
    cbPortals = new QComboBox(top);
    cbPortals->setObjectName(QStringLiteral("cbPortals"));
    cbPortals->setGeometry(92, 11, 250, cbPortals->sizeHint().height());
    cbPortals->setToolTip(QStringLiteral("Select a portal to search in"));
    cbPortals->setAccessibleName(QStringLiteral("Search in"));
    cbPortals->setAccessibleDescription(QStringLiteral("Select a portal to search in"));
    lblSearchIn->setBuddy(cbPortals);
    FSavedPhrase.clear();
    SetAllowNewWindows(true);
    // Each entry carries the portal's ID as its data, and later lookups go by that ID, so portals
    // may share a name.
    if (TAnswerPortalList* portals = UserPortals())
        for (int i = 0; i < portals->Count(); ++i)
            cbPortals->addItem(portals->GetItem(i)->Name(), portals->GetItem(i)->ID());
    // Only the agent's choice opens a portal, not a selection made here.
    connect(cbPortals, &QComboBox::activated, this, &TAnswerPortalPanel::cbPortalsChange);
}

void TAnswerPortalPanel::SetPortal(const QString& Portal)
{
    // Setting the index in code does not emit activated, so this only selects and loads no page.
    const int id = StrToIntDef(Portal.trimmed(), -1);
    if (id == -1) {
        if (cbPortals->count() > 0)
            cbPortals->setCurrentIndex(0);
        return;
    }
    const int at = cbPortals->findData(id);
    if (at >= 0)
        cbPortals->setCurrentIndex(at);
}

// The result is false only after a caught Exception; when there is nothing to show it is still
// true.
bool TAnswerPortalPanel::ShowPortal(const QString& Portal, const QString& Phrase, bool FocusWanted)
{
    const QString fn = QStringLiteral("ShowPortal");
    QString name;
    try {
        // Stored before any check, so the phrase is kept for OnMove even if no portal opens now.
        FSavedPhrase = Phrase;
        if (!Portal.isEmpty())
            SetPortal(Portal);
        // Without portals (or with one the user no longer has) nothing is shown.
        if (cbPortals->currentIndex() < 0)
            return true;
        const int id = cbPortals->currentData().toInt();
        TAnswerPortalList* portals = UserPortals();
        // The box was filled once in OnCreate, so the ID is looked up again in the user's current
        // list.
        const int at = portals ? portals->IndexOfID(QString::number(id)) : -1;
        if (at < 0)
            return true;
        const TAnswerPortal* portal = portals->GetItem(at);
        name = portal->Name();
        // The handler runs before the navigation, so it has been told of the portal even if
        // Navigate then throws.
        if (FOnPortalOpened)
            FOnPortalOpened(id);
        QString url = portal->URL();
        // The phrase goes into the query encoded; the body carries it as it is.
        if (!Phrase.isEmpty())
            url += QStringLiteral("?phrase=") + QString::fromLatin1(QUrl::toPercentEncoding(Phrase));
        Navigate(url, Phrase, QString());
        if (FocusWanted)
            TrySetFocus(this);
        Log(TLogType::Debug, Module, fn, QStringLiteral("Opening portal:"), {name});
        return true;
    } catch (const Exception& e) {
        Log(TLogType::Error, Module, fn,
            QStringLiteral("Failed to show portal \"%1\". PanelId:\"%2\", PanelName:\"%3\", error:\"%4\"")
                .arg(name, Name(), Caption(), e.Message()));
        return false;
    }
}

// A choice by hand passes an empty phrase, which also clears the saved one: a later move reopens
// the portal without a search.
void TAnswerPortalPanel::cbPortalsChange()
{
    if (cbPortals->currentIndex() >= 0)
        ShowPortal(QString::number(cbPortals->currentData().toInt()), QString(), true);
}

// The empty portal makes ShowPortal skip SetPortal, which would otherwise jump to the first entry.
void TAnswerPortalPanel::OnMove() { ShowPortal(QString(), FSavedPhrase, true); }
