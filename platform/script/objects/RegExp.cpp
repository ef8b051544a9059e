/*
 * Runs script patterns on QRegularExpression and wraps the results as objects. Test, Replace and
 * Execute each compile the pattern anew from the current properties, so a changed pattern or flag
 * counts from the next call on. Execute builds a tree in which the list is the parent of its
 * matches and each match the parent of its groups, so deleting the list frees them all. FGlobal
 * decides whether Replace and Execute go past the first match; Test does not look at it.
 */
#include "platform/script/objects/RegExp.h"

#include "platform/script/HostError.h"

namespace script {

TMatch::TMatch(const QRegularExpressionMatch& M, QObject* Parent)
    : QObject(Parent), FValue(M.captured(0)), FFirst(static_cast<int>(M.capturedStart(0)))
{
    QVariantList groups;
    // Goes by the groups in the pattern, not those that matched, so each keeps its place: group 1
    // is at index 0, and a group that took no part is an empty value.
    for (int i = 1; i <= M.regularExpression().captureCount(); ++i)
        groups << (M.hasCaptured(i) ? QVariant(M.captured(i)) : QVariant());
    FSub = new TSubMatches(std::move(groups), this);
}

QVariant TSubMatches::Item(int Index) const
{
    if (Index < 0 || Index >= FItems.size()) {
        RaiseHostError(5, QStringLiteral("Invalid procedure call or argument"));
        return QVariant();
    }
    return FItems.at(Index);
}

QObject* TMatches::Item(int Index) const
{
    if (Index < 0 || Index >= FItems.size()) {
        RaiseHostError(5, QStringLiteral("Invalid procedure call or argument"));
        return nullptr;
    }
    return FItems.at(Index);
}

QVariantList TMatches::_NewEnum() const
{
    QVariantList l;
    // The variants hold plain QObject pointers to matches the list still owns, so they are valid
    // only as long as the list is.
    for (TMatch* m : FItems)
        l << QVariant::fromValue(static_cast<QObject*>(m));
    return l;
}

bool TRegExp::Compile(QRegularExpression& Re) const
{
    QRegularExpression::PatternOptions o = QRegularExpression::NoPatternOption;
    if (FIgnoreCase)
        o |= QRegularExpression::CaseInsensitiveOption;
    if (FMultiLine)
        o |= QRegularExpression::MultilineOption;
    Re = QRegularExpression(FPattern, o);
    // Callers must stop when this gives false, as the error has been raised and Re cannot be used.
    if (!Re.isValid()) {
        RaiseHostError(5017, QStringLiteral("Syntax error in regular expression"));
        return false;
    }
    return true;
}

bool TRegExp::Test(const QString& Text)
{
    QRegularExpression re;
    return Compile(re) && re.match(Text).hasMatch();
}

QString TRegExp::Replace(const QString& Text, const QString& With)
{
    QRegularExpression re;
    if (!Compile(re))
        return QString();
    QString out;
    // pos is the end of the text already copied. For a1b2 with the pattern \d and the replacement
    // <$&>, a run that is not global gives a<1> and then adds the rest, b2.
    qsizetype pos = 0;
    QRegularExpressionMatchIterator it = re.globalMatch(Text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += Text.mid(pos, m.capturedStart(0) - pos);
        for (qsizetype i = 0; i < With.size(); ++i) {
            const QChar c = With.at(i);
            // A $ at the very end of the replacement has nothing to refer to and is copied as it
            // is.
            if (c != QLatin1Char('$') || i + 1 >= With.size()) {
                out += c;
                continue;
            }
            const QChar n = With.at(i + 1);
            if (n == QLatin1Char('$')) {
                out += QLatin1Char('$');
                ++i;
            } else if (n == QLatin1Char('&')) {
                out += m.captured(0);
                ++i;
            } else if (n == QLatin1Char('`')) {
                out += Text.left(m.capturedStart(0));
                ++i;
            } else if (n == QLatin1Char('\'')) {
                out += Text.mid(m.capturedEnd(0));
                ++i;
            } else if (n.isDigit()) {
                int group = n.digitValue();
                qsizetype used = 1;
                // Two digits count as one group number only if the match captured that far: with
                // three groups, $12 is group 1 followed by the character 2.
                if (i + 2 < With.size() && With.at(i + 2).isDigit() && group * 10 + With.at(i + 2).digitValue() <= m.lastCapturedIndex()) {
                    group = group * 10 + With.at(i + 2).digitValue();
                    used = 2;
                }
                if (group >= 1 && group <= re.captureCount()) {
                    out += m.captured(group);
                    i += used;
                } else {
                    // $0 and numbers above the group count are no references: the $ is copied here
                    // and the digits follow as ordinary characters.
                    out += c;
                }
            } else {
                out += c;
            }
        }
        pos = m.capturedEnd(0);
        if (!FGlobal)
            break;
    }
    // With no match pos is still 0, so the text comes back unchanged.
    out += Text.mid(pos);
    return out;
}

QObject* TRegExp::Execute(const QString& Text)
{
    QRegularExpression re;
    if (!Compile(re))
        return nullptr;
    // Text without a match gives an empty list; null is returned only for a pattern that does not
    // compile.
    auto* matches = new TMatches;
    matches->setProperty("vbScriptOwned", true);
    QRegularExpressionMatchIterator it = re.globalMatch(Text);
    while (it.hasNext()) {
        matches->Append(new TMatch(it.next(), matches));
        if (!FGlobal)
            break;
    }
    return matches;
}

} // namespace script
