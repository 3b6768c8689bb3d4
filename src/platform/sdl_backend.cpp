// The SDL backend: one real window presenting the virtual screen, real
// keyboard and mouse, SDL message boxes.
//
// The virtual screen is shown scaled by the largest whole factor that fits
// the window (at least 1), nearest-neighbour, centred on black. F11 toggles
// full screen and is not passed on. Only the rectangles the drawing layer
// reported changed are converted through the display palette into the
// streaming texture.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "platform/input.h"
#include "platform/sdl_testhooks.h"
#include "platform/signals.h"
#include "platform/wm_internal.h"

namespace platform {

namespace {

constexpr uint16_t kToggleFullScreenUsage = 0x44;  // F11
constexpr uint32_t kPresentIntervalMs = 8;          // at most about 120 pictures a second while busy
constexpr uint32_t kPumpIntervalMs = 10;            // longest time idle turns go without a real pump

class SdlBackend : public Backend {
public:
    static std::unique_ptr<Backend> make() {
        auto b = std::unique_ptr<SdlBackend>(new SdlBackend);
        if (!b->open()) return nullptr;
        return b;
    }

    ~SdlBackend() override {
        for (auto& [key, c] : cursors_)
            if (c.cursor) SDL_FreeCursor(c.cursor);
        for (auto& [key, c] : systemCursors_) SDL_FreeCursor(c);
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_StopTextInput();
        // The video subsystem stays initialised for the rest of the process:
        // quitting it unloads the system libraries it opened while they still
        // hold memory of their own, and a later start would load them again.
    }

    BackendKind kind() const override { return BackendKind::Sdl; }

    void pump() override {
        // An idle wait that just timed out has asked the display server
        // already; the next look at the queue need not ask again. SDL turns
        // a termination signal into its quit event, and reads what the
        // display library has already buffered, only while pumping: a real
        // pump still runs every few milliseconds.
        const uint32_t now = systemMilliseconds();
        const bool skip = freshFromWait_ && now - lastPump_ < kPumpIntervalMs;
        freshFromWait_ = false;
        if (!skip) {
            SDL_PumpEvents();  // one trip to the display server
            lastPump_ = now;
        }
        SDL_Event ev;
        while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) handle(ev);
    }

    void waitForInput() override {
        present();
        // Wake now and then to serve requests of later instances, and for
        // the alarm.
        const uint32_t wait = waitLimit(100, systemMilliseconds());
        SDL_Event ev;
        if (SDL_WaitEventTimeout(&ev, static_cast<int>(wait))) handle(ev);
        runAlarmIfDue();
    }

    void endTurn(uint32_t maxWaitMs) override {
        const bool worked = takeWorkNote();
        const uint32_t now = systemMilliseconds();
        const uint32_t wait = waitLimit(maxWaitMs, now);
        // While turns do work the picture is shown at most every few
        // milliseconds (changes gather in the dirty rectangles meanwhile), so
        // presenting does not slow the loop; an idle turn shows what is left.
        if (!worked || now - lastPresent_ >= kPresentIntervalMs) {
            present();
            lastPresent_ = now;
        }
        if (worked || wait == 0) return;
        // An idle turn sleeps until input comes, or until the earliest time
        // something is due (waitLimit).
        SDL_Event ev;
        if (SDL_WaitEventTimeout(&ev, static_cast<int>(wait))) {
            handle(ev);
        } else {
            freshFromWait_ = true;  // the wait asked the display server last
            lastPump_ = systemMilliseconds();
        }
    }

    // Where the scaled screen goes in the window's drawable area.
    void layout() {
        int ww = 0, wh = 0;
        SDL_GetRendererOutputSize(renderer_, &ww, &wh);
        if (ww != outW_ || wh != outH_) {
            outW_ = ww;
            outH_ = wh;
            fullRedraw_ = true;
        }
        Rect s = screenRect();
        const int oldScale = scale_;
        scale_ = std::max(1, std::min(outW_ / s.width(), outH_ / s.height()));
        dest_ = SDL_Rect{(outW_ - s.width() * scale_) / 2, (outH_ - s.height() * scale_) / 2, s.width() * scale_,
                         s.height() * scale_};
        if (scale_ != oldScale && wm().cursor && !wm().cursor->system) showCursor(wm().cursor);
    }

