// The cursor keeper: every cursor of the game loaded once and lent out.
#pragma once

#include <cstdint>

#include "framework/core/qxlist.h"

class QXCursor;

struct CursorAssoc {
    int32_t id = 0;
    QXCursor* cursor = nullptr;  // owned by the keeper
};

using CursorList = QXList<CursorAssoc>;

class CursorKeeper {
public:
    // Loads 1924..1937, then -1..-4.
    CursorKeeper();
    ~CursorKeeper();
    CursorKeeper(const CursorKeeper&) = delete;
    CursorKeeper& operator=(const CursorKeeper&) = delete;

    // The cursor of that number, never null; borrowed for the keeper's life.
    QXCursor* getCursor(int32_t id);
    QXCursor* loadCursor(int32_t id);

    CursorList* list = nullptr;  // owned
};

// The one keeper (made by the game's main routine).
extern CursorKeeper* gCursorKeeper;

// Deletes an object through its virtual destructor; null does nothing.
template <class T>
void deleteAnim(T* object) {
    delete object;
}
