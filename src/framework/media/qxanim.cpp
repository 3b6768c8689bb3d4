// QXAnimation: construction from data, placement, sequences, drawing and
// hit testing.
#include "framework/media/qxanim.h"

#include <algorithm>
#include <cstdio>

#include "framework/core/qxres.h"
#include "framework/core/qxstream.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxtwindow.h"

QXList<QXAnimation> QXAnimation::allAnimations;
QXAnimation* QXAnimation::runningAnimation = nullptr;
// Read at construction from data, so a later change reaches only animations built after it; a copy
// takes the setting of its source.
int32_t QXAnimation::defaultUseRegistration = 1;

namespace {

// What a refused animation's entries point at: one end entry.
AnimEntry noEntries[1] = {{0, 0, kAnimEnd, 0}};

// The block is parsed in place, so the constructors move data at an odd address into a vector
// before using it.
bool aligned2(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 1u) == 0; }

// Number of entries of a sequence up to and including its first end entry.
int32_t lengthWithEnd(const AnimEntry* e) {
    // The scan has no bound of its own: the sequence must hold an end entry. Three pictures and an
    // end entry give 4, the number of entries to allocate for a copy.
    int32_t n = 0;
    while (e[n].cel != kAnimEnd) ++n;
    return n + 1;
}

}  // namespace

void QXAnimation::setFieldsToDefaults() {
    useRegistration = defaultUseRegistration;
    // Never null, so that code indexing entries works without data too: findEnd then gives 0 and
    // there is no entry to show.
    entries = noEntries;
}

QXAnimation::QXAnimation(QXIStream* s, int32_t x, int32_t y, QXTrinketWindow* w) : QXTrinket(w, 1), stream(s) {
    setFieldsToDefaults();
    uint8_t* block = nullptr;
    size_t size = 0;
    std::string source = "stream";
    if (stream) {
        // The count holds the owners beyond the first, so 0 means that this animation alone owns
        // the stream.
        stream->shareCount = 0;
        stream->seek(0);
        const int32_t n = stream->fill();
        source = std::string("stream ") + stream->kindTag();
        // The data has to arrive in one piece: when the first fill brings less than the stream's
        // length, block stays null and the animation has no data.
        if (n > 0 && n == stream->length && stream->readPtr) {
            // Only a memory stream at an even address is parsed where it lies. Other bytes go into
            // ownedBytes_, which copies of the animation share, so the block stays valid for as
            // long as one of them lives.
            if (std::string(stream->kindTag()) == "QXIStreamMem" && aligned2(stream->readPtr)) {
                block = stream->readPtr;
            } else {
                ownedBytes_ = std::make_shared<std::vector<uint8_t>>(stream->readPtr, stream->readPtr + n);
                block = ownedBytes_->data();
            }
            size = size_t(n);
        }
    }
    init(x, y, block, size, source);
}

QXAnimation::QXAnimation(QXRes* r, int32_t x, int32_t y, QXTrinketWindow* w) : QXTrinket(w, 1), res(r) {
    setFieldsToDefaults();
    uint8_t* block = nullptr;
    size_t size = 0;
    std::string source = "resource";
    if (res) {
        const uint8_t* bytes = nullptr;
        if (res->lock(&bytes) == kResOk && bytes && res->size > 0) {
            ownedBytes_ = std::make_shared<std::vector<uint8_t>>(bytes, bytes + res->size);
            block = ownedBytes_->data();
            size = res->size;
        }
        if (res->handle) source = "resource " + std::to_string(res->handle->id.number);
    }
    init(x, y, block, size, source);
}

QXAnimation::QXAnimation(uint8_t* bytes, size_t size, int32_t x, int32_t y, QXTrinketWindow* w) : QXTrinket(w, 1) {
    setFieldsToDefaults();
    // At an even address the caller's own bytes are used, and remapColors later writes into them;
    // at an odd address such changes stay in the copy.
    if (bytes && !aligned2(bytes)) {
        ownedBytes_ = std::make_shared<std::vector<uint8_t>>(bytes, bytes + size);
        bytes = ownedBytes_->data();
    }
    init(x, y, bytes, size, "data block");
}

