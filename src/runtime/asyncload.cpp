/*
 * Reads resources in the background and keeps the bytes for a later claim. startLoading starts a
 * read into a buffer owned by a LoadingRecord in the pending list; a task polls that list, and a
 * finished record runs its completions but stays until it is claimed, discarded or shut down. If
 * no read can be started, the completion runs at once, so no requester is left waiting. The read
 * writes into the record's buffer, so each path that removes a record waits for its ticket before
 * deleting it.
 */
#include "runtime/asyncload.h"

#include <cstring>
#include <new>

#include "framework/core/qxapp.h"
#include "framework/core/qxtask.h"
#include "platform/backend.h"
#include "platform/headless.h"

namespace {

// On the headless backend with a fixed virtual step per turn, a background
// read takes no virtual time: its poll waits for it, so scripted runs see the
// completion on the same turn whatever the machine's load.
bool readsTakeNoVirtualTime() {
    return platform::backendStarted() && platform::currentBackend() == platform::BackendKind::Headless &&
           platform::headless::turnStep() > 0;
}

void runNow(const QXLink* link) {
    if (link) link->call();
}

}  // namespace

// ---- LoadingRecord ----------------------------------------------------------

LoadingRecord::LoadingRecord(ResourceGroupFile::LoadingList* list, const char* typeText, int32_t num,
                             std::unique_ptr<uint8_t[]> bytes, ReadFileTicket* readTicket)
    : type(typeText ? typeText : ""), number(num), buffer(std::move(bytes)), ticket(readTicket), owner(list) {}

LoadingRecord::~LoadingRecord() {
    for (QXLink* l : links) delete l;
}

bool LoadingRecord::isDone() const { return !ticket || ticket->isDone(); }

void LoadingRecord::addCompletion(const QXLink* link) {
    // Keeps a clone that the record owns, so the caller's link need not outlive this call.
    if (link) links.push_back(link->clone());
}

void LoadingRecord::cancel() {
    // Only marks the record, since the read may still be filling the buffer; a later poll discards
    // it once the read is done.
    cancelled = 1;
    for (QXLink* l : links) delete l;
    links.clear();
}

void LoadingRecord::poll() {
    if (!isDone()) {
        if (!readsTakeNoVirtualTime()) return;
        waitForTicket(ticket.get());
    }
    if (cancelled) {
        // discard deletes this record, so no member may be touched after it.
        owner->discard(this);
        return;
    }
    if (links.empty()) return;
    // Detached first: a completion may claim this record, or close the file.
    std::vector<QXLink*> calls;
    calls.swap(links);
    for (QXLink* l : calls) {
        std::unique_ptr<QXLink> link(l);
        link->call();
    }
}

// ---- LoadingList ------------------------------------------------------------

ResourceGroupFile::LoadingList::~LoadingList() { shutdown(); }

LoadingRecord* ResourceGroupFile::LoadingList::add(const char* type, int32_t number,
                                                   std::unique_ptr<uint8_t[]> buffer, ReadFileTicket* ticket,
                                                   const QXLink* link) {
    auto* r = new LoadingRecord(this, type, number, std::move(buffer), ticket);
    r->addCompletion(link);
    records.add(r);
    // Without a link nobody waits for the end of the read, so the record needs no polling and just
    // sits there for claim.
    if (link) ensurePollTask();
    return r;
}

LoadingRecord* ResourceGroupFile::LoadingList::find(const char* type, int32_t number) const {
    const std::string t = type ? type : "";
    return records.firstThat([&](LoadingRecord* r) { return r->number == number && r->type == t; });
}

void ResourceGroupFile::LoadingList::ensurePollTask() {
    if (!task) {
        QXLinkToObj<LoadingList> l(this, &LoadingList::pollAll);
        task = new QXTask(&l, 0);
    }
    // Checked on each call, so the task is never added twice, and one made before the app existed
    // is added by a later call.
    if (theApp && !theApp->tasks.contains(task)) theApp->addTask(task);
}

void ResourceGroupFile::LoadingList::pollAll() {
    // A completion may close the file and so end this list: keep it alive
    // until the walk is over.
    std::shared_ptr<LoadingList> keep = shared_from_this();
    records.forEach([](LoadingRecord* r) { r->poll(); });
}

void ResourceGroupFile::LoadingList::discard(LoadingRecord* record) {
    // A record no longer in the list is left alone: claim and shutdown take theirs out first and
    // delete it themselves.
    if (!record || !records.remove(record)) return;
    waitForTicket(record->ticket.get());
    delete record;
}

QXIStream* ResourceGroupFile::LoadingList::claim(const char* type, int32_t number) {
    LoadingRecord* r = find(type, number);
    if (!r) return nullptr;
    records.remove(r);
    waitForTicket(r->ticket.get());
    QXIStream* s = nullptr;
    const ReadFileTicket* t = r->ticket.get();
    // A short read counts as failed even without an error: 60 of 100 bytes gives the diagnostic
    // and a null stream.
    if (t && t->error() == 0 && t->bytesRead() == t->length) {
        s = new LoadedIStream(std::move(r->buffer), static_cast<int32_t>(t->length));
    } else if (t) {
        resourceDiagnostic("%s: background read of '%s' %d failed (error %u, %u of %u bytes); reading again",
                           t->path.c_str(), r->type.c_str(), r->number, t->error(), t->bytesRead(), t->length);
    }
    // t points into the record, so the record goes only after the length and the diagnostic have
    // used it.
    delete r;
    return s;
}

void ResourceGroupFile::LoadingList::shutdown() {
    // A second call finds no records and a null task, so the destructor can repeat an explicit
    // shutdown.
    while (records.count > 0) {
        LoadingRecord* r = records.head->item;
        records.remove(r);
        waitForTicket(r->ticket.get());
        delete r;
    }
    delete task;
    task = nullptr;
    groupFile = nullptr;
}

// ---- ResourceGroupFile's part -----------------------------------------------

void ResourceGroupFile::startLoading(const char* type, int16_t number, const QXLink* link) {
    // Here the completion runs before startLoading returns, so the requester must be ready for it
    // when it calls.
    if (index.empty() || !file || !file->canReadAsync() || !pending) {
        runNow(link);
        return;
    }
    if (LoadingRecord* r = pending->find(type, number)) {
        if (!link) return;
        if (r->isDone()) {
            runNow(link);
            return;
        }
        // Joins the running read: every completion runs once, after it.
        r->addCompletion(link);
        // Undoes an earlier cancel; otherwise poll would discard the record without running the
        // completion just added.
        r->cancelled = 0;
        pending->ensurePollTask();
        return;
    }
    const GroupEntry* e = findEntry(type, number);
    if (!e) {
        runNow(link);
        return;
    }
    // An entry of size 0 still gets a one-byte buffer, and a failed allocation gives null, which
    // ends in the same branch as a read that could not start.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[e->size > 0 ? e->size : 1]);
    ReadFileTicket* ticket = buffer ? file->readAsync(buffer.get(), e->offset, e->size) : nullptr;
    if (!ticket) {
        runNow(link);
        return;
    }
    // Moving the unique_ptr leaves the bytes where they are, so the address given to readAsync
    // stays valid.
    pending->add(type, number, std::move(buffer), ticket, link);
}

void ResourceGroupFile::cancelLoading(const char* type, int16_t number) {
    if (!pending) return;
    if (LoadingRecord* r = pending->find(type, number)) r->cancel();
}
