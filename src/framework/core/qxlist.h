// Doubly linked list of object pointers, its cursor, and the action and test
// records its walks and searches take.
//
// The list owns its elements (nodes), never the objects they point to, except
// when told to delete them while clearing. Walks (forEach) may nest up to three
// deep and stay valid while the visited code inserts or removes elements.
#pragma once

#include <cassert>
#include <cstdint>
#include <utility>

template <class T>
struct QXListElement {
    T* item = nullptr;               // never null in a list
    QXListElement* prev = nullptr;   // null at the head
    QXListElement* next = nullptr;   // null at the tail
};

// The member calls below skip the sanitizer's vptr check: it rejects members
// of a non-primary base called through a T member pointer, a valid call.

// Action of a walk. Forms: 0 item->member(), 1 item->memberWithValue(value),
// 2 function(item), 3 functionWithValue(item, value). Captureless lambdas
// convert to the function forms.
template <class T>
struct QXListAction {
    using Member = void (T::*)();
    using MemberWithValue = void (T::*)(std::intptr_t);
    using Function = void (*)(T*);
    using FunctionWithValue = void (*)(T*, std::intptr_t);

    int form = 2;
    Member member = nullptr;
    MemberWithValue memberWithValue = nullptr;
    Function function = nullptr;
    FunctionWithValue functionWithValue = nullptr;
    std::intptr_t value = 0;

    constexpr QXListAction() = default;
    constexpr QXListAction(Member m) : form(0), member(m) {}
    constexpr QXListAction(MemberWithValue m, std::intptr_t v) : form(1), memberWithValue(m), value(v) {}
    constexpr QXListAction(Function f) : form(2), function(f) {}
    constexpr QXListAction(FunctionWithValue f, std::intptr_t v) : form(3), functionWithValue(f), value(v) {}

    __attribute__((no_sanitize("vptr"))) void operator()(T* item) const {
        switch (form) {
        case 0: if (member) (item->*member)(); break;
        case 1: if (memberWithValue) (item->*memberWithValue)(value); break;
        case 2: if (function) function(item); break;
        case 3: if (functionWithValue) functionWithValue(item, value); break;
        default: break;
        }
    }
};

// Test of a search; a nonzero result is a match. Forms: 0 item->member(),
// 1 item->memberWithValue(value), 2 function(item, value).
template <class T>
struct QXListTest {
    using Member = int (T::*)();
    using MemberWithValue = int (T::*)(std::intptr_t);
    using Function = int (*)(T*, std::intptr_t);

    int form = 2;
    Member member = nullptr;
    MemberWithValue memberWithValue = nullptr;
    Function function = nullptr;
    std::intptr_t value = 0;

    constexpr QXListTest() = default;
    constexpr QXListTest(Member m) : form(0), member(m) {}
    constexpr QXListTest(MemberWithValue m, std::intptr_t v) : form(1), memberWithValue(m), value(v) {}
    constexpr QXListTest(Function f, std::intptr_t v = 0) : form(2), function(f), value(v) {}

    __attribute__((no_sanitize("vptr"))) bool operator()(T* item) const {
        switch (form) {
        case 0: return member && (item->*member)() != 0;
        case 1: return memberWithValue && (item->*memberWithValue)(value) != 0;
        case 2: return function && function(item, value) != 0;
        default: return false;
        }
    }
};

template <class T>
class QXListLocator;

template <class T>
class QXList {
public:
    using Element = QXListElement<T>;
    // Nonzero: newItem belongs after element.
    using Compare = int (*)(T* element, T* newItem);
    static constexpr int kMaxWalkDepth = 3;

    Compare compare = nullptr;
    Element* head = nullptr;
    Element* tail = nullptr;
    Element* walkNext[kMaxWalkDepth] = {nullptr, nullptr, nullptr};
    std::int32_t walkDepth = -1;
    std::int32_t count = 0;

    constexpr QXList(Compare cmp = nullptr) noexcept : compare(cmp) {}
    QXList(const QXList& other) { *this = other; }
    ~QXList() { releaseAll(false); }

