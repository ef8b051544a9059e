/*
 * Reads the finder's stored settings into a TFinderConfig and turns one back into pairs of key and
 * text. ReadFinderConfig pulls each key through a callback, and WriteFinderConfig returns the
 * pairs for the caller to store. The two must change together: many default values are left out
 * when writing and filled in when reading, so a default altered in the reader changes the meaning
 * of settings already saved. The smaller readers turn single stored texts into columns, widths,
 * targets and a height.
 */
#include "agent/gui/finder/FinderConfigU.h"

#include "QxCommon/ClassesU.h"

#include <algorithm>

namespace
{

// Empty text, text that is not a number and values beyond the range of int all give Default,
// because toInt then clears ok.
int IntOr(const QString& Text, int Default)
{
    bool ok = false;
    const int v = Text.toInt(&ok);
    return ok ? v : Default;
}

// Keys are numbered from 0 and the first empty value ends the list: with FQ0 and FQ2 set but not
// FQ1, only FQ0 is returned.
QStringList Indexed(const TFinderConfigValue& Value, const QString& Prefix)
{
    QStringList out;
    for (int i = 0;; ++i) {
        const QString v = Value(Prefix + QString::number(i));
        if (v.isEmpty())
            break;
        out << v;
    }
    return out;
}

const QString One = QStringLiteral("1");
const QString Zero = QStringLiteral("0");

} // namespace

// Delimiter and strict mode must match those in JoinFinderList, because the Cols text it builds is
// split here on the next read.
QStringList SplitFinderList(const QString& Text)
{
    TStringList l;
    l.SetDelimiter(QLatin1Char(';'));
    l.SetStrictDelimiter(true);
    l.SetDelimitedText(Text);
    return l.ToStringList();
}

QString JoinFinderList(const QStringList& Items)
{
    TStringList l;
    l.SetDelimiter(QLatin1Char(';'));
    l.SetStrictDelimiter(true);
    for (const QString& s : Items)
        l.Add(s);
    return l.DelimitedText();
}

TFinderConfig ReadFinderConfig(const TFinderConfigValue& Value)
{
    TFinderConfig c;
    const QString size = Value(QStringLiteral("DisplaySize"));
    c.DisplaySize = size == QLatin1StringView("l")   ? fdsLarge
                    : size == QLatin1StringView("s") ? fdsSmall
                                                     : fdsMedium;
    c.FavouriteQueues = Indexed(Value, QStringLiteral("FQ"));
    c.FavouriteSkills = Indexed(Value, QStringLiteral("FS"));
    // Each checked unless "0", in this order (radio buttons: the last checked wins); "ShowAll" when
    // none is.
    c.ShowSkills = Value(QStringLiteral("ShowSkills")) != Zero;
    c.ShowQueues = Value(QStringLiteral("ShowQueues")) != Zero;
    c.ShowAll = Value(QStringLiteral("ShowAll")) != Zero;
    // With no keys stored, all three start true and ShowAll wins. ShowAll "0" with the others
    // missing leaves ShowQueues alone; all three "0" gives ShowAll.
    if (c.ShowAll)
        c.ShowSkills = c.ShowQueues = false;
    else if (c.ShowQueues)
        c.ShowSkills = false;
    else if (!c.ShowSkills)
        c.ShowAll = true;
    c.Filter = Value(QStringLiteral("Filter")) == One;

    c.SizX = IntOr(Value(QStringLiteral("SizX")), 0);
    c.Sized = c.SizX > 0;
    // Without a positive SizX nothing below is read, and those members keep their initial values.
    // Display size, favourites, the show choice and the filter have been read by then.
    if (!c.Sized) {
        c.SizX = 0;
        return c;
    }
    bool ok = false;
    const int h = Value(QStringLiteral("SizY")).toInt(&ok);
    if (ok)
        c.SizY = h;
    c.Tab = IntOr(Value(QStringLiteral("Tab")), 1);
    c.LoginStatus = IntOr(Value(QStringLiteral("LoginStatus")), -1);
    if (c.LoginStatus > 0) {
        c.Enquiry = Value(QStringLiteral("Enquiry")) == One;
        c.EnQ = Value(QStringLiteral("EnQ")) == One;
    }
    c.Sub1 = Value(QStringLiteral("Sub1"));
    c.Q1 = Value(QStringLiteral("Q1"));
    c.Sub2 = Value(QStringLiteral("Sub2"));
    c.Skl2 = Value(QStringLiteral("Skl2"));
    c.Q2 = Value(QStringLiteral("Q2"));
    c.Target = Value(QStringLiteral("Target"));
    c.QCol = Value(QStringLiteral("QCol"));
    const QString cols = Value(QStringLiteral("Cols"));
    // The predicate accepts every id, so only the range check in ReadFinderColumns filters the
    // stored columns here.
    if (!cols.isEmpty())
        c.Cols = ReadFinderColumns(cols, [](int) { return true; });
    c.PCol = Value(QStringLiteral("PCol"));
    const QString fields = Value(QStringLiteral("Fields"));
    if (!fields.isEmpty())
        c.Fields = fields;
    c.MRU = Indexed(Value, QStringLiteral("MRU"));
    c.PullTab = Value(QStringLiteral("pullTab")) == One;
    c.PullTabOp = Value(QStringLiteral("pullTabOp")) == One;
    c.OpAreaWidth = IntOr(Value(QStringLiteral("opAreaWidth")), 1);
    c.OpTab = IntOr(Value(QStringLiteral("OpTab")), 1);
    c.Detail = IntOr(Value(QStringLiteral("Detail")), 0);
    c.DetTab = IntOr(Value(QStringLiteral("DetTab")), 0);
    c.DetVis = Value(QStringLiteral("DetVis")) == One;
    // Comparing with != Zero makes a missing key mean true, while == One makes it mean false.
    // WriteFinderConfig relies on this for the flags it stores only when they differ from that
    // default.
    c.HideEmptyFields = Value(QStringLiteral("HideEmptyFields")) != Zero;
    c.SColQueues = IntOr(Value(QStringLiteral("SColQueues")), 2);
    c.SAscQueues = Value(QStringLiteral("SAscQueues")) != Zero;
    c.AutoDropSearch = Value(QStringLiteral("AutoDropSearch")) != Zero;
    c.UseOrSearch = Value(QStringLiteral("UseOrSearch")) != Zero;
    const QString order = Value(QStringLiteral("SOrder"));
    c.SortOrder = order == QLatin1StringView("always") ? fsoAlways
                  : order == QLatin1StringView("save") ? fsoSave
                                                       : fsoClearOnClosing;
    // The sort column and direction are kept only in save mode; the writer follows the same rule.
    if (c.SortOrder == fsoSave) {
        c.SCol = IntOr(Value(QStringLiteral("SCol")), 0);
        c.SAsc = Value(QStringLiteral("SAsc")) != Zero;
    }
    c.Phonetic = Value(QStringLiteral("Phon")) == One;
    const QString funcs = Value(QStringLiteral("FuncsHeight"));
    if (!funcs.isEmpty())
        c.FuncsHeightText = funcs;
    return c;
}

