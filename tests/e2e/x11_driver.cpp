/*
 * Finds another process's window on the X server, sends it input and close requests, and reads
 * back its place and pixels. Xlib is loaded at run time: the constructor fills a table of function
 * pointers and then opens the display, and the other driver methods call through that table. The
 * display pointer is set last, so it also marks a usable driver; without it the methods return 0,
 * false or an empty result, or do nothing. Window ids come from the two searches, with 0 for not
 * found, and go into the remaining calls. WindowTurn stands apart: a file lock by which processes
 * take turns.
 */
#include "e2e/x11_driver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "e2e/process.h"

namespace e2e {

// The types must match Xlib's own prototypes by hand, because the addresses come from dlsym and
// the compiler cannot check them against the library. A new entry here also needs its bind call in
// the constructor.
struct X11Driver::Api {
    Display* (*openDisplay)(const char*);
    int (*closeDisplay)(Display*);
    Window (*defaultRootWindow)(Display*);
    Status (*queryTree)(Display*, Window, Window*, Window*, Window**, unsigned int*);
    int (*free)(void*);
    Atom (*internAtom)(Display*, const char*, Bool);
    int (*getWindowProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                             unsigned long*, unsigned long*, unsigned char**);
    Status (*getWindowAttributes)(Display*, Window, XWindowAttributes*);
    int (*setInputFocus)(Display*, Window, int, Time);
    KeyCode (*keysymToKeycode)(Display*, KeySym);
    Status (*sendEvent)(Display*, Window, Bool, long, XEvent*);
    int (*flush)(Display*);
    int (*sync)(Display*, Bool);
    XImage* (*getImage)(Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int);
    XErrorHandler (*setErrorHandler)(XErrorHandler);
    int (*displayKeycodes)(Display*, int*, int*);
    KeySym* (*getKeyboardMapping)(Display*, KeyCode, int, int*);
    int (*changeKeyboardMapping)(Display*, int, int, KeySym*, int);
    Bool (*translateCoordinates)(Display*, Window, Window, int, int, int*, int*, Window*);
};

namespace {

// Windows may vanish between a query and its use: ignore protocol errors.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// F is deduced as the function type from the field passed in, so one template serves the whole
// table. A missing symbol leaves a null pointer and returns false.
template <class F>
bool bind(void* lib, const char* name, F*& out) {
    out = reinterpret_cast<F*>(dlsym(lib, name));
    return out != nullptr;
}

}  // namespace

// Each failure leaves a message in error_ and returns before display_ is set, which is what the
// other methods test.
X11Driver::X11Driver() {
    lib_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib_) {
        error_ = "libX11.so.6 not found";
        return;
    }
    api_ = new Api();
    // The && chain stops at the first missing name and leaves the later entries null, so a partly
    // filled table must not be used.
    bool all = bind(lib_, "XOpenDisplay", api_->openDisplay) &&
               bind(lib_, "XCloseDisplay", api_->closeDisplay) &&
               bind(lib_, "XDefaultRootWindow", api_->defaultRootWindow) &&
               bind(lib_, "XQueryTree", api_->queryTree) && bind(lib_, "XFree", api_->free) &&
               bind(lib_, "XInternAtom", api_->internAtom) &&
               bind(lib_, "XGetWindowProperty", api_->getWindowProperty) &&
               bind(lib_, "XGetWindowAttributes", api_->getWindowAttributes) &&
               bind(lib_, "XSetInputFocus", api_->setInputFocus) &&
               bind(lib_, "XKeysymToKeycode", api_->keysymToKeycode) &&
               bind(lib_, "XSendEvent", api_->sendEvent) && bind(lib_, "XFlush", api_->flush) &&
               bind(lib_, "XSync", api_->sync) && bind(lib_, "XGetImage", api_->getImage) &&
               bind(lib_, "XSetErrorHandler", api_->setErrorHandler) &&
               bind(lib_, "XDisplayKeycodes", api_->displayKeycodes) &&
               bind(lib_, "XGetKeyboardMapping", api_->getKeyboardMapping) &&
               bind(lib_, "XChangeKeyboardMapping", api_->changeKeyboardMapping) &&
               bind(lib_, "XTranslateCoordinates", api_->translateCoordinates);
    if (!all) {
        error_ = "libX11 lacks a function";
        return;
    }
    // A null name makes Xlib take the display from the DISPLAY environment variable.
    Display* d = api_->openDisplay(nullptr);
    if (!d) {
        error_ = "cannot open the display";
        return;
    }
    // Xlib's default handler ends the process on a protocol error. The handler is process-wide,
    // not tied to this display.
    api_->setErrorHandler(ignoreErrors);
    display_ = d;
}