    void present() override {
        layout();
        std::vector<Rect> dirty = dirtyScreenRects();
        if (dirty.empty() && !fullRedraw_) return;
        for (const Rect& r : dirty) {
            convert_.resize(static_cast<size_t>(r.width()) * static_cast<size_t>(r.height()));
            screenToArgb(r, convert_.data(), r.width());
            SDL_Rect sr{r.left, r.top, r.width(), r.height()};
            SDL_UpdateTexture(texture_, &sr, convert_.data(), r.width() * 4);
        }
        forgetScreenDirty();
        fullRedraw_ = false;
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &dest_);
        SDL_RenderPresent(renderer_);
    }

    uint32_t now() override { return systemMilliseconds(); }

    bool textFromTextInput() const override { return true; }

    int messageBox(const std::string& text, const std::string& title, uint32_t flags) override {
        std::vector<int> ids = boxButtons(flags);
        const int enterId = defaultBoxButton(flags);
        const int escapeId = escapeBoxButton(flags);
        std::vector<SDL_MessageBoxButtonData> buttons;
        for (int id : ids) {
            SDL_MessageBoxButtonData b{};
            b.buttonid = id;
            b.text = boxButtonText(id);
            if (id == enterId) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            if (id == escapeId) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            buttons.push_back(b);
        }
        const std::string utfText = input::cp1252ToUtf8(text);
        const std::string utfTitle = input::cp1252ToUtf8(title);
        SDL_MessageBoxData data{};
        switch (flags & kBoxIconMask) {
            case kBoxIconStop: data.flags = SDL_MESSAGEBOX_ERROR; break;
            case kBoxIconWarning: data.flags = SDL_MESSAGEBOX_WARNING; break;
            default: data.flags = SDL_MESSAGEBOX_INFORMATION; break;
        }
        data.window = boxParent();
        data.title = utfTitle.c_str();
        data.message = utfText.c_str();
        data.numbuttons = static_cast<int>(buttons.size());
        data.buttons = buttons.data();
        int pressed = -1;
        const int shown = showBox(data, &pressed);
        if (shown == kBoxCancelled) return cancelBoxButton(flags);
        if (shown != 0) {
            std::fprintf(stderr, "%s: %s\n", utfTitle.c_str(), utfText.c_str());
            return enterId;
        }
        if (pressed < 0) return escapeId ? escapeId : enterId;  // box closed by the window manager
        return pressed;
    }

    int trackPopup(const std::vector<PopupItem>& items) override {
        std::vector<std::string> texts;
        std::vector<SDL_MessageBoxButtonData> buttons;
        for (const PopupItem& it : items) {
            if (!it.enabled) continue;
            std::string t;
            for (char c : it.text) {
                if (c == '\t') break;
                if (c != '&') t.push_back(c);
            }
            texts.push_back(input::cp1252ToUtf8(t));
        }
        size_t k = 0;
        for (const PopupItem& it : items) {
            if (!it.enabled) continue;
            SDL_MessageBoxButtonData b{};
            b.buttonid = it.id;
            b.text = texts[k++].c_str();
            buttons.push_back(b);
        }
        SDL_MessageBoxButtonData cancel{};
        cancel.buttonid = -1;
        cancel.text = boxButtonText(kIdCancel);
        cancel.flags = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back(cancel);
        SDL_MessageBoxData data{};
        data.flags = SDL_MESSAGEBOX_INFORMATION;
        data.window = boxParent();
        data.title = "";
        data.message = "";
        data.numbuttons = static_cast<int>(buttons.size());
        data.buttons = buttons.data();
        int pressed = -1;
        if (showBox(data, &pressed) != 0) return -1;
        return pressed;
    }

