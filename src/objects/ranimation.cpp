// RAnimation: construction, the step rule, placement, frame events, the
// remapping blitters, presses, cursors and the script class "RAnimation".
#include "objects/ranimation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/core/qxstream.h"
#include "framework/core/qxutil.h"
#include "framework/media/qxanimplay.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxcelrow.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxtwindow.h"
#include "runtime/currentscene.h"
#include "objects/rsound.h"
#include "platform/backend.h"
#include "runtime/alerts.h"
#include "runtime/cursorkeeper.h"
#include "runtime/eventq.h"
#include "runtime/registry.h"

// Set by the first animation in scriptAnimations at each of its ticks. Animations with
// useSharedClock set judge their due times by this value instead of reading the clock themselves.
uint32_t RAnimation::sharedStepTime = 0;
QXList<RAnimation> RAnimation::scriptAnimations;

// ---- frame events ------------------------------------------------------------

FrameEvent::FrameEvent(int32_t f, RSound* s) : kind(kSound), frame(f), sound(s) {}

// Keeps a clone, so the caller's link may be a local. A null link gives an event that does nothing
// when fired.
FrameEvent::FrameEvent(int32_t f, const QXLink* l) : kind(kLink), frame(f), link(l ? l->clone() : nullptr) {}

// The event owns the sound it was given as well as its clone of the link.
FrameEvent::~FrameEvent() {
    delete sound;
    delete link;
}

void FrameEvent::fire() {
    if (kind == kSound) {
        if (sound) sound->play();
    } else if (link) {
        link->call();
    }
}

// ---- construction --------------------------------------------------------------

namespace {

QXIStream* animationStream(int16_t id) { return ResourceRegistry::findResource(id, "ASEQ"); }

}  // namespace

RAnimation::RAnimation(int16_t id, int32_t x, int32_t y)
    : QXAnimation(animationStream(id), x, y, gameWindow) {
    setUp(id);
}

// The fourth argument is ignored. Delegating to the other constructor means setUp() runs once.
RAnimation::RAnimation(int16_t id, int32_t x, int32_t y, int32_t) : RAnimation(id, x, y) {}

// Leaves the new animation listed, fixed in place, hidden and stopped, whether or not its data was
// found.
void RAnimation::setUp(int16_t id) {
    resourceId = id;
    scriptAnimations.append(this);
    setMovable(0);
    QXTrinket::hide();
    state = kAnimStopped;
    // The link goes to pressed(), which calls the virtual clicked(), so a subclass changes what a
    // press does by overriding that, as RAmbientAnim does.
    const QXLinkToObj<RAnimation> press(this, &RAnimation::pressed);
    QXLink::store(mouseDownLink, &press);
    // showEntry() adds each entry's dx and dy to this origin: with an origin of 100 and a dx of 5
    // the picture's left edge is at 105. The functions that move the animation must therefore keep
    // origin and rect in step.
    originX = rect.left;
    originY = rect.top;
    // An animation without data stays a usable object: tick(), show() and draw() test hasData()
    // before they touch entries or pictures.
    if (!hasData()) {
        reportScriptError("Animation %d not found or refused", int32_t(id));
        setTouchy(0);
    }
}

RAnimation::~RAnimation() {
    clearFrameEvents();
    set(kAttrVisible, 0);
    recheckHover();
    EventQ::cancelFor(this);
    // Only a table copied by setColorRemap() is freed; one that was merely pointed to belongs to
    // the caller.
    if (ownsRemapTable) delete[] remapTable;
    remapTable = nullptr;
    delete codeLink;
    codeLink = nullptr;
    // If this was the head of the list, the next animation finds itself there at its following
    // tick and takes over the shared clock.
    scriptAnimations.remove(this);
}

// ---- the step ------------------------------------------------------------------

namespace {

// A due time of 0 means "not scheduled"; a computed one never is 0.
int32_t dueTime(uint32_t t) { return t == 0 ? 1 : int32_t(t); }

}  // namespace

