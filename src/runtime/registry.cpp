/*
 * Finds numbered, typed resources in two lists: loaded groups first, then open group files. New
 * entries go to the head of their list, so what was added last hides an older resource of the same
 * type and number. Unloading a group just marks it; purge() frees marked groups at the start of a
 * later find or load. Files are known by their lower-cased names and are freed as soon as they are
 * closed. Scripts reach the loading, unloading, opening and closing through the natives registered
 * at the end.
 */
#include "runtime/registry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/qxscriptable.h"
#include "engine/rthread.h"
#include "framework/core/qxpath.h"
#include "runtime/helpers.h"
#include "runtime/resgroup.h"

QXList<ResGroupSpec> ResourceRegistry::groups;
QXList<ResGroupFileSpec> ResourceRegistry::files;
void (*ResourceRegistry::openingFileHook)(const char*) = nullptr;

namespace {

// Resources and groups are looked up by 16-bit numbers, so 70000 and 4464 (70000 - 65536) name the
// same one.
int16_t low16(int32_t number) { return static_cast<int16_t>(number); }

// The decimal value of a script word (0 when it is none), low 16 bits.
int16_t wordNumber(const char* word) {
    // strtol stops at the first character that is no digit, so "12x" reads as 12; a null word
    // reads as 0.
    return low16(static_cast<int32_t>(std::strtol(word ? word : "", nullptr, 10)));
}

void nativeLoadGroup(std::intptr_t) { ResourceRegistry::loadGroup(wordNumber(QXScriptableObject::nextArg())); }
void nativeUnloadGroup(std::intptr_t) { ResourceRegistry::unloadGroup(wordNumber(QXScriptableObject::nextArg())); }
// Scripts pass no completion link, so they get no call when the loading ends.
void nativeStartLoadingGroup(std::intptr_t) {
    ResourceRegistry::startLoadingGroup(wordNumber(QXScriptableObject::nextArg()), nullptr);
}
void nativeUseFile(std::intptr_t) { ResourceRegistry::openGroupFile(QXScriptableObject::nextArg()); }
void nativeCloseFile(std::intptr_t) { ResourceRegistry::closeGroupFile(QXScriptableObject::nextArg()); }

ResGroupFileSpec* fileRecord(const std::string& lowered) {
    return ResourceRegistry::files.firstThat([&](ResGroupFileSpec* f) { return f->name == lowered; });
}

}  // namespace

std::string lowerAsciiCopy(const char* text, size_t maxChars) {
    // One byte more than maxChars leaves room for the closing zero.
    std::vector<char> lowered(maxChars + 1);
    lowerCopy(lowered.data(), lowered.size(), text);
    return lowered.data();
}

void ResourceRegistry::purge() {
    for (;;) {
        // The search starts again from the head after each removal, so it never steps on from a
        // list element that has just been freed.
        ResGroupSpec* marked = groups.firstThat([](ResGroupSpec* g) { return g->unloadPending != 0; });
        if (!marked) return;
        groups.remove(marked);
        delete marked->group;
        delete marked;
    }
}

ResourceGroup* ResourceRegistry::groupWith(int32_t number, const char* type) {
    ResGroupSpec* g = groups.firstThat([&](ResGroupSpec* s) { return s->group->hasResource(type, low16(number)); });
    return g ? g->group : nullptr;
}

ResourceGroupFile* ResourceRegistry::fileWith(int32_t number, const char* type) {
    ResGroupFileSpec* f = files.firstThat([&](ResGroupFileSpec* s) { return s->file->hasResource(type, low16(number)); });
    return f ? f->file : nullptr;
}

QXIStream* ResourceRegistry::findResource(int32_t number, const char* type) {
    purge();
    const int16_t n = low16(number);
    // The walk goes by the stream returned, not by hasResource: a holder that returns null is
    // passed over and the next one is tried. The caller gets null when no group or file delivers.
    for (QXListElement<ResGroupSpec>* e = groups.head; e; e = e->next)
        if (QXIStream* s = e->item->group->getStream(type, n)) return s;
    for (QXListElement<ResGroupFileSpec>* e = files.head; e; e = e->next)
        if (QXIStream* s = e->item->file->getResource(type, n)) return s;
    return nullptr;
}

QXIStream* ResourceRegistry::getResource(int16_t number, const char* type) { return findResource(number, type); }

bool ResourceRegistry::hasResource(int32_t number, const char* type) {
    return groupWith(number, type) != nullptr || fileWith(number, type) != nullptr;
}

