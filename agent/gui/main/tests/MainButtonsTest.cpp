/*
 * Checks the logic of the six small main buttons without a window: reading their function numbers
 * from stored text, writing them back, and working out what a button shows for its number. The
 * tests call the unit's functions directly and hand them their context as plain values. An
 * expected look is built with State(), and both looks go through Describe(), so they are compared
 * as text. ApplyButtonFunction takes the previous state and returns the next one, so tests of a
 * sequence feed each result into the following call.
 */
#include "agent/gui/main/MainButtonsU.h"

#include <QMap>

#include <gtest/gtest.h>

#include <string>

// This file's own names, apart from those of the test files compiled with it.
namespace MainButtonsTestFile {

namespace {

// Turns a state into one line, so a failed comparison prints both looks in readable form. The
// arg() calls bind to the literal alone, before the action name is put in front, so the name is
// not searched for place markers. Down comes out as 0 or 1.
std::string Describe(const TSmallButtonState& s)
{
    return (s.Action + QStringLiteral(" pic=%1/%2 hint=%3 panel=%4 down=%5 group=%6")
                           .arg(int(s.PictureList))
                           .arg(s.Picture)
                           .arg(s.Hint, s.PanelHint)
                           .arg(s.Down)
                           .arg(s.GroupIndex))
        .toStdString();
}

// The defaults describe a released button with no group and a picture from the speed button list.
// A null panel means that the panel hint equals the hint.
TSmallButtonState State(const char* action, int picture, const char* hint, bool down = false, int group = 0,
                        TMainImageList list = TMainImageList::ilSpeedButtonImages, const char* panel = nullptr)
{
    TSmallButtonState s;
    s.Action = QLatin1String(action);
    s.PictureList = list;
    s.Picture = picture;
    s.Hint = QLatin1String(hint);
    s.Down = down;
    s.GroupIndex = group;
    s.PanelHint = QLatin1String(panel ? panel : hint);
    return s;
}

TEST(MainButtonsTest, StoredNumbersOverTheDefaults)
{
    struct Row {
        const char* name;
        // Entry name to stored text. A name that is absent yields an empty string from value(),
        // which is how the loader sees a button with nothing stored.
        QMap<QString, QString> cache;
        TButtonNumbers expected;
        bool error;
    };
    const QString b1 = QStringLiteral("btn1Small"), b2 = QStringLiteral("btn2Small"), b6 = QStringLiteral("btn6Small");
    // Stored numbers replace the defaults position by position: with 9 for buttons 1 and 6, the
    // middle four keep 2, 1, 5, 3. The same number on two buttons is accepted. A number such as
    // 12, beyond the functions 1 to 11 tested below, is still loaded and reports no error; only
    // text that is not a number does.
    for (const Row& r : {Row{"nothing stored", {}, DefaultButtonFunctions, false},
                         Row{"two stored", {{b1, QStringLiteral("9")}, {b6, QStringLiteral("9")}}, {9, 2, 1, 5, 3, 9}, false},
                         // "x" restores all six, the one loaded before it included.
                         Row{"x in one entry", {{b1, QStringLiteral("11")}, {b2, QStringLiteral("x")}},
                             DefaultButtonFunctions, true},
                         Row{"out of range kept", {{b1, QStringLiteral("12")}}, {12, 2, 1, 5, 3, 7}, false}}) {
        SCOPED_TRACE(r.name);
        QString error;
        const TButtonNumbers got = LoadButtonFunctions(
            [&](const QString& name) { return r.cache.value(name); }, DefaultButtonFunctions, error);
        EXPECT_EQ(got, r.expected);
        EXPECT_EQ(!error.isEmpty(), r.error);
    }
    // The second button's 0 is left out, so six numbers give five pairs and the pair at index 1
    // belongs to btn3Small. The size is asserted first because the lines after it index into the
    // list.
    const auto saved = SavedButtonFunctions({6, 0, 1, 5, 3, 7});
    ASSERT_EQ(saved.size(), 5);
    EXPECT_EQ(saved[0], qMakePair(QStringLiteral("btn1Small"), QStringLiteral("6")));
    EXPECT_EQ(saved[1], qMakePair(QStringLiteral("btn3Small"), QStringLiteral("1")));
}

// The context is left at its defaults, so these are the looks with no action granted: recording
// shows picture 2 and mute shows "Mute on" released.
TEST(MainButtonsTest, EachFunctionOnRebind)
{
    TButtonContext ctx;
    struct Row {
        int number;
        TSmallButtonState expected;
    };
    for (const Row& r :
         {Row{1, State("actCoBrowse", 0, "Start co-browsing")}, Row{2, State("actStartRecord", 2, "Start recording")},
          Row{3, State("actCreateCallToAAP", 0, "Get voice mail", false, 0, TMainImageList::pilVoiceMail)},
          Row{4, State("actOpenPhonebook", 1, "Call via address book")}, Row{5, State("actMute", 5, "Mute on", false, 4)},
          Row{6, State("actDTMF", 7, "DTMF")}, Row{7, State("actSendMessage", 8, "Send message")},
          Row{8, State("actWriteMail", 9, "Compose email")}, Row{9, State("actWriteSms", 10, "New sms")},
          Row{10, State("actUnifinder", 11, "Unifinder")},
          Row{11, State("actScheduleNewContact", 12, "Schedule new contact")}}) {
        SCOPED_TRACE(r.number);
        TSmallButtonState before;
        // A leftover group from the button's former function. The expected states have group 0, or
        // 4 for mute, so a rebind that kept the old 9 would fail on every row.
        before.GroupIndex = 9;
        EXPECT_EQ(Describe(ApplyButtonFunction(r.number, 4, true, ctx, before)), Describe(r.expected));
    }
}

TEST(MainButtonsTest, RecordingFollowsTheTwoActions)
{
    struct Row {
        const char* name;
        bool start, stop;
        TSmallButtonState expected;
    };
    // Start wins when both actions are enabled. With neither, the button falls back to the start
    // action too, but with picture 2 instead of 3. The calls do not rebind and begin from an empty
    // state, so the action must come from the context.
    for (const Row& r : {Row{"both off", false, false, State("actStartRecord", 2, "Start recording")},
                         Row{"start", true, false, State("actStartRecord", 3, "Start recording")},
                         Row{"stop", false, true, State("actStopRecord", 4, "Stop recording")},
                         Row{"both", true, true, State("actStartRecord", 3, "Start recording")}}) {
        SCOPED_TRACE(r.name);
        TButtonContext ctx;
        ctx.StartRecordEnabled = r.start;
        ctx.StopRecordEnabled = r.stop;
        EXPECT_EQ(Describe(ApplyButtonFunction(2, 2, false, ctx, TSmallButtonState())), Describe(r.expected));
    }
}

// Granted mute shows "Mute on" released; muted shows "Mute off" down; the call's end gives
// "Mute on" released (the action disabled).
TEST(MainButtonsTest, MuteCycle)
{
    TButtonContext ctx;
    // From here each result is passed on as the previous state, because the look while both or
    // neither action is granted can depend on what the button showed before.
    TSmallButtonState s = ApplyButtonFunction(5, 4, true, ctx, TSmallButtonState());
    ctx.MuteEnabled = true;
    s = ApplyButtonFunction(5, 4, false, ctx, s);
    EXPECT_EQ(Describe(s), Describe(State("actMute", 5, "Mute on", false, 4)));
    ctx.MuteEnabled = false;
    ctx.UnmuteEnabled = true;
    s = ApplyButtonFunction(5, 4, false, ctx, s);
    EXPECT_EQ(Describe(s), Describe(State("actUnmute", 6, "Mute off", true, 4)));
    s = ApplyButtonFunction(5, 4, false, ctx, s); // the next state message changes nothing
    EXPECT_EQ(Describe(s), Describe(State("actUnmute", 6, "Mute off", true, 4)));
    // With neither action granted the button does not stay down as "Mute off"; it goes back to the
    // released mute look.
    ctx.UnmuteEnabled = false;
    s = ApplyButtonFunction(5, 4, false, ctx, s);
    EXPECT_EQ(Describe(s), Describe(State("actMute", 5, "Mute on", false, 4)));
    // Both granted keep the button where it is instead of flipping on every state message.
    ctx.MuteEnabled = ctx.UnmuteEnabled = true;
    s = ApplyButtonFunction(5, 4, false, ctx, s);
    s = ApplyButtonFunction(5, 4, false, ctx, s);
    EXPECT_EQ(Describe(s), Describe(State("actMute", 5, "Mute on", false, 4)));
}

TEST(MainButtonsTest, CoBrowseReasonAndVoiceMailAnnouncement)
{
    TButtonContext ctx;
    // A known reason code is turned into a sentence for the panel hint, while the button's own
    // hint keeps its normal text.
    ctx.CoBrowseErrorReason = QStringLiteral("browserNotSupported");
    const TSmallButtonState co = ApplyButtonFunction(1, 3, true, ctx, TSmallButtonState());
    EXPECT_EQ(co.Hint, QStringLiteral("Start co-browsing"));
    EXPECT_EQ(co.PanelHint, QStringLiteral("The web browser of the other part does not support co-browsing"));
    // A reason that is no known code is shown unchanged, markup included. Once the reason is
    // empty, the panel hint returns to the normal hint. Both happen without a rebind.
    ctx.CoBrowseErrorReason = QStringLiteral("<b>other</b>");
    EXPECT_EQ(ApplyButtonFunction(1, 3, false, ctx, co).PanelHint, QStringLiteral("<b>other</b>"));
    ctx.CoBrowseErrorReason.clear();
    EXPECT_EQ(ApplyButtonFunction(1, 3, false, ctx, co).PanelHint, QStringLiteral("Start co-browsing"));

    ctx.AnnounceAAPMessage = true;
    // The inner call binds the button with an empty context, and the outer one updates it once a
    // message is announced. Picture 0 becomes 1, while the action, the hints and the picture list
    // stay the same.
    const TSmallButtonState vm = ApplyButtonFunction(3, 5, false, ctx, ApplyButtonFunction(3, 5, true, {}, {}));
    EXPECT_EQ(Describe(vm), Describe(State("actCreateCallToAAP", 1, "Get voice mail", false, 0,
                                           TMainImageList::pilVoiceMail)));
    // Two buttons may carry the same function.
    EXPECT_EQ(Describe(ApplyButtonFunction(7, 1, true, {}, {})), Describe(ApplyButtonFunction(7, 6, true, {}, {})));
}

} // namespace

} // namespace MainButtonsTestFile