// Moves to the next entry but never past the end entry. With endIndex 5, advancing from 5 logs the
// alert and stays at 5, so entries is not read out of range.
void RAnimation::advance() {
    ++entryIndex;
    if (entryIndex > endIndex) {
        alertLogged("Sequence Position Overrun");
        entryIndex = endIndex;
    }
}

// Decides whether a pause entry or a used-up loop halts the animation. While loopCount is not 0,
// including a negative count, it returns true and changes nothing. Otherwise it halts, posts
// "paused" and signals the done link. False means that the signal's handler deleted this object,
// so the caller must return without touching any member.
bool RAnimation::haltRule() {
    if (loopCount != 0) return true;
    state = kAnimHalted;
    EventQ::postEvent(this, "paused");
    QXAnimationGuard guard(this);
    signalDone();
    return guard.alive();
}

// Makes at most one step per call. When the step is due, it works through command entries until it
// reaches a picture, shows it and moves the index past it. While running, entryIndex therefore
// usually names the entry to come, and shownIndex the one on screen.
void RAnimation::tick() {
    // The head of the list keeps the shared clock, also without data of its
    // own: the others step by it.
    if (scriptAnimations.head && scriptAnimations.head->item == this) {
        sharedStepTime = milliseconds();
        useSharedClock = 1;
    }
    if (!hasData()) return;
    // The due test below takes a signed difference, so it holds when the millisecond counter
    // wraps: a due time of 4294967290 against t = 4 gives -10, which counts as due.
    const uint32_t t = useSharedClock ? sharedStepTime : milliseconds();
    // 0 means "step at once"; a stored due time is never 0.
    const bool due = nextFrameTime == 0 || int32_t(uint32_t(nextFrameTime) - t) <= 0;
    if (nextFrameTime == 0) nextFrameTime = dueTime(t);
    if (state != kAnimRunning || !due) {
        if (state == kAnimRunning) platform::noteDeadline(uint32_t(nextFrameTime));  // the idle loop wakes for it
        return;
    }
    // Counted from this step's time and not from the old due time, so a late step shifts the later
    // ones instead of causing a burst to catch up. A rate of 15 gives 1000 / 15 = 66 ms; a rate of
    // 0 or less is taken as 1.
    nextFrameTime = dueTime(t + uint32_t(1000 / (frameRate > 0 ? frameRate : 1)));
    platform::noteDeadline(uint32_t(nextFrameTime));

    runningAnimation = this;
    bool picture = true;
    bool jumpedBack = false;
    // Two passes are the most a step can need; a sequence with no picture
    // between two jumps back must not hold the step for ever.
    for (int32_t visits = 0; picture; ++visits) {
        // Brings the index into range before entries is read with it.
        entryIndex = std::clamp(entryIndex, 0, endIndex);
        const int16_t command = entries[entryIndex].cel;
        if (command >= 0) break;
        // With endIndex 3 the limit is 8, so nine commands are handled before the step gives up
        // without a picture.
        if (visits > 2 * (endIndex + 1)) {
            picture = false;
            break;
        }
        if (codeLink) EventQ::post(codeLink, 0);
        bool loop = false;
        switch (command) {
        case kAnimPause:
            // With loops left the pause is just stepped over. When it does halt, the walk still
            // goes on to the following picture, which is shown as the resting one.
            if (!haltRule()) return;
            advance();
            break;
        case kAnimEnd:
            // With loops left, the endless -1 included, the end entry acts like a loop entry. With
            // none left the animation stops, hides and returns to its first entry without showing
            // it.
            if (loopCount != 0) {
                loop = true;
                break;
            }
            state = kAnimStopped;
            set(kAttrVisible, 0);
            setDirtyState(kTrinketClean);
            entryIndex = 0;
            picture = false;
            break;
        case kAnimLoop: loop = true; break;
        default:
            // Commands at or below kAnimSpecial post the special link; the remaining unknown ones
            // are skipped.
            if (command <= kAnimSpecial && specialLink) EventQ::post(specialLink, 0);
            advance();
            break;
        }
        if (!loop) continue;
        // A loopCount of 3 plays the sequence three times: 3 becomes 2 and 2 becomes 1 with a jump
        // back each, then this branch halts. The count must be 0 before haltRule() is called,
        // since that does nothing while loops are left. The index then walks back to the last
        // picture, which stays on screen. At a loop entry, 0 and -1 both jump back without being
        // counted.
        if (loopCount == 1) {
            loopCount = 0;
            if (!haltRule()) return;
            while (entryIndex > 0 && entries[entryIndex].cel < 0) --entryIndex;
            picture = false;
        } else if (jumpedBack) {
            // A second loop in the same step leaves the index on the loop entry, and the next step
            // jumps back from there.
            picture = false;
        } else {
            jumpedBack = true;
            entryIndex = 0;
            if (loopLink) EventQ::post(loopLink, 0);
            if (loopCount > 0) --loopCount;
        }
    }
    if (picture) {
        showEntry(0);
        // A halted animation keeps its index on the resting picture; a running one moves on so
        // that the next step starts behind it.
        if (state == kAnimHalted) onPause();
        else advance();
    }
    // Compared after the advance, so a running animation with stopAt 4 stops once the picture at
    // entry 3 has been shown. The request is used once, then reset to -1.
    if (stopAt != -1 && stopAt == entryIndex) {
        stop();
        stopAt = -1;
    }
    // Kept last because a handler may delete this animation; no member is touched afterwards.
    if (frameEvents) fireFrameEvents();
}

