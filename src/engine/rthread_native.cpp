// Native commands: the registry scripts reach through run-time calls.
#include <cstring>

#include "engine/rthread.h"

namespace {

QXList<YKeyword> nativeCommands;
// One enumeration position serves all callers, so a new firstFunction() restarts any walk in
// progress.
QXListElement<YKeyword>* enumeration = nullptr;

}  // namespace

// Copies the name and clones the link, so the caller keeps its own. The name must not be null.
YKeyword::YKeyword(const char* commandName, const QXLink* given) {
    size_t n = std::strlen(commandName);
    name = new char[n + 1];
    std::memcpy(name, commandName, n + 1);
    link = given ? given->clone() : nullptr;
}

YKeyword::~YKeyword() {
    delete[] name;
    delete link;
}

bool YKeyword::nameIs(const char* other) const { return other && std::strcmp(name, other) == 0; }

void YThread::registerFunction(const char* name, const QXLink* link) {
    // The first registration of a name wins and later ones are ignored.
    if (!name || findFunction(name)) return;
    nativeCommands.append(new YKeyword(name, link));
}

YKeyword* YThread::findFunction(const char* name) {
    if (!name) return nullptr;
    return yFirstOf(nativeCommands, [name](YKeyword* k) { return k->nameIs(name); });
}

const char* YThread::firstFunction() {
    // Call before nextFunction(); null marks the end.
    enumeration = nativeCommands.head;
    return enumeration ? enumeration->item->name : nullptr;
}

const char* YThread::nextFunction() {
    if (enumeration) enumeration = enumeration->next;
    return enumeration ? enumeration->item->name : nullptr;
}

void YThread::clearFunctions() {
    // Dropped first, as it points into the list being emptied.
    enumeration = nullptr;
    nativeCommands.clear(true);
}
