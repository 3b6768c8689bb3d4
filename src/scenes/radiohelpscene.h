// RadioHelpScene: the base of the mini-game scenes with a radio. A click on
// the radio brings two help speakers who explain the game: the help is a
// chain of steps through the scene's one running action (load the help
// group, the radio character's reaction, the speakers' arrival, the derived
// scene's help speech, the speakers' leaving), so a click the scene handles
// skips the running step.
//
// NoninterruptibleAction wraps an action that a click may not interrupt.
// Its halt does nothing, except while a scene lets go of its running action
// (SScene::dropRunningAction): then the halt reaches the wrapped action, so
// nothing runs on after the scene gave it up.
#pragma once

#include <cstdint>

#include "actions/action.h"
#include "framework/core/qxrect.h"
#include "scenes/sscene.h"

class FidgetManager;

class NoninterruptibleAction : public Action {
public:
    explicit NoninterruptibleAction(Action* inner);
    ~NoninterruptibleAction() override;

    int32_t canInterrupt() override { return 0; }
    void halt() override;
    void start() override;
    void innerDone();

    // While one lives, halts reach the wrapped actions.
    struct Dropping {
        Dropping() { ++dropping; }
        ~Dropping() { --dropping; }
        Dropping(const Dropping&) = delete;
        Dropping& operator=(const Dropping&) = delete;
    };

    Action* inner = nullptr;  // owned

private:
    static int32_t dropping;
};

// The help's resources.
inline constexpr int16_t kHelpGroup = 10400;
inline constexpr int16_t kHelpPicture = 10400;
inline constexpr int16_t kHelpSpeaker1 = 10402;
inline constexpr int16_t kHelpSpeaker2 = 10401;
inline constexpr int16_t kHelpArrival = 10412;
inline constexpr int16_t kHelpLeave = 10414;
inline constexpr int16_t kRadioClickSound = 10320;
inline constexpr int16_t kHelpArrivalSound = 10321;
inline constexpr int16_t kHelpLeaveSound = 10323;

// The six orders of the three fidgets.
extern const int32_t helpFidgetOrders[6][3];

class RadioHelpScene : public SScene {
public:
    RadioHelpScene();
    ~RadioHelpScene() override;

    // The derived scene's help speech with the help speakers, or null.
    virtual Action* makeHelpAction() = 0;
    virtual void radioClicked();

    // Steps of a click that goes through the help chain run one at a time.
    int32_t interruptAction() override;

    void setupRadio(QXRect rect, RCharacter* character, int32_t z, int16_t actionId);

    void speakersEnter();
    void speakersShown();
    void helpFinished();

    RAnimation* radioHelpAnim = nullptr;      // owned
    RCharacter* helpSpeaker1 = nullptr;       // owned
    RCharacter* helpSpeaker2 = nullptr;       // owned
    FidgetManager* helpSpeaker1Fidgets = nullptr;  // owned
    FidgetManager* helpSpeaker2Fidgets = nullptr;  // owned
    RCHotSpot* radioHotspot = nullptr;        // owned
    RCharacter* radioCharacter = nullptr;     // not owned
    int16_t radioAnim = 0;

private:
    using Step = void (RadioHelpScene::*)();
    // Runs a help step now, or after the running interruption when one is
    // under way (each click skips one step).
    void step(Step next);
    void afterRadio() { step(&RadioHelpScene::speakersEnter); }
    void afterArrival() { step(&RadioHelpScene::speakersShown); }
    void afterSpeech() { step(&RadioHelpScene::helpFinished); }
    void deleteSpeakers();
    // Unloads the copies of the help group that helps cut short left.
    void settleHelpGroup();

    int32_t interrupting = 0;
    Step deferred = nullptr;
    int32_t baseHelpCopies = 0;
};

// The random draw of the fidget order: the program's generator, so it
// repeats under --seed (tests may replace it).
extern int32_t (*helpFidgetRandom)();