// An event's frame number is the count of pictures before entryIndex, commands left out. For the
// entries picture, command, picture and an index of 3 the count is 2, so events for frame 2 fire.
// A step that leaves the count unchanged, such as one resting on a picture, fires nothing again.
void RAnimation::fireFrameEvents() {
    int32_t count = 0;
    for (int32_t i = 0; i < entryIndex && i <= endIndex; ++i)
        if (entries[i].cel >= 0) ++count;
    if (count == lastPictureCount) return;
    lastPictureCount = count;
    // A fired link may delete the animation or clear its events: walk a
    // snapshot and stop as soon as either happened.
    std::vector<FrameEvent*> due;
    for (auto* e = frameEvents->head; e; e = e->next)
        if (e->item->frame == count) due.push_back(e->item);
    // The guard notices deletion of the animation and the epoch notices clearFrameEvents(). After
    // either one the pointers in due may no longer be valid.
    const uint32_t epoch = frameEventsEpoch_;
    QXAnimationGuard guard(this);
    for (FrameEvent* event : due) {
        if (event->kind == FrameEvent::kLink) {
            if (!callOutOf(this, event->link)) return;
        } else {
            event->fire();
        }
        if (!guard.alive() || frameEventsEpoch_ != epoch) return;
    }
}

void RAnimation::onPause() { EventQ::post(pauseLink, 0); }

// ---- placement and moves ---------------------------------------------------------

void RAnimation::showEntry(int32_t force) {
    // The entry at endIndex is the end entry and is never shown.
    if (entryIndex < 0 || entryIndex >= endIndex) return;
    const AnimEntry& e = entries[entryIndex];
    uint8_t* cel = celAt(e.cel);
    if (!cel) return;  // a command, or no such cel
    const int32_t left = originX + e.dx;
    const int32_t top = originY + e.dy;
    // The same picture at the same place needs no redraw unless force is set.
    if (!force && currentCel == cel && rect.left == left && rect.top == top) return;
    shownIndex = entryIndex;
    currentCel = cel;
    // invalidate() is called while rect still holds the old picture's area, and before keeps that
    // area for the hover check once the new one is set.
    invalidate();
    const QXRect before = rect;
    rect = QXRect{left, top, left + celWidthOf(cel), top + celHeightOf(cel)};
    recheckHoverAfterChange(before);
}

