// The word-bridge scene's speech: the introduction, the explanations that
// follow it or the area's tool, the tool prompt, the answers to clicks on
// the characters and the strips, and the radio help.
#include "actions/actionqueue.h"
#include "games/bridge/tvr3scene.h"

void TVR3Scene::playIntroduction() {}

void TVR3Scene::playPendingExplanations() {}

void TVR3Scene::explainBlankTile() { promptForTool(); }

void TVR3Scene::promptForTool() {}

void TVR3Scene::vukClicked() {}

void TVR3Scene::toolkitCharClicked() {}

void TVR3Scene::radioCharClicked() {}

void TVR3Scene::lastAreaCharClicked() {}

void TVR3Scene::rightStripHit() {}

void TVR3Scene::leftStripHit() {}

Action* TVR3Scene::makeHelpAction() { return new ActionQueue(1); }

void TVR3Scene::queueToolBlock(ActionQueue* queue, bool prompt) {
    (void)queue;
    (void)prompt;
}
