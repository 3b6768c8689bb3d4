// The dusk scene of the sample disc: the title's hills at dusk, scene 402,
// held in group 402 nested in "wscommon.grp". The title script loads the
// group with a LoadResourceGroupAction, waits on a DelayAction and then
// shows this scene.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "disc_labels.h"
#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"
#include "framework/media/qxcanvas.h"

namespace sampledisc {

inline constexpr int16_t kDuskScene = 402;

// Palette slots of the dusk picture.
inline constexpr int32_t kDuskWidth = 640;
inline constexpr int32_t kDuskHeight = 480;
inline constexpr uint8_t kDuskSkyFirst = 10;  // 10..41 sky from top to horizon
inline constexpr uint8_t kDuskHill = 50;      // 50..57 hill shades
inline constexpr uint8_t kDuskSun = 60;
inline constexpr uint8_t kDuskStar = 61;

// Sky from night blue at the top to orange at the horizon; dark hills.
inline std::vector<std::array<uint16_t, 3>> duskPalette() {
    std::vector<std::array<uint16_t, 3>> p(256, {0, 0, 0});
    auto c = [](int v) { return static_cast<uint16_t>(v << 8); };
    for (int i = 0; i < 32; ++i) p[kDuskSkyFirst + i] = {c(30 + i * 7), c(20 + i * 3), c(80 - i)};
    for (int i = 0; i < 8; ++i) p[kDuskHill + i] = {c(30 + i * 4), c(30 + i * 5), c(50 + i * 2)};
    p[kDuskSun] = {c(240), c(110), c(40)};
    p[kDuskStar] = {c(250), c(250), c(220)};
    return p;
}

// The hub's sign to the number-equation game, painted on the near hill: a
// board with an equals sign on a post (the hub's hotspot over it).
inline constexpr int32_t kNumberSignX = 100, kNumberSignY = 398, kNumberSignW = 48, kNumberSignH = 64;
// The sign to the beetle-path game beside it: a beetle on the board.
inline constexpr int32_t kBeetleSignX = 170, kBeetleSignY = 398;
// Further on the sign to the figure-parts puzzle: a board with a small stone
// figure on a post.
inline constexpr int32_t kFigureSignX = 240, kFigureSignY = 398, kFigureSignW = 48, kFigureSignH = 64;
// On the far hill the sign to the lock scene: a padlock on the board.
inline constexpr int32_t kLockSignX = 500, kLockSignY = 250, kLockSignW = 48, kLockSignH = 64;
// Past the ball the sign to the shape-stones puzzle: a board with a gold
// star on a post.
inline constexpr int32_t kShapeSignX = 340, kShapeSignY = 398, kShapeSignW = 48, kShapeSignH = 64;

// The hub's signs painted by paintHubSigns (the hotspots of "Hub.mps" cover
// each whole): the talking character's balloon "OI!" over the far hill (to
// scene 403) and, in the top right corner, the boards "FIM" (the ending)
// and "TREINO" (the practice map).
struct SignBox {
    int32_t x, y, w, h;
};
inline constexpr SignBox kTalkSignBox{330, 236, 64, 52};
inline constexpr SignBox kEndSignBox{480, 8, 70, 50};
inline constexpr SignBox kPracticeSignBox{560, 8, 70, 50};

inline void paintHubSigns(std::vector<uint8_t>& px) {
    auto paint = [&](const SignBox& b, const std::vector<uint8_t>& sign) {
        for (int32_t y = 0; y < b.h; ++y)
            for (int32_t x = 0; x < b.w; ++x)
                if (const uint8_t v = sign[size_t(y) * size_t(b.w) + size_t(x)])
                    px[size_t(b.y + y) * kDuskWidth + size_t(b.x + x)] = v;
    };
    // The balloon: an ellipse with a rim and a tail.
    const SignBox& t = kTalkSignBox;
    std::vector<uint8_t> balloon(size_t(t.w) * size_t(t.h), 0);
    const double rx = t.w / 2.0 - 1, ry = 17;
    for (int32_t y = 0; y < t.h; ++y)
        for (int32_t x = 0; x < t.w; ++x) {
            const double dx = (x + 0.5 - t.w / 2.0) / rx, dy = (y + 0.5 - 18) / ry;
            const double d = dx * dx + dy * dy;
            const bool tail = y >= 30 && x >= 14 + (y - 30) / 2 && x < 28 - (y - 30) / 2;
            if (d <= 1.0 || tail) balloon[size_t(y) * size_t(t.w) + size_t(x)] = d > 0.8 && !tail ? kDuskHill : kDuskStar;
        }
    drawLabel(balloon, t.w, t.h, "OI!", t.w / 2, 18, kDuskHill, 18);
    paint(t, balloon);
    for (const auto& [b, label] : {std::pair{kEndSignBox, "FIM"}, std::pair{kPracticeSignBox, "TREINO"}}) {
        std::vector<uint8_t> board(size_t(b.w) * size_t(b.h), uint8_t(kDuskHill + 3));
        for (int32_t y = 0; y < b.h; ++y)
            for (int32_t x = 0; x < b.w; ++x)
                if (x < 3 || y < 3 || x >= b.w - 3 || y >= b.h - 3) board[size_t(y) * size_t(b.w) + size_t(x)] = kDuskSun;
        drawLabel(board, b.w, b.h, label, b.w / 2, b.h / 2, kDuskStar, 15);
        paint(b, board);
    }
}

// The dusk picture as palette indices, row-major, 640 x 480: the title's
// two hills, the sun half set behind the first, a few stars, the number
// game's, the beetle game's, the figure-parts and shape-stones puzzles',
// the lock scene's signs and the signs of paintHubSigns.
inline std::vector<uint8_t> duskPixels() {
    std::vector<uint8_t> px(static_cast<size_t>(kDuskWidth) * kDuskHeight);
    for (int32_t y = 0; y < kDuskHeight; ++y)
        for (int32_t x = 0; x < kDuskWidth; ++x) {
            const double far = 330 + 40 * std::sin((x + 40) / 110.0);
            const double near = 380 + 25 * std::sin(x / 70.0 + 1.3);
            uint8_t v = static_cast<uint8_t>(kDuskSkyFirst + std::min(31, y * 32 / 330));
            const int32_t dx = x - 170, dy = y - 330;
            if (dx * dx + dy * dy <= 50 * 50) v = kDuskSun;
            if (y > far) v = static_cast<uint8_t>(kDuskHill + 1 + (y - static_cast<int32_t>(far)) / 40 % 3);
            if (y > near) v = static_cast<uint8_t>(kDuskHill + 4 + (x / 32 + y / 20) % 2);
            px[static_cast<size_t>(y) * kDuskWidth + x] = v;
        }
    for (int i = 0; i < 24; ++i) {
        const int32_t x = (i * 149 + 37) % kDuskWidth, y = (i * 61 + 11) % 150;
        px[static_cast<size_t>(y) * kDuskWidth + x] = kDuskStar;
    }
    auto fill = [&](int32_t l, int32_t t, int32_t r, int32_t b, uint8_t v) {
        for (int32_t y = t; y < b; ++y)
            for (int32_t x = l; x < r; ++x) px[static_cast<size_t>(y) * kDuskWidth + x] = v;
    };
    constexpr int32_t l = kNumberSignX, t = kNumberSignY, r = l + kNumberSignW, b = t + kNumberSignH;
    fill(l + kNumberSignW / 2 - 3, t + 20, l + kNumberSignW / 2 + 3, b, kDuskHill);
    fill(l, t, r, t + 26, kDuskHill);
    fill(l + 12, t + 7, r - 12, t + 11, kDuskSun);
    fill(l + 12, t + 15, r - 12, t + 19, kDuskSun);
    constexpr int32_t bl = kBeetleSignX, bt = kBeetleSignY, br = bl + kNumberSignW;
    fill(bl + kNumberSignW / 2 - 3, bt + 20, bl + kNumberSignW / 2 + 3, bt + kNumberSignH, kDuskHill);
    fill(bl, bt, br, bt + 26, kDuskHill);
    for (int32_t y = bt + 4; y < bt + 22; ++y)
        for (int32_t x = bl + 8; x < br - 8; ++x) {
            const double dx = (x + 0.5 - (bl + 24)) / 12.0, dy = (y + 0.5 - (bt + 14)) / 8.0;
            if (dx * dx + dy * dy <= 1.0) px[static_cast<size_t>(y) * kDuskWidth + x] = kDuskSun;
        }
    fill(bl + 23, bt + 6, bl + 25, bt + 22, kDuskHill);
    fill(bl + 16, bt + 11, bl + 19, bt + 14, kDuskHill);
    fill(bl + 29, bt + 15, bl + 32, bt + 18, kDuskHill);
    fill(bl + 8, bt + 3, bl + 11, bt + 5, kDuskSun);
    fill(bl + 37, bt + 3, bl + 40, bt + 5, kDuskSun);
    constexpr int32_t fl = kFigureSignX, ft = kFigureSignY, fr = fl + kFigureSignW, fb = ft + kFigureSignH;
    constexpr int32_t fc = fl + kFigureSignW / 2;
    fill(fc - 3, ft + 20, fc + 3, fb, kDuskHill);
    fill(fl, ft, fr, ft + 26, kDuskHill);
    fill(fc - 3, ft + 3, fc + 3, ft + 9, kDuskSun);
    fill(fc - 5, ft + 10, fc + 5, ft + 18, kDuskSun);
    fill(fc - 5, ft + 18, fc - 2, ft + 23, kDuskSun);
    fill(fc + 2, ft + 18, fc + 5, ft + 23, kDuskSun);
    fill(fc + 8, ft + 4, fc + 10, ft + 23, kDuskStar);
    constexpr int32_t kl = kLockSignX, kt = kLockSignY, kc = kl + kLockSignW / 2;
    fill(kc - 3, kt + 20, kc + 3, kt + kLockSignH, kDuskHill);
    fill(kl, kt, kl + kLockSignW, kt + 26, kDuskHill);
    fill(kc - 7, kt + 3, kc + 7, kt + 6, kDuskSun);
    fill(kc - 7, kt + 6, kc - 4, kt + 11, kDuskSun);
    fill(kc + 4, kt + 6, kc + 7, kt + 11, kDuskSun);
    fill(kc - 10, kt + 11, kc + 10, kt + 23, kDuskSun);
    fill(kc - 1, kt + 14, kc + 1, kt + 20, kDuskHill);
    constexpr int32_t sl = kShapeSignX, st = kShapeSignY, sc = sl + kShapeSignW / 2;
    fill(sc - 3, st + 20, sc + 3, st + kShapeSignH, kDuskHill);
    fill(sl, st, sl + kShapeSignW, st + 26, kDuskHill);
    for (int32_t y = st + 2; y < st + 25; ++y)
        for (int32_t x = sl + 10; x < sl + kShapeSignW - 10; ++x) {
            // A five-pointed star: inside when the radius is below the
            // star's edge at that angle.
            const double dx = x + 0.5 - sc, dy = y + 0.5 - (st + 14);
            const double a = std::atan2(dy, dx) + 1.5707963, r = std::sqrt(dx * dx + dy * dy);
            const double k = std::fmod(a * 5 / 6.2831853 + 10.0, 1.0);
            const double edge = 4.5 + 6.5 * std::fabs(1 - 2 * k);
            if (r <= edge) px[static_cast<size_t>(y) * kDuskWidth + x] = kDuskSun;
        }
    paintHubSigns(px);
    return px;
}

inline std::vector<uint8_t> duskAnimation() {
    QXMemCanvas canvas(kDuskWidth, kDuskHeight, 8);
    const std::vector<uint8_t> px = duskPixels();
    for (int32_t y = 0; y < kDuskHeight; ++y)
        std::copy(px.begin() + y * kDuskWidth, px.begin() + (y + 1) * kDuskWidth,
                  canvas.pixels + y * canvas.rowBytes);
    fixgen::AseqSpec layout;
    layout.sequences.push_back(fixgen::pictureSequence(1));
    layout.cels.push_back(fixgen::celFromCanvas(&canvas, 0));
    return fixgen::aseq(layout);
}

// Group 402 as a resource of "wscommon.grp": palette and picture 402.
inline fixgen::GroupResource duskGroup() {
    const std::vector<fixgen::GroupResource> art = {
        {"RRGB", static_cast<uint32_t>(kDuskScene), fixgen::rrgb(duskPalette())},
        {"ASEQ", static_cast<uint32_t>(kDuskScene), duskAnimation()},
    };
    return {"RGrp", static_cast<uint32_t>(kDuskScene), fixgen::groupImage(art)};
}

}  // namespace sampledisc
