// The shape-stones scene's fixture: a player signed in with a world memory,
// the sample disc's "KY2P.grp" and "KY2.grp" (data set 1: star, square,
// octagon, triangle, trapezoid), the toolkit with its count font and the
// radio help; the running action as text: "A13040" a speech of characterA
// (B characterB, H1 and H2 the help speakers 10402 and 10401), "sound N",
// "seal i", "open i", "drain k", "prize", "kit-", "movie NAME", "queue(...)",
// "both(...)" (a composite) and "uncut(...)" (a wrapper a click may not
// interrupt).
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionqueue.h"
#include "actions/charactions.h"
#include "actions/compositeaction.h"
#include "actions/movieaction.h"
#include "actions/soundaction.h"
#include "fixgen/toolkit_writer.h"
#include "framework/media/qxnfnt.h"
#include "games/clues/clues_fixture.h"
#include "games/clues/ky2scene.h"
#include "games/clues/ky2stone.h"
#include "make-sample-disc/disc_help.h"
#include "make-sample-disc/disc_shape_stones.h"
#include "objects/rchar/rchar.h"
#include "runtime/debugopts.h"
#include "runtime/playerdb.h"
#include "runtime/worldmem.h"
#include "scenes/tool.h"
#include "scenes/toolkitactions.h"