    void showCursor(Cursor cursor) override {
        if (!cursor) {
            SDL_ShowCursor(SDL_DISABLE);
            return;
        }
        SDL_ShowCursor(SDL_ENABLE);
        SDL_Cursor* c = nullptr;
        if (cursor->system) {
            SDL_SystemCursor which = SDL_SYSTEM_CURSOR_ARROW;
            if (cursor->number == kCursorWait) which = SDL_SYSTEM_CURSOR_WAIT;
            if (cursor->number == kCursorIBeam) which = SDL_SYSTEM_CURSOR_IBEAM;
            if (cursor->number == kCursorCross) which = SDL_SYSTEM_CURSOR_CROSSHAIR;
            auto it = systemCursors_.find(which);
            if (it == systemCursors_.end()) it = systemCursors_.emplace(which, SDL_CreateSystemCursor(which)).first;
            c = it->second;
        } else {
            // Resource cursors grow with the picture, nearest-neighbour.
            const int k = std::max(1, scale_);
            auto it = cursors_.find(cursor);
            if (it != cursors_.end() && it->second.scale != k) {
                if (it->second.cursor) SDL_FreeCursor(it->second.cursor);
                cursors_.erase(it);
                it = cursors_.end();
            }
            if (it == cursors_.end()) {
                const int w = cursor->width * k, h = cursor->height * k;
                std::vector<uint32_t> big(static_cast<size_t>(w) * static_cast<size_t>(h));
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        big[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                            cursor->argb[static_cast<size_t>(y / k) * static_cast<size_t>(cursor->width) + static_cast<size_t>(x / k)];
                SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(big.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
                SDL_Cursor* made = s ? SDL_CreateColorCursor(s, cursor->hotSpot.x * k, cursor->hotSpot.y * k) : nullptr;
                if (s) SDL_FreeSurface(s);
                it = cursors_.emplace(cursor, ShownCursor{made, k}).first;
            }
            c = it->second.cursor;
        }
        if (c) SDL_SetCursor(c);
    }

    void forgetCursor(Cursor cursor) override {
        auto it = cursors_.find(cursor);
        if (it == cursors_.end()) return;
        if (it->second.cursor) {
            if (SDL_GetCursor() == it->second.cursor) SDL_SetCursor(SDL_GetDefaultCursor());
            SDL_FreeCursor(it->second.cursor);
        }
        cursors_.erase(it);
    }

    void topLevelChanged(Window) override {
        WindowObj* frame = nullptr;
        for (WindowObj* t : wm().topLevel)
            if (!t->remote && (t->style & kStyleVisible)) {
                frame = t;
                break;
            }
        if (!frame) {
            if (shown_) SDL_HideWindow(window_);
            shown_ = false;
            return;
        }
        const std::string title = input::cp1252ToUtf8(frame->text);
        if (title != title_) {
            title_ = title;
            SDL_SetWindowTitle(window_, title_.c_str());
        }
        if (frame->iconLarge && frame->iconLarge != icon_) {
            icon_ = frame->iconLarge;
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon_->argb.data(), icon_->width, icon_->height, 32,
                                                                icon_->width * 4, SDL_PIXELFORMAT_ARGB8888);
            if (s) {
                SDL_SetWindowIcon(window_, s);
                SDL_FreeSurface(s);
            }
        }
        if (!shown_) {
            SDL_ShowWindow(window_);
            shown_ = true;
            fullRedraw_ = true;
        }
        const bool sdlMinimized = (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
        const bool wmMinimized = (frame->style & kStyleMinimize) != 0;
        if (wmMinimized && !sdlMinimized) SDL_MinimizeWindow(window_);
        if (!wmMinimized && sdlMinimized) SDL_RestoreWindow(window_);
    }

    void raise(Window) override {
        if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
        SDL_RaiseWindow(window_);
    }

    bool shown() const { return shown_; }
    bool fullScreen() const {
        return coveringDisplay_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    }
    void ignoreRealFocus(bool on) { ignoreRealFocus_ = on; }
    SDL_Window* window() const { return window_; }
    void placement(int* w, int* h, int* scale, int* x, int* y) const {
        *w = outW_;
        *h = outH_;
        *scale = scale_;
        *x = dest_.x;
        *y = dest_.y;
    }

private:
    bool open() {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        // Closing the window already gives one close message; SDL's quit
        // event then stays for signals (SIGINT, SIGTERM).
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // Termination signals are the program's own (signals.h).
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr, "brumelos: cannot open the display: %s\n", SDL_GetError());
            return false;
        }
        if (!showsAnything()) {
            std::fprintf(stderr, "brumelos: cannot open the display (set DISPLAY, or use --headless)\n");
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            return false;
        }
        Rect screen = screenRect();
        int scale = 1;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            scale = std::max(1, std::min((usable.w - 16) / screen.width(), (usable.h - 48) / screen.height()));
            scale = std::min(scale, 2);
        }
        window_ = SDL_CreateWindow("brumelos", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen.width() * scale,
                                   screen.height() * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            std::fprintf(stderr, "brumelos: cannot open a window: %s\n", SDL_GetError());
            return false;
        }
        SDL_SetWindowMinimumSize(window_, screen.width() / 2, screen.height() / 2);
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            std::fprintf(stderr, "brumelos: cannot draw into the window: %s\n", SDL_GetError());
            return false;
        }
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, screen.width(),
                                     screen.height());
        if (!texture_) {
            std::fprintf(stderr, "brumelos: cannot make the screen texture: %s\n", SDL_GetError());
            return false;
        }
        markScreenDirty(screen);
        SDL_StartTextInput();
        pinLoadedLibraries();
        return true;
    }

    // The system libraries loaded so far (the display's client and GL
    // stacks) stay loaded for the rest of the process, as the video
    // subsystem does: one unloaded when a window goes would leave memory
    // the leak checker of sanitizer builds can no longer put down to it.
    static void pinLoadedLibraries() {
        std::vector<std::string> names;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* out) {
                if (info->dlpi_name && *info->dlpi_name)
                    static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
                return 0;
            },
            &names);
        for (const std::string& n : names) dlopen(n.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }

    // SDL falls back to drivers that show nothing (no display server
    // found); those are taken only when asked for by name.
    static bool showsAnything() {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver) return false;
        if (SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0) return true;
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        return asked && SDL_strcasestr(asked, driver) != nullptr;
    }

    // A box over a full-screen window could open behind it: the window is
    // windowed while the box is up. The box is modal to the game: what was
    // pressed, typed or moved in the game's window meanwhile is dropped
    // (releases stay, so no key or button is left held).
    //
    // A termination request closes the box as if cancelled (kBoxCancelled;
    // also when one is waiting already); the loop then serves it with the
    // normal shut-down. Else SDL's result (0 shown, -1 failed).
    static constexpr int kBoxCancelled = -2;
    int showBox(const SDL_MessageBoxData& data, int* pressed) {
        if (!openingChildBox()) {
            childBoxClosed();
            return kBoxCancelled;
        }
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        if (full) SDL_SetWindowFullscreen(window_, 0);
        const int r = SDL_ShowMessageBox(&data, pressed);
        if (full) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        fullRedraw_ = true;
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_KEYDOWN);
        SDL_FlushEvents(SDL_TEXTEDITING, SDL_TEXTINPUT);
        SDL_FlushEvent(SDL_MOUSEMOTION);
        SDL_FlushEvent(SDL_MOUSEBUTTONDOWN);
        SDL_FlushEvent(SDL_MOUSEWHEEL);
        return childBoxClosed() ? kBoxCancelled : r;
    }

    // The window a box is placed over: the game window while it shows.
    SDL_Window* boxParent() { return shown_ ? window_ : nullptr; }

    WindowObj* frame() {
        for (WindowObj* t : wm().topLevel)
            if (!t->remote && (t->style & kStyleVisible)) return t;
        return nullptr;
    }

    Point toScreen(int x, int y) {
        if (outW_ == 0) layout();
        // Window pixels to virtual-screen pixels (output may be high-DPI).
        int winW = 0, winH = 0;
        SDL_GetWindowSize(window_, &winW, &winH);
        const double fx = winW > 0 ? static_cast<double>(outW_) / winW : 1.0;
        const double fy = winH > 0 ? static_cast<double>(outH_) / winH : 1.0;
        const int px = static_cast<int>(x * fx), py = static_cast<int>(y * fy);
        Rect s = screenRect();
        const int scale = std::max(1, scale_);
        int sx = (px - dest_.x) / scale, sy = (py - dest_.y) / scale;
        if (px < dest_.x) sx = -1;
        if (py < dest_.y) sy = -1;
        return Point{std::clamp(sx, 0, s.right - 1), std::clamp(sy, 0, s.bottom - 1)};
    }

    void handle(const SDL_Event& ev) {
        switch (ev.type) {
            case SDL_QUIT:
                input::closeRequest();
                break;
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: input::closeRequest(); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        if (!(ignoreRealFocus_ && ev.window.windowID != 0)) input::focus(true);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        if (!(ignoreRealFocus_ && ev.window.windowID != 0)) input::focus(false);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        if (WindowObj* f = frame(); f && !(f->style & kStyleMinimize)) input::systemCommand(kScMinimize);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        if (WindowObj* f = frame(); f && (f->style & kStyleMinimize)) input::systemCommand(kScRestore);
                        fullRedraw_ = true;
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        fullRedraw_ = true;
                        present();
                        break;
                    default: break;
                }
                break;
            case SDL_MOUSEMOTION:
                input::mouseMove(toScreen(ev.motion.x, ev.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int b = -1;
                if (ev.button.button == SDL_BUTTON_LEFT) b = 0;
                if (ev.button.button == SDL_BUTTON_RIGHT) b = 1;
                if (ev.button.button == SDL_BUTTON_MIDDLE) b = 2;
                if (b >= 0)
                    input::mouseButton(b, ev.type == SDL_MOUSEBUTTONDOWN, toScreen(ev.button.x, ev.button.y), ev.button.clicks);
                break;
            }
            case SDL_MOUSEWHEEL: {
                int mx = 0, my = 0;
                SDL_GetMouseState(&mx, &my);
                input::mouseWheel(toScreen(mx, my), ev.wheel.y * 120);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const uint16_t usage = static_cast<uint16_t>(ev.key.keysym.scancode);
                if (usage == kToggleFullScreenUsage) {
                    if (ev.type == SDL_KEYDOWN && !ev.key.repeat) toggleFullScreen();
                    break;
                }
                if (const input::KeyInfo* k = input::keyByUsage(usage)) input::key(*k, ev.type == SDL_KEYDOWN);
                break;
            }
            case SDL_TEXTINPUT:
                for (unsigned char c : input::utf8ToCp1252(ev.text.text)) input::character(c);
                break;
            default:
                break;
        }
    }

    void toggleFullScreen() {
        fullRedraw_ = true;
        if (!coveringDisplay_ && windowManagerRuns()) {
            const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
            SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            return;
        }
        // Without a window manager nobody resizes the window for full
        // screen (while SDL believes it done): the window itself covers the
        // display, and gets its old place and size back.
        if (!coveringDisplay_) {
            SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
            SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
            SDL_Rect b{0, 0, windowedW_, windowedH_};
            SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &b);
            SDL_SetWindowBordered(window_, SDL_FALSE);
            SDL_SetWindowPosition(window_, b.x, b.y);
            SDL_SetWindowSize(window_, b.w, b.h);
            coveringDisplay_ = true;
        } else {
            SDL_SetWindowBordered(window_, SDL_TRUE);
            SDL_SetWindowSize(window_, windowedW_, windowedH_);
            SDL_SetWindowPosition(window_, windowedX_, windowedY_);
            coveringDisplay_ = false;
        }
    }

    // Whether a window manager looks after the window: on X11 one that
    // announces itself on the root window (the EWMH check window); other
    // systems always have one.
    bool windowManagerRuns() {
#if defined(SDL_VIDEO_DRIVER_X11)
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
            return true;
        // The display library SDL loaded, reached without linking it.
        void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (!lib) return true;
        using InternAtomFn = Atom (*)(Display*, const char*, Bool);
        using GetPropertyFn = int (*)(Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                                      unsigned long*, unsigned char**);
        using FreeFn = int (*)(void*);
        auto intern = reinterpret_cast<InternAtomFn>(dlsym(lib, "XInternAtom"));
        auto property = reinterpret_cast<GetPropertyFn>(dlsym(lib, "XGetWindowProperty"));
        auto release = reinterpret_cast<FreeFn>(dlsym(lib, "XFree"));
        bool found = true;
        if (intern && property && release) {
            Display* d = info.info.x11.display;
            const Atom check = intern(d, "_NET_SUPPORTING_WM_CHECK", True);
            found = false;
            if (check != None) {
                constexpr Atom kWindowType = 33;  // XA_WINDOW
                Atom type = None;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                if (property(d, DefaultRootWindow(d), check, 0, 1, False, kWindowType, &type, &format, &count, &after,
                             &data) == Success)
                    found = type == kWindowType && count == 1;
                if (data) release(data);
            }
        }
        dlclose(lib);
        return found;
#else
        return true;
#endif
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::vector<uint32_t> convert_;
    int outW_ = 0, outH_ = 0;
    int scale_ = 1;
    SDL_Rect dest_{0, 0, 0, 0};
    bool fullRedraw_ = true;
    bool freshFromWait_ = false;
    bool coveringDisplay_ = false;  // full screen made by covering the display (no window manager)
    int windowedX_ = 0, windowedY_ = 0, windowedW_ = 0, windowedH_ = 0;
    uint32_t lastPresent_ = 0;
    uint32_t lastPump_ = 0;
    bool ignoreRealFocus_ = false;  // tests: only pushed focus events count
    bool shown_ = false;
    std::string title_;
    Icon icon_ = nullptr;
    struct ShownCursor {
        SDL_Cursor* cursor;
        int scale;
    };
    std::unordered_map<Cursor, ShownCursor> cursors_;
    std::unordered_map<int, SDL_Cursor*> systemCursors_;
};

}  // namespace

