#pragma once
// The waiting lists' own pictures, drawn here: the e-mail, work-item, Facebook and Twitter marks
// of the preview columns and the close-contact menu item's picture.

#include <QIcon>

enum TWaitingListImage { wliMail, wliWorkItem, wliFacebook, wliTwitter, wliCloseMail };

QIcon WaitingListImage(TWaitingListImage Which);
