#pragma once
// What Vazad reads once at program start, before its main window and threads exist: the
// description of the running system (the log header "System" and the user record), the
// directory-field labels and the stored-procedure error texts. Every later reader on any thread
// then finds them made.

void LoadProgramStartTables();
