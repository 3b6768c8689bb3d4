/*
 * Runs the toolkit panel as a state machine. open asks for a group and a sound, openLoaded builds
 * the hidden parts and plays the opening picture, and openAnimationDone shows them; close loads
 * the closing group, plays the closing picture and leaves the last step to a task, which reports
 * to the owner. The tool counts are copied from the player's record in the constructor and written
 * back in the destructor, except in practice. Links and the receiver can delete the Toolkit while
 * one of its methods runs, so such calls come last or are followed by a check of the alive_ token.
 */
#include "scenes/toolkit.h"

#include <algorithm>
#include <memory>

#include "framework/core/qxapp.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxtwindow.h"
#include "objects/rchotspot.h"
#include "objects/rsound.h"
#include "runtime/cursorkeeper.h"
#include "runtime/eventq.h"
#include "runtime/playerdb.h"
#include "runtime/registry.h"
#include "runtime/released.h"
#include "scenes/tool.h"

namespace {

constexpr int32_t kKeepRegistration = 11111;
constexpr int32_t kBottomLip = 22;      // the toolkit ends this far above its picture's bottom
constexpr int32_t kCloseStripHeight = 30;
constexpr int32_t kCloseStripWidth = 12;

// The first two numbers of a row are its tool count and its first tool id. The rows must cover the
// ids without gaps, here 0-4, 5-9, 10-14 and 15-21, because a tool's id is the first id plus its
// slot index. Each slot holds a picture and its offset from the toolkit's top left corner.
const ToolkitPouchInfo kPouches[kToolkitPouches] = {
    {5, 0, 10301, 10305, 10309, 10310,
     {{10313, 58, 36}, {10312, 150, 36}, {10310, 104, 76}, {10311, 58, 116}, {10314, 150, 116}}},
    {5, 5, 10302, 10306, 10315, 10311,
     {{10327, 58, 34}, {10326, 166, 34}, {10324, 112, 65}, {10325, 58, 96}, {10328, 166, 96}}},
    {5, 10, 10303, 10307, 10316, 10312,
     {{10333, 58, 38}, {10332, 92, 38}, {10330, 126, 38}, {10331, 160, 38}, {10334, 194, 38}}},
    {7, 15, 10304, 10308, 10317, 10313,
     {{10318, 120, 64},
      {10329, 136, 64},
      {10319, 62, 40},
      {10320, 166, 36},
      {10321, 66, 112},
      {10322, 120, 124},
      {10323, 178, 118}}},
};

bool practising() { return playerDB && playerDB->practice; }

void showCursor(QXTrinketWindow* w, int32_t id) {
    if (w && w->canvas && gCursorKeeper) w->canvas->setCursor(gCursorKeeper->getCursor(id));
}

}  // namespace

const ToolkitPouchInfo& toolkitPouch(int32_t p) { return kPouches[std::clamp(p, 0, kToolkitPouches - 1)]; }

// ---- ToolkitPouch ------------------------------------------------------------

ToolkitPouch::ToolkitPouch(int16_t pictureId, int32_t z, int32_t i, Toolkit* owner)
    : RAnimation(pictureId, kKeepRegistration, kKeepRegistration), index(i), toolkit(owner) {
    setZ(z);
    if (hasData()) setTouchy(1);
    setMovable(0);
    setCursor(kToolkitButtonCursor);
    // A tab uses frame 1 when not selected, 2 while pressed and 3 when selected.
    seekFrame(1, 0);
}

void ToolkitPouch::onMouseDown() {
    seekFrame(2, 0);
    pressState = kPressKeepsCapture;
}

void ToolkitPouch::onMouseUp() {
    pressState = kPressIdle;
    seekFrame(3, 0);
    // Releasing on the tab that is already selected only restores its frame; the pouch is not
    // built again.
    if (selected) return;
    selected = 1;
    if (toolkit) toolkit->switchPouch(index);
}

void ToolkitPouch::select() {
    seekFrame(3, 0);
    selected = 1;
}

void ToolkitPouch::deselect() {
    seekFrame(1, 0);
    selected = 0;
}

