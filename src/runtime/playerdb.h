// The player database: the player file "kolvex.dat", the names it holds and
// the current player's record, and the script class "PData" over it.
//
// The file is a header {u32 version 30, i32 live players} and then slots of
// one PlayerRecord each, up to the end of the file; a slot named
// "0123456789" is deleted. Every change writes the whole new image to a
// temporary file beside it and renames it over the old one, so a crash
// leaves the old or the new file, never a mix. The one database is
// `playerDB`; the current record stays at one address for the whole run.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/qxscriptable.h"
#include "framework/core/qxlist.h"

static_assert(std::endian::native == std::endian::little, "the player file is stored as laid out in memory");

inline constexpr uint32_t kPlayerFileVersion = 30;
inline constexpr int32_t kPlayerHeaderSize = 8;
inline constexpr int32_t kPlayerRecordSize = 2902;
inline constexpr int32_t kPlayerNameSize = 20;  // 19 characters and the zero
inline constexpr int32_t kMaxScriptInts = 250;
inline constexpr int32_t kNumGames = 5;
inline constexpr int32_t kNumToolKinds = 22;
inline constexpr int32_t kNumPuzzlePairs = 22;
inline constexpr char kDeletedPlayerName[] = "0123456789";
inline constexpr char kPlayerFileName[] = "kolvex.dat";
inline constexpr char kNewPlayerScript[] = "Hub.mps";

#pragma pack(push, 1)

// Number-equation game, one stage (50 bytes).
struct NumberStageBlock {
    int32_t bridgeUp;
    int32_t everSolved;
    int16_t berries;
    int16_t markedNumbers[20];
};

// Beetle-path game, one area (256 bytes).
struct BeetleAreaBlock {
    struct Beetle {
        int8_t column, row, number, colour;  // 0xFE in column and row: none
    };
    int32_t armsDown;
    int32_t everSolved;
    int32_t wallInProgress;
    uint8_t board[204];  // number * 16 + colour * 2 + flipped, row by row
    Beetle beetles[5];
    int32_t flowerEaten[3];
    int8_t previousColumn, previousRow;
    int8_t order[5];
    int8_t puzzleLevel;
};

// Word-bridge game, one area (122 bytes).
struct BridgeAreaBlock {
    struct Tile {
        int16_t column, row, tileId;  // {-1, -1, ...}: end or empty
    };
    int32_t TVR3BridgeInProgress;
    int32_t TVR3BridgeSealed;
    int32_t everSolved;
    int32_t started;
    Tile bridge[14];
    Tile tray[3];
    int16_t spitTile;
    int16_t tileSupply;
};

struct PuzzleScore {
    int16_t puzzleRight;
    int16_t puzzleWrong;
};

// One player's record, stored byte for byte in a slot of the file.
struct PlayerRecord {
    char name[kPlayerNameSize];
    char scriptName[20];
    int16_t puzzleLevel[kNumGames];
    int16_t practicePuzzleLevel[kNumGames];
    int16_t numTools[kNumToolKinds];
    int16_t ambientOff;
    PuzzleScore puzzleScores[kNumPuzzlePairs];
    int16_t ky1Wins;
    int16_t tvr1Visit;
    int32_t tvr1Introduced;
    NumberStageBlock stages[5];
    int32_t ky1PrizeShown;
    int32_t tvr2Introduced;
    int16_t ky2Wins;
    int16_t tvr2Visit;
    BeetleAreaBlock beetleAreas[5];
    int32_t ky2Sealed[5];
    int32_t tvr3Visited;
    int16_t tvr3Visit;
    BridgeAreaBlock bridgeAreas[5];
    int32_t ky3KeysPlaced;
    int32_t ky3KeyHalf[2];
    int16_t intermissionCount;
    int16_t gizmarkOpened;
    int16_t scriptInts[kMaxScriptInts];
    int32_t playerWon;
    int16_t characterChoice;
};

#pragma pack(pop)

static_assert(sizeof(NumberStageBlock) == 50);
static_assert(sizeof(BeetleAreaBlock) == 256);
static_assert(sizeof(BridgeAreaBlock) == 122);
static_assert(sizeof(PlayerRecord) == kPlayerRecordSize);

