#include "games/beetles/tvr2scene.h"

#include "actions/actionqueue.h"
#include "actions/charactions.h"
#include "games/beetles/tvr2actions.h"
#include "games/beetles/tvr2plindo.h"
#include "games/beetles/tvr2shared.h"

int32_t TVR2Scene::introHeardThisRun = 0;
int32_t TVR2Scene::lostSpeechHeard = 0;

void TVR2Scene::resetRunFlags() { introHeardThisRun = lostSpeechHeard = 0; }

TVR2Scene::TVR2Scene(int16_t n) : area(n >= 1 && n <= 5 ? n - 1 : 0) {}

TVR2Scene::~TVR2Scene() = default;

QXScriptableObject* TVR2Scene::create() { return nullptr; }

void TVR2Scene::keyPressed() { SScene::keyPressed(); }
void TVR2Scene::gizmarkClosed() { SScene::gizmarkClosed(); }
void TVR2Scene::restoreState() {}
void TVR2Scene::saveState() {}
int32_t TVR2Scene::redealForPuzzleLevel() { return 0; }
void TVR2Scene::announceRuleChange() {}
void TVR2Scene::exitForward() {}
void TVR2Scene::exitBack() {}
void TVR2Scene::showDataSetId() {}
void TVR2Scene::writeBeetleOrder() {}

int32_t TVR2Scene::artSet() const { return tvr2::artSet(area, level); }

Action* TVR2Scene::says(RCharacter* speaker, int32_t speech) {
    return new SpeechAction(speaker ? speaker : static_cast<RCharacter*>(plindo), int16_t(speech));
}

Action* TVR2Scene::eyes() { return new TVR2OpenEyesAction(plindo); }

void TVR2Scene::runQueue(std::initializer_list<Action*> actions, void (TVR2Scene::*next)()) {
    runWith(owningQueueOf(actions), next);
}

void TVR2Scene::runWith(Action* action, void (TVR2Scene::*next)()) {
    if (!next) {
        runAction(action, nullptr);
        return;
    }
    const QXLinkToObj<TVR2Scene> done(this, next);
    runAction(action, &done);
}

int32_t TVR2Scene::placeOf(const TVR2Beetle* beetle) const {
    for (int32_t i = 0; i < kMaxBeetles; ++i)
        if (beetle && beetles[i] == beetle) return i;
    return -1;
}

BeetleAreaBlock* TVR2Scene::areaBlock() const { return playerDB ? &playerDB->current.beetleAreas[area] : nullptr; }
