// The variable table (YHeap) and the compiled-script variable records.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/qxscriptable.h"
#include "engine/rvar.h"
#include "engine/rvar_internal.h"

using namespace rvar;

// Holds the variables in one growing array where a position, once given, stays the variable's
// handle until clear(). Hash indexes lead from a name, or a name and type, to the earliest
// position stored under it. Elements base.N can start as a tagged array entry plus a slot in their
// base's table; promote turns one into a full variable at the same position. Real variables enter
// through store, compact ones through newCompactElement, and both need init() first. The second
// half reads and writes one variable as a binary record, whose field order must match on both
// sides.
YHeap theHeap;

// First position and highest N of the names base.N of a base.
struct YBaseInfo {
  // Position of the element that first made the entry. findOrCreate copies it to link_ and maxN to
  // elementCount_ when the base itself is created after its elements.
  int32_t first;
  int32_t maxN;
};

namespace {

// A compact element record's entry in the heap's list: odd, so never a
// variable's address.
YVariable* compactMark(int32_t table, int32_t n) {
  // Table 2 and n 5 give 0x20000000B: the id in the high word, 5 * 2 + 1 in the low one. promote
  // undoes this with the two shifts, so both must change together.
  return reinterpret_cast<YVariable*>((static_cast<uintptr_t>(table) << 32) | (static_cast<uintptr_t>(n) << 1) | 1u);
}
static_assert(sizeof(uintptr_t) == 8, "compact element marks need 64-bit addresses");

}  // namespace

// Table pointers in tables and in rows, and each table's info pointer into bases, stay valid while
// the maps grow, since unordered_map never moves its nodes. A container that relocates its entries
// would break them.
struct YHeap::Index {
  FlatIndex byName;
  FlatIndex byType;
  std::unordered_map<std::string, YBaseInfo, rvar::NameHash, std::equal_to<>> bases;
  std::unordered_map<std::string, YElementTable, rvar::NameHash, std::equal_to<>> elements;
  std::vector<YElementTable*> tables;  // by YElementTable::id
  void clear() {
    byName.clear();
    byType.clear();
    bases.clear();
    // slots and rows come from realloc and texts from new, so each is released the matching way
    // before the map drops the tables. A rows array merely points at other entries of this map, so
    // the array alone is freed.
    for (auto& [base, table] : elements) {
      std::free(table.slots);
      std::free(table.rows);
      delete table.texts;
    }
    elements.clear();
    tables.clear();
  }
};

YHeap::YHeap() = default;

YHeap::~YHeap() {
  // clear() returns early on a heap that is not ready, so index_ is deleted here in either case.
  clear();
  delete index_;
  index_ = nullptr;
}

void YHeap::init() {
  if (ready_) return;
  if (!index_) index_ = new Index;
  count_ = 0;
  capacity_ = 2;
  items_ = static_cast<YVariable**>(std::malloc(sizeof(YVariable*) * 2));
  // Must be set before the calls below, since findOrCreate refuses to work on a heap that is not
  // ready. SYSTEM then takes position 0 and RECEIVER position 1. Slots, link_ and the text element
  // lookup rely on this: for them 0 means "none". write and firstVariable rely on it too and begin
  // at 2.
  ready_ = 1;
  int32_t sys = findOrCreate("SYSTEM", 6, nullptr);
  YVariable* system = at(sys);
  system->setText("WIN", -1);
  system->setMode(kYReference);
  int32_t rec = findOrCreate("RECEIVER", 8, nullptr);
  at(rec)->setMode(kYAlias);
}

void YHeap::clear() {
  if (!ready_ || clearing_) return;
  // While this is set, findOrCreate, intern, appendElement and newCompactElement add nothing, so a
  // destructor that reaches back into the heap cannot store into an array being torn down.
  clearing_ = true;
  for (int32_t i = 0; i < count_; ++i) {
    YVariable* v = items_[i];
    // Emptied before the delete, so that a lookup made during the destructor meets null and not a
    // dying variable.
    items_[i] = nullptr;
    if (!(reinterpret_cast<uintptr_t>(v) & 1)) delete v;  // compact records live in their table
  }
  std::free(items_);
  items_ = nullptr;
  if (index_) index_->clear();
  ready_ = capacity_ = count_ = 0;
  walk_ = -1;
  enumAt_ = 0;
  lastReturned_ = -1;
  clearing_ = false;
}

