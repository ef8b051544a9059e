/*
 * Holds the decisions of the interaction view as plain functions over values, with no state
 * between calls. A search passes through ValueTypeForKey, SearchParameters and HasSearchValue, and
 * the result code that comes back is turned into texts by ResultTexts. Grid rows are first reduced
 * to TRowFacts by Facts, and MenuState, ViewActions and ContactIdsToClose decide from those facts
 * alone. EditorChoice stands apart and sizes a data editor from the widths and the length of its
 * texts.
 */
#include "agent/gui/interaction/InteractionViewCoreU.h"

#include "QxCommon/SysUtilsU.h"

#include <QSet>

namespace ivcore
{

QList<QPair<QString, QString>> StatusEntries()
{
    return {{QStringLiteral("Created"), QStringLiteral("created")},
            {QStringLiteral("Queue"), QStringLiteral("queue")},
            {QStringLiteral("Vazad"), QStringLiteral("agent")},
            {QStringLiteral("Closed"), QStringLiteral("closed")},
            {QStringLiteral("Abandoned"), QStringLiteral("abandoned")},
            {QStringLiteral("Lost"), QStringLiteral("lost")},
            {QStringLiteral("Interrupted"), QStringLiteral("interrupted")}};
}

// Compares exactly, with case: "agent" gives "Vazad", while "Agent" gives an empty text.
QString StatusText(const QString& Status)
{
    for (const auto& e : StatusEntries())
        if (e.second == Status)
            return e.first;
    return QString();
}

QList<QPair<QString, QString>> SourceTypeEntries()
{
    return {{QStringLiteral("Internal calls"), QStringLiteral("agentToAgent")},
            {QStringLiteral("Callback"), QStringLiteral("callback")},
            {QStringLiteral("Campaign"), QStringLiteral("campaign")},
            {QStringLiteral("Enquiry calls within Ixo"), QStringLiteral("consultAgent")},
            {QStringLiteral("Enquiry calls outside Ixo"), QStringLiteral("consultOutbound")},
            {QStringLiteral("Email"), QStringLiteral("emailserver")},
            {QStringLiteral("External inbound calls"), QStringLiteral("inbound")},
            {QStringLiteral("IVR calls"), QStringLiteral("ivr")},
            {QStringLiteral("External outbound calls"), QStringLiteral("outbound")},
            {QStringLiteral("Chat"), QStringLiteral("chat")},
            {QStringLiteral("Outbound SMS"), QStringLiteral("outboundSms")}};
}

bool IsAgentKey(const QString& Key)
{
    return Key == QLatin1String("ivAgentName") || Key == QLatin1String("ivClosingAgentName") ||
           Key == QLatin1String("ivInquiredAgentName");
}

// The two time keys are tested first, so they get a date even when a value set exists for them. An
// empty key without a value set falls through to the plain edit.
TSearchValueType ValueTypeForKey(const QString& Key, bool HasValueSet)
{
    if (Key == QLatin1String("ivInteractionTimeStart") || Key == QLatin1String("ivInteractionTimeStop"))
        return svtDate;
    if (IsAgentKey(Key) || Key == QLatin1String("ivDomainName") ||
        Key == QLatin1String("ivInteractionStatus") || Key == QLatin1String("contactSourceType") ||
        HasValueSet)
        return svtCombo;
    return svtEdit;
}

// A code that meets no branch, such as 1 or 1000, leaves SetLabel false, and the caller then keeps
// the text it already shows.
TResultTexts ResultTexts(int Code, int Count)
{
    TResultTexts t;
    auto label = [&](const QString& Text) {
        t.SetLabel = true;
        t.Label = Text;
    };
    if (Code == 200)
        t.Blocked = true;
    else if (Code == -1)
        label(Format(QStringLiteral("%d of %d records"), {0, 0}));
    else if (Code == 7)
        label(QStringLiteral(
            "Permission to IV by task type allows only searching in the agent's own orgarea."));
    else if (Code == 6)
        label(QStringLiteral("The agent does not exist in Interaction View Database."));
    else if (Code == 5)
        label(QStringLiteral("One or more search values is not a valid data type."));
    else if (Code == 4) {
        label(Format(QStringLiteral("%d of > 2000 records"), {Count}));
        t.Warning =
            QStringLiteral("The query returned more records than could be displayed and\r\nhence the result "
                           "set may not contain the latest interactions.\r\nPlease refine your search "
                           "criteria.");
    } else if (Code == 0)
        label(Format(QStringLiteral("%d of %d records"), {Count, Count}));
    else if (Code > 1000) {
        // Above 1000 the code carries the number of matches: code 1250 with 200 rows read gives
        // "200 of 250 records".
        label(Format(QStringLiteral("%d of %d records"), {Count, Code - 1000}));
        t.Warning =
            QStringLiteral("The latest interactions matching the given criteria are displayed") +
            QStringLiteral("\r\n") +
            Format(QStringLiteral("Max number of interactions to display is configured to %d by the system "
                                  "administrator"),
                   {Count});
    }
    return t;
}

QList<QPair<QString, QVariant>> SearchParameters(const QString& UserName, const QString& OrgArea,
                                                 const QList<TCriteriaRow>& Rows, bool Advanced)
{
    QList<QPair<QString, QVariant>> p;
    // An empty text becomes a null QVariant. HasSearchValue tests for that null, and the caller
    // clears the parameter on it.
    auto text = [](const QString& V) { return V.isEmpty() ? QVariant() : QVariant(V); };
    p << qMakePair(QStringLiteral("@orgarea_name"), text(OrgArea))
      << qMakePair(QStringLiteral("@debug"), QVariant(0));
    // Each slot is first set to null with option 0, so that a slot without a row below is sent
    // empty and does not keep an older value. With one row, slots 2 and 3 stay null.
    for (int n = 1; n <= 3; ++n)
        p << qMakePair(QStringLiteral("@search_key_%1").arg(n), QVariant())
          << qMakePair(QStringLiteral("@search_value_%1").arg(n), QVariant())
          << qMakePair(QStringLiteral("@search_option_%1").arg(n), QVariant(0));
    p << qMakePair(QStringLiteral("@agent_name"), text(UserName))
      << qMakePair(QStringLiteral("@orgarea_name"), text(OrgArea))
      << qMakePair(QStringLiteral("@debug"), QVariant(0));
    for (int n = 1; n <= 3 && n <= Rows.size(); ++n) {
        const TCriteriaRow& r = Rows[n - 1];
        QString value;
        int option = 0;
        // A row without a key adds no value even when its date or edit holds one, so it cannot
        // enable Search by itself.
        if (!r.Key.isEmpty()) {
            switch (r.Type) {
            case svtDate:
                value = r.Date;
                break;
            case svtCombo:
                // A chosen entry is sent as its database value and typed text as it stands:
                // choosing "Closed" sends "closed".
                value = r.ListChosen ? r.ListValue : r.Text;
                break;
            case svtEdit:
                value = r.Text;
                // Option 1 needs a plain edit, Advanced and "Contains" together. Dates and lists
                // keep option 0.
                if (Advanced && r.Contains)
                    option = 1;
                break;
            }
        }
        p << qMakePair(QStringLiteral("@search_key_%1").arg(n), text(r.Key))
          << qMakePair(QStringLiteral("@search_value_%1").arg(n), text(value))
          << qMakePair(QStringLiteral("@search_option_%1").arg(n), QVariant(option));
    }
    return p;
}

// Looks at the single entries and not at the final value of a name: the nulls set first are passed
// over, and a later value of the same name still counts.
bool HasSearchValue(const QList<QPair<QString, QVariant>>& Params)
{
    for (const auto& p : Params)
        if (p.first.startsWith(QLatin1String("@search_value_")) && !p.second.isNull())
            return true;
    return false;
}

TRowFacts Facts(const TInteraction& Row)
{
    TRowFacts f;
    f.Type = Row.ContactSourceType();
    f.Status = Row.IvInteractionStatus();
    f.DetailsAllowed = Row.DetailsAllowed();
    f.ContentDeleted = Row.ContentDeleted();
    f.StateIndex = Row.StateIndex();
    f.ContentUrl = Row.ContentUrl();
    f.ContactId = Row.ContactId();
    return f;
}

// Dropping the nulls can shorten the list: two selected rows of which one has no interaction give
// one entry, and MenuState then treats them as a single row.
QList<TRowFacts> Facts(const QList<const TInteraction*>& Selected, int* Missing)
{
    QList<TRowFacts> out;
    int missing = 0;
    for (const TInteraction* i : Selected) {
        if (i)
            out << Facts(*i);
        else
            ++missing;
    }
    if (Missing)
        *Missing = missing;
    return out;
}

namespace
{

bool IsMail(const TRowFacts& I)
{
    return I.Type == cstMail;
}

} // namespace

TMenuState MenuState(const QList<TRowFacts>& Selected, bool CanClose, bool CanErase)
{
    TMenuState m;
    // For several rows just closing is offered, and one row that is no mail, or whose details are
    // not allowed, hides it for the whole selection. The statuses are not looked at here.
    if (Selected.size() > 1) {
        m.CloseCaption = QStringLiteral("Close contacts");
        bool allMails = CanClose;
        for (const TRowFacts& i : Selected)
            allMails = allMails && IsMail(i) && i.DetailsAllowed;
        m.CloseShown = allMails;
        return m;
    }
    m.CloseCaption = QStringLiteral("Close contact");
    if (Selected.isEmpty())
        return m;
    const TRowFacts& i = Selected.front();
    m.ViewInfo = i.DetailsAllowed;
    m.ViewContent = i.DetailsAllowed && IsMail(i) && !i.ContentDeleted;
    const QString& s = i.Status;
    // A single mail can be closed while its status is "created" or "queue". Erasing looks at the
    // finished statuses instead and asks for neither a mail nor allowed details.
    m.CloseShown = i.DetailsAllowed && IsMail(i) && CanClose &&
                   (s == QLatin1String("created") || s == QLatin1String("queue"));
    m.EraseShown = CanErase && (s == QLatin1String("closed") || s == QLatin1String("abandoned") ||
                                s == QLatin1String("lost"));
    return m;
}

TViewActions ViewActions(const TRowFacts* Current, bool Several)
{
    TViewActions a;
    if (Several || !Current)
        return a;
    a.Info = Current->DetailsAllowed;
    if (Current->ContentDeleted)
        return a;
    const int s = Current->StateIndex;
    // States 2, 3, 7 and 13 have content of their own; a row in another state offers content if it
    // has a link. Info was set before the test for deleted content, so it stays available after
    // the content is gone.
    if (s == 2 || s == 3 || s == 7 || s == 13 || !Current->ContentUrl.isEmpty())
        a.Content = Current->DetailsAllowed;
    return a;
}

QStringList ContactIdsToClose(const QList<TRowFacts>& Selected)
{
    QStringList ids;
    // With several rows, one that may not be closed empties the whole request instead of being
    // left out of it. A single row is taken without this test.
    if (Selected.size() > 1) {
        for (const TRowFacts& i : Selected)
            if (!(IsMail(i) && i.DetailsAllowed))
                return ids;
    }
    for (const TRowFacts& i : Selected) {
        const QString id = QString::number(i.ContactId);
        // Several interactions can belong to one contact: contact ids 12, 12 and 15 give "12" and
        // "15".
        if (!ids.contains(id))
            ids << id;
    }
    return ids;
}

TEditorChoice EditorChoice(int ValueWidth, int NameWidth, int ClientWidth, int ValueLength)
{
    TEditorChoice c;
    // In a client width of 600 a value up to 410 wide with a name up to 170 wide stays a one-line
    // edit.
    if (ValueWidth <= ClientWidth - 190 && NameWidth <= 170)
        return c;
    c.Memo = true;
    // Counts one line more than the text fills at 100 characters a line: 250 characters give 3,
    // then 4 for the rest, and a height of 82. With 200 characters there is no rest, so 3 lines
    // and 67.
    int lines = ValueLength / 100 + 1;
    if (ValueLength % 100 != 0)
        lines += 1;
    c.Height = 15 * lines + 22;
    return c;
}

} // namespace ivcore
