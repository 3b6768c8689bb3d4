// The equation scene's sequence tests: a fixture with the groups of the
// ways in and out (9160, 9161, 9162) and WAVE 9301 in "seq.grp", so that the
// sequences wait for them instead of running through at once, the scene's
// leaving events counted; and the running action as text:
// "uncut(...)" a wrapper a click may not cut, "queue(...)" and
// "together(...)" the runners, "R9339" a speech (G stone guy, T toolkit,
// R radio, Z Gizmark character, A and B the help speakers, ? another), "T@9223" a named action,
// "pose T", "load 9160" / "unload 9160", "movie NAME", "eyes+" "eyes-"
// "mouth+" "mouth-" the stone guy's moves, "kit+" "kit-" the toolkit.
#pragma once

#include <string>

#include "actions/actionqueue.h"
#include "games/equations/equation_scene_fixture.h"
#include "actions/charactions.h"
#include "actions/compositeaction.h"
#include "actions/movieaction.h"
#include "actions/resactions.h"
#include "games/equations/tvr1actions.h"
#include "games/equations/tvr1scene.h"
#include "scenes/radiohelpscene.h"
#include "games/equations/tvr1stoneguy.h"
#include "runtime/registry.h"
#include "scenes/toolkitactions.h"
#include "runtime/released.h"

namespace eqtest {

inline std::string whoOf(const TVR1Scene& scene, const RCharacter* c) {
    if (c && c == scene.stoneGuy) return "G";
    if (c && c == scene.toolkitCharacter) return "T";
    if (c && c == scene.radioCharacter) return "R";
    if (c && c == scene.gizmarkCharacter) return "Z";
    if (c && c == scene.helpSpeaker1) return "A";
    if (c && c == scene.helpSpeaker2) return "B";
    return "?";
}

inline std::string describe(const TVR1Scene& scene, Action* a) {
    if (!a) return "";
    auto list = [&](const QXList<Action>& actions, std::string out) {
        for (auto* e = actions.head; e; e = e->next) out += (out.empty() ? "" : " ") + describe(scene, e->item);
        return out;
    };
    if (auto* u = dynamic_cast<NoninterruptibleAction*>(a)) return "uncut(" + describe(scene, u->inner) + ")";
    if (auto* q = dynamic_cast<ActionQueue*>(a)) return "queue(" + list(q->waiting, describe(scene, q->current)) + ")";
    if (auto* c = dynamic_cast<CompositeAction*>(a)) return "together(" + list(c->children, "") + ")";
    if (auto* s = dynamic_cast<SpeechAction*>(a)) return whoOf(scene, s->character.get()) + std::to_string(s->speechId);
    if (auto* n = dynamic_cast<CharacterAnimAction*>(a))
        return whoOf(scene, n->character.get()) + "@" + std::to_string(n->actionId);
    if (auto* p = dynamic_cast<SettledPoseAction*>(a)) return "pose " + whoOf(scene, p->character.get());
    if (auto* l = dynamic_cast<LoadResourceGroupAction*>(a)) return "load " + std::to_string(l->groupId);
    if (auto* l = dynamic_cast<UnloadResourceGroupAction*>(a)) return "unload " + std::to_string(l->groupId);
    if (auto* m = dynamic_cast<MovieAction*>(a)) return "movie " + m->fileName;
    if (dynamic_cast<SGOpenEyesAction*>(a)) return "eyes+";
    if (dynamic_cast<SGCloseEyesAction*>(a)) return "eyes-";
    if (dynamic_cast<SGOpenMouthAction*>(a)) return "mouth+";
    if (dynamic_cast<SGCloseMouthAction*>(a)) return "mouth-";
    if (dynamic_cast<OpenToolkitAction*>(a)) return "kit+";
    if (dynamic_cast<CloseToolkitAction*>(a)) return "kit-";
    return "other";
}

inline std::string running(const TVR1Scene& scene) { return describe(scene, scene.action); }

// Whether the group is in memory and not waiting to be unloaded.
inline bool groupHeld(int32_t id) {
    for (auto* e = ResourceRegistry::groups.head; e; e = e->next)
        if (e->item->groupId == id && !e->item->unloadPending) return true;
    return false;
}

// Counts the scene's leaving events.
struct LeavingEvents {
    int goBack = 0, goForward = 0, practiceMap = 0;
    void back() { ++goBack; }
    void forward() { ++goForward; }
    void practice() { ++practiceMap; }
};

class SequenceTest : public EquationSceneTest {
protected:
    void SetUp() override {
        EquationSceneTest::SetUp();
        std::vector<GroupResource> r{{"WAVE", 9301, wave(200)}};
        for (uint32_t group : {9160u, 9161u, 9162u}) {
            const std::vector<GroupResource> inside{{"WAVE", 9600 + group % 100, wave(200)}};
            r.push_back({"RGrp", group, fixgen::groupImage(inside)});
        }
        write("seq.grp", fixgen::groupImage(r));
        ResourceRegistry::openGroupFile("seq.grp");
    }
    void TearDown() override {
        scene.reset();
        ResourceRegistry::closeGroupFile("seq.grp");
        EquationSceneTest::TearDown();
    }

    // The scene built with its entry sequence running, as the constructor
    // starts it (with what it reads before it records the visit).
    void enter(int16_t stage) {
        const int32_t visited = TVR1Scene::visitedThisRun;
        const int32_t heard = playerDB->current.tvr1Introduced;
        build(stage);
        if (scene->action || scene->solvedAtEntry) return;
        const int32_t visitedAfter = TVR1Scene::visitedThisRun;
        const int32_t heardAfter = playerDB->current.tvr1Introduced;
        TVR1Scene::visitedThisRun = visited;
        playerDB->current.tvr1Introduced = heard;
        scene->startEntrySequence();
        TVR1Scene::visitedThisRun = visitedAfter;
        playerDB->current.tvr1Introduced = heardAfter;
    }
    // The scene's events, counted in `events`.
    void listen() {
        QXScriptableObject::setClass(scene.get(), "TVR1Scene");
        const QXLinkToObj<LeavingEvents> back(&events, &LeavingEvents::back),
            forward(&events, &LeavingEvents::forward), practice(&events, &LeavingEvents::practice);
        scene->bindEvent("goBack", &back, nullptr);
        scene->bindEvent("goForward", &forward, nullptr);
        scene->bindEvent("gotoPracticeMap", &practice, nullptr);
    }
    // The scene dropped and what it released deleted.
    void drop() {
        scene.reset();
        flushReleasedActions();
    }
    // The running action ends as when its last step completes.
    void finishRunning() { scene->actionDone(); }
    static void ownTool(int toolId, int16_t count) { playerDB->current.numTools[toolId] = count; }

    LeavingEvents events;
};

}  // namespace eqtest
