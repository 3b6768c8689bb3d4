// Windowing layer: messages, queues, window classes, windows, update regions,
// menus, message boxes, cursors, keyboard and mouse state, screen metrics and
// the millisecond clock.
//
// Everything here is shared by both backends (SDL and headless, backend.h);
// the backends only feed raw input into it and present the virtual screen.
// The numbering of messages, packed parameters, styles, system commands and
// virtual keys is fixed below because the framework relies on the exact
// values (for example a non-client mouse message plus 0x160 is its client
// counterpart, and a system command's low four bits are not part of it).
//
// Threading: windows belong to the thread that created them and every
// function on windows, menus and cursors is for that thread only. Each thread
// has its own message queue; a thread posts to its own queue with a null
// window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// ---------------------------------------------------------------------------
// Basic types

struct WindowObj;
struct MenuObj;
struct CursorObj;
struct IconObj;
struct DrawContextObj;  // defined by the drawing layer (gfx)

using Window = WindowObj*;
using Menu = MenuObj*;
using Cursor = CursorObj*;
using Icon = IconObj*;
using DrawContext = DrawContextObj*;

using WParam = std::uintptr_t;  // first message parameter
using LParam = std::intptr_t;   // second message parameter
using LResult = std::intptr_t;  // result of a window procedure

// Same layout as the framework's QXPoint / QXRect (right, bottom exclusive).
struct Point {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    bool operator==(const Rect&) const = default;
};

// Modifier keys held when a message was made (Message::modifiers).
inline constexpr uint8_t kModShift = 0x01;
inline constexpr uint8_t kModControl = 0x02;
inline constexpr uint8_t kModAlt = 0x04;

// One queued or sent message. x/y is the pointer position in screen
// coordinates when the message was made, time the millisecond clock,
// modifiers the kMod* keys down then (a character made from a key-down
// keeps the key-down's).
struct Message {
    Window window = nullptr;
    uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    uint32_t time = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint8_t modifiers = 0;
};

using WindowProc = LResult (*)(Window window, uint32_t message, WParam wParam, LParam lParam);

// ---------------------------------------------------------------------------
// Message numbers

inline constexpr uint32_t kMsgNull = 0x0000;
inline constexpr uint32_t kMsgCreate = 0x0001;             // lParam: CreateInfo*
inline constexpr uint32_t kMsgDestroy = 0x0002;
inline constexpr uint32_t kMsgMove = 0x0003;               // lParam: client origin x | y << 16 (in parent client coords)
inline constexpr uint32_t kMsgSize = 0x0005;               // wParam kSize*, lParam: client width | height << 16
inline constexpr uint32_t kMsgActivate = 0x0006;           // wParam low word kActive*, high word minimised; lParam other window
inline constexpr uint32_t kMsgSetFocus = 0x0007;           // wParam: window that lost the focus
inline constexpr uint32_t kMsgKillFocus = 0x0008;          // wParam: window that gets the focus
inline constexpr uint32_t kMsgSetText = 0x000C;            // lParam: const char*
inline constexpr uint32_t kMsgPaint = 0x000F;
inline constexpr uint32_t kMsgClose = 0x0010;
inline constexpr uint32_t kMsgQueryEndSession = 0x0011;    // log-off / shut-down query; nonzero result = may end
inline constexpr uint32_t kMsgQuit = 0x0012;               // wParam: exit code
inline constexpr uint32_t kMsgEraseBackground = 0x0014;    // wParam: DrawContext; nonzero result = erased
inline constexpr uint32_t kMsgShowWindow = 0x0018;         // wParam: shown
inline constexpr uint32_t kMsgActivateApp = 0x001C;        // wParam: nonzero when the application becomes active
inline constexpr uint32_t kMsgCancelMode = 0x001F;
inline constexpr uint32_t kMsgSetCursor = 0x0020;          // wParam: window under the pointer; lParam: hit-test | mouse message << 16
inline constexpr uint32_t kMsgMouseActivate = 0x0021;      // wParam: top-level window; lParam: hit-test | mouse message << 16
inline constexpr uint32_t kMsgGetMinMaxInfo = 0x0024;      // lParam: MinMaxInfo*
inline constexpr uint32_t kMsgVKeyToCharItem = 0x002E;
inline constexpr uint32_t kMsgQueryDragIcon = 0x0037;
inline constexpr uint32_t kMsgWindowPosChanging = 0x0046;  // lParam: WindowPos* (may be changed)
inline constexpr uint32_t kMsgWindowPosChanged = 0x0047;   // lParam: const WindowPos*
inline constexpr uint32_t kMsgNcHitTest = 0x0084;          // lParam: screen point; result kHit*
inline constexpr uint32_t kMsgNcPaint = 0x0085;
inline constexpr uint32_t kMsgNcActivate = 0x0086;         // wParam: draw the caption active
// Non-client mouse: wParam hit-test code, lParam screen point.
inline constexpr uint32_t kMsgNcMouseMove = 0x00A0;
inline constexpr uint32_t kMsgNcLButtonDown = 0x00A1;
inline constexpr uint32_t kMsgNcLButtonUp = 0x00A2;
inline constexpr uint32_t kMsgNcLButtonDblClk = 0x00A3;
inline constexpr uint32_t kMsgNcRButtonDown = 0x00A4;
inline constexpr uint32_t kMsgNcRButtonUp = 0x00A5;
inline constexpr uint32_t kMsgNcRButtonDblClk = 0x00A6;
inline constexpr uint32_t kMsgNcMButtonDown = 0x00A7;
inline constexpr uint32_t kMsgNcMButtonUp = 0x00A8;
inline constexpr uint32_t kMsgNcMButtonDblClk = 0x00A9;
inline constexpr uint32_t kMsgFirstNcMouse = 0x00A0;
inline constexpr uint32_t kMsgLastNcMouse = 0x00A9;
// Non-client mouse message + this = the matching client mouse message.
inline constexpr uint32_t kNcToClientMouse = 0x0160;
// Keyboard: wParam virtual key (character for the char messages), lParam
// packed key data (see keyLParam).
inline constexpr uint32_t kMsgKeyDown = 0x0100;
inline constexpr uint32_t kMsgKeyUp = 0x0101;
inline constexpr uint32_t kMsgChar = 0x0102;
inline constexpr uint32_t kMsgDeadChar = 0x0103;
inline constexpr uint32_t kMsgSysKeyDown = 0x0104;
inline constexpr uint32_t kMsgSysKeyUp = 0x0105;
inline constexpr uint32_t kMsgSysChar = 0x0106;
inline constexpr uint32_t kMsgSysDeadChar = 0x0107;
inline constexpr uint32_t kMsgFirstKey = 0x0100;
inline constexpr uint32_t kMsgLastKey = 0x0108;
inline constexpr uint32_t kMsgCommand = 0x0111;            // wParam low word: command id; lParam: control window or 0
inline constexpr uint32_t kMsgSysCommand = 0x0112;         // wParam: kSc* (low four bits are not part of the command)
inline constexpr uint32_t kMsgTimer = 0x0113;
inline constexpr uint32_t kMsgHScroll = 0x0114;
inline constexpr uint32_t kMsgVScroll = 0x0115;
inline constexpr uint32_t kMsgInitMenu = 0x0116;           // wParam: Menu
inline constexpr uint32_t kMsgInitMenuPopup = 0x0117;
inline constexpr uint32_t kMsgCtlColorEdit = 0x0133;       // wParam: DrawContext, lParam: control window
inline constexpr uint32_t kMsgCtlColorListBox = 0x0134;
inline constexpr uint32_t kMsgCtlColorButton = 0x0135;
inline constexpr uint32_t kMsgCtlColorDialog = 0x0136;
inline constexpr uint32_t kMsgCtlColorScrollBar = 0x0137;
inline constexpr uint32_t kMsgCtlColorStatic = 0x0138;
// Client mouse: wParam kMouse* button/modifier bits, lParam client point
// (signed 16-bit halves, see pointLParam).
inline constexpr uint32_t kMsgMouseMove = 0x0200;
inline constexpr uint32_t kMsgLButtonDown = 0x0201;
inline constexpr uint32_t kMsgLButtonUp = 0x0202;
inline constexpr uint32_t kMsgLButtonDblClk = 0x0203;
inline constexpr uint32_t kMsgRButtonDown = 0x0204;
inline constexpr uint32_t kMsgRButtonUp = 0x0205;
inline constexpr uint32_t kMsgRButtonDblClk = 0x0206;
inline constexpr uint32_t kMsgMButtonDown = 0x0207;
inline constexpr uint32_t kMsgMButtonUp = 0x0208;
inline constexpr uint32_t kMsgMButtonDblClk = 0x0209;
inline constexpr uint32_t kMsgFirstMouse = 0x0200;
inline constexpr uint32_t kMsgLastMouse = 0x0209;
inline constexpr uint32_t kMsgMouseWheel = 0x020A;         // wParam high word: signed delta (120 a notch)
inline constexpr uint32_t kMsgParentNotify = 0x0210;       // wParam low word: event (a button-down message), lParam: point in parent client coords
inline constexpr uint32_t kMsgUser = 0x0400;               // first message number free for programs

