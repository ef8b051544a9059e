// A contact sheet of the main window's pictures at 16 and 32 pixels, one row per image list,
// written to the PNG file named on the command line. Run by hand.
#include "agent/gui/main/MainImagesU.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: main-images-look FILE.png\n");
        return 2;
    }
    const TMainImageList lists[] = {
        TMainImageList::pilCurrentContacts, TMainImageList::pilDialerCalling,   TMainImageList::pilWorkLevel,
        TMainImageList::pilVoiceMail,       TMainImageList::ilSpeedButtonImages, TMainImageList::ilSelectBtnFunction,
        TMainImageList::ilMainFrm,          TMainImageList::ilTrayIcons,         TMainImageList::ilTrayIconsAnimate,
        TMainImageList::imgMenuArrow,
    };
    const int cell = 40;
    QImage sheet(30 * cell, int(std::size(lists)) * cell * 2 + cell, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    int y = 4;
    for (TMainImageList list : lists) {
        for (int i = 0; i < MainImageCount(list); ++i) {
            p.drawPixmap(i * cell + 4, y, MainPixmap(list, i, 16));
            p.drawPixmap(i * cell + 4, y + 20, MainPixmap(list, i, 32));
        }
        y += cell * 2;
    }
    p.drawPixmap(4, y, ApplicationIcon().pixmap(32, 32));
    p.end();
    return sheet.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