// Finds or makes the table of a base. The id is the table's place in tables and goes into every
// compact mark, so tables must keep their order until clear().
YElementTable* YHeap::elementTable(const char* base, int32_t length) {
  if (!ready_ || !index_) return nullptr;
  std::string_view key(base, static_cast<size_t>(length));
  auto it = index_->elements.find(key);
  if (it == index_->elements.end()) {
    it = index_->elements.emplace(std::string(key), YElementTable{}).first;
    YElementTable& t = it->second;  // node-based: stays where it is
    t.id = static_cast<int32_t>(index_->tables.size());
    // Points into the map's own key, not at the caller's text, which may be a temporary as in
    // elementRow.
    t.base = it->first.data();
    t.baseLength = length;
    index_->tables.push_back(&t);
  }
  return &it->second;
}

// Equality test behind the texts index, where different keys can share a hash. For base "AB" and
// key "x", skip is 3 and the name must be 4 long; then just the part after the dot is compared.
bool YHeap::isTextElement(const YElementTable* table, int32_t index, const char* key, int32_t n) const {
  if (!table || index <= 0 || index >= count_) return false;
  const YVariable* v = items_[index];
  const int32_t skip = table->baseLength + 1;  // "base."
  // The tag bit has to be tested before v is dereferenced: a compact mark is odd and no address.
  if ((reinterpret_cast<uintptr_t>(v) & 1) || v->nameLength_ != skip + n) return false;
  // Only elements of this table are ever asked for: the key decides.
  const char* name = v->name_ + skip;
  for (int32_t i = 0; i < n; ++i)
    if (name[i] != key[i]) return false;
  return true;
}

// Position of the element with this key, or 0 for none. The hash covers the key alone, with type
// 0, so noteTextElement must hash in the same way.
int32_t YHeap::textElement(const YElementTable* table, const char* key, int32_t n) const {
  if (!table || !table->texts) return 0;
  const int32_t index = table->texts->find(hashName(key, static_cast<size_t>(n), 0),
                                           [&](int32_t i) { return isTextElement(table, i, key, n); });
  return index > 0 ? index : 0;
}

void YHeap::noteTextElement(YElementTable* table, const char* key, int32_t n, int32_t index) {
  if (!table || index <= 0 || index >= count_ || (reinterpret_cast<uintptr_t>(items_[index]) & 1)) return;
  if (!table->texts) table->texts = new FlatIndex;
  // The first position noted for a key stays; noting the key again changes nothing.
  if (textElement(table, key, n) == 0) table->texts->insert(hashName(key, static_cast<size_t>(n), 0), index);
}

namespace {
// The table's slot n, the table grown to hold it; null when out of range.
YElementSlot* slotOf(YElementTable* table, int32_t n) {
  // An empty table asked for n = 0 gets 16 slots, and one of 16 asked for n = 16 gets 16 + 8 + 16
  // = 40. An n further out gets exactly n + 1. Growth may move the array, so a slot pointer holds
  // only until the table next grows.
  if (!table || n < 0 || n >= YElementTable::kLimit) return nullptr;
  if (n >= table->count) {
    int32_t count = std::max(n + 1, std::min(YElementTable::kLimit, table->count + table->count / 2 + 16));
    void* p = std::realloc(table->slots, sizeof(YElementSlot) * static_cast<size_t>(count));
    if (!p) return nullptr;
    table->slots = static_cast<YElementSlot*>(p);
    // realloc leaves the added part uninitialised; index must start at 0 there, as that marks a
    // free slot.
    for (int32_t i = table->count; i < count; ++i) new (table->slots + i) YElementSlot{};
    table->count = count;
  }
  return table->slots + n;
}
}  // namespace

// Appends a tagged entry without building a variable or touching the name indexes. Returns null if
// n is out of range or the slot already has a position, so an element is never entered twice.
YElementSlot* YHeap::newCompactElement(YElementTable* table, int32_t n) {
  if (!ready_ || clearing_) return nullptr;
  YElementSlot* s = slotOf(table, n);
  if (!s || s->index) return nullptr;
  grow();
  const int32_t index = count_;
  items_[count_++] = compactMark(table->id, n);
  s->index = static_cast<uint32_t>(index);
  // No value yet: promoted in this state, the variable gets no integer.
  s->defined = 0;
  // As noteElementBase for the name.
  if (!table->info) {
    // The base is looked up once per table and then cached in info, which keeps appending many
    // elements cheap. An existing entry keeps its first position, and just maxN can rise.
    auto it = index_->bases.find(std::string_view(table->base, static_cast<size_t>(table->baseLength)));
    if (it == index_->bases.end()) {
      it = index_->bases.emplace(std::string(table->base, static_cast<size_t>(table->baseLength)), YBaseInfo{index, n})
               .first;
    }
    table->info = &it->second;
  }
  if (n > table->info->maxN) table->info->maxN = n;
  return s;
}

