#include "games/equations/tvr1scene.h"

#include <cstdio>
#include <cstdlib>

#include "engine/qxscriptable.h"
#include "games/equations/tvr1equation.h"
#include "games/equations/tvr1shared.h"
#include "games/equations/tvr1stagestate.h"
#include "games/equations/tvr1stoneguy.h"
#include "objects/bgsound.h"
#include "objects/ranimation.h"
#include "framework/media/qxtwindow.h"
#include "objects/rtext.h"
#include "runtime/debugopts.h"
#include "runtime/playerdb.h"
#include "runtime/registry.h"
#include "runtime/worldmem.h"

int32_t TVR1Scene::visitedThisRun = 0;

namespace {

std::string stageFileName(int32_t stage) {
    char name[32];
    std::snprintf(name, sizeof name, "TVR1-%dP.grp", int(stage));
    return name;
}

constexpr char kSharedFile[] = "TVR1.grp";
constexpr int32_t kSceneNumber = 9200;
constexpr int32_t kVisitedInt = 101;

}  // namespace

TVR1Scene::TVR1Scene(int16_t stageWord) {
    const int16_t stage = tvr1stage::clampStage(stageWord);
    stageIndex = int16_t(stage - 1);
    state = 0;
    const TVR1StageArt& art = tvr1stage::artFor(stageIndex);

    ResourceRegistry::openGroupFile(stageFileName(stage).c_str());
    ResourceRegistry::openGroupFile(kSharedFile);
    ResourceRegistry::loadGroup(art.stageGroup);
    loadBackground(art.background);

    practising = playerDB && playerDB->practice ? 1 : 0;
    if (!practising) {
        if (gWorldMem) gWorldMem->currentScene = kSceneNumber;
        if (playerDB) playerDB->setScriptInt(kVisitedInt, 1);
    }
    NumberStageBlock* block = playerDB ? &playerDB->current.stages[stageIndex] : nullptr;
    solved = solvedAtEntry = (!practising && block && block->bridgeUp != 0) ? 1 : 0;

    PlayerRecord scratch{};
    PlayerRecord& record = playerDB ? playerDB->current : scratch;
    visit = tvr1stage::chooseVisit(record, practising != 0, dbgTvrVisit());
    writeDataSetDebug();

    if (!solved) ResourceRegistry::startLoadingGroup(art.entryGroup, nullptr);
    dataSet = new TVR1DataSet(stage, visit);

    hitLandingAnim = makeHiddenAnim(art.hitLandingArt, 22);
    otherOpLandingAnim = makeHiddenAnim(art.otherOpLandingArt, 22);
    missLandingAnim_ = makeHiddenAnim(tvr1stage::kMissLandingArt, 22);
    turnedTileAnim_ = makeHiddenAnim(art.turnedTileArt, 7);

    table = new TVR1Table(art.tableArt, 6, dataSet->tableBase(), this);
    QXScriptableObject::setClass(table, "TVR1Table");
    for (int16_t n : dataSet->numberList()) table->addTurnedTile(n, dataSet->letterFor(n), dataSet->separatorAfter(n));
    if (!practising && block) {
        tvr1stage::restoreMarks(*block, *table, *dataSet);
        berries = block->berries;
    }

    stoneGuy = new TVR1StoneGuy(9, 12);
    QXScriptableObject::setClass(stoneGuy, "TVR1StoneGuy");
    stoneGuy->showPose();
    const QXRect guy = stoneGuy->rect;
    equation = new TVR1MagicEquation(QXRect{guy.left + 24, guy.top + 17, guy.left + 140, guy.top + 35},
                                     QXRect{guy.left + 39, guy.top + 110, guy.left + 120, guy.top + 128}, 11,
                                     dataSet->operatorSymbols);
    QXScriptableObject::setClass(equation, "TVR1MagicEquation");

    hasProblem = tvr1stage::chooseProblem(*dataSet, *table, problem);
    if (hasProblem) {
        equation->setNextEquation(TVR1Equation{problem.a, problem.b, problem.op, 0});
        equation->applyNextEquation();
    }

    if (solvedAtEntry) state = 3;
    if (!practising) {
        visitedThisRun = 1;
        if (playerDB) playerDB->current.tvr1Introduced = 1;
    }
    setBackgroundSoundId(0);
}

