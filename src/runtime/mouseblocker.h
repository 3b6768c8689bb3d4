// Two full-window hotspots over the game window: the mouse blocker, a
// topmost hotspot with the blank cursor that swallows every mouse event
// (its "hit" stays enabled, so a click still interrupts the current
// scene's work), and the full-window cursor, a hotspot at a given z that
// only shows a cursor. The blocker lives until the program ends.
#pragma once

#include <cstdint>

class RCHotSpot;

// 0: the blocker is made (once) and shown; non-zero: it is hidden.
void setMouseBlocker(int32_t showCursor);
// Cursor number 0 deletes the full-window cursor; otherwise it is made
// when missing and given the cursor and z.
void setFullWindowCursor(int32_t cursorNumber, int32_t z);

// The two hotspots (null when there is none).
RCHotSpot* mouseBlocker();
RCHotSpot* fullWindowCursor();
// Program end: deletes both.
void deleteMouseBlockers();
