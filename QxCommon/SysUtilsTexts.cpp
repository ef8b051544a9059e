#include "QxCommon/SysUtilsU.h"

#include <QCollator>

// The text routines of the system utilities: trimming, ordinal and locale comparison, case.

namespace {

QChar Ch(char c) { return QLatin1Char(c); }

QChar AsciiUpper(QChar c)
{
    return (c >= Ch('a') && c <= Ch('z')) ? QChar(c.unicode() - 32) : c;
}

QChar AsciiLower(QChar c)
{
    return (c >= Ch('A') && c <= Ch('Z')) ? QChar(c.unicode() + 32) : c;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Texts

QString Trim(const QString& S) { return TrimRight(TrimLeft(S)); }

QString TrimLeft(const QString& S)
{
    int i = 0;
    while (i < S.size() && S[i].unicode() <= 32)
        ++i;
    return S.mid(i);
}

QString TrimRight(const QString& S)
{
    int n = S.size();
    while (n > 0 && S[n - 1].unicode() <= 32)
        --n;
    return S.left(n);
}

int CompareStr(const QString& S1, const QString& S2)
{
    const int n = std::min(S1.size(), S2.size());
    for (int i = 0; i < n; ++i)
        if (S1[i] != S2[i])
            return S1[i].unicode() - S2[i].unicode();
    return int(S1.size() - S2.size());
}

int CompareText(const QString& S1, const QString& S2)
{
    const int n = std::min(S1.size(), S2.size());
    for (int i = 0; i < n; ++i) {
        const QChar a = AsciiUpper(S1[i]);
        const QChar b = AsciiUpper(S2[i]);
        if (a != b)
            return a.unicode() - b.unicode();
    }
    return int(S1.size() - S2.size());
}

bool SameText(const QString& S1, const QString& S2) { return S1.size() == S2.size() && CompareText(S1, S2) == 0; }

QString UpperCase(const QString& S)
{
    QString r = S;
    for (auto& c : r)
        c = AsciiUpper(c);
    return r;
}

QString LowerCase(const QString& S)
{
    QString r = S;
    for (auto& c : r)
        c = AsciiLower(c);
    return r;
}

namespace {

// The locale used for comparisons: the default locale, or English when that is the bare C locale
// (so that a machine without a configured locale still compares as people expect).
QLocale CollationLocale()
{
    QLocale l;
    if (l.language() == QLocale::C)
        l = QLocale(QLocale::English, QLocale::UnitedStates);
    return l;
}

const QCollator& Collator(bool CaseSensitive)
{
    thread_local QCollator insensitive = [] {
        QCollator c(CollationLocale());
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    thread_local QCollator sensitive = [] {
        QCollator c(CollationLocale());
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    return CaseSensitive ? sensitive : insensitive;
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

} // namespace

// Equal texts first: sorted lists meet many (contacts seen in the same second share their
// display text), and the collation would work through both texts to say so.
int AnsiCompareStr(const QString& S1, const QString& S2)
{
    if (S1 == S2)
        return 0;
    const int r = Sign(Collator(true).compare(S1, S2));
    // Texts the collation finds equal but that differ still need an order of their own.
    return r != 0 ? r : Sign(CompareStr(S1, S2));
}

int AnsiCompareText(const QString& S1, const QString& S2)
{
    if (S1 == S2)
        return 0;
    const int r = Sign(Collator(false).compare(S1, S2));
    return r != 0 ? r : Sign(CompareStr(S1.toCaseFolded(), S2.toCaseFolded()));
}

bool AnsiSameStr(const QString& S1, const QString& S2) { return S1 == S2; }
bool AnsiSameText(const QString& S1, const QString& S2) { return AnsiCompareText(S1, S2) == 0; }
QString AnsiUpperCase(const QString& S) { return S.toUpper(); }
QString AnsiLowerCase(const QString& S) { return S.toLower(); }

QString QuotedStr(const QString& S)
{
    return QLatin1Char('\'') + QString(S).replace(Ch('\''), QStringLiteral("''")) + QLatin1Char('\'');
}
