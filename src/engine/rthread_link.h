// Links made by the interpreter. Each carries an id or checks that its thread
// still lives, so a link kept by an object that outlives the binding does
// nothing instead of calling into freed memory.
#pragma once

#include "engine/rthread.h"

// Event handler bound by "set": runs the handler of the record with this id.
class YEventHandlerLink : public QXLink {
public:
    explicit YEventHandlerLink(uint32_t recordId) : QXLink(static_cast<std::intptr_t>(recordId)) {}
    void call() const override { callWithValue(value); }
    void callWithValue(std::intptr_t) const override {
        eventRecord* record = eventRecord::find(static_cast<uint32_t>(value));
        if (record && record->thread) record->thread->interrupt(value);
    }
    QXLink* clone() const override { return new YEventHandlerLink(static_cast<uint32_t>(value)); }
};

// Record link of a binding: called with {new handler link, new owner} when
// the object is copied.
class YEventRecordLink : public QXLink {
public:
    explicit YEventRecordLink(uint32_t recordId) : QXLink(static_cast<std::intptr_t>(recordId)) {}
    void call() const override {}
    void callWithValue(std::intptr_t pair) const override {
        eventRecord* record = eventRecord::find(static_cast<uint32_t>(value));
        if (record) record->copyFor(pair);
    }
    QXLink* clone() const override { return new YEventRecordLink(static_cast<uint32_t>(value)); }
};

// Completion link of "play ... }": unblocks its thread while that lives.
class YThreadUnblockLink : public QXLink {
public:
    explicit YThreadUnblockLink(YThread* t) : thread(t) {}
    void call() const override {
        if (YThread::isLive(thread)) thread->unblock();
    }
    void callWithValue(std::intptr_t) const override { call(); }
    QXLink* clone() const override { return new YThreadUnblockLink(thread); }
    void* target() const override { return thread; }

    YThread* thread;
};
