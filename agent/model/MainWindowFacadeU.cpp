/*
 * Holds one pointer to the main window, unowned, null until set.
 */
#include "agent/model/MainWindowFacadeU.h"

namespace {
IMainWindowFacade* GFacade = nullptr;
} // namespace

IMainWindowFacade* MainWindowFacade()
{
    return GFacade;
}

void SetMainWindowFacade(IMainWindowFacade* Facade)
{
    GFacade = Facade;
}
