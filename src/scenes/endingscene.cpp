/*
 * Offers two clickable pictures and joins two completions, the clicked picture's and the speech's,
 * before acting on the choice. A click records the choice and starts both; pictureDone and
 * speechDone may come in either order, and the later one finds the other's flag set and calls
 * carryOut. Pictures and speech are given links to this object, so the destructor cancels queued
 * calls before releasing them.
 */
#include "scenes/endingscene.h"

#include "framework/core/qxapp.h"
#include "framework/media/qxtwindow.h"
#include "objects/bgsound.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"
#include "platform/random.h"
#include "runtime/eventq.h"
#include "runtime/registry.h"
#include "scenes/shellparts.h"

EndingScene::EndingScene() {
    ResourceRegistry::openGroupFile("Ending.grp");
    ResourceRegistry::loadGroup(kEndingGroup);
    loadBackground(kEndingBackground);
    quitPicture = makePicture(kEndingQuitPicture, &EndingScene::quitChosen);
    goOnPicture = makePicture(kEndingGoOnPicture, &EndingScene::goOnChosen);
    speech = new RSound(kEndingSpeech, -1);
    const QXLinkToObj<EndingScene> spoken(this, &EndingScene::speechDone);
    speech->setDoneLink(&spoken);
    setBackgroundSoundId(0);
    // The remainder picks the tune: a draw of 7 gives index 1, tune 14101.
    music = new RSound(kEndingTunes[platform::nextRandom() % 3], 0);
    music->play();
}

EndingScene::~EndingScene() {
    EventQ::cancelLinksTo(this);
    clearBackground();
    // The pictures and sounds may be on the call stack (a pause link or the
    // speech's end dropped the scene): hidden or silenced now, deleted later.
    shell::drop(quitPicture);
    shell::drop(goOnPicture);
    shell::dropSound(speech);
    shell::dropSound(music);
    setBackgroundSoundId(0);
    ResourceRegistry::unloadGroup(kEndingGroup);
    ResourceRegistry::closeGroupFile("Ending.grp");
}

QXScriptableObject* EndingScene::create() { return new EndingScene; }

// The chosen member becomes the mouse-down link, while both pictures share pictureDone as their
// pause link.
RAnimation* EndingScene::makePicture(int16_t id, void (EndingScene::*chosen)()) {
    RAnimation* a = new RAnimation(id, 11111, 11111);
    QXScriptableObject::setClass(a, "RAnimation");
    const QXLinkToObj<EndingScene> down(this, chosen), paused(this, &EndingScene::pictureDone);
    shell::setMouseDown(a, &down);
    a->setPauseLink(&paused, 0);
    // Holds the picture still on frame 1 until a click plays it.
    a->seekFrame(1);
    a->stop();
    a->setCursor(1925);
    a->show();
    return a;
}

void EndingScene::quitChosen() {
    choice = 0;
    if (quitPicture) quitPicture->play();
    if (speech) speech->play();
}

void EndingScene::goOnChosen() {
    choice = 1;
    if (goOnPicture) goOnPicture->play();
    if (speech) speech->play();
}

void EndingScene::pictureDone() {
    pictureFinished = 1;
    if (speechFinished) carryOut();
}

void EndingScene::speechDone() {
    speechFinished = 1;
    if (pictureFinished) carryOut();
}

// Without an application object the quit choice does nothing; it does not fall through to
// goForward.
void EndingScene::carryOut() {
    if (choice == 0) {
        if (theApp) theApp->quit();
        return;
    }
    trigger("goForward");
}

namespace {

QXSR endingSceneClass("EndingScene", EndingScene::create);

}  // namespace
