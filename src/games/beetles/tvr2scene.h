// TVR2Scene: the beetle-path scene of one area (1 to 5). A scene script
// makes it with one creation word, the area; the constructor builds the
// area (group files, background, ambients, the board, flowers, message,
// stairs, the three characters, the Plindo, the hotspots), deals a fresh
// board with its opening cascade or restores the unfinished game from the
// area block, and plays the introduction. The beetle tool dropped from the
// toolkit deals the beetles; one at a time walks the board under the step
// rule to eat the flowers; the last flower lowers the stairs. The
// destructor saves the area block (not while practising).
//
// Set-up, state, save/restore and exits: tvr2scene.cpp. Play rules:
// tvr2rules.cpp. Introductions, click answers, exits' flows and help:
// tvr2speech.cpp.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "framework/core/qxrect.h"
#include "games/beetles/tvr2owner.h"
#include "runtime/playerdb.h"
#include "scenes/radiohelpscene.h"

class Action;
class FidgetManager;
class RAmbientAnim;
class RCHotSpot;
class RCharacter;
class RSound;
class RText;
class TVR2Beetle;
class TVR2DataSet;
class TVR2Flower;
class TVR2Plindo;
class TVR2Stairs;
class TVR2Tiles;

class TVR2Scene : public RadioHelpScene, public TVR2Owner {
public:
    // Game phases.
    enum Phase : int32_t {
        kIntroduction = 0,  // just built, the introduction runs
        kToolOffered = 1,   // no beetles left, the tool is in the toolkit
        kToolMissing = 2,   // no beetles left, the toolkit lacks the tool
        kPlaying = 3,       // beetles in play
        kSolvedNow = 4,     // solved during this visit
        kSolvedBefore = 7,  // already solved when the scene was built
    };

    static constexpr int32_t kMaxBeetles = 5;
    static constexpr int32_t kMaxFlowers = 3;
    static constexpr int32_t kSceneGroup = 13400;  // + area
    static constexpr int32_t kSceneNumber = 13400; // world memory's scene (+ area as prior scene)
    static constexpr int16_t kBackgrounds[5] = {13406, 13407, 13408, 13409, 13410};
    static constexpr int16_t kAmbients[2] = {13411, 13412};
    static constexpr int16_t kBackgroundLoop = 13410;
    static constexpr int16_t kFlowerDecorations[kMaxFlowers] = {13769, 13770, 13771};
    static constexpr int16_t kToolkitCharacterId = 13413;
    static constexpr int16_t kRadioCharacterId = 13414;
    static constexpr int16_t kGizmarkCharacterId = 13416;
    static constexpr int16_t kSpitPicture = 13478;
    static constexpr int16_t kSpitSound = 13418;
    static constexpr int16_t kSpitGroup = 13440;   // + beetles dealt
    static constexpr int16_t kSolvedAnim = 13782;
    static constexpr int16_t kSolvedSound = 13438;
    static constexpr int16_t kPracticeMapButton = 13805;
    static constexpr int32_t kFirstBeetleTool = 5;  // + area

    // Rectangles, right and bottom exclusive.
    static constexpr QXRect kPlindoRect{181, 0, 463, 70};
    static constexpr QXRect kToolkitRect{48, 436, 97, 479};
    static constexpr QXRect kRadioRect{598, 386, 631, 438};
    static constexpr QXRect kTopStripRect{0, 0, 640, 70};
    static constexpr QXRect kBottomStripRect{0, 445, 640, 480};
    static constexpr QXRect kWaitingRowCoverRect{192, 445, 494, 480};

    // ---- play tables ----
    static constexpr int16_t kGrabEncouragements[4] = {13610, 13613, 13614, 13615};
    static constexpr int16_t kNoMoveSpeeches[4] = {13641, 13645, 13646, 13647};
    // The flower-walk comments: the speaker (0 toolkit, 1 radio) and speech.
    struct Comment {
        int32_t radio;
        int16_t speech;
    };
    static constexpr Comment kFlowerWalkComments[4] = {{0, 13531}, {0, 13532}, {1, 13564}, {1, 13565}};

    // ---- speech tables (by area 0-4, or by art set 0-5) ----
    static constexpr int16_t kGreeting[5] = {13566, 13583, 13583, 13584, 13584};
    static constexpr int16_t kAreaTask[5] = {13569, 13585, 13586, 13587, 13588};
    static constexpr int16_t kNoBeetlesLeft[5] = {13711, 13712, 13713, 13714, 13715};
    static constexpr int16_t kToolRequest[5] = {13501, 13505, 13506, 13507, 13508};
    static constexpr int16_t kSolvedFirst[5] = {13704, 13705, 13706, 13702, 13708};
    static constexpr int16_t kSolvedSecond[5] = {13699, 13700, 13701, 13707, 13703};
    static constexpr int16_t kRule[6] = {13571, 13589, 13592, 13591, 13593, 13590};
    static constexpr int16_t kRuleLevel3[6] = {13572, 13594, 13597, 13596, 13598, 13595};
    static constexpr int16_t kRuleReminder[6] = {13517, 13516, 13521, 13519, 13520, 13518};

    // Flags of the whole program run, never saved.
    static int32_t introHeardThisRun;
    static int32_t lostSpeechHeard;
    // Both back to 0 (tests).
    static void resetRunFlags();

    // n is the area number; 1 to 5.
    explicit TVR2Scene(int16_t n);
    ~TVR2Scene() override;

    // The script factory: the area from one creation word.
    static QXScriptableObject* create();

