// Key tables, key state, code page 1252 and the step from raw device events
// to messages, shared by both backends.
#include "platform/input.h"

#include <cstring>

#include "platform/wm_internal.h"

namespace platform::input {

// Tables and state, also read by the key-state queries below.
inline namespace tables {

// USB HID usage, virtual key, set-1 scan code, extended, side key.
constexpr KeyInfo kKeys[] = {
    {0x04, 'A', 0x1E, false, 0}, {0x05, 'B', 0x30, false, 0}, {0x06, 'C', 0x2E, false, 0},
    {0x07, 'D', 0x20, false, 0}, {0x08, 'E', 0x12, false, 0}, {0x09, 'F', 0x21, false, 0},
    {0x0A, 'G', 0x22, false, 0}, {0x0B, 'H', 0x23, false, 0}, {0x0C, 'I', 0x17, false, 0},
    {0x0D, 'J', 0x24, false, 0}, {0x0E, 'K', 0x25, false, 0}, {0x0F, 'L', 0x26, false, 0},
    {0x10, 'M', 0x32, false, 0}, {0x11, 'N', 0x31, false, 0}, {0x12, 'O', 0x18, false, 0},
    {0x13, 'P', 0x19, false, 0}, {0x14, 'Q', 0x10, false, 0}, {0x15, 'R', 0x13, false, 0},
    {0x16, 'S', 0x1F, false, 0}, {0x17, 'T', 0x14, false, 0}, {0x18, 'U', 0x16, false, 0},
    {0x19, 'V', 0x2F, false, 0}, {0x1A, 'W', 0x11, false, 0}, {0x1B, 'X', 0x2D, false, 0},
    {0x1C, 'Y', 0x15, false, 0}, {0x1D, 'Z', 0x2C, false, 0},
    {0x1E, '1', 0x02, false, 0}, {0x1F, '2', 0x03, false, 0}, {0x20, '3', 0x04, false, 0},
    {0x21, '4', 0x05, false, 0}, {0x22, '5', 0x06, false, 0}, {0x23, '6', 0x07, false, 0},
    {0x24, '7', 0x08, false, 0}, {0x25, '8', 0x09, false, 0}, {0x26, '9', 0x0A, false, 0},
    {0x27, '0', 0x0B, false, 0},
    {0x28, kVkReturn, 0x1C, false, 0}, {0x29, kVkEscape, 0x01, false, 0}, {0x2A, kVkBack, 0x0E, false, 0},
    {0x2B, kVkTab, 0x0F, false, 0}, {0x2C, kVkSpace, 0x39, false, 0},
    {0x2D, kVkOemMinus, 0x0C, false, 0}, {0x2E, kVkOemPlus, 0x0D, false, 0}, {0x2F, kVkOem4, 0x1A, false, 0},
    {0x30, kVkOem6, 0x1B, false, 0}, {0x31, kVkOem5, 0x2B, false, 0}, {0x32, kVkOem5, 0x2B, false, 0},
    {0x33, kVkOem1, 0x27, false, 0}, {0x34, kVkOem7, 0x28, false, 0}, {0x35, kVkOem3, 0x29, false, 0},
    {0x36, kVkOemComma, 0x33, false, 0}, {0x37, kVkOemPeriod, 0x34, false, 0}, {0x38, kVkOem2, 0x35, false, 0},
    {0x39, kVkCapsLock, 0x3A, false, 0},
    {0x3A, 0x70, 0x3B, false, 0}, {0x3B, 0x71, 0x3C, false, 0}, {0x3C, 0x72, 0x3D, false, 0},
    {0x3D, 0x73, 0x3E, false, 0}, {0x3E, 0x74, 0x3F, false, 0}, {0x3F, 0x75, 0x40, false, 0},
    {0x40, 0x76, 0x41, false, 0}, {0x41, 0x77, 0x42, false, 0}, {0x42, 0x78, 0x43, false, 0},
    {0x43, 0x79, 0x44, false, 0}, {0x44, 0x7A, 0x57, false, 0}, {0x45, 0x7B, 0x58, false, 0},
    {0x46, kVkPrintScreen, 0x37, true, 0}, {0x47, kVkScrollLock, 0x46, false, 0}, {0x48, kVkPause, 0x45, false, 0},
    {0x49, kVkInsert, 0x52, true, 0}, {0x4A, kVkHome, 0x47, true, 0}, {0x4B, kVkPageUp, 0x49, true, 0},
    {0x4C, kVkDelete, 0x53, true, 0}, {0x4D, kVkEnd, 0x4F, true, 0}, {0x4E, kVkPageDown, 0x51, true, 0},
    {0x4F, kVkRight, 0x4D, true, 0}, {0x50, kVkLeft, 0x4B, true, 0}, {0x51, kVkDown, 0x50, true, 0},
    {0x52, kVkUp, 0x48, true, 0},
    {0x53, kVkNumLock, 0x45, true, 0}, {0x54, kVkDivide, 0x35, true, 0}, {0x55, kVkMultiply, 0x37, false, 0},
    {0x56, kVkSubtract, 0x4A, false, 0}, {0x57, kVkAdd, 0x4E, false, 0}, {0x58, kVkReturn, 0x1C, true, 0},
    {0x59, 0x61, 0x4F, false, 0}, {0x5A, 0x62, 0x50, false, 0}, {0x5B, 0x63, 0x51, false, 0},
    {0x5C, 0x64, 0x4B, false, 0}, {0x5D, 0x65, 0x4C, false, 0}, {0x5E, 0x66, 0x4D, false, 0},
    {0x5F, 0x67, 0x47, false, 0}, {0x60, 0x68, 0x48, false, 0}, {0x61, 0x69, 0x49, false, 0},
    {0x62, 0x60, 0x52, false, 0}, {0x63, kVkDecimal, 0x53, false, 0},
    {0x64, kVkOem102, 0x56, false, 0}, {0x65, kVkApps, 0x5D, true, 0},
    {0x68, 0x7C, 0x64, false, 0}, {0x69, 0x7D, 0x65, false, 0}, {0x6A, 0x7E, 0x66, false, 0},
    {0x6B, 0x7F, 0x67, false, 0}, {0x6C, 0x80, 0x68, false, 0}, {0x6D, 0x81, 0x69, false, 0},
    {0x6E, 0x82, 0x6A, false, 0}, {0x6F, 0x83, 0x6B, false, 0}, {0x70, 0x84, 0x6C, false, 0},
    {0x71, 0x85, 0x6D, false, 0}, {0x72, 0x86, 0x6E, false, 0}, {0x73, 0x87, 0x76, false, 0},
    {0xE0, kVkControl, 0x1D, false, kVkLeftControl}, {0xE1, kVkShift, 0x2A, false, kVkLeftShift},
    {0xE2, kVkAlt, 0x38, false, kVkLeftAlt}, {0xE3, kVkLeftWin, 0x5B, true, 0},
    {0xE4, kVkControl, 0x1D, true, kVkRightControl}, {0xE5, kVkShift, 0x36, false, kVkRightShift},
    {0xE6, kVkAlt, 0x38, true, kVkRightAlt}, {0xE7, kVkRightWin, 0x5C, true, 0},
};

// Keypad keys with Num Lock off: the navigation key they act as.
struct NumpadAlt {
    uint8_t digitKey;
    uint8_t navKey;
};
constexpr NumpadAlt kNumpadOff[] = {
    {0x60, kVkInsert}, {0x61, kVkEnd}, {0x62, kVkDown}, {0x63, kVkPageDown}, {0x64, kVkLeft}, {0x65, kVkClear},
    {0x66, kVkRight}, {0x67, kVkHome}, {0x68, kVkUp}, {0x69, kVkPageUp}, {kVkDecimal, kVkDelete},
};

// 0x80..0x9F of code page 1252; the five unused positions map to themselves.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// US layout: unshifted and shifted characters of the punctuation keys.
struct OemChars {
    uint8_t key;
    char plain;
    char shifted;
};
constexpr OemChars kOem[] = {
    {kVkOem1, ';', ':'}, {kVkOemPlus, '=', '+'}, {kVkOemComma, ',', '<'}, {kVkOemMinus, '-', '_'},
    {kVkOemPeriod, '.', '>'}, {kVkOem2, '/', '?'}, {kVkOem3, '`', '~'}, {kVkOem4, '[', '{'},
    {kVkOem5, '\\', '|'}, {kVkOem6, ']', '}'}, {kVkOem7, '\'', '"'}, {kVkOem102, '\\', '|'},
};
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

// Holds two pictures of the keyboard. down and toggled change as device events arrive; the synced
// pair follows the key messages handed to syncKeyState, so it can lag behind the device.
struct KeyState {
    bool down[256] = {};
    bool toggled[256] = {};
    bool syncedDown[256] = {};
    bool syncedToggled[256] = {};
    Point pointer;
    // Key data of the last key that went down, handed on by character(); 0 once that key is
    // released.
    LParam lastDownLParam = 0;
    // Only compared with the target of the next press, never followed, so it may outlive its
    // window.
    Window lastPressWindow = nullptr;
    uint32_t lastPressMessage = 0;
};

KeyState& state() {
    static auto* s = new KeyState;  // lives until the process ends
    return *s;
}

void setDown(int vk, bool down) {
    if (vk > 0 && vk < 256) state().down[vk] = down;
}

bool rawDown(int vk) { return vk > 0 && vk < 256 && state().down[vk]; }

uint32_t mouseBits() {
    uint32_t bits = 0;
    if (rawDown(kVkLButton)) bits |= kMouseLeft;
    if (rawDown(kVkRButton)) bits |= kMouseRight;
    if (rawDown(kVkMButton)) bits |= kMouseMiddle;
    if (isKeyDown(kVkShift)) bits |= kMouseShift;
    if (isKeyDown(kVkControl)) bits |= kMouseControl;
    return bits;
}

// Sends one mouse event to the window under the pointer (or the capture).
void routeMouse(uint32_t clientMessage, int clicks) {
    // Each sendMessage and setActiveWindow below runs window code that may destroy windows, hence
    // the liveWindow test before target is used again.
    KeyState& s = state();
    WmState& m = wm();
    const Point p = s.pointer;
    // A capturing window gets the event whatever lies under the pointer, with no hit test or
    // cursor message. hit stays at kHitClient, so it receives client coordinates, which may lie
    // outside its client area.
    WindowObj* target = m.capture ? m.capture : windowFromPoint(p);
    if (!target) return;
    int32_t hit = kHitClient;
    if (!m.capture) {
        hit = static_cast<int32_t>(sendMessage(target, kMsgNcHitTest, 0, pointLParam(p.x, p.y)));
        if (!liveWindow(target)) return;
        sendMessage(target, kMsgSetCursor, reinterpret_cast<WParam>(target), hitLParam(hit, clientMessage));
        if (!liveWindow(target)) return;
    }
    const bool isDown = clientMessage == kMsgLButtonDown || clientMessage == kMsgRButtonDown || clientMessage == kMsgMButtonDown;
    if (isDown) {
        WindowObj* top = topLevelOf(target);
        // Used as is when the press is in the top-level window itself, which is not asked.
        LResult r = kMouseActivate;
        if (target != top) {
            r = sendMessage(target, kMsgMouseActivate, reinterpret_cast<WParam>(top), hitLParam(hit, clientMessage));
            if (!liveWindow(target)) return;
        }
        // Anything but the two "no activate" answers activates.
        if (top && m.active != top && r != kMouseNoActivate && r != kMouseNoActivateAndEat) setActiveWindow(top);
        // The two eat answers swallow the press: nothing is posted, and it is not remembered for a
        // double click.
        if (r == kMouseActivateAndEat || r == kMouseNoActivateAndEat) return;
        if (!liveWindow(target)) return;
    }
    uint32_t msg = clientMessage;
    // Presses pair up: the second, fourth ... press of a run is a double click.
    if (isDown && clicks >= 2 && clicks % 2 == 0 && s.lastPressWindow == target && s.lastPressMessage == clientMessage) {
        // The +2 relies on the down, up and double-click messages of a button being numbered in a
        // row. Client presses need the class style; presses outside the client area become double
        // clicks without it.
        const bool client = hit == kHitClient;
        if (!client || (target->cls && (target->cls->info.style & kClassDoubleClicks))) msg = clientMessage + 2;
    }
    if (isDown) {
        // The plain press message is stored even after a double click, so presses counted 1, 2, 3,
        // 4 come out as press, double click, press, double click.
        s.lastPressWindow = target;
        s.lastPressMessage = clientMessage;
    }
    if (hit == kHitClient) {
        Point c = screenToClient(target, p);
        if (isDown) {
            // Every parent learns of a press in a child below it.
            WindowObj* child = target;
            // Climbs from the target and stops at the first window that is no child or has
            // kExStyleNoParentNotify, so that style also hides the press from the ancestors
            // further up.
            while ((child->style & kStyleChild) && child->parent && !(child->exStyle & kExStyleNoParentNotify)) {
                WindowObj* parent = child->parent;
                Point pc = screenToClient(parent, p);
                sendMessage(parent, kMsgParentNotify, clientMessage, pointLParam(pc.x, pc.y));
                if (!liveWindow(target) || !liveWindow(parent)) return;
                child = parent;
            }
        }
        postInputMessage(target, msg, mouseBits(), pointLParam(c.x, c.y));
    } else if (hit != kHitNowhere && hit != kHitError && hit != kHitTransparent) {
        // Messages outside the client area carry the hit code in wParam and screen coordinates,
        // unlike the client ones above, which carry button bits and client coordinates. The three
        // excluded hit codes drop the event.
        postInputMessage(target, msg - kNcToClientMouse, static_cast<WParam>(static_cast<uint32_t>(hit)), pointLParam(p.x, p.y));
    }
}

// Null when nothing has the focus and no window is active; callers then drop the event.
WindowObj* keyTarget() {
    WmState& m = wm();
    if (m.focus) return m.focus;
    return m.active;
}

// Falls back to the first visible top-level window not marked remote, so a close or system command
// can arrive while no window is active.
WindowObj* frameTarget() {
    WmState& m = wm();
    if (m.active) return m.active;
    for (WindowObj* t : m.topLevel)
        if ((t->style & kStyleVisible) && !t->remote) return t;
    return nullptr;
}

}  // namespace

const KeyInfo* keyByUsage(uint16_t usage) {
    for (const KeyInfo& k : kKeys)
        if (k.usage == usage) return &k;
    return nullptr;
}

// The first entry wins, so table order matters: kVkReturn finds the main Enter key rather than the
// keypad one, and kVkShift, kVkControl and kVkAlt find the left key.
const KeyInfo* keyByVirtualKey(int virtualKey) {
    for (const KeyInfo& k : kKeys)
        if (k.virtualKey == virtualKey) return &k;
    return nullptr;
}

const KeyInfo* keyTable(size_t* count) {
    if (count) *count = sizeof(kKeys) / sizeof(kKeys[0]);
    return kKeys;
}

// Outside 0x80 to 0x9F the code page and Unicode agree, so only that range needs the table: 0x80
// gives 0x20AC.
uint32_t cp1252ToUnicode(uint8_t ch) {
    if (ch >= 0x80 && ch < 0xA0) return kCp1252High[ch - 0x80];
    return ch;
}

// A result of 0 also stands for "not in the code page", and utf8ToCp1252 drops such characters.
uint8_t unicodeToCp1252(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<uint8_t>(cp);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == cp) return static_cast<uint8_t>(0x80 + i);
    return 0;
}