void ResourceRegistry::loadResource(int32_t number, const char* type, const QXLink* completion) {
    purge();
    // A file is asked to load only when no group holds the resource already. With nothing to load,
    // be it held by a group or found nowhere, the completion is called at once, so its owner is
    // not left waiting; being called is therefore no proof that the resource exists.
    if (!groupWith(number, type))
        if (ResourceGroupFile* f = fileWith(number, type)) {
            f->startLoading(type, low16(number), completion);
            return;
        }
    if (completion) completion->call();
}

void ResourceRegistry::cancelLoadResource(int32_t number, const char* type) {
    if (ResourceGroupFile* f = fileWith(number, type)) f->cancelLoading(type, low16(number));
}

void ResourceRegistry::loadGroup(int32_t number) {
    purge();
    const int16_t n = low16(number);
    // The group's own description is a resource too, so the file or group that holds it must be
    // open before this call. The entry is added whether or not a stream was found.
    QXIStream* s = findResource(n, "RGrp");
    const std::string label = "group " + std::to_string(n);
    auto* entry = new ResGroupSpec;
    entry->groupId = n;
    entry->group = new ResourceGroup(s, label.c_str());
    groups.addFromHead(entry);
}

void ResourceRegistry::unloadGroup(int32_t number) {
    const int16_t n = low16(number);
    // The group stays in the list until the next purge, and hasResource, which does not purge,
    // still counts it until then. If a number was loaded twice, the entry loaded last is the one
    // found.
    if (ResGroupSpec* g = groups.firstThat([&](ResGroupSpec* s) { return s->groupId == n; })) g->unloadPending = 1;
}

void ResourceRegistry::startLoadingGroup(int32_t number, const QXLink* completion) {
    // This loads just the description resource; the group joins the list when loadGroup is called.
    loadResource(number, "RGrp", completion);
}

void ResourceRegistry::unloadAllGroups() {
    groups.forEach([](ResGroupSpec* g) { g->unloadPending = 1; });
}

ResourceGroupFile* ResourceRegistry::openFile(const char* name) {
    // In spite of the name, nothing is opened here: the result is null unless openGroupFile has
    // recorded the file.
    ResGroupFileSpec* f = fileRecord(lowerAsciiCopy(name, kMaxNameLength));
    return f ? f->file : nullptr;
}

void ResourceRegistry::openGroupFile(const char* name) {
    // The hook runs before the checks, so it also hears of names that are refused or already open.
    if (openingFileHook) openingFileHook(name ? name : "");
    // Long names are refused before the bounded copy is made, as names alike in their first
    // kMaxNameLength characters could otherwise share one record.
    if (name && std::strlen(name) > kMaxNameLength) {
        resourceDiagnostic("group file name of %zu characters refused (at most %zu)", std::strlen(name),
                           kMaxNameLength);
        return;
    }
    const std::string lowered = lowerAsciiCopy(name, kMaxNameLength);
    if (fileRecord(lowered)) return;
    // The search uses the name as given, while the record keeps the lowered form, so "A.dat" and
    // "a.dat" share one entry. The path found belongs to this function and is released with
    // delete[].
    char* resolved = QXPathDirectory::findFile(name);
    auto* entry = new ResGroupFileSpec;
    entry->file = new ResourceGroupFile(resolved ? resolved : "");
    entry->name = lowered;
    delete[] resolved;
    files.addFromHead(entry);
}

void ResourceRegistry::closeGroupFile(const char* name) {
    ResGroupFileSpec* f = fileRecord(lowerAsciiCopy(name, kMaxNameLength));
    if (!f) return;
    files.remove(f);
    delete f->file;
    delete f;
}

void ResourceRegistry::closeAll() {
    // Groups are only marked here and go at the next purge, whereas the files below are deleted at
    // once.
    unloadAllGroups();
    while (files.count > 0) {
        ResGroupFileSpec* f = files.head->item;
        files.remove(f);
        delete f->file;
        delete f;
    }
}

void registerResourceNatives() {
    const QXLinkToFct load(nativeLoadGroup);
    const QXLinkToFct unload(nativeUnloadGroup);
    const QXLinkToFct start(nativeStartLoadingGroup);
    const QXLinkToFct use(nativeUseFile);
    const QXLinkToFct close(nativeCloseFile);
    YThread::registerFunction("LoadResourceGroup", &load);
    YThread::registerFunction("UnloadResourceGroup", &unload);
    YThread::registerFunction("StartLoadingResourceGroup", &start);
    YThread::registerFunction("UseResourceGroupFile", &use);
    YThread::registerFunction("CloseResourceGroupFile", &close);
}
