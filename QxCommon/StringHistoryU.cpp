/*
 * Keeps a list of texts, each with a use count, a time and a caller's data pointer, and ranks them
 * against partial input. Add and AddAsString look a text up through IndexOfText first, so a known
 * text updates or replaces its entry and a new one goes to the end. GetMatchingItems writes a
 * score into each match and sorts positions, leaving the list order alone, whereas Truncate
 * reorders the list itself. CommaText escapes on top of what AsString escaped, and loading undoes
 * the two levels in reverse order.
 */
#include "QxCommon/StringHistoryU.h"

#include "QxCommon/PopupListBoxText.h"

#include "QxCommon/ClassesU.h"
#include "QxCommon/QxDateTimeU.h"
#include "QxCommon/SysUtilsU.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

const QChar Backslash = u'\\';
// The smallest age the score divides by: a second (a just-used item, or one dated in the future
// by another machine's clock, would otherwise give an infinite or negative score).
constexpr double MinAgeDays = 1.0 / 86400.0;
// About half the largest int, which leaves the counts that Add raises by one plenty of room
// between two calls of Cleanup.
constexpr int CountLimit = 0x3FFFFFFF;

} // namespace

TStringHistoryItem::TStringHistoryItem(TObject* AData, TDateTime ANow) : FTime(ANow), FData(AData) {}

TStringHistoryItem::TStringHistoryItem(const QString& AText, TObject* AData, int ACount, TDateTime ATime,
                                       TDateTime ANow)
    : TStringHistoryItem(AData, ANow)
{
    FCount = ACount;
    FText = AText;
    if (ATime > 0)
        FTime = ATime;
}

QString TStringHistoryItem::AsString() const
{
    return EscapeText(FText, QStringLiteral(";"), Backslash) + u';' + QString::number(FCount) + u';' +
           (IsValidDateTime(FTime) ? DateTimeToDBDateTimeStr(FTime) : QString());
}

void TStringHistoryItem::SetAsString(const QString& Value, TDateTime ANow)
{
    QString Rest = Value;
    // The cut must come before the unescaping, or a ";" inside the text would end it early:
    // "a\;b;3;" gives the text "a;b" and the count 3.
    FText = UnescapeText(CutAtUnescaped(Rest, u';', Backslash), Backslash);
    bool Ok = false;
    FCount = CutText(Rest, QStringLiteral(";")).trimmed().toInt(&Ok);
    if (!Ok)
        FCount = 0;
    TDateTime T = 0;
    FTime = TryDBDateTimeStrToDateTime(Rest.trimmed(), T) && T > 0 ? T : ANow;
}

TStringHistory::TStringHistory() : FNow([] { return ::Now(); }) {}

TStringHistory::~TStringHistory() { Clear(); }

TObject* TStringHistory::Add(const QString& AText, TObject* AData, int ACount, TDateTime ATime)
{
    if (AText.isEmpty())
        return nullptr;
    const TDateTime T = ATime > 0 ? ATime : Now();
    const int I = IndexOfText(AText);
    if (I < 0) {
        FList.append(new TStringHistoryItem(AText, AData, ACount, T, T));
        return nullptr;
    }
    TStringHistoryItem* Item = FList[I];
    Item->FText = AText;
    Item->FTime = T;
    // With a stored count of 4, an ACount of 1 gives 5 and an ACount of 7 gives 7.
    Item->FCount = ACount == 1 ? Item->FCount + 1 : ACount;
    TObject* Old = Item->FData;
    Item->FData = AData;
    return Old != AData ? Old : nullptr;
}

int TStringHistory::AddAsString(const QString& AString)
{
    const TDateTime N = Now();
    auto* Item = new TStringHistoryItem(nullptr, N);
    Item->SetAsString(AString, N);
    return MergeItem(Item);
}

// Takes ownership of Item, which must not be in the list yet. An entry with the same text is
// deleted and Item takes its place, so pointers to the old entry become invalid.
int TStringHistory::MergeItem(TStringHistoryItem* Item)
{
    const int I = IndexOfText(Item->FText);
    if (I < 0) {
        FList.append(Item);
        return FList.size() - 1;
    }
    TStringHistoryItem* Old = FList[I];
    // An entry read from text carries no data pointer, so the one already known is kept; count and
    // time come from Item.
    if (Old->FData)
        Item->FData = Old->FData;
    FList[I] = Item;
    delete Old;
    return I;
}

void TStringHistory::Cleanup(int MinCount, TDateTime MaxTime)
{
    if (MaxTime <= 0)
        MaxTime = Now();
    // Runs backwards so that removing an entry does not shift those still to be visited.
    for (int I = FList.size() - 1; I >= 0; --I) {
        if (FList[I]->FCount < MinCount || FList[I]->FTime > MaxTime)
            delete FList.takeAt(I);
    }
    const bool Halve = std::any_of(FList.begin(), FList.end(), [](auto* It) { return It->FCount >= CountLimit; });
    // Halving all entries together keeps their ranking by count. The division rounds down, so a
    // count of 1 becomes 0.
    if (Halve)
        for (auto* It : FList)
            It->FCount /= 2;
}