TVR1Scene::~TVR1Scene() {
    // The running action may use what is deleted below: halt it first,
    // without its continuation.
    dropRunningAction();
    if (!practising) saveStageState();
    clearBackground();
    delete debugText;
    debugText = nullptr;
    delete dataSet;
    dataSet = nullptr;
    delete table;
    table = nullptr;
    delete equation;
    equation = nullptr;
    delete stoneGuy;
    stoneGuy = nullptr;
    delete hitLandingAnim;
    delete otherOpLandingAnim;
    delete missLandingAnim_;
    delete turnedTileAnim_;
    hitLandingAnim = otherOpLandingAnim = missLandingAnim_ = turnedTileAnim_ = nullptr;
    ResourceRegistry::unloadGroup(tvr1stage::artFor(stageIndex).stageGroup);
    ResourceRegistry::closeGroupFile(stageFileName(stageIndex + 1).c_str());
    ResourceRegistry::closeGroupFile(kSharedFile);
}

RAnimation* TVR1Scene::makeHiddenAnim(int32_t id, int32_t z) {
    auto* anim = new RAnimation(int16_t(id), 0, 0);
    QXScriptableObject::setClass(anim, "RAnimation");
    anim->setZ(z);
    anim->hide();
    return anim;
}

QXScriptableObject* TVR1Scene::create() {
    const char* word = QXScriptableObject::nextArg();
    return new TVR1Scene(int16_t(tvr1stage::clampStage(word ? std::atoi(word) : 0)));
}

void TVR1Scene::numberPicked(int16_t) {
    if (!interruptAction()) return;
    if (toolkit) {
        closeToolkit(nullptr);
        return;
    }
}

void TVR1Scene::gizmarkHotspotClicked() {
    levelAtGizmarkOpen = equationLevel();
    SScene::gizmarkHotspotClicked();
}

void TVR1Scene::gizmarkClosed() {
    SScene::gizmarkClosed();
    if (equationLevel() != levelAtGizmarkOpen) reloadDataSet();
}

void TVR1Scene::reloadDataSet() {
    delete dataSet;
    dataSet = new TVR1DataSet(int16_t(stageIndex + 1), visit);
    table->setBase(dataSet->tableBase());
    hasProblem = tvr1stage::chooseProblem(*dataSet, *table, problem);
    if (hasProblem) {
        equation->setNextEquation(TVR1Equation{problem.a, problem.b, problem.op, 0});
        equation->bindEvent("transitionFinished", nullptr, nullptr);
        equation->startTransition();
    }
    writeDataSetDebug();
}

void TVR1Scene::writeDataSetDebug() {
    const char* file = dbgTvr1OutputFile();
    const bool toFile = file && *file;
    if (!toFile && !dbgDisplayDataSets()) return;
    const std::string code = tvr1stage::dataSetCode(stageIndex + 1, equationLevel(), visit);
    if (toFile) tvr1stage::writeDataSetCodeFile(file, code);
    delete debugText;
    debugText = nullptr;
    if (dbgDisplayDataSets()) {
        debugText = new RText(590, 460, 255, 12, code.c_str(), 0, 0, gameWindow);
        debugText->setZ(32700);
    }
}

void TVR1Scene::saveStageState() {
    if (!playerDB || !table) return;
    tvr1stage::writeStageBlock(playerDB->current.stages[stageIndex], solved != 0, berries, *table);
    playerDB->WriteCurPData();
}

bool TVR1Scene::cameFromFurther() const {
    return gWorldMem && tvr1stage::cameFromFurther(gWorldMem->priorScene, stageIndex);
}

// ---- registration ------------------------------------------------------------

namespace {

QXSR* sceneClass = nullptr;

struct SceneModule {
    SceneModule() { registerTVR1SceneClass(); }
    ~SceneModule() { unregisterTVR1SceneClass(); }
};

SceneModule sceneModule;

}  // namespace

void registerTVR1SceneClass() {
    if (!sceneClass) sceneClass = new QXSR("TVR1Scene", TVR1Scene::create);
}

void unregisterTVR1SceneClass() {
    delete sceneClass;
    sceneClass = nullptr;
}
