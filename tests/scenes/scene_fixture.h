// Set-up of the scene tests: the scene-object fixture (headless application,
// 64 x 48 game window, cursor keeper, variables) plus scene resources (a
// colour table and a one-picture background per scene number), keys as the
// game window receives them, a count of the copies to the screen and the
// logged sounds.
#pragma once

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "actions/test_actions.h"
#include "fixgen/aseq_writer.h"
#include "framework/core/qxapp.h"
#include "framework/media/qxbackground.h"
#include "framework/media/qxcursor.h"
#include "objects/objects_fixture.h"
#include "objects/rchotspot.h"
#include "platform/dialog.h"
#include "runtime/helpers.h"
#include "scenes/mapscene.h"

namespace scenetest {

using fixgen::Bytes;
using fixgen::GroupResource;

// Colour i of a scene's table: a spread of values, seeded per scene.
inline std::array<uint16_t, 3> storedColor(int seed, int i) {
    return {uint16_t(((i * 37 + seed * 11) % 256) << 8), uint16_t(((i * 53 + seed) % 256) << 8),
            uint16_t(((i * 11 + seed * 7) % 256) << 8)};
}
inline std::vector<std::array<uint16_t, 3>> storedTable(int seed) {
    std::vector<std::array<uint16_t, 3>> t;
    for (int i = 0; i < 256; ++i) t.push_back(storedColor(seed, i));
    return t;
}

// Pixel (x, y) of a scene picture: colours 20.. in diagonal bands.
inline uint8_t picturePixel(int seed, int32_t x, int32_t y) { return uint8_t(20 + (seed * 3 + x + y) % 40); }

// "ASEQ" of a w x h picture of the seed's bands.
inline Bytes pictureData(int seed, int32_t w, int32_t h) {
    QXMemCanvas c(w, h, 8);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) c.pixels[size_t(y) * size_t(c.rowBytes) + size_t(x)] = picturePixel(seed, x, y);
    fixgen::AseqSpec s;
    s.cels = {fixgen::celFromCanvas(&c, 255)};
    s.sequences = {fixgen::pictureSequence(1)};
    return fixgen::aseq(s);
}

// The numbers of the "sound N" lines of a run log, between spaces.
inline std::string loggedSounds(const std::string& logFile) {
    std::ifstream in(logFile);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("sound ", 0) == 0) out += (out.empty() ? "" : " ") + line.substr(6);
    return out;
}

inline std::vector<GroupResource> sceneResources(int16_t id, int seed, int32_t w, int32_t h) {
    const uint32_t n = uint16_t(id);
    return {{"RRGB", n, fixgen::rrgb(storedTable(seed))}, {"ASEQ", n, pictureData(seed, w, h)}};
}

class SceneFixture : public objtest::ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        actiontest::log().clear();
        platform::dialog::reset();
        gMapSceneName[0] = 0;
        const QXLinkToObj<SceneFixture> flushed(this, &SceneFixture::flushedToScreen);
        QXLink::store(gameWindow->flushedLink, &flushed);
        app->running = 1;
    }
    void TearDown() override {
        theHeap.clear();
        flushReleasedActions();
        ObjectFixture::TearDown();
    }

    void flushedToScreen() { ++screenCopies; }

    // The resources in a group file of their own, its nested group loaded.
    void loadSceneGroup(const std::vector<GroupResource>& resources) {
        ++groupFiles;
        const std::string file = "scene" + std::to_string(groupFiles) + ".grp";
        const uint32_t group = uint32_t(100 + groupFiles);
        write(file, fixgen::groupImage({GroupResource{"RGrp", group, fixgen::groupImage(resources)}}));
        ResourceRegistry::openGroupFile(file.c_str());
        ResourceRegistry::loadGroup(int32_t(group));
    }
    int groupFiles = 0;

    // A key-down of the game window with that framework key code.
    static void key(uint8_t code) {
        platform::Message m;
        m.message = platform::kMsgKeyDown;
        m.wParam = code;
        setCurrentEvent(m);
        gameWindow->onKeyDown();
    }

    // The window's palette (that of its off-screen canvas).
    static std::vector<QXColor> windowPalette() {
        std::vector<QXColor> out(kPaletteSize);
        gameWindow->offscreen->getPalette(out.data());
        return out;
    }
    // The stored table of the seed, brightened as a scene shows it.
    static std::vector<QXColor> brightened(int seed) {
        std::vector<QXColor> t(kPaletteSize);
        for (int i = 0; i < kPaletteSize; ++i) {
            const auto c = storedColor(seed, i);
            t[size_t(i)] = QXColor(c[0], c[1], c[2], -1);
        }
        brightenPalette(t.data());
        return t;
    }
    // What a canvas holds after the table is set on it (the entries the
    // system keeps stay the canvas's own).
    static std::vector<QXColor> onCanvas(const std::vector<QXColor>& table) {
        QXMemCanvas c(1, 1, 8);
        c.setPalette(table.data());
        std::vector<QXColor> out(kPaletteSize);
        c.getPalette(out.data());
        return out;
    }
    static bool samePalette(const std::vector<QXColor>& a, const std::vector<QXColor>& b) {
        for (size_t i = 0; i < a.size(); ++i)
            if ((a[i].red >> 8) != (b[i].red >> 8) || (a[i].green >> 8) != (b[i].green >> 8) ||
                (a[i].blue >> 8) != (b[i].blue >> 8))
                return false;
        return true;
    }
    // Whether the off-screen canvas shows the seed's picture everywhere.
    bool showsPicture(int seed) const {
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                if (pixel(x, y) != picturePixel(seed, x, y)) return false;
        return true;
    }
    bool allBlack() const {
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                if (pixel(x, y) != 0) return false;
        return true;
    }
    static bool mouseOff() { return (gameWindow->defaultFlags & 0xF) == 0xF; }
    static bool mouseOn() { return (gameWindow->defaultFlags & 0xF) == 0; }

    int screenCopies = 0;
};

// Names of raised events in order, across objects.
struct EventLog {
    std::vector<std::string> lines;
    struct Entry {
        EventLog* log;
        std::string name;
        std::function<void()> then;
        void hit() {
            log->lines.push_back(name);
            if (then) then();
        }
    };
    std::vector<std::unique_ptr<Entry>> entries;
    Entry& bind(QXScriptableObject* object, const char* event, const std::string& name) {
        entries.push_back(std::make_unique<Entry>(Entry{this, name, {}}));
        Entry* e = entries.back().get();
        const QXLinkToObj<Entry> link(e, &Entry::hit);
        object->bindEvent(event, &link, nullptr);
        return *e;
    }
    std::string joined() const {
        std::string out;
        for (const auto& l : lines) out += (out.empty() ? "" : " ") + l;
        return out;
    }
};

}  // namespace scenetest