// The table for the elements of base.i: with base "A" and i = 3 it is the table of "A.3", whose
// slot 7 stands for "A.3.7". The name is built on the first request and the result kept in rows.
YElementTable* YHeap::elementRow(YElementTable* table, int32_t i) {
  if (!ready_ || !table || i < 0 || i >= YElementTable::kLimit) return nullptr;
  if (i >= table->rowCount) {
    int32_t count = std::max(i + 1, std::min(YElementTable::kLimit, table->rowCount + table->rowCount / 2 + 16));
    void* p = std::realloc(table->rows, sizeof(YElementTable*) * static_cast<size_t>(count));
    if (!p) return nullptr;
    table->rows = static_cast<YElementTable**>(p);
    std::fill(table->rows + table->rowCount, table->rows + count, nullptr);
    table->rowCount = count;
  }
  if (!table->rows[i]) {
    char digits[32];
    const int32_t k = formatInt(digits, i);
    std::string key(table->base, static_cast<size_t>(table->baseLength));
    key.push_back('.');
    key.append(digits, static_cast<size_t>(k));
    table->rows[i] = elementTable(key.data(), static_cast<int32_t>(key.size()));
  }
  return table->rows[i];
}

// Replaces a compact record by a full variable at the same position, so positions held elsewhere
// stay good. The caller must know that items_[index] is a compact mark; it is not checked here.
YVariable* YHeap::promote(int32_t index) const {
  const uintptr_t mark = reinterpret_cast<uintptr_t>(items_[index]);
  YElementTable* table = index_->tables[mark >> 32];
  const int32_t n = static_cast<int32_t>((mark & 0xFFFFFFFFu) >> 1);
  YElementSlot& s = table->slots[n];
  char digits[32];
  const int32_t k = formatInt(digits, n);
  std::string name(table->base, static_cast<size_t>(table->baseLength));
  name.push_back('.');
  name.append(digits, static_cast<size_t>(k));
  YVariable* v = new YVariable(name.data(), static_cast<int32_t>(name.size()), kYName);
  if (s.defined) v->storeIntegerText(s.integer);
  v->tableIndex_ = index;
  items_[index] = v;
  // The slot keeps its index and now leads to the variable as well.
  s.variable = v;
  // Indexed as store would have: only where no earlier variable has the name.
  const uint32_t h = hashName(v->name_, name.size(), -1);
  // A compact record has no index entries of its own until here; before this, compactNamed finds
  // it through the table.
  if (indexedByName(v->name_, v->nameLength_, h) < 0) index_->byName.insert(h, index);
  const uint32_t ht = typedHash(h, kYName);
  if (indexedByType(v->name_, v->nameLength_, kYName, ht) < 0) index_->byType.insert(ht, index);
  return v;
}

// Splits at the last dot: "A.3.7" gives base "A.3" and n = 7. "A.07", "A.-1" and "A.x" give null,
// because formatInt would never produce them and they must stay names distinct from "A.7". With
// create false, a base without a table gives null too.
YElementTable* YHeap::tableOfName(const char* name, int32_t length, int32_t* n, bool create) const {
  if (!ready_ || !index_ || length < 3) return nullptr;
  const char* dot = static_cast<const char*>(memrchr(name, '.', static_cast<size_t>(length)));
  if (!dot) return nullptr;
  const char* digits = dot + 1;
  const int32_t k = static_cast<int32_t>(name + length - digits);
  // "%ld" of 0 <= n < kLimit: no sign, no leading zero, at most 7 digits.
  if (k < 1 || k > 7 || (digits[0] == '0' && k > 1)) return nullptr;
  int32_t value = 0;
  for (int32_t i = 0; i < k; ++i) {
    // The subtraction is unsigned, so a character below '0' wraps to a large value and the one
    // test catches both sides.
    const unsigned d = static_cast<unsigned char>(digits[i]) - unsigned{'0'};
    if (d > 9) return nullptr;
    value = value * 10 + static_cast<int32_t>(d);
  }
  if (value >= YElementTable::kLimit) return nullptr;
  *n = value;
  const int32_t baseLength = static_cast<int32_t>(dot - name);
  if (create) return const_cast<YHeap*>(this)->elementTable(name, baseLength);
  auto it = index_->elements.find(std::string_view(name, static_cast<size_t>(baseLength)));
  return it == index_->elements.end() ? nullptr : &it->second;
}

// Finds elements that the hash indexes do not know yet; -1 when there is none. n is read only if a
// table came back, and tableOfName has set it by then.
int32_t YHeap::compactNamed(const char* name, int32_t length) const {
  int32_t n;
  const YElementTable* table = index_->elements.empty() ? nullptr : tableOfName(name, length, &n, false);
  const YElementSlot* s = table ? table->at(n) : nullptr;
  return s && s->compact() ? static_cast<int32_t>(s->index) : -1;
}

