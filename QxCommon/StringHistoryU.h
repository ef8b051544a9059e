#pragma once
// Strings the user typed (mail addresses in practice) with how often and when each was used,
// ranked against a partial input for completion and stored as one text.

#include "QxCommon/SystemU.h"

#include <QList>
#include <QString>

#include <functional>

class TStringList;

class TStringHistoryItem : public TObject {
public:
    // Count 1, time now.
    TStringHistoryItem(TObject* AData, TDateTime ANow);
    // ATime ≤ 0 (also the invalid date-time) keeps now.
    TStringHistoryItem(const QString& AText, TObject* AData, int ACount, TDateTime ATime, TDateTime ANow);

    QString ClassName() const override { return QStringLiteral("TStringHistoryItem"); }

    // Stored form: text with ";" and "\" escaped, ";", count, ";", "yyyymmdd hh:nn:ss" or empty.
    QString AsString() const;
    // Reads the stored form; a count that is no number is 0, a time that does not parse counts
    // as empty (the item stays, dated now).
    void SetAsString(const QString& Value, TDateTime ANow);

    double FScore = 0;
    int FCount = 1;
    TDateTime FTime = 0;
    QString FText;
    TObject* FData = nullptr; // not owned
};

using TStringHistoryItemProc = std::function<void(TStringHistoryItem* Item)>;
using TNowSource = std::function<TDateTime()>;

class TStringHistory : public TObject {
public:
    TStringHistory();
    ~TStringHistory() override;
    TStringHistory(const TStringHistory&) = delete;
    TStringHistory& operator=(const TStringHistory&) = delete;

    QString ClassName() const override { return QStringLiteral("TStringHistory"); }

    // Where "now" comes from; the system clock unless replaced.
    void SetNowSource(TNowSource Source) { FNow = std::move(Source); }
    TDateTime Now() const { return FNow(); }

    // Empty text: nothing, nil. New text: appended (nil). Existing: the latest spelling wins,
    // the count grows by one when ACount is 1 or becomes ACount; returns the previous data object
    // when it differs from AData (the caller disposes of it).
    TObject* Add(const QString& AText, TObject* AData = nullptr, int ACount = 1, TDateTime ATime = 0);
    int AddAsString(const QString& AString);
    // Frees items used fewer than MinCount times or dated after MaxTime (≤ 0: now); then halves
    // every count when one has reached $3FFFFFFF.
    void Cleanup(int MinCount, TDateTime MaxTime);
    void Clear();
    int Count() const { return FList.size(); }
    TStringHistoryItem* GetItem(int Index) const { return FList.at(Index); }
    QString GetItemText(int Index) const { return FList.at(Index)->FText; }
    // From the last item to the first.
    void ForEach(const TStringHistoryItemProc& Proc) const;
    // List := the best MaxCount matches of SubText (object = the item), best first; equal scores
    // keep history order.
    void GetMatchingItems(const QString& SubText, TStringList& List, int MaxCount);
    void Truncate(int MaxSize, bool ByAge);
    virtual int IndexOfText(const QString& Text) const;
    int MergeItem(TStringHistoryItem* Item);

    QString CommaText() const;
    void SetCommaText(const QString& Value);

    double AgeWeight = 1.0;
    double FreqWeight = 1.0;
    double CaseWeight = 1.0;
    double PosWeight = 1.0;
    bool MatchBeginningOnly = false;

private:
    QList<TStringHistoryItem*> FList;
    TNowSource FNow;
};
