/*
 * Works out what the small buttons carry and show, without touching any widget. Loading and saving
 * translate between cache strings and an array of function numbers, using the same button names
 * both ways. ApplyButtonFunction then takes one number, the current action states and the button's
 * previous state, and returns the new state. Since it builds on the previous state, callers must
 * pass back what the last call returned.
 */
#include "agent/gui/main/MainButtonsU.h"

#include "QxCommon/DisplayTextsU.h"

const TButtonFunction ButtonFunctions[ButtonFunctionCount] = {
    {1, "pmiCobrowsing", "Co-browsing"},
    {2, "pmiRecording", "Recording"},
    {3, "pmiVoiceMail", "Voice mail"},
    {4, "pmiPhonebook", "Address book"},
    {5, "pmiMuteUnmute", "Mute call"},
    {6, "pmiDTMF", "DTMF"},
    {7, "pmiSendMessage", "Send message"},
    {8, "pmiWriteMail", "Compose email"},
    {9, "pmiWriteSms", "New sms"},
    {10, "pmiUnifinder", "Unifinder"},
    {11, "pmiScheduleNewContact", "Schedule new contact"},
};

QString SmallButtonName(int Position) { return QStringLiteral("btn%1Small").arg(Position); }

TButtonNumbers LoadButtonFunctions(const std::function<QString(const QString& Name)>& CacheValue,
                                   const TButtonNumbers& Current, QString& Error)
{
    Error.clear();
    // Starting from Current lets an empty entry keep its number. Only the format is checked: "42"
    // is accepted, and ApplyButtonFunction then binds nothing for it.
    TButtonNumbers numbers = Current;
    for (int i = 0; i < SmallButtonCount; ++i) {
        const QString value = CacheValue(SmallButtonName(i + 1));
        if (value.isEmpty())
            continue;
        bool ok = false;
        const int n = value.toInt(&ok);
        if (!ok) {
            Error = QStringLiteral("'%1' is not a valid integer value").arg(value);
            // Numbers already read are dropped as well, so a bad entry never leaves a mix of
            // stored and default functions.
            return DefaultButtonFunctions;
        }
        numbers[i] = n;
    }
    return numbers;
}

QList<QPair<QString, QString>> SavedButtonFunctions(const TButtonNumbers& Numbers)
{
    QList<QPair<QString, QString>> out;
    for (int i = 0; i < SmallButtonCount; ++i)
        if (Numbers[i] != 0)
            out << qMakePair(SmallButtonName(i + 1), QString::number(Numbers[i]));
    return out;
}

namespace {
struct Plain {
    const char* Action;
    int Picture;
    const char* Hint;
};
// Functions 6 to 11.
const Plain PlainFunctions[] = {
    {"actDTMF", 7, "DTMF"},
    {"actSendMessage", 8, "Send message"},
    {"actWriteMail", 9, "Compose email"},
    {"actWriteSms", 10, "New sms"},
    {"actUnifinder", 11, "Unifinder"},
    {"actScheduleNewContact", 12, "Schedule new contact"},
};

// Sets the action, picture and hint together; Down and GroupIndex stay as they were and are the
// caller's business.
void Bind(TSmallButtonState& s, const char* Action, int Picture, const char* Hint)
{
    s.Action = QLatin1String(Action);
    s.PictureList = TMainImageList::ilSpeedButtonImages;
    s.Picture = Picture;
    s.Hint = QLatin1String(Hint);
}
} // namespace

TSmallButtonState ApplyButtonFunction(int Number, int Position, bool Rebind, const TButtonContext& Ctx,
                                      const TSmallButtonState& Before)
{
    TSmallButtonState s = Before;
    // A button that carried mute before must leave its group; case 5 sets the group again.
    if (Rebind)
        s.GroupIndex = 0;
    s.PanelHint.clear();
    switch (Number) {
    case 1:
        if (Rebind)
            Bind(s, "actCoBrowse", 0, "Start co-browsing");
        if (!Ctx.CoBrowseErrorReason.isEmpty())
            s.PanelHint = CoBrowseErrorToText(Ctx.CoBrowseErrorReason);
        s.Down = false;
        break;
    case 2:
        // Rebinds on every call, whatever Rebind says, because the action itself depends on the
        // state: only stop enabled gives actStopRecord with picture 4, neither gives picture 2,
        // and the rest give start with picture 3.
        if (!Ctx.StartRecordEnabled && !Ctx.StopRecordEnabled)
            Bind(s, "actStartRecord", 2, "Start recording");
        else if (Ctx.StopRecordEnabled && !Ctx.StartRecordEnabled)
            Bind(s, "actStopRecord", 4, "Stop recording");
        else
            Bind(s, "actStartRecord", 3, "Start recording");
        break;
    case 3:
        // The picture follows the message state on each call, while action and hint change only on
        // a rebind.
        s.PictureList = TMainImageList::pilVoiceMail;
        s.Picture = Ctx.AnnounceAAPMessage ? 1 : 0;
        if (Rebind) {
            s.Action = QStringLiteral("actCreateCallToAAP");
            s.Hint = QStringLiteral("Get voice mail");
        }
        s.Down = false;
        break;
    case 4:
        if (Rebind)
            Bind(s, "actOpenPhonebook", 1, "Call via address book");
        s.Down = false;
        break;
    case 5:
        if (Rebind)
            s.GroupIndex = Position;
        // Comparing with the action already bound leaves the button, and its Down state, alone
        // when nothing has changed. Mute wins if both actions are enabled; with neither, the
        // button falls back to a raised "Mute on".
        if (Ctx.MuteEnabled && s.Action != QLatin1String("actMute")) {
            Bind(s, "actMute", 5, "Mute on");
            s.Down = false;
        } else if (!Ctx.MuteEnabled && Ctx.UnmuteEnabled && s.Action != QLatin1String("actUnmute")) {
            Bind(s, "actUnmute", 6, "Mute off");
            s.Down = true;
        } else if (!Ctx.MuteEnabled && !Ctx.UnmuteEnabled) {
            Bind(s, "actMute", 5, "Mute on");
            s.Down = false;
        }
        break;
    default:
        if (Number >= 6 && Number <= 11) {
            if (Rebind) {
                // The table starts at function 6, so 6 reads index 0 and 11 reads index 5.
                const Plain& f = PlainFunctions[Number - 6];
                Bind(s, f.Action, f.Picture, f.Hint);
            }
            if (Number == 6)
                s.Down = false;
        }
        break;
    }
    // A co-browsing error text set above takes precedence; otherwise the panel repeats the
    // button's own hint.
    if (s.PanelHint.isEmpty())
        s.PanelHint = s.Hint;
    return s;
}
