// Debug options from "DbgParms.txt" in the current folder, read once right
// after the start-up check, and the accessors of the debug values.
#pragma once

#include <cstdint>

// Reads "DbgParms.txt" when it exists: one keyword per line, an optional
// value after it (see debugopts.cpp for the keywords).
void readDbgParms();
// Parses the text of a debug options file (readDbgParms' work).
void applyDbgParms(const char* text, int64_t length);

const char* dbgBeetleScrambleOrderFile();  // null when none
const char* dbgTvr1OutputFile();
const char* dbgTvr2OutputFile();
const char* dbgTvr3OutputFile();
int32_t dbgTvrVisit();
void dbgSetTvrVisit(int32_t n);
int32_t dbgDisplayDataSets();
void dbgSetDisplayDataSets(int32_t flag);
int32_t dbgCachingEnabled();

// The file cache's suspend operation, which "nocaching" calls (null until
// the file cache exists).
extern void (*dbgSuspendFileCacheHook)();

// Restores every debug value to its start value (tests).
void resetDbgParms();