void YHeap::grow() {
  if (count_ < capacity_) return;
  // Geometric growth: appending many elements stays linear.
  int32_t cap = capacity_ + std::max(128, capacity_ / 2);
  void* p = std::realloc(items_, sizeof(YVariable*) * static_cast<size_t>(cap));
  if (!p) std::abort();
  items_ = static_cast<YVariable**>(p);
  capacity_ = cap;
}

int32_t YHeap::store(YVariable* v) {
  return store(v, v->name_ ? hashName(v->name_, static_cast<size_t>(v->nameLength_), -1) : 0);
}

// The hash must be the untyped hashName of v->name_. A variable whose name is already taken is
// still appended, but the indexes keep pointing at the earlier one.
int32_t YHeap::store(YVariable* v, uint32_t hash) {
  grow();
  int32_t index = count_;
  items_[count_++] = v;
  v->tableIndex_ = index;
  if (v->name_) {
    const char* name = v->name_;
    const int32_t length = v->nameLength_;
    // A name base.N is one of its base's elements: a compact record of that
    // name came first (and has the index entries once it is a variable),
    // and a name variable becomes the table's element.
    int32_t n = 0;
    // The memchr spares plain names the split. A table is created for name variables alone; other
    // types just look for an existing one.
    YElementTable* table = std::memchr(name, '.', static_cast<size_t>(length))
                               ? tableOfName(name, length, &n, v->type_ == kYName)
                               : nullptr;
    YElementSlot* s = table ? slotOf(table, n) : nullptr;
    const bool compact = s && s->compact();
    // When a compact record holds the name, the new variable gets no name entry: the record came
    // first, and promote will add the entry for it.
    if (!compact && indexedByName(name, length, hash) < 0) index_->byName.insert(hash, index);
    const uint32_t ht = typedHash(hash, v->type_);
    // A compact record counts as type kYName, so it blocks the typed entry for that type and no
    // other.
    if (!(compact && v->type_ == kYName) && indexedByType(name, length, v->type_, ht) < 0)
      index_->byType.insert(ht, index);
    if (s && !s->index && v->type_ == kYName) {
      s->variable = v;
      s->index = static_cast<uint32_t>(index);
    }
    noteElementBase(v);
  }
  return index;
}

// Records the base of a name variable: "A.5" stored at position 9 makes the entry {9, 5} for "A",
// and a later "A.8" raises maxN to 8 while first stays 9. Names without a dot leave no trace.
void YHeap::noteElementBase(YVariable* v) {
  if (v->type_ != kYName) return;
  const char* dot = nullptr;
  for (int32_t i = v->nameLength_ - 1; i >= 0; --i)
    if (v->name_[i] == '.') {
      dot = v->name_ + i;
      break;
    }
  if (!dot) return;
  size_t baseLength = static_cast<size_t>(dot - v->name_);
  const char* rest = dot + 1;
  int32_t n = parseInt(rest, static_cast<size_t>(v->name_ + v->nameLength_ - rest));
  std::string_view base(v->name_, baseLength);
  auto it = index_->bases.find(base);
  if (it == index_->bases.end()) index_->bases.emplace(std::string(base), YBaseInfo{v->tableIndex_, n});
  else if (n > it->second.maxN) it->second.maxN = n;
}

// A stored variable belongs to the heap, which deletes it in clear(). On -1 nothing was taken and
// the caller still has it.
int32_t YHeap::append(YVariable* variable) {
  if (!ready_ || !variable) return -1;
  return store(variable);
}

bool YHeap::write(std::FILE* file) {
  if (!ready_) return true;
  // Leaves out SYSTEM and RECEIVER, which init() makes itself. Stops at the first record that
  // fails.
  for (int32_t i = 2; i < count_; ++i)
    if (YVariable* v = at(i); v && !v->write(file)) return false;
  return true;
}

int32_t YHeap::find(const char* name, int32_t length) const {
  if (!ready_ || !name) return -1;
  if (length < 0) length = static_cast<int32_t>(std::strlen(name));
  return findHashed(name, length, hashName(name, static_cast<size_t>(length), -1));
}

// The entry can be dereferenced without a tag test: store and promote insert a position after a
// real variable is in place there, and newCompactElement inserts none.
int32_t YHeap::indexedByName(const char* name, int32_t length, uint32_t hash) const {
  return index_->byName.find(hash, [&](int32_t i) {
    const YVariable* v = i < count_ ? items_[i] : nullptr;
    return v && v->nameLength_ == length && std::memcmp(v->name_, name, static_cast<size_t>(length)) == 0;
  });
}

int32_t YHeap::findHashed(const char* name, int32_t length, uint32_t hash) const {
  const int32_t found = indexedByName(name, length, hash);
  return found >= 0 ? found : compactNamed(name, length);
}