// Decodes by hand and drops what it cannot use instead of failing. The bytes E2 82 AC start as 2
// from the lead byte, grow to 0x82 and then 0x20AC, and come out as the single byte 0x80.
std::string utf8ToCp1252(const std::string& utf8) {
    std::string out;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        uint32_t cp;
        size_t len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            ++i;
            continue;
        }
        // A sequence that would run past the end of the text ends the conversion.
        if (i + len > n) break;
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (!ok) {
            // Only the lead byte is skipped, so a good character after it is kept: C3 41 gives
            // just A.
            ++i;
            continue;
        }
        i += len;
        // Overlong forms are not characters.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) continue;
        if (cp == 0) continue;
        if (uint8_t b = unicodeToCp1252(cp)) out.push_back(static_cast<char>(b));
    }
    return out;
}

std::string cp1252ToUtf8(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        uint32_t cp = cp1252ToUnicode(c);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            // Three bytes are enough, as the largest value in the table is 0x2122.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Raw events

void mouseMove(Point screen) {
    // Stored first because routeMouse takes the position from the state.
    state().pointer = screen;
    routeMouse(kMsgMouseMove, 0);
}

void mouseButton(int button, bool down, Point screen, int clicks) {
    static constexpr int kVk[3] = {kVkLButton, kVkRButton, kVkMButton};
    static constexpr uint32_t kDown[3] = {kMsgLButtonDown, kMsgRButtonDown, kMsgMButtonDown};
    if (button < 0 || button > 2) return;
    // A real pointer reports the motion before the button.
    if (!(state().pointer == screen)) mouseMove(screen);
    // Recorded before routing, so the button bits of a press include the button itself and those
    // of a release do not.
    setDown(kVk[button], down);
    routeMouse(down ? kDown[button] : kDown[button] + 1, clicks);
}

// Goes to the focus or active window, not the one under the pointer. The turn is packed as a
// signed 16-bit half, so -120 travels as 0xFF88.
void mouseWheel(Point screen, int delta) {
    state().pointer = screen;
    WindowObj* target = keyTarget();
    if (!target) return;
    const uint32_t wp = makeLong(static_cast<uint16_t>(mouseBits()), static_cast<uint16_t>(static_cast<int16_t>(delta)));
    postInputMessage(target, kMsgMouseWheel, wp, pointLParam(screen.x, screen.y));
}

// Updates the key state first and posts one message last, so the state stays current even when no
// window takes the key. An auto-repeat is recognised as a down for a key that is already down.
void key(const KeyInfo& k, bool down) {
    KeyState& s = state();
    int vk = k.virtualKey;
    if (vk >= 0x60 && vk <= 0x69 ? !s.toggled[kVkNumLock] : (vk == kVkDecimal && !s.toggled[kVkNumLock])) {
        // The scan code and extended bit stay those of the keypad key: 0x67 with Num Lock off acts
        // as Home but lacks the extended bit that the separate Home key has.
        for (const NumpadAlt& a : kNumpadOff)
            if (a.digitKey == vk) vk = a.navKey;
    }
    // Shift, Control and Alt are tracked per side, while the message carries the generic code in
    // vk.
    const int stateKey = k.sideKey ? k.sideKey : vk;
    const bool wasDown = rawDown(stateKey);
    const bool altBefore = isKeyDown(kVkAlt);
    setDown(stateKey, down);
    if (k.sideKey) {
        // The generic key is down while either side is.
        const int other = (k.sideKey % 2 == 0) ? k.sideKey + 1 : k.sideKey - 1;
        // Partners are an even code and the odd one after it. With both Shift keys held, releasing
        // the left leaves the generic key down because the right one still is.
        setDown(vk, down || rawDown(other));
    }
    // Locks flip on the first press only; auto-repeat downs arrive with wasDown set.
    if (down && !wasDown && (vk == kVkNumLock || vk == kVkCapsLock || vk == kVkScrollLock))
        s.toggled[vk] = !s.toggled[vk];
    // A character carries the key data of the key that is down for it; once
    // that key is up, later text (pasted, composed, injected) carries none,
    // so it is not read as that key (Enter, Tab, ...).
    if (!down && scanBits(s.lastDownLParam) == scanBits(keyLParam(k.scan, 1, 0)) &&
        ((s.lastDownLParam & kKeyExtended) != 0) == k.extended)
        s.lastDownLParam = 0;

    WindowObj* target = keyTarget();
    if (!target) return;
    const bool control = isKeyDown(kVkControl);
    const bool alt = vk == kVkAlt ? true : (down ? isKeyDown(kVkAlt) : altBefore);
    // System key messages are used when no window has the focus, for F10, and with Alt held but
    // not Control: Alt+F4 is one, while Control+Alt+E in a focused window is not. Alt counts as
    // held in its own press and release.
    const bool sys = !wm().focus || vk == kVkF10 || (alt && !control);
    uint32_t bits = 0;
    if (k.extended) bits |= kKeyExtended;
    // For Alt itself the bit follows the event, so its release is posted without it even while the
    // other Alt is held.
    if (vk == kVkAlt ? down : isKeyDown(kVkAlt)) bits |= kKeyAltDown;
    if (down) {
        if (wasDown) bits |= kKeyWasDown;
    } else {
        bits |= kKeyWasDown | kKeyReleasing;
    }
    const LParam lp = keyLParam(k.scan, 1, bits);
    const uint32_t msg = down ? (sys ? kMsgSysKeyDown : kMsgKeyDown) : (sys ? kMsgSysKeyUp : kMsgKeyUp);
    // Kept without the was-down bit, so character() hands on the same key data for a first press
    // and a repeat.
    if (down) s.lastDownLParam = lp & ~static_cast<LParam>(kKeyWasDown);
    postInputMessage(target, msg, static_cast<WParam>(vk), lp);
}

void character(uint8_t ch) {
    WindowObj* target = keyTarget();
    if (!target || ch == 0) return;
    // Text typed with the left Alt held (and no Control) is a system
    // character, as translated key-downs give; the right Alt stays a
    // character key, as layouts use it to type letters and signs.
    const bool sys = rawDown(kVkLeftAlt) && !isKeyDown(kVkControl);
    postInputMessage(target, sys ? kMsgSysChar : kMsgChar, ch, state().lastDownLParam);
}

void focus(bool focused) {
    if (!focused) {
        // Keys held while the focus goes away are seen as released.
        KeyState& s = state();
        for (bool& d : s.down) d = false;
    }
    // Called after the keys are cleared, so window code it runs already sees them as up. Lock
    // states are kept.
    setApplicationFocus(focused);
}

void closeRequest() {
    if (WindowObj* t = frameTarget()) postInputMessage(t, kMsgClose, 0, 0);
}

void systemCommand(uint32_t command) {
    if (WindowObj* t = frameTarget()) postInputMessage(t, kMsgSysCommand, command, 0);
}

void setToggled(int virtualKey, bool on) {
    // Sets both pictures, as no key message is posted that would bring the synced one up to date.
    if (virtualKey > 0 && virtualKey < 256) state().toggled[virtualKey] = state().syncedToggled[virtualKey] = on;
}

void syncKeyState(const Message& m) {
    const bool down = m.message == kMsgKeyDown || m.message == kMsgSysKeyDown;
    const bool up = m.message == kMsgKeyUp || m.message == kMsgSysKeyUp;
    if (!down && !up) return;
    const int vk = static_cast<int>(m.wParam & 0xFF);
    KeyState& s = state();
    // Must come before syncedDown is updated, or a first press could not be told from a repeat.
    // Unlike toggled in key(), this flips for every key, not just the locks.
    if (down && !s.syncedDown[vk]) s.syncedToggled[vk] = !s.syncedToggled[vk];
    s.syncedDown[vk] = down;
}

void releaseAll() {
    KeyState& s = state();
    std::memset(s.down, 0, sizeof s.down);
    std::memset(s.toggled, 0, sizeof s.toggled);
    std::memset(s.syncedDown, 0, sizeof s.syncedDown);
    std::memset(s.syncedToggled, 0, sizeof s.syncedToggled);
    s.lastDownLParam = 0;
    // Forgotten so that a new window at the same address is not taken for the one pressed before.
    s.lastPressWindow = nullptr;
    s.lastPressMessage = 0;
}

uint8_t modifiers() {
    uint8_t bits = 0;
    if (rawDown(kVkShift)) bits |= kModShift;
    if (rawDown(kVkControl)) bits |= kModControl;
    if (rawDown(kVkAlt)) bits |= kModAlt;
    return bits;
}

Point pointer() { return state().pointer; }
// Moves the pointer without any mouse message, unlike mouseMove.
void setPointer(Point screen) { state().pointer = screen; }

}  // namespace platform::input

