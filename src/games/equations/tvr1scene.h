// TVR1Scene: the number-equation scene of one stage (1 to 5). A scene
// script makes it with one creation word, the stage; the constructor builds
// the stage: its group files and background, the data set of stage, level
// and visit, the landing animations and the number table with the marks
// restored from the stage block of the player record, the stone guy with
// the equation on him, and the first problem whose answer is unmarked. The destructor saves the stage block
// (not while practising) and takes everything down.
#pragma once

#include <cstdint>

#include "games/equations/tvr1dataset.h"
#include "games/equations/tvr1speech.h"
#include "games/equations/tvr1table.h"
#include "scenes/sscene.h"

class Action;
class RAmbientAnim;
class RAnimation;
class RCharacter;
class RText;
class TVR1MagicEquation;
class TVR1StoneGuy;

class TVR1Scene : public SScene, public TVR1TableOwner {
public:
    explicit TVR1Scene(int16_t stage);
    ~TVR1Scene() override;

    // The script factory: the stage from one creation word (atoi).
    static QXScriptableObject* create();

    // The table's owner.
    RAnimation* turnedTileAnim() override { return turnedTileAnim_; }
    RAnimation* missLandingAnim() override { return missLandingAnim_; }
    void numberPicked(int16_t n) override;

    void gizmarkHotspotClicked() override;
    void gizmarkClosed() override;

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
    int16_t berries = 0;  // until the berry branch is built
    RText* debugText = nullptr;  // owned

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

    bool hasStageTool() const;
    int16_t berriesLeft() const;
    tvr1speech::SceneView sceneView() const;
    // The steps as one owning queue; null for none.
    Action* makeSteps(const tvr1speech::Steps& steps);
    RCharacter* speakerFor(tvr1speech::Speaker speaker) const;
    // Made by the constructor once it builds the characters and ambients.
    RCharacter* radioCharacter = nullptr;
    RAmbientAnim* berryAmbient = nullptr;
    // ---- end of the entry and help block ----

private:
    RAnimation* makeHiddenAnim(int32_t id, int32_t z);
};

void registerTVR1SceneClass();
void unregisterTVR1SceneClass();
