// The figure-parts scene's fixture: a player signed in with a world memory,
// the sample disc's "KY1P.grp" and "KY1.grp" (data set 1: eye, nose, ear),
// the toolkit with its count font and the radio help; the running action
// as text: "A9800" a speech of characterA (B characterB, H1 and H2 the help
// speakers 10402 and 10401), "sound 9829", "prize", "kit-", "movie NAME",
// "queue(...)" and "uncut(...)" (a wrapper a click may not interrupt).
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionqueue.h"
#include "actions/charactions.h"
#include "actions/movieaction.h"
#include "actions/soundaction.h"
#include "fixgen/toolkit_writer.h"
#include "framework/media/qxnfnt.h"
#include "games/clues/clues_fixture.h"
#include "games/clues/ky1scene.h"
#include "make-sample-disc/disc_figure_parts.h"
#include "make-sample-disc/disc_help.h"
#include "objects/rchar/rchar.h"
#include "runtime/debugopts.h"
#include "runtime/playerdb.h"
#include "runtime/worldmem.h"
#include "scenes/tool.h"
#include "scenes/toolkitactions.h"

namespace cluetest {

namespace fp = sampledisc::figureparts;

inline std::string whoOf(const KY1Scene& s, const RCharacter* c) {
    if (c && c == s.characterA) return "A";
    if (c && c == s.characterB) return "B";
    if (c && c == s.helpSpeaker1) return "H1";
    if (c && c == s.helpSpeaker2) return "H2";
    return "?";
}

inline std::string describe(const KY1Scene& s, Action* a) {
    if (!a) return "";
    if (auto* u = dynamic_cast<NoninterruptibleAction*>(a)) return "uncut(" + describe(s, u->inner) + ")";
    if (auto* q = dynamic_cast<ActionQueue*>(a)) {
        std::string out = describe(s, q->current);
        for (auto* e = q->waiting.head; e; e = e->next) out += (out.empty() ? "" : " ") + describe(s, e->item);
        return "queue(" + out + ")";
    }
    if (auto* sp = dynamic_cast<SpeechAction*>(a)) return whoOf(s, sp->character.get()) + std::to_string(sp->speechId);
    if (auto* so = dynamic_cast<SoundAction*>(a)) return "sound " + std::to_string(so->waveId);
    if (auto* m = dynamic_cast<MovieAction*>(a)) return "movie " + m->fileName;
    if (dynamic_cast<KY1ShowPrizeAction*>(a)) return "prize";
    if (dynamic_cast<CloseToolkitAction*>(a)) return "kit-";
    return "other";
}

struct Leaving {
    int back = 0, forward = 0;
    int32_t priorAtForward = 0;
    void onBack() { ++back; }
    void onForward() {
        ++forward;
        priorAtForward = gWorldMem ? gWorldMem->priorScene : 0;
    }
};

class KY1Test : public ClueFixture {
protected:
    void SetUp() override {
        home_ = std::make_unique<ScratchDataHome>("qxky1", "", true);
        ClueFixture::SetUp();
        // The animations' shared step time left by an earlier test's clock.
        RAnimation::sharedStepTime = 0;
        resetDbgParms();
        playerDB = new PlayerDb;
        playerDB->SetPlayer("Ana");
        playerDB->current.tvr1Visit = 1;
        worldMem_ = new RWorldMem;
        write(fp::kPartsFile, fp::partsGroupFile());
        write(fp::kSharedFile, fp::sharedGroupFile());
        write(fp::kMovieName, fp::leaveMovie());
        write("Toolkit.grp", fixgen::groupImage(fixgen::toolkitResources(fixgen::ToolkitArt{})));
        write(sampledisc::kHelpGroupFile, sampledisc::helpGroupFile());
        Tool::releaseCountFont();
        write("fonts/font.dll", fixgen::countFontLibrary());
        setFontsFolder("D:\\fonts");
    }
    void TearDown() override {
        scene.reset();
        flushReleasedActions();
        Tool::releaseCountFont();
        setFontsFolder(nullptr);
        resetDbgParms();
        delete worldMem_;
        delete playerDB;
        playerDB = nullptr;
        ClueFixture::TearDown();
        home_.reset();
    }

    void build() {
        scene.reset(new KY1Scene);
        QXScriptableObject::setClass(scene.get(), "KY1Scene");
        const QXLinkToObj<Leaving> back(&leaving, &Leaving::onBack), forward(&leaving, &Leaving::onForward);
        scene->bindEvent("goBack", &back, nullptr);
        scene->bindEvent("goForward", &forward, nullptr);
    }
    std::string running() const { return describe(*scene, scene->action); }
    // The introduction cut short; nothing runs afterwards.
    void skipIntro() { ASSERT_TRUE(scene->interruptAction()); }
    // A press on the part, then turns until its wiggle reported.
    void pick(int index) {
        const fp::PartPlace& p = fp::kParts[index];
        pressAt(p.x + p.w / 2, p.y + p.h / 2);
        const int32_t before = reported;
        ASSERT_TRUE(turnsUntil([&] { return reported > before; }, 300)) << "part " << index;
    }
    // Counts the parts' reports (a spy in front of the scene's link).
    void spyOnParts() {
        for (K1ClickAnimation* p : scene->parts) {
            const QXLinkToObj<KY1Test> spy(this, &KY1Test::partReported);
            p->setClickLink(&spy);
        }
    }
    void partReported(std::intptr_t index) {
        ++reported;
        scene->partClicked(index);
    }
    // A group of these resources loaded over the files (its data sets
    // shadow the disc's).
    void loadGroupWith(const std::vector<GroupResource>& resources) {
        write("over.grp", fixgen::groupImage({GroupResource{"RGrp", 77, fixgen::groupImage(resources)}}));
        ResourceRegistry::openGroupFile("over.grp");
        ResourceRegistry::loadGroup(77);
    }
    // The "sound N" lines of the run log.
    bool loggedSound(int id) const { return !logLines("sound " + std::to_string(id)).empty(); }
    void startLog() {}

    // Turns until nothing runs.
    bool settle(int limit = 3000) {
        return turnsUntil([&] { return scene->action == nullptr; }, limit);
    }
    // The player's record as the file holds it.
    // (the only player: the record after the file's header).
    PlayerRecord savedRecord() const {
        std::ifstream in(home_->root + "/brumelos/kolvex.dat", std::ios::binary);
        const std::string file((std::istreambuf_iterator<char>(in)), {});
        PlayerRecord r{};
        if (file.size() >= size_t(kPlayerHeaderSize + kPlayerRecordSize))
            std::memcpy(&r, file.data() + kPlayerHeaderSize, sizeof r);
        return r;
    }

    std::unique_ptr<ScratchDataHome> home_;
    std::unique_ptr<KY1Scene> scene;
    RWorldMem* worldMem_ = nullptr;
    Leaving leaving;
    int32_t reported = 0;
};

}  // namespace cluetest
