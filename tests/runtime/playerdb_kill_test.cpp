// A child process signs players in, saves records holding a rising counter,
// adds and deletes players without pause; the test kills it (SIGKILL) at
// random moments and after each kill checks that the player file is whole,
// then starts a new child on that file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fixgen/player_writer.h"
#include "player_fixture.h"
#include "runtime/playerdb.h"

namespace {

constexpr int kNames = 8;

std::string poolName(int i) { return "Jogador" + std::to_string(i); }

// The record of a player saved with counter c (c = 0: as signed in new).
fixgen::PlayerRecordBytes expectedRecord(const std::string& name, int32_t c) {
    fixgen::PlayerRecordBytes r(name);
    if (c == 0) return r;
    r.playerWon(c);
    for (int i = 0; i < kMaxScriptInts; ++i) r.scriptInt(i, static_cast<int16_t>((c * 31 + i) & 0x7FFF));
    for (int k = 0; k < kNumToolKinds; ++k) r.numTools(k, static_cast<int16_t>((c + k) % 100));
    r.scriptName(c % 2 ? "talk.mps" : "hub.mps");
    r.armsDown(5, c);
    return r;
}

void fillRecord(PlayerRecord& r, int32_t c) {
    r.playerWon = c;
    for (int i = 0; i < kMaxScriptInts; ++i) r.scriptInts[i] = static_cast<int16_t>((c * 31 + i) & 0x7FFF);
    for (int k = 0; k < kNumToolKinds; ++k) r.numTools[k] = static_cast<int16_t>((c + k) % 100);
    std::strcpy(r.scriptName, c % 2 ? "talk.mps" : "hub.mps");
    r.beetleAreas[4].armsDown = c;
}

// Says on `ready` when the file is loaded, then changes it without end.
[[noreturn]] void churn(uint32_t seed, int32_t counter, int ready) {
    fatalExit = [](int code) { _exit(code & 0xFF); };
    std::mt19937 rng(seed);
    auto* db = new PlayerDb;
    const char loaded = 1;
    if (write(ready, &loaded, 1) != 1) _exit(2);
    for (;;) {
        const int r = static_cast<int>(rng() % 10);
        const std::string name = poolName(static_cast<int>(rng() % kNames));
        if (r < 7) {
            db->SetPlayer(name.c_str());
            PlayerRecord& rec = db->current;
            std::memcpy(rec.scriptName, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20);
            fillRecord(rec, ++counter);
            db->WriteCurPData();
        } else {
            db->DeletePlayer(name.c_str());
        }
    }
}

class PlayerKillTest : public PlayerFixture {};

// Checks the file after a kill; returns the highest counter in it.
int32_t checkWhole(const std::vector<uint8_t>& file, int32_t issuedUpTo) {
    int32_t highest = 0;
    EXPECT_GE(file.size(), 8u);
    if (file.size() < 8) return 0;
    EXPECT_EQ((file.size() - 8) % 2902, 0u) << file.size();
    EXPECT_EQ(fixgen::readI32(file, 0), 30);
    const size_t slots = (file.size() - 8) / 2902;
    int32_t live = 0;
    for (size_t k = 0; k < slots; ++k) {
        const std::vector<uint8_t> slot(file.begin() + static_cast<long>(8 + k * 2902),
                                        file.begin() + static_cast<long>(8 + (k + 1) * 2902));
        const std::string name = fixgen::readText(slot, 0);
        if (name == fixgen::kDeletedSlotName) {
            EXPECT_EQ(slot, fixgen::deletedSlot().bytes()) << "deleted slot " << k;
            continue;
        }
        ++live;
        const int32_t c = fixgen::readI32(slot, 2896);
        EXPECT_GE(c, 0);
        EXPECT_LE(c, issuedUpTo);
        EXPECT_EQ(slot, expectedRecord(name, c).bytes()) << "slot " << k << " " << name << " counter " << c;
        highest = std::max(highest, c);
    }
    EXPECT_EQ(fixgen::readI32(file, 4), live);
    return highest;
}

TEST_F(PlayerKillTest, KilledAtAnyMomentTheFileIsOldOrNewAndWhole) {
    constexpr int kKills = 300;
    constexpr int32_t kCounterStride = 1 << 20;
    std::mt19937 rng(20);
    int killedRunning = 0;
    int32_t highestSeen = 0;
    bool fileMade = false;
    int roundsSaved = 0;
    for (int round = 0; round < kKills; ++round) {
        const int32_t start = round * kCounterStride / 8;
        const int32_t startCounter = std::max(start, highestSeen);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            close(ready[0]);
            churn(static_cast<uint32_t>(round), startCounter, ready[1]);
        }
        close(ready[1]);
        // Most kills fall while the child changes the file; one in ten while
        // it may still be loading or making it.
        if (round % 10 != 0) {
            char loaded = 0;
            ASSERT_EQ(read(ready[0], &loaded, 1), 1) << "round " << round;
        }
        usleep(static_cast<useconds_t>(rng() % 12000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(ready[0]);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++killedRunning;
        else ADD_FAILURE() << "child ended on its own with " << status;
        // Until a child has made the file there is none; then it never goes.
        const bool exists = platform::fileExists(platform::windowsPath(file()));
        if (!exists) {
            ASSERT_FALSE(fileMade) << "round " << round << ": the file is gone";
            continue;
        }
        fileMade = true;
        const std::vector<uint8_t> bytes = stored();
        const int32_t highest = checkWhole(bytes, startCounter + kCounterStride);
        if (highest > startCounter) ++roundsSaved;
        highestSeen = std::max(highestSeen, highest);
        if (HasFailure()) {
            ADD_FAILURE() << "round " << round;
            return;
        }
    }
    EXPECT_EQ(killedRunning, kKills);
    // Many children got saves through before they were killed.
    EXPECT_GT(roundsSaved, kKills / 10);
}

}  // namespace
