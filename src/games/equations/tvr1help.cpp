// The equation scene's replies to clicks on its characters and its radio help.
#include "games/equations/tvr1scene.h"
#include "games/equations/tvr1shared.h"
#include "platform/random.h"

// Gathers what the speech rules need into a plain value, so they can pick lines without access to
// the scene. Level and tool are read afresh on each call.
tvr1speech::SceneView TVR1Scene::sceneView() const {
    tvr1speech::SceneView view;
    view.state = state;
    view.berries = berriesLeft() > 0;
    view.stageTool = hasStageTool();
    view.level = equationLevel();
    view.stageIndex = stageIndex;
    view.hasThrown = hasThrown != 0;
    return view;
}

void TVR1Scene::toolkitCharClicked() {
    closeToolkit(nullptr);
    // If the running action cannot be interrupted, the click still closes the toolkit but gets no
    // reply.
    if (!interruptAction()) return;
    if (Action* reply = makeSteps(tvr1speech::toolkitReply(sceneView(), toolkitClickToggle))) runAction(reply, nullptr);
}

void TVR1Scene::radioCharClicked() {
    closeToolkit(nullptr);
    if (!interruptAction()) return;
    if (Action* reply = makeSteps(tvr1speech::radioReply(sceneView(), radioClickToggle))) runAction(reply, nullptr);
}

void TVR1Scene::stoneGuyClicked() {
    closeToolkit(nullptr);
    if (!interruptAction()) return;
    // The random function itself is passed, so the speech rules decide whether and when to draw.
    if (Action* reply = makeSteps(tvr1speech::stoneGuyReply(sceneView(), stoneGuyClickToggle, platform::nextRandom)))
        runAction(reply, nullptr);
}

tvr1speech::Steps TVR1Scene::helpSpeech() { return tvr1speech::helpSpeech(sceneView(), helpStep); }

Action* TVR1Scene::makeHelpAction() { return makeSteps(helpSpeech()); }
