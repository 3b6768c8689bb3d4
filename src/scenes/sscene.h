// SScene: the base of the scenes written in code, and ToolReceiver, what
// the toolkit asks when a tool is dragged out of it.
//
// A coded scene runs one action at a time: runAction starts it with a
// continuation, and the continuation runs once when the action completes
// or is interrupted, so a sequence never stalls. Every click the scene
// handles first interrupts the running action (interruptAction). The base
// gives its subclasses the background picture, an idle timer, the
// practice-map button, the keys (Ctrl-Q, Esc) and the leaving events
// ("goBack", "goForward", "gotoSignIn", "gotoPracticeMap", "gotoMapScene"),
// and the shell: toolkit, treasure, Gizmark, the map key 'O'.
// It never becomes the current scene, and it neither unloads groups, saves
// nor blanks the screen: its subclasses do what they need.
#pragma once

#include <cstdint>

#include "engine/qxscriptable.h"
#include "framework/core/qxlink.h"
#include "framework/core/qxrect.h"
#include "framework/media/qxcolor.h"

class Action;
class Gizmark;
class RAlarm;
class RAnimation;
class RCHotSpot;
class RCharacter;
class Tool;
class Toolkit;

class ToolReceiver {
public:
    virtual ~ToolReceiver() = default;
    // Non-zero when the receiver takes one tool of that kind, dropped with
    // its picture at dropRect.
    virtual int32_t acceptTool(int32_t toolId, QXRect dropRect) = 0;
};

// The coded scenes' palette, read and brightened by loadBackground.
extern QXColor gCodedScenePalette[kPaletteSize];

class SScene : public QXScriptableObject, public ToolReceiver {
public:
    SScene();
    ~SScene() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;

    // The scene's operations, in their fixed order; every call below goes
    // through them, so a subclass's override runs in their place.
    virtual int32_t interruptAction();
    virtual void openToolkit(const QXLink* done);
    virtual void closeToolkit(const QXLink* done);
    virtual void openGizmark();
    virtual void runAction(Action* action, const QXLink* done);
    virtual void actionDone();
    virtual void backgroundClicked();
    virtual void keyPressed();
    virtual void escapePressed() {}
    virtual void idleTimeout() {}
    virtual void treasureStored() {}
    int32_t acceptTool(int32_t toolId, QXRect dropRect) override;
    virtual void toolkitHotspotClicked();
    virtual void gizmarkHotspotClicked();
    virtual void toolkitClosed();
    virtual void gizmarkClosed();

    // Palette and picture of that scene number into the game window;
    // background clicks go to backgroundClicked.
    void loadBackground(int32_t sceneId);
    // The picture painted black; the window repaints.
    void clearBackground();
    // (Re)starts the idle timer with that period.
    void startIdleTimer(int32_t seconds);
    void stopIdleTimer();
    void idleTimerFired();
    // The practice-map button (cursor 1926): a press that may interrupt
    // the running action raises "gotoPracticeMap".
    void setupPracticeMapButton(int32_t animId, int32_t z, int32_t x, int32_t y);
    void practiceMapButtonClicked();

    // The leaving events the base raises.
    void fireGotoSignIn() { trigger("gotoSignIn"); }
    void fireGotoMapScene() { trigger("gotoMapScene"); }

    // ---- toolkit, treasure ----------------------------------------------
    // The toolkit hotspot (cursor 1926, "hit" to toolkitHotspotClicked) and
    // the settings of the toolkit it opens; a light action of the toolkit
    // character plays (with its sound) before each open and close.
    void setupToolkitHotspot(QXRect rect, RCharacter* character, int32_t z, int32_t kitZ, int32_t pouch,
                             int32_t lightAnim, int32_t sound);
    void toggleToolkitAfterLight();
    // What OpenToolkitAction and CloseToolkitAction do when halted.
    void dropToolkitOpenLink();
    void dropCloseLink();
    // One treasure lying in the scene (a count below 1 counts as 1); more of
    // the same tool id add to it, another tool id is ignored.
    void dropTreasure(int16_t animId, int32_t toolId, int32_t x, int32_t y, int32_t z, int32_t count);
    void treasureDragStart();
    void treasureDragged();
    void treasureDropped();

    // ---- the Gizmark -----------------------------------------------------
    // The Gizmark character's clicks go to gizmarkHotspotClicked, which plays
    // its named action and then opens the Gizmark (one at a time) with the
    // character's body hidden until gizmarkClosed.
    void setupGizmarkHotspot(RCharacter* character, int32_t anim, int32_t z);
    // gizmarkClosed, then "gotoSignIn".
    void gizmarkSignOut();

    void getMapScene(std::intptr_t buffer);
    void ignoreText(std::intptr_t) {}

    Action* action = nullptr;      // the running action
    QXLink* doneLink = nullptr;    // owned; its continuation
    Toolkit* toolkit = nullptr;    // owned
    Gizmark* gizmark = nullptr;    // owned
    Tool* treasure = nullptr;      // owned
    int32_t treasureToolId = 0;
    int32_t treasureHomeX = 0;
    int32_t treasureHomeY = 0;
    QXLink* closeLink = nullptr;   // owned
    RCHotSpot* toolkitHotspot = nullptr;     // owned
    RCharacter* toolkitCharacter = nullptr;  // not owned
    RAlarm* idleTimer = nullptr;   // owned
    int32_t idleSeconds = 0;
    RAnimation* practiceMapButton = nullptr;  // owned
    int32_t toolkitZ = 0;
    int32_t toolkitPouch = 0;
    int32_t toolkitLightAnim = 0;
    int32_t toolkitSound = 0;
    RCharacter* gizmarkCharacter = nullptr;  // not owned
    int32_t gizmarkAnim = 0;
    int32_t gizmarkZ = 0;
    // An open asked for while the toolkit closes: done once a new one has
    // opened.
    int32_t reopenWanted = 0;
    QXLink* reopenLink = nullptr;  // owned

protected:
    // Halts and releases the running action without its continuation; the
    // halt reaches what a NoninterruptibleAction inside it wraps.
    void dropRunningAction();

private:
    void releaseTreasure();
    void releaseGizmark();
    Toolkit* makeToolkit(int32_t pouch);
    void dropReopen();
};