namespace cluetest {

namespace ss = sampledisc::shapestones;

inline std::string whoOf(const KY2Scene& s, const RCharacter* c) {
    if (c && c == s.characterA) return "A";
    if (c && c == s.characterB) return "B";
    if (c && c == s.helpSpeaker1) return "H1";
    if (c && c == s.helpSpeaker2) return "H2";
    return "?";
}

inline std::string describe(const KY2Scene& s, Action* a) {
    if (!a) return "";
    if (auto* u = dynamic_cast<NoninterruptibleAction*>(a)) return "uncut(" + describe(s, u->inner) + ")";
    if (auto* q = dynamic_cast<ActionQueue*>(a)) {
        std::string out = describe(s, q->current);
        for (auto* e = q->waiting.head; e; e = e->next) out += (out.empty() ? "" : " ") + describe(s, e->item);
        return "queue(" + out + ")";
    }
    if (auto* c = dynamic_cast<CompositeAction*>(a)) {
        // Children sit from the head, the last added first.
        std::string out;
        for (auto* e = c->children.head; e; e = e->next) out = describe(s, e->item) + (out.empty() ? "" : " ") + out;
        return "both(" + out + ")";
    }
    if (auto* sp = dynamic_cast<SpeechAction*>(a)) return whoOf(s, sp->character.get()) + std::to_string(sp->speechId);
    if (auto* so = dynamic_cast<SoundAction*>(a)) return "sound " + std::to_string(so->waveId);
    if (auto* m = dynamic_cast<MovieAction*>(a)) return "movie " + m->fileName;
    if (auto* st = dynamic_cast<SealStoneAction*>(a)) return "seal " + std::to_string(st->stone->index);
    if (auto* st = dynamic_cast<OpenStoneAction*>(a)) return "open " + std::to_string(st->stone->index);
    if (auto* d = dynamic_cast<DrainPoolAction*>(a)) return "drain " + std::to_string(d->kind);
    if (dynamic_cast<KY2ShowPrizeAction*>(a)) return "prize";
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

// Counts the calls of a link.
struct LinkCount {
    int n = 0;
    void hit() { ++n; }
    QXLinkToObj<LinkCount> link() { return QXLinkToObj<LinkCount>(this, &LinkCount::hit); }
};

// Stone indices: star, triangle, square, trapezoid, octagon.
enum : int { kStar = 0, kTriangle = 1, kSquare = 2, kTrapezoid = 3, kOctagon = 4 };

class KY2Test : public ClueFixture {
protected:
    void SetUp() override {
        home_ = std::make_unique<ScratchDataHome>("qxky2", "", true);
        ClueFixture::SetUp();
        // The animations' shared step time left by an earlier test's clock.
        RAnimation::sharedStepTime = 0;
        resetDbgParms();
        playerDB = new PlayerDb;
        playerDB->SetPlayer("Ana");
        playerDB->current.tvr2Visit = 1;
        worldMem_ = new RWorldMem;
        write(ss::kPartsFile, ss::partsGroupFile());
        write(ss::kSharedFile, ss::sharedGroupFile());
        write(ss::kMovieName, ss::leaveMovie());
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
        scene.reset(new KY2Scene);
        QXScriptableObject::setClass(scene.get(), "KY2Scene");
        const QXLinkToObj<Leaving> back(&leaving, &Leaving::onBack), forward(&leaving, &Leaving::onForward);
        scene->bindEvent("goBack", &back, nullptr);
        scene->bindEvent("goForward", &forward, nullptr);
    }
    std::string running() const { return describe(*scene, scene->action); }
    // The introduction cut short; nothing runs afterwards.
    void skipIntro() { ASSERT_TRUE(scene->interruptAction()); }
    // A press at the middle of the stone.
    static void pressStone(int index) {
        const ss::StonePlace& p = ss::kStones[index];
        pressAt(p.x + ss::kStoneSide / 2, p.y + ss::kStoneSide / 2);
    }
    // A press on the stone, then turns until nothing runs.
    void pick(int index) {
        pressStone(index);
        ASSERT_TRUE(settle()) << "stone " << index << ": " << running();
    }
    // Seals the whole answer of data set 1 but its last stone.
    void sealFour() {
        for (int i : {kStar, kSquare, kOctagon, kTriangle}) pick(i);
    }
    // A group of these resources loaded over the files (its data sets
    // shadow the disc's).
    void loadGroupWith(const std::vector<GroupResource>& resources) {
        write("over.grp", fixgen::groupImage({GroupResource{"RGrp", 77, fixgen::groupImage(resources)}}));
        ResourceRegistry::openGroupFile("over.grp");
        ResourceRegistry::loadGroup(77);
    }
    bool loggedSound(int id) const { return !logLines("sound " + std::to_string(id)).empty(); }
    // The ids of the run log's "sound N" lines, in order.
    std::vector<int> soundsLogged() const {
        std::vector<int> out;
        for (const std::string& line : logLines("sound ")) {
            const size_t at = line.rfind("sound ");
            out.push_back(std::atoi(line.c_str() + at + 6));
        }
        return out;
    }
    int soundCount(int id) const {
        int n = 0;
        for (int s : soundsLogged()) n += s == id;
        return n;
    }

    // Turns until nothing runs.
    bool settle(int limit = 3000) {
        return turnsUntil([&] { return scene->action == nullptr; }, limit);
    }
    // The player's record as the file holds it (the only player).
    PlayerRecord savedRecord() const {
        std::ifstream in(home_->root + "/brumelos/kolvex.dat", std::ios::binary);
        const std::string file((std::istreambuf_iterator<char>(in)), {});
        PlayerRecord r{};
        if (file.size() >= size_t(kPlayerHeaderSize + kPlayerRecordSize))
            std::memcpy(&r, file.data() + kPlayerHeaderSize, sizeof r);
        return r;
    }
    static std::vector<int32_t> sealedFlags(const PlayerRecord& r) {
        std::vector<int32_t> out;
        for (int i = 0; i < 5; ++i) out.push_back(r.ky2Sealed[i]);
        return out;
    }
    std::vector<int32_t> stonesSealed() const {
        std::vector<int32_t> out;
        for (KY2Stone* s : scene->stones) out.push_back(s->sealed);
        return out;
    }

    std::unique_ptr<ScratchDataHome> home_;
    std::unique_ptr<KY2Scene> scene;
    RWorldMem* worldMem_ = nullptr;
    Leaving leaving;
};

}  // namespace cluetest
