// The reference for the idle-CPU measurement: one SDL window of the game's
// size that does nothing but wait for input (SDL_WaitEvent) and redraw on
// exposure, until it is closed or told to end.
#include <SDL.h>

#include <cstdio>

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "idle-wait: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("idle-wait", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "idle-wait: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Event ev;
    bool draw = true;
    for (;;) {
        if (draw) {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            SDL_RenderPresent(renderer);
            draw = false;
        }
        if (!SDL_WaitEvent(&ev)) break;
        if (ev.type == SDL_QUIT) break;
        if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_EXPOSED) draw = true;
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
