// Background loading of group-file resources: one record per read, kept by
// the file's loading list and polled by an idle task, so that each
// requester's completion runs exactly once on the main thread; the bytes are
// then claimed by the synchronous request without a second read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/qxlink.h"
#include "framework/core/qxlist.h"
#include "runtime/resgroup.h"

class QXTask;

class LoadingRecord {
public:
    LoadingRecord(ResourceGroupFile::LoadingList* list, const char* typeText, int32_t num,
                  std::unique_ptr<uint8_t[]> bytes, ReadFileTicket* readTicket);
    ~LoadingRecord();
    LoadingRecord(const LoadingRecord&) = delete;
    LoadingRecord& operator=(const LoadingRecord&) = delete;

    // Done and not cancelled: runs the completions once (the record stays
    // for its claim). Done and cancelled: leaves the list and is deleted.
    void poll();
    // Drops the completions without calling them; the read goes on.
    void cancel();
    bool isDone() const;
    bool hasCompletion() const { return !links.empty(); }
    void addCompletion(const QXLink* link);

    std::string type;
    int32_t number = 0;
    std::unique_ptr<uint8_t[]> buffer;
    std::unique_ptr<ReadFileTicket> ticket;
    // Requesters' completions, called in the order they were given.
    std::vector<QXLink*> links;
    ResourceGroupFile::LoadingList* owner = nullptr;
    int32_t cancelled = 0;
};

class ResourceGroupFile::LoadingList : public std::enable_shared_from_this<ResourceGroupFile::LoadingList> {
public:
    explicit LoadingList(ResourceGroupFile* file) : groupFile(file) {}
    // Same as shutdown.
    ~LoadingList();
    LoadingList(const LoadingList&) = delete;
    LoadingList& operator=(const LoadingList&) = delete;

    // Appends a record; with a link, makes sure the poll task runs.
    LoadingRecord* add(const char* type, int32_t number, std::unique_ptr<uint8_t[]> buffer,
                       ReadFileTicket* ticket, const QXLink* link);
    LoadingRecord* find(const char* type, int32_t number) const;
    // Polls every record from the head (the poll task's body).
    void pollAll();
    void ensurePollTask();
    // Takes the record of (type, number) out, waits for its read and returns
    // its bytes as a stream; null when there is none or the read failed.
    QXIStream* claim(const char* type, int32_t number);
    // Waits for every read, discards the records without calling their
    // completions and removes the poll task.
    void shutdown();
    // Takes a record out of the list and deletes it (after its read is done).
    void discard(LoadingRecord* record);

    int32_t size() const { return records.count; }
    QXTask* pollTask() const { return task; }

    ResourceGroupFile* groupFile;
    QXList<LoadingRecord> records;

private:
    QXTask* task = nullptr;
};
