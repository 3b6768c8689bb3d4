// KY2Scene: the shape-stones puzzle (scene 13000). Five shape stones stand
// beside a pool; the clue box shows the lines of the "K2DS" data set of the
// visit the beetle-path game shares. A right stone is sealed, a wrong one
// opens every sealed stone again and draws one of three reactions in turn;
// the fifth seal drains the pool and drops a treasure. Storing it records
// the win (resetting the beetle areas), plays the leave movie and fires
// "goForward". Sealed stones are kept in the player record between visits;
// they are cleared only once the win is recorded, so a solved puzzle whose
// treasure was not taken is offered again.
//
// A data set that does not name each of the five stones exactly once, or
// has no clue line, is refused: one script error, and the stones do not
// react.
#pragma once

#include <cstdint>

#include "scenes/radiohelpscene.h"

class KRClues;
class KRDataSet;
class KY2Pool;
class KY2Stone;
class RAmbientAnim;
class RCHotSpot;
class RCharacter;
class RSound;
class RText;

class KY2Scene : public RadioHelpScene {
public:
    static constexpr int32_t kSceneNumber = 13000;
    static constexpr int32_t kStoneCount = 5;

    KY2Scene();
    ~KY2Scene() override;

    // The script factory (no creation words).
    static QXScriptableObject* create();

    void keyPressed() override;
    void idleTimeout() override;
    void treasureStored() override;
    Action* makeHelpAction() override;

    // A press on stone `index` (from KY2Stone).
    void stoneClicked(int32_t index);
    // The end of a right stone's seal.
    void stoneSealed();
    // The prize kind's treasure, then the idle reminder's timer.
    void dropPrizeTreasure();
    // 0 for the first win, 1 to 5 for later ones.
    int32_t prizeIndex() const { return prizeKind; }
    // The sealed flags into the record (cleared once the win is recorded),
    // then the player file saved.
    void saveStones();
    void playLeaveMovie();
    void exitAfterMovie();
    void goForward();
    void goBack();
    void backHotspotHit();
    void characterAClicked();
    void characterBClicked();
    void writeDataSetDebug();

    // Whether the data set names each stone exactly once and has a clue
    // line.
    bool dataSetAccepted() const { return accepted; }

    // The bases point at the three characters (toolkitCharacter,
    // radioCharacter, gizmarkCharacter); the scene owns them.
    RCharacter* characterA = nullptr;  // owned
    RCharacter* characterB = nullptr;  // owned
    KY2Pool* pool = nullptr;           // owned
    KY2Stone* stones[kStoneCount] = {};  // owned
    RAmbientAnim* ambient = nullptr;   // owned
    RSound* sceneSound = nullptr;      // owned
    KRClues* clueBox = nullptr;        // owned
    RCHotSpot* backHotspot = nullptr;  // owned
    KRDataSet* dataSet = nullptr;      // owned
    uint8_t wrongReactionStep = 0;
    uint8_t helpToggle = 0;
    uint8_t characterAToggle = 0;
    uint8_t characterBToggle = 0;
    RText* dataSetDisplay = nullptr;   // owned
    int16_t visit = 0;
    int32_t prizeKind = 0;
    // Set by treasureStored once the win is in the record.
    bool winRecorded = false;

private:
    RCharacter* makeCharacter(int16_t id, int32_t cursor);
    void say(RCharacter* who, int16_t speech);
    void characterClicked(RCharacter* who, bool isA, uint8_t& toggle);
    bool later() const { return prizeKind != 0; }
    bool drained() const;
    bool accepted = false;
};

void registerKY2SceneClass();
