#pragma once
// The interaction view's rules without widgets: status and type texts, the result codes' texts,
// the search parameters of the criteria rows, the grid menu's items, the view actions, the
// contact ids a close request carries and the choice of a data editor.

#include "agent/model/InteractionListU.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace ivcore
{

// The status text of a database value ("closed" -> "Closed"); any other value gives "".
QString StatusText(const QString& Status);
// The seven statuses: (text, value).
QList<QPair<QString, QString>> StatusEntries();
// The 11 contact types: (text, value).
QList<QPair<QString, QString>> SourceTypeEntries();

enum TSearchValueType { svtEdit, svtDate, svtCombo };
// How a key's value is entered.
TSearchValueType ValueTypeForKey(const QString& Key, bool HasValueSet);
// The keys whose list is filled from the agents of the searched area.
bool IsAgentKey(const QString& Key);

// What a result code shows.
struct TResultTexts {
    bool SetLabel = false; // false: the label keeps its text
    QString Label;
    QString Warning;      // the warning icon's hint (the icon shows when it is not empty)
    bool Blocked = false; // code 200: the maintenance dialog
};
TResultTexts ResultTexts(int Code, int Count);
inline QString BlockedText()
{
    return QStringLiteral(
        "Cannot establish contact with the Ixo Interaction View Database\r\nsince it is blocked "
        "due to maintenance.");
}
inline QString TimeoutText()
{
    return QStringLiteral(
        "Interaction search timed out.\r\nPlease try again.\r\nIf problem remains modify search "
        "criteria.");
}

// One criteria row as the form holds it.
struct TCriteriaRow {
    QString Key;
    TSearchValueType Type = svtEdit;
    QString Date;      // svtDate: "yyyymmdd"
    QString ListValue; // svtCombo: the chosen entry's database value ("" when none is chosen)
    bool ListChosen = false;
    QString Text;          // svtEdit: the edit; svtCombo: the typed text
    bool Contains = false; // the option combo shows "Contains"
};
// The parameters in the order they are set (a later one of the same name wins); a null value is
// NULL. Advanced: the option combos count.
QList<QPair<QString, QVariant>> SearchParameters(const QString& UserName, const QString& OrgArea,
                                                 const QList<TCriteriaRow>& Rows, bool Advanced);
// Whether any value parameter is set (Search is enabled).
bool HasSearchValue(const QList<QPair<QString, QVariant>>& Params);

// What the rules read of a row.
struct TRowFacts {
    TCSourceType Type = cstIVR;
    QString Status;
    bool DetailsAllowed = false;
    bool ContentDeleted = false;
    int StateIndex = 0;
    QString ContentUrl;
    int ContactId = 0;
};
TRowFacts Facts(const TInteraction& Row);
// The facts of the rows; a row without an interaction is left out (Selected may hold nulls).
QList<TRowFacts> Facts(const QList<const TInteraction*>& Selected, int* Missing = nullptr);

// The grid menu's items for the selected rows.
struct TMenuState {
    bool ViewInfo = false;
    bool ViewContent = false;
    bool CloseShown = false;
    QString CloseCaption;
    bool EraseShown = false;
};
TMenuState MenuState(const QList<TRowFacts>& Selected, bool CanClose, bool CanErase);

// The view actions for the current interaction (null: none), or several rows.
struct TViewActions {
    bool Info = false;
    bool Content = false;
};
TViewActions ViewActions(const TRowFacts* Current, bool Several);

// The contact ids a close request carries, each once, as decimal texts.
QStringList ContactIdsToClose(const QList<TRowFacts>& Selected);

// A data editor: a one-line edit, or a memo of its height.
struct TEditorChoice {
    bool Memo = false;
    int Height = 0;
};
TEditorChoice EditorChoice(int ValueWidth, int NameWidth, int ClientWidth, int ValueLength);

} // namespace ivcore
