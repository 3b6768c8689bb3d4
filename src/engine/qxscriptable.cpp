// Scriptable objects, properties, the class registry and creation arguments.
#include "engine/qxscriptable.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/rvar.h"
#include "engine/rvar_internal.h"
#include "framework/core/qxlink.h"

// Gives objects named data, method and event properties that scripts reach by text, and builds
// such objects from a registry of class names. Names are interned to integer ids, so a property
// lookup compares integers in the object's list. Creation fills one shared argument list, finds
// the class's QXSR, rewinds the list and lets the factory read its words; declareMembers then
// appends the properties. Access by name rewinds the same list before it reaches a link. The
// argument list, the get buffer, the current object and the last found class are global state, so
// a nested call can change them for its caller.
const char QXArgEnd[] = "\x01";

namespace {


// Interned property names. Never destroyed, so objects that outlive static
// destruction still find it.
struct NameIds {
  std::vector<std::string> names;  // id - 1 -> name
  rvar::FlatIndex index;
  // Equal hashes do not prove equal names, so length and bytes are compared as well. The index
  // holds zero-based positions and the answer is position + 1: the first name interned sits at 0
  // and has id 1, which leaves 0 free for "not found".
  int32_t find(const char* name, size_t length, uint32_t h) const {
    int32_t i = index.find(h, [&](int32_t k) {
      const std::string& s = names[static_cast<size_t>(k)];
      return s.size() == length && std::memcmp(s.data(), name, length) == 0;
    });
    return i < 0 ? 0 : i + 1;
  }
};
NameIds& nameIds() {
  // The reference stays valid for the whole run because the table is allocated once and not
  // deleted.
  static auto* ids = new NameIds();
  return *ids;
}

// The shared argument list: deque keeps each word's storage in place.
struct Args {
  // Short strings keep their characters inside the string object, so a growing vector would move
  // them and break pointers already handed out by nextArg. Adding at the end of a deque moves no
  // element.
  std::deque<std::string> words;
  size_t cursor = 0;
};
Args* argsStore = nullptr;  // constant-initialised: usable from any static initialiser
inline Args& args() {
  if (!argsStore) argsStore = new Args();
  return *argsStore;
}

// One buffer serves the data properties of every object, so a text answered by get must be used or
// copied before the next get.
char getBufferStorage[QXScriptableObject::kGetBufferSize];
// Not owned. The object's destructor resets it, so current() does not answer a deleted object.
QXScriptableObject* currentObject = nullptr;

// The class registry, made by the first registration (constant-initialised
// pointer, so any static initialiser may register first).
struct Registry {
  std::vector<QXSR*> list;
  // The keys are views of each registration's className, which is not copied either, so that text
  // must live as long as the registration.
  std::unordered_map<std::string_view, QXSR*, rvar::NameHash> byName;
  // Marks the first bytes of registered names, so lookup can refuse most unknown words without
  // hashing. An empty name uses slot 0.
  bool firstByte[256] = {};
  // Rebuilds both tables from the list after a removal. One first byte may serve several classes,
  // so its flag cannot simply be cleared. Going in list order with try_emplace keeps the earliest
  // remaining registration of a name in front.
  void reindex() {
    byName.clear();
    std::fill(std::begin(firstByte), std::end(firstByte), false);
    for (QXSR* r : list) {
      std::string_view name(r->className);
      byName.try_emplace(name, r);
      firstByte[static_cast<unsigned char>(name.empty() ? 0 : name[0])] = true;
    }
  }
};
Registry* registry = nullptr;
QXSR* lastFound = nullptr;

// Each property owns its links, so links given by a caller or found in another property are
// cloned, with null staying null.
QXLink* copyOf(const QXLink* link) { return link ? link->clone() : nullptr; }

// Points a copied link at the copy of its object. The original target may
// be the owner seen through a derived class; the copy is of the same class,
// so the same offset applies.
void retarget(QXLink* link, const QXScriptableObject* oldOwner, QXScriptableObject* newOwner) {
  if (!link || !newOwner) return;
  void* t = link->target();
  if (t && oldOwner) {
    std::ptrdiff_t offset = static_cast<const char*>(t) - reinterpret_cast<const char*>(oldOwner);
    // A target within 1024 bytes of the old owner counts as part of that object. For example, a
    // target 16 bytes past the old owner becomes the address 16 bytes past the new one.
    if (offset > -1024 && offset < 1024) {
      link->setTarget(reinterpret_cast<char*>(newOwner) + offset);
      return;
    }
  }
  // Reached when the link has no target, the old owner is unknown or the target lies too far away:
  // the link then points at the new owner itself.
  link->setTarget(newOwner);
}

// Calls a copy of a link, so that the call may replace or delete the original.
void callCopy(const QXLink* link) {
  QXLink* copy = link->clone();
  copy->call();
  delete copy;
}

}  // namespace

