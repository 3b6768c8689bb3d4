/*
 * Finds numbered resources in the program's own pack or in pack files loaded from disk, and counts
 * locks on them. A QXResFile locates and loads its module, and each QXRes looks up its entry there
 * and shares ownership of the module, so either object may be destroyed first. The file lists its
 * living resources and clears their back pointers when it goes. Enumeration results sit in buffers
 * shared by all files, and the registered shut-down step releases them together with the program
 * file and the retained modules.
 */
#include "framework/core/qxres.h"

#include <cstring>
#include <vector>

#include "framework/core/qxpath.h"
#include "framework/core/qxstartup.h"
#include "platform/files.h"

using platform::ResId;

namespace {

struct TypeRow {
    const char* name;
    uint16_t number;
};

// Searched from the top in both directions.
constexpr TypeRow kTypeTable[] = {
    {"CURSOR", platform::kResTypeCursor},   {"BITMAP", platform::kResTypeBitmap},
    {"ICON", platform::kResTypeIcon},       {"MENU", platform::kResTypeMenu},
    {"DIALOG", platform::kResTypeDialog},   {"STRING", platform::kResTypeString},
    {"FONTDIR", platform::kResTypeFontDir}, {"FONT", platform::kResTypeFont},
    {"ACCELERATOR", platform::kResTypeAccelerator}, {"RCDATA", platform::kResTypeRcData},
};

// Every resource file alive (nothing reads it but the files themselves).
QXList<QXResFile> gResFiles;
QXResFile* gProgramFile = nullptr;

// Results of the last enumerations.
std::vector<uint16_t> gNames;
QXNameArray gTypes;

// Modules of resources destroyed while still locked.
std::vector<std::shared_ptr<const platform::ResPack>> gRetained;

void termResourceFiles() {
    gNames.clear();
    gNames.shrink_to_fit();
    gTypes.clear();
    // The destructor also detaches resources still alive, so they do not keep a pointer to the
    // deleted file.
    delete gProgramFile;
    gProgramFile = nullptr;
    // From here on, data handed out by resources destroyed while locked is no longer kept loaded
    // by this list.
    gRetained.clear();
}

QXAppInitTerm gInitTerm{nullptr, termResourceFiles, kStartupResourceFiles};
const bool gRegistered = registerInitTerm(&gInitTerm);

}  // namespace

std::string findFileOnPath(const char* name) {
    if (!name || !*name) return std::string();
    char* found = QXPathDirectory::findFile(name);
    if (!found) return std::string();
    std::string out(found);
    delete[] found;
    return out;
}

// ---- type table ------------------------------------------------------------

ResId resTypeFromName(const char* typeName) {
    if (!typeName) return ResId::text(std::string());
    for (const TypeRow& row : kTypeTable)
        if (std::strcmp(row.name, typeName) == 0) return ResId::num(row.number);
    return ResId::text(typeName);
}

// The reverse of resTypeFromName: the bitmap type number becomes "BITMAP". A number not in the
// table stays a number, which is how enumerateTypes knows to leave it out.
ResId resTypeToName(const ResId& type) {
    if (type.isNumber)
        for (const TypeRow& row : kTypeTable)
            if (row.number == type.number) return ResId::text(row.name);
    return type;
}

std::string resolveResFileName(const char* name) {
    if (!name || !*name) return std::string();
    // A name such as sub\x.res goes through the search path, while a plain x.res with current
    // folder C:\work becomes C:\work\x.res without consulting the path.
    if (std::strchr(name, '\\')) return findFileOnPath(name);
    std::string folder = platform::currentFolder();
    if (folder.empty() || folder.back() != '\\') folder += '\\';  // a drive root ends with one already
    return folder + name;
}

// ---- resource files --------------------------------------------------------

QXResFile::QXResFile(const char* name) {
    (void)gRegistered;
    // Registered before the early returns, so the removal in the destructor has an entry to match
    // even after a failed load.
    gResFiles.add(this);
    if (!name || !*name) return;
    const std::string located = resolveResFileName(name);
    std::unique_ptr<platform::ResPack> loaded =
        located.empty() ? nullptr : platform::ResPack::loadFile(located.c_str());
    if (!loaded) {
        error = kResLoadFailed;
        return;
    }
    module = std::move(loaded);
    path = name;
}

QXResFile::~QXResFile() {
    gResFiles.remove(this);
    // Resources keep their own reference to the module's data.
    for (auto* e = resources.head; e; e = e->next) e->item->file = nullptr;
    // Drops only the list entries; the resources belong to whoever made them.
    resources.clear(false);
    // Lets the next call to program make a fresh file instead of returning a deleted one.
    if (gProgramFile == this) gProgramFile = nullptr;
}

