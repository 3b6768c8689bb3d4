// Small text helpers of the scene objects' script members: numbers read
// from words as atoi reads them, numbers written into the shared get buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/qxscriptable.h"

namespace objtext {

// atoi of a word; null reads as 0.
inline int32_t number(const char* word) { return word ? std::atoi(word) : 0; }
inline int32_t number(std::intptr_t word) { return number(reinterpret_cast<const char*>(word)); }
inline int32_t nextNumber() { return number(QXScriptableObject::nextArg()); }

inline const char* text(std::intptr_t word) {
    const char* t = reinterpret_cast<const char*>(word);
    return t ? t : "";
}

// "%d" into the get buffer a getter was called with.
inline void put(std::intptr_t buffer, int32_t v) {
    std::snprintf(reinterpret_cast<char*>(buffer), QXScriptableObject::kGetBufferSize, "%d", v);
}
// A text (cut to the buffer) into the get buffer.
inline void put(std::intptr_t buffer, const char* t) {
    std::snprintf(reinterpret_cast<char*>(buffer), QXScriptableObject::kGetBufferSize, "%s", t ? t : "");
}

}  // namespace objtext

#include <functional>
#include <utility>

#include "framework/core/qxlink.h"

namespace objtext {

// A link that runs a function with the value it is called with: the setters
// and getters of members whose body is one line.
class FnLink : public QXLink {
public:
    explicit FnLink(std::function<void(std::intptr_t)> f) : fn(std::move(f)) {}
    void call() const override { callWithValue(value); }
    void callWithValue(std::intptr_t v) const override {
        if (fn) fn(v);
    }
    QXLink* clone() const override { return new FnLink(*this); }

    std::function<void(std::intptr_t)> fn;

private:
    FnLink(const FnLink&) = default;
};

// A data property whose getter writes a number and whose writes are ignored.
inline void addReadOnlyNumber(QXScriptableObject* o, const char* name, std::function<int32_t()> value) {
    const FnLink set([](std::intptr_t) {});
    const FnLink get([value](std::intptr_t buffer) { put(buffer, value()); });
    o->addDataProperty(name, &set, &get);
}

}  // namespace objtext
