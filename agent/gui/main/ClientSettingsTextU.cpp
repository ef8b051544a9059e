/*
 * Writes an agent's stored settings out as text in the terms of a settings form: each entry gives
 * a label, a control property and its value. GetAllSettingsAsString makes one pass and feeds a
 * TText, which both reads the user and collects the output, so the order of the calls is the order
 * of the lines. Flags become true or false, other values go out mainly as stored, and some entries
 * are derived from a right or from more than one setting. Nothing is written back to the user.
 */
#include "agent/gui/main/ClientSettingsTextU.h"

#include "agent/core/QxAgentFacadesU.h"

namespace clientsettings {

namespace {

// One kind of contact with automatic answer. A row yields up to three entries: the flag as
// Checked, the right to the function as Enabled, and the delay as Position.
struct TAnswerRow {
    const char* Flag;
    const char* Delay;
    // Completes the control names: "CallOutQ" gives "cbAccCallOutQ" for the check box and
    // "udDelayCallOutQ" for the delay.
    const char* Control; // without the "cb"/"udDelay" prefix
    const char* Caption;
    const char* Function; // empty: always enabled
};

// The row order is the output order within each of the three loops that walk this table.
const TAnswerRow AnswerRows[] = {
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
};

// Fixed lower-case words, independent of any locale, so texts from different machines can be
// compared.
QString Bool(bool Value)
{
    return Value ? QStringLiteral("true") : QStringLiteral("false");
}

// Reader and collector in one: Setting, On and Has query the user, while Add appends to FOut. It
// keeps only a reference to the user, so it must not outlive it.
class TText {
public:
    explicit TText(const IQxAgentUser& User) : FUser(User) {}
    QString Setting(const char* Key) const
    {
        // A setting that is missing and one stored empty give the same empty string; callers
        // cannot tell them apart.
        return FUser.ClientConfiguration(QLatin1String(Key)).value_or(QString());
    }
    // Only the word "on", in any letter case, counts as set. Missing, empty, "1" and "true" all
    // read as off.
    bool On(const char* Key) const { return Setting(Key).compare(QLatin1String("on"), Qt::CaseInsensitive) == 0; }
    bool Has(const char* Function, const char* Right) const
    {
        return FUser.HasFunction(QLatin1String(Function), QLatin1String(Right));
    }
    // Each entry begins with its own line break and ends with a comma and a space, the last one
    // too. For example "Callback, queue", "cbAccCallOutQ.Checked" and "true" give a new line with
    // a tab and "Callback, queue (cbAccCallOutQ.Checked) = true, ". The value is not escaped, so
    // line breaks inside it appear in the text.
    void Add(const QString& Label, const QString& Name, const QString& Value)
    {
        FOut += QStringLiteral("\r\n\t") + Label + QStringLiteral(" (") + Name + QStringLiteral(") = ") + Value +
                QStringLiteral(", ");
    }
    // Takes plain literals as UTF-8 and passes them to the QString overload, so the entry format
    // is defined in one place.
    void Add(const char* Label, const char* Name, const QString& Value)
    {
        Add(QString::fromUtf8(Label), QString::fromUtf8(Name), Value);
    }
    // The heading is put in front only here; with no entries added, it would be the whole text.
    QString Result() const { return QStringLiteral("All client settings:") + FOut; }

private:
    const IQxAgentUser& FUser;
    QString FOut;
};

// An empty automatic pause counts as 30 seconds, switched off.
QString PauseValue(const QString& Stored)
{
    // The minus sign carries the "off" state and the digits keep the seconds, so one string serves
    // both the check box and the position.
    return Stored.isEmpty() ? QStringLiteral("-30") : Stored;
}

} // namespace

QString GetAllSettingsAsString(const IQxAgentUser& User)
{
    TText t(User);
    for (const TAnswerRow& r : AnswerRows)
        t.Add(QString::fromUtf8(r.Caption), QStringLiteral("cbAcc%1.Checked").arg(QLatin1String(r.Control)),
              Bool(t.On(r.Flag)));
    // A row with an empty Function has no right to ask for and gets no Enabled entry: the ten rows
    // give nine entries here, "CallIncQ" being the one left out.
    for (const TAnswerRow& r : AnswerRows)
        if (*r.Function)
            t.Add(QString::fromUtf8(r.Caption), QStringLiteral("cbAcc%1.Enabled").arg(QLatin1String(r.Control)),
                  Bool(t.Has(r.Function, "execute")));
    // The delays are labelled with their setting key, not the caption, and go out unconverted: an
    // unset delay shows as an empty value.
    for (const TAnswerRow& r : AnswerRows)
        t.Add(QLatin1String(r.Delay), QStringLiteral("udDelay%1.Position").arg(QLatin1String(r.Control)),
              t.Setting(r.Delay));

    const struct {
        const char* Key;
        const char* Control;
        const char* Caption;
    } checks[] = {
        {"auto_activate_tl", "cbAutoActivate", "Activate Ixo Vazad on incoming contact"},
        {"auto_contactdata", "cbAutoContactData", "Show contact data automatically"},
        {"flash_tl", "cbFlash", "Flashing button"},
        {"sound_tl", "cbSound", "Sound signal"},
        {"auto_max_supfun", "cbAutoMaxSupFunc", "Maximise support functions automatically"},
        {"auto_min_supfunc", "cbAutoMinSupFunc", "Fit height to displayed support functions"},
        {"phb_collapsed", "cbPhbCollapsed", "Open address book expanded"},
        {"auto_ok_dialer", "cbAutoOkDialer", "Auto-verify dialer connection"},
    };
    for (const auto& c : checks)
        t.Add(QString::fromUtf8(c.Caption), QLatin1String(c.Control) + QStringLiteral(".Checked"), Bool(t.On(c.Key)));

    // These have no caption, so the setting key serves as the label too.
    const struct {
        const char* Key;
        const char* Name;
    } texts[] = {{"pref_terminal", "cbPreferredTerminal.Text"},
                 {"pref_ext_browser", "cbPreferredBrowser.Text"},
                 {"uf_email_adr", "cbUfEmailFromAddress.Text"},
                 {"uf_email_subj", "edtUfEmailSubject.Text"}};
    for (const auto& x : texts)
        t.Add(x.Key, x.Name, t.Setting(x.Key));

    // Both pauses are normalised once, so that the Checked and Position entries below agree. A
    // stored "45" gives true and 45, "-45" gives false and -45, and an empty value gives false and
    // -30.
    const QString noAnswer = PauseValue(t.Setting("paus_time_noansw"));
    const QString delFail = PauseValue(t.Setting("paus_time_delfai"));
    t.Add("On non-answered contact after", "cbAutoPauseNoAnsw.Checked", Bool(!noAnswer.startsWith(QLatin1Char('-'))));
    t.Add("On non-answered contact after", "udAutoPauseNoAnsw.Position", noAnswer);
    t.Add("On other errors after", "cbAutoPauseDelfai.Checked", Bool(!delFail.startsWith(QLatin1Char('-'))));
    t.Add("On other errors after", "udAutoPauseDelfai.Position", delFail);

    const struct {
        const char* Key;
        const char* Control;
        const char* Caption;
    } pops[] = {
        {"pop_manual", "cbPopManual", "Manual screen pop available"},
        {"pop_before_answ", "cbPopBeforeAnsw", "Before answer"},
        {"pop_after_answ", "cbPopAfterAnsw", "After answer"},
        {"pop_contact_act", "cbPopContactAct", "At contact activation"},
        {"pop_contact_drop", "cbPopContactDrop", "Before wrap-up"},
        {"pop_end_contact", "cbPopEndContact", "After wrap-up"},
    };
    for (const auto& p : pops)
        t.Add(QString::fromUtf8(p.Caption), QLatin1String(p.Control) + QStringLiteral(".Checked"), Bool(t.On(p.Key)));

    // One flag drives both radio buttons, so exactly one of them reads true; without a stored
    // value it is "on accepting a contact".
    const bool onEnd = t.On("deact_on_end");
    t.Add("on ending a contact", "rbOnEnd.Checked", Bool(onEnd));
    t.Add("on accepting a contact", "rbOnAccept.Checked", Bool(!onEnd));
    t.Add("Minimise Ixo Vazad", "dgbDeactivate.Checked", Bool(t.On("deact_on_accept")));

    // Either right is enough to show the group.
    const bool ivVisible = t.Has("ivAll", "view") || t.Has("ivByErrand", "view");
    const bool ivBefore = t.On("iv_act_bef_ans");
    t.Add("Auto-search in Interaction View", "dgbAutoIV.Visible", Bool(ivVisible));
    // The group counts as checked when either moment is on, but the two radio entries below follow
    // the "before" flag alone. With both flags off the output is Checked false, with rbIVPostAns
    // still true.
    t.Add("Auto-search in Interaction View", "dgbAutoIV.Checked", Bool(ivBefore || t.On("iv_act_aft_ans")));
    t.Add("Show before answer", "rbIVPreAns.Checked", Bool(ivBefore));
    t.Add("Show after answer", "rbIVPostAns.Checked", Bool(!ivBefore));

    bool ok = false;
    // The conversion result matters as much as the number: an empty setting converts to 0, which
    // would otherwise pass for a chosen guide. So "7" and "0" count as checked, while "-1", empty
    // and non-numeric text do not.
    const int guide = t.Setting("guide").toInt(&ok);
    const bool guideBefore = t.On("guide_before_ans");
    t.Add("Auto-search in guide", "dgbAutoGuide.Visible - no check GetGuides", Bool(t.Has("guide", "view")));
    t.Add("Auto-search in guide", "dgbAutoGuide.Checked", Bool(ok && guide >= 0));
    t.Add("guide", "guideID", t.Setting("guide"));
    t.Add("Show before answer", "rbGuidePreAns.Checked", Bool(guideBefore));
    t.Add("Show after answer", "rbGuidePostAns.Checked", Bool(!guideBefore));

    // toInt sets ok anew, so the guide's result does not leak into the portal's check; the same
    // rule of a valid number from 0 up applies.
    const int portal = t.Setting("qxans_portal").toInt(&ok);
    t.Add("Auto-search in knowledge portal", "dgbFAQ.Checked", Bool(ok && portal >= 0));
    t.Add("qxans_portal", "portalID", t.Setting("qxans_portal"));
    t.Add("IVR calls", "qxans_call_inc", t.Setting("qxans_call_inc"));
    t.Add("Callback", "qxans_call_out", t.Setting("qxans_call_out"));
    t.Add("Email", "qxans_email_inc", t.Setting("qxans_email_inc"));
    t.Add("Chat", "qxans_chat_inc", t.Setting("qxans_chat_inc"));

    // The pause times again, this time exactly as stored: an unset value is empty here, where the
    // Position entries above show -30.
    t.Add("paus_time_noansw", "PAUS_TIME_NOANSW", t.Setting("paus_time_noansw"));
    t.Add("paus_time_delfai", "PAUS_TIME_DELFAI", t.Setting("paus_time_delfai"));

    t.Add("always_on_top", "cbAlwaysOnTop.Checked", Bool(t.On("always_on_top")));
    t.Add("inq_await_ready", "cbInquiryAwaitReady.Checked", Bool(t.On("inq_await_ready")));
    t.Add("email_open_reply", "chMailAutoOpenReply.Checked", Bool(t.On("email_open_reply")));
    t.Add("email_auto_end", "chMailAutoCloseAtSend.Checked", Bool(t.On("email_auto_end")));
    t.Add("email_read_plain", "chMailReadAsText.Checked", Bool(t.On("email_read_plain")));
    t.Add("email_comp_fmt", "cbMailWriteFmt.Text", t.Setting("email_comp_fmt"));
    t.Add("email_incl_orig", "cbMailIncludeOriginal.Text", t.Setting("email_incl_orig"));
    t.Add("email_signature", "memMailSignature.Text", t.Setting("email_signature"));
    t.Add("q_logout_memory", "Remember Login specific queues", t.Setting("q_logout_memory"));
    t.Add("tray_q_info", "dgbTrayQInfo.Checked", Bool(t.On("tray_q_info")));
    t.Add("tray_q_info_flsh", "cbTrayQInfoFlash.Checked", Bool(t.On("tray_q_info_flsh")));
    return t.Result();
}

} // namespace clientsettings
