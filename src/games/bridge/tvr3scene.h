// TVR3Scene: the word-bridge scene of one area (1 to 5). A scene script makes
// it with one creation word, the area number; the constructor builds the
// bridge with its end tiles, the tray, the spit container, the tile supply,
// the scepter, the Vuk, the companion characters, the pacer, the strips and
// the fidgets, restores the area from the player record (or lays a fresh
// bridge) and plays the introduction. From then on the scene answers tools,
// tile drags, scepter drops, clicks and the closing of the Gizmark, and
// leaves by firing an event. The destructor saves the area block (not while
// practising) and takes everything down.
//
// Files: tvr3scene.cpp (set-up, state, exits, registration), tvr3play.cpp
// (tools, picks, drops, completion, scepter), tvr3speech.cpp (introduction,
// explanations, click answers, help).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "framework/core/qxrect.h"
#include "games/bridge/tvr3owner.h"
#include "scenes/radiohelpscene.h"

class Action;
class ActionQueue;
class FidgetManager;
class RCHotSpot;
class RCharacter;
class RSound;
class RText;
class TVR3Bridge;
class TVR3DataSet;
class TVR3Klippers;
class TVR3Pacer;
class TVR3Scepter;
class TVR3SpitTileContainer;
class TVR3Tile;
class TVR3Tray;
class TVR3Vuk;

// Who says a line of the scene's tables.
enum class TVR3Speaker : uint8_t { kVuk, kToolkit, kRadio, kGizmark, kLastArea, kHelpA, kHelpB };

struct TVR3Line {
    TVR3Speaker who;
    int16_t speech;
};

// A row of lines (up to nine) of a table.
struct TVR3Lines {
    int32_t count;
    TVR3Line lines[9];
};