// ---------------------------------------------------------------------------
// Parameter values

// System commands (wParam of kMsgSysCommand).
inline constexpr uint32_t kScSize = 0xF000;
inline constexpr uint32_t kScMove = 0xF010;
inline constexpr uint32_t kScMinimize = 0xF020;
inline constexpr uint32_t kScMaximize = 0xF030;
inline constexpr uint32_t kScNextWindow = 0xF040;
inline constexpr uint32_t kScPrevWindow = 0xF050;
inline constexpr uint32_t kScClose = 0xF060;
inline constexpr uint32_t kScKeyMenu = 0xF100;  // lParam low word: the character (e.g. '-')
inline constexpr uint32_t kScRestore = 0xF120;
inline constexpr uint32_t kScTaskList = 0xF130;

// kMsgActivate low word.
inline constexpr uint32_t kActiveNone = 0;
inline constexpr uint32_t kActiveByCode = 1;
inline constexpr uint32_t kActiveByClick = 2;

// kMsgMouseActivate results.
inline constexpr LResult kMouseActivate = 1;
inline constexpr LResult kMouseActivateAndEat = 2;
inline constexpr LResult kMouseNoActivate = 3;
inline constexpr LResult kMouseNoActivateAndEat = 4;

// kMsgSize wParam.
inline constexpr uint32_t kSizeRestored = 0;
inline constexpr uint32_t kSizeMinimized = 1;
inline constexpr uint32_t kSizeMaximized = 2;

// Hit-test codes (kMsgNcHitTest result, kMsgSetCursor low word, wParam of
// non-client mouse messages).
inline constexpr int32_t kHitError = -2;
inline constexpr int32_t kHitTransparent = -1;
inline constexpr int32_t kHitNowhere = 0;
inline constexpr int32_t kHitClient = 1;
inline constexpr int32_t kHitCaption = 2;
inline constexpr int32_t kHitSysMenu = 3;
inline constexpr int32_t kHitMenu = 5;
inline constexpr int32_t kHitMinButton = 8;
inline constexpr int32_t kHitMaxButton = 9;
inline constexpr int32_t kHitLeft = 10;
inline constexpr int32_t kHitRight = 11;
inline constexpr int32_t kHitTop = 12;
inline constexpr int32_t kHitTopLeft = 13;
inline constexpr int32_t kHitTopRight = 14;
inline constexpr int32_t kHitBottom = 15;
inline constexpr int32_t kHitBottomLeft = 16;
inline constexpr int32_t kHitBottomRight = 17;
inline constexpr int32_t kHitBorder = 18;
inline constexpr int32_t kHitClose = 20;