void TStringHistory::Clear()
{
    qDeleteAll(FList);
    FList.clear();
}

void TStringHistory::ForEach(const TStringHistoryItemProc& Proc) const
{
    for (int I = FList.size() - 1; I >= 0; --I)
        Proc(FList[I]);
}

void TStringHistory::GetMatchingItems(const QString& SubText, TStringList& List, int MaxCount)
{
    List.Clear();
    const double WSum = AgeWeight + FreqWeight + CaseWeight + PosWeight;
    // Four weights of 1 give a factor of 25; weights that add up to 0 must not be divided by.
    const double N = WSum != 0 ? 100.0 / WSum : 100.0;
    const TDateTime Current = Now();
    std::vector<int> Hits;
    Hits.reserve(64);
    for (int I = 0; I < FList.size(); ++I) {
        TStringHistoryItem* It = FList[I];
        // Last use half a day ago adds AgeWeight * 2 before scaling, ten days ago AgeWeight * 0.1.
        const double Age = std::max(Current - It->FTime, MinAgeDays);
        double Score;
        if (MatchBeginningOnly) {
            if (!It->FText.startsWith(SubText, Qt::CaseInsensitive))
                continue;
            const double CaseBonus = It->FText.startsWith(SubText, Qt::CaseSensitive) ? CaseWeight : 0.0;
            Score = N * (It->FCount * FreqWeight + CaseBonus + AgeWeight / Age);
        } else {
            // An exact-case hit is preferred even when it lies further back: "ab" in "AB ab" is
            // found at 3, which earns the case bonus but not the position bonus.
            int P = It->FText.indexOf(SubText, 0, Qt::CaseSensitive);
            double CaseBonus = CaseWeight;
            if (P < 0) {
                P = It->FText.indexOf(SubText, 0, Qt::CaseInsensitive);
                if (P < 0)
                    continue;
                CaseBonus = 0;
            }
            const double Ratio = It->FText.isEmpty() ? 0.0 : double(SubText.size()) / It->FText.size();
            Score = N * (Ratio + (P == 0 ? PosWeight : 0.0) + CaseBonus + It->FCount * FreqWeight + AgeWeight / Age);
        }
        It->FScore = Score;
        Hits.push_back(I);
    }
    // Only the best few are shown: a partial sort on (score, position) gives what a stable full
    // sort would.
    const auto Better = [this](int A, int B) {
        const double SA = FList[A]->FScore, SB = FList[B]->FScore;
        return SA != SB ? SA > SB : A < B;
    };
    const std::size_t Keep = std::min<std::size_t>(Hits.size(), std::size_t(std::max(MaxCount, 0)));
    std::partial_sort(Hits.begin(), Hits.begin() + Keep, Hits.end(), Better);
    // The list receives plain pointers to entries this history still owns; they are valid until
    // the entry is removed or replaced.
    for (std::size_t K = 0; K < Keep; ++K)
        List.AddObject(FList[Hits[K]]->FText, FList[Hits[K]]);
}

void TStringHistory::Truncate(int MaxSize, bool ByAge)
{
    // A list that is short enough keeps its order; only one that must shrink ends up sorted.
    if (FList.size() <= MaxSize)
        return;
    std::stable_sort(FList.begin(), FList.end(), [ByAge](auto* A, auto* B) {
        return ByAge ? A->FTime > B->FTime : A->FCount > B->FCount;
    });
    while (FList.size() > std::max(MaxSize, 0))
        delete FList.takeLast();
}

int TStringHistory::IndexOfText(const QString& Text) const
{
    // The comparison is exact, so "Bob" and "bob" are two entries unless an override matches more
    // loosely.
    for (int I = 0; I < FList.size(); ++I)
        if (FList[I]->FText == Text)
            return I;
    return -1;
}

QString TStringHistory::CommaText() const
{
    QString Result;
    for (int I = 0; I < FList.size(); ++I) {
        if (I > 0)
            Result += u',';
        // The backslashes written by AsString are escaped again here: the text "a;b" is "a\;b" in
        // the item and "a\\;b" in the result.
        Result += EscapeText(FList[I]->AsString(), QStringLiteral(","), Backslash);
    }
    return Result;
}

void TStringHistory::SetCommaText(const QString& Value)
{
    Clear();
    QString Rest = Value;
    while (!Rest.isEmpty())
        AddAsString(UnescapeText(CutAtUnescaped(Rest, u',', Backslash), Backslash));
}
