#pragma once
// The picture a model object hands the windows (a domain's icon, a contact's icon): a pixmap held
// by whoever made it. A null or empty handle draws nothing.

#include "agent/model/MainWindowFacadeU.h"

#include <QPixmap>

struct TPictureHandle {
    QPixmap Pixmap;
};

inline QPixmap PicturePixmap(TPicture Picture)
{
    return Picture ? Picture->Pixmap : QPixmap();
}