// Mouse message wParam bits.
inline constexpr uint32_t kMouseLeft = 0x0001;
inline constexpr uint32_t kMouseRight = 0x0002;
inline constexpr uint32_t kMouseShift = 0x0004;
inline constexpr uint32_t kMouseControl = 0x0008;
inline constexpr uint32_t kMouseMiddle = 0x0010;

// ---------------------------------------------------------------------------
// Packing helpers

inline constexpr uint16_t loWord(uint64_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
inline constexpr uint16_t hiWord(uint64_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
inline constexpr uint32_t makeLong(uint16_t lo, uint16_t hi) { return static_cast<uint32_t>(lo) | (static_cast<uint32_t>(hi) << 16); }

// A point packed into a second parameter: x in the low, y in the high
// 16 bits, each signed.
inline constexpr LParam pointLParam(int32_t x, int32_t y) {
    return static_cast<LParam>(static_cast<int32_t>(makeLong(static_cast<uint16_t>(x), static_cast<uint16_t>(y))));
}
inline constexpr int32_t lParamX(LParam lp) { return static_cast<int16_t>(loWord(static_cast<uint64_t>(lp))); }
inline constexpr int32_t lParamY(LParam lp) { return static_cast<int16_t>(hiWord(static_cast<uint64_t>(lp))); }
inline constexpr Point lParamPoint(LParam lp) { return Point{lParamX(lp), lParamY(lp)}; }

// Key message second parameter: bits 0-15 repeat count, 16-23 scan code,
// 24 extended key, 29 Alt held, 30 key was down before, 31 key is going up.
inline constexpr uint32_t kKeyExtended = 1u << 24;
inline constexpr uint32_t kKeyAltDown = 1u << 29;
inline constexpr uint32_t kKeyWasDown = 1u << 30;
inline constexpr uint32_t kKeyReleasing = 1u << 31;
inline constexpr LParam keyLParam(uint32_t scan, uint32_t repeat, uint32_t extraBits) {
    return static_cast<LParam>(static_cast<int32_t>((repeat & 0xFFFF) | ((scan & 0xFF) << 16) | extraBits));
}
// The scan code bits kept in place (bits 16-23 only, others zero).
inline constexpr uint32_t scanBits(LParam lp) { return static_cast<uint32_t>(lp) & 0x00FF0000u; }
inline constexpr uint32_t scanCode(LParam lp) { return (static_cast<uint32_t>(lp) >> 16) & 0xFF; }

// A system command without its low four bits.
inline constexpr uint32_t sysCommand(WParam wp) { return static_cast<uint32_t>(wp) & 0xFFF0u; }

// lParam of kMsgSetCursor / kMsgMouseActivate.
inline constexpr LParam hitLParam(int32_t hit, uint32_t mouseMessage) {
    return static_cast<LParam>(static_cast<int32_t>(makeLong(static_cast<uint16_t>(hit), static_cast<uint16_t>(mouseMessage))));
}

// ---------------------------------------------------------------------------
// Message queue (per thread)

inline constexpr uint32_t kPeekNoRemove = 0;
inline constexpr uint32_t kPeekRemove = 1;

// Appends a message to the queue of the window's thread (the calling
// thread's queue for a null window). False for a destroyed window.
bool postMessage(Window window, uint32_t message, WParam wParam, LParam lParam);

// Calls the window's procedure at once and returns its result; 0 for a
// destroyed or null window.
LResult sendMessage(Window window, uint32_t message, WParam wParam, LParam lParam);

// Posts kMsgQuit with the exit code to the calling thread's queue.
void postQuitMessage(int exitCode);

// Looks at the calling thread's queue (pulling pending backend input first)
// for a message for `window` (null: any window of the thread, and thread
// messages) whose number lies in [first, last] (both 0: every message).
// With kPeekRemove the message is taken off the queue. Never waits. Queued
// messages come in posting order; a pending paint (kMsgPaint for a window
// with an update region) is reported only when nothing else matches.
bool peekMessage(Message& out, Window window, uint32_t first, uint32_t last, uint32_t flags);

// Waits until a matching message is there and removes it. Returns false
// when the message taken is kMsgQuit (the record still holds it): a quit
// message taken while waiting means "no message". The headless backend
// never waits: with no input left it advances the clock to the next
// scripted event or, when there is none, aborts with a message on stderr.
bool getMessage(Message& out, Window window, uint32_t first, uint32_t last);

// Makes character messages from key messages: on kMsgKeyDown (kMsgSysKeyDown)
// posts kMsgChar (kMsgSysChar) with the same lParam when the key gives a
// character in code page 1252 with the current Shift, Control and Caps Lock
// state: Enter 0x0D, Escape 0x1B, Backspace 0x08, Tab 0x09, Ctrl+letter its
// control code (Ctrl-Q 0x11), Ctrl+[ 0x1B, Ctrl+\ 0x1C, Ctrl+] 0x1D, and
// printable characters from the layout. When the backend delivers printable
// characters from its own text input (the SDL backend does), only the
// control characters are made here. True when a character was posted.
bool translateMessage(const Message& message);

// Calls the procedure of the message's window (nothing for a null or
// destroyed window) and returns its result. A paint message stays due until
// the window is validated (defWindowProc's painting does that).
LResult dispatchMessage(const Message& message);

// Default processing (see wm.cpp for what each message does by default).
LResult defWindowProc(Window window, uint32_t message, WParam wParam, LParam lParam);

// Removes every queued message of the calling thread in [first, last] (used
// to throw away pending input). Returns how many were removed.
int discardMessages(uint32_t first, uint32_t last);

// ---------------------------------------------------------------------------
// Window classes

// Class styles.
inline constexpr uint32_t kClassVRedraw = 0x0001;
inline constexpr uint32_t kClassHRedraw = 0x0002;
inline constexpr uint32_t kClassDoubleClicks = 0x0008;
inline constexpr uint32_t kClassOwnDC = 0x0020;

struct WindowClass {
    std::string name;              // compared case-insensitively (ASCII)
    uint32_t style = 0;            // kClass* bits
    WindowProc proc = nullptr;     // null: defWindowProc
    int classExtraWords = 0;       // pointer-sized words kept per class
    int windowExtraWords = 0;      // pointer-sized words kept per window (getWindowWord)
    Icon icon = nullptr;
    Icon smallIcon = nullptr;
    Cursor cursor = nullptr;       // shown over the client area by default processing
    int32_t backgroundIndex = -1;  // palette index erased by default processing, -1 none
};

// False when a class of that name exists or the procedure is null.
bool registerClass(const WindowClass& windowClass);
// False when the class does not exist or windows of it still exist.
bool unregisterClass(const std::string& name);
// Copies the class record; false when there is no such class.
bool getClassInfo(const std::string& name, WindowClass& out);
std::string windowClassName(Window window);

// ---------------------------------------------------------------------------
// Windows

// Window styles.
inline constexpr uint32_t kStyleOverlapped = 0x00000000;
inline constexpr uint32_t kStylePopup = 0x80000000;
inline constexpr uint32_t kStyleChild = 0x40000000;
inline constexpr uint32_t kStyleMinimize = 0x20000000;
inline constexpr uint32_t kStyleVisible = 0x10000000;
inline constexpr uint32_t kStyleDisabled = 0x08000000;
inline constexpr uint32_t kStyleClipSiblings = 0x04000000;
inline constexpr uint32_t kStyleClipChildren = 0x02000000;
inline constexpr uint32_t kStyleMaximize = 0x01000000;
inline constexpr uint32_t kStyleCaption = 0x00C00000;  // border + dialog frame
inline constexpr uint32_t kStyleBorder = 0x00800000;
inline constexpr uint32_t kStyleDialogFrame = 0x00400000;
inline constexpr uint32_t kStyleSysMenu = 0x00080000;
inline constexpr uint32_t kStyleThickFrame = 0x00040000;
inline constexpr uint32_t kStyleMinimizeBox = 0x00020000;
inline constexpr uint32_t kStyleMaximizeBox = 0x00010000;
inline constexpr uint32_t kStyleOverlappedWindow = kStyleCaption | kStyleSysMenu | kStyleThickFrame | kStyleMinimizeBox | kStyleMaximizeBox;

// Extended style bits.
inline constexpr uint32_t kExStyleNoParentNotify = 0x00000004;
inline constexpr uint32_t kExStyleTopmost = 0x00000008;

// lParam of kMsgCreate.
struct CreateInfo {
    void* param = nullptr;
    Window parent = nullptr;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    Rect rect;  // window rectangle in parent client (screen for top-level) coordinates
    const char* className = nullptr;
    const char* text = nullptr;
};

// lParam of kMsgWindowPosChanging / kMsgWindowPosChanged.
struct WindowPos {
    Window window = nullptr;
    Window insertAfter = nullptr;
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t flags = 0;  // kPos* bits
};

// lParam of kMsgGetMinMaxInfo.
struct MinMaxInfo {
    Point reserved;
    Point maxSize;
    Point maxPosition;
    Point minTrackSize;
    Point maxTrackSize;
};

// Creates a window of a registered class. The rectangle is in the parent's
// client coordinates (screen coordinates for a top-level window). Sends
// kMsgCreate (a result of -1 destroys the window and gives null), then
// kMsgSize and kMsgMove; a child gets the top of its parent's z order and the
// parent kMsgParentNotify unless kExStyleNoParentNotify. Visible only with
// kStyleVisible. Null when the class is unknown.
Window createWindow(uint32_t exStyle, const std::string& className, const char* text, uint32_t style,
                    int32_t x, int32_t y, int32_t width, int32_t height, Window parent, Menu menu,
                    void* createParam);

// Sends kMsgDestroy to the window then its children (deepest last), hides
// it, gives away focus, capture and activation, drops its queued messages
// and frees it. The handle is invalid afterwards.
bool destroyWindow(Window window);

// True while the handle names a living window of this process.
bool isWindow(Window window);

uint32_t windowStyle(Window window);
uint32_t windowExStyle(Window window);
// Replaces the style bits (no frame redraw; call setWindowPos with kPosFrameChanged).
uint32_t setWindowStyle(Window window, uint32_t style);

Window parentWindow(Window window);

// z order among siblings. Relations for relatedWindow.
inline constexpr int kRelFirst = 0;       // topmost sibling
inline constexpr int kRelLast = 1;        // bottommost sibling
inline constexpr int kRelNext = 2;        // the sibling below
inline constexpr int kRelPrevious = 3;    // the sibling above
inline constexpr int kRelOwner = 4;
inline constexpr int kRelChild = 5;       // topmost child
Window relatedWindow(Window window, int relation);
// Topmost child of a parent (null parent: topmost top-level window).
Window topChild(Window parent);
std::vector<Window> childWindows(Window parent);  // top to bottom
std::vector<Window> topLevelWindows();            // top to bottom

// Window rectangle in screen coordinates.
Rect windowRect(Window window);
// Window rectangle in its parent's client coordinates (screen for top-level).
Rect windowRectInParent(Window window);
// {0, 0, client width, client height}.
Rect clientRect(Window window);
// Client rectangle in screen coordinates.
Rect clientRectOnScreen(Window window);
// Grows a client rectangle to the window rectangle of a window with that
// style (and a menu bar when hasMenu).
Rect clientToWindowRect(const Rect& client, uint32_t style, bool hasMenu);

// setWindowPos flags.
inline constexpr uint32_t kPosNoSize = 0x0001;
inline constexpr uint32_t kPosNoMove = 0x0002;
inline constexpr uint32_t kPosNoZOrder = 0x0004;
inline constexpr uint32_t kPosNoRedraw = 0x0008;
inline constexpr uint32_t kPosNoActivate = 0x0010;
inline constexpr uint32_t kPosFrameChanged = 0x0020;
inline constexpr uint32_t kPosShowWindow = 0x0040;
inline constexpr uint32_t kPosHideWindow = 0x0080;
inline constexpr uint32_t kPosToBottom = 0x10000000;  // ignore insertAfter: bottom of the z order

// Moves, sizes, restacks (insertAfter null = top of the siblings, else
// directly below insertAfter) and shows or hides. Sends
// kMsgWindowPosChanging (whose handler may add flags), applies, sends
// kMsgWindowPosChanged (default processing sends kMsgMove / kMsgSize),
// invalidates what was uncovered and, unless kPosNoRedraw, the moved window.
bool setWindowPos(Window window, Window insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags);
bool moveWindow(Window window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
// Puts the window on top of its siblings (and activates a top-level one).
bool bringWindowToTop(Window window);

// showWindow commands.
inline constexpr int kShowHide = 0;
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinimized = 2;
inline constexpr int kShowMaximized = 3;
inline constexpr int kShowNoActivate = 4;
inline constexpr int kShow = 5;
inline constexpr int kShowMinimize = 6;
inline constexpr int kShowMinNoActive = 7;
inline constexpr int kShowNA = 8;
inline constexpr int kShowRestore = 9;

// Shows, hides, minimises, maximises or restores; returns whether the
// window was visible before. Minimising a child makes it an icon-sized
// window at the bottom left of the parent; restoring brings back the rectangle
// it had. Sends kMsgShowWindow, kMsgGetMinMaxInfo (maximise) and kMsgSize.
bool showWindow(Window window, int command);
// The window and all its parents have kStyleVisible.
bool isWindowVisible(Window window);
bool isMinimized(Window window);
bool isMaximized(Window window);
bool enableWindow(Window window, bool enable);
bool isWindowEnabled(Window window);

// Keyboard focus: sends kMsgKillFocus to the old and kMsgSetFocus to the
// new window; returns the previous focus window.
Window setFocus(Window window);
Window focusWindow();

// Mouse capture: while set, every client mouse message goes to the window,
// wherever the pointer is. Returns the previous capture window.
Window setCapture(Window window);
bool releaseCapture();
Window captureWindow();

// Activation of top-level windows. The application as a whole is active
// while the backend has the input focus (SDL window focus; headless
// injectFocus); becoming active or inactive sends kMsgActivateApp, then
// kMsgNcActivate and kMsgActivate to the active top-level window (whose
// default processing gives it the focus).
Window setActiveWindow(Window window);
Window activeWindow();
bool setForegroundWindow(Window window);
Window foregroundWindow();
bool applicationHasFocus();
// The popup owned by the window that was active last (the window itself
// when it owns none).
Window lastActivePopup(Window window);

bool setWindowText(Window window, const char* text);
std::string windowText(Window window);

// Coordinates.
Point clientToScreen(Window window, Point p);
Point screenToClient(Window window, Point p);
// From one window's client coordinates to another's (null: the screen).
Point mapWindowPoint(Window from, Window to, Point p);
// Deepest visible, enabled window under a screen point (null: none).
Window windowFromPoint(Point screen);
// The child of parent under a point in the parent's client coordinates.
Window childWindowFromPoint(Window parent, Point client);

// Finds a top-level window by class name (null: any) and text (null: any).
// When no window of this process matches and a class name is given, another
// running instance of the program that has a top-level window of that class
// is looked for: the answer is then a stand-in handle whose operations reach
// that instance (lastActivePopup gives the stand-in, isMinimized answers true,
// sending it kMsgSysCommand kScRestore restores the other instance's window and
// bringWindowToTop / setForegroundWindow raise it). No other operation does
// anything on a stand-in.
Window findWindow(const char* className, const char* text);

// Extra words of the window's class (index 0 .. windowExtraWords - 1) and
// the free user-data word. Setters return the previous value; out-of-range
// indices read 0 and change nothing.
std::intptr_t getWindowWord(Window window, int index);
std::intptr_t setWindowWord(Window window, int index, std::intptr_t value);
std::intptr_t getWindowUserData(Window window);
std::intptr_t setWindowUserData(Window window, std::intptr_t value);
// The window procedure (replaced procedures get every message from then on).
WindowProc windowProc(Window window);
WindowProc setWindowProc(Window window, WindowProc proc);

// Slot for the drawing layer's per-window data (e.g. its draw context).
// `release`, when set, is called with the data when the window is destroyed.
void setWindowGfxData(Window window, void* data, void (*release)(void*));
void* windowGfxData(Window window);

// ---------------------------------------------------------------------------
// Update regions and painting

// Adds the rectangle (client coordinates; null: the whole client area) to
// the update region; `erase` marks the region for background erasing.
bool invalidateRect(Window window, const Rect* rect, bool erase);
// Removes the rectangle (null: everything) from the update region.
bool validateRect(Window window, const Rect* rect);
// Sends kMsgPaint at once when the update region is not empty.
bool updateWindow(Window window);
// Bounding box of the update region (client coordinates); false when empty.
// With `erase` and a pending erase, erases now (kMsgEraseBackground).
bool getUpdateRect(Window window, Rect* out, bool erase);
// The update region as disjoint rectangles in client coordinates.
std::vector<Rect> updateRects(Window window);
// The update region itself (client coordinates; region.h), null for a
// destroyed window. Valid until the window's region next changes.
class Region;
const Region* updateRegion(Window window);
// Whether the update region is marked for erasing.
bool updateNeedsErase(Window window);

// redrawWindow flags.
inline constexpr uint32_t kRedrawInvalidate = 0x0001;
inline constexpr uint32_t kRedrawInternalPaint = 0x0002;
inline constexpr uint32_t kRedrawErase = 0x0004;
inline constexpr uint32_t kRedrawValidate = 0x0008;
inline constexpr uint32_t kRedrawNoInternalPaint = 0x0010;
inline constexpr uint32_t kRedrawNoErase = 0x0020;
inline constexpr uint32_t kRedrawNoChildren = 0x0040;
inline constexpr uint32_t kRedrawAllChildren = 0x0080;
inline constexpr uint32_t kRedrawUpdateNow = 0x0100;
inline constexpr uint32_t kRedrawEraseNow = 0x0200;
inline constexpr uint32_t kRedrawFrame = 0x0400;
inline constexpr uint32_t kRedrawNoFrame = 0x0800;

// Invalidates or validates (rect null: the whole client area), with the
// children when kRedrawAllChildren (or for windows without
// kStyleClipChildren), and with kRedrawUpdateNow paints at once (erase
// first, then kMsgPaint, window before children); kRedrawEraseNow erases at
// once without painting. kRedrawInternalPaint makes a paint message due
// even when the update region is empty.
bool redrawWindow(Window window, const Rect* rect, uint32_t flags);

struct PaintInfo {
    DrawContext dc = nullptr;  // from the drawing layer's provider, null without one
    bool erase = false;        // the background still needs erasing (erase message returned 0)
    Rect paint;                // bounding box of the area to paint, client coordinates
    std::vector<Rect> rects;   // that area as disjoint rectangles, client coordinates
};

// Takes the update region for painting: clears the region (and the paint
// message that was due), and when it was marked for erasing clears the mark
// first, then sends kMsgEraseBackground with the draw context.
bool beginPaint(Window window, PaintInfo& info);
void endPaint(Window window, const PaintInfo& info);

// The parts of the window's client area (screen coordinates) that are
// visible: inside every parent's client area and not covered by siblings
// above it (kStyleClipSiblings) or children (kStyleClipChildren). What the
// drawing layer may touch of the virtual screen for this window.
std::vector<Rect> visibleClientRects(Window window);

// The drawing layer installs a provider to make draw contexts for painting
// and erasing (clip: the given rectangles in client coordinates).
class DrawContextProvider {
public:
    virtual ~DrawContextProvider() = default;
    virtual DrawContext beginWindowPaint(Window window, const std::vector<Rect>& clip) = 0;
    virtual void endWindowPaint(Window window, DrawContext dc) = 0;
};
void setDrawContextProvider(DrawContextProvider* provider);

// ---------------------------------------------------------------------------
// Menus

// Item flags.
inline constexpr uint32_t kMenuString = 0x0000;
inline constexpr uint32_t kMenuEnabled = 0x0000;
inline constexpr uint32_t kMenuGrayed = 0x0001;
inline constexpr uint32_t kMenuDisabled = 0x0002;
inline constexpr uint32_t kMenuChecked = 0x0008;
inline constexpr uint32_t kMenuPopup = 0x0010;       // the id argument is a Menu (the item owns it)
inline constexpr uint32_t kMenuSeparator = 0x0800;
inline constexpr uint32_t kMenuStateMask = kMenuGrayed | kMenuDisabled | kMenuChecked;

Menu createMenu();       // a menu bar
Menu createPopupMenu();  // a drop-down / context menu
// Destroys the menu and its submenus. False for an unknown handle.
bool destroyMenu(Menu menu);
bool isMenu(Menu menu);

// Inserts before `position` (count or -1: append). `idOrSubmenu` is the
// command id (16 bits) or, with kMenuPopup, the submenu handle cast to an
// integer. Text is ignored for separators.
bool insertMenuItem(Menu menu, int position, uint32_t flags, std::uintptr_t idOrSubmenu, const char* text);
bool appendMenuItem(Menu menu, uint32_t flags, std::uintptr_t idOrSubmenu, const char* text);
// Deletes the item (destroying its submenu).
bool deleteMenuItem(Menu menu, int position);
// Removes the item without destroying its submenu.
bool removeMenuItem(Menu menu, int position);
// Replaces flags, id or submenu and text of the item.
bool modifyMenuItem(Menu menu, int position, uint32_t flags, std::uintptr_t idOrSubmenu, const char* text);
// Previous check state (kMenuChecked or 0), -1 for a bad position.
int checkMenuItem(Menu menu, int position, bool checked);
// `state` kMenuEnabled, kMenuGrayed or kMenuDisabled; returns the previous
// one, -1 for a bad position.
int enableMenuItem(Menu menu, int position, uint32_t state);
// Flags of the item (state bits, kMenuPopup, kMenuSeparator); 0xFFFFFFFF for
// a bad position.
uint32_t menuItemState(Menu menu, int position);
// Command id; -1 for a submenu item or a bad position; 0 for a separator.
int menuItemId(Menu menu, int position);
// Position of the first item (searched depth first in submenus too when
// `deep`) with that command id in `menu`, -1 when none. With deep, `owner`
// receives the menu holding it.
int findMenuItem(Menu menu, uint32_t id, bool deep = false, Menu* owner = nullptr);
// Text of the item ("" for separators and bad positions).
std::string menuItemText(Menu menu, int position);
Menu subMenu(Menu menu, int position);
// -1 for an unknown handle.
int menuItemCount(Menu menu);

// Menu bar of a window (drawn only for top-level windows that are not popups).
bool setMenu(Window window, Menu menu);
Menu windowMenu(Window window);
bool drawMenuBar(Window window);

// The window's system menu (a copy it owns, made from the standard one on
// first use). With revert the copy is thrown away and null returned; the next
// call makes a fresh copy. Standard items: "&Restore" kScRestore, "&Move"
// kScMove, "&Size" kScSize, "Mi&nimize" kScMinimize, "Ma&ximize"
// kScMaximize, separator, "&Close\tAlt+F4" kScClose.
Menu systemMenu(Window window, bool revert);

// trackPopupMenu flags.
inline constexpr uint32_t kTrackLeftAlign = 0x0000;
inline constexpr uint32_t kTrackRightButton = 0x0002;
inline constexpr uint32_t kTrackReturnCommand = 0x0100;

// Shows the popup at a screen point and waits for the choice. The chosen
// command reaches `owner` as kMsgCommand (wParam the id, lParam 0), posted,
// unless kTrackReturnCommand, in which case the id is returned instead. Returns
// nonzero on a choice. Headless: the answer is taken from the popup-answer
// queue (headless.h; cancelled when empty). SDL: the items are offered as
// the buttons of a message box.
int trackPopupMenu(Menu menu, uint32_t flags, int32_t x, int32_t y, Window owner);

// ---------------------------------------------------------------------------
// Message box

inline constexpr uint32_t kBoxOk = 0x0000;
inline constexpr uint32_t kBoxOkCancel = 0x0001;
inline constexpr uint32_t kBoxAbortRetryIgnore = 0x0002;
inline constexpr uint32_t kBoxYesNoCancel = 0x0003;
inline constexpr uint32_t kBoxYesNo = 0x0004;
inline constexpr uint32_t kBoxRetryCancel = 0x0005;
inline constexpr uint32_t kBoxButtonsMask = 0x000F;
inline constexpr uint32_t kBoxIconStop = 0x0010;
inline constexpr uint32_t kBoxIconQuestion = 0x0020;
inline constexpr uint32_t kBoxIconWarning = 0x0030;
inline constexpr uint32_t kBoxIconInfo = 0x0040;
inline constexpr uint32_t kBoxIconMask = 0x00F0;
inline constexpr uint32_t kBoxDefault2 = 0x0100;  // second button is the default
inline constexpr uint32_t kBoxDefault3 = 0x0200;
inline constexpr uint32_t kBoxDefaultMask = 0x0F00;
inline constexpr uint32_t kBoxSystemModal = 0x1000;
inline constexpr uint32_t kBoxTaskModal = 0x2000;

// Button ids returned.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// Shows a modal message box and returns the id of the button pressed.
// Enter presses the default button (the first unless kBoxDefault2/3);
// Escape gives kIdCancel when the set has Cancel, kIdOk for a lone OK and
// otherwise nothing. `title` null: "Error". The texts are code page 1252.
int messageBox(Window owner, const char* text, const char* title, uint32_t flags);

// ---------------------------------------------------------------------------
// Cursors and icons

// Standard cursors.
inline constexpr int kCursorArrow = 32512;
inline constexpr int kCursorIBeam = 32513;
inline constexpr int kCursorWait = 32514;
inline constexpr int kCursorCross = 32515;

// A standard cursor (shared; never destroyed). Unknown numbers give null.
Cursor loadSystemCursor(int which);
// Makes a cursor from the data of a "CURSOR" resource (a hot spot x, y as two
// little-endian 16-bit words, then a 1-bit device-independent bitmap of
// twice the cursor's height: XOR mask then AND mask). `number` is kept for
// cursorNumber. Null for malformed data.
Cursor createCursorFromResource(const uint8_t* data, size_t size, int number);
bool destroyCursor(Cursor cursor);
// Shows the cursor (null hides it); returns the previous one.
Cursor setCursor(Cursor cursor);
Cursor currentCursor();
// The standard cursor number (kCursor*) or the resource number it was made
// with; 0 for null.
int cursorNumber(Cursor cursor);
bool isSystemCursor(Cursor cursor);
// Hot spot and size of a cursor.
Point cursorHotSpot(Cursor cursor);

// Standard icons.
inline constexpr int kIconApplication = 32512;
inline constexpr int kIconQuestion = 32514;

Icon loadSystemIcon(int which);
// Makes an icon from the data of an "ICON" resource (a device-independent
// bitmap of twice the icon's height: colour image then AND mask). Null for
// malformed data.
Icon createIconFromResource(const uint8_t* data, size_t size, int width, int height);
bool destroyIcon(Icon icon);
bool isSystemIcon(Icon icon);
// Width and height of the icon, and its pixels as top-down rows of
// 0xAARRGGBB (alpha 0 transparent, 255 opaque), for drawing.
Point iconSize(Icon icon);
bool iconPixels(Icon icon, std::vector<uint32_t>& argb);
// Sets the window's icons (large, small); shown by the SDL backend for the
// top-level window.
void setWindowIcons(Window window, Icon large, Icon small);

// ---------------------------------------------------------------------------
// Keyboard and mouse state

// Virtual keys.
inline constexpr int kVkLButton = 0x01;
inline constexpr int kVkRButton = 0x02;
inline constexpr int kVkMButton = 0x04;
inline constexpr int kVkBack = 0x08;
inline constexpr int kVkTab = 0x09;
inline constexpr int kVkClear = 0x0C;
inline constexpr int kVkReturn = 0x0D;
inline constexpr int kVkShift = 0x10;
inline constexpr int kVkControl = 0x11;
inline constexpr int kVkAlt = 0x12;
inline constexpr int kVkPause = 0x13;
inline constexpr int kVkCapsLock = 0x14;
inline constexpr int kVkEscape = 0x1B;
inline constexpr int kVkSpace = 0x20;
inline constexpr int kVkPageUp = 0x21;
inline constexpr int kVkPageDown = 0x22;
inline constexpr int kVkEnd = 0x23;
inline constexpr int kVkHome = 0x24;
inline constexpr int kVkLeft = 0x25;
inline constexpr int kVkUp = 0x26;
inline constexpr int kVkRight = 0x27;
inline constexpr int kVkDown = 0x28;
inline constexpr int kVkSelect = 0x29;
inline constexpr int kVkPrint = 0x2A;
inline constexpr int kVkExecute = 0x2B;
inline constexpr int kVkPrintScreen = 0x2C;
inline constexpr int kVkInsert = 0x2D;
inline constexpr int kVkDelete = 0x2E;
inline constexpr int kVkHelp = 0x2F;
inline constexpr int kVk0 = 0x30;  // '0'..'9' are 0x30..0x39
inline constexpr int kVkA = 0x41;  // 'A'..'Z' are 0x41..0x5A
inline constexpr int kVkLeftWin = 0x5B;
inline constexpr int kVkRightWin = 0x5C;
inline constexpr int kVkApps = 0x5D;
inline constexpr int kVkNumpad0 = 0x60;  // ..0x69 numpad 9
inline constexpr int kVkMultiply = 0x6A;
inline constexpr int kVkAdd = 0x6B;
inline constexpr int kVkSeparator = 0x6C;
inline constexpr int kVkSubtract = 0x6D;
inline constexpr int kVkDecimal = 0x6E;
inline constexpr int kVkDivide = 0x6F;
inline constexpr int kVkF1 = 0x70;  // ..0x87 F24
inline constexpr int kVkF4 = 0x73;
inline constexpr int kVkF5 = 0x74;
inline constexpr int kVkF10 = 0x79;
inline constexpr int kVkF11 = 0x7A;
inline constexpr int kVkF12 = 0x7B;
inline constexpr int kVkF24 = 0x87;
inline constexpr int kVkNumLock = 0x90;
inline constexpr int kVkScrollLock = 0x91;
inline constexpr int kVkLeftShift = 0xA0;
inline constexpr int kVkRightShift = 0xA1;
inline constexpr int kVkLeftControl = 0xA2;
inline constexpr int kVkRightControl = 0xA3;
inline constexpr int kVkLeftAlt = 0xA4;
inline constexpr int kVkRightAlt = 0xA5;
inline constexpr int kVkOem1 = 0xBA;       // ;:
inline constexpr int kVkOemPlus = 0xBB;    // =+
inline constexpr int kVkOemComma = 0xBC;   // ,<
inline constexpr int kVkOemMinus = 0xBD;   // -_
inline constexpr int kVkOemPeriod = 0xBE;  // .>
inline constexpr int kVkOem2 = 0xBF;       // /?
inline constexpr int kVkOem3 = 0xC0;       // `~
inline constexpr int kVkOem4 = 0xDB;       // [{
inline constexpr int kVkOem5 = 0xDC;       // \|
inline constexpr int kVkOem6 = 0xDD;       // ]}
inline constexpr int kVkOem7 = 0xDE;       // '"
inline constexpr int kVkOem102 = 0xE2;     // the extra key beside left Shift

// Set-1 scan codes the framework tells keys apart by.
inline constexpr uint32_t kScanEscape = 1;
inline constexpr uint32_t kScanBackspace = 14;
inline constexpr uint32_t kScanTab = 15;
inline constexpr uint32_t kScanEnter = 28;

// State of a virtual key at this moment (the generic Shift, Control and
// Alt keys are down when either side is; the mouse buttons are kVk*Button):
// bit 0x8000 down.
int16_t asyncKeyState(int virtualKey);
inline bool isKeyDown(int virtualKey) { return (asyncKeyState(virtualKey) & 0x8000) != 0; }
// State of a virtual key as of the last key message taken off the queue
// (what translateMessage uses): bit 0x8000 down, bit 1 toggled.
int16_t keyState(int virtualKey);
// Toggle state of Num Lock, Caps Lock and Scroll Lock (other keys false).
bool isKeyToggled(int virtualKey);

// The unshifted character a virtual key types in the current layout (capital
// letters for the letter keys, 0x0D Enter, 0x08 Backspace, 0x09 Tab, 0x1B
// Escape), 0 for keys that type none (numpad digits included: they depend on
// Num Lock).
uint8_t keyToChar(int virtualKey);
// Which key types a code page 1252 character: low byte the virtual key, high
// byte bit 0 Shift needed, bit 1 Control needed; -1 (0xFFFF) when no key types it.
int16_t charToKey(uint8_t ch);
// The character a key gives with the given modifier state, 0 for none;
// what translateMessage uses.
uint8_t keyCharacter(int virtualKey, bool shift, bool control, bool capsLock, bool numLock);

// Pointer position in screen coordinates.
Point cursorPosition();

// ---------------------------------------------------------------------------
// Screen

// Indices of systemMetric. The decoration metrics are fixed: border 1,
// dialog frame 3, sizing frame 4, caption 19, menu bar 19, icons 32 and 16.
inline constexpr int kMetricScreenWidth = 0;
inline constexpr int kMetricScreenHeight = 1;
inline constexpr int kMetricCaptionHeight = 4;
inline constexpr int kMetricBorderWidth = 5;
inline constexpr int kMetricBorderHeight = 6;
inline constexpr int kMetricDialogFrameWidth = 7;
inline constexpr int kMetricDialogFrameHeight = 8;
inline constexpr int kMetricIconWidth = 11;
inline constexpr int kMetricIconHeight = 12;
inline constexpr int kMetricMenuHeight = 15;
inline constexpr int kMetricFrameWidth = 32;
inline constexpr int kMetricFrameHeight = 33;
inline constexpr int kMetricSmallIconWidth = 49;
inline constexpr int kMetricSmallIconHeight = 50;

// The screen is the virtual screen (backend.h); unknown indices give 0.
int systemMetric(int index);
// The emulated display: one plane of 8 bits per pixel.
inline int screenBitsPerPixel() { return 8; }
inline int screenPlanes() { return 1; }

// ---------------------------------------------------------------------------
// Clock

// Milliseconds since an arbitrary start, wrapping at 2^32. Headless: the
// virtual clock (headless.h).
uint32_t milliseconds();

}  // namespace platform
