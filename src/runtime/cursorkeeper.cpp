/*
 * Loads a fixed set of cursors up front and finds them by walking a list. A number not yet listed
 * is loaded on request and kept, so later requests get the same object.
 */
#include "runtime/cursorkeeper.h"

#include "framework/media/qxcursor.h"

CursorKeeper* gCursorKeeper = nullptr;

CursorKeeper::CursorKeeper() : list(new CursorList) {
    for (int32_t id = 1924; id <= 1937; ++id) loadCursor(id);
    for (int32_t id = -1; id >= -4; --id) loadCursor(id);
}

CursorKeeper::~CursorKeeper() {
    while (list->head) {
        CursorAssoc* a = list->head->item;
        list->remove(a);
        delete a->cursor;
        delete a;
    }
    delete list;
}

QXCursor* CursorKeeper::getCursor(int32_t id) {
    for (QXListElement<CursorAssoc>* e = list->head; e; e = e->next)
        if (e->item->id == id) return e->item->cursor;
    return loadCursor(id);
}

// Adds without looking for the number first, so a direct call for a listed number makes a second
// entry.
QXCursor* CursorKeeper::loadCursor(int32_t id) {
    auto* a = new CursorAssoc;
    a->id = id;
    a->cursor = new QXCursor(static_cast<int16_t>(id));
    list->add(a);
    return a->cursor;
}
