#include "config-utility/TessalyStart.h"

#include "config-utility/ConfigConstantsU.h"
#include "config-utility/MainForm.h"
#include "config-utility/TessalySystem.h"

#include "QxCommon/ProgramOptionsU.h"
#include "QxCommon/QxDialogsU.h"
#include "QxCommon/gui/QxMessageBoxDialogsU.h"

#include <QApplication>

#include <memory>

namespace {

const TProgramUsage Usage = {"tessaly", "Ixo Tessaly", "the configuration utility of Vazad's connections", "",
                             "  (none of its own: the utility asks which settings to edit)\n"};

} // namespace

int TessalyMain(int argc, char** argv, ITessalySystem* System)
{
    std::unique_ptr<QApplication> own;
    if (!QApplication::instance()) {
        // Answered before the application object, which needs a display. Besides Qt's own
        // options, every word is unknown.
        if (const std::optional<int> answered =
                AnswerCommandLine(argc, argv, Usage, [](const QStringList& Words) { return Words; }))
            return *answered;
        own = std::make_unique<QApplication>(argc, argv);
        QGuiApplication::setDesktopFileName(QStringLiteral("tessaly"));
    }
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
            return 1; // the start failed (the user was told why)
        main.show();
        code = QApplication::exec();
    }
    if (boxes)
        SetQxDialogs(nullptr);
    return code;
}
