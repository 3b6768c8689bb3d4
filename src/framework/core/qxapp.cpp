/*
 * Opens the program's frame window, feeds it messages and takes it down again. The constructor
 * copies appInstance and appCmdLine, so they must be set before it runs; it then registers the
 * window class and creates and shows the window. run() attaches the menu bar and repeats turn(),
 * which sends a message through the event slots and the window layer and, when polling, gives the
 * idle handler and the tasks their share. The destructor undoes the constructor's work, with the
 * window going before its class.
 */
#include "framework/core/qxapp.h"

#include <vector>

#include "framework/core/qxmenu.h"
#include "framework/core/qxutil.h"
#include "framework/media/qxcursor.h"
#include "platform/backend.h"
#include "platform/respack.h"

QXApp* theApp = nullptr;
QXInstance appInstance = nullptr;
const char* appCmdLine = nullptr;
std::string frameClassName;

namespace {

// Each style clips child windows, so painting the frame does not draw over them. The default case
// is style 3, to which the constructor also turns numbers out of range.
uint32_t windowStyleFor(int32_t style) {
    using namespace platform;
    switch (style) {
    case kAppStyleOverlapped: return kStyleOverlappedWindow | kStyleClipChildren;
    case kAppStyleCaption: return kStyleCaption | kStyleSysMenu | kStyleMinimizeBox | kStyleClipChildren;
    case kAppStylePopup: return kStylePopup | kStyleSysMenu | kStyleClipChildren;
    default: return kStylePopup | kStyleSysMenu | kStyleMinimizeBox | kStyleClipChildren;
    }
}

// Low byte first; the caller must have sized the buffer to hold both bytes.
void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    put16(out, at, v & 0xFFFF);
    put16(out, at + 2, v >> 16);
}

// An icon of the program's pack (RGBA pixels) in the window layer's icon
// form: a 40-byte bitmap header, 32-bit colour rows and a 1-bit AND mask,
// both bottom-up (alpha below one half is see-through). Null when missing
// or malformed.
platform::Icon loadPackIcon(const char* name) {
    const platform::ResEntry* e = platform::ResPack::program().find(
        platform::ResId::num(platform::kResTypeIcon), platform::ResId::text(name));
    if (!e) return nullptr;
    platform::IconImage img;
    // The size limits also keep the buffer arithmetic below small and rule out empty images.
    if (!platform::decodeIcon(e->data, e->size, &img) || img.width <= 0 || img.height <= 0 || img.width > 256 ||
        img.height > 256)
        return nullptr;
    const size_t w = static_cast<size_t>(img.width), h = static_cast<size_t>(img.height);
    // Mask rows are padded to whole 32-bit words: a width of 48 needs 6 bytes but takes 8. Colour
    // rows are 4 bytes a pixel and need no padding.
    const size_t colourStride = w * 4, maskStride = ((w + 31) / 32) * 4;
    // The zero fill matters: unwritten header fields, see-through pixels and the mask bits of
    // opaque pixels rely on it. A 32 by 32 icon takes 40 + 4096 + 128 = 4264 bytes.
    std::vector<uint8_t> dib(40 + colourStride * h + maskStride * h, 0);
    put32(dib, 0, 40);
    put32(dib, 4, static_cast<uint32_t>(w));
    // The icon form counts the colour and mask rows together, so a height of 32 is written as 64.
    put32(dib, 8, static_cast<uint32_t>(2 * h));
    put16(dib, 12, 1);
    put16(dib, 14, 32);
    const size_t maskOff = 40 + colourStride * h;
    for (size_t y = 0; y < h; ++y) {
        const size_t row = h - 1 - y;  // bottom-up
        for (size_t x = 0; x < w; ++x) {
            const uint8_t* px = &img.rgba[(y * w + x) * 4];
            uint8_t* out = &dib[40 + row * colourStride + x * 4];
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1 of the row. The
            // colour stays black, so that the mask lets the background show unchanged.
            if (px[3] < 128) {
                dib[maskOff + row * maskStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                continue;
            }
            // RGBA becomes blue, green, red. The fourth byte stays 0, leaving transparency to the
            // mask alone.
            out[0] = px[2];
            out[1] = px[1];
            out[2] = px[0];
        }
    }
    return platform::createIconFromResource(dib.data(), dib.size(), img.width, img.height);
}

}  // namespace

std::string makeFrameClassName(const std::string& productName, const std::string& productVersion) {
    return "ZEB: " + productName + " " + productVersion;
}

void readVersionStrings(QXInstance instance, std::string& productName, std::string& productVersion) {
    (void)instance;  // the program's own pack is the only version block
    // Read into locals first, so the caller never gets a name without a version.
    std::string name, version;
    if (platform::versionString("ProductName", &name) &&
        platform::versionString("ProductVersion", &version)) {
        productName = name;
        productVersion = version;
    } else {
        productName.clear();
        productVersion.clear();
    }
}