// One slot met while loading or added during the run.
struct PlayerTracker {
    char name[kPlayerNameSize];
    uint32_t offset;  // of the slot in the file
};

class PlayerDb {
public:
    // Opens or creates the player file and lists its names; sets playerDB.
    // A file that cannot be used ends the program (fatalExit(-1)) after a
    // message naming the file.
    PlayerDb();
    // Saves the current record, then clears playerDB.
    ~PlayerDb();
    PlayerDb(const PlayerDb&) = delete;
    PlayerDb& operator=(const PlayerDb&) = delete;

    // Signs a player in: the stored record, or a new one saved at once.
    // Refuses (script error, nothing written) "", names of 20 or more
    // characters and "0123456789". Always 0.
    int32_t SetPlayer(const char* name);
    // Deletes a stored player; nobody is current afterwards. Always 0.
    int32_t DeletePlayer(const char* name);
    // Saves the current record: 0 when written, 1 when there was nothing to
    // write.
    int32_t WriteCurPData();

    // The next live name, wrapping; "" without players. out holds 20 bytes.
    void nextEntry(char* out);
    void curPlayerName(char* out);
    // Levels of the practice array while practising. Games 0..4; others
    // read 0 and are ignored.
    int16_t getLevel(int game);
    void setLevel(int16_t level, int game);
    // Records the script to resume with (not while practising; names of 20
    // or more characters are not recorded).
    void setCurScriptName(const char* fileName);
    // Script integers 0..249; other indices read 0 and are ignored, and a
    // set at 250 or more reports a script error.
    void setScriptInt(int i, int16_t value);
    int16_t scriptInt(int i) const;

    // Windows-style path of a file in the player folder: "PlayerPath" of the
    // settings file, else $XDG_DATA_HOME/brumelos/ (~/.local/share/brumelos/).
    static std::string playerFilePath(const char* fileName);
    // The player folder, made (mode 0700) when missing; "" when it cannot be.
    static std::string playerFolder();
    // The folder playerFolder makes, with its trailing separator, not made;
    // "" when the default does not map to a drive.
    static std::string wantedPlayerFolder();

    // The file image the database stands for: the header and the slots up
    // to the last live one (deleted slots after it are left out and dropped
    // by the next save).
    std::vector<uint8_t> image() const { return image_; }

    QXList<PlayerTracker> trackers;  // owns its trackers, in name order
    QXListLocator<PlayerTracker> cursor;
    int32_t numPlayers = 0;
    uint32_t version = kPlayerFileVersion;
    int32_t practice = 0;
    PlayerRecord current{};

private:
    // Inner steps.
    bool openFile();
    bool createFile();
    void loadTrackers();
    void newRecord(const char* name);
    // Writes a whole new image atomically; false after a reported failure
    // (the old file kept).
    bool saveImage(const std::vector<uint8_t>& next, const char* step);
    PlayerTracker* findTracker(const char* name) const;

    std::string path_;            // Windows-style path of the file
    std::vector<uint8_t> image_;  // the file as last written or read
    bool broken_ = false;         // the file could not be used: no more saves
};

// The one player database (null when there is none).
extern PlayerDb* playerDB;

// Called at the end of every SetPlayer: the frame-time watchdog installs
// itself there. Null: nothing.
extern void (*playerSignInHook)();

// The script class "PData": the stored players and the current one.
class PData : public QXScriptableObject {
public:
    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;

    void getNextEntry(std::intptr_t buffer);
    void getCurPlayerName(std::intptr_t buffer);
    void getNumPlayers(std::intptr_t buffer);
    void getCurScriptName(std::intptr_t buffer);
    void ignoreSet(std::intptr_t) {}
    void deletePlayer(std::intptr_t);
    void setPlayer(std::intptr_t);
    void writeCurPData(std::intptr_t);
};

// Fills the player database, world memory and file cache entries of
// gameServices and the hooks of the script lookup, the resource registry
// and the debug options.
void installPlayerServices();
