#pragma once
// The main window's pictures, the project's own, drawn in code from one table: every image list
// of the window with its pictures at their fixed indices, and the application icon.

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

enum class TMainImageList {
    pilCurrentContacts,  // 0-29: contact kinds; 18 and 28 are overlays
    pilDialerCalling,    // 0-5: the dialer-calling animation
    pilWorkLevel,        // 0 private, 1 inquiry, 2 queue, 3 logged out
    pilVoiceMail,        // 0 voice mail, 1 a voice-mail message announced
    ilSpeedButtonImages, // 0-12: the small main buttons
    ilSelectBtnFunction, // the function menu's items 1-11 at 0-10
    ilMainFrm,           // 0 show queue status, 1 hide it, 2 show functions area, 3 hide it
    ilTrayIcons,         // 0 normal, 1 yellow queue, 2 red queue
    ilTrayIconsAnimate,  // two pictures alternating
    imgMenuArrow,        // 0: the feedback button's menu arrow
};

// The number of pictures of a list.
int MainImageCount(TMainImageList List);
// The picture's name in the table ("IncCallPush" ...); empty outside the list.
QString MainImageName(TMainImageList List, int Index);
// The picture at Index, Size pixels square; a null pixmap outside the list.
QPixmap MainPixmap(TMainImageList List, int Index, int Size = 16);
QIcon MainIcon(TMainImageList List, int Index);
// The whole list in index order (what a tray icon or a menu takes).
QList<QIcon> MainIconList(TMainImageList List);

// The program's icon, in the sizes window managers ask for.
QIcon ApplicationIcon();