    // ---- the base scene's operations ----
    void keyPressed() override;
    int32_t acceptTool(int32_t toolId, QXRect dropRect) override;
    void gizmarkClosed() override;
    Action* makeHelpAction() override;

    // ---- the pieces' owner ----
    void tileClicked(int32_t column, int32_t row) override;
    int32_t stairsPending() override;
    void moveBeetle(TVR2Beetle* beetle, int32_t column, int32_t row) override;
    void beetleGone(TVR2Beetle* beetle) override;
    void spitBeetle(int32_t place) override;
    void settleBeetles() override;
    void flowerEaten() override;
    int32_t beetleCount() override { return beetleCount_; }
    int32_t areaIndex() override { return area; }
    TVR2Tiles* board() override { return tiles; }

    // ---- set-up, state and exits (tvr2scene.cpp) ----
    void restoreState();
    void saveState();
    // The saved game of a changed puzzle level dealt anew; 1 when it was.
    int32_t redealForPuzzleLevel();
    // After the gizmark closed: a re-deal, and the words when level 3 is
    // entered or left.
    void announceRuleChange();
    void exitForward();
    void exitBack();
    void showDataSetId();
    void writeBeetleOrder();

    // ---- play rules (tvr2rules.cpp) ----
    int32_t canStep(int32_t column, int32_t row);
    int32_t hasLegalMove(int32_t column, int32_t row);
    int32_t flowerIndex(int32_t column);
    void afterBeetleMove();
    void flowerSoundDone();
    void afterFlowerEaten();
    void dealBeetles();
    void enableBeetles();

    // ---- speech flows and help (tvr2speech.cpp) ----
    void setupFidgets();
    void playIntroduction();
    void offerTool();
    void offerToolAgain();
    void explainRules();
    void playSolvedSpeech();
    void toolkitCharClicked();
    void radioCharClicked();
    void plindoClicked();
    void topStripHit();
    void bottomStripHit();

    // ---- helpers shared by the three files (tvr2scene.cpp) ----
    // The art set of the area at the level in play.
    int32_t artSet() const;
    // A SpeechAction of a character (the Plindo for null).
    Action* says(RCharacter* speaker, int32_t speech);
    // The Plindo opens its eyes.
    Action* eyes();
    // Runs an owning queue of the actions (nulls skipped) with the done
    // link to a member, or none.
    void runQueue(std::initializer_list<Action*> actions, void (TVR2Scene::*next)());
    void runWith(Action* action, void (TVR2Scene::*next)());
    // The index of the place holding a beetle, or -1.
    int32_t placeOf(const TVR2Beetle* beetle) const;

    // ---- fields ----
    int32_t area = 0;
    int32_t level = 1;
    int32_t visit = 1;
    int32_t phase = kIntroduction;
    int32_t practising = 0;
    RAmbientAnim* ambients[2] = {};  // owned
    RSound* backgroundLoop = nullptr;  // owned
    // toolkitCharacter, radioCharacter and gizmarkCharacter are the bases'
    // fields; this scene owns them.
    TVR2Plindo* plindo = nullptr;      // owned
    FidgetManager* fidgets = nullptr;  // owned; null until setupFidgets
    TVR2Tiles* tiles = nullptr;        // owned
    int32_t beetleCount_ = 0;          // beetles of a deal, 0 to 5
    int32_t beetlesLeft = 0;
    int32_t flowersLeft = 0;
    uint8_t order[kMaxBeetles] = {0, 1, 2, 3, 4};  // order[i]: the place of the data set's i-th beetle
    TVR2Beetle* beetles[kMaxBeetles] = {};         // owned; by place, null when empty
    TVR2Beetle* activeBeetle = nullptr;            // the one on the board (in beetles)
    int32_t flowerCount = 0;                       // flowers of the area
    TVR2Flower* flowers[kMaxFlowers] = {};         // owned
    RAmbientAnim* flowerAnims[kMaxFlowers] = {};   // owned; the first flowersLeft are shown
    RText* messageText = nullptr;                  // owned
    TVR2Stairs* stairs = nullptr;                  // owned
    RCHotSpot* topStrip = nullptr;                 // owned; null when practising
    RCHotSpot* bottomStrip = nullptr;              // owned; null when practising
    RCHotSpot* waitingRowCover = nullptr;          // owned; null when practising
    RSound* flowerSound = nullptr;                 // owned while it plays
    int32_t previousCol = -1;
    int32_t previousRow = -1;
    int32_t firstGrabSpoken = 0;
    int32_t explainRulesPending = 1;
    uint8_t notOnBoardToggle = 0;
    uint8_t lostCount = 0;
    uint8_t backStepToggle = 0;
    uint8_t noMoveSpeechIndex = 0;
    uint8_t otherBeetleToggle = 0;
    uint8_t toolkitCharToggle = 0;
    uint8_t radioCharToggle = 0;
    uint8_t plindoStep = 0;
    uint8_t tileClickToggle = 0;
    uint8_t helpStep = 0;
    RText* dataSetLabel = nullptr;  // owned

private:
    // The area block of the current player, or null (no player database).
    BeetleAreaBlock* areaBlock() const;
    // The data set of the area and visit at the level in play.
    TVR2DataSet* dataSetInPlay() const;
    RCHotSpot* makeHotspot(const QXRect& rect, int32_t z, int32_t cursor, void (TVR2Scene::*hit)());
    // The last flower decoration still shown goes.
    void dropLastDecoration();

    int32_t tearingDown = 0;  // the destructor runs: the exits fire nothing
};

void registerTVR2SceneClass();
void unregisterTVR2SceneClass();
