/*
 * Turns the settings panel's control states into an ordered list of setting writes, and stored
 * text into what the controls show. The tables and enumerated settings hold the keys and captions,
 * and small converters translate single values in both directions. SaveWrites passes each control
 * through a local collector, which looks up the stored text and queues a write when the two
 * differ. Some entries carry a follow-up step or are pure markers, so the caller has to process
 * the list in its order. Nothing here touches a control or performs a write itself.
 */
#include "agent/gui/sessionpanels/ClientSettingsCoreU.h"

#include <algorithm>

namespace clientsettingscore {

// The row position is the link to the controls: row i belongs to AnswerFlags[i] and Delays[i] in
// TControls. Reordering or inserting a row without doing the same where those arrays are filled
// would save values under the wrong keys.
const std::array<TAnswerRow, 10> AnswerRows = {{
    {"acc_call_inc_q", "acc_delay_ciq", "CallIncQ", "Incoming call, queue etc.", ""},
    {"acc_call_inc_wl", "acc_delay_ciwl", "CallIncWl", "Incoming call, waiting list", "callIncPull"},
    {"acc_email_inc_q", "acc_delay_eiq", "EmailIncQ", "Incoming email, queue", "emailIncPush"},
    {"acc_email_inc_wl", "acc_delay_eiwl", "EmailIncWl", "Incoming email, waiting list", "emailIncPull"},
    {"acc_call_out_q", "acc_delay_coq", "CallOutQ", "Callback, queue", "callOutPush"},
    {"acc_call_out_wl", "acc_delay_cowl", "CallOutWl", "Callback, waiting list", "callOutPull"},
    {"acc_call_camp_q", "acc_delay_ccq", "CallCampQ", "Campaign, queue", "callCampPush"},
    {"acc_call_camp_wl", "acc_delay_ccwl", "CallCampWl", "Campaign, waiting list", "callCampPull"},
    {"acc_chat_inc_q", "acc_delay_chiq", "ChatIncQ", "Chat, queue", "chatIncPush"},
    {"acc_chat_inc_wl", "acc_delay_chiwl", "ChatIncWl", "Chat, waiting list", "chatIncPull"},
}};

// Runs parallel to PortalMediumCaptions and to Mediums and MediumsShown in TControls; all four
// share one index.
const std::array<const char*, 4> PortalMediumKeys = {"qxans_call_inc", "qxans_call_out", "qxans_email_inc",
                                                     "qxans_chat_inc"};
const std::array<const char*, 4> PortalMediumCaptions = {"IVR calls", "Callback", "Email", "Chat"};
// Parallel to PopCaptions and to Pops in TControls, by index.
const std::array<const char*, 5> PopKeys = {"pop_before_answ", "pop_after_answ", "pop_contact_act",
                                            "pop_contact_drop", "pop_end_contact"};
const std::array<const char*, 5> PopCaptions = {"Before answer", "After answer", "At contact activation",
                                                "Before wrap-up", "After wrap-up"};

// Values and Items must keep the same order and length, because a combo index picks from both:
// index 3 shows "Teams" and stores "skypeForBusiness". The static is built on first call, so the
// returned reference stays valid for later callers.
const TEnumSetting& TerminalSetting()
{
    static const TEnumSetting s{"pref_terminal",
                                {QStringLiteral("softphone"), QStringLiteral("mobile"), QStringLiteral("snom"),
                                 QStringLiteral("skypeForBusiness")},
                                {QStringLiteral("Softphone"), QStringLiteral("Mobile"),
                                 QStringLiteral("Desktop phone"), QStringLiteral("Teams")}};
    return s;
}

const TEnumSetting& BrowserSetting()
{
    static const TEnumSetting s{"pref_ext_browser",
                                {QStringLiteral("default"), QStringLiteral("chrome"), QStringLiteral("explorer"),
                                 QStringLiteral("firefox")},
                                {QStringLiteral("Windows default browser"), QStringLiteral("Google Chrome"),
                                 QStringLiteral("Internet Explorer"), QStringLiteral("Mozilla Firefox")}};
    return s;
}

// The stored value "text" is not listed, so EnumIndex gives -1 for it although MailFormatIsPlain
// accepts it.
const TEnumSetting& MailFormatSetting()
{
    static const TEnumSetting s{"email_comp_fmt",
                                {QStringLiteral("plain_text"), QStringLiteral("html")},
                                {QStringLiteral("Plain text"), QStringLiteral("HTML")}};
    return s;
}

const TEnumSetting& MailQuoteSetting()
{
    static const TEnumSetting s{"email_incl_orig",
                                {QStringLiteral("not"), QStringLiteral("before"), QStringLiteral("after")},
                                {QStringLiteral("No"), QStringLiteral("First"), QStringLiteral("After")}};
    return s;
}

// The key is empty because four settings share these values; SaveWrites passes the real key from
// PortalMediumKeys.
const TEnumSetting& PortalMediumSetting()
{
    static const TEnumSetting s{"",
                                {QStringLiteral("never"), QStringLiteral("before"), QStringLiteral("after")},
                                {QStringLiteral("Never"), QStringLiteral("Before accept"),
                                 QStringLiteral("After accept")}};
    return s;
}

int EnumIndex(const TEnumSetting& Setting, const QString& Stored)
{
    return int(Setting.Values.indexOf(Stored)); // exact, case included
}

bool MailFormatIsPlain(const QString& Stored)
{
    return Stored == QLatin1String("plain_text") || Stored == QLatin1String("text");
}

// Integer division, then both limits: 1920 / 325 = 5 becomes 4, 1024 gives 3, and 600 gives 1,
// which is raised to 2.
int SpinMaximum(int ScreenWidth)
{
    return std::max(2, std::min(4, ScreenWidth / 325));
}

int SpinValue(const QString& Stored, int Maximum)
{
    bool ok = false;
    int v = Stored.toInt(&ok);
    if (!ok)
        v = 2;
    // The inner max keeps the upper bound from falling below 2, since std::clamp is undefined when
    // the bounds cross. With Maximum 3, a stored "7" shows 3 and "1" shows 2.
    return std::clamp(v, 2, std::max(2, Maximum));
}

TPause PauseLoad(const QString& Stored)
{
    const QString v = Stored.isEmpty() ? QStringLiteral("-30") : Stored;
    TPause p;
    // The sign is read from the text, not the number, so "-0" still counts as unchecked. "45"
    // gives checked with 45 seconds, "-45" unchecked with 45.
    p.Checked = !v.startsWith(QLatin1Char('-'));
    p.Seconds = std::abs(v.toInt());
    return p;
}

// The inverse of PauseLoad: the minus sign stores the unchecked state while keeping the seconds,
// so "45" unchecked becomes "-45" and loads again as 45.
QString PauseSave(const QString& EditText, bool Checked)
{
    const QString seconds = EditText.isEmpty() ? QStringLiteral("30") : EditText;
    return Checked ? seconds : QLatin1Char('-') + seconds;
}

QString DelaySave(const QString& EditText)
{
    return EditText.isEmpty() ? QStringLiteral("0") : EditText;
}

// Takes the list by value, so sorting leaves the caller's list alone. Sorting makes the text
// independent of the order of selection, so two lists with the same names compare equal.
QString PhonebooksText(QStringList Names)
{
    Names.sort();
    return Names.join(QLatin1Char(','));
}

namespace {

QString OnOff(bool Value)
{
    return Value ? QStringLiteral("on") : QStringLiteral("off");
}

// Collects the writes in call order. Queued values are not fed back into the lookup, so each
// comparison sees the setting as stored before the save.
class TWrites {
public:
    explicit TWrites(const TStoredSetting& Stored) : FStored(Stored) {}

