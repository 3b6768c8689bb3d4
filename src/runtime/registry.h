// The resource registry: the one place where the game finds a resource by
// type and number. It keeps the groups that scripts loaded (newest first)
// and the group files they opened (newest first); a search asks the loaded
// groups first, then the open files. Unloading only marks a group; marked
// groups are deleted by the next purge, which getResource, findResource,
// loadResource and loadGroup run first.
//
// Main thread only. Numbers count by their low 16 bits, read as signed.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/qxlink.h"
#include "framework/core/qxlist.h"

class QXIStream;
class ResourceGroup;
class ResourceGroupFile;

struct ResGroupSpec {
    int16_t groupId = 0;
    ResourceGroup* group = nullptr;  // owned
    int32_t unloadPending = 0;
};

struct ResGroupFileSpec {
    ResourceGroupFile* file = nullptr;  // owned
    std::string name;                   // as the script gave it, lower-cased
};

class ResourceRegistry {
public:
    // Longest file name kept (longer names are refused with a diagnostic).
    static constexpr size_t kMaxNameLength = 255;

    // Purges, then a new stream on the resource (the caller owns it) or null.
    static QXIStream* getResource(int16_t number, const char* type);
    static QXIStream* findResource(int32_t number, const char* type);
    // Whether a loaded group (marked ones too) or an open file holds it.
    static bool hasResource(int32_t number, const char* type);
    // Purges; runs the completion exactly once: now when the resource is in
    // a loaded group or nowhere, else after its background read.
    static void loadResource(int32_t number, const char* type, const QXLink* completion);
    static void cancelLoadResource(int32_t number, const char* type);
    // Purges; group (number, "RGrp") read now and put first (an empty group
    // when it exists nowhere).
    static void loadGroup(int32_t number);
    // Marks the newest loaded copy of the group.
    static void unloadGroup(int32_t number);
    static void startLoadingGroup(int32_t number, const QXLink* completion);
    static void unloadAllGroups();
    static void purge();
    // Opens a group file once (names compare lower-cased), found through the
    // search path; a file that cannot be opened is recorded all the same.
    static void openGroupFile(const char* name);
    static void closeGroupFile(const char* name);
    // Program end: marks every group and closes every file; purge follows.
    static void closeAll();

    static ResourceGroup* groupWith(int32_t number, const char* type);
    static ResourceGroupFile* fileWith(int32_t number, const char* type);
    // The open file recorded under a name (any letter case), or null.
    static ResourceGroupFile* openFile(const char* name);

    // Called with the name before every open (the file cache abandons an
    // unfinished copy of the file there). Null: nothing.
    static void (*openingFileHook)(const char* name);

    static QXList<ResGroupSpec> groups;     // newest first
    static QXList<ResGroupFileSpec> files;  // newest first
};

// The native script functions "LoadResourceGroup", "UnloadResourceGroup",
// "StartLoadingResourceGroup", "UseResourceGroupFile" and
// "CloseResourceGroupFile".
void registerResourceNatives();

// lowerCopy into a string of at most maxChars characters.
std::string lowerAsciiCopy(const char* text, size_t maxChars);