QXApp::QXApp(int32_t styleArg, const QXRect* rect, const QXColor* background) {
    // Set before anything else, so that code called from the rest of the constructor can reach the
    // application.
    theApp = this;
    if (background && background->index != QXColor::kNothing) backgroundColor = *background;
    instance = appInstance;
    cmdLine = appCmdLine;

    defaultMenubar = new QXMenubar();
    menubar = defaultMenubar;

    readVersionStrings(instance, productName, productVersion);
    // A name that was already built is kept, so the class is registered under the same name others
    // may have looked for.
    if (frameClassName.empty()) frameClassName = makeFrameClassName(productName, productVersion);

    frameClass = platform::WindowClass{};
    frameClass.name = frameClassName;
    frameClass.style = platform::kClassVRedraw | platform::kClassHRedraw | platform::kClassDoubleClicks;
    frameClass.proc = QXAppFrameProc;
    frameClass.cursor = platform::loadSystemCursor(platform::kCursorArrow);
    // The icons must be in frameClass before it is registered on the next line.
    loadIcons();
    platform::registerClass(frameClass);

    title = productName;
    // Styles outside 0 to 3, such as -1 or 7, become style 3.
    style = styleArg < 0 || styleArg > 3 ? kAppStylePopupMin : styleArg;
    const uint32_t ws = windowStyleFor(style);
    frameRect = style == kAppStyleOverlapped && rect ? *rect : getScreenRect();

    frameWindow = platform::createWindow(0, frameClassName, title.c_str(), ws, frameRect.left, frameRect.top,
                                         frameRect.width(), frameRect.height(), nullptr, nullptr, nullptr);
    platform::setWindowIcons(frameWindow, frameClass.icon, frameClass.smallIcon);

    // The system menu belongs to the window, so it can be rebuilt only once the window exists.
    updateSystemMenu(false);
    platform::bringWindowToTop(frameWindow);
    platform::showWindow(frameWindow, platform::kShow);
    platform::setFocus(frameWindow);
}

void QXApp::loadIcons() {
    frameClass.icon = loadPackIcon("QX_APP_ICON");
    if (!frameClass.icon) frameClass.icon = platform::loadSystemIcon(platform::kIconApplication);
    // This one has no fallback and may stay null.
    frameClass.smallIcon = loadPackIcon("QX_APP_ICON_SMALL");
}

QXApp::~QXApp() {
    // Only the default bar is deleted; a different bar given to setMenubar is left to its owner.
    menubar = nullptr;
    delete defaultMenubar;
    defaultMenubar = nullptr;
    theApp = nullptr;
    title.clear();
    productName.clear();
    productVersion.clear();
    // The links go before the window, so an event slot that runs while the window is being
    // destroyed finds no handler to call.
    for (QXLink** slot : {&onAbout, &onActivate, &onDeactivate, &onClose, &onIdle, &onMaximize, &onMinimize,
                          &onBeforeMessage, &onAfterMessage, &onMove, &onResume, &onRestore, &onSize,
                          &onSuspend}) {
        delete *slot;
        *slot = nullptr;
    }
    if (frameWindow) platform::destroyWindow(frameWindow);
    frameWindow = nullptr;
    // A class can be unregistered only when no window uses it, hence after destroyWindow.
    platform::unregisterClass(frameClass.name);
    // The large icon may be the shared system one, which must not be destroyed. The small icon
    // only ever comes from the pack, so null is the one case to test.
    if (frameClass.icon && !platform::isSystemIcon(frameClass.icon)) platform::destroyIcon(frameClass.icon);
    if (frameClass.smallIcon) platform::destroyIcon(frameClass.smallIcon);
    frameClass.icon = frameClass.smallIcon = nullptr;
    tasks.clear(false);
    forgetKeysDown();
}

// ---------------------------------------------------------------- the loop

void QXApp::run() {
    platform::redrawWindow(frameWindow, nullptr,
                           platform::kRedrawInvalidate | platform::kRedrawErase | platform::kRedrawInternalPaint |
                               platform::kRedrawAllChildren | platform::kRedrawUpdateNow);
    flushInput();
    // The constructor only stored the bar's pointer; this puts it on the frame.
    setMenubar(menubar);
    // Set last, so a quit() made before this point does not stop the loop from starting.
    running = 1;
    while (running) turn();
}

namespace {
// Longest sleep of an idle turn. Work due sooner (an animation frame, the
// end of a script pause, the alarm) is reported as a deadline and cuts the
// sleep short; input ends it at once.
constexpr uint32_t kIdleWaitMs = 100;

// Exit code of the quit message that wakes a waiting loop; the loop drops
// such a message wherever it meets it.
constexpr int kLoopWakeCode = 0x51A7E;

// A quit message with another exit code does not match and takes the normal way through turn().
bool isWakeMessage(const platform::Message& m) {
    return m.message == platform::kMsgQuit && m.window == nullptr &&
           m.wParam == static_cast<platform::WParam>(kLoopWakeCode);
}
}  // namespace

// Outside the wait no message is needed, since the turn returns by itself and a posted one would
// only linger in the queue.
void QXApp::wakeLoop() {
    if (waiting) platform::postQuitMessage(kLoopWakeCode);
}