int32_t qxsNameId(const char* name) { return name ? qxsNameId(name, std::strlen(name)) : 0; }

// Looks the name up first and adds it only when absent, so equal texts share one id. The hash is
// computed once for both the search and the insertion, and its last argument must match the one in
// qxsFindNameId or interned names would not be found.
int32_t qxsNameId(const char* name, size_t length) {
  if (!name) return 0;
  NameIds& ids = nameIds();
  uint32_t h = rvar::hashName(name, length, 0);
  if (int32_t id = ids.find(name, length, h)) return id;
  ids.names.emplace_back(name, length);
  int32_t k = static_cast<int32_t>(ids.names.size()) - 1;
  ids.index.insert(h, k);
  return k + 1;
}

// Does not add unknown names, so a script asking for members that do not exist cannot make the
// table grow.
int32_t qxsFindNameId(const char* name, size_t length) {
  if (!name) return 0;
  return nameIds().find(name, length, rvar::hashName(name, length, 0));
}

// ---------------------------------------------------------------------------
// Properties

QXScriptableObjectProperty::QXScriptableObjectProperty(int32_t k, const char* n, const QXLink* l)
    : kind(k), name(n ? n : ""), link(copyOf(l)), nameId(qxsNameId(n ? n : "")) {}

int32_t QXScriptableObjectProperty::set(const char*) { return 0; }
const char* QXScriptableObjectProperty::get() { return "undefined"; }
int32_t QXScriptableObjectProperty::invoke() { return 0; }
QXScriptableObjectProperty::~QXScriptableObjectProperty() { delete link; }

QXSMethodProperty::QXSMethodProperty(const char* n, const QXLink* l) : QXScriptableObjectProperty(kMethod, n, l) {}

// The copy is built without a link and then given its own clone, aimed at the new owner. The owner
// read here is the original's; the copy's own owner is set when it is appended.
QXScriptableObjectProperty* QXSMethodProperty::clone(QXScriptableObject* newOwner) {
  auto* p = new QXSMethodProperty(name, nullptr);
  p->link = copyOf(link);
  retarget(p->link, owner, newOwner);
  return p;
}

// Rewinds first so the called method reads its arguments from the first word. Nothing of this
// property is touched after the call, since the method may delete the object it belongs to.
int32_t QXSMethodProperty::invoke() {
  if (!link) return 0;
  QXScriptableObject::rewindArgs();
  callCopy(link);
  return 1;
}

QXSMethodProperty::~QXSMethodProperty() = default;

QXSDataProperty::QXSDataProperty(const char* n, const QXLink* setter, const QXLink* g)
    : QXScriptableObjectProperty(kData, n, setter), getter(copyOf(g)) {}

QXScriptableObjectProperty* QXSDataProperty::clone(QXScriptableObject* newOwner) {
  auto* p = new QXSDataProperty(name, nullptr, nullptr);
  p->link = copyOf(link);
  p->getter = copyOf(getter);
  retarget(p->link, owner, newOwner);
  retarget(p->getter, owner, newOwner);
  return p;
}

