/*
 * Implements a push button that shows its state by seeking frames, and an object that passes key
 * presses to scripts. Mouse handlers change the button's frame first and then call a link or, if
 * none is set, raise the script event. Keys arrive through the key-down link of one shared window,
 * which must be set before an RKbdInp is created. A static object at the end hands the setter for
 * that window to the game services.
 */
#include "objects/rpbutton.h"

#include <cstdio>

#include "framework/core/qxstream.h"
#include "framework/core/qxutil.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxtwindow.h"
#include "objects/objtext.h"
#include "runtime/alerts.h"
#include "runtime/cursorkeeper.h"
#include "runtime/gamemain.h"
#include "runtime/registry.h"

namespace {

enum : int32_t { kFrameUp = 1, kFrameDown = 2, kFrameDisabled = 3 };

// Null is returned after the report and goes on to the animation's constructor, so a missing
// resource does not stop the button from being created.
QXIStream* buttonData(int16_t id) {
    QXIStream* s = ResourceRegistry::findResource(id, "ASEQ");
    if (!s) reportScriptError("Button animation not found: ASEQ %d", id);
    return s;
}

void showWindowCursor(QXTrinketWindow* window, int32_t number) {
    if (!gCursorKeeper || !window || !window->canvas) return;
    window->canvas->setCursor(gCursorKeeper->getCursor(number));
}

}  // namespace

// ---- RPButton ----------------------------------------------------------------

RPButton::RPButton(QXPoint position, int16_t id, QXTrinketWindow* w)
    : QXAnimation(buttonData(id), position.x, position.y, w) {
    resourceId = id;
    play();
    recheckHover();
}

RPButton::~RPButton() {
    QXLink::store(hitLink, nullptr);
    QXLink::store(pressLink, nullptr);
}

void RPButton::toText(char* buffer) { std::snprintf(buffer, kGetBufferSize, "%d %d", rect.left, rect.top); }

bool RPButton::pointerOver() { return hitTest(currentEventPoint()) != 0; }

void RPButton::setDragCursor() { setHoverCursor(); }
void RPButton::setHoverCursor() { showWindowCursor(window, cursorNumber); }

// The press is announced at once, before it is known whether the release will complete a click.
void RPButton::onMouseDown() {
    seekFrame(kFrameDown);
    if (pressLink) pressLink->call();
    else trigger("pressed");
}

// Sliding off the button shows it up and sliding back shows it down, matching what a release at
// that point would do.
void RPButton::onMouseDrag() { seekFrame(pointerOver() ? kFrameDown : kFrameUp); }

void RPButton::onMouseUp() {
    seekFrame(kFrameUp);
    // A release away from the button cancels the click, but the up frame has already been
    // restored.
    if (!pointerOver()) return;
    if (hitLink) hitLink->call();
    else trigger("hit");
}

void RPButton::moveBy(int32_t& dx, int32_t& dy) {
    dx = 0;
    dy = 0;
}

// Ends the press shown by pressDefault. Pressed at tick 1000, the button stays down through 1015
// and comes up on the first call from 1016 on. A pressedAt of 0 means no such press is pending.
void RPButton::tick() {
    QXAnimation::tick();
    if (pressedAt != 0 && ticks60() > pressedAt + 15) {
        seekFrame(kFrameUp);
        pressedAt = 0;
    }
}

// Only shows the button down for a moment; neither link is called and no event is raised.
void RPButton::pressDefault() {
    seekFrame(kFrameDown);
    pressedAt = ticks60();
}

void RPButton::setEnabledText(std::intptr_t text) {
    const int32_t v = objtext::number(text);
    setTouchy(v);
    // Any nonzero value enables. The frame is set along with the touch state so that the picture
    // agrees with it.
    seekFrame(v != 0 ? kFrameUp : kFrameDisabled);
}

void RPButton::getEnabledText(std::intptr_t buffer) { objtext::put(buffer, touchy); }
void RPButton::setCursorText(std::intptr_t text) { cursorNumber = objtext::number(text); }
void RPButton::getCursorText(std::intptr_t buffer) { objtext::put(buffer, cursorNumber); }