    // Copies the other list's objects in its order, then takes its comparator.
    // Refused while one of this list's own walks runs.
    QXList& operator=(const QXList& other) {
        if (&other == this) return *this;
        if (walkDepth >= 0) {
            assert(!"QXList assigned during one of its walks");
            return *this;
        }
        releaseAll(false);
        compare = nullptr;
        for (Element* e = other.head; e; e = e->next) {
            if (!head) addToEmpty(e->item);
            else append(e->item);
        }
        compare = other.compare;
        return *this;
    }

    // Calls the action once per item from the head. Re-entrant up to three
    // levels; a fourth nested walk is refused.
    void forEach(QXListAction<T> action) { forEach<QXListAction<T>&>(action); }

    // Same walk with any callable taking T*.
    template <class F>
    void forEach(F&& fn) {
        if (count == 0) return;
        if (walkDepth >= kMaxWalkDepth - 1) {
            assert(!"QXList walk nested more than three deep");
            return;
        }
        const int level = ++walkDepth;
        Element* e = head;
        while (e) {
            walkNext[level] = e->next;
            fn(e->item);
            e = walkNext[level];
        }
        --walkDepth;
    }

    // Other names for the callable forms of forEach, firstThat and lastThat.
    template <class F>
    void walk(F&& fn) { forEach(std::forward<F>(fn)); }
    template <class F>
    T* findFirst(F&& test) const { return firstThat(std::forward<F>(test)); }
    template <class F>
    T* findLast(F&& test) const { return lastThat(std::forward<F>(test)); }

    T* firstThat(QXListTest<T> test) const { return firstThat<QXListTest<T>&>(test); }
    T* lastThat(QXListTest<T> test) const { return lastThat<QXListTest<T>&>(test); }

    // Same searches with any callable taking T* and giving a truth value.
    template <class F>
    T* firstThat(F&& test) const {
        if (count == 0) return nullptr;
        for (Element* e = head; e; e = e->next)
            if (test(e->item)) return e->item;
        return nullptr;
    }

    template <class F>
    T* lastThat(F&& test) const {
        for (Element* e = tail; e; e = e->prev)
            if (test(e->item)) return e->item;
        return nullptr;
    }

    // Building steps; a wrong state falls back to the fitting step.
    void addToEmpty(T* item) {
        if (head) { append(item); return; }
        Element* n = new Element{item, nullptr, nullptr};
        head = tail = n;
        count = 1;
    }

    void prepend(T* item) {
        if (!head) { addToEmpty(item); return; }
        Element* n = new Element{item, nullptr, head};
        head->prev = n;
        head = n;
        ++count;
    }

    void append(T* item) {
        if (!tail) { addToEmpty(item); return; }
        Element* n = new Element{item, tail, nullptr};
        tail->next = n;
        tail = n;
        ++count;
        for (int l = 0; l <= walkDepth; ++l)
            if (!walkNext[l]) walkNext[l] = n;
    }

    // Ordered insertion: directly after the element nearest the tail that the
    // comparator accepts (appends when there is no comparator).
    void add(T* item) {
        if (!item) return;
        if (count == 0) { addToEmpty(item); return; }
        if (!compare) { append(item); return; }
        for (Element* e = tail; e; e = e->prev) {
            if (compare(e->item, item)) {
                insertAfterElement(e, item);
                return;
            }
        }
        prepend(item);
    }

    // Mirrored insertion: directly before the first element from the head
    // that the comparator rejects (prepends when there is no comparator).
    void addFromHead(T* item) {
        if (!item) return;
        if (count == 0) { addToEmpty(item); return; }
        if (!compare) { prepend(item); return; }
        for (Element* e = head; e; e = e->next) {
            if (!compare(e->item, item)) {
                insertBeforeElement(e, item);
                return;
            }
        }
        append(item);
    }

    // Removes the element nearest the head holding the object.
    T* remove(T* item) {
        Element* e = findElement(item);
        if (!e) return nullptr;
        unlink(e);
        return item;
    }

    bool contains(T* item) const { return findElement(item) != nullptr; }

    bool isConsistent() const;

    // Releases every element, deleting the objects first when asked. Refused
    // while one of this list's own walks runs.
    void clear(bool deleteItems) {
        if (count == 0) return;
        if (walkDepth >= 0) {
            assert(!"QXList cleared during one of its walks");
            return;
        }
        releaseAll(deleteItems);
    }

private:
    friend class QXListLocator<T>;

