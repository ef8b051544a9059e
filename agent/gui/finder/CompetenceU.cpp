/*
 * Works out the content of a grid of queues and skills, and the buttons, hints and figure texts
 * around it, from plain input structs. CompetenceRows cuts the search text into words, then
 * filters queues and skills by CompWordsMatch and, in one mode, by CompCanPlaceInQueue. Each row
 * carries a Source index back into its input list, so it holds good only while that list is
 * unchanged. Nothing is remembered between calls; CompToggleFavourite alone changes an argument.
 */
#include "agent/gui/finder/CompetenceU.h"

#include "QxCommon/QxUtilsU.h"

bool CompCanPlaceInQueue(const TCompPlacement& P, const TCompContact& Contact, const TCompQueue* Queue)
{
    if (!P.Active || !Contact.Present || !Queue)
        return false;
    // A mail contact needs no right beyond P.Active, whereas chats and calls each need their own
    // right as well.
    if (Contact.Type == ctMailServer && Queue->Media == QLatin1StringView("email"))
        return true;
    if (P.CanEnQChat && Contact.Type == ctChat && Queue->Media == QLatin1StringView("chat"))
        return true;
    // The call case tests the contact's media, not its type, and is the only one that also demands
    // an incoming queue.
    return P.CanEnQCall && Contact.Media == QLatin1StringView("call") && Queue->Media == QLatin1StringView("call") &&
           Queue->Direction == QLatin1StringView("incoming");
}

TCompQueue CompPersonalQueue(const QString& UserName)
{
    // Static, ShowAtInquiry and InquiryInfo keep their defaults, so the row's description is blank
    // and AlternateText falls back to GuiName.
    TCompQueue q;
    q.DBName = UserName;
    q.GuiName = CompPersonalQueueName;
    q.Media = QStringLiteral("email");
    q.Direction = QStringLiteral("incoming");
    q.Distribution = QStringLiteral("qwl");
    return q;
}

QStringList CompSearchWords(const QString& Text)
{
    QStringList words;
    for (const QString& w : Text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Splitting at blanks can leave tabs or line ends on a piece; trimming removes them, and a
        // piece made only of them is dropped. "Foo  foo bar" gives "foo", "bar".
        const QString t = w.trimmed().toLower();
        if (!t.isEmpty() && !words.contains(t))
            words.append(t);
    }
    return words;
}