// ---- ToolkitCloseTask --------------------------------------------------------

void ToolkitCloseTask::run() {
    // The task leaves the list and both pointers between it and the toolkit are cleared before
    // closeFinished. Otherwise the toolkit's destructor, reached through the close link, would
    // delete this task while it is still running.
    if (theApp) theApp->removeTask(this);
    Toolkit* k = toolkit;
    toolkit = nullptr;
    if (k && k->closeTask == this) {
        k->closeTask = nullptr;
        k->closeFinished();  // the owner may delete the toolkit here
    }
    delete this;
}

// ---- construction ------------------------------------------------------------

Toolkit::Toolkit(int32_t zBase, int32_t p, const QXLink* close)
    : QXTrinket(gameWindow, 2), pouch(int16_t(std::clamp(p, 0, kToolkitPouches - 1))) {
    redrawMode = 1;
    ResourceRegistry::openGroupFile(kToolkitGroupFile);
    QXTrinket::setZ(zBase + 1);
    QXTrinket::hide();
    setTouchy(0);
    setMovable(0);
    QXLink::store(closeLink, close);
    // In practice each kind starts with the same fixed count; without a player database each
    // starts at 0.
    for (int32_t t = 0; t < kToolKinds; ++t)
        counts[t] = practising() ? int16_t(kToolkitStartCount) : (playerDB ? playerDB->current.numTools[t] : 0);
}

Toolkit::~Toolkit() {
    *alive_ = false;
    // Loads still under way hold links to this object, so they are cancelled before anything is
    // taken apart.
    if (pendingLoads > 0) {
        ResourceRegistry::cancelLoadResource(kToolkitOpenGroup, "RGrp");
        ResourceRegistry::cancelLoadResource(kToolkitOpenSound, "WAVE");
        pendingLoads = 0;
    }
    if (state == kCloseLoading && closingGroup_) ResourceRegistry::cancelLoadResource(closingGroup_, "RGrp");
    delete closeTask;  // leaves the task list
    closeTask = nullptr;
    EventQ::cancelLinksTo(this);
    deleteTools();
    deleteTabs();
    deletePicture();
    delete closeHotspot;
    closeHotspot = nullptr;
    RSound* s = sound;
    sound = nullptr;
    delete s;
    delete closeLink;
    delete openLink;
    closeLink = openLink = nullptr;
    // Practice counts are kept out of the player's record; otherwise leaving practice would
    // overwrite the real ones.
    if (playerDB && !practising()) {
        std::copy(std::begin(counts), std::end(counts), playerDB->current.numTools);
        playerDB->WriteCurPData();
    }
    ResourceRegistry::closeGroupFile(kToolkitGroupFile);
}

// ---- parts -------------------------------------------------------------------

void Toolkit::deleteTools() {
    // A Tool may be inside its own drop link: released, deleted next turn.
    for (Tool*& t : tools) {
        if (!t) continue;
        t->hide();
        // The Tool lives on until its deferred deletion, so its links are cleared to keep it from
        // calling into a toolkit that has dropped it or is gone.
        t->setDragStartLink(nullptr);
        t->setDragLink(nullptr);
        t->setDropLink(nullptr);
        releaseForDeletion(t);
        t = nullptr;
    }
}

void Toolkit::deleteTabs() {
    for (ToolkitPouch*& tab : tabs) {
        delete tab;
        tab = nullptr;
    }
}

void Toolkit::deletePicture() {
    delete picture;
    picture = nullptr;
}

void Toolkit::showTools() {
    for (Tool* t : tools)
        if (t) t->show();
}

// This relies on soundDone clearing sound at the end: a sound object that is still held counts as
// playing.
bool Toolkit::soundPlaying() const { return sound && sound->hasSound(); }

// ---- the open ----------------------------------------------------------------