// v is the wanted left edge of the current picture, not the origin. With origin 100 and left edge
// 105, setX(200) makes the origin 195, so an entry with dx 5 lands on 200 again. Without this the
// next step would move the picture back.
void RAnimation::setX(int32_t v) {
    const int32_t d = rect.left - originX;
    set(kAttrX, v);
    originX = v - d;
}

void RAnimation::setY(int32_t v) {
    const int32_t d = rect.top - originY;
    set(kAttrY, v);
    originY = v - d;
}

void RAnimation::moveTo(int32_t x, int32_t y) {
    // Both offsets are taken before the position is set, because that changes rect.
    const int32_t dx = rect.left - originX;
    const int32_t dy = rect.top - originY;
    set(kAttrPosition, x, y);
    originX = x - dx;
    originY = y - dy;
}

void RAnimation::moveBy(int32_t& dx, int32_t& dy) {
    // The base gets dx and dy by reference, so the origin moves by what they hold after the call,
    // even if the base changed them.
    QXAnimation::moveBy(dx, dy);
    originX += dx;
    originY += dy;
}

void RAnimation::show() {
    if (hasData()) QXAnimation::show();
}

void RAnimation::hide() {
    set(kAttrVisible, 0);
    // Hiding also stops the sequence, so making the picture visible again is not enough to run it;
    // scriptShow() calls play() as well.
    state = kAnimStopped;
}

// ---- drawing -------------------------------------------------------------------

void RAnimation::draw() {
    if (!hasData()) return;
    if (!currentCel) alertLogged("CurrPictureOffset is zero");
    QXAnimation::draw();
}

// The drawing functions below all come through here. Pixels are remapped only with a count of at
// least 1 and a table; otherwise the plain drawing functions are used. A null picture, which
// celAt() can return, draws nothing.
void RAnimation::remapOrBase(int32_t x, int32_t y, const uint8_t* cel, QXMemCanvas* canvas, const QXRect* clip) {
    if (!cel || !canvas) return;
    if (remapCount >= 1 && remapTable) {
        if (clip) DrawRemappedClipped(x, y, cel, canvas, *clip, remapCount, remapTable);
        else DrawRemapped(x, y, cel, canvas, remapCount, remapTable);
    } else if (clip) {
        ::drawCelClipped(x, y, cel, canvas, *clip);
    } else {
        ::drawCel(x, y, cel, canvas);
    }
}

void RAnimation::drawCelAt(int32_t x, int32_t y, const uint8_t* cel) {
    if (window) remapOrBase(x, y, cel, window->offscreen, nullptr);
}

void RAnimation::drawCelClipped(int32_t x, int32_t y, const uint8_t* cel, const QXRect& clip) {
    if (window) remapOrBase(x, y, cel, window->offscreen, &clip);
}

void RAnimation::drawCurrentInto(int32_t x, int32_t y, QXMemCanvas* canvas) {
    if (!canvas) return;
    // Clipping to the whole canvas lets the picture hang over its edges.
    const QXRect all{0, 0, canvas->bmWidth, canvas->bmHeight};
    remapOrBase(x, y, currentCel, canvas, &all);
}

void RAnimation::drawCelInto(int32_t index, int32_t x, int32_t y, QXMemCanvas* canvas) {
    remapOrBase(x, y, celAt(index), canvas, nullptr);
}

void RAnimation::drawCelIntoClipped(int32_t index, int32_t x, int32_t y, QXMemCanvas* canvas, const QXRect& clip) {
    remapOrBase(x, y, celAt(index), canvas, &clip);
}