void QXAnimation::init(int32_t x, int32_t y, uint8_t* block, size_t size, const std::string& source) {
    // Done even when the data is refused below, as the destructor removes the animation from the
    // list in either case.
    allAnimations.append(this);
    // Data that is there but wrong is told here; no data at all is the
    // caller's to report (a missing resource), once.
    if (!parse(block, size) && block) {
        std::fprintf(stderr, "animation %s refused: %s\n", source.c_str(), dataError.c_str());
    }
    // Zeroed: a flag of 0 marks a sequence that lies inside the data block, 1 one with its own
    // heap array that the destructor must delete.
    if (sequenceCount > 0) ownedSequences = new uint8_t[size_t(sequenceCount)]();
    // Forced, because sequenceIndex is already 0 and the call would otherwise return before
    // setting entries and endIndex. place needs both to find the first picture.
    setSequence(0, 1);
    place(x, y);
}

// Validates, then parses into local variables, and touches the data fields only when both succeed;
// a refusal changes dataError alone. It does not set entries, so setSequence has to follow, as in
// init.
bool QXAnimation::parse(uint8_t* block, size_t size) {
    AnimLayout layout;
    std::string error;
    if (!block || !validateAnimData(block, size, &error)) {
        dataError = block ? error : "no data";
        return false;
    }
    const int32_t s = animSequenceCount(block, size);
    auto** table = new AnimEntry*[size_t(s)];
    if (!parseAnimData(block, size, layout, table, &error)) {
        delete[] table;
        dataError = error;
        return false;
    }
    dataError.clear();
    data = block;
    dataSize = size;
    sequenceCount = layout.sequenceCount;
    celCount = layout.celCount;
    frameRate = layout.frameRate;
    regX = layout.regX;
    regY = layout.regY;
    regZ = layout.regZ;
    celOffsets = layout.celOffsets;
    celArea = layout.celArea;
    delete[] sequences;
    sequences = table;
    return true;
}

// The copy shares the data block, and with it the cels, so recolouring through one animation shows
// in the other. Playback state, position and frame sounds are taken over, while soundsPlaying,
// pausePending and modified start again at 0.
QXAnimation::QXAnimation(const QXAnimation& o)
    : QXTrinket(o),
      regX(o.regX),
      regY(o.regY),
      regZ(o.regZ),
      useRegistration(o.useRegistration),
      frameSoundsEnabled(o.frameSoundsEnabled),
      syncToSound(o.syncToSound),
      loopCount(o.loopCount),
      soundStartDelay(o.soundStartDelay),
      entries(noEntries),
      res(o.res),
      stream(o.stream),
      sequenceCount(o.sequenceCount),
      celCount(o.celCount),
      frameRate(o.frameRate),
      celArea(o.celArea),
      celOffsets(o.celOffsets),
      nextFrameTime(o.nextFrameTime),
      useSharedClock(o.useSharedClock),
      state(o.state),
      currentCel(o.currentCel),
      entryIndex(o.entryIndex),
      sequenceIndex(o.sequenceIndex),
      shownIndex(o.shownIndex),
      pauseWaitsForSounds(o.pauseWaitsForSounds),
      endIndex(o.endIndex),
      stopAt(o.stopAt),
      resourceId(o.resourceId),
      data(o.data),
      dataSize(o.dataSize),
      dataError(o.dataError),
      frameSounds(o.frameSounds),
      ownedBytes_(o.ownedBytes_) {
    // Each animation deletes its links in the destructor, so the copy needs links of its own.
    auto cl = [](const QXLink* l) { return l ? l->clone() : nullptr; };
    loopLink = cl(o.loopLink);
    pauseLink = cl(o.pauseLink);
    soundsDoneLink = cl(o.soundsDoneLink);
    specialLink = cl(o.specialLink);
    // Registers the copy as one more holder of the stream or resource; releaseData gives this
    // back.
    if (stream) ++stream->shareCount;
    if (res) res->lock();
    if (sequenceCount > 0) {
        sequences = new AnimEntry*[size_t(sequenceCount)];
        ownedSequences = new uint8_t[size_t(sequenceCount)]();
        for (int32_t i = 0; i < sequenceCount; ++i) {
            // A heap sequence is duplicated, since both destructors would otherwise delete the
            // same array and an edit in one animation would reach the other. A sequence inside the
            // block can be shared by pointer.
            if (o.ownedSequences && o.ownedSequences[i]) {
                const int32_t n = lengthWithEnd(o.sequences[i]);
                sequences[i] = new AnimEntry[size_t(n)];
                std::copy(o.sequences[i], o.sequences[i] + n, sequences[i]);
                ownedSequences[i] = 1;
            } else {
                sequences[i] = o.sequences[i];
            }
        }
    }
    allAnimations.append(this);
    // Forced, as sequenceIndex was copied and already matches while entries still points at
    // noEntries.
    setSequence(o.sequenceIndex, 1);
    seekEntry(o.entryIndex, 0);
}

