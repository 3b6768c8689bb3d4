// KY1Scene: the figure-parts puzzle (scene 9600). A figure stands with seven
// clickable parts; the clue box shows the lines of the "K1DS" data set of
// the visit the equation game shares. A part is judged when its wiggle has
// played through: a right one moves the answer on, a wrong one sends it back
// and draws one of three reactions in turn. The last right part removes the
// clue box and shows the prize, which drops a treasure; storing it in the
// toolkit records the win (resetting the equation stages), plays the leave
// movie and fires "goForward". The prize survives leaving through the
// record's pending flag.
//
// K1ClickAnimation is one figure part; KY1ShowPrizeAction the win sequence's
// step that shows the prize and ends when the prize animation pauses.
#pragma once

#include <cstdint>

#include "actions/action.h"
#include "games/clues/ky1speech.h"
#include "objects/ranimation.h"
#include "scenes/radiohelpscene.h"

class KRClues;
class KRDataSet;
class KY1Scene;
class RAmbientAnim;
class RCHotSpot;
class RCharacter;
class RSound;
class RText;

class K1ClickAnimation : public RAnimation {
public:
    // At its stored position, layer z, first picture, shown and touchable.
    K1ClickAnimation(int16_t animId, int32_t z, int32_t index);
    ~K1ClickAnimation() override;

    void onMouseDown() override;
    // A clone of the link (null clears); called with the part index.
    void setClickLink(const QXLink* link) { QXLink::store(clickLink, link); }
    // The loop point: back to the first picture, then the click link.
    void playDone();

    int32_t index = 0;
    QXLink* clickLink = nullptr;  // owned
    RSound* clickSound = nullptr; // owned
};

class KY1ShowPrizeAction : public Action {
public:
    explicit KY1ShowPrizeAction(KY1Scene* scene) : scene(scene) {}
    int32_t canInterrupt() override { return 0; }
    void halt() override {}
    void start() override;

    KY1Scene* scene = nullptr;  // not owned
};

class KY1Scene : public RadioHelpScene {
public:
    static constexpr int32_t kSceneNumber = 9600;
    static constexpr int32_t kPartCount = 7;
    enum State : int32_t { kPlaying = 0, kSolved = 1, kPrizeShown = 2, kLeaving = 3 };

    KY1Scene();
    ~KY1Scene() override;

    // The script factory (no creation words).
    static QXScriptableObject* create();

    void keyPressed() override;
    void idleTimeout() override;
    void treasureStored() override;
    Action* makeHelpAction() override;

    void partClicked(std::intptr_t index);
    void wrongAnswer();
    void puzzleSolved();
    // From KY1ShowPrizeAction: the prize plays; `done` when it pauses.
    void showPrize(const QXLink* done);
    void prizeShown();
    void prizeSoundDone();
    void recordWin();
    void playLeaveMovie();
    void goForward();
    void goBack();
    void backHotspotHit();
    void characterAClicked();
    void characterBClicked();
    void writeDataSetDebug();

    // The bases point at the three characters (toolkitCharacter,
    // radioCharacter, gizmarkCharacter, the last one the Gizmark's own
    // field); the scene owns them.
    RCharacter* characterA = nullptr;  // owned
    RCharacter* characterB = nullptr;  // owned
    K1ClickAnimation* parts[kPartCount] = {};  // owned
    RAmbientAnim* ambient9608 = nullptr;  // owned
    RAmbientAnim* ambient9602 = nullptr;  // owned
    RAmbientAnim* ambient9636 = nullptr;  // owned
    RSound* sceneSound = nullptr;         // owned
    KRClues* clueBox = nullptr;           // owned
    RCHotSpot* backHotspot = nullptr;     // owned
    RAnimation* prizeAnim = nullptr;      // owned
    RSound* prizeSound = nullptr;         // owned
    KRDataSet* dataSet = nullptr;         // owned
    int32_t prizeKind = 0;
    int32_t state = kPlaying;
    int32_t wrongReactionStep = 0;
    int32_t characterAToggle = 0;
    int32_t characterBToggle = 0;
    int32_t helpToggle = 0;
    RText* dataSetDisplay = nullptr;  // owned
    int16_t visit = 0;

private:
    RCharacter* makeCharacter(int16_t id, int32_t cursor);
    RAmbientAnim* makeAmbient(int16_t id, bool backgroundClick);
    void makePrizeAnim();
    void say(RCharacter* who, int16_t speech);
    void characterClicked(RCharacter* who, ky1speech::Speaker speaker, int32_t& toggle);
    void setPartsTouchy(int32_t touchy);
};

void registerKY1SceneClass();
void registerK1ClickAnimationClass();
