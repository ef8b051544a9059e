#pragma once
// Tessaly's start: the program's main calls only this, so tests run the same start.

class ITessalySystem;

// Runs the program; the return value is the exit code. System: nullptr for the real one.
int TessalyMain(int argc, char** argv, ITessalySystem* System = nullptr);