QXScriptableObject* QXAnimation::clone() {
    auto* copy = new QXAnimation(*this);
    copyPropertiesTo(copy);
    return copy;
}

QXAnimation::~QXAnimation() {
    // Both the pointer and the list are global and would otherwise keep the address of a destroyed
    // object.
    if (runningAnimation == this) runningAnimation = nullptr;
    allAnimations.remove(this);
    releasePlayback();
    delete loopLink;
    delete pauseLink;
    delete soundsDoneLink;
    delete specialLink;
    loopLink = pauseLink = soundsDoneLink = specialLink = nullptr;
    // Only flagged sequences are separate arrays; the rest point into the data block and go with
    // it in releaseData, which therefore runs last.
    if (sequences && ownedSequences)
        for (int32_t i = 0; i < sequenceCount; ++i)
            if (ownedSequences[i]) delete[] sequences[i];
    delete[] sequences;
    delete[] ownedSequences;
    sequences = nullptr;
    ownedSequences = nullptr;
    entries = noEntries;
    currentCel = nullptr;
    releaseData();
}

// Gives up this animation's share of the data; the last holder deletes the source. With an
// original and two copies shareCount is 2: two destructions bring it to 0 and the third deletes
// the stream. A resource does the same with its lock count, one lock for each holder.
void QXAnimation::releaseData() {
    if (stream) {
        if (stream->shareCount > 0) --stream->shareCount;
        else delete stream;
        stream = nullptr;
    }
    if (res) {
        res->unlock();
        if (!res->isLocked()) delete res;
        res = nullptr;
    }
    ownedBytes_.reset();
    data = nullptr;
}

// The rate the frame step really uses (0 or below counts as 1).
int32_t QXAnimation::updateRate() { return state == kAnimRunning && frameRate > 0 ? frameRate : 1; }

// ---- positioning -----------------------------------------------------------

uint8_t* QXAnimation::celAt(int32_t index) const {
    if (!celArea || index < 0 || index >= celCount) return nullptr;
    // The table holds four-byte offsets counted from celArea, so cel 3 is found through the bytes
    // at celOffsets + 12. They may be unaligned, hence the read through animRead32.
    return celArea + animRead32(celOffsets + 4 * index);
}

int32_t QXAnimation::findEnd() const {
    if (!entries) return 0;
    // Relies on the end entry that every sequence must have. With pictures at 0 to 2 and the end
    // at 3 the result is 3, an index and not a length.
    int32_t i = 0;
    while (entries[i].cel != kAnimEnd) ++i;
    return i;
}

// Sets the origin to which entry offsets are added, then shows the first picture found from
// entryIndex on. With x 100, y 50 and an entry offset of 5, 2 the picture's corner lands at 105,
// 52. entryIndex itself does not move, and when no picture follows, rect and currentCel stay as
// they were.
void QXAnimation::place(int32_t x, int32_t y) {
    if (x == kUseRegPoint) x = useRegistration ? regX : 0;
    if (y == kUseRegPoint) y = useRegistration ? regY : 0;
    if (useRegistration) setZ(regZ);
    const QXRect before = rect;
    for (int32_t i = std::max(entryIndex, 0); i < endIndex; ++i) {
        const AnimEntry& e = entries[i];
        // Commands have a negative cel and no picture to place.
        if (e.cel < 0 || e.cel >= celCount) continue;
        shownIndex = i;
        currentCel = celAt(e.cel);
        rect = QXRect{x + e.dx, y + e.dy, x + e.dx + celWidthOf(currentCel), y + e.dy + celHeightOf(currentCel)};
        break;
    }
    recheckHoverAfterChange(before);
    setDirtyState(kTrinketClean);
}

// Moves rect by the difference between the new entry's offset and that of the entry shown before,
// so a trinket moved in the meantime keeps its new place. At left 200, going from dx 5 to dx 8
// gives 203.
void QXAnimation::showEntry(int32_t force) {
    if (entryIndex < 0 || entryIndex >= endIndex) return;
    const AnimEntry& e = entries[entryIndex];
    if (e.cel < 0 || e.cel >= celCount) return;  // a command, or no such cel
    const AnimEntry& old = entries[shownIndex];
    uint8_t* cel = celAt(e.cel);
    // Same cel at the same offset: nothing would change on screen, so no repaint is asked for.
    if (!force && currentCel && cel == currentCel && e.dx == old.dx && e.dy == old.dy) return;
    const bool hadPicture = currentCel != nullptr;
    const int32_t ddx = hadPicture ? e.dx - old.dx : 0;
    const int32_t ddy = hadPicture ? e.dy - old.dy : 0;
    shownIndex = entryIndex;
    // Called before rect changes, while it still covers the picture being replaced.
    invalidate();
    const QXRect before = rect;
    currentCel = cel;
    if (hadPicture && !rect.isEmpty()) {
        rect.left += ddx;
        rect.top += ddy;
    } else {
        // Without an earlier picture there is nothing to measure from, so the entry's offset
        // serves as the position itself.
        rect.left = e.dx;
        rect.top = e.dy;
    }
    // Cels can differ in size, so the far edges are derived anew from the cel now shown.
    rect.right = rect.left + celWidthOf(cel);
    rect.bottom = rect.top + celHeightOf(cel);
    recheckHoverAfterChange(before);
}