bool QXApp::turn() {
    platform::Message msg;
    bool taken;
    if (blocking) {
        // Messages sent while waiting (activation) are handled inside the
        // wait; a quit message taken there counts as no message.
        waiting = 1;
        taken = platform::getMessage(msg, nullptr, 0, 0);
        waiting = 0;
    } else {
        taken = platform::peekMessage(msg, nullptr, 0, 0, platform::kPeekRemove);
    }
    if (taken && isWakeMessage(msg)) taken = false;
    if (taken) {
        // The handler may replace or cancel the event, so the message is stored, then read back
        // after beforeMessage(). A null message skips translation and dispatch, but afterMessage()
        // still runs.
        setCurrentEvent(msg);
        beforeMessage();
        getCurrentEvent(msg);
        if (msg.message != platform::kMsgNull) {
            // Translation comes first, as it makes character messages out of key presses.
            platform::translateMessage(msg);
            platform::dispatchMessage(msg);
        }
        afterMessage();
    }
    // blocking is read afresh, so a change made while the message was handled already counts in
    // this turn.
    if (!blocking) {
        idle();
        tasks.forEach(runTask);
        // A turn that handled a message is busy: more input may be queued.
        if (taken) platform::noteWork();
        platform::endLoopTurn(kIdleWaitMs);
    }
    return taken;
}

// ---------------------------------------------------------------- slots

void QXApp::about() {
    if (onAbout) {
        onAbout->call();
        return;
    }
    const std::string text = productName + " " + productVersion;
    alertBox(text.c_str(), kAlertTaskModal, "About");
}

// With a handler set nothing here ends the loop; the handler has to call quit() if the program is
// to close.
void QXApp::close() {
    if (onClose) onClose->call();
    else quit();
}

// These slots have no default action, so the link goes straight to fire, whether set or not.
void QXApp::activate() { QXLink::fire(onActivate); }
void QXApp::deactivate() { QXLink::fire(onDeactivate); }
void QXApp::idle() { QXLink::fire(onIdle); }
void QXApp::maximize() { QXLink::fire(onMaximize); }
void QXApp::minimize() { QXLink::fire(onMinimize); }
void QXApp::beforeMessage() { QXLink::fire(onBeforeMessage); }
void QXApp::afterMessage() { QXLink::fire(onAfterMessage); }
void QXApp::move() { QXLink::fire(onMove); }
void QXApp::resume() { QXLink::fire(onResume); }
void QXApp::restore() { QXLink::fire(onRestore); }
void QXApp::size() { QXLink::fire(onSize); }
void QXApp::suspend() { QXLink::fire(onSuspend); }

// ---------------------------------------------------------------- frame

void QXApp::setMenubar(QXMenubar* bar) {
    // A null bar is allowed and leaves the frame without a menu. The bar replaced here is not
    // deleted.
    menubar = bar;
    if (style == kAppStylePopup || !bar) platform::setMenu(frameWindow, nullptr);
    else platform::setMenu(frameWindow, bar->handle);
    // Commands are renumbered even for style 2, where the bar is not shown.
    if (bar) bar->renumber();
}

void QXApp::resetMenubar() {
    platform::setMenu(frameWindow, nullptr);
    // When the current bar is the default one, its pointer is replaced without a delete, because
    // that bar is the one being removed. Otherwise the existing default is used again.
    if (menubar == defaultMenubar || !defaultMenubar) defaultMenubar = new QXMenubar();
    setMenubar(defaultMenubar);
}

void QXApp::setTitle(const char* text) {
    // Null gives an empty title.
    title = text ? text : "";
    platform::setWindowText(frameWindow, title.c_str());
}

void QXApp::setBackgroundColor(const QXColor* color) {
    if (!color || color->index == QXColor::kNothing) return;
    backgroundColor = *color;
    platform::redrawWindow(frameWindow, nullptr,
                           platform::kRedrawInvalidate | platform::kRedrawErase | platform::kRedrawUpdateNow);
}

QXBorderMetrics QXApp::borderMetrics() const {
    using namespace platform;
    QXBorderMetrics m;
    // A bar without menus takes up no height.
    const int32_t menuHeight = menubar && menubar->menuCount() > 0 ? systemMetric(kMetricMenuHeight) : 0;
    switch (style) {
    case kAppStyleOverlapped:
        m = {systemMetric(kMetricFrameWidth), systemMetric(kMetricFrameHeight), menuHeight,
             systemMetric(kMetricCaptionHeight)};
        break;
    case kAppStyleCaption:
        m = {systemMetric(kMetricBorderWidth) + 1, systemMetric(kMetricBorderHeight) + 1, menuHeight,
             systemMetric(kMetricCaptionHeight)};
        break;
    // Style 2 keeps the zeros of a new QXBorderMetrics, menu height included, matching setMenubar,
    // which shows no menu there.
    case kAppStylePopup: break;
    default: m = {0, 0, menuHeight, 0}; break;
    }
    return m;
}
