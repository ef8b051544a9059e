/*
 * Turns the search box text and the specific search fields into one list of conditions. A single
 * pass over the box text splits it into named ("name:value") and unnamed terms and picks up a
 * directory after "<". The terms are then mapped to database fields according to how many there
 * are and whether they are named. The specific fields come last, and a condition the box already
 * set on a field wins over theirs.
 */
#include "agent/gui/finder/FinderQueryU.h"

#include "QxCommon/PopupListBoxText.h"

namespace
{

struct TParsedTerm {
    QString Name; // empty: unnamed
    QString Value;
    TMatchType MatchType = mtBegins;
};

bool IsPrefix(QChar C)
{
    return C == QLatin1Char('?') || C == QLatin1Char('>') || C == QLatin1Char('=') || C == QLatin1Char('^');
}

// Has to cover the characters IsPrefix accepts: one missing here would be consumed and still mean
// "begins".
TMatchType PrefixType(QChar C)
{
    switch (C.unicode()) {
    case '?':
        return mtContains;
    case '>':
        return mtEnds;
    case '=':
        return mtEquals;
    case '^':
        return mtIn;
    default:
        return mtBegins;
    }
}

} // namespace

bool TFinderQuery::HasField(const QString& Field) const
{
    for (const TQueryTerm& t : Terms)
        if (t.Field == Field)
            return true;
    return false;
}

TMatchType TakeMatchPrefix(QString& Term)
{
    if (Term.isEmpty() || !IsPrefix(Term[0]))
        return mtBegins;
    // One character at most is taken: "?>ab" becomes a "contains" search for ">ab".
    const TMatchType t = PrefixType(Term[0]);
    Term.remove(0, 1);
    return t;
}

