// Vazad: the entry with the main window.
#include "agent/gui/vazad/VazadEntryU.h"
#include "agent/gui/vazad/VazadWindowU.h"

int main(int argc, char** argv)
{
    return VazadMain(argc, argv, [] { return std::make_unique<TVazadWindow>(); });
}
