/*
 * Finds the telephone number within a text that may also hold a name, and compares digits across
 * separators. SplitNameAndNumber tries a number at the start and then one at the end; both scans
 * walk the text once with a set of allowed characters that changes with what was read. The
 * functions keep no state between calls.
 */
#include "gui/typing/SpeedBoxNumbers.h"

#include <bitset>

namespace {

bool IsDigit19(QChar C) { return C >= u'1' && C <= u'9'; }
bool IsBlank(QChar C) { return C.unicode() <= 32; }

// The allowed set over the few characters that matter, by their code.
struct TCharSetSmall {
    std::bitset<128> Bits;
    // S may hold only codes below 128, as bitset::set throws beyond its size; Has checks the range
    // itself, since it gets characters from the text.
    void Add(QString S)
    {
        for (QChar C : S)
            Bits.set(C.unicode());
    }
    void Remove(QString S)
    {
        for (QChar C : S)
            Bits.reset(C.unicode());
    }
    bool Has(QChar C) const { return C.unicode() < 128 && Bits.test(C.unicode()); }
};

const QString Digits = QStringLiteral("0123456789");

} // namespace

// Keeps the order and drops the rest: "+46 (0)8-12" becomes "+460812".
QString DialableChars(const QString& Text)
{
    QString R;
    for (QChar C : Text)
        if (C == u'#' || C == u'*' || C == u'+' || (C >= u'0' && C <= u'9'))
            R += C;
    return R;
}

// Returns how many characters the number takes, with a leading "=" and blanks included: "08-123
// Anna" gives 7. The run may hold no digit at all, so the caller has to check.
int LeadingNumberLength(const QString& Text)
{
    int I = 0;
    if (I < Text.size() && Text[I] == u'=')
        ++I;
    TCharSetSmall Allowed;
    // A dash is missing because it needs a digit before it, and ")" because it needs a "(".
    Allowed.Add(QStringLiteral("#(*+") + Digits);
    bool BlankAllowed = true;
    QString Pending;
    for (; I < Text.size(); ++I) {
        const QChar C = Text[I];
        if (IsBlank(C)) {
            if (!BlankAllowed)
                break;
            continue;
        }
        if (!Allowed.Has(C))
            break;
        if (C == u'#' || C == u'*' || C == u'-') {
            Allowed.Remove(QStringLiteral("+"));
        } else if (C == u'(') {
            Allowed.Add(QStringLiteral(")"));
            Allowed.Remove(QStringLiteral("(+"));
        } else if (C == u')') {
            Allowed.Remove(QStringLiteral(")"));
        } else if (C == u'+') {
            // After the country sign only a digit 1 to 9; the rest comes back after it.
            Allowed = {};
            Allowed.Add(QStringLiteral("123456789"));
            // Holds no "+", so a second one ends the number: "+46+8" gives 3.
            Pending = QStringLiteral("#(*-0");
            BlankAllowed = false;
        } else if (C == u'0') {
            Allowed.Add(QStringLiteral("-"));
            Allowed.Remove(QStringLiteral("+"));
        } else if (IsDigit19(C)) {
            Allowed.Add(QStringLiteral("-") + Pending);
            if (!Pending.isEmpty()) {
                Allowed.Add(Digits);
                BlankAllowed = true;
                Pending.clear();
            }
        }
    }
    return I;
}

// Scans backwards and returns the 1-based start of the number, blanks before it included: "Bo 08"
// gives 3. If nothing fits, the result is the length plus 1.
int TrailingNumberStart(const QString& Text)
{
    TCharSetSmall Allowed;
    Allowed.Add(QStringLiteral("#()*+-") + Digits);
    int I = Text.size() - 1;
    for (; I >= 0; --I) {
        const QChar C = Text[I];
        if (IsBlank(C)) {
            // A digit 1 to 9 allows the "+" again, so "+46" is taken whole, but of "+ 46" only the
            // part after the "+".
            Allowed.Remove(QStringLiteral("+"));
            continue;
        }
        if (!Allowed.Has(C))
            break;
        if (C == u'#' || C == u'*' || C == u'-' || C == u'0') {
            Allowed.Remove(QStringLiteral("+"));
        } else if (C == u'(') {
            Allowed.Remove(QStringLiteral("()+"));
        } else if (C == u')') {
            Allowed.Remove(QStringLiteral(")"));
        } else if (C == u'+') {
            // Steps past the "+", which belongs to the number and ends the scan.
            --I;
            break;
        } else if (IsDigit19(C)) {
            Allowed.Add(QStringLiteral("+"));
        }
    }
    // I is the last character not taken.
    if (I >= 0 && Text[I] == u'=')
        --I;
    return I + 2;
}

void SplitNameAndNumber(const QString& Text, QString& NamePart, QString& NumberPart)
{
    auto HasDigit = [](const QString& S) {
        for (QChar C : S)
            if (C.isDigit())
                return true;
        return false;
    };
    // A number at the start wins: "112 Bo 08" gives the number "112" and the name "Bo 08".
    const int Lead = LeadingNumberLength(Text);
    if (HasDigit(Text.left(Lead))) {
        NumberPart = Text.left(Lead).trimmed();
        NamePart = Text.mid(Lead).trimmed();
        return;
    }
    const int Trail = TrailingNumberStart(Text) - 1;
    if (HasDigit(Text.mid(Trail))) {
        NumberPart = Text.mid(Trail).trimmed();
        NamePart = Text.left(Trail).trimmed();
        return;
    }
    // Without a digit at either end the leading run is still used, so "+" alone is a number part
    // and "Anna" is all name.
    NumberPart = Text.left(Lead).trimmed();
    NamePart = Text.mid(Lead).trimmed();
}

int FindDigitsInNumber(const QString& Digits, const QString& Number, int& Length)
{
    Length = 0;
    // A single digit would match almost any number.
    if (Digits.size() < 2)
        return 0;
    // Blanks count as separators too: numbers are written "08 123 45 67" as often as with dashes.
    auto IsSeparator = [](QChar C) { return C == u'(' || C == u')' || C == u'-' || C == u' ' || C == u'\t'; };
    for (int Start = 0; Start < Number.size(); ++Start) {
        if (Number[Start] != Digits[0])
            continue;
        int I = Start + 1;
        int K = 1;
        while (K < Digits.size() && I < Number.size()) {
            if (Number[I] == Digits[K]) {
                ++K;
                ++I;
            } else if (IsSeparator(Number[I])) {
                ++I;
            } else {
                break;
            }
        }
        if (K == Digits.size()) {
            // Counts the separators inside the match: "812" in "08-123" covers "8-12", so the
            // length is 4 and the position 2.
            Length = I - Start;
            return Start + 1;
        }
    }
    return 0;
}