// The text travels as an integer holding its address, so the setter must turn it back into a
// pointer.
int32_t QXSDataProperty::set(const char* text) {
  if (!link || !text) return 0;
  link->callWithValue(reinterpret_cast<std::intptr_t>(text));
  return 1;
}

const char* QXSDataProperty::get() {
  char* buffer = QXScriptableObject::getBuffer();
  if (getter) {
    // The getter receives the buffer's address as its value and writes the text there. The last
    // byte is then forced to NUL, so the answer ends within the buffer.
    getter->callWithValue(reinterpret_cast<std::intptr_t>(buffer));
    buffer[QXScriptableObject::kGetBufferSize - 1] = '\0';
  }
  return buffer;
}

QXSDataProperty::~QXSDataProperty() {
  delete getter;
  getter = nullptr;
}

QXSEventProperty::QXSEventProperty(const char* n) : QXScriptableObjectProperty(kEvent, n, nullptr), recordLink(nullptr) {}

QXScriptableObjectProperty* QXSEventProperty::clone(QXScriptableObject* newOwner) {
  auto* p = new QXSEventProperty(name);
  p->link = copyOf(link);
  if (recordLink) {
    // The record lives on the stack, so the receiver may use it only during the call. It carries
    // the copy's own handler link, which may be null when no handler is bound.
    QXSEventCopy record{p->link, newOwner};
    recordLink->callWithValue(reinterpret_cast<std::intptr_t>(&record));
  }
  return p;
}

int32_t QXSEventProperty::invoke() {
  if (!link) return 0;
  callCopy(link);
  return 1;
}

QXSEventProperty::~QXSEventProperty() {
  delete recordLink;
  recordLink = nullptr;
}

// ---------------------------------------------------------------------------
// Objects

QXScriptableObject::QXScriptableObject() : completionLink(nullptr), className(nullptr) {
  addEventProperty("born");
}

QXScriptableObject::~QXScriptableObject() {
  // No script variable may keep pointing here.
  while (YVariable* h = holders_) h->forgetDeleted();
  // Must happen before the memory goes, or current() would keep answering this object.
  if (currentObject == this) currentObject = nullptr;
  for (Entry& e : properties) delete e.property;
  properties.clear();
  delete completionLink;
  completionLink = nullptr;
}

void QXScriptableObject::toText(char* buffer) {
  if (buffer) buffer[0] = '\0';
}

// Takes ownership: the object's destructor or removeProperty deletes the property. The entry
// repeats the id and kind so that lookup need not follow the pointer, and they must therefore not
// change afterwards.
void QXScriptableObject::append(QXScriptableObjectProperty* property) {
  property->owner = this;
  properties.push_back(Entry{property->nameId, property->kind, property});
}

void QXScriptableObject::addDataProperty(const char* name, const QXLink* setter, const QXLink* getter) {
  append(new QXSDataProperty(name, setter, getter));
}

void QXScriptableObject::addMethodProperty(const char* name, const QXLink* link) {
  append(new QXSMethodProperty(name, link));
}

void QXScriptableObject::addDefaultMethod(const QXLink* link) { addMethodProperty("default", link); }

void QXScriptableObject::addEventProperty(const char* name) { append(new QXSEventProperty(name)); }

void QXScriptableObject::removeProperty(const char* name) {
  if (!name) return;
  int32_t id = qxsFindNameId(name, std::strlen(name));
  if (!id) return;
  // Removes the first property of that name, whatever its kind; a later one with the same name
  // then becomes the one found. The entry leaves the list before the property is deleted, so the
  // list holds no dangling pointer.
  for (size_t i = 0; i < properties.size(); ++i)
    if (properties[i].nameId == id) {
      QXScriptableObjectProperty* p = properties[i].property;
      properties.erase(properties.begin() + static_cast<std::ptrdiff_t>(i));
      delete p;
      return;
    }
}

