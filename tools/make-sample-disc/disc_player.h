// The sample player of the sample disc. After the title the first script
// signs this player in through "PData" and relays to the script the
// player's record names ("Hub.mps" for a new player). Every scene after the
// title lives in a script of its own ("Hub.mps", "Talk.mps"), which the
// script lookup records in the player's record, so the next run goes on at
// the scene where the last one ended.
#pragma once

namespace sampledisc {

inline constexpr char kSamplePlayer[] = "Amostra";

}  // namespace sampledisc