namespace {

// value -> remapped value; the first pair naming a value wins.
struct RemapMap {
    uint8_t to[256];
    RemapMap(int32_t count, const uint8_t* pairs) {
        for (int i = 0; i < 256; ++i) to[i] = uint8_t(i);
        // Runs backwards so that the first pair is written last and wins: 5 to 9 followed by 5 to
        // 7 maps 5 to 9. Results are not mapped a second time: with 5 to 9 and 9 to 2, a 5 becomes
        // 9. Values that no pair names stay as they are.
        for (int32_t i = count - 1; i >= 0; --i) to[pairs[2 * i]] = pairs[2 * i + 1];
    }
    // Pixel writes for decodeCelRow.
    void fill(uint8_t* dst, uint8_t value, size_t n) const { PlainPixels::fill(dst, to[value], n); }
    void copy(uint8_t* dst, const uint8_t* src, size_t n) const {
        size_t k = 0;
        // Handles four pixels at a time and leaves at most three to the loop below: of 10 pixels,
        // 8 are done here and 2 there.
        for (; k + 4 <= n; k += 4) {
            const uint8_t a0 = to[src[k]], a1 = to[src[k + 1]], a2 = to[src[k + 2]], a3 = to[src[k + 3]];
            dst[k] = a0;
            dst[k + 1] = a1;
            dst[k + 2] = a2;
            dst[k + 3] = a3;
        }
        for (; k < n; ++k) dst[k] = to[src[k]];
    }
};

// Decodes one row whose first pixel lands at column x of `row`, writing
// only columns [lo, hi) through the map.
const uint8_t* remapRow(const uint8_t* p, uint8_t* row, int32_t x, int32_t width, int32_t lo, int32_t hi,
                        const RemapMap& map, bool write) {
    int32_t col = x;
    int32_t left = width;
    // A row is a series of runs that together cover its width. 0x00 is followed by a count of
    // pixels to leave alone, 0xFF by a value and a count to fill, and any other byte by that many
    // literal pixels. The bytes 0x00 3, 0xFF 7 4, 0x02 8 9 make a row of 9: three untouched, four
    // of value 7, then 8 and 9.
    while (left > 0) {
        const uint8_t b = *p++;
        int32_t n;
        if (b == 0x00) {
            n = *p++;
        } else if (b == 0xFF) {
            n = p[1];
            if (write) {
                // Cuts the run to the allowed columns: 6 pixels from column 8 with limits [10, 12)
                // fill columns 10 and 11.
                const int32_t a = std::max(col, lo);
                const int32_t e = std::min(col + n, hi);
                if (e > a) std::memset(row + a, map.to[p[0]], size_t(e - a));
            }
            p += 2;
        } else {
            n = b;
            if (write) {
                const int32_t a = std::max(col, lo);
                const int32_t e = std::min(col + n, hi);
                // Skips the source pixels cut off on the left: a run at column 8 clipped to 10
                // starts two bytes in. The whole run is still consumed below, which keeps p on a
                // run boundary.
                const uint8_t* src = p + (a - col);
                for (int32_t i = a; i < e; ++i) row[i] = map.to[*src++];
            }
            p += b;
        }
        col += n;
        left -= n;
    }
    // Rows differ in length, so the start of the next one is known only by decoding this one.
    return p;
}

}  // namespace

void RAnimation::DrawRemapped(int32_t x, int32_t y, const uint8_t* picture, QXMemCanvas* canvas, int32_t count,
                              const uint8_t* pairs) {
    if (!picture || !canvas || !canvas->pixels) return;
    // A picture whose top row is off the canvas is not drawn at all here, whereas the clipped
    // variant skips the rows above and draws the rest.
    if (y < 0 || y >= canvas->bmHeight) return;
    const int32_t w = celWidthOf(picture);
    if (x < 0 || int64_t(x) + w > canvas->bmWidth) {
        // Columns are never written outside the canvas.
        DrawRemappedClipped(x, y, picture, canvas, QXRect{0, 0, canvas->bmWidth, canvas->bmHeight}, count, pairs);
        return;
    }
    if (count < 1 || !pairs) {
        ::drawCel(x, y, picture, canvas);
        return;
    }
    const RemapMap map(count, pairs);
    const int32_t h = celHeightOf(picture);
    // The sum is taken in 64 bits so that a large y cannot overflow. A picture 50 high at y 460 on
    // a canvas of 480 rows draws 20 rows.
    const int32_t bottom = std::min<int64_t>(int64_t(y) + h, canvas->bmHeight);
    // The early returns all come before this call, so each beginDraw() is matched by its
    // endDraw().
    canvas->beginDraw();
    int32_t step = canvas->rowBytes;
    uint8_t* row = memCanvasRow(y, canvas, step);
    const uint8_t* p = picture + kCelHeaderSize;
    // The map serves as the pixel writer, so its fill() and copy() translate the values as the row
    // is decoded.
    for (int32_t cy = y; cy < bottom; ++cy, row += step) p = decodeCelRow(p, row + x, w, map);
    canvas->endDraw();
}