void Toolkit::open(const QXLink* link) {
    if (state != kClosed || picture || pendingLoads > 0) return;
    QXLink::store(openLink, link);
    state = kLoading;
    // Set to 2 before either request, so that a load reporting at once counts as one of two and
    // can't start the opening alone.
    pendingLoads = 2;
    const QXLinkToObj<Toolkit> loaded(this, &Toolkit::openLoaded);
    const std::shared_ptr<bool> token = alive_;
    ResourceRegistry::startLoadingGroup(kToolkitOpenGroup, &loaded);
    // The first request may run its link before returning, so the toolkit may be deleted or closed
    // by now; the second load is then not asked for.
    if (!*token || state != kLoading) return;
    ResourceRegistry::loadResource(kToolkitOpenSound, "WAVE", &loaded);
}

void Toolkit::dropOpenLink() {
    delete openLink;
    openLink = nullptr;
}

void Toolkit::openLoaded() {
    if (state != kLoading || pendingLoads <= 0) return;
    // Both loads report here, and only the second report goes on.
    if (--pendingLoads > 0) return;
    state = kOpening;
    ResourceRegistry::loadGroup(kToolkitOpenGroup);
    QXTrinket::show();
    makeOpenPicture();
    for (int32_t p = 0; p < kToolkitPouches; ++p) {
        tabs[p] = new ToolkitPouch(toolkitPouch(p).tabPicture, z + 1, p, this);
        tabs[p]->hide();
    }
    tabs[pouch]->select();
    // rect must be set before showPouch, which places the Tools relative to its top left corner.
    // Only the bottom is trimmed, so that corner stays the picture's own.
    rect = picture->rect;
    if (!rect.isEmpty()) rect.bottom -= kBottomLip;
    recheckHover();
    invalidate();
    setTouchy(1);
    setMovable(1);
    showPouch(pouch);
    QXRect strip = picture->rect;
    strip.top = strip.bottom - kCloseStripHeight;
    // The strip is centred at the foot of the full picture, not of the trimmed rect. For a picture
    // 300 wide, in = (300 - 12) / 2 = 144, which leaves 144 to 156; an odd width gives a strip of
    // 13.
    const int32_t in = (strip.right - strip.left - kCloseStripWidth) / 2;
    strip.left += in;
    strip.right -= in;
    closeHotspot = new RCHotSpot(strip, 0, gameWindow);
    QXScriptableObject::setClass(closeHotspot, "RCHotSpot");
    closeHotspot->setZ(z + 1);
    closeHotspot->hide();
    closeHotspot->setCursor(kToolkitButtonCursor);
    const QXLinkToObj<Toolkit> closing(this, &Toolkit::close);
    closeHotspot->bindEvent("hit", &closing, nullptr);
    picture->rewind();
    // The link carries the picture's serial number, so a report from a picture that has since been
    // replaced is ignored.
    const QXLinkToObj<Toolkit> looped(this, &Toolkit::openAnimationDone, std::intptr_t(pictureSerial_));
    picture->setLoopLink(&looped);
    picture->play();
    playSound(kToolkitOpenSound);
}

void Toolkit::makeOpenPicture() {
    picture = new RAnimation(toolkitPouch(pouch).openPicture, kKeepRegistration, kKeepRegistration);
    ++pictureSerial_;
    QXScriptableObject::setClass(picture, "RAnimation");
    // A new picture starts at its original place, so the sum of all moves so far is applied: drags
    // of (40, -10) and (5, 0) shift it by (45, -10).
    if (dragX != 0 || dragY != 0) picture->moveTo(picture->x() + dragX, picture->y() + dragY);
    picture->setZ(baseZ());
    // The same frame that openAnimationDone seeks, so a picture made by switchPouch, which isn't
    // played, looks like one whose opening has ended.
    picture->seekFrame(0x7FFF, 0);
    picture->show();
}

void Toolkit::openAnimationDone(std::intptr_t serial) {
    // The state test lets only the first loop through, since the state becomes kOpen below.
    if (state != kOpening || !picture || uint32_t(serial) != pictureSerial_) return;
    picture->seekFrame(0x7FFF, 0);
    state = kOpen;
    if (closeHotspot) closeHotspot->show();
    showTools();
    for (ToolkitPouch* tab : tabs)
        if (tab) tab->show();
    if (openLink) {
        // The clone outlives openLink, which the destructor deletes if the owner drops the toolkit
        // during the call.
        const std::unique_ptr<QXLink> call(openLink->clone());
        call->call();  // kept for the owner; it may delete the toolkit here
    }
}