void RPButton::declareMembers() {
    addEventProperty("hit");
    addEventProperty("pressed");
    const QXLinkToObj<RPButton> press(this, &RPButton::pressDefault);
    addDefaultMethod(&press);
    const QXLinkToObj<RPButton> setEnabled(this, &RPButton::setEnabledText);
    const QXLinkToObj<RPButton> getEnabled(this, &RPButton::getEnabledText);
    addDataProperty("enabled", &setEnabled, &getEnabled);
    const QXLinkToObj<RPButton> setCursor(this, &RPButton::setCursorText);
    const QXLinkToObj<RPButton> getCursor(this, &RPButton::getCursorText);
    addDataProperty("cursor", &setCursor, &getCursor);
}

// ---- RKbdInp -----------------------------------------------------------------

namespace {
QXWindow* theKeyWindow = nullptr;
}

void RKbdInp::setKeyWindow(QXWindow* window) { theKeyWindow = window; }
QXWindow* RKbdInp::keyWindow() { return theKeyWindow; }

RKbdInp::RKbdInp() {
    // An object created while no key window is set gets no link, and setting the window later does
    // not add one.
    if (!theKeyWindow) return;
    const QXLinkToObj<RKbdInp> link(this, &RKbdInp::keyArrived);
    theKeyWindow->setKeyDownLink(&link);
}

RKbdInp::~RKbdInp() {
    if (theKeyWindow) theKeyWindow->setKeyDownLink(nullptr);
}

void RKbdInp::keyArrived() {
    // Stored before the event, so a handler that reads "key" gets the key that raised it.
    key = currentEventChar();
    trigger("keyPressed");
}

std::string keyName(uint8_t code, bool control) {
    std::string name;
    if (control) {
        name = "Ctrl-";
        // Control codes are moved up to their letters: 0x03 becomes 0x43, which gives "Ctrl-C".
        code = static_cast<uint8_t>(code + 0x40);
    }
    switch (code) {
    case 0x88: return name + "Backspace";
    case 0x89: return name + "Tab";
    case 0x8D: return name + "Enter";
    case 0x93: return name + "Pause";
    case 0x9B: return name + "Esc";
    case 0xA1: return name + "PageUp";
    case 0xA2: return name + "PageDown";
    case 0xA3: return name + "End";
    case 0xA4: return name + "Home";
    case 0xA5: return name + "Left";
    case 0xA6: return name + "Up";
    case 0xA7: return name + "Right";
    case 0xA8: return name + "Down";
    case 0xAD: return name + "Insert";
    case 0xAE: return name + "Delete";
    case 0xBA: return name + "F11";
    case 0xBB: return name + "F12";
    default: break;
    }
    // F1 to F10 are consecutive codes, so 0xB2 gives 0xB2 - 0xB0 + 1 = 3, "F3". F11 and F12 were
    // handled in the switch.
    if (code >= 0xB0 && code <= 0xB9) return name + "F" + std::to_string(code - 0xB0 + 1);
    // Code 0 adds no character, so without Control the name is empty, as it is before the first
    // key arrives.
    if (code != 0) name += static_cast<char>(code);
    return name;
}

void RKbdInp::getKeyText(std::intptr_t buffer) { objtext::put(buffer, keyName(key, isControlKeyDown()).c_str()); }

void RKbdInp::declareMembers() {
    addEventProperty("keyPressed");
    const QXLinkToObj<RKbdInp> set(this, &RKbdInp::setKeyText);
    const QXLinkToObj<RKbdInp> get(this, &RKbdInp::getKeyText);
    addDataProperty("key", &set, &get);
}

// ---- script classes ------------------------------------------------------------

namespace {

QXScriptableObject* makeButton() {
    // The words are x, y and the resource number. All three are taken before the window test, so
    // they are consumed even when no button is made.
    const int32_t x = objtext::nextNumber();
    const int32_t y = objtext::nextNumber();
    const int32_t id = objtext::nextNumber();
    if (!gameWindow) return nullptr;
    return new RPButton(QXPoint{x, y}, static_cast<int16_t>(id), gameWindow);
}

QXScriptableObject* makeKbdInp() { return new RKbdInp; }

QXSR buttonClass("RPButton", makeButton);
QXSR kbdInpClass("RKbdInp", makeKbdInp);

struct KeyWindowService {
    // Runs during static initialisation, so the hook is filled in without any explicit call.
    KeyWindowService() {
        gameServices.setKeyWindow = [](QXTrinketWindow* w) { RKbdInp::setKeyWindow(w); };
    }
} keyWindowService;

}  // namespace
