#pragma once
// The program's one printer, held by this module: made on first use and kept for the run, so
// whatever printing code and print dialogs choose on it (device, paper, output file) is what the
// next print uses.

class QPrinter;

// The printer (high resolution); never null.
QPrinter* Printer();
// Puts NewPrinter in place (this module owns it from now on; nullptr: a new default one on next
// use) and returns the previous one, which the caller then owns.
QPrinter* SetPrinter(QPrinter* NewPrinter);