QList<QPair<QString, QString>> WriteFinderConfig(const TFinderConfig& C)
{
    QList<QPair<QString, QString>> out;
    const auto put = [&out](const char* Key, const QString& Value) {
        if (!Value.isEmpty())
            out.append({QString::fromLatin1(Key), Value});
    };
    const auto num = [](int V) { return QString::number(V); };
    put("SizX", num(C.SizX));
    put("SizY", C.SizY ? num(*C.SizY) : QString());
    put("Tab", num(C.Tab));
    put("Sub1", C.Sub1);
    put("Q1", C.Q1);
    put("Sub2", C.Sub2);
    put("Skl2", C.Skl2);
    put("Q2", C.Q2);
    put("DisplaySize", C.DisplaySize == fdsSmall   ? QStringLiteral("s")
                       : C.DisplaySize == fdsLarge ? QStringLiteral("l")
                                                   : QStringLiteral("m"));
    if (C.PullTab)
        put("pullTab", One);
    if (C.PullTabOp)
        put("pullTabOp", One);
    put("opAreaWidth", num(C.OpAreaWidth));
    put("OpTab", num(C.OpTab));
    put("DetTab", num(C.DetTab));
    // Detail 0 is left out only while DetVis is off; a missing Detail reads as 0 anyway.
    if (C.DetVis) {
        put("DetVis", One);
        put("Detail", num(C.Detail));
    } else if (C.Detail > 0) {
        put("Detail", num(C.Detail));
    }
    if (!C.HideEmptyFields)
        put("HideEmptyFields", Zero);
    if (C.Phonetic)
        put("Phon", One);
    if (!C.AutoDropSearch)
        put("AutoDropSearch", Zero);
    if (!C.UseOrSearch)
        put("UseOrSearch", Zero);
    if (C.SortOrder == fsoAlways)
        put("SOrder", QStringLiteral("always"));
    if (C.SortOrder == fsoSave) {
        put("SOrder", QStringLiteral("save"));
        if (C.SCol != 0)
            put("SCol", num(C.SCol));
        if (!C.SAsc)
            put("SAsc", Zero);
    }
    put("SColQueues", num(C.SColQueues));
    if (!C.SAscQueues)
        put("SAscQueues", Zero);
    if (C.Filter)
        put("Filter", One);
    // A status of -1 is left out and comes back as the reader's default. Enquiry and EnQ are
    // written for 1 and 2 only, in step with the reader, which skips them unless the status is
    // above 0.
    if (C.LoginStatus >= 0 && C.LoginStatus <= 2) {
        put("LoginStatus", num(C.LoginStatus));
        if (C.LoginStatus != 0) {
            if (C.Enquiry)
                put("Enquiry", One);
            if (C.EnQ)
                put("EnQ", One);
        }
    }
    // "-1" is what ReadFuncsHeight returns for no stored height, so it is not stored as one.
    if (C.FuncsHeightText && *C.FuncsHeightText != QLatin1StringView("-1"))
        put("FuncsHeight", *C.FuncsHeightText);
    // All three are written each time, since a missing key would read as checked.
    put("ShowAll", C.ShowAll ? One : Zero);
    put("ShowSkills", C.ShowSkills ? One : Zero);
    put("ShowQueues", C.ShowQueues ? One : Zero);
    put("Target", C.Target);
    put("QCol", C.QCol);
    if (C.Cols) {
        QStringList cols;
        for (const TFinderColumnRef& r : *C.Cols)
            cols << (r.ScreenReader ? QStringLiteral("SR") : num(r.FieldId));
        put("Cols", JoinFinderList(cols));
    }
    put("PCol", C.PCol);
    if (C.Fields)
        put("Fields", *C.Fields);
    const auto indexed = [&out](const QString& Prefix, const QStringList& Items) {
        for (int i = 0; i < Items.size(); ++i)
            out.append({Prefix + QString::number(i), Items[i]});
    };
    indexed(QStringLiteral("MRU"), C.MRU);
    indexed(QStringLiteral("FQ"), C.FavouriteQueues);
    indexed(QStringLiteral("FS"), C.FavouriteSkills);
    return out;
}