// Out-of-range numbers are clamped: 9 with three sequences selects 2. currentCel and rect are left
// alone until an entry is shown.
void QXAnimation::setSequence(int32_t index, int32_t force) {
    if (sequenceCount <= 0 || !sequences) return;
    index = std::clamp(index, 0, sequenceCount - 1);
    if (!force && index == sequenceIndex) return;
    sequenceIndex = index;
    entries = sequences[index];
    // The next showEntry measures from entry 0 of the new sequence, so showing that entry keeps
    // the corner where the old picture stood.
    shownIndex = 0;
    entryIndex = 0;
    // Must follow every change of entries, since seekEntry, showEntry and the frame counts take
    // their limit from it.
    endIndex = findEnd();
}

void QXAnimation::seekEntry(int32_t index, int32_t force) {
    // endIndex itself is allowed: the position then stands on the end entry, and the last picture
    // stays visible because showEntry ignores that entry.
    index = std::clamp(index, 0, endIndex);
    if (!force && index == entryIndex) return;
    entryIndex = index;
    if (entries[index].cel >= 0) showEntry(force);
}

// Counts from 1, with commands left out. For a picture, a command and a picture, entryIndex 1
// gives 1 and entryIndex 2 gives 2; a sequence standing on a leading command gives 0.
int32_t QXAnimation::currentFrame() const {
    int32_t n = 0;
    for (int32_t i = 0; i <= entryIndex && i <= endIndex; ++i)
        if (entries[i].cel >= 0) ++n;
    return n;
}

int32_t QXAnimation::frameCount() const {
    int32_t n = 0;
    for (int32_t i = 0; i <= endIndex; ++i)
        if (entries[i].cel >= 0) ++n;
    return n;
}

// ---- links -----------------------------------------------------------------

void QXAnimation::setLoopLink(const QXLink* l) { QXLink::store(loopLink, l); }
void QXAnimation::setPauseLink(const QXLink* l, int32_t waits) {
    QXLink::store(pauseLink, l);
    pauseWaitsForSounds = waits;
}
void QXAnimation::setSpecialLink(const QXLink* l) { QXLink::store(specialLink, l); }
void QXAnimation::setFrameRate(int32_t rate) { frameRate = rate; }

// ---- drawing ---------------------------------------------------------------

void QXAnimation::draw() {
    if (!currentCel || !window) return;
    QXRect area = moveBounds;
    // A partial repaint uses the box around the dirty region, so it may cover more than the region
    // itself.
    if (dirtyState == kTrinketDirtyPart) area &= dirtyRegion.bounds();
    // Clipping is needed only when the picture reaches beyond the area.
    if (rect.isWithin(area)) drawCelAt(rect.left, rect.top, currentCel);
    else drawCelClipped(rect.left, rect.top, currentCel, area);
}

void QXAnimation::drawCelAt(int32_t x, int32_t y, const uint8_t* cel) {
    if (window) ::drawCel(x, y, cel, window->offscreen);
}

void QXAnimation::drawCelClipped(int32_t x, int32_t y, const uint8_t* cel, const QXRect& clip) {
    // The leading colons are required: inside the class the plain name finds this method and not
    // the free function.
    if (window) ::drawCelClipped(x, y, cel, window->offscreen, clip);
}

void QXAnimation::setPixel(int32_t x, int32_t y, uint8_t color) {
    QXMemCanvas* c = window ? window->offscreen : nullptr;
    // The coordinates belong to the window's offscreen canvas, not to the picture, and have to be
    // checked here because the row is indexed directly.
    if (!c || x < 0 || y < 0 || x >= c->bmWidth || y >= c->bmHeight) return;
    c->beginDraw();
    int32_t step = c->rowBytes;
    memCanvasRow(y, c, step)[x] = color;
    c->endDraw();
}

