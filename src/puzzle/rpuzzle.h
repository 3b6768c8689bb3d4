// RPuzzle: the script object that runs one drag-the-answer puzzle in a
// scripted scene. The script makes the numbered pieces, targets, texts and
// pictures first, then the puzzle; it sets the puzzle's properties, fills
// its data sets and calls "play". Play draws a data set for the scene and
// dresses every piece, target, text and picture from it; from then on each
// drop puts the piece into the free target it covers most or sends it
// home, and a complete puzzle raises "puzzleSolved" or "puzzleWrong". After
// a wrong answer every piece goes home a second later, or at once when the
// player picks one up sooner.
//
// RPuzzle::current is the puzzle made last that is still alive; the puzzle
// actions work on it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/qxscriptable.h"
#include "puzzle/puzzledata.h"

class RAlarm;
class RAnswer;
class RContainer;
class RSound;

class RPuzzle : public QXScriptableObject {
public:
    RPuzzle();
    // Clears RPuzzle::current when it is this puzzle, and the links and
    // pickup sound this puzzle gave the pieces that outlive it.
    ~RPuzzle() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;

    static QXScriptableObject* create();

    // ---- play and judging ------------------------------------------------
    void Start();
    void applyAnswers();
    void applyContainers();
    void applyTexts();
    void applyGraphics();
    // The drop link of every piece (the value is the piece).
    void AnswerDropped(std::intptr_t piece);
    void leaveContainer(RAnswer* piece);
    RContainer* bestContainer(RAnswer* piece);
    int32_t allContainersFilled();
    int32_t allAnswersPlaced();
    int32_t CheckSolution();
    void finish(int32_t right);
    void startWrongTimer();
    // Every piece but the one in hand home, every target empty.
    void sendAllHome();
    // The pickup link of every piece.
    void answerPickedUp();
    int32_t containerLetterUsed(RContainer* target);

    // ---- hiding ------------------------------------------------------------
    void hideAnswers();
    void hideAnswerTexts();
    void hidePuzzleTexts();
    void hideAllPuzzleGraphics();

    // ---- data sets -----------------------------------------------------------
    DSEntry* findOrAddDataSet(int32_t id);
    // The data set drawn for this play in the current scene, or null.
    DSEntry* chooseDataSet();
    void setRewardAnim(int32_t rewardAnim, int32_t dataSetId);
    // Deletes every tracker (program end).
    static void clearTrackers();

    // ---- script members ------------------------------------------------------
    void getHasAnswerText(std::intptr_t buffer);
    void setHideAnswerText(std::intptr_t text);
    void setCenterAnswerText(std::intptr_t text);
    void setCenterPuzzleText(std::intptr_t text);
    void setAnswerOverCursorText(std::intptr_t text);
    void setAnswerGrabCursorText(std::intptr_t text);
    void setSnapSoundText(std::intptr_t text);
    void setGoHomeSoundText(std::intptr_t text);
    void setPickupSoundText(std::intptr_t text);
    void setScrambleAnswersText(std::intptr_t text);
    void setSolveOnAnswerText(std::intptr_t text);
    void setRejectInvalidAnswersText(std::intptr_t text);
    void setRewardAnimText(std::intptr_t text);
    void getRewardAnimText(std::intptr_t buffer);
    void ignoreText(std::intptr_t) {}
    void scriptSetAnswer();
    void scriptSetContainer();
    void scriptSetPuzzleText();
    void scriptSetPuzzleGraphic();
    void setAnswerFont();
    void setPuzzleTextFont();
    void scriptSetRewardAnim();

    RAlarm* wrongTimer = nullptr;      // owned
    RAnswer* lastDropped = nullptr;    // not owned
    int32_t hideAnswer = 0;
    int32_t solveOnAnswer = 0;
    DSEntry* currentDataSet = nullptr;  // one of dataSets
    RSound* snapSound = nullptr;        // owned (in sounds)
    RSound* goHomeSound = nullptr;      // owned (in sounds)
    RSound* pickupSound = nullptr;      // owned (in sounds)
    int32_t answerOverCursor = 0;
    int32_t answerGrabCursor = 0;
    int32_t rejectInvalidAnswers = 0;
    // In the order added; a lookup takes the last match.
    std::vector<std::unique_ptr<DSEntry>> dataSets;

    static RPuzzle* current;
    // One per scene number, in the order made.
    static std::vector<std::unique_ptr<PuzzleTrackerStruct>> trackers;

private:
    // Every sound the properties made: kept until the puzzle goes, since
    // pieces may still hold one.
    std::vector<std::unique_ptr<RSound>> sounds_;
    RSound* makeSound(std::intptr_t text);
    void dropWrongTimer();

    bool* deathFlag_ = nullptr;  // set while finish asks the scene
};
