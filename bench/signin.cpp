// The sign-in screen's update pass after one typed key: the name list is
// redrawn over the screen's picture (texts, buttons and the list as the
// sample disc makes them), beside a memcpy of the bytes of the list's
// rectangle, the area the pass redraws.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "beside_memcpy.h"
#include "framework/core/qxapp.h"
#include "framework/core/qxstream.h"
#include "framework/media/qxbackground.h"
#include "framework/media/qxtwindow.h"
#include "make-sample-disc/sample_disc.h"
#include "objects/rsellist.h"
#include "objects/rtext.h"
#include "platform/backend.h"

namespace {

void BM_SignInPassAfterOneKeyVsMemcpy(benchmark::State& state) {
    if (!platform::startBackend(platform::BackendKind::Headless)) {
        state.SkipWithError("no headless backend");
        return;
    }
    const QXRect screen{0, 0, 640, 480};
    const QXColor black(0, 0, 0, -1);
    auto app = std::make_unique<QXApp>(kAppStylePopup, &screen, &black);
    auto* window = new QXTrinketWindow(screen, nullptr, 1);
    window->show();
    gameWindow = window;
    std::vector<uint8_t> picture = sampledisc::signInPicture();
    auto* bg = new AOBackground(640, 480);
    bg->loadFromStream(new QXIStreamMem(int32_t(picture.size()), picture.data()));
    window->setBackground(bg);
    auto* title = new RText(0, 60, 640, 100, 85, 30, "Ola! Quem e voce?", 1, 0, "Arial", 1, window);
    auto* list = new RSelList(196, 146, 248, 72, window);
    for (const char* n : {"Ana", "Bruno", "Carla", "Duda", "Eva", "Fabio"}) list->addListEntry(n);
    window->update();
    const size_t bytes = size_t(list->rect.right - list->rect.left) * size_t(list->rect.bottom - list->rect.top);
    bool typed = false;
    // One key a round, untimed: a letter, then Backspace on the next round.
    bench::timeBesideMemcpy(
        state, "pass", bytes, [&] { window->update(); },
        [&] {
            if (typed) list->deleteChar();
            else list->addChar('b');
            typed = !typed;
        });
    (void)title;
    gameWindow = nullptr;
    delete window;  // deletes the texts and the list
    app.reset();
}
BENCHMARK(BM_SignInPassAfterOneKeyVsMemcpy);

}  // namespace
