#pragma once
// The six small picture buttons of the main window, without the window: the eleven functions an
// agent may give them, what a button shows for its function in the current action states, and
// the stored form in the user cache section "mainButtons".

#include "agent/gui/main/MainImagesU.h"

#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <functional>
#include <optional>

inline constexpr int SmallButtonCount = 6;
inline constexpr int ButtonFunctionCount = 11;

struct TButtonFunction {
    int Number;           // the button's and the menu item's Tag
    const char* MenuItem; // "pmiCobrowsing" ...
    const char* Caption;  // the menu item's caption
};
// Numbers 1 to 11 in order.
extern const TButtonFunction ButtonFunctions[ButtonFunctionCount];
// "btn1Small" .. "btn6Small" for positions 1 to 6.
QString SmallButtonName(int Position);

using TButtonNumbers = std::array<int, SmallButtonCount>;
// btn1Small DTMF, btn2Small recording, btn3Small co-browsing, btn4Small mute, btn5Small voice
// mail, btn6Small send message.
inline constexpr TButtonNumbers DefaultButtonFunctions{6, 2, 1, 5, 3, 7};

// The stored numbers over Current: each button whose cache entry is not empty takes its decimal
// value. A value that is not a number stops the loading; all six then get the defaults and
// Error says why (for the log), empty otherwise.
TButtonNumbers LoadButtonFunctions(const std::function<QString(const QString& Name)>& CacheValue,
                                   const TButtonNumbers& Current, QString& Error);
// The stored form: (button name, decimal number) for every button with a number not 0.
QList<QPair<QString, QString>> SavedButtonFunctions(const TButtonNumbers& Numbers);

// What a small button shows. Action is the name of the action it is bound to ("actMute" ...).
struct TSmallButtonState {
    QString Action;
    TMainImageList PictureList = TMainImageList::ilSpeedButtonImages;
    int Picture = -1;
    QString Hint;
    bool Down = false;
    int GroupIndex = 0;   // a mute button's position, so it can stay down
    QString PanelHint;    // the hint of the panel behind it, shown while the button is disabled
    bool operator==(const TSmallButtonState&) const = default;
};

struct TButtonContext {
    bool StartRecordEnabled = false;
    bool StopRecordEnabled = false;
    bool MuteEnabled = false;
    bool UnmuteEnabled = false;
    bool AnnounceAAPMessage = false;
    // The active contact's "coopErrorReason" (empty without an active contact).
    QString CoBrowseErrorReason;
};

// ApplyButtonFunction for the button at Position (1 to 6) carrying Number, over what it showed
// before. A number outside 1 to 11 changes only the hints.
TSmallButtonState ApplyButtonFunction(int Number, int Position, bool Rebind, const TButtonContext& Ctx,
                                      const TSmallButtonState& Before);