    QString Stored(const QString& Key) const { return FStored(Key); }
    bool IsOn(const QString& Key) const { return Stored(Key) == QLatin1String("on"); }

    // Compared as on/off with the stored setting.
    void Flag(const char* Key, bool Value, const QString& Label, TAfter After = TAfter::None)
    {
        // Anything but "on" counts as off, a missing value included. An unticked box over an empty
        // setting therefore writes nothing, whereas Text with "off" would write it.
        if (Value != IsOn(QLatin1String(Key)))
            Add(QLatin1String(Key), OnOff(Value), Label, After);
    }
    // Compared as text, exactly.
    void Text(const QString& Key, const QString& Value, const QString& Label, TAfter After = TAfter::None)
    {
        if (Value != Stored(Key))
            Add(Key, Value, Label, After);
    }
    void Text(const char* Key, const QString& Value, const QString& Label, TAfter After = TAfter::None)
    {
        Text(QLatin1String(Key), Value, Label, After);
    }
    // By index: a stored value the setting does not list counts as the item shown at loading.
    void Enum(const TEnumSetting& Setting, const QString& Key, int Selected, int Shown, const QString& Label,
              TAfter After = TAfter::None)
    {
        const int stored = EnumIndex(Setting, Stored(Key));
        // Example with the mail format stored as "text": the index is -1, so the shown item, say
        // 0, is the reference. Leaving 0 selected writes nothing and keeps "text"; picking 1
        // writes "html".
        const int reference = stored >= 0 ? stored : Shown;
        // The range check comes before the indexing and also drops -1, a combo without a
        // selection.
        if (Selected >= 0 && Selected < Setting.Values.size() && Selected != reference)
            Add(Key, Setting.Values[Selected], Label, After);
    }
    // Queued without any comparison, with key and value left empty.
    void Marker(TAfter After)
    {
        TSettingWrite w;
        w.After = After;
        w.Marker = true;
        FOut << w;
    }
    void Add(const QString& Key, const QString& Value, const QString& Label, TAfter After = TAfter::None,
             const QString& Refusal = QString())
    {
        // Aggregate initialization by position: the order must follow the fields of TSettingWrite,
        // with Marker as the false.
        FOut << TSettingWrite{Key, Value, Label, After, false, Refusal};
    }
    QList<TSettingWrite> Result() const { return FOut; }

private:
    // Only a reference, so the lookup function must outlive this object; in SaveWrites it is the
    // caller's argument.
    const TStoredSetting& FStored;
    QList<TSettingWrite> FOut;
};

QString S(const char* Text)
{
    return QString::fromUtf8(Text);
}

} // namespace

QList<TSettingWrite> SaveWrites(const TControls& C, const TStoredSetting& Stored)
{
    TWrites w(Stored);
    const QString answer = QStringLiteral("Answer/accept contacts automatically");
    w.Flag("auto_activate_tl", C.AutoActivate, QStringLiteral("Activate Ixo Vazad on incoming contact"));
    w.Flag("auto_call_answer", C.AnswerGroup, answer);

    // The flags are written all or none: one difference queues all ten rows. Switching the group
    // off while a single flag is stored as "on" thus writes ten times "off".
    bool anyFlag = false;
    for (size_t i = 0; i < AnswerRows.size(); ++i)
        anyFlag |= (C.AnswerGroup && C.AnswerFlags[i]) != w.IsOn(S(AnswerRows[i].Flag));
    if (anyFlag)
        for (size_t i = 0; i < AnswerRows.size(); ++i)
            w.Add(S(AnswerRows[i].Flag), OnOff(C.AnswerGroup && C.AnswerFlags[i]),
                  answer + QStringLiteral(" - ") + S(AnswerRows[i].Caption));

    const QString delayLabel = QStringLiteral("Delay before a contact is automatically answered/accepted");
    // Unlike the flags, delays are compared one by one and do not depend on AnswerGroup. An empty
    // edit over an empty setting still differs, because it becomes "0".
    for (size_t i = 0; i < AnswerRows.size(); ++i) {
        const QString value = DelaySave(C.Delays[i]);
        const QString key = S(AnswerRows[i].Delay);
        if (value == w.Stored(key))
            continue;
        // A negative delay stays in the list with its refusal text, and the remaining writes are
        // still collected.
        if (value.toInt() < 0)
            w.Add(key, value, delayLabel, TAfter::None, QStringLiteral("Auto answer time must be >= 0"));
        else
            w.Add(key, value, delayLabel);
    }

    w.Text("max_vis_sup_func", C.MaxSupFunc, QStringLiteral("Number of support functions to display"));
    w.Text("max_vis_chat_pan", C.MaxChat, QStringLiteral("Number of chats to display"));
    w.Flag("phb_collapsed", C.PhbCollapsed, QStringLiteral("Open address book expanded"));
    w.Flag("auto_ok_dialer", C.AutoOkDialer, QStringLiteral("Auto-verify dialer connection"));
    w.Enum(BrowserSetting(), S(BrowserSetting().Key), C.Browser, C.BrowserShown,
           QStringLiteral("Web browser for co-browsing"));
    w.Enum(TerminalSetting(), S(TerminalSetting().Key), C.Terminal, C.TerminalShown,
           QStringLiteral("Handle Ixo calls in"), TAfter::PreferredTerminal);

    const QString pop = QStringLiteral("Screen Pop");
    w.Flag("auto_contactdata", C.AutoContactData, QStringLiteral("Show contact data automatically"));
    w.Flag("flash_tl", C.Flash, QStringLiteral("Flashing button"));
    w.Flag("sound_tl", C.Sound, QStringLiteral("Sound signal"));
    w.Flag("pop_manual", C.PopManual, pop + QStringLiteral(" - ") + QStringLiteral("Manual screen pop available"));
    // All or none again, as with the answer flags: one changed moment queues all five.
    bool anyPop = false;
    for (size_t i = 0; i < PopKeys.size(); ++i)
        anyPop |= C.Pops[i] != w.IsOn(S(PopKeys[i]));
    if (anyPop)
        for (size_t i = 0; i < PopKeys.size(); ++i)
            w.Add(S(PopKeys[i]), OnOff(C.Pops[i]), pop + QStringLiteral(" - ") + S(PopCaptions[i]));

    // Text is used instead of Flag here, so a setting that was never stored gets an explicit
    // "off".
    w.Text("deact_on_accept", OnOff(C.DeactGroup && C.OnAccept), QStringLiteral("on accepting a contact"));
    w.Text("deact_on_end", OnOff(C.DeactGroup && C.OnEnd), QStringLiteral("on ending a contact"));
    w.Text("always_on_top", OnOff(C.AlwaysOnTop), QStringLiteral("Always on top"));
    w.Text("auto_max_supfun", OnOff(C.AutoMaxSupFun), QStringLiteral("Maximise support functions automatically"),
           TAfter::ApplyAutoMaximize);
    // The follow-up is attached to the write, so heights are cleared only when "off" differs from
    // the stored text.
    w.Text("auto_min_supfunc", OnOff(C.AutoMinSupFunc), QStringLiteral("Fit height to displayed support functions"),
           C.AutoMinSupFunc ? TAfter::None : TAfter::ClearHeights);
    w.Text("inq_await_ready", OnOff(C.InqAwaitReady), QStringLiteral("Continue enquiry until ready agent is found"));
    // The group box wins: with it off the result is "never", whatever QMemoryAlways says.
    const QString memory = !C.QMemoryGroup ? QStringLiteral("never")
                           : C.QMemoryAlways ? QStringLiteral("always")
                                             : QStringLiteral("temporarily");
    w.Text("q_logout_memory", memory, QStringLiteral("Remember Login specific queues"));
    // Queued on every save with the group off, even if "never" was already stored and no write
    // precedes it.
    if (!C.QMemoryGroup)
        w.Marker(TAfter::ClearExcludedDomains);
    w.Text("tray_q_info", OnOff(C.TrayGroup), QStringLiteral("Show queue status info"));
    // Stands between the two tray settings, so its step comes after the write of "tray_q_info" and
    // before that of "tray_q_info_flsh".
    w.Marker(TAfter::TrayStep);
    w.Text("tray_q_info_flsh", OnOff(C.TrayFlash), QStringLiteral("Flash tray icon when queue situation"));
    const QString iv = QStringLiteral("Auto-search in Interaction View");
    w.Text("iv_act_bef_ans", OnOff(C.IVGroup && C.IVBefore), iv + QStringLiteral(" - ") + QStringLiteral("Show before answer"));
    w.Text("iv_act_aft_ans", OnOff(C.IVGroup && C.IVAfter), iv + QStringLiteral(" - ") + QStringLiteral("Show after answer"));

    // When the guide is disabled or none is selected (-1), both keys stay untouched. With the
    // group off, an empty id is written and "guide_before_ans" keeps its stored value.
    if (C.GuideEnabled && C.GuideId >= 0) {
        const QString guide = QStringLiteral("Auto-search in guide");
        w.Text("guide", C.GuideGroup ? QString::number(C.GuideId) : QString(), guide);
        if (C.GuideGroup)
            w.Text("guide_before_ans", OnOff(C.GuideBefore), guide);
    }
    if (C.PortalEnabled && C.PortalId >= 0) {
        const QString portal = QStringLiteral("Auto-search in knowledge portal");
        w.Text("qxans_portal", C.PortalGroup ? QString::number(C.PortalId) : QString(), portal);
        // The media are compared only while the group is on; switching it off clears the portal id
        // and leaves these four settings as stored.
        if (C.PortalGroup)
            for (size_t i = 0; i < PortalMediumKeys.size(); ++i)
                w.Enum(PortalMediumSetting(), S(PortalMediumKeys[i]), C.Mediums[i], C.MediumsShown[i],
                       S(PortalMediumCaptions[i]));
    }

    const QString books = PhonebooksText(C.Phonebooks);
    // The stored text is split, sorted and joined again before comparing, so "b,a" or "a,,b"
    // equals the checked books a and b and causes no write.
    if (books != PhonebooksText(w.Stored(QStringLiteral("uf_phonebooks")).split(QLatin1Char(','), Qt::SkipEmptyParts)))
        w.Add(QStringLiteral("uf_phonebooks"), books, QStringLiteral("Address books to search in"));
    w.Text("uf_email_adr", C.EmailAddress, QStringLiteral("Email from address"));
    w.Text("uf_email_subj", C.EmailSubject, QStringLiteral("Email subject"));

    // An inactive group saves the pause as unchecked but keeps its seconds: "45" becomes "-45".
    w.Text("paus_time_noansw", PauseSave(C.PauseNoAnswer, C.PauseGroup && C.PauseNoAnswerChecked),
           QStringLiteral("On non-answered contact after"));
    w.Text("paus_time_delfai", PauseSave(C.PauseDelFail, C.PauseGroup && C.PauseDelFailChecked),
           QStringLiteral("On other errors after"));

    w.Flag("email_open_reply", C.MailOpenReply, QStringLiteral("Open reply when accepting mail"));
    w.Flag("email_auto_end", C.MailAutoEnd, QStringLiteral("Close contact when reply is sent"));
    w.Flag("email_read_plain", C.MailReadPlain, QStringLiteral("Show received mail as plain text"));
    w.Enum(MailFormatSetting(), S(MailFormatSetting().Key), C.MailFormat, C.MailFormatShown,
           QStringLiteral("Compose new mail in"));
    w.Enum(MailQuoteSetting(), S(MailQuoteSetting().Key), C.MailQuote, C.MailQuoteShown,
           QStringLiteral("Quote original text on reply"));
    w.Text("email_signature", C.Signature, QStringLiteral("Signature"));
    // The list is never empty, since the tray marker is queued on every save.
    return w.Result();
}

} // namespace clientsettingscore