int32_t YHeap::indexOf(const YVariable* variable) const {
  if (!ready_ || !variable || !variable->name_) return -1;
  return internFind(variable->name_, variable->nameLength_, variable->type_);
}

int32_t YHeap::internFind(const char* text, int32_t length, int32_t type) const {
  if (!ready_) return -1;
  return internFindHashed(text, length, type, typedHash(hashName(text, static_cast<size_t>(length), -1), type));
}

int32_t YHeap::indexedByType(const char* text, int32_t length, int32_t type, uint32_t hash) const {
  return index_->byType.find(hash, [&](int32_t i) {
    const YVariable* v = i < count_ ? items_[i] : nullptr;
    return v && v->type_ == type && v->nameLength_ == length && v->name_ &&
           std::memcmp(v->name_, text, static_cast<size_t>(length)) == 0;
  });
}

int32_t YHeap::internFindHashed(const char* text, int32_t length, int32_t type, uint32_t hash) const {
  const int32_t found = indexedByType(text, length, type, hash);
  // Compact records are name variables, so for any other type a miss in the index is final.
  return found >= 0 || type != kYName ? found : compactNamed(text, length);
}

// True means the name is absent and *index is the position the next stored variable will get.
// Nothing is marked as taken, so the caller has to store before anything else is added.
bool YHeap::findOrReserve(const char* name, int32_t length, int32_t* index) {
  int32_t found = find(name, length);
  if (found >= 0) {
    *index = found;
    return false;
  }
  if (ready_) grow();
  *index = count_;
  return true;
}

int32_t YHeap::findOrCreate(const char* name, int32_t length, const char* initialText) {
  if (!ready_ || clearing_) return 0;
  if (!name) {
    name = "";
    length = 0;
  }
  if (length < 0) length = static_cast<int32_t>(std::strlen(name));
  // The untyped hash is worked out once and serves both the search and store.
  const uint32_t hash = hashName(name, static_cast<size_t>(length), -1);
  int32_t found = findHashed(name, length, hash);
  if (found >= 0) return found;
  YVariable* v = new YVariable(name, length, initialText);
  // Elements may exist before their base. If "A.5" was first, at position 9, a newly made "A"
  // starts with link_ 9 and elementCount_ 5, so that appendElement goes on with "A.6".
  auto it = index_->bases.find(std::string_view(name, static_cast<size_t>(length)));
  if (it != index_->bases.end()) {
    v->link_ = it->second.first;
    v->elementCount_ = it->second.maxN;
  }
  return store(v, hash);
}

// The same text under two types makes two entries. Unlike findOrCreate, it does not look for
// elements stored earlier.
int32_t YHeap::intern(const char* text, int32_t length, int32_t type) {
  if (!ready_ || clearing_) return 0;
  if (!text) {
    text = "";
    length = 0;
  }
  if (length < 0) length = static_cast<int32_t>(std::strlen(text));
  const uint32_t hash = hashName(text, static_cast<size_t>(length), -1);
  int32_t found = internFindHashed(text, length, type, typedHash(hash, type));
  if (found >= 0) return found;
  return store(new YVariable(text, length, type), hash);
}

const char* YHeap::textOf(const char* name) {
  if (!ready_ || !name) return nullptr;
  // A missing name is created by the lookup, so asking for a text can enlarge the table.
  YVariable* v = at(findOrCreate(name, -1, nullptr));
  return v ? v->text() : nullptr;
}

namespace {
// "base.N" into out (grown as needed).
void elementName(std::string& out, const YVariable* base, int32_t n) {
  out.assign(base->name() ? base->name() : "", static_cast<size_t>(base->nameLength()));
  char digits[32];
  int32_t k = formatInt(digits, n);
  out.push_back('.');
  out.append(digits, static_cast<size_t>(k));
}
}  // namespace

int32_t YHeap::appendElement(int32_t base) {
  YVariable* b = at(base);
  if (!b || clearing_) return 0;
  // count_ is the position the new element is about to take, so this has to be set before store.
  if (b->elementCount_ == 0) b->link_ = count_;
  ++b->elementCount_;
  std::string name;
  elementName(name, b, b->elementCount_);
  int32_t found = find(name.data(), static_cast<int32_t>(name.size()));
  // An element already present under the next number is returned as it is, and the raised count
  // then covers it.
  if (found >= 0) return found;
  return store(new YVariable(name.data(), static_cast<int32_t>(name.size()), static_cast<const char*>(nullptr)));
}

