// Resource files and resources.
//
// A QXResFile stands for one resource module: the program itself (its
// embedded resource pack) or a pack file on disk loaded by name. A QXRes is
// one resource of a type and number found, loaded and sized in such a file.
// Resources are addressed by number, types by name; the type table below
// turns the well-known names into the module's numeric types.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/qxlist.h"
#include "platform/respack.h"

class QXRes;

// Error values of QXResFile and QXRes.
enum : int32_t {
    kResOk = 0,
    kResNotFound = 1,     // not found or not loaded
    kResLockFailed = 3,   // locking the data failed (or nothing to lock)
    kResBadUnlock = 4,    // an unlock without a matching lock
    kResLoadFailed = 5,   // the module could not be loaded
};

class QXResFile {
public:
    // A null or empty name stands for the program itself. Otherwise the
    // module file is located with resolveResFileName and loaded; error 5
    // when that fails.
    explicit QXResFile(const char* name = nullptr);
    // Resources still alive keep their data readable; they are detached
    // from this file (their `file` becomes null).
    ~QXResFile();
    QXResFile(const QXResFile&) = delete;
    QXResFile& operator=(const QXResFile&) = delete;

    // Numeric names of the resources of a type, each reduced to its low 15
    // bits, in module order. The array is module-owned and replaced by the
    // next call; null when the count is 0.
    void enumerateNames(const char* typeName, const uint16_t** numbers, int32_t* count) const;
    // Names of the resource types present (numeric types the type table does
    // not name are left out), followed by a null entry; module-owned,
    // replaced by the next call; null when the count is 0.
    void enumerateTypes(const char* const** names, int32_t* count) const;

    // The module searched for this file's resources: its own pack, or the
    // program's when it has none. Null after a failed load.
    const platform::ResPack* pack() const;

    // The program's resource file, made on first need.
    static QXResFile* program();

    QXList<QXRes> resources;  // resources made from this file and alive; not owned
    int32_t error = kResOk;
    std::shared_ptr<const platform::ResPack> module;  // null for the program
    std::string path;  // the name given, kept only when the load succeeded
};

struct QXResProbe {
    int32_t found = 0;
    uint32_t size = 0;
};

class QXRes {
public:
    // A null file means the program's resource file.
    QXRes(uint16_t number, const char* typeName, QXResFile* file = nullptr);
    // A resource destroyed while locked is not released.
    ~QXRes();
    QXRes(const QXRes&) = delete;
    QXRes& operator=(const QXRes&) = delete;

    // {found, size} without keeping the resource.
    static QXResProbe probe(uint16_t number, const char* typeName, QXResFile* file = nullptr);

    // Error 0 and the data pointer, or error 3 and null. Every call on a
    // loaded resource counts as a lock, even when no address comes back.
    int32_t lock(const uint8_t** data = nullptr);
    // Error 4 unless the resource is loaded and the count stays >= 0; the
    // count is lowered whenever the resource is loaded.
    int32_t unlock();
    // Error 3 and false without data; else error 0 and whether locked.
    bool isLocked();

    // The resource's bytes while loaded, null otherwise.
    const uint8_t* bytes() const { return handle ? handle->data : nullptr; }

    int32_t error = kResNotFound;
    const platform::ResEntry* handle = nullptr;  // the loaded resource
    int32_t lockCount = 0;
    QXResFile* file = nullptr;  // null once its file was deleted
    uint32_t size = 0;

private:
    QXRes(uint16_t number, const char* typeName, QXResFile* file, bool countLoad);
    std::shared_ptr<const platform::ResPack> keepModule_;  // keeps the data alive
    friend class QXResFile;
};

// Texts handed out as a module-owned array ending with a null entry; the
// array stays valid until the list changes.
class QXNameArray {
public:
    void clear() {
        texts_.clear();
        ptrs_.clear();
    }
    void add(std::string text) { texts_.push_back(std::move(text)); }
    // The array (null when empty) and the number of texts.
    void publish(const char* const** names, int32_t* count);

private:
    std::vector<std::string> texts_;
    std::vector<const char*> ptrs_;
};

// The module's type for a type name: the table's number for "CURSOR" (12),
// "BITMAP" (2), "ICON" (14), "MENU" (4), "DIALOG" (5), "STRING" (6),
// "FONTDIR" (7), "FONT" (8), "ACCELERATOR" (9), "RCDATA" (10), compared byte
// for byte; any other name stays a name. A null name gives an empty name.
platform::ResId resTypeFromName(const char* typeName);
// The table's name of a numeric type, else the type unchanged.
platform::ResId resTypeToName(const platform::ResId& type);

// The search path's answer for a name (QXPathDirectory::findFile) as a
// string; empty for a null or empty name.
std::string findFileOnPath(const char* name);

// The file name a module is loaded from: the search path's answer when the
// name contains a backslash, else the current folder, a backslash and the
// name. Empty for a null or empty name.
std::string resolveResFileName(const char* name);