namespace tvr3 {

using enum TVR3Speaker;

// ---- resources and numbers ----------------------------------------------------
inline constexpr char kGroupFile[] = "TVR3.grp";
inline constexpr int32_t kSceneNumber = 14950;  // background, scene group (+ area), prior scene (+ area)
inline constexpr int32_t kVisitedInt = 106;
inline constexpr int32_t kGame = 2;             // the word-bridge game's level slot
inline constexpr int32_t kSealedGroup = 15010;  // + area: the complete bridge's art
inline constexpr int32_t kCompletionGroup = 15020;  // + area (areas 0 to 3)
inline constexpr int16_t kSealSound = 14985;        // + area
inline constexpr int16_t kBackgroundLoop = 14975;
inline constexpr int16_t kToolSound = 14980;        // the area's tool taken
inline constexpr int16_t kRefusedSound = 14981;     // any tool refused
inline constexpr int16_t kPlacedSound = 14983;
inline constexpr int16_t kStoredSound = 14984;
inline constexpr int16_t kIntroSound = 14978;
inline constexpr int16_t kToolkitCharId = 14981, kRadioCharId = 14982, kGizmarkCharId = 14984,
                         kLastAreaCharId = 14985;
inline constexpr int16_t kToolkitHead = 14987, kRadioHead = 14986, kGizmarkHead = 14988, kLastAreaHead = 14989;
inline constexpr int16_t kToolkitLook = 15045, kRadioLook = 15046;
inline constexpr int16_t kGizmarkAction = 14996;
inline constexpr int16_t kToolkitLight = 14999, kRadioAnim = 14998, kGizmarkAnim = 14997;
inline constexpr int16_t kPracticeButton = 15061;
inline constexpr int32_t kFidgetSeconds = 10;
inline constexpr int32_t kFirstTool = 10;  // + area: the area's tool; 10 to 14 the game's tools
inline constexpr char kFinalMovie[] = "MV600.smk";
inline constexpr int32_t kFinalMovieBuffer = 500000;
inline constexpr int32_t kCompletionFrameRate = 16;

// ---- z order -------------------------------------------------------------------
inline constexpr int32_t kKlippersZ = 1, kBridgeZ = 2, kStripZ = 3, kTileZ = 4, kPacerZ = 5, kCharZ = 6,
                         kVukZ = 6, kScepterZ = 7, kHotspotZ = 8, kPracticeZ = 9, kToolkitZ = 10,
                         kGizmarkZ = 21, kLabelZ = 32700;

// ---- look at the tile ------------------------------------------------------------
inline constexpr int32_t kLookAngles[7] = {0, 15, 30, 45, 60, 75, 90};  // sequences 2 to 8
// The held sequence for an angle in whole degrees (nearest entry, the
// earlier on a tie; below 0 as 0, above 90 as 90).
int32_t lookSequenceForAngle(int32_t degrees);
// The angle, truncated to whole degrees, from the eye to the point (0 to
// the right, 90 straight up).
int32_t lookAngle(int32_t eyeX, int32_t eyeY, int32_t x, int32_t y);

// ---- play tables (by area index 0 to 4; area 4 by level column) --------------------
inline constexpr int16_t kMismatchHint[4] = {15076, 15092, 15093, 15094};           // Vuk
inline constexpr int16_t kMismatchHintLastArea[4] = {15095, 15096, 15096, 15097};   // Vuk, level 1 to 4
inline constexpr TVR3Line kCompletionSpeech[5] = {
    {kToolkit, 15200}, {kToolkit, 15201}, {kRadio, 15144}, {kRadio, 15145}, {kRadio, 15146}};
inline constexpr int16_t kAfterSealSpeech[4] = {15203, 15204, 15205, 15206};  // toolkit
inline constexpr int16_t kCompletionAnim[4] = {15024, 15040, 15042, 15044};
inline constexpr int16_t kCompletionAnimSound[4] = {14991, 14993, 14995, 14997};
inline constexpr TVR3Line kFarewell[4] = {{kToolkit, 15207}, {kRadio, 15148}, {kRadio, 15149}, {kToolkit, 15208}};

// ---- speech tables ---------------------------------------------------------------
inline constexpr int16_t kVukAreaLine[5] = {15068, 15088, 15089, 15090, 15091};
inline constexpr int16_t kToolkitAreaLine[5] = {15153, 15160, 15161, 15162, 15163};
// Pending area explanation after Vuk 15074, 15075: areas 0 to 3, then area 4
// by level column (1; 2 or 3; 4).
inline constexpr TVR3Lines kAreaExplanation[7] = {
    {4, {{kVuk, 15076}, {kToolkit, 15158}, {kRadio, 15126}, {kGizmark, 15052}}},
    {4, {{kVuk, 15092}, {kToolkit, 15165}, {kRadio, 15130}, {kGizmark, 15053}}},
    {3, {{kVuk, 15093}, {kToolkit, 15166}, {kRadio, 15131}}},
    {4, {{kVuk, 15094}, {kToolkit, 15167}, {kRadio, 15132}, {kGizmark, 15050}}},
    {9, {{kVuk, 15095}, {kRadio, 15133}, {kToolkit, 15168}, {kRadio, 15134}, {kGizmark, 15054}, {kToolkit, 15169},
         {kRadio, 15135}, {kToolkit, 15170}, {kGizmark, 15055}}},
    {7, {{kVuk, 15096}, {kRadio, 15133}, {kToolkit, 15168}, {kRadio, 15134}, {kGizmark, 15054}, {kToolkit, 15171},
         {kGizmark, 15056}}},
    {7, {{kVuk, 15097}, {kRadio, 15136}, {kToolkit, 15172}, {kRadio, 15137}, {kGizmark, 15057}, {kToolkit, 15173},
         {kGizmark, 15058}}},
};
// Phase 2 help by step 0 to 7 in areas 0 to 3: steps 1 and 7 are the
// area's own (kPlayHelpOwn), the others shared.
inline constexpr TVR3Lines kPlayHelpShared[8] = {
    {2, {{kHelpB, 15258}, {kHelpB, 15259}}},
    {0, {}},
    {2, {{kHelpB, 15267}, {kHelpB, 15268}}},
    {2, {{kHelpB, 15269}, {kHelpB, 15270}}},
    {2, {{kHelpA, 15260}, {kHelpA, 15261}}},
    {1, {{kHelpA, 15098}}},
    {1, {{kHelpA, 15099}}},
    {0, {}},
};
inline constexpr TVR3Lines kPlayHelpOwn[4][2] = {
    {{2, {{kHelpB, 15193}, {kHelpB, 15085}}}, {4, {{kHelpB, 15100}, {kHelpB, 15218}, {kHelpB, 15219}, {kHelpB, 15220}}}},
    {{2, {{kHelpB, 15221}, {kHelpB, 15222}}}, {4, {{kHelpB, 15100}, {kHelpB, 15223}, {kHelpB, 15219}, {kHelpB, 15224}}}},
    {{2, {{kHelpB, 15225}, {kHelpB, 15226}}}, {4, {{kHelpB, 15100}, {kHelpB, 15227}, {kHelpB, 15219}, {kHelpB, 15224}}}},
    {{2, {{kHelpB, 15230}, {kHelpB, 15231}}}, {4, {{kHelpB, 15100}, {kHelpB, 15232}, {kHelpB, 15233}, {kHelpB, 15234}}}},
};
// Phase 2 help in area 4, steps 1 and 2 by level column (1; 2 or 3; 4);
// its other steps are the shared ones in another order (playHelp).
inline constexpr TVR3Lines kPlayHelpLastArea[3][2] = {
    {{2, {{kHelpB, 15235}, {kHelpB, 15236}}}, {3, {{kHelpA, 15237}, {kHelpA, 15238}, {kHelpA, 15239}}}},
    {{2, {{kHelpB, 15240}, {kHelpB, 15241}}}, {3, {{kHelpA, 15237}, {kHelpA, 15242}, {kHelpA, 15243}}}},
    {{2, {{kHelpB, 15244}, {kHelpB, 15245}}},
     {5, {{kHelpA, 15246}, {kHelpA, 15247}, {kHelpA, 15248}, {kHelpA, 15262}, {kHelpA, 15263}}}},
};
// The phase 2 help of an area (0 to 4), level column and step (0 to 7).
const TVR3Lines& playHelp(int32_t area, int32_t levelColumn, int32_t step);

}  // namespace tvr3