// Resets the text of base.1 to base.N. The elements keep their positions and the base its count;
// missing numbers are skipped, not created.
void YHeap::dropElements(int32_t base) {
  YVariable* b = at(base);
  if (!b) return;
  std::string name;
  int32_t n = b->elementCount_;
  for (int32_t i = 1; i <= n; ++i) {
    elementName(name, b, i);
    YVariable* e = at(find(name.data(), static_cast<int32_t>(name.size())));
    if (e) e->setText(nullptr, -2);
  }
}

// Starts a walk by table position, not by name: nextElement moves to the following position each
// time until at() gives null. walk_ is shared, so a new walk ends the one before it. A link_ of 0
// means no elements, as SYSTEM sits there.
YVariable* YHeap::firstElement(int32_t base) {
  YVariable* b = at(base);
  if (!b || b->link_ == 0) {
    walk_ = -1;
    return nullptr;
  }
  walk_ = b->link_;
  return at(walk_);
}

YVariable* YHeap::nextElement() {
  if (walk_ < 0) return nullptr;
  ++walk_;
  YVariable* v = at(walk_);
  if (!v) walk_ = -1;
  return v;
}

QXScriptableObject* YHeap::objectNamed(const char* name) {
  YVariable* v = at(find(name, -1));
  return v ? v->objectOf() : nullptr;
}

int32_t YHeap::setObjectNamed(const char* name, QXScriptableObject* object) {
  if (!ready_) return 0;
  int32_t index = findOrCreate(name, -1, nullptr);
  if (YVariable* v = at(index)) v->setObject(object);
  return index;
}

const char* YHeap::appendObjectElement(const char* baseName, QXScriptableObject* object) {
  if (!ready_) return "";
  int32_t element = appendElement(findOrCreate(baseName, -1, nullptr));
  YVariable* v = at(element);
  if (!v) return "";
  v->setObject(object);
  return v->nameOrEmpty();
}

const char* YHeap::nameOfObject(QXScriptableObject* object) {
  if (!ready_ || !object) return nullptr;
  YVariable* best = nullptr;
  // Of the owner-mode holders in the table the lowest position wins: with holders at 12 and 7 the
  // name comes from 7. Holders with a negative tableIndex_ are in no table and are passed over.
  for (YVariable* h = object->holders_; h; h = h->holderNext_)
    if (h->mode_ == kYOwner && h->tableIndex_ >= 0 && (!best || h->tableIndex_ < best->tableIndex_))
      best = h;
  return best ? best->nameOrEmpty() : nullptr;
}

bool YHeap::forgetObject(QXScriptableObject* object) {
  if (!object) return false;
  YVariable* owner = nullptr;
  // Each forgetDeleted() has to take h off the holders_ list, or the loop would not end. owns_ is
  // read before that call.
  while (YVariable* h = object->holders_) {
    if (h->owns_) owner = h;
    h->forgetDeleted();
  }
  // Deleted last, when no holder refers to it any more, and only if one of them owned it.
  if (owner) delete object;
  return owner != nullptr;
}

void YHeap::dropObjects() {
  for (int32_t i = 0; i < count_; ++i) {
    YVariable* v = items_[i];  // compact records hold no objects
    // The tag test must come before the mode_ and valueType_ reads, which need a real variable.
    if (v && !(reinterpret_cast<uintptr_t>(v) & 1) && v->mode_ == kYOwner && v->valueType_ == kYObject)
      v->setObject(nullptr);
  }
}

// A valueType of 0 lets all types through. The position is kept in the heap, so a second
// enumeration restarts the first.
const char* YHeap::firstVariable(int32_t valueType) {
  enumValueType_ = valueType;
  enumAt_ = 2;
  return nextVariable();
}

const char* YHeap::nextVariable() {
  while (ready_ && enumAt_ < count_) {
    // Advanced before the tests, so a skipped entry is not met again. count_ is read anew each
    // round, so variables added meanwhile are reached too.
    int32_t i = enumAt_++;
    YVariable* v = at(i);
    if (!v || v->type_ != kYName) continue;
    const char* t = v->valueText();
    if (!t || t[0] == '+') continue;
    if (enumValueType_ != 0 && v->valueType_ != enumValueType_) continue;
    // Remembered for lastObject(), and set to -1 once the enumeration runs out.
    lastReturned_ = i;
    return v->nameOrEmpty();
  }
  lastReturned_ = -1;
  return nullptr;
}

QXScriptableObject* YHeap::lastObject() {
  YVariable* v = at(lastReturned_);
  return v ? v->heldObject() : nullptr;
}

// ---------------------------------------------------------------------------
// Compiled-script variable records

namespace {

// Reads fixed-size fields from memory or a file, swapping when asked.
struct RecordReader {
  const uint8_t* cursor = nullptr;
  const uint8_t* end = nullptr;
  std::FILE* file = nullptr;
  bool swap = false;
  bool ok = true;