    Element* findElement(T* item) const {
        for (Element* e = head; e; e = e->next)
            if (e->item == item) return e;
        return nullptr;
    }

    // Links a new element between e and its successor (e must have one).
    Element* linkBetween(Element* e, T* item) {
        Element* y = e->next;
        Element* n = new Element{item, e, y};
        e->next = n;
        y->prev = n;
        ++count;
        for (int l = 0; l <= walkDepth; ++l)
            if (walkNext[l] == y) walkNext[l] = n;
        return n;
    }

    Element* insertAfterElement(Element* e, T* item) {
        if (e == tail) {
            append(item);
            return tail;
        }
        return linkBetween(e, item);
    }

    Element* insertBeforeElement(Element* e, T* item) {
        if (e == head) {
            prepend(item);
            return head;
        }
        return linkBetween(e->prev, item);
    }

    // Unlinks and releases e; returns its successor.
    Element* unlink(Element* e) {
        Element* next = e->next;
        for (int l = 0; l <= walkDepth; ++l)
            if (walkNext[l] == e) walkNext[l] = next;
        if (e->prev) e->prev->next = next;
        else head = next;
        if (next) next->prev = e->prev;
        else tail = e->prev;
        --count;
        delete e;
        return next;
    }

    void releaseAll(bool deleteItems) {
        Element* e = head;
        head = tail = nullptr;
        count = 0;
        walkDepth = -1;
        while (e) {
            Element* next = e->next;
            if (deleteItems) delete e->item;
            delete e;
            e = next;
        }
    }
};

// Cursor over a list. The list does not track its locators: change the list
// only through this locator (or not at all) while it is in use.
template <class T>
class QXListLocator {
public:
    using Element = QXListElement<T>;

    Element* element = nullptr;   // current element; null when off the list
    QXList<T>* list = nullptr;

    constexpr QXListLocator() = default;
    explicit QXListLocator(QXList<T>* l) : element(l ? l->head : nullptr), list(l) {}

    T* current() const { return element ? element->item : nullptr; }

    void toHead() { element = list ? list->head : nullptr; }
    void toTail() { element = list ? list->tail : nullptr; }

    void find(T* item) { element = list ? list->findElement(item) : nullptr; }

    QXListLocator operator++(int) {
        QXListLocator was = *this;
        if (element) element = element->next;
        return was;
    }
    QXListLocator operator--(int) {
        QXListLocator was = *this;
        if (element) element = element->prev;
        return was;
    }
    QXListLocator& operator++() {
        if (element) element = element->next;
        return *this;
    }
    QXListLocator& operator--() {
        if (element) element = element->prev;
        return *this;
    }

    QXListLocator& operator+=(std::int32_t n) {
        for (; n > 0 && element; --n) element = element->next;
        return *this;
    }
    QXListLocator& operator-=(std::int32_t n) {
        for (; n > 0 && element; --n) element = element->prev;
        return *this;
    }
    QXListLocator operator+(std::int32_t n) const {
        QXListLocator r = *this;
        r += n;
        return r;
    }
    QXListLocator operator-(std::int32_t n) const {
        QXListLocator r = *this;
        r -= n;
        return r;
    }

    // Unlinks the current element, moves to its successor, returns its object.
    T* removeCurrent() {
        if (!element) return nullptr;
        T* item = element->item;
        element = list->unlink(element);
        return item;
    }

    void insertBefore(T* item) {
        if (!item || !element) return;
        element = list->insertBeforeElement(element, item);
    }

    void insertAfter(T* item) {
        if (!item || !element) return;
        element = list->insertAfterElement(element, item);
    }

    // Building step for a current element with a successor; otherwise the
    // same as insertAfter.
    void linkAfter(T* item) {
        if (!item || !element) return;
        element = element->next ? list->linkBetween(element, item)
                                : list->insertAfterElement(element, item);
    }
};

template <class T>
bool QXList<T>::isConsistent() const {
    QXListLocator<T> loc(const_cast<QXList*>(this));
    T* first = loc.current();
    if (count > 1) {
        loc += count - 1;
        loc -= count - 1;
    }
    return loc.current() == first;
}
