#include "config-utility/TessalyStart.h"

#include "config-utility/ConfigConstantsU.h"
#include "config-utility/MainForm.h"
#include "config-utility/TessalySystem.h"

#include "QxCommon/QxDialogsU.h"
#include "QxCommon/gui/QxMessageBoxDialogsU.h"

#include <QApplication>

#include <memory>

int TessalyMain(int argc, char** argv, ITessalySystem* System)
{
    std::unique_ptr<QApplication> own;
    if (!QApplication::instance())
        own = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaly"));
    QApplication::setApplicationDisplayName(tessaly::AppTitle);
    TTessalySystem real;
    // Tests install scripted dialogs of their own before calling; the program gets boxes.
    std::unique_ptr<TQxMessageBoxDialogs> boxes;
    if (own) {
        boxes = std::make_unique<TQxMessageBoxDialogs>(tessaly::AppTitle);
        SetQxDialogs(boxes.get());
    }
    int code = 0;
    {
        TMainFrm main(System ? *System : real);
        if (!main.Create())
            return 0;
        main.show();
        code = QApplication::exec();
    }
    if (boxes)
        SetQxDialogs(nullptr);
    return code;
}
