// Vazad without a screen: the entry with the headless shell (program tests, the demo's first part).
#include "agent/gui/vazad/HeadlessShellU.h"
#include "agent/gui/vazad/VazadEntryU.h"

int main(int argc, char** argv)
{
    return VazadMain(argc, argv, [] { return std::make_unique<THeadlessShell>(); });
}