bool CompWordsMatch(const QStringList& Words, const QString& Name, const QString& Info)
{
    // No search words means no filter, so an empty search box lists every candidate.
    if (Words.isEmpty())
        return true;
    const QStringList own =
        (Name + QLatin1Char(' ') + Info).trimmed().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // "sup en" matches "Support English" in either order, but "port" does not, as only word
    // beginnings count. Two search words may match the same word of the name. Words must already
    // be lower case, as CompSearchWords leaves them.
    for (const QString& w : Words) {
        bool found = false;
        for (const QString& o : own)
            if (o.startsWith(w)) {
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    return true;
}

namespace
{
TCompRow QueueRow(const TCompQueue& Q, const QStringList& Favourites, TCompRowKind Kind, int Source)
{
    TCompRow r;
    r.Kind = Kind;
    r.DBName = Q.DBName;
    r.Star = Favourites.contains(Q.DBName) ? QStringLiteral("0") : QStringLiteral("1");
    r.Type = Q.Media + QLatin1Char(' ') + Q.Direction + QLatin1Char(' ') + Q.Distribution;
    r.Name = Q.GuiName;
    r.Description = Q.InquiryInfo;
    r.Source = Source;
    return r;
}
} // namespace

QList<TCompRow> CompetenceRows(const TCompFillInput& In)
{
    QList<TCompRow> rows;
    const QStringList words = CompSearchWords(In.SearchText);
    if (In.Mode != csmSkills) {
        // This row is appended first, so it heads the grid. It skips the word and placement tests,
        // hence the condition on an empty search text.
        if (In.Placement.Active && In.Contact.Present && In.Contact.Media == QLatin1StringView("email") &&
            In.SearchText.isEmpty())
            rows.append(QueueRow(CompPersonalQueue(In.UserName), In.FavouriteQueues, crkPersonal, -1));
        // With QueueableEnabled false, csmQueueable lists the same rows as csmQueues.
        const bool queueable = In.Mode == csmQueueable && In.QueueableEnabled;
        for (int i = 0; i < In.Queues.size(); ++i) {
            const TCompQueue& q = In.Queues[i];
            if (!q.Static || !q.ShowAtInquiry)
                continue;
            if (queueable && !CompCanPlaceInQueue(In.Placement, In.Contact, &q))
                continue;
            if (CompWordsMatch(words, q.GuiName, q.InquiryInfo))
                rows.append(QueueRow(q, In.FavouriteQueues, crkQueue, i));
        }
    }
    if (In.Mode == csmAll || In.Mode == csmSkills)
        for (int i = 0; i < In.Skills.size(); ++i) {
            const TCompSkill& s = In.Skills[i];
            if (!CompWordsMatch(words, s.GuiName, QString()))
                continue;
            TCompRow r;
            r.Kind = crkSkill;
            r.DBName = s.DBName;
            r.Star = In.FavouriteSkills.contains(s.DBName) ? QStringLiteral("0") : QStringLiteral("1");
            r.Name = s.GuiName;
            // Indexes In.Skills here but In.Queues for queue rows, so Kind must be read before
            // Source is used.
            r.Source = i;
            rows.append(r);
        }
    return rows;
}

int CompRowToMark(const QList<TCompRow>& Rows, const QString& Preferred)
{
    // Skills follow queues in CompetenceRows, so if a queue and a skill share a database name, the
    // skill's row is found first.
    for (int i = Rows.size() - 1; i >= 0; --i)
        if (Rows[i].DBName == Preferred)
            return i;
    return -1;
}

QString CompToggleFavourite(QStringList& Favourites, const QString& DBName)
{
    // Removes every copy of the name, so a list with duplicates is still cleared by one toggle.
    if (Favourites.removeAll(DBName) > 0)
        return QStringLiteral("1");
    Favourites.append(DBName);
    return QStringLiteral("0");
}

QString CompFigureText(int Value)
{
    return Value == CompUnknownFigure ? QString() : QString::number(Value);
}

QString CompQueueTimeText(int Seconds)
{
    // The unknown marker must be caught before formatting, or it would be treated as a huge
    // negative duration.
    if (Seconds == CompUnknownFigure)
        return QString();
    return FormatDuration(1, true, Seconds);
}

QStringList CompQueueFigureParameters()
{
    return {QStringLiteral("numberOfAvailableAgents"), QStringLiteral("estQueueTime"),
            QStringLiteral("estQueuePosition")};
}

TCompQueueFigures CompQueueFigures(bool Shown, int Available, int QueueTimeSeconds, int QueuePos)
{
    TCompQueueFigures f;
    // When not shown, the "-" defaults stay; a figure that is shown but unknown becomes empty text
    // instead.
    if (Shown) {
        f.Available = CompFigureText(Available);
        f.QueueTime = CompQueueTimeText(QueueTimeSeconds);
        f.QueuePos = CompFigureText(QueuePos);
    }
    return f;
}

std::optional<TCompAgentRequest> CompAgentRequest(bool CompTabActive, int Target, const QString& SubAreaDBName,
                                                  int SubAreaIndex, const QString& QueueDBName,
                                                  const QString& SkillDBName)
{
    if (CompTabActive && Target == 1)
        return std::nullopt;
    TCompAgentRequest r;
    // Index 0 stands for any sub-area, as in CompetenceHints, so SubArea then stays empty. It also
    // stays empty while the tab is inactive.
    if (CompTabActive && SubAreaIndex > 0)
        r.SubArea = SubAreaDBName;
    r.Domain = QueueDBName;
    r.Skill = SkillDBName;
    return r;
}

bool CompAgentReplyMatches(const QString& ReplySubArea, const QString& ReplyDomain, const QString& ReplySkill,
                           const QString& SelectedSubArea, const QString& MarkedQueue, const QString& MarkedSkill)
{
    // One matching name is enough. The emptiness tests keep a reply without a queue or skill from
    // matching when nothing is marked; two empty sub-area names do count as equal.
    return ReplySubArea == SelectedSubArea || (!ReplyDomain.isEmpty() && ReplyDomain == MarkedQueue) ||
           (!ReplySkill.isEmpty() && ReplySkill == MarkedSkill);
}

TCompButtons CompetenceButtons(const TCompButtonInput& In)
{
    TCompButtons b;
    b.QueueableEnabled = In.Contact.Present && (!In.LightMode || In.Contact.Media != QLatin1StringView("call"));
    // From the grid, a marked queue or skill allows a call but the personal queue does not; from
    // the sub-area box, CanCallInqByReq decides instead.
    b.Call = In.CreateCallOrInquiry && ((In.Target == 2 && In.RowMarked && In.MarkedKind != crkPersonal) ||
                                        (In.Target == 0 && In.CanCallInqByReq));
    b.ToQueue = In.RowMarked && In.MarkedKind != crkSkill && In.Target == 2 && In.CanPlaceMarked;
    b.CallDefault = In.CanHaveDefaultBtn && b.Call;
    return b;
}

TCompHints CompetenceHints(const TCompHintInput& In)
{
    TCompHints h;
    const QString sub = In.SubAreaIndex > 0 ? QStringLiteral("in sub area %1").arg(In.SubAreaText)
                                            : QStringLiteral("in any sub area");
    // With the search edit as target, or a skill marked in the grid, ToQueue is left without a
    // value.
    if (In.Target == 0)
        h.ToQueue = QStringLiteral("Place the contact in a queue %1.").arg(sub);
    QString queue, skill;
    if (In.Target == 2 && In.RowMarked) {
        if (In.MarkedKind == crkSkill) {
            skill = QStringLiteral("with skill %1").arg(In.SkillName);
        } else {
            queue = (In.QueueDistribution == QLatin1StringView("pull") ? QStringLiteral("serving waiting list %1")
                                                                       : QStringLiteral("serving queue %1"))
                        .arg(In.QueueAlternateText);
            h.ToQueue = QStringLiteral("Place the contact in queue %1").arg(In.QueueAlternateText);
        }
    }
    const QString verb =
        In.InitiateInquiry ? QStringLiteral("Enquire ready agent") : QStringLiteral("Call ready agent");
    // Sub-area 0 with a marked "pull" queue "Sales" gives "Call ready agent in any sub area
    // serving waiting list Sales." With the sub-area box as target, the sentence ends after the
    // sub-area.
    if (!queue.isEmpty() || !skill.isEmpty() || In.Target == 0) {
        h.Call = verb + QLatin1Char(' ') + sub;
        if (!skill.isEmpty())
            h.Call += QLatin1Char(' ') + skill;
        else if (!queue.isEmpty())
            h.Call += QLatin1Char(' ') + queue;
        h.Call += QLatin1Char('.');
    }
    return h;
}