TFinderQuery BuildFinderQuery(const TQueryInput& In)
{
    TFinderQuery q;
    QList<TParsedTerm> named, unnamed;
    bool cancelled = false;
    if (!In.ItemChosen) {
        const QString& s = In.Text;
        const qsizetype n = s.size();
        qsizetype i = 0;
        QString current, pendingName;
        bool haveName = false;
        TMatchType type = mtBegins;
        // Resets the match type as well, so a prefix holds for one term and does not leak into the
        // next.
        auto takePrefix = [&] {
            type = mtBegins;
            if (i < n && IsPrefix(s[i]))
                type = PrefixType(s[i++]);
        };
        // A repeated name counts as unnamed. As named and unnamed terms do not mix, "a:x a:y"
        // gives no box conditions at all.
        auto endTerm = [&] {
            const bool nameFree =
                haveName && std::none_of(named.cbegin(), named.cend(),
                                         [&](const TParsedTerm& t) { return t.Name == pendingName; });
            if (nameFree)
                named << TParsedTerm{pendingName, current, type};
            else
                unnamed << TParsedTerm{QString(), current, type};
            current.clear();
            pendingName.clear();
            haveName = false;
        };
        takePrefix();
        bool ended = false;
        while (i < n) {
            const QChar c = s[i];
            if (c.isSpace()) {
                while (i < n && s[i].isSpace())
                    ++i;
                endTerm();
                takePrefix();
                continue;
            }
            // The directory ends the box text: what follows must be letters up to the end, and
            // anything else, even a space, cancels the box's terms.
            if (c == QLatin1Char('<')) {
                ++i;
                while (i < n) {
                    if (!s[i].isLetter()) {
                        cancelled = true;
                        break;
                    }
                    q.Dir += s[i++];
                }
                ended = true;
                break;
            }
            // The next character is taken literally, so "\:" is a colon and not the end of a name.
            // A backslash at the very end adds nothing.
            if (c == QLatin1Char('\\')) {
                if (i + 1 < n)
                    current += s[i + 1];
                i += 2;
                continue;
            }
            // The prefix is read anew after the colon because it belongs to the value:
            // "Name:=Berg" gives name "Name", value "Berg" and type equals.
            if (c == QLatin1Char(':')) {
                pendingName = current;
                haveName = true;
                current.clear();
                ++i;
                takePrefix();
                continue;
            }
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                if (i + 1 < n && s[i + 1] == c) { // a doubled quote outside a quoted part
                    current += c;
                    i += 2;
                    continue;
                }
                // Up to the closing quote, spaces, colons, backslashes and the other quote
                // character are plain text. A doubled quote stands for one, so "a""b" gives a"b,
                // and an unclosed quote runs to the end.
                ++i;
                while (i < n) {
                    if (s[i] == c) {
                        if (i + 1 < n && s[i + 1] == c) {
                            current += c;
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    current += s[i++];
                }
                continue;
            }
            current += c;
            ++i;
        }
        (void)ended;
        // The last term has no space after it to close it. An empty text yields one empty unnamed
        // term here, which is dropped below.
        endTerm();
        if (cancelled) {
            // The whole query goes (named terms as well: the text holds no valid query).
            named.clear();
            unnamed.clear();
        }
    }
    if (!cancelled) {
        if (named.isEmpty()) {
            const QString first =
                In.NameOrder == noGivenFirst ? QStringLiteral("givenName") : QStringLiteral("sn");
            const QString second =
                In.NameOrder == noGivenFirst ? QStringLiteral("sn") : QStringLiteral("givenName");
            // An empty half comes from a leading or trailing space: "ab " searches the first name
            // field alone and " ab" the second. Three or more unnamed terms give no condition.
            if (unnamed.size() == 2) {
                q.Op = opAnd;
                if (!unnamed[0].Value.isEmpty())
                    q.Terms << TQueryTerm{first, unnamed[0].Value, unnamed[0].MatchType};
                if (!unnamed[1].Value.isEmpty())
                    q.Terms << TQueryTerm{second, unnamed[1].Value, unnamed[1].MatchType};
            } else if (unnamed.size() == 1 && !unnamed[0].Value.isEmpty()) {
                const bool fieldHoldsText =
                    std::any_of(In.Fields.cbegin(), In.Fields.cend(),
                                [](const TQueryFieldText& f) { return !f.Text.trimmed().isEmpty(); });
                // The search over the columns needs opOr. A filled specific field switches the
                // operator to opAnd below, which would demand the word in every column, so one
                // name field is used instead.
                if (fieldHoldsText || !In.OrSearch) {
                    q.Op = opAnd;
                    q.Terms << TQueryTerm{first, unnamed[0].Value, unnamed[0].MatchType};
                } else {
                    q.Op = opOr;
                    for (const TQueryColumn& c : In.VisibleColumns)
                        if (c.Searchable)
                            q.Terms << TQueryTerm{c.DBName, unnamed[0].Value, unnamed[0].MatchType};
                }
            }
        } else {
            q.Op = opAnd;
            // One unnamed term beside the named ones drops them all. A name that fits no
            // searchable offered column is skipped.
            if (unnamed.isEmpty())
                for (const TParsedTerm& t : named)
                    for (const TQueryColumn& c : In.OfferedColumns)
                        if (c.Searchable && c.DisplayName.compare(t.Name, Qt::CaseInsensitive) == 0) {
                            q.Terms << TQueryTerm{c.DBName, t.Value, t.MatchType};
                            break;
                        }
        }
    }
    // The specific search fields.
    for (const TQueryFieldText& f : In.Fields) {
        QString text = f.Text.trimmed();
        if (text.isEmpty())
            continue;
        q.Op = opAnd;
        // The empty test came before the prefix is taken, so "=" alone still makes a condition,
        // with an empty value. Taking the prefix before looking for "<" lets "=ab<dir" carry both.
        const TMatchType type = TakeMatchPrefix(text);
        const qsizetype lt = text.indexOf(QLatin1Char('<'));
        if (lt >= 0) {
            const QString dir = text.mid(lt + 1);
            text.truncate(lt);
            if (!std::all_of(dir.cbegin(), dir.cend(), [](QChar c) { return c.isLetter(); })) {
                // Drops what was gathered so far, the box's conditions included; fields after this
                // one still add theirs.
                q.Terms.clear();
                continue;
            }
            // Replaces a directory named in the box or in an earlier field.
            q.Dir = dir;
        }
        if (!q.HasField(f.DBName))
            q.Terms << TQueryTerm{f.DBName, UnquoteUnescape(text, QLatin1Char('\\'), QStringLiteral("\"'")),
                                  type};
    }
    return q;
}
