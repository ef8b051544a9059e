// The settings panel's decisions as tables: how stored settings show, and the ordered, labelled
// writes a save makes from the controls and the stored settings.
#include "agent/gui/sessionpanels/ClientSettingsCoreU.h"

#include <QMap>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace ClientSettingsCoreTestFile {

using namespace clientsettingscore;

namespace {

// The literals here fix how the stored texts map to what the controls show and back, so a changed
// default or limit in the core fails in this test first.
TEST(ClientSettingsLoad, PausesSpinsAndEnumerations)
{
    // The sign of a stored pause carries the check mark and the digits carry the seconds: "-45" is
    // off but still shows 45. An empty setting shows 30 unchecked, while a lone minus has no
    // digits to read and gives 0.
    struct {
        const char* Stored;
        bool Checked;
        int Seconds;
    } pauses[] = {{"45", true, 45}, {"-45", false, 45}, {"", false, 30}, {"-", false, 0}};
    for (const auto& p : pauses) {
        const TPause got = PauseLoad(QString::fromUtf8(p.Stored));
        EXPECT_EQ(got.Checked, p.Checked) << p.Stored;
        EXPECT_EQ(got.Seconds, p.Seconds) << p.Stored;
    }
    EXPECT_EQ(SpinMaximum(1280), 3);
    EXPECT_EQ(SpinMaximum(2000), 4);
    EXPECT_EQ(SpinMaximum(600), 2);
    // The second argument is the upper limit, so a stored "4" with limit 3 shows 3. Text that is
    // no number and a value below 2 both come back as 2.
    EXPECT_EQ(SpinValue(QStringLiteral("4"), 3), 3);
    EXPECT_EQ(SpinValue(QStringLiteral("x"), 4), 2);
    EXPECT_EQ(SpinValue(QStringLiteral("1"), 4), 2);
    // Exactly, case included; an unknown value is none.
    EXPECT_EQ(EnumIndex(TerminalSetting(), QStringLiteral("skypeForBusiness")), 3);
    // "Softphone" is the caption in the combo box, not the stored "softphone". No match gives -1,
    // the index Qt uses for a combo box with nothing selected.
    EXPECT_EQ(EnumIndex(TerminalSetting(), QStringLiteral("Softphone")), -1);
    EXPECT_EQ(EnumIndex(TerminalSetting(), QStringLiteral("desk")), -1);
    EXPECT_EQ(PauseSave(QStringLiteral("45"), false), QStringLiteral("-45"));
    // An empty pause field falls back to 30 seconds and keeps the sign from the check box, whereas
    // an empty delay falls back to 0.
    EXPECT_EQ(PauseSave(QString(), true), QStringLiteral("30"));
    EXPECT_EQ(PauseSave(QString(), false), QStringLiteral("-30"));
    EXPECT_EQ(DelaySave(QString()), QStringLiteral("0"));
}

// Stored settings that the untouched controls below show exactly: a save writes nothing.
QMap<QString, QString> Stored()
{
    // Some keys are left out on purpose, such as flash_tl and four of the five pop moments: with
    // their controls unchecked they still count as unchanged.
    QMap<QString, QString> s = {{"auto_call_answer", "on"},    {"acc_call_inc_q", "on"},       {"acc_delay_ciq", "5"},
            {"max_vis_sup_func", "3"},     {"max_vis_chat_pan", "2"},      {"pref_terminal", "softphone"},
            {"pref_ext_browser", "default"}, {"pop_before_answ", "on"},    {"deact_on_accept", "off"},
            {"deact_on_end", "off"},       {"always_on_top", "off"},       {"auto_max_supfun", "off"},
            {"auto_min_supfunc", "on"},    {"inq_await_ready", "off"},     {"q_logout_memory", "always"},
            {"tray_q_info", "on"},         {"tray_q_info_flsh", "off"},    {"iv_act_bef_ans", "off"},
            {"iv_act_aft_ans", "off"},     {"guide", "9"},                 {"guide_before_ans", "on"},
            {"uf_phonebooks", "7,2"},      {"uf_email_adr", "a@example.com"}, {"uf_email_subj", "Hi"},
            {"paus_time_noansw", "45"},    {"paus_time_delfai", "-30"},    {"email_comp_fmt", "html"},
            {"email_incl_orig", "not"},    {"email_signature", "Regards"}};
    // Untouched() shows "0" in each delay but the first, so the remaining rows get a stored "0" to
    // match. The check for an existing key keeps acc_delay_ciq at "5".
    for (const TAnswerRow& a : AnswerRows)
        if (!s.contains(QString::fromUtf8(a.Delay)))
            s[QString::fromUtf8(a.Delay)] = QStringLiteral("0");
    return s;
}

TControls Untouched()
{
    // These values must mirror Stored(): a default changed in one needs the same change in the
    // other, or the tests see writes they did not cause. Index 0 of the flags and delays is the
    // acc_call_inc_q row.
    TControls c;
    c.AnswerGroup = true;
    c.AnswerFlags[0] = true;
    c.Delays.fill(QStringLiteral("0"));
    c.Delays[0] = QStringLiteral("5");
    c.MaxSupFunc = QStringLiteral("3");
    c.MaxChat = QStringLiteral("2");
    c.Pops[0] = true;
    // Both deact settings are stored as "off", which shows as an unchecked group with the first
    // radio button preselected.
    c.DeactGroup = false;
    c.OnAccept = true;
    c.AutoMinSupFunc = true;
    c.QMemoryGroup = true;
    c.QMemoryAlways = true;
    c.TrayGroup = true;
    c.GuideEnabled = true;
    c.GuideId = 9;
    c.GuideGroup = true;
    c.GuideBefore = true;
    // Stored as "7,2" but given here as 2 and 7: the order of the books alone must not count as a
    // change.
    c.Phonebooks = {QStringLiteral("2"), QStringLiteral("7")};
    c.EmailAddress = QStringLiteral("a@example.com");
    c.EmailSubject = QStringLiteral("Hi");
    c.PauseGroup = true;
    c.PauseNoAnswer = QStringLiteral("45");
    c.PauseNoAnswerChecked = true;
    c.PauseDelFail = QStringLiteral("30");
    c.MailFormat = c.MailFormatShown = 1;
    c.Signature = QStringLiteral("Regards");
    return c;
}

struct SaveRow {
    const char* Name;
    std::function<void(TControls&, QMap<QString, QString>&)> Change;
    // "key=value" per write in order; markers as "<marker>".
    QStringList Expected;
};

// Turns the writes into short texts that can be compared as one joined string, so the order is
// checked along with the values. A marker carries no setting and appears only on request.
QStringList Describe(const QList<TSettingWrite>& Writes, bool WithMarkers)
{
    QStringList r;
    for (const TSettingWrite& w : Writes) {
        if (w.Marker) {
            if (WithMarkers)
                r << (w.After == TAfter::TrayStep ? QStringLiteral("<tray>") : QStringLiteral("<excluded>"));
            continue;
        }
        r << w.Key + QLatin1Char('=') + w.Value + (w.Refusal.isEmpty() ? QString() : QStringLiteral(" refused"));
    }
    return r;
}

QList<TSettingWrite> Save(const TControls& C, const QMap<QString, QString>& S)
{
    // A key missing from the map reads as an empty string, so the core cannot tell an absent
    // setting from an empty one.
    return SaveWrites(C, [&S](const QString& Key) { return S.value(Key); });
}

TEST(ClientSettingsSave, UntouchedWritesNothing)
{
    // The tray marker is in the list even when no setting is written.
    EXPECT_EQ(Describe(Save(Untouched(), Stored()), true).join(QLatin1Char('|')), QStringLiteral("<tray>"));
}

TEST(ClientSettingsSave, Rows)
{
    // Built from AnswerRows, so it follows that table's order. The first row below spells the ten
    // keys out and would catch a reordered table.
    const QStringList tenOff = [] {
        QStringList r;
        for (const TAnswerRow& a : AnswerRows)
            r << QString::fromUtf8(a.Flag) + QStringLiteral("=off");
        return r;
    }();
    // Answer flags and pop moments are saved as whole groups: setting AnswerFlags[2] also rewrites
    // acc_call_inc_q, which stays "on".
    const SaveRow rows[] = {
        {"OneFlagWritesAllTen",
         [](TControls& C, auto&) { C.AnswerFlags[2] = true; },
         {"acc_call_inc_q=on", "acc_call_inc_wl=off", "acc_email_inc_q=on", "acc_email_inc_wl=off",
          "acc_call_out_q=off", "acc_call_out_wl=off", "acc_call_camp_q=off", "acc_call_camp_wl=off",
          "acc_chat_inc_q=off", "acc_chat_inc_wl=off"}},
        {"GroupUncheckedTurnsAllTenOff", [](TControls& C, auto&) { C.AnswerGroup = false; },
         QStringList{"auto_call_answer=off"} + tenOff},
        {"OnePopMomentWritesAllFive", [](TControls& C, auto&) { C.Pops[3] = true; },
         {"pop_before_answ=on", "pop_after_answ=off", "pop_contact_act=off", "pop_contact_drop=on",
          "pop_end_contact=off"}},
        {"TeamsThenItsRequest", [](TControls& C, auto&) { C.Terminal = 3; }, {"pref_terminal=skypeForBusiness"}},
        {"UnknownTerminalUntouched",
         [](TControls&, auto& S) { S["pref_terminal"] = "desk"; }, {}},
        {"UnknownTerminalPicked",
         [](TControls& C, auto& S) {
             // The row above leaves the unknown "desk" in place because nothing was picked; an
             // actual pick replaces it.
             S["pref_terminal"] = "desk";
             C.Terminal = 1;
         },
         {"pref_terminal=mobile"}},
        {"MinimiseRadios",
         [](TControls& C, auto&) {
             // Only deact_on_end is written, since deact_on_accept is already stored as "off" and
             // its radio button is now cleared.
             C.DeactGroup = true;
             C.OnAccept = false;
             C.OnEnd = true;
         },
         {"deact_on_end=on"}},
        {"PauseUncheckedKeepsItsSeconds", [](TControls& C, auto&) { C.PauseNoAnswerChecked = false; },
         {"paus_time_noansw=-45"}},
        {"EmptyDelaySavesZero",
         [](TControls& C, auto& S) {
             // The empty field saves as "0", which differs from the stored "7" and so is written.
             S["acc_delay_eiq"] = "7";
             C.Delays[2] = QString();
         },
         {"acc_delay_eiq=0"}},
        {"NegativeDelayRefused", [](TControls& C, auto&) { C.Delays[1] = QStringLiteral("-3"); },
         {"acc_delay_ciwl=-3 refused"}},
        {"PhoneBooksSorted", [](TControls& C, auto&) { C.Phonebooks = {"7", "0", "2"}; }, {"uf_phonebooks=0,2,7"}},
        {"GuideUnchecked", [](TControls& C, auto&) { C.GuideGroup = false; }, {"guide="}},
        {"GuideNotShownWritesNothing",
         [](TControls& C, auto&) {
             // An unchecked group alone would empty the setting, as in the row above. With the
             // guide disabled the stored "9" must survive.
             C.GuideEnabled = false;
             C.GuideGroup = false;
         },
         {}},
        {"MemoryOffEmptiesExcludedDomains", [](TControls& C, auto&) { C.QMemoryGroup = false; },
         {"q_logout_memory=never"}},
        {"AbsentTextSettingWrittenAsOff",
         [](TControls&, auto& S) { S.remove("always_on_top"); }, {"always_on_top=off"}},
        {"UpperCaseOnIsOff", [](TControls& C, auto& S) {
             // Only lower-case "on" counts as on, so the checked box is a change although "ON" is
             // stored.
             S["flash_tl"] = "ON";
             C.Flash = true;
         },
         {"flash_tl=on"}},
    };
    for (const SaveRow& r : rows) {
        // Each row changes fresh copies, so no row depends on an earlier one. Markers are left
        // out, or each expected list would need the tray marker.
        TControls c = Untouched();
        QMap<QString, QString> s = Stored();
        r.Change(c, s);
        EXPECT_EQ(Describe(Save(c, s), false).join(QLatin1Char('|')).toStdString(),
                  r.Expected.join(QLatin1Char('|')).toStdString())
            << r.Name;
    }
}

TEST(ClientSettingsSave, OrderLabelsAndWhatFollows)
{
    TControls c = Untouched();
    QMap<QString, QString> s = Stored();
    // Changes are spread from the first setting saved to the last, so that the order across groups
    // can be checked in one save.
    c.AutoActivate = true;
    c.AnswerFlags[1] = true;
    c.Terminal = 3;
    c.Pops[1] = true;
    c.AutoMaxSupFun = true;
    c.AutoMinSupFunc = false;
    c.QMemoryGroup = false;
    c.TrayGroup = false;
    c.MailQuote = 2;
    const QList<TSettingWrite> w = Save(c, s);
    const QStringList d = Describe(w, true);
    EXPECT_EQ(d.first(), QStringLiteral("auto_activate_tl=on"));
    EXPECT_EQ(d.last(), QStringLiteral("email_incl_orig=after"));
    // Finds a whole entry, so the expected value belongs to the search text.
    auto at = [&d](const char* Key) { return d.indexOf(QString::fromUtf8(Key)); };
    EXPECT_LT(at("acc_chat_inc_wl=off"), at("pref_terminal=skypeForBusiness"));
    EXPECT_LT(at("pref_terminal=skypeForBusiness"), at("pop_end_contact=off"));
    EXPECT_LT(at("auto_min_supfunc=off"), at("q_logout_memory=never"));
    // Each marker must directly follow the write it belongs to, since its step is carried out at
    // that place in the list.
    EXPECT_EQ(at("<excluded>"), at("q_logout_memory=never") + 1);
    EXPECT_EQ(at("<tray>"), at("tray_q_info=off") + 1);
    // Labels join the group's caption and the row's own. After names the step that a write brings
    // with it, such as clearing the panel heights once auto_min_supfunc changes.
    for (const TSettingWrite& x : w) {
        if (x.Key == QLatin1String("acc_call_inc_wl")) {
            EXPECT_EQ(x.Label, QStringLiteral("Answer/accept contacts automatically - Incoming call, waiting list"));
        }
        if (x.Key == QLatin1String("pop_after_answ")) {
            EXPECT_EQ(x.Label, QStringLiteral("Screen Pop - After answer"));
        }
        if (x.Key == QLatin1String("pref_terminal")) {
            EXPECT_EQ(x.After, TAfter::PreferredTerminal);
        }
        if (x.Key == QLatin1String("auto_max_supfun")) {
            EXPECT_EQ(x.After, TAfter::ApplyAutoMaximize);
        }
        if (x.Key == QLatin1String("auto_min_supfunc")) {
            EXPECT_EQ(x.After, TAfter::ClearHeights);
        }
    }
}

} // namespace

} // namespace ClientSettingsCoreTestFile