namespace platform {

using input::kOem;
using input::kShiftedDigits;

int16_t asyncKeyState(int virtualKey) {
    if (virtualKey <= 0 || virtualKey > 255) return 0;
    return input::state().down[virtualKey] ? static_cast<int16_t>(0x8000) : 0;
}

// The high bit means down and the low bit toggled, so a held key that is toggled on gives 0x8001,
// which is negative as int16_t.
int16_t keyState(int virtualKey) {
    if (virtualKey <= 0 || virtualKey > 255) return 0;
    const auto& s = input::state();
    return static_cast<int16_t>((s.syncedDown[virtualKey] ? 0x8000 : 0) | (s.syncedToggled[virtualKey] ? 1 : 0));
}

bool isKeyToggled(int virtualKey) {
    if (virtualKey != kVkNumLock && virtualKey != kVkCapsLock && virtualKey != kVkScrollLock) return false;
    return input::state().toggled[virtualKey];
}

// A result of 0 means that the key gives no character with these modifiers.
uint8_t keyCharacter(int vk, bool shift, bool control, bool capsLock, bool numLock) {
    if (vk >= 'A' && vk <= 'Z') {
        // Control+C gives 0x43 - 0x40 = 3.
        if (control) return static_cast<uint8_t>(vk - 0x40);
        // Shift and Caps Lock cancel each other; adding 0x20 gives the small letter.
        return static_cast<uint8_t>((shift != capsLock) ? vk : vk + 0x20);
    }
    if (vk >= '0' && vk <= '9') {
        if (control) return 0;
        // The string starts with the sign on the 0 key, so Shift+2 reads index 2, '@'. Caps Lock
        // plays no part.
        return static_cast<uint8_t>(shift ? kShiftedDigits[vk - '0'] : vk);
    }
    switch (vk) {
        case kVkReturn: return control ? 0x0A : 0x0D;
        case kVkEscape: return 0x1B;
        case kVkBack: return control ? 0x7F : 0x08;
        case kVkTab: return control ? 0 : 0x09;
        case kVkSpace: return ' ';
        case kVkMultiply: return control ? 0 : '*';
        case kVkAdd: return control ? 0 : '+';
        case kVkSubtract: return control ? 0 : '-';
        case kVkDivide: return control ? 0 : '/';
        case kVkDecimal: return (control || !numLock) ? 0 : '.';
        default: break;
    }
    if (vk >= kVkNumpad0 && vk <= kVkNumpad0 + 9) return (control || !numLock) ? 0 : static_cast<uint8_t>('0' + vk - kVkNumpad0);
    for (const auto& o : kOem) {
        if (o.key != vk) continue;
        // Testing the plain character covers both backslash keys, kVkOem5 and kVkOem102.
        if (control) {
            if (o.plain == '[') return 0x1B;
            if (o.plain == '\\') return 0x1C;
            if (o.plain == ']') return 0x1D;
            return 0;
        }
        return static_cast<uint8_t>(shift ? o.shifted : o.plain);
    }
    return 0;
}

// Letters stay capital and keypad digits give 0. The decimal key is answered here because
// keyCharacter without Num Lock would give 0 for it.
uint8_t keyToChar(int vk) {
    if (vk >= 'A' && vk <= 'Z') return static_cast<uint8_t>(vk);
    if (vk >= kVkNumpad0 && vk <= kVkNumpad0 + 9) return 0;
    if (vk == kVkDecimal) return '.';
    return keyCharacter(vk, false, false, false, false);
}

// Packs the key in the low byte and the modifiers in the high byte, 1 for Shift and 2 for Control.
// '!' matches nothing without modifiers, then key '1' (0x31) with Shift, and gives 0x0131. 0x0D is
// found as plain Return before Control+M is tried.
int16_t charToKey(uint8_t ch) {
    // Without modifiers first, then Shift, Control, Control+Shift.
    for (int mods = 0; mods < 4; ++mods) {
        const bool shift = (mods & 1) != 0;
        const bool control = (mods & 2) != 0;
        size_t count = 0;
        const input::KeyInfo* keys = input::keyTable(&count);
        for (size_t i = 0; i < count; ++i) {
            const int vk = keys[i].virtualKey;
            if (vk >= kVkNumpad0 && vk <= kVkDivide) continue;  // main block keys are preferred
            // keyCharacter answers 0 for keys without a character, so a ch of 0 must not match
            // them.
            if (keyCharacter(vk, shift, control, false, true) == ch && ch != 0)
                return static_cast<int16_t>(vk | (mods << 8));
        }
    }
    return -1;
}

Point cursorPosition() { return input::pointer(); }

}  // namespace platform
