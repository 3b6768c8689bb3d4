// Callback links: a link calls a free function or a member function of one
// target object and carries a user value.
//
// Receivers never keep the caller's link; they store a clone and delete it
// when it is replaced or when they are destroyed (QXLink::store does both).
#pragma once

#include <cstdint>

class QXLink {
public:
    std::intptr_t value = 0;   // handed to the callee by call()

    QXLink() = default;
    explicit QXLink(std::intptr_t v) : value(v) {}
    virtual ~QXLink() = default;

    virtual void call() const = 0;
    virtual void callWithValue(std::intptr_t v) const = 0;
    virtual QXLink* clone() const = 0;
    virtual void setTarget(void* object) { (void)object; }
    virtual void* target() const { return nullptr; }

    // The handler convention for a stored link: the slot receives a clone of
    // the given link (null for null) and the link it held before is deleted.
    // Safe when given the link the slot already holds.
    static void store(QXLink*& slot, const QXLink* given) {
        QXLink* copy = given ? given->clone() : nullptr;
        delete slot;
        slot = copy;
    }

    // Fires a stored handler when there is one.
    static void fire(const QXLink* link) {
        if (link) link->call();
    }
    static void fire(const QXLink* link, std::intptr_t v) {
        if (link) link->callWithValue(v);
    }

protected:
    QXLink(const QXLink&) = default;
    QXLink& operator=(const QXLink&) = default;
};

class QXLinkToFct : public QXLink {
public:
    using Function = void (*)(std::intptr_t);

    Function function = nullptr;

    QXLinkToFct() = default;
    explicit QXLinkToFct(Function f, std::intptr_t v = 0) : QXLink(v), function(f) {}
    QXLinkToFct(const QXLinkToFct&) = default;
    QXLinkToFct& operator=(const QXLinkToFct&) = default;

    void call() const override {
        if (function) function(value);
    }
    void callWithValue(std::intptr_t v) const override {
        if (function) function(v);
    }
    QXLink* clone() const override { return new QXLinkToFct(*this); }
};

template <class T>
class QXLinkToObj : public QXLink {
public:
    using Member = void (T::*)();
    using MemberWithValue = void (T::*)(std::intptr_t);

    T* object = nullptr;                       // the target; may be null
    Member member = nullptr;                   // preferred callee
    MemberWithValue memberWithValue = nullptr; // used when member is null

    QXLinkToObj() = default;
    QXLinkToObj(T* obj, Member m, std::intptr_t v = 0) : QXLink(v), object(obj), member(m) {}
    QXLinkToObj(T* obj, MemberWithValue m, std::intptr_t v = 0)
        : QXLink(v), object(obj), memberWithValue(m) {}
    QXLinkToObj(T* obj, Member m, MemberWithValue mv, std::intptr_t v = 0)
        : QXLink(v), object(obj), member(m), memberWithValue(mv) {}
    QXLinkToObj(const QXLinkToObj&) = default;
    QXLinkToObj& operator=(const QXLinkToObj&) = default;

    void call() const override { callWithValue(value); }
    // With member set, v is dropped. The vptr check is off here: it takes a
    // member of a non-primary base, called through a T member pointer, for a
    // call on the wrong type, although the call is well-formed.
    __attribute__((no_sanitize("vptr"))) void callWithValue(std::intptr_t v) const override {
        if (!object) return;
        if (member) (object->*member)();
        else if (memberWithValue) (object->*memberWithValue)(v);
    }
    QXLink* clone() const override { return new QXLinkToObj(*this); }
    using QXLink::setTarget;
    // Pass a T* (not a pointer to another base) so the target is adjusted.
    void setTarget(void* obj) override { object = static_cast<T*>(obj); }
    void setTarget(T* obj) { object = obj; }
    void* target() const override { return object; }
};