std::unique_ptr<Backend> makeSdlBackend() { return SdlBackend::make(); }

namespace sdl_test {

namespace {

SdlBackend* running() {
    Backend* b = backendIfStarted();
    return b && b->kind() == BackendKind::Sdl ? static_cast<SdlBackend*>(b) : nullptr;
}

bool push(SDL_Event& ev) {
    SdlBackend* b = running();
    if (!b) return false;
    ev.common.timestamp = SDL_GetTicks();
    return SDL_PushEvent(&ev) == 1;
}

}  // namespace

bool pushKey(uint16_t usbUsage, bool down) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.scancode = static_cast<SDL_Scancode>(usbUsage);
    ev.key.keysym.sym = SDL_GetKeyFromScancode(ev.key.keysym.scancode);
    return push(ev);
}

bool pushText(const char* utf8) {
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    SDL_strlcpy(ev.text.text, utf8, sizeof ev.text.text);
    return push(ev);
}

bool pushMouseButton(int button, bool down, int x, int y, int clicks) {
    SDL_Event ev{};
    ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    ev.button.button = static_cast<uint8_t>(button);
    ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.button.clicks = static_cast<uint8_t>(clicks);
    ev.button.x = x;
    ev.button.y = y;
    return push(ev);
}

bool pushMouseMove(int x, int y) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.x = x;
    ev.motion.y = y;
    return push(ev);
}