void RAnimation::DrawRemappedClipped(int32_t x, int32_t y, const uint8_t* picture, QXMemCanvas* canvas,
                                     const QXRect& clip, int32_t count, const uint8_t* pairs) {
    if (!picture || !canvas || !canvas->pixels) return;
    if (count < 1 || !pairs) {
        ::drawCelClipped(x, y, picture, canvas, clip);
        return;
    }
    // Whatever clip the caller passes, it is cut to the canvas, so no pixel is written outside it.
    const QXRect area = clip & QXRect{0, 0, canvas->bmWidth, canvas->bmHeight};
    if (!area.hasArea() || area.isEmpty()) return;
    const int32_t w = celWidthOf(picture);
    const int32_t h = celHeightOf(picture);
    if (w <= 0 || h <= 0 || y >= area.bottom || int64_t(y) + h <= area.top) return;
    if (x >= area.right || int64_t(x) + w <= area.left) return;
    const RemapMap map(count, pairs);
    const int32_t bottom = int32_t(std::min<int64_t>(int64_t(y) + h, area.bottom));
    canvas->beginDraw();
    const uint8_t* p = picture + kCelHeaderSize;
    int32_t cy = y;
    // Rows above the area must still be walked to find where the first visible one begins. With y
    // = -5 and an area starting at 0, five rows are passed over. The null row pointer is never
    // used because write is false.
    for (; cy < area.top; ++cy) p = remapRow(p, nullptr, x, w, 0, 0, map, false);
    int32_t step = canvas->rowBytes;
    uint8_t* row = memCanvasRow(cy, canvas, step);
    for (; cy < bottom; ++cy, row += step) p = remapRow(p, row, x, w, area.left, area.right, map, true);
    canvas->endDraw();
}

// Replaces the remap table; a count below 1 turns remapping off. With copy set, count 3 allocates
// 6 bytes, filled from pairs or with zeros, and the owned table is returned so the caller can edit
// it. Without copy only the pointer is kept, so pairs must live as long as it is in use. The old
// owned table is freed first, so pairs must not point into it.
void* RAnimation::setColorRemap(int16_t count, const uint8_t* pairs, int32_t copy) {
    if (ownsRemapTable) delete[] remapTable;
    remapTable = nullptr;
    remapCount = count;
    ownsRemapTable = copy;
    markDirty();
    if (count < 1) return nullptr;
    if (copy) {
        remapTable = new uint8_t[size_t(count) * 2];
        if (pairs) std::memcpy(remapTable, pairs, size_t(count) * 2);
        else std::memset(remapTable, 0, size_t(count) * 2);
        return remapTable;
    }
    remapTable = const_cast<uint8_t*>(pairs);
    return nullptr;
}

// ---- frame events --------------------------------------------------------------------

void RAnimation::addFrameSound(int32_t frame, int16_t soundId) {
    // The list exists only once an event is added; tick() skips the frame count while there is
    // none.
    if (!frameEvents) frameEvents = new FrameEventList;
    frameEvents->append(new FrameEvent(frame, new RSound(soundId, -1)));
}

void RAnimation::addFrameLink(int32_t frame, const QXLink* link) {
    if (!frameEvents) frameEvents = new FrameEventList;
    frameEvents->append(new FrameEvent(frame, link));
}

