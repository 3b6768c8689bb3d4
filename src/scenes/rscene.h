// RScene: the scene object of a scene written as a script.
//
// The script makes one with the scene number, fills the scene, calls
// "start" and drives it through the scene's owning action queue
// ("addToQueueBack", "startQueue"); when the queue runs empty, or a click or
// Esc interrupts it, the scene raises "queueFinished". While it lives it is
// the current scene (gCurrentScene): clickable objects ask it to interrupt
// the queue before they react. From creation to "start" the screen stays
// frozen and the mouse off; dropping the scene raises the mouse blocker,
// blackens the off-screen canvas, marks every group for unloading and
// saves the player record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/qxscriptable.h"
#include "framework/core/qxrect.h"
#include "framework/media/qxcolor.h"
#include "runtime/currentscene.h"

class ActionQueue;
class QXTrinket;
class RCharacter;
class Gizmark;
class Tool;
class Toolkit;

// A walking path of the scene, kept for the script and read by nothing.
struct ScenePath {
    int32_t set = 0;          // 1 once the path's character is set
    char character[13] = {};  // 12 characters and a zero
    int32_t count = 0;        // action ids, at most 4
    int32_t actionIds[4] = {};
    QXRect rect = QXRect::emptyRect;

    void clear();
};

enum : int32_t { kRightPath = 0, kLeftPath = 1, kCenterPath = 2 };

// Black by its colour values.
extern const QXColor kSceneBlack;

class RScene : public QXScriptableObject, public CurrentScene {
public:
    explicit RScene(int32_t sceneNumber);
    ~RScene() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;
    // The factory of "RScene": the scene number.
    static QXScriptableObject* create();

    // The current-scene operations.
    int32_t interruptQueue() override;
    void setQueueResume() override;
    void dropTreasure(int16_t animId, int32_t toolId, int32_t x, int32_t y, int32_t z, int32_t count,
                      int32_t pickupWaveId) override;
    void setClicksOff(int32_t off) override;
    int32_t sceneNumber() const override { return sceneId; }

    // "start": the picture and palette shown, keys and clicks live.
    void start();
    void buildBackground();
    // Esc: the queue halted without its carry-on flag, "queueFinished".
    void flushQueue();
    // The queue's completion.
    void queueDone();
    // The game window's key-down link.
    void keyPressed();
    // The background's click; closes the toolkit when there is one.
    void closeToolkit();
    void fireGoToMapScene();
    // The Gizmark over this scene (nothing while one is open); its close and
    // sign-out links delete it and raise "gizmarkClosed" or "goToSignin",
    // its map link raises "goToMapScene".
    void openGizmark(int32_t z);
    void gizmarkClosed();
    void gizmarkSignOut();

    // The toolkit: opened only when none exists and the queue lets it; the
    // scene is never its tool receiver, so a tool dragged out goes back.
    void openToolkit(int32_t z, int32_t pouch);
    void toggleToolkit(int32_t z, int32_t pouch);
    // The toolkit's close link: deletes it (its counts go to the record).
    void toolkitClosed();
    // The treasure's drag links.
    void treasureDragStart();
    void treasureDragged();
    void treasureDropped();

    // Script member bodies.
    void scriptStart() { start(); }
    void scriptSetPathChar(std::intptr_t which);
    void scriptSetPathRect(std::intptr_t which);
    void scriptAddToQueueBack();
    void scriptStartQueue();
    void scriptBlacken();
    void scriptShowCursor();
    void scriptSetScreenCursor();
    void setActionQInterrupt(std::intptr_t text);
    void getActionQInterrupt(std::intptr_t buffer);
    void setClickOffText(std::intptr_t text);
    void getClickOffText(std::intptr_t buffer);
    void setShowOnAdd(std::intptr_t text);
    void setQueueInterruptible(std::intptr_t text);
    void getQueueInterruptible(std::intptr_t buffer);
    void scriptEnableAsyncLoading();
    void scriptDisableAsyncLoading();
    void getMapScene(std::intptr_t buffer);
    void scriptOpenGizmark();
    void ignoreText(std::intptr_t) {}
    void getTreasuresShowing(std::intptr_t buffer);
    void scriptSetToolkitZ();
    void scriptSetToolkitCharacter();
    void scriptSetToolkitLightAnim();
    void scriptSetToolkitHotspot();
    void scriptOpenToolkit();
    void scriptCloseToolkit() { closeToolkit(); }
    void scriptToggleToolkit();
    void scriptDropTreasure();

    int32_t queueInterruptible = 0;
    int32_t showOnAdd = 0;
    ActionQueue* queue = nullptr;  // owned, owns its actions
    ScenePath paths[3];            // right, left, centre
    int32_t sceneId = 0;
    Toolkit* toolkit = nullptr;    // owned
    Tool* treasure = nullptr;      // owned
    int32_t treasureToolId = 0;
    int32_t treasureHomeX = 0;
    int32_t treasureHomeY = 0;
    int32_t toolkitZ = 0;
    int32_t toolkitLightAnim = 0;
    QXScriptableObject* toolkitCharacter = nullptr;  // not owned
    QXScriptableObject* toolkitHotspot = nullptr;    // not owned
    int32_t actionQInterrupt = 1;
    int32_t clickOff = 0;
    Gizmark* gizmark = nullptr;    // owned

private:
    // Mouse input on, a bare-background click closing the toolkit.
    void clicksOn();

    // False once the scene is deleted: calls that raise events keep a copy,
    // since a handler may drop the scene.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The variables the toolkit character and hotspot were named by: an
    // object is used only while its variable still holds it.
    bool ending_ = false;
    std::string toolkitCharacterName_;
    std::string toolkitHotspotName_;
    RCharacter* liveToolkitCharacter() const;
    QXTrinket* liveToolkitHotspot() const;
    // The treasure leaves the scene: hidden now, deleted next turn (it may
    // be inside its own drop link).
    void releaseTreasure();
};

// The living scripted scene (gCurrentScene as an RScene), or null.
RScene* currentRScene();
