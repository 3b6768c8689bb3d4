// Shared set-up of the tests of buttons, texts, lists, sliders and sounds: drive D: as the install folder
// (fonts in D:\fonts) and the search path, a headless application with a
// 640 x 480 game window, the registry over one group file the test writes,
// event logs, and input through the window layer on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixgen/aseq_writer.h"
#include "fixgen/ne_writer.h"
#include "fixgen/nfnt_writer.h"
#include "fixgen/wave_writer.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxtwindow.h"
#include "objects/objtext.h"
#include "objects/rpbutton.h"
#include "platform/headless.h"
#include "platform/win.h"
#include "runtime/helpers.h"
#include "runtime/resgroup_fixture.h"
#include "runtime/settings.h"

namespace uitest {

using fixgen::Bytes;
namespace hl = platform::headless;

// Three solid 10 x 10 pictures of colours 31, 32, 33 (up, down, disabled).
inline Bytes buttonAnimation() {
    fixgen::AseqSpec layout;
    layout.sequences.push_back(fixgen::pictureSequence(3));
    for (int i = 0; i < 3; ++i) {
        Bytes rows;
        for (int y = 0; y < 10; ++y) {
            rows.push_back(0xFF);
            rows.push_back(uint8_t(31 + i));
            rows.push_back(10);
        }
        layout.cels.push_back(fixgen::cel(10, 10, rows));
    }
    return fixgen::aseq(layout);
}

// A bitmap font whose every character 32..255 is 5 pixels wide (a 4 x 7
// block of ink), ascent 7, descent 2, leading 1.
inline fixgen::NfntFont blockFont() {
    fixgen::NfntFont f;
    f.lastChar = 255;
    f.ascent = 7;
    f.descent = 2;
    f.leading = 1;
    for (int c = 32; c < 256; ++c) {
        fixgen::NfntGlyph g;
        g.advance = 5;
        if (c != ' ')
            for (int r = 0; r < 9; ++r) g.rows.push_back(r < 7 ? "####" : "....");
        else
            for (int r = 0; r < 9; ++r) g.rows.push_back("....");
        f.glyphs[c] = g;
    }
    return f;
}

// A sound of `ms` milliseconds at 11025 Hz.
inline Bytes tone(uint32_t ms, uint8_t level = 200) {
    return fixgen::riffWave(fixgen::constant(size_t(11025) * ms / 1000, level), 11025);
}

class UiFixture : public grouptest::GroupFixture {
protected:
    void SetUp() override {
        grouptest::GroupFixture::SetUp();
        std::strcpy(Path1, "D:\\");
        resetFontsFolder();
        makeApp();
        hl::injectFocus(true);
        turns(2);
        window = new QXTrinketWindow(QXRect{0, 0, 640, 480}, nullptr, 0);
        window->show();
        // Distinct colours, so palette indices survive colour matching.
        QXColor colours[kPaletteSize];
        for (int i = 0; i < kPaletteSize; ++i)
            colours[i] = QXColor(uint16_t(i << 8), uint16_t((255 - i) << 8), uint16_t((i * 7 % 256) << 8), -1);
        window->setPalette(colours);
        gameWindow = window;
        RKbdInp::setKeyWindow(window);
        turns(2);
    }
    void TearDown() override {
        links.clear();
        RKbdInp::setKeyWindow(nullptr);
        gameWindow = nullptr;
        delete window;
        window = nullptr;
        resetFontsFolder();
        grouptest::GroupFixture::TearDown();
    }

    // Writes the resources as "objects.grp" and opens it.
    void useGroup(const std::vector<fixgen::GroupResource>& resources) {
        saveGroup("objects.grp", resources);
        ResourceRegistry::openGroupFile("objects.grp");
    }
    // Writes D:\fonts\font.dll with the block font as NFNT `number`.
    void writeFontLibrary(uint16_t number = 400) {
        fixgen::NeLibrary lib;
        lib.add("NFNT", number, fixgen::writeNfnt(blockFont()));
        write("fonts/font.dll", fixgen::neLibrary(lib));
    }

    // Events of the object logged as their names.
    void logEvents(QXScriptableObject* o, std::initializer_list<const char*> names) {
        for (const char* e : names) {
            const std::string name = e;
            const objtext::FnLink l([this, name](std::intptr_t) { log.push_back(name); });
            o->bindEvent(e, &l, nullptr);
        }
    }

    // Input through the window layer, in client coordinates.
    platform::Point screen(int32_t x, int32_t y) const {
        return platform::clientToScreen(window->hwnd, platform::Point{x, y});
    }
    void mouse(bool down, int32_t x, int32_t y, int clicks = 1) {
        const platform::Point s = screen(x, y);
        hl::injectMouseButton(hl::Button::Left, down, s.x, s.y, clicks);
        turns(3);
    }
    void moveMouse(int32_t x, int32_t y) {
        const platform::Point s = screen(x, y);
        hl::injectMouseMove(s.x, s.y);
        turns(3);
    }
    void key(int vk) {
        hl::injectKeyPress(vk);
        turns(4);
    }
    void text(const std::string& utf8) {
        hl::injectText(utf8);
        turns(4 + int(utf8.size()));
    }
    void advance(uint32_t ms) {
        hl::advanceTime(ms);
        turns(1);
    }

    uint8_t pixel(int32_t x, int32_t y) const {
        return window->offscreen->pixels[size_t(y) * size_t(window->offscreen->rowBytes) + size_t(x)];
    }
    // One update pass of the window now.
    void update() { window->update(); }

    QXTrinketWindow* window = nullptr;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<QXLink>> links;
};

// Sets a data property, as a statement "obj.name = text" would.
inline void set(QXScriptableObject* o, const char* name, const std::string& value) {
    o->setProperty(name, value.c_str());
}
inline std::string get(QXScriptableObject* o, const char* name) {
    const char* v = o->getProperty(name);
    return v ? v : "<none>";
}
// Calls a method with words.
inline void call(QXScriptableObject* o, const char* name, std::vector<std::string> words = {}) {
    QXScriptableObject::clearArgs();
    for (const std::string& w : words) QXScriptableObject::pushArg(w.c_str());
    o->invokeMethod(name, QXArgEnd);
    QXScriptableObject::clearArgs();
}
// Makes an object of a script class from words.
inline QXScriptableObject* make(const char* className, const std::string& line) {
    return QXScriptableObject::createFromLine(className, line.c_str());
}

}  // namespace uitest
