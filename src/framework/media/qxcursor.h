// Mouse cursors, and the message being processed ("current event").
//
// A QXCursor is a system cursor named by a negative number (-1 arrow, -2
// wait, -3 I-beam, -4 cross, any other the arrow) or a "CURSOR" resource
// named by its number; a resource that does not load gives the arrow with
// id -1.
//
// The run loop keeps a copy of every message it takes as the current event;
// handlers read its point, its character and the Control key from here.
#pragma once

#include <cstdint>

#include "framework/core/qxrect.h"
#include "platform/win.h"

class QXRes;
class QXResFile;

class QXCursor {
public:
    explicit QXCursor(int16_t id, QXResFile* file = nullptr);
    // Canvases showing this cursor fall back to the arrow; a resource cursor's
    // handle is destroyed.
    ~QXCursor();

    QXCursor(const QXCursor&) = delete;
    QXCursor& operator=(const QXCursor&) = delete;

    int16_t id = -1;
    QXRes* res = nullptr;
    platform::Cursor handle = nullptr;
};

// The current event as a whole.
void getCurrentEvent(platform::Message& out);
void setCurrentEvent(const platform::Message& event);
// Direct access for the frame procedure, which rewrites its parameters.
platform::Message& currentEvent();

// The low byte of the current event's first parameter.
uint8_t currentEventChar();
// The point of a client mouse message (signed 16-bit halves of the second
// parameter); (0, 0) for any other message.
QXPoint currentEventPoint();
// The Control key was down when the current event was made.
bool isControlKeyDown();
// Throws away pending mouse and key messages (client mouse, non-client mouse,
// keyboard) and ends the window layer's mouse capture.
void flushInput();
