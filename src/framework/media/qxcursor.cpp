/*
 * Creates and releases mouse cursors, and holds the one message record that the input helpers
 * read. A cursor comes either from the system or from a resource, and the sign of its id records
 * which, so that the destructor destroys only handles made from resources. Before a cursor goes
 * away, the canvases of both window lists are switched off it. The event helpers answer from the
 * stored message, so setCurrentEvent must run before they are asked about a new one.
 */
#include "framework/media/qxcursor.h"

#include "framework/core/qxres.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxwindow.h"

namespace {

platform::Message gCurrentEvent;

int systemCursorFor(int16_t id) {
    switch (id) {
    case -2: return platform::kCursorWait;
    case -3: return platform::kCursorIBeam;
    case -4: return platform::kCursorCross;
    default: return platform::kCursorArrow;
    }
}

void dropCursorFrom(QXList<QXWindow>& list, QXCursor* cursor) {
    list.forEach([cursor](QXWindow* w) {
        if (w->canvas && w->canvas->cursor == cursor) w->canvas->setCursor(nullptr);
    });
}

}  // namespace

QXCursor::QXCursor(int16_t cursorId, QXResFile* file) : id(cursorId) {
    if (id < 0) {
        handle = platform::loadSystemCursor(systemCursorFor(id));
        return;
    }
    res = new QXRes(static_cast<uint16_t>(id), "CURSOR", file);
    const uint8_t* data = nullptr;
    if (res->error == kResOk) {
        // The handle stays null if the lock or the creation fails, which leads to the arrow
        // fallback below.
        if (res->lock(&data) == kResOk && data) handle = platform::createCursorFromResource(data, res->size, id);
        res->unlock();
    }
    if (!handle) {
        // The id must turn negative here: the destructor would otherwise destroy the shared system
        // arrow as if it were a resource cursor.
        id = -1;
        handle = platform::loadSystemCursor(platform::kCursorArrow);
        delete res;
        res = nullptr;
    }
}

QXCursor::~QXCursor() {
    // Runs before the handle is destroyed, so no canvas in these lists still refers to this
    // cursor.
    dropCursorFrom(modalWindows, this);
    dropCursorFrom(windows, this);
    delete res;
    res = nullptr;
    if (id >= 0 && handle) platform::destroyCursor(handle);
    handle = nullptr;
}

void getCurrentEvent(platform::Message& out) { out = gCurrentEvent; }
void setCurrentEvent(const platform::Message& event) { gCurrentEvent = event; }
platform::Message& currentEvent() { return gCurrentEvent; }

uint8_t currentEventChar() { return static_cast<uint8_t>(gCurrentEvent.wParam & 0xFF); }

QXPoint currentEventPoint() {
    // Other messages carry something else in lParam, so it is not read as a point.
    if (gCurrentEvent.message < platform::kMsgFirstMouse || gCurrentEvent.message > platform::kMsgLastMouse)
        return QXPoint{0, 0};
    return QXPoint{platform::lParamX(gCurrentEvent.lParam), platform::lParamY(gCurrentEvent.lParam)};
}

// Reads the modifiers stored with the message, not the present state of the keyboard.
bool isControlKeyDown() { return (gCurrentEvent.modifiers & platform::kModControl) != 0; }

void flushInput() {
    platform::discardMessages(platform::kMsgFirstMouse, platform::kMsgLastMouse);
    platform::discardMessages(platform::kMsgFirstNcMouse, platform::kMsgLastNcMouse);
    platform::discardMessages(platform::kMsgFirstKey, platform::kMsgLastKey);
    releaseMouseCapture();
}
