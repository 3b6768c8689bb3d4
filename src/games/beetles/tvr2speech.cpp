// The beetle scene's speech flows: fidgets, the five introductions, the
// tool offer, the rule explanation, the solved speech, the click answers,
// the exit strips' flows and the radio help.
#include "games/beetles/tvr2scene.h"

void TVR2Scene::setupFidgets() {}
void TVR2Scene::playIntroduction() {}
void TVR2Scene::offerTool() {}
void TVR2Scene::offerToolAgain() {}
void TVR2Scene::explainRules() { enableBeetles(); }
void TVR2Scene::playSolvedSpeech() { phase = kSolvedNow; }
void TVR2Scene::toolkitCharClicked() {}
void TVR2Scene::radioCharClicked() {}
void TVR2Scene::plindoClicked() {}
void TVR2Scene::topStripHit() {}
void TVR2Scene::bottomStripHit() {}
Action* TVR2Scene::makeHelpAction() { return nullptr; }