bool pushQuit() {
    SDL_Event ev{};
    ev.type = SDL_QUIT;
    return push(ev);
}

bool pushWindowEvent(WindowEvent which) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    switch (which) {
        case WindowEvent::FocusGained: ev.window.event = SDL_WINDOWEVENT_FOCUS_GAINED; break;
        case WindowEvent::FocusLost: ev.window.event = SDL_WINDOWEVENT_FOCUS_LOST; break;
        case WindowEvent::Minimized: ev.window.event = SDL_WINDOWEVENT_MINIMIZED; break;
        case WindowEvent::Restored: ev.window.event = SDL_WINDOWEVENT_RESTORED; break;
        case WindowEvent::Close: ev.window.event = SDL_WINDOWEVENT_CLOSE; break;
    }
    return push(ev);
}

bool ignoreRealFocus(bool on) {
    SdlBackend* b = running();
    if (!b) return false;
    b->ignoreRealFocus(on);
    return true;
}

bool windowShown() {
    SdlBackend* b = running();
    return b && b->shown() && (SDL_GetWindowFlags(b->window()) & SDL_WINDOW_SHOWN);
}

bool windowFullScreen() {
    SdlBackend* b = running();
    return b && b->fullScreen();
}

bool presentation(int* outW, int* outH, int* scale, int* destX, int* destY) {
    SdlBackend* b = running();
    if (!b) return false;
    b->placement(outW, outH, scale, destX, destY);
    return true;
}

}  // namespace sdl_test

}  // namespace platform

// System libraries that SDL's video layer opens (the session bus, the X
// and Wayland client libraries, the GL stack) keep memory of
// their own that they never free; at an early end of the program the leak
// checker of sanitizer builds would count it as ours. It is told so by
// library, and our own leaks are still reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libX11.so\n"
           "leak:libX11-xcb.so\n"
           "leak:libxcb.so\n"
           "leak:libXext.so\n"
           "leak:libXcursor.so\n"
           "leak:libXi.so\n"
           "leak:libXrandr.so\n"
           "leak:libXss.so\n"
           "leak:libxkbcommon.so\n"
           "leak:libwayland-client.so\n"
           "leak:libwayland-cursor.so\n"
           "leak:libdecor-0.so\n"
           "leak:libGLX.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libGL.so\n"
           "leak:libEGL.so\n"
           "leak:libEGL_mesa.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:swrast_dri.so\n"
           "leak:libglapi.so\n";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