QXScriptableObjectProperty* QXScriptableObject::propertyAt(int32_t i) const {
  return i >= 0 && i < propertyCount() ? properties[static_cast<size_t>(i)].property : nullptr;
}

// Id 0 means the name was never interned, so no property can have it. The scan runs in order of
// addition, which makes the first added win; a negative kind accepts any.
QXScriptableObjectProperty* QXScriptableObject::lookup(int32_t nameId, int32_t kind) const {
  if (!nameId) return nullptr;
  for (const Entry& e : properties)
    if (e.nameId == nameId && (kind < 0 || e.kind == kind)) return e.property;
  return nullptr;
}

QXScriptableObjectProperty* QXScriptableObject::findProperty(const char* name, int32_t kind) const {
  return name ? lookup(qxsFindNameId(name, std::strlen(name)), kind) : nullptr;
}

int32_t QXScriptableObject::trigger(const char* eventName) {
  QXScriptableObjectProperty* p = findProperty(eventName, QXScriptableObjectProperty::kEvent);
  return p ? p->invoke() : 0;
}

int32_t QXScriptableObject::bindEvent(const char* eventName, const QXLink* handler, const QXLink* record) {
  // Asking for the event kind is what makes the cast valid.
  auto* p = static_cast<QXSEventProperty*>(findProperty(eventName, QXScriptableObjectProperty::kEvent));
  if (!p) return 0;
  QXLink::store(p->link, handler);
  QXLink::store(p->recordLink, record);
  return 1;
}

int32_t QXScriptableObject::setPropertyId(int32_t nameId, const char* text) {
  rewindArgs();
  // Takes the first property of that name of any kind, unlike getPropertyId, which skips to the
  // first data property. An event or method added earlier under the same name therefore answers 0
  // here.
  QXScriptableObjectProperty* p = lookup(nameId, -1);
  return p ? p->set(text) : 0;
}

const char* QXScriptableObject::getPropertyId(int32_t nameId) {
  rewindArgs();
  QXScriptableObjectProperty* p = lookup(nameId, QXScriptableObjectProperty::kData);
  return p ? p->get() : nullptr;
}

int32_t QXScriptableObject::setProperty(const char* name, const char* text) {
  return setPropertyId(name ? qxsFindNameId(name, std::strlen(name)) : 0, text);
}

const char* QXScriptableObject::getProperty(const char* name) {
  return getPropertyId(name ? qxsFindNameId(name, std::strlen(name)) : 0);
}

int32_t QXScriptableObject::invokeMethodId(int32_t nameId) {
  QXScriptableObjectProperty* p = lookup(nameId, QXScriptableObjectProperty::kMethod);
  return p ? p->invoke() : 0;
}

namespace {
void takeWords(va_list ap) {
  const char* word = va_arg(ap, const char*);
  // With no words the shared list stays as the caller filled it, which allows pushArg calls
  // followed by create or invokeMethod with only the terminator.
  if (!word || isArgEnd(word)) return;
  QXScriptableObject::clearArgs();
  while (word && !isArgEnd(word)) {
    QXScriptableObject::pushArg(word);
    word = va_arg(ap, const char*);
  }
}
}  // namespace

int32_t QXScriptableObject::invokeMethod(const char* name, ...) {
  va_list ap;
  va_start(ap, name);
  // The words replace the argument list before the method is looked up, so the list changes even
  // when no such method exists.
  takeWords(ap);
  va_end(ap);
  return invokeMethodId(name ? qxsFindNameId(name, std::strlen(name)) : 0);
}

void QXScriptableObject::signalDone() {
  if (!completionLink) return;
  // The member is emptied before the call, so the receiver may store a new completion link or
  // delete this object. After the call only the local copy is used.
  QXLink* copy = completionLink->clone();
  delete completionLink;
  completionLink = nullptr;
  copy->call();
  delete copy;
}