// The order matters: closing the display calls code inside the library through the table, so the
// table goes after it and the library last.
X11Driver::~X11Driver() {
    if (display_) api_->closeDisplay(static_cast<Display*>(display_));
    delete api_;
    if (lib_) dlclose(lib_);
}

WindowTurn::~WindowTurn() {
    if (fd_ >= 0) close(fd_);
}

// Blocks until no other holder has the lock, which then lasts until the destructor closes the
// descriptor. O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor and
// holding the lock on. A repeated call reuses the open descriptor.
bool WindowTurn::take() {
    if (fd_ < 0) fd_ = open("/tmp/brumelos-e2e-sdl.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    return fd_ >= 0 && flock(fd_, LOCK_EX) == 0;
}

// Polls up to 500 times with 20 ms pauses, so about 10 seconds, and gives up early if the process
// ends. Returns 0 when no window turned up.
unsigned long X11Driver::waitForWindowOf(Process& game) {
    unsigned long w = 0;
    for (int i = 0; i < 500 && !w && game.running(); ++i) {
        w = findWindowOfPid(game.pid());
        if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return w;
}

unsigned long X11Driver::findWindowOfPid(long pid) {
    if (!display_) return 0;
    Display* d = static_cast<Display*>(display_);
    // True means look up without creating: None says no client has ever named this property, so no
    // window can carry it.
    const Atom pidAtom = api_->internAtom(d, "_NET_WM_PID", True);
    if (pidAtom == None) return 0;
    std::vector<Window> todo = {api_->defaultRootWindow(d)};
    // Breadth first, one level of the window tree a round: the root's children, then
    // grandchildren, then great-grandchildren. Window managers often wrap a program's window in a
    // frame, so it need not be a direct child of the root.
    for (int depth = 0; depth < 3 && !todo.empty(); ++depth) {
        std::vector<Window> next;
        for (Window w : todo) {
            Window root = 0, parent = 0;
            Window* kids = nullptr;
            unsigned int n = 0;
            if (!api_->queryTree(d, w, &root, &parent, &kids, &n)) continue;
            for (unsigned int i = 0; i < n; ++i) {
                Atom type = None;
                int format = 0;
                unsigned long items = 0, after = 0;
                unsigned char* prop = nullptr;
                if (api_->getWindowProperty(d, kids[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                            &format, &items, &after, &prop) == Success &&
                    prop) {
                    // Xlib hands over 32-bit format items as an array of long, even where long has
                    // 64 bits, hence the cast. The value -1 stands for a property of another
                    // shape.
                    long value = items == 1 && format == 32 ? *reinterpret_cast<long*>(prop) : -1;
                    api_->free(prop);
                    XWindowAttributes attrs;
                    if (value == pid && api_->getWindowAttributes(d, kids[i], &attrs) &&
                        attrs.map_state == IsViewable) {
                        Window found = kids[i];
                        // The child list belongs to the caller, so this early return frees it just
                        // as the normal path does.
                        api_->free(kids);
                        return found;
                    }
                }
                // A window that did not qualify, even one with the right pid that is not viewable
                // yet, still has its children searched next round.
                next.push_back(kids[i]);
            }
            if (kids) api_->free(kids);
        }
        todo.swap(next);
    }
    return 0;
}

// The same three-level search as findWindowOfPid, matching the exact title in either the old or
// the newer name property.
unsigned long X11Driver::findWindowNamed(const std::string& title) {
    if (!display_) return 0;
    Display* d = static_cast<Display*>(display_);
    const Atom names[] = {XA_WM_NAME, api_->internAtom(d, "_NET_WM_NAME", True)};
    std::vector<Window> todo = {api_->defaultRootWindow(d)};
    for (int depth = 0; depth < 3 && !todo.empty(); ++depth) {
        std::vector<Window> next;
        for (Window w : todo) {
            Window root = 0, parent = 0;
            Window* kids = nullptr;
            unsigned int n = 0;
            if (!api_->queryTree(d, w, &root, &parent, &kids, &n)) continue;
            for (unsigned int i = 0; i < n; ++i) {
                bool named = false;
                for (Atom name : names) {
                    if (name == None || named) continue;
                    Atom type = None;
                    int format = 0;
                    unsigned long items = 0, after = 0;
                    unsigned char* prop = nullptr;
                    // The length counts 32-bit units, so 256 reads at most 1024 bytes of title.
                    if (api_->getWindowProperty(d, kids[i], name, 0, 256, False, AnyPropertyType, &type, &format,
                                                &items, &after, &prop) == Success &&
                        prop) {
                        // Format 8 means bytes, and items is their count, so the comparison covers
                        // the full length and not just a prefix.
                        named = format == 8 && std::string(reinterpret_cast<char*>(prop), items) == title;
                        api_->free(prop);
                    }
                }
                XWindowAttributes attrs;
                if (named && api_->getWindowAttributes(d, kids[i], &attrs) && attrs.map_state == IsViewable) {
                    const Window found = kids[i];
                    api_->free(kids);
                    return found;
                }
                next.push_back(kids[i]);
            }
            if (kids) api_->free(kids);
        }
        todo.swap(next);
    }
    return 0;
}

bool X11Driver::screenRect(unsigned long window, int* x, int* y, int* width, int* height) {
    if (!display_) return false;
    Display* d = static_cast<Display*>(display_);
    Window child = 0;
    // The window's own corner (0, 0) translated to root coordinates gives its place on the screen,
    // whatever frames lie between. The size is asked first, so x and y stay untouched if that
    // fails.
    return windowSize(window, width, height) &&
           api_->translateCoordinates(d, window, api_->defaultRootWindow(d), 0, 0, x, y, &child);
}

bool X11Driver::windowSize(unsigned long window, int* width, int* height) {
    if (!display_) return false;
    XWindowAttributes attrs;
    if (!api_->getWindowAttributes(static_cast<Display*>(display_), window, &attrs)) return false;
    *width = attrs.width;
    *height = attrs.height;
    return true;
}

void X11Driver::focus(unsigned long window) {
    if (!display_) return;
    Display* d = static_cast<Display*>(display_);
    api_->setInputFocus(d, window, RevertToParent, CurrentTime);
    api_->flush(d);
}

// Gives a keysym a keycode of its own, so that text can be typed whatever the keyboard layout.
// Returns 0 if no keycode is free.
unsigned X11Driver::mapSpareKey(unsigned long keysym) {
    if (!display_) return 0;
    Display* d = static_cast<Display*>(display_);
    int lo = 0, hi = 0;
    api_->displayKeycodes(d, &lo, &hi);
    int per = 0;
    KeySym* map = api_->getKeyboardMapping(d, static_cast<KeyCode>(lo), hi - lo + 1, &per);
    if (!map) return 0;
    unsigned found = 0;
    // Searches from the top for a keycode whose entries are all empty. The map holds `per` keysyms
    // a keycode: with lo 8 and per 7, code 10 owns entries 14 to 20. Skipping lastMapped_ makes
    // two calls in a row give different keycodes, even if the first was cleared in between.
    for (int code = hi; code >= lo && !found; --code) {
        bool empty = true;
        for (int k = 0; k < per; ++k) empty = empty && map[(code - lo) * per + k] == NoSymbol;
        if (empty && code != lastMapped_) found = static_cast<unsigned>(code);
    }
    api_->free(map);
    if (!found) return 0;
    KeySym sym = keysym;
    api_->changeKeyboardMapping(d, static_cast<int>(found), 1, &sym, 1);
    // Waits until the server has handled the new mapping, so a key sent afterwards comes behind
    // it.
    api_->sync(d, False);
    lastMapped_ = static_cast<int>(found);
    return found;
}

// Accepts 0, so a failed mapSpareKey result can be passed straight in. lastMapped_ stays as it is,
// and the next mapping therefore avoids this keycode.
void X11Driver::clearKey(unsigned keycode) {
    if (!display_ || !keycode) return;
    Display* d = static_cast<Display*>(display_);
    KeySym none = NoSymbol;
    api_->changeKeyboardMapping(d, static_cast<int>(keycode), 1, &none, 1);
    api_->sync(d, False);
}

bool X11Driver::sendKey(unsigned long window, unsigned long keysym) {
    if (!display_) return false;
    return sendKeycode(window, api_->keysymToKeycode(static_cast<Display*>(display_), keysym));
}

bool X11Driver::sendKeycode(unsigned long window, unsigned code) {
    if (!display_) return false;
    Display* d = static_cast<Display*>(display_);
    if (!code) return false;
    // A press alone would leave the key down for the receiver, so the release follows at once.
    for (int type : {KeyPress, KeyRelease}) {
        XEvent ev;
        std::memset(&ev, 0, sizeof ev);
        ev.xkey.type = type;
        ev.xkey.display = d;
        ev.xkey.window = window;
        ev.xkey.root = api_->defaultRootWindow(d);
        ev.xkey.subwindow = None;
        ev.xkey.time = CurrentTime;
        ev.xkey.x = ev.xkey.y = 1;
        ev.xkey.x_root = ev.xkey.y_root = 1;
        ev.xkey.same_screen = True;
        ev.xkey.keycode = code;
        // No modifiers are held, so the receiver looks up the key's unshifted keysym, the place
        // mapSpareKey fills.
        ev.xkey.state = 0;
        if (!api_->sendEvent(d, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &ev))
            return false;
    }
    api_->flush(d);
    return true;
}

// Returns the pixels row by row from the top left as 0xRRGGBB on the usual 24-bit visuals; the
// mask drops the unused high byte. On failure the result is empty and width and height are not
// written.
std::vector<uint32_t> X11Driver::capture(unsigned long window, int* width, int* height) {
    std::vector<uint32_t> out;
    int w = 0, h = 0;
    if (!windowSize(window, &w, &h) || w <= 0 || h <= 0) return out;
    Display* d = static_cast<Display*>(display_);
    XImage* img = api_->getImage(d, window, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                                 AllPlanes, ZPixmap);
    if (!img) return out;
    out.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(static_cast<uint32_t>(img->f.get_pixel(img, x, y)) & 0xFFFFFFu);
    // The image carries its own function pointers for reading and freeing, so neither needs an
    // entry in the table.
    img->f.destroy_image(img);
    *width = w;
    *height = h;
    return out;
}

// Asks the way a window manager's close button does, so the program can run its own shutdown. True
// means the message was sent, not that the window has closed.
bool X11Driver::requestClose(unsigned long window) {
    if (!display_) return false;
    Display* d = static_cast<Display*>(display_);
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = api_->internAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(api_->internAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    const bool sent = api_->sendEvent(d, window, False, NoEventMask, &ev) != 0;
    api_->flush(d);
    return sent;
}

// Waits for the server to process everything sent so far; False keeps events already queued.
void X11Driver::sync() {
    if (display_) api_->sync(static_cast<Display*>(display_), False);
}

}  // namespace e2e
