// TVR1Scene: the number-equation scene of one stage (1 to 5). A scene
// script makes it with one creation word, the stage; the constructor builds
// the stage: its group files and background, the data set of stage, level
// and visit, the landing animations and the number table with the marks
// restored from the stage block of the player record, the stone guy with
// the equation on him, the ambients, the berry branch, the bridge, the three
// characters with their actions and fidgets, the hotspots, and the first
// problem whose answer is unmarked. A number click throws a berry at the
// number; the stone guy judges and answers; the last answer raises the
// bridge. The destructor saves the stage block (not while practising) and
// takes everything down.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "games/equations/tvr1bridge.h"
#include "games/equations/tvr1dataset.h"
#include "games/equations/tvr1speech.h"
#include "games/equations/tvr1table.h"
#include "scenes/radiohelpscene.h"

class Action;
class FidgetManager;
class RAmbientAnim;
class RAnimation;
class RCHotSpot;
class RCharacter;
class RSound;
class RText;
class TVR1MagicEquation;
class TVR1StoneGuy;

class TVR1Scene : public RadioHelpScene, public TVR1TableOwner {
public:
    explicit TVR1Scene(int16_t stage);
    ~TVR1Scene() override;

    // The script factory: the stage from one creation word (atoi).
    static QXScriptableObject* create();

    // The table's owner.
    RAnimation* turnedTileAnim() override { return turnedTileAnim_; }
    RAnimation* missLandingAnim() override { return missLandingAnim_; }
    void numberPicked(int16_t n) override;

    void escapePressed() override;
    void gizmarkHotspotClicked() override;
    void gizmarkClosed() override;
    int32_t acceptTool(int32_t toolId, QXRect dropRect) override;

    // The play: continuations of the throw, the replies and the bridge.
    void afterThrow();
    void nextProblem();
    void checkBerries();
    void puzzleSolved();
    void bridgeRaised();

    // The characters' idle animations.
    void setupFidgets();
    // True when practising or when the toolkit holds the stage's own tool.
    bool hasStageTool() const;

    // A new data set for the current level; the table keeps its marks.
    void reloadDataSet();
    void writeDataSetDebug();
    void saveStageState();
    bool cameFromFurther() const;

    // Set by the first construction that is not in practice; never cleared.
    static int32_t visitedThisRun;

    int16_t stageIndex = 0;
    int16_t visit = 0;
    int32_t practising = 0;
    int32_t state = 0;
    TVR1DataSet* dataSet = nullptr;  // owned
    TVR1Table* table = nullptr;      // owned
    RAnimation* hitLandingAnim = nullptr;      // owned
    RAnimation* otherOpLandingAnim = nullptr;  // owned
    RAnimation* missLandingAnim_ = nullptr;    // owned
    RAnimation* turnedTileAnim_ = nullptr;     // owned
    TVR1StoneGuy* stoneGuy = nullptr;          // owned
    TVR1MagicEquation* equation = nullptr;     // owned
    TVR1Problem problem;
    bool hasProblem = false;  // a problem whose answer is unmarked is shown
    int32_t hasThrown = 0;
    int32_t solved = 0;
    int32_t solvedAtEntry = 0;
    uint8_t emptyBranchToggle = 0;
    uint8_t toolkitClickToggle = 0;
    uint8_t radioClickToggle = 0;
    uint8_t stoneGuyClickToggle = 0;
    uint8_t helpStep = 0;
    int32_t lastOutcome = 0;
    int32_t levelAtGizmarkOpen = 0;
    RText* debugText = nullptr;  // owned

    // toolkitCharacter, radioCharacter and gizmarkCharacter are the bases'
    // fields; the scene owns them.
    TVR1BerryBranch* berryBranch = nullptr;    // owned
    TVR1Bridge* bridge = nullptr;              // owned
    RAnimation* branchAnim = nullptr;          // owned
    RAnimation* bridgeAnim = nullptr;          // owned
    RAmbientAnim* foregroundAmbient = nullptr; // owned
    RAmbientAnim* ambientA = nullptr;          // owned
    RAmbientAnim* ambientB = nullptr;          // owned
    RAmbientAnim* ambientC = nullptr;          // owned
    RAmbientAnim* ambientD = nullptr;          // owned
    RAmbientAnim* berryAmbient = nullptr;      // owned
    RCHotSpot* backHotspot = nullptr;          // owned; none while practising
    RCHotSpot* sceneHotspot = nullptr;         // owned
    RCHotSpot* forwardHotspot = nullptr;       // owned
    RSound* backgroundSound = nullptr;         // owned
    RSound* throwSound = nullptr;              // owned
    FidgetManager* fidgets = nullptr;          // owned

    // ---- entry, arrival and exits (tvr1entry.cpp); hints and help (tvr1help.cpp) ----
    // The entry of a stage not yet solved: the stone guy on the stage and
    // the level, then, with an empty branch, the toolkit and the stage's
    // tool. A click that cuts it still ends in entrySequenceDone.
    void startEntrySequence();
    void entrySequenceDone();
    // The characters come in (a stage already solved, reached from further on).
    void arrivalSequence();
    // Hotspot handlers: a remark and the way forward; a remark above the
    // bridge line; the way back.
    void sceneHotspotHit();
    void forwardHotspotHit();
    void leaveBack();
    void leaveForward();
    // Completions of the exits: the prior scene, then the leaving event.
    void goForward();
    void goBack();

    void toolkitCharClicked();
    void radioCharClicked();
    void stoneGuyClicked();
    // The radio help's speech (advances helpStep); empty in state 0.
    tvr1speech::Steps helpSpeech();
    // The same as actions of the two help speakers; null in state 0.
    Action* makeHelpAction() override;

    int16_t berriesLeft() const;
    tvr1speech::SceneView sceneView() const;
    // The steps as one owning queue; null for none.
    Action* makeSteps(const tvr1speech::Steps& steps);
    RCharacter* speakerFor(tvr1speech::Speaker speaker) const;
    // ---- end of the entry and help block ----

private:
    RAnimation* makeHiddenAnim(int32_t id, int32_t z);
    RAmbientAnim* makeAmbient(int16_t id, int32_t z, int32_t period, int32_t waveId, const QXLink* mouseDown);
    RCharacter* makeCharacter(int16_t id, int32_t z, int16_t headPose, int16_t throwAnim, int16_t exitBack,
                              int16_t exitForward, int16_t arrival);
    RCHotSpot* makeHotspot(const QXRect& rect, int32_t z, int32_t cursor, void (TVR1Scene::*hit)());
    // The stone guy's reply: eyes open, mouth closed, the speeches, mouth open.
    Action* stoneGuySays(int16_t speech, int16_t second = 0);
    // Runs an owning queue of the actions (nulls skipped).
    void runQueue(std::initializer_list<Action*> actions, void (TVR1Scene::*next)());
};

void registerTVR1SceneClass();
void unregisterTVR1SceneClass();