void RAnimation::clearFrameEvents() {
    if (!frameEvents) return;
    // The epoch is raised and the member emptied before any event is destroyed, so a walk in
    // progress in fireFrameEvents() or stopFrameSounds() sees the change and stops using its
    // snapshot.
    ++frameEventsEpoch_;
    FrameEventList* list = frameEvents;
    frameEvents = nullptr;
    list->clear(true);
    delete list;
}

void RAnimation::stopFrameSounds() {
    if (!frameEvents) return;
    // Stopping fires "finished", whose handler may clear the events.
    std::vector<FrameEvent*> sounds;
    for (auto* e = frameEvents->head; e; e = e->next)
        if (e->item->kind == FrameEvent::kSound && e->item->sound) sounds.push_back(e->item);
    // Read before the first stop(), so that a clear made by any of the handlers shows up as a
    // difference.
    const uint32_t epoch = frameEventsEpoch_;
    QXAnimationGuard guard(this);
    for (FrameEvent* event : sounds) {
        event->sound->stop();
        if (!guard.alive() || frameEventsEpoch_ != epoch) return;
    }
}

// ---- sequences ------------------------------------------------------------------------

int32_t RAnimation::hasPictureEntry(int32_t n) const {
    if (n < 0 || !sequences || sequenceCount < 1) return 0;
    // The end entry is the only bound of the scan, so sequence 0 must contain one. n counts raw
    // entries, commands included.
    const AnimEntry* s = sequences[0];
    int32_t count = 0;
    while (s[count].cel != kAnimEnd) ++count;
    // n equal to count is the end entry itself, whose negative cel also gives 0.
    if (n > count) return 0;
    return s[n].cel >= 0 ? 1 : 0;
}

// Builds a sequence from entries of sequence 0 and selects it. n is one more than the number of
// indices, and each index is shifted by one. For n = 3 and indices 4 and 2 the result is entries 5
// and 3, a pause, cel 0 at the offsets of entry 1, a loop and an end, which makes n + 3 = 6
// entries. The return value is 0 in every case.
int32_t RAnimation::buildSequence(int32_t n, const int32_t* indices) {
    if (n < 1 || !sequences || sequenceCount < 1) return 0;
    setSequence(0, 0);
    shownIndex = 0;
    const AnimEntry* s0 = sequences[0];
    int32_t length = 0;
    while (s0[length].cel != kAnimEnd) ++length;
    const auto entryOf = [&](int32_t i) -> AnimEntry {
        // Entries beyond the end entry are never read.
        if (i < 0 || i > length) return AnimEntry{0, 0, kAnimEnd, 0};
        return s0[i];
    };
    std::vector<AnimEntry> built(size_t(n) + 3);
    for (int32_t i = 0; i + 1 < n; ++i) {
        // Without indices each slot takes entry 0. An entry that is a command or out of range
        // becomes cel 0, so no command can slip in among the pictures.
        const AnimEntry e = entryOf(indices ? indices[i] + 1 : 0);
        built[size_t(i)] = AnimEntry{e.dx, e.dy, e.cel >= 0 ? e.cel : int16_t(0), 0};
    }
    const AnimEntry first = entryOf(1);
    // With no loops left, tick() halts here and rests on the picture that follows; with loops left
    // it plays that picture and the loop entry starts over.
    built[size_t(n) - 1] = AnimEntry{0, 0, kAnimPause, 0};
    built[size_t(n)] = AnimEntry{first.dx, first.dy, 0, 0};
    built[size_t(n) + 1] = AnimEntry{0, 0, kAnimLoop, 0};
    built[size_t(n) + 2] = AnimEntry{0, 0, kAnimEnd, 0};
    addSequence(built.data());
    setSequence(1, 0);
    return 0;
}

// ---- presses and cursors ---------------------------------------------------------------

void RAnimation::pressed() { clicked(); }

void RAnimation::clicked() {
    if (!clickable) return;
    // When the scene refuses the interruption, "clicked" is not triggered.
    if (!sceneInterruptQueue()) return;
    trigger("clicked");
}