void Toolkit::showPouch(int32_t p) {
    pouch = int16_t(std::clamp(p, 0, kToolkitPouches - 1));
    deleteTools();
    const ToolkitPouchInfo& info = toolkitPouch(pouch);
    for (int32_t i = 0; i < info.tools; ++i) {
        const ToolkitSlot& slot = info.slots[i];
        const int32_t id = info.firstTool + i;
        // Slot 2 of pouch 1 is tool 5 + 2 = 7, placed 112 right of and 65 below the toolkit's
        // corner.
        Tool* t = new Tool(slot.picture, id, rect.left + slot.x, rect.top + slot.y, z + 1, kToolkitPickupSound, 0);
        t->setCount(counts[id]);
        const QXLinkToObj<Toolkit> out(this, &Toolkit::toolDraggedOut, std::intptr_t(i));
        t->setDropLink(&out);
        // This must follow setCount, which shows the picture when the count is above 0. The caller
        // shows the Tools when the toolkit is ready for them.
        t->hide();
        tools[i] = t;
    }
}

// ---- tabs and tools ----------------------------------------------------------

void Toolkit::switchPouch(int32_t p) {
    if (p == pouch || p < 0 || p >= kToolkitPouches) return;
    if (state != kOpen) return;
    // The old tab is deselected first because showPouch changes pouch. The new tab has already
    // selected itself in onMouseUp.
    if (tabs[pouch]) tabs[pouch]->deselect();
    playSound(kToolkitTabSound);
    showPouch(p);
    deletePicture();
    makeOpenPicture();
    showTools();
}

void Toolkit::toolDraggedOut(std::intptr_t slot) {
    if (slot < 0 || slot >= kToolkitMostSlots || !tools[slot]) return;
    Tool* t = tools[slot];
    const ToolkitPouchInfo& info = toolkitPouch(pouch);
    const int32_t id = info.firstTool + int32_t(slot);
    // Read before the move below, which sends the picture back to its slot and would lose the
    // place of the drop.
    const QXRect dropRect = t->pictureBounds();
    t->moveTo(rect.left + info.slots[slot].x, rect.top + info.slots[slot].y);
    if (!receiver) return;
    const std::shared_ptr<bool> token = alive_;
    const int32_t taken = receiver->acceptTool(id, dropRect);
    if (!*token || !taken) return;
    // The receiver can call addTool, which may rebuild the slots, so the Tool is touched only if
    // it is still the one in its slot.
    if (tools[slot] == t) t->takeOne();
    --counts[id];
}

// Tool 17 falls in 15 to 21 and gives pouch 3; an id outside the table gives -1.
int32_t Toolkit::pouchOfTool(int32_t toolId) {
    for (int32_t p = 0; p < kToolkitPouches; ++p) {
        const ToolkitPouchInfo& info = kPouches[p];
        if (toolId >= info.firstTool && toolId < info.firstTool + info.tools) return p;
    }
    return -1;
}

void Toolkit::addTool(int32_t toolId, int32_t n) {
    if (toolId < 0 || toolId >= kToolKinds) return;
    // The count is raised before any Tool is touched, because showPouch reads it. A pouch brought
    // up below therefore shows the new tools without a call to Tool::add.
    counts[toolId] = int16_t(counts[toolId] + n);
    if (!isVisible()) {
        playSound(kToolkitStoredSound);
        return;
    }
    playSound(kToolkitAddedSound);
    // Only while the Tools exist (not once the closing has taken them).
    if (state == kOpening || state == kOpen || state == kCloseLoading) {
        const int32_t p = pouchOfTool(toolId);
        if (p == pouch) {
            Tool* t = tools[toolId - toolkitPouch(p).firstTool];
            if (t) {
                t->add(n);
                // Tool::add shows the picture, so it is hidden again until openAnimationDone shows
                // all the Tools together.
                if (state == kOpening) t->hide();
                else t->show();
            }
        } else if (p >= 0) {
            if (tabs[pouch]) tabs[pouch]->deselect();
            if (tabs[p]) tabs[p]->select();
            showPouch(p);
            if (state != kOpening) showTools();
        }
    }
    invalidate();
}

