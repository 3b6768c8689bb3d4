// Program entry: reads the command line, starts the platform backend and
// hands over to the framework's WinMain.
//
//   brumelos [--backend sdl|headless] [--disc DIR] [--trace]
//            [--headless-close-after MS]
//
// --backend     the platform backend (else BRUMELOS_BACKEND, else sdl)
// --disc DIR    the data disc's folder (kept for the game's start-up checks)
// --trace       start-up steps and frame window messages on stderr
// --headless-close-after MS
//               headless only: the virtual clock advances 1 ms per loop turn,
//               the window gains the focus at once and is closed at MS
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/core/qxutil.h"
#include "framework/core/qxwinmain.h"
#include "platform/backend.h"
#include "platform/headless.h"

namespace {

// The data disc folder given with --disc ("" when none).
std::string discFolder;

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--backend sdl|headless] [--disc DIR] [--trace] [--headless-close-after MS]\n",
                 program);
    return 2;
}

bool parseMilliseconds(const char* text, uint32_t& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (*end != '\0' || text[0] == '-' || v > 0xFFFFFFFFull) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const platform::BackendKind backend = platform::chooseBackend(argc, argv, true);
    bool closeAfterSet = false;
    uint32_t closeAfter = 0;
    std::string cmdLine;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--disc") == 0 && i + 1 < argc) {
            discFolder = argv[++i];
        } else if (std::strncmp(a, "--disc=", 7) == 0) {
            discFolder = a + 7;
        } else if (std::strcmp(a, "--trace") == 0) {
            qxTraceEnabled = true;
        } else if (std::strcmp(a, "--headless-close-after") == 0 && i + 1 < argc) {
            if (!parseMilliseconds(argv[++i], closeAfter)) return usage(argv[0]);
            closeAfterSet = true;
        } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            usage(argv[0]);
            return 0;
        } else {
            std::fprintf(stderr, "%s: unknown argument: %s\n", argv[0], a);
            return usage(argv[0]);
        }
        if (!cmdLine.empty()) cmdLine += ' ';
        cmdLine += a;
    }

    if (!platform::startBackend(backend)) {
        std::fprintf(stderr, "%s: cannot start the %s backend\n", argv[0], platform::backendName(backend));
        return 1;
    }
    qxTrace("backend %s", platform::backendName(backend));
    if (closeAfterSet) {
        if (backend != platform::BackendKind::Headless) {
            std::fprintf(stderr, "%s: --headless-close-after needs the headless backend\n", argv[0]);
            platform::stopBackend();
            return 2;
        }
        platform::headless::setTurnStep(1);
        platform::headless::injectFocus(true);
        platform::headless::injectClose(closeAfter);
    }

    static const char programInstance = 0;  // the program's instance token
    gameMainRoutine = gameMain;
    const int result = WinMain(&programInstance, nullptr, cmdLine.c_str(), 1);
    platform::stopBackend();
    return result;
}
