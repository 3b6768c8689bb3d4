// Read-back of the SDL backend's window for tests.
#include "platform/gfx_capture.h"

#include <SDL.h>

namespace platform::gfx {

// Tries SDL window ids 1 to 255 and reads back the first window that has a renderer; a failure on
// that window ends the search instead of moving on. Width and height are written only on success,
// while argb may already be resized.
bool captureShownWindow(std::vector<uint32_t>& argb, int* width, int* height) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    for (Uint32 id = 1; id < 256; ++id) {
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (!w) continue;
        SDL_Renderer* r = SDL_GetRenderer(w);
        if (!r) continue;
        int ow = 0, oh = 0;
        if (SDL_GetRendererOutputSize(r, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return false;
        argb.assign(size_t(ow) * size_t(oh), 0);
        if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(), ow * 4) != 0) return false;
        *width = ow;
        *height = oh;
        return true;
    }
    return false;
}

}  // namespace platform::gfx
