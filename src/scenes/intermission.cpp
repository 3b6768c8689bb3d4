/*
 * Hands out numbered movie names in sequence, advancing the player's counter only when a name is
 * written.
 */
#include "scenes/intermission.h"

#include <cstdint>
#include <cstdio>

#include "runtime/helpers.h"
#include "runtime/playerdb.h"

IntermissionMovies& IntermissionMovies::instance() {
    static IntermissionMovies* one = new IntermissionMovies;
    return *one;
}

void IntermissionMovies::nextIntermissionMovieName(char* name) {
    name[0] = '\0';
    if (!playerDB) return;
    int16_t& counter = playerDB->current.intermissionCount;
    const int32_t n = int32_t(counter) + 1;
    if (n > 8) return;
    char formatted[32];
    std::snprintf(formatted, sizeof formatted, "MVInt%02d.smk", int(n));
    // Eleven characters and the terminating zero fill the 12; a counter of 2 gives "MVInt03.smk".
    copyBounded(name, 12, formatted);
    counter = static_cast<int16_t>(n);
}