QXResFile* QXResFile::program() {
    if (!gProgramFile) gProgramFile = new QXResFile(nullptr);
    return gProgramFile;
}

const platform::ResPack* QXResFile::pack() const {
    // A failed load also has a null module. Without this test such a file would silently search
    // the program's resources.
    if (error != kResOk) return nullptr;
    return module ? module.get() : &platform::ResPack::program();
}

// Text names are skipped, and 0x8005 is reported as 5. The buffer is shared, so a call on another
// file replaces this result too. Without a pack or type name the caller gets count 0 and null.
void QXResFile::enumerateNames(const char* typeName, const uint16_t** numbers, int32_t* count) const {
    gNames.clear();
    if (const platform::ResPack* p = pack(); p && typeName)
        for (const ResId& id : p->names(resTypeFromName(typeName)))
            if (id.isNumber) gNames.push_back(static_cast<uint16_t>(id.number & 0x7FFF));
    if (count) *count = static_cast<int32_t>(gNames.size());
    if (numbers) *numbers = gNames.empty() ? nullptr : gNames.data();
}

void QXResFile::enumerateTypes(const char* const** names, int32_t* count) const {
    gTypes.clear();
    if (const platform::ResPack* p = pack())
        for (const ResId& t : p->types()) {
            const ResId named = resTypeToName(t);
            if (!named.isNumber) gTypes.add(named.name);
        }
    gTypes.publish(names, count);
}

// Pointers are collected only now because adding texts may move the strings. Two texts give three
// pointers, the last null, and a count of 2.
void QXNameArray::publish(const char* const** names, int32_t* count) {
    ptrs_.clear();
    for (const std::string& s : texts_) ptrs_.push_back(s.c_str());
    const int32_t n = static_cast<int32_t>(ptrs_.size());
    if (n > 0) ptrs_.push_back(nullptr);
    if (count) *count = n;
    if (names) *names = n > 0 ? ptrs_.data() : nullptr;
}

// ---- resources -------------------------------------------------------------

QXRes::QXRes(uint16_t number, const char* typeName, QXResFile* f) : QXRes(number, typeName, f, true) {}

QXRes::QXRes(uint16_t number, const char* typeName, QXResFile* f, bool countLoad) {
    (void)countLoad;  // the pack's data needs no first access
    file = f ? f : QXResFile::program();
    // Joins the file's list before anything can fail, matching the removal in the destructor. The
    // early returns below leave error at its initial kResNotFound, even when the file itself
    // failed with kResLoadFailed.
    file->resources.add(this);
    if (file->error != kResOk) return;
    const platform::ResPack* p = file->pack();
    if (!p || !typeName) return;
    const platform::ResEntry* e = p->find(resTypeFromName(typeName), ResId::num(number));
    if (!e) return;
    handle = e;
    // Null for the program's file, whose pack is not held through a shared pointer.
    keepModule_ = file->module;
    size = e->size;
    error = kResOk;
}

QXRes::~QXRes() {
    if (file) file->resources.remove(this);
    // A resource destroyed while locked is not released: its module stays
    // loaded until shut-down so the data handed out stays readable.
    if (lockCount != 0 && keepModule_) gRetained.push_back(keepModule_);
}

// Makes a temporary resource that leaves the file's list again on return; a null file may create
// the program's file as a side effect.
QXResProbe QXRes::probe(uint16_t number, const char* typeName, QXResFile* file) {
    QXRes r(number, typeName, file, false);
    QXResProbe out;
    if (r.error == kResOk) {
        out.found = 1;
        out.size = r.size;
    }
    return out;
}

int32_t QXRes::lock(const uint8_t** data) {
    error = kResLockFailed;
    if (data) *data = nullptr;
    if (!handle) return error;
    // Counted before the data is checked, so a loaded resource without data returns an error yet
    // still needs its unlock.
    ++lockCount;
    if (handle->data) {
        error = kResOk;
        if (data) *data = handle->data;
    }
    return error;
}

int32_t QXRes::unlock() {
    error = kResBadUnlock;
    if (handle) {
        // The count may go below zero. One lock and two unlocks leave -1: the second unlock
        // reports error 4, and the next lock only brings the count back to 0, so isLocked answers
        // false.
        --lockCount;
        if (lockCount >= 0) error = kResOk;
    }
    return error;
}

// Also overwrites error, so a caller interested in an earlier lock or unlock result must read it
// first.
bool QXRes::isLocked() {
    if (!handle) {
        error = kResLockFailed;
        return false;
    }
    error = kResOk;
    return lockCount > 0;
}