// ---- the close ---------------------------------------------------------------

void Toolkit::close() {
    switch (state) {
    case kOpening:
    case kOpen: {
        if (!picture) break;
        // The parts stay in place until closeGroupLoaded, so the toolkit doesn't vanish while the
        // closing group loads.
        state = kCloseLoading;
        closingGroup_ = toolkitPouch(pouch).closingGroup;
        const QXLinkToObj<Toolkit> loaded(this, &Toolkit::closeGroupLoaded);
        ResourceRegistry::startLoadingGroup(closingGroup_, &loaded);
        return;
    }
    // Nothing has been shown yet, so there is no closing animation: the close is reported at once,
    // or after a sound that is still playing.
    case kClosed:
    case kLoading:
        break;
    default:
        return;  // already closing: the close link runs once
    }
    if (state == kLoading) {
        ResourceRegistry::cancelLoadResource(kToolkitOpenGroup, "RGrp");
        ResourceRegistry::cancelLoadResource(kToolkitOpenSound, "WAVE");
        pendingLoads = 0;
    }
    if (soundPlaying()) {
        state = kSoundWait;
        const QXLinkToObj<Toolkit> after(this, &Toolkit::closeAnimationPaused);
        // This replaces the soundDone link, so the end of the sound now carries the close forward.
        sound->setDoneLink(&after);
        return;
    }
    // Set before the call, so a close asked for from inside the link returns at the switch and
    // doesn't report twice.
    state = kReported;
    const std::unique_ptr<QXLink> report(closeLink ? closeLink->clone() : nullptr);
    if (report) report->call();  // the owner deletes the toolkit here
}

void Toolkit::closeGroupLoaded() {
    if (state != kCloseLoading) return;
    deleteTools();
    invalidate();
    deleteTabs();
    // The hotspot is hidden, not deleted, because its own "hit" may still be running if the load
    // reported at once.
    if (closeHotspot) closeHotspot->hide();
    deletePicture();
    ResourceRegistry::unloadGroup(kToolkitOpenGroup);
    setMovable(0);
    setTouchy(0);
    ResourceRegistry::loadGroup(closingGroup_);
    // Marks the group as loaded, not just asked for; closeFinished unloads it only then.
    closingGroupIn_ = closingGroup_;
    state = kClosing;
    // The closing picture takes the corner of rect, so it appears where the toolkit has been
    // dragged to.
    picture = new RAnimation(toolkitPouch(pouch).closingPicture, rect.left, rect.top);
    ++pictureSerial_;
    QXScriptableObject::setClass(picture, "RAnimation");
    picture->setZ(baseZ());
    picture->show();
    picture->rewind();
    const QXLinkToObj<Toolkit> paused(this, &Toolkit::closePicturePaused, std::intptr_t(pictureSerial_));
    picture->setPauseLink(&paused, 0);
    picture->play();
    playSound(kToolkitCloseSound);
}

void Toolkit::closePicturePaused(std::intptr_t serial) {
    if (uint32_t(serial) != pictureSerial_) return;
    closeAnimationPaused();
}

void Toolkit::closeAnimationPaused() {
    // Reached from the closing picture's pause or, when the toolkit never showed, from the end of
    // a sound. The new state makes a second report do nothing.
    if (state != kClosing && state != kSoundWait) return;
    state = kFinishing;
    if (picture) picture->hide();
    // This may run inside a link of the picture or the sound, and the close link leads to the
    // deletion of the toolkit that owns both, so the report waits for the task's turn.
    if (!closeTask) closeTask = new ToolkitCloseTask(this);
    if (theApp) theApp->addTask(closeTask);
}

