// Shared set-up of the scene-object and animation-action tests: a headless
// application whose turns move the virtual clock by 10 ms and pump the wave
// mixer, the game window (its deferred events drained after each tick), the
// cursor keeper, a fresh variable table, and a group file on drive D: whose
// resources are either in memory (a loaded nested group) or only in the file
// (read in the background); also a scratch data folder as XDG_DATA_HOME.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "actions/action.h"
#include "engine/qxscriptable.h"
#include "engine/rvar.h"
#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"
#include "fixgen/wave_writer.h"
#include "framework/core/drive_fixture.h"
#include "framework/core/qxapp.h"
#include "framework/core/qxpath.h"
#include "framework/core/qxutil.h"
#include "framework/media/qxanimdata.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxmixer.h"
#include "framework/media/qxtwindow.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/win.h"
#include "runtime/currentscene.h"
#include "runtime/cursorkeeper.h"
#include "runtime/eventq.h"
#include "runtime/gamemain.h"
#include "runtime/mouseblocker.h"
#include "runtime/registry.h"
#include "runtime/released.h"

namespace objtest {

using fixgen::AseqEntry;
using fixgen::Bytes;
using fixgen::GroupResource;

inline AseqEntry pic(int16_t cel, int16_t dx = 0, int16_t dy = 0) { return {dx, dy, cel, 0}; }
inline AseqEntry cmd(int16_t command, int16_t param = 0) { return {0, 0, command, param}; }
inline const AseqEntry kEnd{0, 0, kAnimEnd, 0};
inline const AseqEntry kLoop{0, 0, kAnimLoop, 0};
inline const AseqEntry kPause{0, 0, kAnimPause, 0};

// Cel i: a solid 4 x 3 block of colour 10 + i.
inline Bytes solidCel(int i, int w = 4, int h = 3) {
    Bytes rows;
    for (int y = 0; y < h; ++y) {
        rows.push_back(0xFF);
        rows.push_back(uint8_t(10 + i));
        rows.push_back(uint8_t(w));
    }
    return fixgen::cel(int16_t(w), int16_t(h), rows);
}

// "ASEQ" data of the sequences; `cels` solid cels; an optional stored position.
inline Bytes anim(const std::vector<std::vector<AseqEntry>>& sequences, int8_t rate = 10, int cels = 6,
                  int regX = -1, int regY = -1) {
    fixgen::AseqSpec layout;
    layout.frameRate = rate;
    for (const auto& s : sequences) {
        fixgen::AseqSequence seq;
        seq.entries = s;
        if (regX >= 0) seq.registration = fixgen::regRecord(regX, regY, 0);
        layout.sequences.push_back(seq);
    }
    for (int i = 0; i < cels; ++i) layout.cels.push_back(solidCel(i));
    return fixgen::aseq(layout);
}

// A short RIFF sound: n samples at 11025 Hz.
inline Bytes wave(size_t n = 2205) { return fixgen::riffWave(fixgen::ramp(n, 10, 1), 11025); }

// Counts the raisings of one event of a script object.
class EventCount {
public:
    EventCount(QXScriptableObject* object, const char* event) {
        const QXLinkToObj<EventCount> link(this, &EventCount::hit);
        bound = object && object->bindEvent(event, &link, nullptr) != 0;
    }
    void hit() {
        ++count;
        if (then) then();
    }
    int count = 0;
    bool bound = false;
    std::function<void()> then;
};

// A new folder below /tmp as XDG_DATA_HOME (or its `sub` folder) while it
// lives; then the old value comes back and the folder goes. `root` is empty
// when no folder could be made. With resetFiles the file system defaults are
// reset after each change.
class ScratchDataHome {
public:
    explicit ScratchDataHome(const char* prefix, const std::string& sub = "", bool resetFiles = false)
        : resetFiles_(resetFiles) {
        std::string tmpl = std::string("/tmp/") + prefix + "XXXXXX";
        if (mkdtemp(tmpl.data())) root = tmpl;
        const char* old = std::getenv("XDG_DATA_HOME");
        hadOld_ = old != nullptr;
        if (old) saved_ = old;
        setenv("XDG_DATA_HOME", (sub.empty() ? root : root + "/" + sub).c_str(), 1);
        if (resetFiles_) platform::resetFileSystemDefaults();
    }
    ~ScratchDataHome() {
        if (hadOld_) setenv("XDG_DATA_HOME", saved_.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        if (resetFiles_) platform::resetFileSystemDefaults();
        if (!root.empty()) std::filesystem::remove_all(root);
    }
    ScratchDataHome(const ScratchDataHome&) = delete;
    ScratchDataHome& operator=(const ScratchDataHome&) = delete;

    std::string root;

private:
    bool resetFiles_;
    bool hadOld_ = false;
    std::string saved_;
};

// A link that counts its calls and may run a function.
struct Counter {
    int calls = 0;
    std::function<void()> then;
    void hit() {
        ++calls;
        if (then) then();
    }
    QXLinkToObj<Counter> link() { return QXLinkToObj<Counter>(this, &Counter::hit); }
};

class ObjectFixture : public DriveFixture {
protected:
    static constexpr int32_t kW = 64;
    static constexpr int32_t kH = 48;