int32_t QXAnimation::getPixel(int32_t x, int32_t y) {
    QXMemCanvas* c = window ? window->offscreen : nullptr;
    // The result -1 cannot be mistaken for a colour, as those run from 0 to 255.
    if (!c || x < 0 || y < 0 || x >= c->bmWidth || y >= c->bmHeight) return -1;
    c->beginDraw();
    int32_t step = c->rowBytes;
    const int32_t v = memCanvasRow(y, c, step)[x];
    c->endDraw();
    return v;
}

void QXAnimation::drawCurrentAt(const QXPoint& p, const QXRect& clip) {
    if (currentCel) drawCelClipped(p.x, p.y, currentCel, clip);
}
void QXAnimation::drawCurrentClippedTo(const QXRect& clip) {
    if (currentCel) drawCelClipped(rect.left, rect.top, currentCel, clip);
}
void QXAnimation::drawCurrentAtPoint(const QXPoint& p) {
    // Clipped to the animation's present rect, not to one at the point. With rect spanning 10 to
    // 30 and p.x 20, only the leftmost 10 columns of the cel appear.
    if (currentCel) drawCelClipped(p.x, p.y, currentCel, rect);
}
void QXAnimation::drawCurrent() {
    if (currentCel) drawCelClipped(rect.left, rect.top, currentCel, rect);
}

void QXAnimation::drawCurrentInto(int32_t x, int32_t y, QXMemCanvas* canvas) {
    if (currentCel && canvas) ::drawCelClipped(x, y, currentCel, canvas, QXRect{0, 0, canvas->bmWidth, canvas->bmHeight});
}

void QXAnimation::drawCelInto(int32_t index, int32_t x, int32_t y, QXMemCanvas* canvas) {
    if (const uint8_t* cel = celAt(index)) ::drawCel(x, y, cel, canvas);
}

void QXAnimation::drawCelIntoClipped(int32_t index, int32_t x, int32_t y, QXMemCanvas* canvas, const QXRect& clip) {
    if (const uint8_t* cel = celAt(index)) ::drawCelClipped(x, y, cel, canvas, clip);
}

int32_t QXAnimation::celWidth(int32_t index) const {
    const uint8_t* cel = celAt(index);
    return cel ? celWidthOf(cel) : 0;
}

int32_t QXAnimation::celHeight(int32_t index) const {
    const uint8_t* cel = celAt(index);
    return cel ? celHeightOf(cel) : 0;
}

int32_t QXAnimation::hitTest(const QXPoint& p) {
    // The part of the picture outside moveBounds is not drawn, so it cannot be hit either.
    const QXRect r = rect & moveBounds;
    if (r.isEmpty() || !r.hasArea()) return 0;
    // Left and top belong to the picture, right and bottom lie just past it.
    if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) return 0;
    return pixelHit(p.x, p.y);
}

bool QXAnimation::pixelHit(int32_t x, int32_t y) const {
    // The cel is asked in its own coordinates: x 110 with rect.left 105 tests column 5.
    return celPixelHit(currentCel, x - rect.left, y - rect.top);
}

void QXAnimation::remapColor(uint8_t from, uint8_t to, int32_t which) { remapColors(1, &from, &to, which); }

// Rewrites the pixels in the data block itself, so the change lasts and reaches every animation
// sharing the block. It asks for no repaint.
void QXAnimation::remapColors(int32_t count, const uint8_t* from, const uint8_t* to, int32_t which) {
    if (count <= 0 || !from || !to || !celArea) return;
    std::vector<uint8_t*> cels;
    if (which == -2) {
        for (int32_t i = 0; i < celCount; ++i) cels.push_back(celAt(i));
    } else if (which == -1) {
        // Goes by the entry at entryIndex, not by the picture on screen; on a command nothing is
        // recoloured.
        if (entryIndex >= 0 && entryIndex <= endIndex && entries[entryIndex].cel >= 0)
            cels.push_back(celAt(entries[entryIndex].cel));
    } else if (which >= 0 && which < celCount) {
        cels.push_back(celAt(which));
    }
    // A cel named by several offsets is recoloured once.
    std::sort(cels.begin(), cels.end());
    // unique drops only neighbours, hence the sort before it. Offsets naming cels A, B, A leave
    // two pointers; a second pass over A would map its already changed pixels again.
    cels.erase(std::unique(cels.begin(), cels.end()), cels.end());
    for (uint8_t* cel : cels)
        if (cel) remapCelColors(cel, count, from, to);
}