  // After one failure ok stays false and later reads do nothing, so a caller can read several
  // fields and check ok once. From memory, a read that does not fit leaves the cursor where it
  // was.
  bool bytes(void* out, size_t n) {
    if (!ok) return false;
    if (file) {
      if (n && std::fread(out, 1, n, file) != n) ok = false;
    } else {
      if (static_cast<size_t>(end - cursor) < n) ok = false;
      else {
        if (n) std::memcpy(out, cursor, n);
        cursor += n;
      }
    }
    return ok;
  }
  int32_t i32() {
    uint8_t b[4] = {0, 0, 0, 0};
    bytes(b, 4);
    // Reverses the bytes: 01 00 00 00 becomes 00 00 00 01.
    if (swap) std::swap(b[0], b[3]), std::swap(b[1], b[2]);
    int32_t v;
    std::memcpy(&v, b, 4);
    return v;
  }
  int16_t i16() {
    uint8_t b[2] = {0, 0};
    bytes(b, 2);
    if (swap) std::swap(b[0], b[1]);
    int16_t v;
    std::memcpy(&v, b, 2);
    return v;
  }
  // A counted byte run (-1: absent). Refuses lengths beyond what remains.
  bool text(std::vector<char>& out, bool& present) {
    int32_t n = i32();
    if (!ok) return false;
    if (n == -1) {
      present = false;
      return true;
    }
    // n < 0 is tested first, since the cast would turn it into a huge size. The cap of 16777216
    // bytes matters most for files, where the remaining length is unknown; all tests precede the
    // resize, so a bad count allocates nothing.
    if (n < 0 || (!file && static_cast<size_t>(end - cursor) < static_cast<size_t>(n)) || n > (1 << 24)) {
      ok = false;
      return false;
    }
    present = true;
    out.resize(static_cast<size_t>(n));
    return bytes(out.data(), static_cast<size_t>(n));
  }
};

// Writes in the machine's own byte order; a reader of the other order has to pass swap. Errors are
// not looked at here but by the ferror at the end of write.
void put32(std::FILE* f, int32_t v) { std::fwrite(&v, 4, 1, f); }
void put16(std::FILE* f, int16_t v) { std::fwrite(&v, 2, 1, f); }

}  // namespace

bool YVariable::readMem(const uint8_t*& cursor, const uint8_t* end, bool swap) {
  RecordReader r;
  r.cursor = cursor;
  r.end = end;
  r.swap = swap;
  bool ok = readRecord(&r);
  // Handed back on failure too, and then shows how far reading got.
  cursor = r.cursor;
  return ok;
}

bool YVariable::read(std::FILE* file, bool swap) {
  if (!file) return false;
  RecordReader r;
  r.file = file;
  r.swap = swap;
  return readRecord(&r);
}

