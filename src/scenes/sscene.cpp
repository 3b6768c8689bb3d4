#include "scenes/sscene.h"

#include <cstdio>

#include "actions/action.h"
#include "framework/media/qxbackground.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxtwindow.h"
#include "objects/ralarm.h"
#include "objects/ranimation.h"
#include "objects/rchotspot.h"
#include "runtime/gamemain.h"
#include "runtime/mouseblocker.h"
#include "runtime/released.h"
#include "scenes/mapscene.h"
#include "scenes/scenebackground.h"

QXColor gCodedScenePalette[kPaletteSize];

SScene::SScene() {
    gAsyncLoading = 1;
    setFullWindowCursor(1924, 0);
    setMouseBlocker(1);
    if (gameWindow) {
        gameWindow->updateEnabled = 1;
        const QXLinkToObj<SScene> keys(this, &SScene::keyPressed);
        gameWindow->setKeyDownLink(&keys);
    }
}

SScene::~SScene() {
    if (gameWindow) {
        gameWindow->setKeyDownLink(nullptr);
        if (gameWindow->background) {
            delete gameWindow->background->mouseDownLink;
            gameWindow->background->mouseDownLink = nullptr;
        }
    }
    dropRunningAction();
    if (practiceMapButton) {
        // The button may be on the call stack (its press left the scene).
        practiceMapButton->hide();
        releaseForDeletion(practiceMapButton);
        practiceMapButton = nullptr;
    }
    delete closeLink;
    closeLink = nullptr;
    if (toolkitHotspot) {
        toolkitHotspot->hide();
        releaseForDeletion(toolkitHotspot);
        toolkitHotspot = nullptr;
    }
    stopIdleTimer();
    setMouseBlocker(0);
}

void SScene::declareMembers() {
    addEventProperty("goBack");
    addEventProperty("goForward");
    addEventProperty("gotoSignIn");
    addEventProperty("gotoPracticeMap");
    addEventProperty("gotoMapScene");
    const QXLinkToObj<SScene> nothing(this, &SScene::ignoreText), mapScene(this, &SScene::getMapScene);
    addDataProperty("mapScene", &nothing, &mapScene);
}

void SScene::getMapScene(std::intptr_t buffer) {
    std::snprintf(reinterpret_cast<char*>(buffer), kGetBufferSize, "%s", gMapSceneName);
}

// ---- the background --------------------------------------------------------

void SScene::loadBackground(int32_t sceneId) {
    showScenePicture(sceneId, gCodedScenePalette, QXColor(0, 0, 0, 0));
    if (!gameWindow || !gameWindow->background) return;
    const QXLinkToObj<SScene> clicked(this, &SScene::backgroundClicked);
    QXLink::store(gameWindow->background->mouseDownLink, &clicked);
}

void SScene::clearBackground() {
    if (!gameWindow || !gameWindow->background) return;
    QXCanvas* picture = gameWindow->background->canvas();
    if (!picture) return;
    const QXColor black(0, 0, 0, -1);
    picture->setBackground(black);
    picture->fillColor = black;
    picture->frameColor = black;
    picture->fillOn = 1;
    picture->frameOn = 1;
    picture->drawRect(QXRect{0, 0, picture->width(), picture->height()});
    gameWindow->backgroundChanged();
}

// ---- one action at a time --------------------------------------------------

void SScene::runAction(Action* a, const QXLink* done) {
    if (action) dropRunningAction();
    if (idleTimer) idleTimer->running = 0;
    QXLink::store(doneLink, done);
    action = a;
    if (!a) return;
    const QXLinkToObj<SScene> finished(this, &SScene::actionDone);
    a->setDoneLink(&finished);
    a->start();
}

void SScene::actionDone() {
    if (idleTimer) {
        if (idleSeconds > 0) idleTimer->seconds = idleSeconds;
        idleTimer->start();
    }
    Action* a = action;
    action = nullptr;
    if (a) {
        a->setDoneLink(nullptr);
        releaseAction(a);
    }
    if (QXLink* next = doneLink) {
        doneLink = nullptr;
        next->call();
        delete next;
    }
}

int32_t SScene::interruptAction() {
    if (!action) return 1;
    while (action) {
        if (!action->canInterrupt()) return 0;
        Action* a = action;
        action = nullptr;
        // Halted without a way back here: an action that completes on its
        // halt must not run the continuation a second time.
        a->setDoneLink(nullptr);
        a->halt();
        releaseAction(a);
        if (QXLink* next = doneLink) {
            doneLink = nullptr;
            next->call();
            delete next;
        }
    }
    if (idleTimer) {
        if (idleSeconds > 0) idleTimer->seconds = idleSeconds;
        idleTimer->start();
    }
    return 1;
}

void SScene::dropRunningAction() {
    Action* a = action;
    action = nullptr;
    delete doneLink;
    doneLink = nullptr;
    if (!a) return;
    a->setDoneLink(nullptr);
    a->halt();
    releaseAction(a);
}

// ---- clicks and keys -------------------------------------------------------

void SScene::backgroundClicked() {
    if (interruptAction()) closeToolkit(nullptr);
}

void SScene::openToolkit(const QXLink*) {}

void SScene::closeToolkit(const QXLink* done) { QXLink::fire(done); }

void SScene::openGizmark() {}

int32_t SScene::acceptTool(int32_t, QXRect) { return 0; }

void SScene::toolkitHotspotClicked() {}
void SScene::gizmarkHotspotClicked() {}
void SScene::toolkitClosed() {}
void SScene::gizmarkClosed() {}

void SScene::keyPressed() {
    switch (currentEventChar()) {
    case 0x11:
        confirmQuit();
        break;
    case 0x9B:
        interruptAction();
        escapePressed();
        break;
    default:
        break;
    }
}

// ---- the idle timer --------------------------------------------------------

void SScene::startIdleTimer(int32_t seconds) {
    stopIdleTimer();
    idleSeconds = seconds;
    idleTimer = new RAlarm(seconds);
    const QXLinkToObj<SScene> fired(this, &SScene::idleTimerFired);
    idleTimer->setDoneLink(&fired);
    idleTimer->start();
}

void SScene::stopIdleTimer() {
    delete idleTimer;
    idleTimer = nullptr;
}

void SScene::idleTimerFired() {
    if (!idleTimer) return;
    if (idleSeconds > 0) idleTimer->seconds = idleSeconds;
    idleTimer->start();
    idleTimeout();
}

// ---- the practice-map button -----------------------------------------------

void SScene::setupPracticeMapButton(int32_t animId, int32_t z, int32_t x, int32_t y) {
    if (practiceMapButton) {
        practiceMapButton->hide();
        releaseForDeletion(practiceMapButton);
    }
    practiceMapButton = new RAnimation(static_cast<int16_t>(animId), x, y);
    practiceMapButton->setZ(z);
    practiceMapButton->setCursor(1926);
    practiceMapButton->setTouchy(1);
    practiceMapButton->setMovable(0);
    const QXLinkToObj<SScene> clicked(this, &SScene::practiceMapButtonClicked);
    QXLink::store(practiceMapButton->mouseDownLink, &clicked);
    practiceMapButton->show();
}

void SScene::practiceMapButtonClicked() {
    if (interruptAction()) trigger("gotoPracticeMap");
}