class TVR3Scene : public RadioHelpScene, public TVR3Owner {
public:
    // The game phases.
    enum : int32_t { kPhaseBuilt = 0, kPhaseNeedTool = 1, kPhasePlaying = 2, kPhaseComplete = 4 };

    // Area number 1 to 5 (others are clamped, with a script error).
    explicit TVR3Scene(int16_t n);
    ~TVR3Scene() override;

    // The script factory: the area number from one creation word (atoi).
    static QXScriptableObject* create();

    // The rectangles, set at registration.
    static QXRect toolkitRect, radioRect, rightStripRect, leftStripRect, leftStripCompleteRect;

    // Values of the whole program run, never saved: the count of first
    // fitting placements (0 to 3) and whether a word-bridge introduction
    // was started outside practice. resetRunState sets both to 0 (tests).
    static uint8_t placementSpeechStep;
    static int32_t introductionHeard;
    static void resetRunState();

    // ---- set-up, state and exits (tvr3scene.cpp) -----------------------------------
    void saveState();
    void restoreState();
    void startNewBridge();
    void setupFidgets();
    // A level chosen in the Gizmark: the tiles keep their places with the
    // new data set's words (after an accepted interrupt; a refused one
    // leaves the change to the next closing).
    void gizmarkClosed() override;
    void exitLeft();
    void exitAfterMovie();
    void showDataSetCode();

    // ---- play (tvr3play.cpp) ------------------------------------------------------
    // The toolkit's drop; the rectangle is not used.
    int32_t acceptTool(int32_t toolId, QXRect dropRect) override { return acceptTool(toolId); }
    int32_t acceptTool(int32_t toolId);
    bool canPickTile() override;
    void tilePicked(TVR3Tile* tile) override;
    void lookAtTile(TVR3Tile* tile) override;
    void stopLookingAtTile() override;
    void rejectBridgeDrop(TVR3Tile* tile) override;
    void dropMismatchedTile(TVR3Tile* tile) override;
    void tilePlaced() override;
    void trayFull(TVR3Tile* tile) override;
    void tileStoredInTray() override;
    void tileDroppedOutside(TVR3Tile* tile) override;
    void scepterDropped() override;
    // The last place filled: seal, speeches, and the movie or the animation.
    void completeBridge(bool interrupted);
    // Fires "gotoPracticeMap" (the end of a completed bridge in practice).
    void exitToPracticeMap();

    // ---- speech flows and help (tvr3speech.cpp) -----------------------------------
    void playIntroduction();
    void playPendingExplanations();
    void explainBlankTile();
    void promptForTool();
    void vukClicked();
    void toolkitCharClicked();
    void radioCharClicked();
    void lastAreaCharClicked();
    void rightStripHit();
    void leftStripHit();
    Action* makeHelpAction() override;
    // The tool block: open the toolkit, then the radio's lines by whether it
    // holds the area's tool (closing it again, with Vuk 15112 after the
    // close when `prompt`, when it does not).
    void queueToolBlock(ActionQueue* queue, bool prompt);

