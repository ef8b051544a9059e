// Vazad: the entry with the main window this build carries.
#include "agent/gui/vazad/HeadlessShellU.h"
#include "agent/gui/vazad/VazadEntryU.h"

int main(int argc, char** argv)
{
    return VazadMain(argc, argv, [] { return std::make_unique<THeadlessShell>(); });
}
