/*
 * Forwards the process arguments to TessalyMain and returns its exit code.
 */
#include "config-utility/TessalyStart.h"

int main(int argc, char** argv)
{
    return TessalyMain(argc, argv);
}
