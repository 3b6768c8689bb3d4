// Start-up and shut-down list of the framework modules.
//
// Each module owns one QXAppInitTerm record and registers it from its static
// initialiser. Static initialisation order across translation units is not
// fixed, so every record carries an explicit rank and the list is kept in rank
// order: init functions run in that order, and term functions run in the same
// order (not reversed).
#pragma once

enum QXStartupRank : int {
    kStartupSearchPath = 0,
    kStartupCachedFiles,
    kStartupSystemUtilities,
    kStartupWaveMixer,
    kStartupResourceFiles,
    kStartupMenus,
    kStartupLibraryStream,
    kStartupFileStreams,
    kStartupOther
};

struct QXAppInitTerm {
    void (*init)() = nullptr;
    void (*term)() = nullptr;
    int rank = kStartupOther;
    QXAppInitTerm* next = nullptr;  // chain of the start-up list; set on registration
};

// Adds the record to the start-up list at its rank (after records of the same
// rank). Safe to call from static initialisers. Returns true so it can
// initialise a namespace-scope bool.
bool registerInitTerm(QXAppInitTerm* record);

// Calls every init function, then every term function, in list order.
void runStartupInits();
void runStartupTerms();

// Forgets every record (the records themselves belong to their modules).
void clearStartupList();

// First record of the list, for tests.
QXAppInitTerm* startupListHead();