    void SetUp() override {
        platform::headless::reset();
        DriveFixture::SetUp();
        QXPathDirectory::add("D:\\");
        theHeap.clear();
        theHeap.init();
        platform::headless_audio::reset();
        resetWaveMixerForTests();
        const QXRect screen = getScreenRect();
        const QXColor black(0, 0, 0, -1);
        app = new QXApp(kAppStylePopup, &screen, &black);
        const QXLinkToFct idle(flushDeferredDeletes);
        app->setIdleLink(&idle);
        platform::headless::injectFocus(true);
        app->turn();
        app->turn();
        gameWindow = new QXTrinketWindow(gameWindowRect(), nullptr, 0);
        gameWindow->show();
        gameWindow->activate();
        gameWindow->afterTickHook = new QXLinkToFct(EventQ::drain);
        gCursorKeeper = new CursorKeeper;
        app->turn();
        platform::headless::setTime(0);
        platform::headless::setTurnStep(10);
        platform::headless::clearMessageBoxLog();
        gCurrentScene = nullptr;
        gAsyncLoading = 0;
    }
    void TearDown() override {
        theHeap.clear();
        EventQ::clear();
        flushReleasedActions();
        deleteMouseBlockers();
        delete gameWindow;
        gameWindow = nullptr;
        delete gCursorKeeper;
        gCursorKeeper = nullptr;
        ResourceRegistry::closeAll();
        ResourceRegistry::purge();
        gCurrentScene = nullptr;
        gAsyncLoading = 0;
        resetWaveMixerForTests();
        delete app;
        app = nullptr;
        DriveFixture::TearDown();
        platform::headless::reset();
    }

    // The game window's client rectangle (kW x kH unless a fixture needs more).
    virtual QXRect gameWindowRect() const { return QXRect{0, 0, kW, kH}; }

    // The resources in memory: a group file holding them in nested group 1,
    // which is loaded.
    void resourcesInMemory(const std::vector<GroupResource>& resources) {
        const GroupResource nested{"RGrp", 1, fixgen::groupImage(resources)};
        write("objs.grp", fixgen::groupImage({nested}));
        ResourceRegistry::openGroupFile("objs.grp");
        ResourceRegistry::loadGroup(1);
    }
    // The resources only in an open group file (loads read in the background).
    void resourcesInFile(const std::vector<GroupResource>& resources) {
        write("file.grp", fixgen::groupImage(resources));
        ResourceRegistry::openGroupFile("file.grp");
    }

    // One loop turn (clock + 10 ms) and a mixer pump.
    void turn() {
        app->turn();
        QXWaveSoundPump();
    }
    void turns(int n) {
        for (int i = 0; i < n; ++i) turn();
    }
    // Turns until the condition holds (at most `limit`).
    bool turnsUntil(const std::function<bool()>& done, int limit = 2000) {
        for (int i = 0; i < limit && !done(); ++i) turn();
        return done();
    }

    // A script object of the class, owned by the variable `name`.
    static QXScriptableObject* make(const char* name, const char* className,
                                    std::initializer_list<const char*> words = {}) {
        QXScriptableObject::clearArgs();
        for (const char* w : words) QXScriptableObject::pushArg(w);
        QXScriptableObject* object = QXScriptableObject::create(className, QXArgEnd);
        QXScriptableObject::clearArgs();
        if (object) theHeap.setObjectNamed(name, object);
        return object;
    }
    static int32_t call(QXScriptableObject* object, const char* method,
                        std::initializer_list<const char*> words = {}) {
        QXScriptableObject::clearArgs();
        for (const char* w : words) QXScriptableObject::pushArg(w);
        QXScriptableObject::rewindArgs();
        const int32_t r = object->invokeMethod(method, QXArgEnd);
        QXScriptableObject::clearArgs();
        return r;
    }
    static std::string get(QXScriptableObject* object, const char* name) {
        const char* v = object->getProperty(name);
        return v ? v : "<none>";
    }

    // Texts of the message boxes shown so far.
    static std::vector<std::string> boxes() {
        std::vector<std::string> out;
        for (const auto& r : platform::headless::messageBoxLog()) out.push_back(r.text);
        return out;
    }
    static bool boxShown(const std::string& part) {
        for (const auto& r : platform::headless::messageBoxLog())
            if (r.text.find(part) != std::string::npos) return true;
        return false;
    }

    // A press at a window point, as the window dispatches it.
    static void pressAt(int32_t x, int32_t y) {
        QXPoint p{x, y};
        gameWindow->mouseDown(p);
        QXPoint q{x, y};
        gameWindow->mouseUp(q);
    }
    // The same press with the point as the current event's too.
    static void pressAtAsEvent(int32_t x, int32_t y) {
        platform::Message m{};
        m.message = platform::kMsgLButtonDown;
        m.lParam = platform::pointLParam(x, y);
        setCurrentEvent(m);
        pressAt(x, y);
        setCurrentEvent(platform::Message{});
    }
    static void hoverAt(int32_t x, int32_t y) {
        QXPoint p{x, y};
        gameWindow->mouseHover(p);
    }

    uint8_t pixel(int32_t x, int32_t y) const {
        return gameWindow->offscreen->pixels[size_t(y) * size_t(gameWindow->offscreen->rowBytes) + size_t(x)];
    }

    QXApp* app = nullptr;
};

}  // namespace objtest
