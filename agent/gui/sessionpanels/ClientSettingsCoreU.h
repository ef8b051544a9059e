#pragma once
// What the settings panel decides without its controls: how stored settings show (enumerations,
// spins, pauses) and, from the controls' states and the stored settings, the ordered and labelled
// writes of a save with what follows each.

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace clientsettingscore {

// One row of automatic answering: flag and delay keys, the controls' names without their
// prefixes ("cbAcc", "edtDelay", "udDelay"), the check box's caption and the access function
// ("execute") that enables it (empty: always enabled).
struct TAnswerRow {
    const char* Flag;
    const char* Delay;
    const char* Control;
    const char* Caption;
    const char* Function;
};
extern const std::array<TAnswerRow, 10> AnswerRows;

// An enumerated setting: the stored values by index and the items that show them.
struct TEnumSetting {
    const char* Key;
    QStringList Values;
    QStringList Items;
};
const TEnumSetting& TerminalSetting();
const TEnumSetting& BrowserSetting();
const TEnumSetting& MailFormatSetting();
const TEnumSetting& MailQuoteSetting();
// "never", "before", "after" with their items (the four per-medium portal combos).
const TEnumSetting& PortalMediumSetting();
extern const std::array<const char*, 4> PortalMediumKeys;
extern const std::array<const char*, 4> PortalMediumCaptions;

// The five screen-pop moments: keys and captions.
extern const std::array<const char*, 5> PopKeys;
extern const std::array<const char*, 5> PopCaptions;

// The index of Stored among the values, matched exactly (case included); -1 when none.
int EnumIndex(const TEnumSetting& Setting, const QString& Stored);
// Whether the stored composing format ("email_comp_fmt") is plain text: "plain_text", which this
// panel writes, or "text", the mail format's own name. The one reader of the setting's plainness
// (the panel and the main window's new mails and replies).
bool MailFormatIsPlain(const QString& Stored);

// The spins' maximum for a screen Width pixels wide: Width div 325, at most 4, never below 2.
int SpinMaximum(int ScreenWidth);
// What a spin shows of Stored: the number (2 when unreadable), kept within 2 and Maximum.
int SpinValue(const QString& Stored, int Maximum);

// An automatic pause as loaded: empty counts as "-30"; checked unless it starts with "-"; the
// seconds are the absolute value.
struct TPause {
    bool Checked = false;
    int Seconds = 0;
};
TPause PauseLoad(const QString& Stored);
// The text a pause saves: the edit's text (30 when empty), "-" in front unless Checked.
QString PauseSave(const QString& EditText, bool Checked);
// The text a delay saves: the edit's text, "0" when empty.
QString DelaySave(const QString& EditText);

// What a write brings about once the server took it (or, for markers, in any case).
enum class TAfter {
    None,
    ApplyAutoMaximize,   // "auto_max_supfun" written: the panel manager follows it
    ClearHeights,        // "auto_min_supfunc" written as off: heights cleared after closing
    PreferredTerminal,   // "pref_terminal" written: the preferred-terminal request
    TrayStep,            // marker after "tray_q_info": the main window's queue status and tray
    ClearExcludedDomains // marker: the queue memory is off; the excluded domains are emptied
};

struct TSettingWrite {
    QString Key;
    QString Value;
    QString Label;
    TAfter After = TAfter::None;
    // A marker writes nothing, it only places its After in the order.
    bool Marker = false;
    // Not written: refused before the call (a negative delay), with this reason.
    QString Refusal;
};

// The controls' states when OK is pressed.
struct TControls {
    bool AutoActivate = false;
    bool AnswerGroup = false;
    std::array<bool, 10> AnswerFlags{};
    std::array<QString, 10> Delays;
    QString MaxSupFunc;
    QString MaxChat;
    bool PhbCollapsed = false;
    bool AutoOkDialer = false;
    // Index selected and the index shown when the panel loaded.
    int Browser = 0, BrowserShown = 0;
    int Terminal = 0, TerminalShown = 0;
    bool AutoContactData = false, Flash = false, Sound = false, PopManual = false;
    std::array<bool, 5> Pops{};
    bool DeactGroup = false, OnAccept = false, OnEnd = false;
    bool AlwaysOnTop = false, AutoMaxSupFun = false, AutoMinSupFunc = false, InqAwaitReady = false;
    bool QMemoryGroup = false, QMemoryAlways = false;
    bool TrayGroup = false, TrayFlash = false;
    bool IVGroup = false, IVBefore = false, IVAfter = false;
    bool GuideEnabled = false, GuideGroup = false, GuideBefore = false;
    int GuideId = -1; // -1: no guide selected
    bool PortalEnabled = false, PortalGroup = false;
    int PortalId = -1; // -1: no portal selected
    std::array<int, 4> Mediums{};
    std::array<int, 4> MediumsShown{};
    QStringList Phonebooks; // the checked books' database names
    QString EmailAddress, EmailSubject;
    bool PauseGroup = false;
    QString PauseNoAnswer, PauseDelFail;
    bool PauseNoAnswerChecked = false, PauseDelFailChecked = false;
    bool MailOpenReply = false, MailAutoEnd = false, MailReadPlain = false;
    int MailFormat = 0, MailFormatShown = 0;
    int MailQuote = 0, MailQuoteShown = 0;
    QString Signature;
};

using TStoredSetting = std::function<QString(const QString& Key)>;

// Every write of a save in its order, each setting compared with the stored one (on/off with the
// server's "on", texts exactly). An enumerated setting whose stored value is none of its values
// is written only when another item than the one shown was picked.
QList<TSettingWrite> SaveWrites(const TControls& C, const TStoredSetting& Stored);

// The phone books as "uf_phonebooks" keeps them: sorted, comma text.
QString PhonebooksText(QStringList Names);

} // namespace clientsettingscore
