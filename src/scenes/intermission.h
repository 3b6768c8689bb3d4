// The names of the intermission movies, handed out in turn: each of the
// eight at most once per player, counted in the player record.
#pragma once

class IntermissionMovies {
public:
    // The one instance, made on first use and never deleted.
    static IntermissionMovies& instance();

    // Writes the next movie file name ("MVInt01.smk" to "MVInt08.smk") and
    // counts it in the current record, or "" once all eight were named (or
    // without a player). `name` holds at least 12 characters.
    void nextIntermissionMovieName(char* name);

private:
    IntermissionMovies() = default;
};
