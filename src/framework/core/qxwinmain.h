// Program entry of the framework.
//
// WinMain stores the instance and command line, ends at once (returning 0)
// when another instance of the program runs, after bringing that one
// forward; otherwise it runs every init function of the start-up list, the
// program's main routine, then every term function in the same order, and
// returns 0.
#pragma once

#include "framework/core/qxapp.h"

// The program's main routine. main() sets it (to gameMain) before calling
// WinMain; when null, WinMain runs only the start-up and shut-down lists.
extern void (*gameMainRoutine)();

// The game's main routine (src/runtime).
void gameMain();

int WinMain(QXInstance instance, QXInstance previousInstance, const char* cmdLine, int showCommand);

// Builds frameClassName from the program's version strings; true when
// another instance runs, after restoring (when minimised) and raising its
// last active popup.
bool checkOtherInstance(QXInstance instance, QXInstance previousInstance);