// Reads the whole record into locals and sets the fields only once all of it has passed, so a
// refused record leaves them as they were, apart from an object held before, which releaseObject()
// has let go by then.
bool YVariable::readRecord(void* readerPtr) {
  RecordReader& r = *static_cast<RecordReader*>(readerPtr);
  int32_t type = r.i32();
  int32_t valueType = r.i32();
  if (!r.ok || type < 0 || type > kYExpression || valueType < 0 || valueType > kYDouble) return false;
  // An object is a pointer and cannot outlive the process, so it comes back undefined. write puts
  // no value bytes for it, and none are read.
  if (valueType == kYObject) valueType = kYUndefined;
  releaseObject();
  double real = 0.0;
  int32_t integer = 0;
  if (valueType == kYInteger) {
    integer = r.i32();
  } else if (valueType == kYDouble) {
    int16_t n = r.i16();
    if (!r.ok || n < 0) return false;
    char digits[64];
    std::vector<char> longer;
    char* p = digits;
    // Digits that fit use the stack buffer; longer runs, up to 32767 by the 16-bit count, go to
    // the vector.
    if (n >= 64) {
      longer.resize(static_cast<size_t>(n));
      p = longer.data();
    }
    if (!r.bytes(p, static_cast<size_t>(n))) return false;
    real = parseDouble(p, static_cast<size_t>(n));
  }
  int32_t elementCount = r.i32();
  int32_t link = r.i32();
  int32_t size = r.i32();
  int32_t mode = r.i32();
  if (!r.ok || mode < kYAlias || mode > kYReference) return false;
  std::vector<char> name, text;
  bool hasName = false, hasText = false;
  if (!r.text(name, hasName) || !r.text(text, hasText)) return false;
  int32_t indexCount = r.i32();
  if (!r.ok || indexCount < -1 || indexCount > 0x8000) return false;
  std::vector<int16_t> indices;
  if (indexCount > 0) {
    indices.resize(static_cast<size_t>(indexCount));
    for (auto& x : indices) x = r.i16();
    if (!r.ok) return false;
  }

  type_ = type;
  valueType_ = valueType;
  value_.object = nullptr;
  elements_ = nullptr;
  keyAt_ = 0;
  if (valueType == kYInteger) value_.integer = integer;
  if (valueType == kYDouble) value_.real = real;
  elementCount_ = elementCount;
  link_ = link;
  size_ = size;
  mode_ = mode;
  // A record without a name leaves the present name alone. A new one also drops strippedName_,
  // which would otherwise belong to the old name.
  if (hasName) {
    std::free(name_);
    std::free(strippedName_);
    strippedName_ = nullptr;
    name_ = static_cast<char*>(std::malloc(name.size() + 1));
    if (!name.empty()) std::memcpy(name_, name.data(), name.size());
    name_[name.size()] = '\0';
    nameLength_ = static_cast<int32_t>(name.size());
  }
  lazyText_ = false;
  if (hasText) storeText(text.data(), static_cast<int32_t>(text.size()));
  if (indexCount >= 0) {
    delete[] indices_;
    // At least one element is allocated, so indices_ is non-null for a count of 0, and write then
    // puts 0 and not the -1 that stands for absent.
    indices_ = new int16_t[indices.empty() ? 1 : indices.size()];
    for (size_t i = 0; i < indices.size(); ++i) indices_[i] = indices[i];
    indexCount_ = indexCount;
  }
  // Keep every later read within what was stored.
  if (type_ == kYName) {
    // The size from the record is not used for name variables: it becomes -1 when undefined, else
    // the length of the text. A number that came without text gets lazyText_ instead.
    if (valueType_ == kYUndefined) size_ = -1;
    else if (text_) size_ = textLength_;
    else if (valueType_ == kYInteger || valueType_ == kYDouble) lazyText_ = true;
    else {
      storeText("", 0);
      size_ = 0;
    }
  } else if (type_ == kYLiteral) {
    // A literal's size may not pass its name: 9 with a name of 4 characters becomes 4.
    if (size_ < 0 || size_ > nameLength_) size_ = nameLength_;
  } else if (type_ == kYSubstring) {
    // A substring needs at least three indices and a size of 1 or 2; anything else becomes size 0.
    if (indexCount_ < 3 || size_ < 1 || size_ > 2) size_ = 0;
  } else if (size_ < 0 || size_ > indexCount_) {
    size_ = indexCount_ > 0 ? indexCount_ : 0;
  }
  if (type_ == kYExpression && !text_) storeText("", 0);
  // The fast paths copy numbers only when value and text agree.
  textExact_ = !lazyText_ || valueType_ != kYDouble || readsBack(value_.real);
  // Compares as numbers, not characters: the text "1.50" with the value 1.5 counts as exact, "0.3"
  // with 0.30000000000000004 does not.
  if (type_ == kYName && text_ && (valueType_ == kYInteger || valueType_ == kYDouble)) {
    double parsed = parseDouble(text_, static_cast<size_t>(textLength_));
    double held = valueType_ == kYInteger ? value_.integer : value_.real;
    textExact_ = parsed == held;
  }
  return true;
}

bool YVariable::write(std::FILE* file) {
  if (!file) return false;
  int32_t vt = valueType_;
  put32(file, type_);
  put32(file, vt);
  if (vt == kYInteger) {
    put32(file, value_.integer);
  } else if (vt == kYDouble) {
    char digits[32];
    // A double travels as its "%.15g" text, not as bits, so 0.30000000000000004 is written as
    // "0.3" and reads back as 0.3.
    int32_t n = formatDouble(digits, value_.real);
    put16(file, static_cast<int16_t>(n));
    std::fwrite(digits, 1, static_cast<size_t>(n), file);
  }
  int32_t size = this->size();
  put32(file, elementCount_);
  put32(file, link_);
  put32(file, size);
  put32(file, mode_);
  if (name_) {
    put32(file, nameLength_);
    std::fwrite(name_, 1, static_cast<size_t>(nameLength_), file);
  } else {
    put32(file, -1);
  }
  const char* t = valueText();
  if (t) {
    put32(file, textLength_);
    std::fwrite(t, 1, static_cast<size_t>(textLength_), file);
  } else {
    put32(file, -1);
  }
  if (indices_) {
    put32(file, indexCount_);
    for (int32_t i = 0; i < indexCount_; ++i) put16(file, indices_[i]);
  } else {
    put32(file, -1);
  }
  // The stream's error flag stays set once raised, so this one test covers all the writes above.
  return std::ferror(file) == 0;
}