void QXScriptableObject::copyPropertiesTo(QXScriptableObject* destination) {
  if (!destination || destination == this) return;
  // The count is fixed at the start, so properties added meanwhile are not copied. The second test
  // is needed because cloning an event calls its record link, which could shorten the list.
  size_t n = properties.size();
  for (size_t i = 0; i < n && i < properties.size(); ++i)
    destination->append(properties[i].property->clone(destination));
  destination->className = className;
  // Set before the creation hook runs, so the hook can reach the new object through current().
  currentObject = destination;
  if (QXSR* r = className ? QXSR::lookup(className) : nullptr)
    if (r->creationHook) callCopy(r->creationHook);
}

// ---------------------------------------------------------------------------
// Creation

namespace {
// The registered class's factory with the argument list as it stands; the
// object gets its class name and members.
QXScriptableObject* makeRegistered(const char* className) {
  QXSR* r = QXSR::lookup(className);
  // Recorded even on failure, so QXSR::found() answers null after an unknown class name.
  lastFound = r;
  if (!r) return nullptr;
  QXScriptableObject* object = QXSR::construct(r);
  if (!object) return nullptr;
  object->className = r->className;
  object->declareMembers();
  return object;
}
}  // namespace

QXScriptableObject* QXScriptableObject::create(const char* className, ...) {
  if (!className) return nullptr;
  va_list ap;
  va_start(ap, className);
  takeWords(ap);
  va_end(ap);
  return makeRegistered(className);
}

// Cuts the line into words and creates from them. For the line hat "big red" 7 the quote at
// position 4 closes at 12, giving the 7 characters between, and scanning resumes at 14; the words
// are hat, big red and 7.
QXScriptableObject* QXScriptableObject::createFromLine(const char* className, const char* line) {
  if (!className || !line) return nullptr;
  clearArgs();
  char copy[256];
  // Characters past the 255th are ignored, leaving room for the NUL in the 256-byte copy.
  size_t n = std::min<size_t>(std::strlen(line), 255);
  std::memcpy(copy, line, n);
  copy[n] = '\0';
  size_t i = 0;
  while (i < n) {
    if (copy[i] == '"') {
      const char* close = static_cast<const char*>(std::memchr(copy + i + 1, '"', n - i - 1));
      if (close) {
        size_t j = static_cast<size_t>(close - copy);
        pushArg(copy + i + 1, j - i - 1);
        size_t k = j + 1;
        while (k < n && copy[k] != ' ') ++k;
        // Text stuck to the closing quote is skipped up to the next blank: "a b"c d gives the
        // words a b and d.
        i = k + 1;
      } else {
        // Unclosed: the word runs up to the last blank; the rest is dropped.
        size_t last = n;
        // Searches backwards for the last blank after the quote. In "big red without a closing
        // quote it is found at position 4, so the word is big; with no blank the word runs to the
        // end.
        for (size_t k = n; k > i + 1; --k)
          if (copy[k - 1] == ' ') {
            last = k - 1;
            break;
          }
        pushArg(copy + i + 1, last - i - 1);
        break;
      }
    } else {
      // Each single blank ends a word, so two blanks in a row yield an empty word between them,
      // while one blank at the end of the line adds none.
      const char* blank = static_cast<const char*>(std::memchr(copy + i, ' ', n - i));
      size_t j = blank ? static_cast<size_t>(blank - copy) : n;
      pushArg(copy + i, j - i);
      i = j + 1;
    }
  }
  return makeRegistered(className);
}

