/*
 * Keeps records owned by their modules in one singly linked list sorted by rank, which the run
 * functions walk from the head.
 */
#include "framework/core/qxstartup.h"

namespace {
// Constant-initialised, so registration from any static initialiser works.
QXAppInitTerm* gHead = nullptr;
}

bool registerInitTerm(QXAppInitTerm* record) {
    if (!record) return false;
    for (QXAppInitTerm* r = gHead; r; r = r->next)
        if (r == record) return true;
    // The walk passes equal ranks, so adding rank 2 to ranks 0, 2, 5 links the record just before
    // 5.
    QXAppInitTerm** at = &gHead;
    while (*at && (*at)->rank <= record->rank) at = &(*at)->next;
    record->next = *at;
    *at = record;
    return true;
}

void runStartupInits() {
    for (QXAppInitTerm* r = gHead; r; r = r->next)
        if (r->init) r->init();
}

void runStartupTerms() {
    for (QXAppInitTerm* r = gHead; r; r = r->next)
        if (r->term) r->term();
}

void clearStartupList() {
    QXAppInitTerm* r = gHead;
    while (r) {
        QXAppInitTerm* n = r->next;
        r->next = nullptr;
        r = n;
    }
    gHead = nullptr;
}

QXAppInitTerm* startupListHead() { return gHead; }