void Toolkit::closeFinished() {
    if (state != kFinishing) return;
    state = kReported;
    if (closingGroupIn_) ResourceRegistry::unloadGroup(closingGroupIn_);
    closingGroupIn_ = 0;
    const std::unique_ptr<QXLink> report(closeLink ? closeLink->clone() : nullptr);
    if (report) report->call();  // the owner deletes the toolkit here
}

// ---- sound -------------------------------------------------------------------

void Toolkit::playSound(int32_t id) {
    // One sound plays at a time: a new one cuts off the old, whose done link goes with it.
    RSound* old = sound;
    sound = nullptr;
    delete old;
    auto* s = new RSound(id, -1);
    if (!s->hasSound()) {
        delete s;
        // Without a sound no done link would ever run, so a close waiting for one goes on now.
        if (state == kSoundWait) closeAnimationPaused();
        return;
    }
    sound = s;
    // Closed before it showed: the close goes on when this sound ends.
    if (state == kSoundWait) {
        const QXLinkToObj<Toolkit> after(this, &Toolkit::closeAnimationPaused);
        sound->setDoneLink(&after);
    } else {
        const QXLinkToObj<Toolkit> done(this, &Toolkit::soundDone);
        sound->setDoneLink(&done);
    }
    sound->play();
}

void Toolkit::soundDone() {
    RSound* s = sound;
    sound = nullptr;
    delete s;
}

// ---- the trinket -------------------------------------------------------------

void Toolkit::setDragCursor() { showCursor(window, kToolkitDragCursor); }
void Toolkit::setHoverCursor() { showCursor(window, kToolkitHoverCursor); }

// The picture decides what counts as a hit, so rect alone doesn't catch the mouse, and nothing is
// hit while there is no picture.
int32_t Toolkit::hitTest(const QXPoint& p) { return picture ? picture->hitTest(p) : 0; }

void Toolkit::moveBy(int32_t& dx, int32_t& dy) {
    QXTrinket::baseMoveBy(dx, dy);
    if (dx == 0 && dy == 0) return;
    // The parts move together: one rectangle over the old and new places of
    // all that shows goes into the dirty area first, so that each part's own
    // invalidation, now and in the next update pass, falls inside it and
    // costs no region union of its own.
    QXRect group = QXRect::emptyRect;
    auto add = [&group](QXTrinket* t) {
        if (t && t->isVisible() && t->rect.hasArea()) group = group | t->rect;
    };
    add(picture);
    add(closeHotspot);
    for (Tool* t : tools) add(t);
    for (ToolkitPouch* tab : tabs) add(tab);
    if (window && group.hasArea()) {
        QXRect moved = group;
        moved.left += dx;
        moved.right += dx;
        moved.top += dy;
        moved.bottom += dy;
        // One rectangle covers both places: parts spanning 100 to 300 and moved by 20 mark 100 to
        // 320 as dirty.
        window->dirtyArea.addRect(group | moved);
        window->needsUpdate = 1;
    }
    // Hidden parts are moved too, although they add nothing to the dirty area; otherwise Tools and
    // tabs would appear at the old place after a drag during the opening.
    auto shift = [dx, dy](QXTrinket* t) {
        if (t) t->moveTo(t->x() + dx, t->y() + dy);
    };
    shift(picture);
    shift(closeHotspot);
    for (Tool* t : tools) shift(t);
    for (ToolkitPouch* tab : tabs) shift(tab);
    // Only the distance actually moved is summed, since baseMoveBy may have changed dx and dy;
    // makeOpenPicture needs this sum.
    dragX += dx;
    dragY += dy;
}

int32_t Toolkit::hasTool(int32_t toolId) {
    // In practice the answer is 1 for any id, even one outside the 22 kinds. Otherwise it comes
    // from the player's record, which an open toolkit's counts reach only in the destructor.
    if (practising()) return 1;
    if (!playerDB || toolId < 0 || toolId >= kToolKinds) return 0;
    return playerDB->current.numTools[toolId] != 0 ? 1 : 0;
}