QList<TFinderColumnRef> ReadFinderColumns(const QString& Text, const std::function<bool(int)>& HasName)
{
    QList<TFinderColumnRef> out;
    for (const QString& e : SplitFinderList(Text)) {
        if (e == QLatin1StringView("SR")) {
            out.append({-1, true});
            continue;
        }
        bool ok = false;
        const int id = e.toInt(&ok);
        // Bad entries are dropped one by one and the stored order is kept: "3;SR;99;x" gives field
        // 3 and the screen reader column. HasName is asked only about ids from 0 to 58.
        if (ok && id >= 0 && id <= 58 && HasName(id))
            out.append({id, false});
    }
    return out;
}

std::optional<QList<int>> ReadFinderColumnWidths(const QString& Text, const QList<int>& Current)
{
    const QStringList e = SplitFinderList(Text);
    // A different count rejects the whole text. With equal counts a bad entry falls back alone:
    // "12;x;30" over 10, 20, 40 gives 12, 20, 30.
    if (e.size() != Current.size())
        return std::nullopt;
    QList<int> out;
    for (int i = 0; i < e.size(); ++i)
        out << IntOr(e[i], Current[i]);
    return out;
}

QList<int> ReadQueueColumnWidths(const QString& Text, const QList<int>& Current)
{
    const QStringList e = Text.isEmpty() ? QStringList() : SplitFinderList(Text);
    QList<int> out = Current;
    const int n = std::min<int>(int(Current.size()), int(e.size()));
    // Exactly four stored entries force the first two widths to 16; otherwise 16 is the minimum.
    // With four columns, "50;60;8;100" gives 16, 16, 16, 100. Columns beyond the stored entries
    // keep their current width.
    for (int i = 0; i < n; ++i)
        out[i] = e.size() == 4 && i < 2 ? 16 : std::max(16, IntOr(e[i], Current[i]));
    return out;
}

QList<int> ReadFinderTargets(const QString& Text, const QList<int>& Current)
{
    const QStringList e = Text.isEmpty() ? QStringList() : SplitFinderList(Text);
    QList<int> out = Current;
    // Surplus entries are ignored and missing ones keep the current value; unlike the queue
    // widths, targets have no minimum.
    const int n = std::min<int>(int(Current.size()), int(e.size()));
    for (int i = 0; i < n; ++i)
        out[i] = IntOr(e[i], Current[i]);
    return out;
}

int ReadFuncsHeight(const TFinderConfig& Config, int MinSize)
{
    if (!Config.FuncsHeightText)
        return -1;
    // With MinSize 120, "80" and unreadable text both give 120, and "200" gives 200.
    return std::max(MinSize, IntOr(*Config.FuncsHeightText, MinSize));
}