    // ---- shared helpers (tvr3scene.cpp) ------------------------------------------
    RCharacter* speakerFor(TVR3Speaker who) const;
    // A speech of the speaker (a SpeechAction).
    Action* say(TVR3Speaker who, int16_t speech) const;
    void queueLines(ActionQueue* queue, const TVR3Lines& lines) const;
    // Runs the action with a done link to `next` (null: none).
    void runWith(Action* action, void (TVR3Scene::*next)());
    // The puzzle level as the tables' column: level 1 gives 0, 2 and 3 give
    // 1, any other 2.
    int32_t levelColumn() const;
    // The tables' row: areas 0 to 3 as themselves, area 4 as 4 + level column.
    int32_t tableRow() const;
    int32_t supplyCount() const;
    bool bridgeSealed() const;
    // True when practising or when the toolkit holds tool area + 10.
    bool hasAreaTool() const;

    // ---- fields ----------------------------------------------------------------------
    int32_t area = 0;         // 0 to 4
    int32_t puzzleLevel = 0;  // 1 to 4
    int32_t visit = 0;        // 1 to 5
    int32_t practising = 0;
    int32_t toolGiven = 0;
    TVR3DataSet* dataSet = nullptr;                  // owned
    TVR3Bridge* bridge = nullptr;                    // owned
    TVR3Tray* tray = nullptr;                        // owned
    TVR3SpitTileContainer* spitContainer = nullptr;  // owned
    TVR3Klippers* klippers = nullptr;                // owned
    TVR3Scepter* scepter = nullptr;                  // owned
    TVR3Vuk* vuk = nullptr;                          // owned
    RCharacter* toolkitChar = nullptr;               // owned
    RCharacter* radioChar = nullptr;                 // owned
    RCharacter* gizmarkChar = nullptr;               // owned
    RCharacter* lastAreaChar = nullptr;              // owned; area 4 only
    RSound* backgroundLoop = nullptr;                // owned
    TVR3Pacer* pacer = nullptr;                      // owned; areas 0 to 3, until complete
    FidgetManager* fidgets = nullptr;                // owned
    RCHotSpot* rightStrip = nullptr;                 // owned; none while practising
    RCHotSpot* leftStrip = nullptr;                  // owned; none while practising
    RCharacter* lookingChar = nullptr;               // not owned; while a tile is carried
    int32_t phase = kPhaseBuilt;
    int32_t pendingSpitExplanation = 0;
    int32_t pendingAreaExplanation = 0;
    int32_t pendingVukSpeech = 0;
    int32_t pendingReturnSpeeches = 0;
    int32_t blankTileExplained = 0;
    int32_t nearlyDoneHintGiven = 0;
    uint8_t mismatchStep = 0;       // 0 to 3
    uint8_t emptySupplyToggle = 0;  // 0 or 1
    uint8_t vukClickToggle = 0;
    uint8_t toolkitCharClickToggle = 0;
    uint8_t radioCharClickToggle = 0;
    uint8_t lastAreaCharClickStep = 0;  // 0 to 2
    uint8_t rightStripToggle = 0;
    uint8_t helpStep = 0;            // 0 to 7
    RText* dataSetLabel = nullptr;   // owned

private:
    RCharacter* makeCompanion(int16_t id, int16_t headPose, int32_t cursor, void (TVR3Scene::*clicked)());
    RCHotSpot* makeStrip(const QXRect& rect, int32_t cursor, void (TVR3Scene::*hit)());
    // The new level's data set with the tiles in the same places.
    void changeLevel(int32_t level);
    // A snap-back with its speech (or alone), then the tool prompt; after a
    // refused interrupt the tile goes back at once.
    void snapBackWith(TVR3Tile* tile, int16_t vukSpeech);
    // The left strip reaches down to the bottom of the window.
    void extendLeftStrip();
    // Runs the reaction, unless the interrupt before it was refused: then it
    // is dropped (the running action goes on).
    void runReaction(bool interrupted, ActionQueue* queue, void (TVR3Scene::*next)());
};

void registerTVR3SceneClass();
void unregisterTVR3SceneClass();