void RAnimation::setHoverCursor() {
    if (window && window->canvas && gCursorKeeper) window->canvas->setCursor(gCursorKeeper->getCursor(cursor));
}

void RAnimation::setDragCursor() {
    // A grabCursor of 0 means none is set, and the base class chooses the drag cursor.
    if (grabCursor != 0 && window && window->canvas && gCursorKeeper)
        window->canvas->setCursor(gCursorKeeper->getCursor(grabCursor));
    else QXAnimation::setDragCursor();
}

// ---- the script class ------------------------------------------------------------------

namespace {

int32_t wordValue(std::intptr_t text) { return std::atoi(reinterpret_cast<const char*>(text)); }

void writeDecimal(std::intptr_t buffer, int32_t v) {
    std::snprintf(reinterpret_cast<char*>(buffer), QXScriptableObject::kGetBufferSize, "%d", v);
}

}  // namespace

void RAnimation::scriptShow() {
    show();
    play();
}

void RAnimation::scriptPlay() {
    play();
    resume();
}

void RAnimation::scriptAddFrameSound() {
    // Separate statements fix the order of the words: the frame first, then the sound.
    const int32_t frame = std::atoi(nextArg());
    const int32_t sound = std::atoi(nextArg());
    addFrameSound(frame, int16_t(sound));
}

void RAnimation::getClickableText(std::intptr_t b) { writeDecimal(b, clickable); }
void RAnimation::setClickableText(std::intptr_t t) { clickable = wordValue(t); }
void RAnimation::getCursorText(std::intptr_t b) { writeDecimal(b, cursor); }
void RAnimation::setCursorText(std::intptr_t t) { setCursor(wordValue(t)); }
void RAnimation::getGrabCursorText(std::intptr_t b) { writeDecimal(b, grabCursor); }
void RAnimation::setGrabCursorText(std::intptr_t t) { setGrabCursor(int16_t(wordValue(t))); }

void RAnimation::declareMembers() {
    QXAnimation::declareMembers();
    using L = QXLinkToObj<RAnimation>;
    addEventProperty("clicked");
    const L show(this, &RAnimation::scriptShow);
    addMethodProperty("show", &show);
    const L play(this, &RAnimation::scriptPlay);
    addMethodProperty("play", &play);
    const L clear(this, &RAnimation::clearFrameEvents);
    addMethodProperty("clearFrameEvents", &clear);
    const L addSound(this, &RAnimation::scriptAddFrameSound);
    addMethodProperty("addFrameSound", &addSound);
    // Setter and getter have the same type, so swapping them in a row would still compile; the
    // setter comes first.
    struct Data {
        const char* name;
        void (RAnimation::*set)(std::intptr_t);
        void (RAnimation::*get)(std::intptr_t);
    };
    static const Data data[] = {
        {"clickable", &RAnimation::setClickableText, &RAnimation::getClickableText},
        {"cursor", &RAnimation::setCursorText, &RAnimation::getCursorText},
        {"grabCursor", &RAnimation::setGrabCursorText, &RAnimation::getGrabCursorText},
    };
    for (const Data& d : data) {
        const L setter(this, d.set);
        const L getter(this, d.get);
        addDataProperty(d.name, &setter, &getter);
    }
}

QXScriptableObject* RAnimation::create() {
    const int32_t id = std::atoi(QXScriptableObject::nextArg());
    int32_t x = std::atoi(QXScriptableObject::nextArg());
    int32_t y = std::atoi(QXScriptableObject::nextArg());
    const int32_t z = std::atoi(QXScriptableObject::nextArg());
    // Any two negative values ask for kUseRegPoint, while one negative value is kept: -10, 50
    // stays a real position. makeAmbient() differs in replacing only -1, -1.
    if (x < 0 && y < 0) x = y = kUseRegPoint;
    auto* a = new RAnimation(int16_t(id), x, y);
    a->setZ(z);
    return a;
}

namespace {

QXSR animationClass("RAnimation", RAnimation::create);

}  // namespace
