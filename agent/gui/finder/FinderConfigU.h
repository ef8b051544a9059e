#pragma once
// The finder's saved configuration: the "unifinder" section of the agent user's cache read into
// values (ReadFinderConfig, from the section's text per key; empty text is an absent key) and
// written back as the key/value pairs of the section (WriteFinderConfig, after the section was
// deleted). The helpers give the rules that depend on the panel's state (column widths, the tab
// targets, the functions pane's height).

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

enum TFinderDisplaySize { fdsSmall, fdsMedium, fdsLarge };
// The sort-order menu's radio items: "Clear on closing of Unifinder", "Clear on new search", "Save".
enum TFinderSortOrder { fsoClearOnClosing, fsoAlways, fsoSave };

// A saved person-grid column: a person item field's id, or the screen-reader column.
struct TFinderColumnRef {
    int FieldId = -1;
    bool ScreenReader = false;
    bool operator==(const TFinderColumnRef&) const = default;
};

struct TFinderConfig {
    // "SizX" above 0: the keys below "Filter" of the section count.
    bool Sized = false;
    int SizX = 0;
    std::optional<int> SizY;
    int Tab = 1;
    QString Sub1, Q1, Sub2, Skl2, Q2;
    TFinderDisplaySize DisplaySize = fdsMedium;
    bool PullTab = false;
    bool PullTabOp = false;
    int OpAreaWidth = 1;
    int OpTab = 1;
    int DetTab = 0;
    bool DetVis = false;
    int Detail = 0;
    bool HideEmptyFields = true;
    bool Phonetic = false;
    bool AutoDropSearch = true;
    bool UseOrSearch = true;
    TFinderSortOrder SortOrder = fsoClearOnClosing;
    // With fsoSave: the person grid's sort column (0 none) and direction.
    int SCol = 0;
    bool SAsc = true;
    int SColQueues = 2;
    bool SAscQueues = true;
    bool Filter = false;
    // 0 all agents, 1 logged in, anything else only ready (-1 absent).
    int LoginStatus = -1;
    bool Enquiry = false;
    bool EnQ = false;
    // "FuncsHeight" as saved (none: absent); FuncsHeight() reads it.
    std::optional<QString> FuncsHeightText;
    bool ShowAll = true;
    bool ShowSkills = false;
    bool ShowQueues = false;
    QString Target;
    QString QCol;
    // "Cols" present: the columns it names (unknown entries skipped).
    std::optional<QList<TFinderColumnRef>> Cols;
    QString PCol;
    std::optional<QString> Fields;
    QStringList MRU;
    QStringList FavouriteQueues;
    QStringList FavouriteSkills;
};

using TFinderConfigValue = std::function<QString(const QString& Key)>;

TFinderConfig ReadFinderConfig(const TFinderConfigValue& Value);
// The section's keys in writing order (empty values are not written).
QList<QPair<QString, QString>> WriteFinderConfig(const TFinderConfig& Config);

// ";" as the strict delimiter (an entry holding ";" or a quote is quoted, blanks are not).
QStringList SplitFinderList(const QString& Text);
QString JoinFinderList(const QStringList& Items);

// "Cols": a number 0 to 58 whose field has a display name (HasName), or "SR"; others skipped.
QList<TFinderColumnRef> ReadFinderColumns(const QString& Text, const std::function<bool(int)>& HasName);
// "PCol": one width per visible column (the current width where an entry is no number); none when
// the count differs.
std::optional<QList<int>> ReadFinderColumnWidths(const QString& Text, const QList<int>& Current);
// "QCol": the widths of the queue grid's columns up to the smaller count; with exactly four
// entries columns 0 and 1 are 16 pixels; at least 16 each.
QList<int> ReadQueueColumnWidths(const QString& Text, const QList<int>& Current);
// "Target": per tab the number read (the current value where none), for as many tabs as both have.
QList<int> ReadFinderTargets(const QString& Text, const QList<int>& Current);
// "FuncsHeight": max(MinSize, the number); MinSize when no number; -1 when absent.
int ReadFuncsHeight(const TFinderConfig& Config, int MinSize);