void QXScriptableObject::setClass(QXScriptableObject* object, const char* className) {
  // Happens before the tests, so an object that already has a class, or whose class is unknown,
  // still becomes current, and null clears it.
  currentObject = object;
  // An object keeps its first class, which prevents its members from being declared twice.
  if (!object || !className || object->className) return;
  QXSR* r = QXSR::lookup(className);
  if (!r) return;
  object->declareMembers();
  object->className = r->className;
  // Runs last, when the members and the class name are in place for the hook to use.
  if (r->creationHook) callCopy(r->creationHook);
}

QXScriptableObject* QXScriptableObject::current() { return currentObject; }

void QXScriptableObject::pushArg(const char* word) { pushArg(word ? word : "", word ? std::strlen(word) : 0); }

void QXScriptableObject::pushArg(const char* word, size_t length) {
  args().words.emplace_back(word ? word : "", word ? length : 0);
}

void QXScriptableObject::rewindArgs() { args().cursor = 0; }

const char* QXScriptableObject::nextArg() {
  Args& a = args();
  // Past the end the cursor stays put and the answer is an empty text, so a factory reading more
  // words than were given gets empty ones.
  if (a.cursor >= a.words.size()) return "";
  return a.words[a.cursor++].c_str();
}

namespace {
// Out of line, so that clearing an empty list costs no more than a test.
[[gnu::noinline]] void clearWords(Args& a) { a.words.clear(); }
}  // namespace

void QXScriptableObject::clearArgs() {
  Args& a = args();
  if (!a.words.empty()) clearWords(a);
  a.cursor = 0;
}

int32_t QXScriptableObject::argCount() { return static_cast<int32_t>(args().words.size()); }

char* QXScriptableObject::getBuffer() { return getBufferStorage; }

// ---------------------------------------------------------------------------
// Registry

QXSR::QXSR(const char* name, QXSFactory f) : className(name ? name : ""), factory(f), creationHook(nullptr) {
  if (!registry) registry = new Registry();
  registry->list.push_back(this);
  std::string_view key(className);
  // Does not replace an existing entry, so with duplicate names the first registration is the one
  // found; the later one stays in the list and can take over when the first is destroyed.
  registry->byName.try_emplace(key, this);
  registry->firstByte[static_cast<unsigned char>(key.empty() ? 0 : key[0])] = true;
}

QXSR::~QXSR() {
  if (registry) {
    auto& list = registry->list;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The last registration to go deletes the registry and nulls the pointer, so later lookups
    // answer null and a later registration starts a new one.
    if (list.empty()) {
      delete registry;
      registry = nullptr;
    } else {
      registry->reindex();
    }
  }
  if (lastFound == this) lastFound = nullptr;
  delete creationHook;
}

QXSR* QXSR::lookup(const char* name) { return name ? lookup(name, std::strlen(name)) : nullptr; }

QXSR* QXSR::lookup(const char* name, size_t length) {
  if (!registry || !name) return nullptr;
  // The slot for an empty name must be chosen as in the constructor and reindex, which use 0.
  if (!registry->firstByte[static_cast<unsigned char>(length ? name[0] : 0)]) return nullptr;
  auto it = registry->byName.find(std::string_view(name, length));
  return it == registry->byName.end() ? nullptr : it->second;
}

bool QXSR::find(const char* name) {
  lastFound = lookup(name);
  return lastFound != nullptr;
}

bool QXSR::exists(const char* name) { return lookup(name) != nullptr; }
bool QXSR::exists(const char* name, size_t length) { return lookup(name, length) != nullptr; }
QXSR* QXSR::found() { return lastFound; }

bool QXSR::setCreationHook(const char* name, const QXLink* link) {
  QXSR* r = lookup(name);
  if (!r) return false;
  QXLink::store(r->creationHook, link);
  return true;
}

QXScriptableObject* QXSR::construct(QXSR* registration) {
  if (!registration || !registration->factory) return nullptr;
  // The factory takes its arguments with nextArg, so the cursor has to stand at the first word
  // whatever was read before.
  QXScriptableObject::rewindArgs();
  return registration->factory();
}
